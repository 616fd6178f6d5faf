#include "CardListModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <algorithm>
#include <numeric>
#include <random>

#include "CardBook.h"

namespace {

std::string Line(std::string_view surname, std::string_view first, std::string_view street = "",
                 std::string_view city = "", std::string_view zip = "", std::string_view phone = "",
                 std::string_view email = "", std::string_view web = "") {
  CardValues values{};
  values[cfSurname] = surname;
  values[cfFirstName] = first;
  values[cfAddress] = street;
  values[cfCity] = city;
  values[cfZip] = zip;
  values[cfPhone] = phone;
  values[cfEmail] = email;
  values[cfWebsite] = web;
  return BuildCardLine(values);
}

std::vector<std::string> Column(const TCardListModel& model, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < model.rowCount(); ++row) texts.emplace_back(model.Text(row, column));
  return texts;
}

TEST(CardList, ReadListCardJoinsAndTrimsAsTheListShowsThem) {
  struct Case {
    std::string line;
    TListCard card;
  };
  const Case cases[] = {
      {Line(" Lee ", " Ann "), {"Lee Ann", "", "", "", ""}},
      {Line("", "Ann"), {"Ann", "", "", "", ""}},
      {Line("", ""), {"", "", "", "", ""}},
      {Line("Van  Dyke", "Al"), {"Van  Dyke Al", "", "", "", ""}},
      {Line("X", "", "1 Main St", "", "123"), {"X", "1 Main St  123", "", "", ""}},
      {Line("X", "", "", " Town ", ""), {"X", "Town", "", "", ""}},
      {Line("X", "", "", "", "", " 555 ", " a@b.org ", " x.org "), {"X", "", "555", "a@b.org", "x.org"}},
      {"Solo\xFF"
       "Only",
       {"Solo", "", "", "", ""}},  // text after the last separator is no field
  };
  for (const Case& c : cases) {
    const TListCard card = ReadListCard(c.line);
    EXPECT_EQ(card.Name, c.card.Name) << c.line;
    EXPECT_EQ(card.Address, c.card.Address) << c.line;
    EXPECT_EQ(card.Phone, c.card.Phone) << c.line;
    EXPECT_EQ(card.Email, c.card.Email) << c.line;
    EXPECT_EQ(card.WebSite, c.card.WebSite) << c.line;
  }
}

TEST(CardList, CompareOrdinalIsByUnsignedBytes) {
  EXPECT_EQ(CompareOrdinal("Zed", "abe"), -1);      // every capital before every small letter
  EXPECT_EQ(CompareOrdinal("Lee", "Leeds"), -1);    // a prefix is the lesser
  EXPECT_EQ(CompareOrdinal("\xC9mile", "zed"), 1);  // bytes above 127 after ASCII
  EXPECT_EQ(CompareOrdinal("", "a"), -1);
  EXPECT_EQ(CompareOrdinal("same", "same"), 0);
}

std::vector<int> CardsInOrder(const TCardListModel& model) {
  std::vector<int> cards;
  for (int row = 0; row < model.rowCount(); ++row) cards.push_back(model.CardOf(row));
  return cards;
}

TEST(CardList, ModelSortsByEveryKeyAndKeepsTheCardOfEachRow) {
  // Every key has ties, and among them the name order differs from the book order; the two
  // cards named Abe tie on the name itself.
  TStringList cards;
  for (const std::string& line :
       {Line("lee", "", "9 High St", "", "", "3", "z@x"), Line("Zed", "", "", "", "", "1", "", "b.org"),
        Line("Abe", "", "1 Low St", "", "", "", "a@x", "a.org"), Line("\xC9mile", "", "5 Mid St", "", "", "2"),
        Line("Abe", "", "", "", "", "1", "", "a.org")})
    cards.Add(line);
  TCardListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Fill(cards, TCardListModel::kSortByName);
  ASSERT_EQ(model.rowCount(), 5);
  EXPECT_EQ(Column(model, TCardListModel::colName), (std::vector<std::string>{"Abe", "Abe", "Zed", "lee", "\xC9mile"}));
  const QPersistentModelIndex lee = model.index(3, TCardListModel::colPhone);

  // Equal keys keep name order, then book order.
  const std::pair<int, std::vector<int>> orders[] = {
      {0, {4, 1, 2, 3, 0}},   // the empty addresses first: Abe before Zed, though Zed comes first in the book
      {1, {2, 4, 1, 3, 0}},   // phone 1: Abe before Zed again
      {2, {4, 1, 3, 2, 0}},   // no e-mail: Abe, Zed, then Emile
      {3, {0, 3, 2, 4, 1}},   // a.org twice, both named Abe: book order
      {-1, {2, 4, 1, 0, 3}},  // the two Abes in book order
  };
  for (const auto& [key, order] : orders) {
    model.SortBy(key);
    EXPECT_EQ(model.SortKey(), key);
    EXPECT_EQ(CardsInOrder(model), order) << key;
    for (int row = 0; row < model.rowCount(); ++row)
      EXPECT_EQ(ReadListCard(cards[model.CardOf(row)]).Name, model.Text(row, TCardListModel::colName));
    // The views' indexes follow their rows.
    EXPECT_EQ(model.Text(lee.row(), TCardListModel::colName), "lee");
    EXPECT_EQ(lee.column(), TCardListModel::colPhone);
  }
  // A fill orders as a sort does.
  for (const auto& [key, order] : orders) {
    model.Fill(cards, key);
    EXPECT_EQ(CardsInOrder(model), order) << key;
  }
  EXPECT_EQ(model.Compare(0, 1, -1), 0);
  EXPECT_EQ(model.Compare(1, 2, -1), -1);
  EXPECT_EQ(model.Compare(2, 4, 2), 0);  // by e-mail, both empty
  EXPECT_EQ(model.Compare(0, 4, 2), 1);
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("Abe"));
  EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("E-Mail"));

  model.Fill({}, 2);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.SortKey(), 2);
}

