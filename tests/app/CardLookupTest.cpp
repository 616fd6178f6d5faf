/*
 * Checks how card lines are searched, filed under letters of the letter list, turned into list
 * entries and kept in order by TLetterListOrder. Book and Card build card lines with
 * BuildCardLine, so a card's index in the list is its position in the initializer. FreshOrder is
 * the reference: it adds each line's entry in book order and stable-sorts by AnsiCompareText, the
 * way a sorted list box orders them. Each TLetterListOrder test compares the order's entries, read
 * back through Listed or ForEachListed, against that reference after every change to the book.
 */
#include "CardLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "BookTools.h"
#include "CardBook.h"
#include "CardFixtures.h"
#include "CodePage.h"

namespace {

TStringList Book(std::initializer_list<CardValues> cards) {
  TStringList list;
  for (const CardValues& card : cards) list.Add(BuildCardLine(card));
  return list;
}

CardValues Card(std::string_view surname, std::string_view first, std::string_view picture = "",
                std::string_view notes = "") {
  return testing_support::CardFields(surname, first, picture, notes);
}

// FindCard gives the first card whose whole line holds both strings as exact, case-sensitive
// bytes, in either order, or -1. A match may run across the field separator ("th\xFF" "A"), and
// the notes' "\r\n" is found as "a@!b", so line breaks are stored that way in the line. An empty
// first string finds nothing.
TEST(Search, ExactBytesOverTheWholeLine) {
  const TStringList cards = Book({Card("Smith", "Ann", "X.JPG"), Card("Jones", "Bob", "face.jpg", "a\r\nb"),
                                  Card("Smith", "Carl"), Card("Brown", "Dee")});
  struct Case {
    std::string_view first, second;
    int found;
  };
  const Case cases[] = {
      {"Smith", "", 0},
      {"smith", "", -1},
      {"Smith", "Carl", 2},
      {"Carl", "Smith", 2},
      {"jpg", "", 1},
      {"JPG", "", 0},
      {"a@!b", "", 1},
      {"th\xFF"
       "A",
       "", 0},
      {"", "Smith", -1},
      {"Smith", "Nobody", -1},
      {"mit", "Smi", 0},
      {"Dee\xFF", "", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(FindCard(cards, c.first, c.second), c.found) << c.first << "/" << c.second;
  // An empty book finds nothing, whatever is sought.
  EXPECT_EQ(FindCard(TStringList(), "x", ""), -1);
}

TEST(LetterList, InitialsAreFiledUnderTheirLetter) {
  struct Case {
    char initial;
    std::string_view letters;  // every letter the card is listed under, besides ALL
  };
  // The initials include bytes that are filed under two letters, and bytes that are filed under
  // none.
  const Case cases[] = {
      {'s', "S"},    {'S', "S"},     {'7', ""},     {'-', ""},     {'\xFF', ""},
      {'\xD9', "W"}, {'\xC2', "BV"}, {'\xCE', ""},  {'\xD8', ""},  {'\xC1', "A"},
      {'\xA2', "A"}, {'\xBE', "UY"}, {'\xD5', "Y"}, {'\xC9', "I"}, {'\xE1', ""},  // lower-case alpha
      {'c', "C"},    {'j', "J"},
  };
  for (const Case& c : cases) {
    std::string under;
    // Collects every letter from A to Z that accepts the initial, so a letter the initial should
    // not be under also fails the case.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (LetterMatches(c.initial, letter)) under += letter;
    EXPECT_EQ(under, c.letters) << int(static_cast<unsigned char>(c.initial));
    // '?' is the ALL entry and accepts every initial, including those filed under no letter.
    EXPECT_TRUE(LetterMatches(c.initial, '?'));
  }
  EXPECT_FALSE(LetterMatches(' ', 'C'));  // the blank filler of C's Greek pair is no initial
}

// An entry is "surname, first name", with the comma kept when the surname is empty. A line with
// too few fields ("x", or text after a single separator) has no entry.
TEST(LetterList, Entries) {
  EXPECT_EQ(LetterListEntry(BuildCardLine(Card("Smith", "Ann"))), "Smith, Ann");
  EXPECT_EQ(LetterListEntry(BuildCardLine(Card("", "Ann"))), ", Ann");
  EXPECT_EQ(LetterListEntry("only\xFF"), std::nullopt);
  EXPECT_EQ(LetterListEntry("x"), std::nullopt);
}

// The defaulted == compares text, card and initial, so a kept order must point each text at the
// right card, not only list equal texts.
struct ListedEntry {
  AnsiString Text;
  int Card;
  char Initial;
  bool operator==(const ListedEntry&) const = default;
};

void PrintTo(const ListedEntry& entry, std::ostream* out) {
  *out << "{" << entry.Text << ", " << entry.Card << "}";
}

// Reads each entry's text from the line the book holds now. A line without an entry shows as
// "(none)", which FreshOrder never produces, so such an entry fails the comparison.
std::vector<ListedEntry> Listed(const TStringList& cards, const std::vector<TLetterListOrder::TEntry>& entries) {
  std::vector<ListedEntry> listed;
  for (const TLetterListOrder::TEntry& entry : entries)
    listed.push_back({LetterListEntry(cards[entry.Card]).value_or("(none)"), entry.Card, entry.Initial});
  return listed;
}

// The order a sorted list box gives the entries added in book order.
std::vector<ListedEntry> FreshOrder(const TStringList& cards) {
  std::vector<ListedEntry> listed;
  for (int i = 0; i < cards.Count(); ++i)
    if (std::optional<AnsiString> entry = LetterListEntry(cards[i])) listed.push_back({*entry, i, cards[i].front()});
  // A stable sort keeps cards whose texts compare equal (case aside) in book order. The kept order
  // must reproduce this tie order, not only the texts.
  std::stable_sort(listed.begin(), listed.end(),
                   [](const ListedEntry& a, const ListedEntry& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
  return listed;
}

TEST(LetterList, TheKeptOrderFollowsEveryChangeOfTheBook) {
  TStringList cards = Book({Card("smith", "Ann"), Card("Lee", "Bo"), Card("", "Empty"), Card("Smith", "ann"),
                            Card("7Up", "Seven"), Card("Adams", "Cy")});
  // Adds two lines with no entry. FreshOrder skips them, and the kept order must skip them too.
  cards.Add("only\xFF");  // no entry
  cards.Add("");
  // Holds the copy that the "delete" change saves for "undo" to assign back.
  TStringList undo;
  TLetterListOrder order;
  EXPECT_EQ(Listed(cards, order.Entries(cards)), FreshOrder(cards));

  using Change = std::function<void()>;
  // Changes of single cards place their entries again; the others sort all entries afresh. Both
  // give the order of a fresh sort.
  const std::pair<const char*, Change> changes[] = {
      {"store over a card", [&] { cards.Put(1, BuildCardLine(Card("Zed", "Bo"))); }},
      {"store a new card", [&] { cards.Add(BuildCardLine(Card("Baker", "Al"))); }},
      {"store a card equal to an earlier and a later one", [&] { cards.Put(2, BuildCardLine(Card("SMITH", "ANN"))); }},
      {"store the first card under the name it had", [&] { cards.Put(0, cards.Strings(0)); }},
      {"store a line without an entry over a card", [&] { cards.Put(4, "no entry"); }},
      {"store a card over a line without an entry", [&] { cards.Put(6, BuildCardLine(Card("Able", "Gus"))); }},
      {"insert a card first", [&] { cards.Insert(0, BuildCardLine(Card("smith", "ann"))); }},
      {"exchange two equal cards", [&] { cards.Exchange(0, 4); }},
      {"exchange two cards", [&] { cards.Exchange(1, 5); }},
      {"delete a card between equal ones", [&] { cards.Delete(3); }},
      {"several changes between two fills",
       [&] {
         cards.Put(0, BuildCardLine(Card("Adams", "Cy")));
         cards.Insert(2, BuildCardLine(Card("Adams", "Cy")));
         cards.Delete(0);
         cards.Add(BuildCardLine(Card("adams", "cy")));
         cards.Put(cards.Count() - 1, BuildCardLine(Card("Adams", "Cz")));
         cards.Exchange(0, cards.Count() - 1);
         cards.Delete(1);
       }},
      {"more changes than are followed one by one",
       [&] {
         // Forty stores that cycle over the book's indexes, with every third surname in lower
         // case, so most of them tie with another card.
         for (int i = 0; i < 40; ++i) cards.Put(i % cards.Count(), BuildCardLine(Card(i % 3 ? "Kim" : "kim", "")));
       }},
      {"more changes than the book keeps",
       [&] {
         // One hundred added cards, alternating the case of equal surnames.
         for (int i = 0; i < 100; ++i) cards.Add(BuildCardLine(Card(i % 2 ? "Ng" : "ng", "")));
       }},
      {"delete",
       [&] {
         undo = cards;
         cards.Delete(0);
       }},
      {"undo", [&] { cards = undo; }},
      {"sort", [&] { SortCards(cards); }},
      {"restore",
       [&] {
         TStringList restored = Book({Card("Young", "Di"), Card("Abel", "Ed")});
         cards = std::move(restored);
       }},
      {"import appending",
       [&] {
         for (const char* surname : {"smith", "Moss", "Abel"}) cards.Add(BuildCardLine(Card(surname, "")));
       }},
      {"import replacing",
       [&] {
         cards.Clear();
         cards.Add(BuildCardLine(Card("Quinn", "Flo")));
       }},
      {"delete the last card", [&] { cards.Delete(0); }},
  };
  // The changes run in the listed order on the same book and the same order object, so each change
  // starts from the state the previous ones left.
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_EQ(Listed(cards, order.Entries(cards)), FreshOrder(cards)) << "after " << name;
  }
}

TEST(LetterList, ALargeBookCollectedInSlicesKeepsTheOrderOfOneSort) {
  // Enough cards for slices on several threads, with lines that have no entry in each slice and
  // equal entries (case aside) all over the book.
  TStringList cards;
  for (int i = 0; i < 50000; ++i) {
    // Every 997th line has no entry: index 0 is the empty line, 997 (odd) is "no entry", 1994 is
    // empty again.
    if (i % 997 == 0) {
      cards.Add(i % 2 ? "no entry" : "");
      continue;
    }
    const char* surnames[] = {"Smith", "smith", "\xC9lan", "Smithsonian-Westbrook-Harrington", "O'Brien", ""};
    // Surnames cycle every 6 lines and the first name is lower case every 7th line, so equal texts
    // that differ only in case are spread through the whole book.
    cards.Add(BuildCardLine(Card(surnames[i % 6], i % 7 ? "Alexandra Maria" : "alexandra maria")));
  }
  TLetterListOrder order;
  EXPECT_EQ(Listed(cards, order.Entries(cards)), FreshOrder(cards));
}

// What a fill lists: the texts and cards under a letter, in order.
std::vector<std::pair<AnsiString, int>> Filled(TLetterListOrder& order, const TStringList& cards, char letter) {
  std::vector<std::pair<AnsiString, int>> filled;
  // Records each (text, card) that ForEachListed passes for the letter, in call order.
  order.ForEachListed(cards, letter, [&](std::string_view text, int card) { filled.emplace_back(text, card); });
  return filled;
}

TEST(LetterList, AFillListsTheSameWhetherItReadsTheSortsTextsOrTheCardLines) {
  TStringList cards = Book({Card("smith", "Ann"), Card("Lee", "Bo"), Card("", "Empty"), Card("Smith", "ann"),
                            Card("\xC9lan", "Cy"), Card("Sax", "")});
  cards.Add("only\xFF");  // no entry
  std::vector<std::pair<AnsiString, int>> all;
  std::vector<std::pair<AnsiString, int>> underS;
  for (const ListedEntry& entry : FreshOrder(cards)) {
    all.emplace_back(entry.Text, entry.Card);
    if (LetterMatches(entry.Initial, 'S')) underS.emplace_back(entry.Text, entry.Card);
  }
  TLetterListOrder order;
  // From the texts the sort made, then from the lines once they are let go, and after a change.
  EXPECT_EQ(Filled(order, cards, '?'), all);
  EXPECT_EQ(Filled(order, cards, 'S'), underS);
  order.LetGoOfTexts();
  EXPECT_EQ(Filled(order, cards, '?'), all);
  EXPECT_EQ(Filled(order, cards, 'S'), underS);
  // A store after the texts were let go must still yield the fresh order under '?'.
  cards.Put(1, BuildCardLine(Card("Stone", "Di")));
  all.clear();
  for (const ListedEntry& entry : FreshOrder(cards)) all.emplace_back(entry.Text, entry.Card);
  EXPECT_EQ(Filled(order, cards, '?'), all);
}

}  // namespace