// The rows read the book's own lines: a card deleted while they are shown shows nothing, and never
// reads past the book.
TEST(CardList, ARowWhoseCardIsGoneShowsNothing) {
  TStringList cards;
  cards.Add(Line("Abe", "", "", "", "", "1"));
  cards.Add(Line("Zed", "", "", "", "", "2"));
  TCardListModel model;
  model.Fill(cards, TCardListModel::kSortByName);
  cards.Delete(1);
  EXPECT_EQ(model.Text(0, TCardListModel::colName), "Abe");
  EXPECT_EQ(model.Text(1, TCardListModel::colName), "");
  EXPECT_EQ(model.data(model.index(1, TCardListModel::colPhone), Qt::DisplayRole).toString(), QString());
  model.SortBy(1);
  EXPECT_EQ(model.rowCount(), 2);
}

// A book large enough to be read and sorted in pieces, whose keys differ in their first byte and
// then share bytes far past what a sort entry holds, differing only after them (or not at all), in
// every column: the rows come out as a plain stable sort orders them.
TEST(CardList, LongKeysThatDifferLateSortAsAPlainSortDoes) {
  std::mt19937 random(7);
  auto pick = [&](int below) { return std::to_string(random() % static_cast<unsigned>(below)); };
  const std::string shared(40, 'k');
  TStringList cards;
  for (int i = 0; i < 50000; ++i)
    cards.Add(Line(pick(2) + shared + pick(30), pick(3), pick(2) + shared + pick(20), pick(2), pick(5),
                   pick(2) + shared + pick(40), pick(2) + shared + pick(50) + "@x", pick(2) + shared + pick(9)));
  std::vector<TListCard> read;
  for (std::string_view line : cards) read.push_back(ReadListCard(line));
  auto text = [&](int card, int column) -> const std::string& {
    const TListCard& c = read[static_cast<std::size_t>(card)];
    const std::string* texts[] = {&c.Name, &c.Address, &c.Phone, &c.Email, &c.WebSite};
    return *texts[column];
  };
  std::vector<int> byName(read.size());
  std::iota(byName.begin(), byName.end(), 0);
  std::stable_sort(byName.begin(), byName.end(), [&](int a, int b) { return text(a, 0) < text(b, 0); });
  TCardListModel model;
  model.Fill(cards, TCardListModel::kSortByName);
  for (int column = 0; column < TCardListModel::kColumnCount; ++column) {
    std::vector<int> expected = byName;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return CompareOrdinal(text(a, column), text(b, column)) < 0; });
    model.SortBy(TCardListModel::SortKeyOfColumn(column));
    EXPECT_EQ(CardsInOrder(model), expected) << column;
  }
}

// Keys that are each other's prefixes, ending at and around every place where a sort reads on: the
// shorter first, whatever the byte that follows (the highest a field holds included), and the phone column past
// the bytes every key shares.
TEST(CardList, KeysThatArePrefixesOfEachOtherSortShorterFirst) {
  std::vector<std::string> keys;
  for (std::size_t length = 0; length <= 30; ++length)
    for (const char* end : {"", "!", "\xFE"}) keys.push_back(std::string(length, 'm') + end);
  TStringList cards;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) cards.Add(Line(*it, "", "", "", "", "+30-210-" + *it));
  std::vector<std::string> expected = keys;
  std::sort(expected.begin(), expected.end(),
            [](const std::string& a, const std::string& b) { return CompareOrdinal(a, b) < 0; });
  TCardListModel model;
  model.Fill(cards, TCardListModel::kSortByName);
  EXPECT_EQ(Column(model, TCardListModel::colName), expected);
  model.SortBy(TCardListModel::SortKeyOfColumn(TCardListModel::colPhone));
  for (std::string& key : expected) key.insert(0, "+30-210-");
  EXPECT_EQ(Column(model, TCardListModel::colPhone), expected);
}

}  // namespace
