#pragma once
// Finding cards in the raw card lines: the search window's one- or two-string search, and the
// letter list's entries and initial-letter filter.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "CodePage.h"
#include "StringList.h"
#include "SysUtils.h"

// Index of the first line that contains first (and second, when second is not empty) as an
// exact, case-sensitive byte sequence anywhere in the line; -1 when none does. An empty first
// string finds nothing.
[[nodiscard]] int FindCard(const TStringList& cards, std::string_view first, std::string_view second);

// Each capital letter twice, A A B B ... Z Z, and per letter the two Windows-1253 Greek capitals
// filed under it (a blank where there is none).
inline constexpr std::string_view LatinLetterPairs = "AABBCCDDEEFFGGHHIIJJKKLLMMNNOOPPQQRRSSTTUUVVWWXXYYZZ";
inline constexpr std::string_view GreekLetterPairs =
    "\xC1\xA2\xC2\xC2\x20\x20\xC4\xC4\xC5\xB8\xD6\xD6\xC3\xC3\xC7\xB9\xC9\xBA\x20\x20\xCA\xCA\xCB\xCB\xCC\xCC"
    "\xCD\xCD\xCF\xBC\xD0\xD0\xC8\xC8\xD1\xD1\xD3\xD3\xD4\xD4\xBE\xBE\xC2\xC2\xD9\xD9\xD7\xD7\xD5\xBE\xC6\xC6";

// Whether a card whose line begins with byte c is listed under letter ('A'..'Z', '?' for all).
[[nodiscard]] bool LetterMatches(char c, char letter);

// "surname, first name" as stored; nullopt for a line with fewer than two separators.
[[nodiscard]] std::optional<AnsiString> LetterListEntry(std::string_view line);
// LetterListEntry appended to text; false, and text as it was, for a line without an entry.
bool AppendLetterListEntry(std::string_view line, AnsiString& text);

// The letter list's entries of a book in the order its sorted list shows them (the locale's, case
// ignored; equal entries in book order), each with its card. The order is worked out again only
// when the book's lines have changed, so that filling the list is one pass over the entries; after
// a few stored, added or deleted cards only their entries are placed again. The texts a full sort
// made are read until the list lets them go; then an entry's text is read from its card's line.
class TLetterListOrder {
 public:
  struct TEntry {
    int Card;      // index of the card line
    char Initial;  // first byte of the card line
  };

  // Whether the entry is listed under letter ('?' for all).
  [[nodiscard]] static bool Listed(const TEntry& entry, char letter) {
    return letter == '?' || LetterMatches(entry.Initial, letter);
  }

  // Valid until the next call.
  [[nodiscard]] const std::vector<TEntry>& Entries(const TStringList& cards);
  // add(text, card) for each entry of Entries(cards) listed under letter, in order.
  template <class Add>
  void ForEachListed(const TStringList& cards, char letter, Add add);
  // About the size of the text of so many entries, by the mean size at the last full sort.
  [[nodiscard]] std::size_t TextBytes(std::size_t entries) const { return FMeanTextBytes * entries; }
  // Lets go of the texts a full sort made, which the fills read until the book changes.
  void LetGoOfTexts();

 private:
  void SortAll(const TStringList& cards);
  // Follows changes of single lines; false when there are too many to follow one by one.
  bool Follow(const TStringList& cards, const std::vector<TStringList::TChange>& changes);
  void Remove(int card);
  void Place(const TStringList& cards, int card);

  std::optional<std::uint64_t> FRevision;
  std::vector<TEntry> FEntries;
  std::size_t FMeanTextBytes = 0;  // an entry's, at the last full sort, rounded up
  // The texts of the last full sort, FTextsInOrder[k] that of FEntries[k], until LetGoOfTexts.
  std::unique_ptr<char[]> FSortText;
  std::vector<TTextSpan> FTextsInOrder;
};

template <class Add>
void TLetterListOrder::ForEachListed(const TStringList& cards, char letter, Add add) {
  const std::vector<TEntry>& entries = Entries(cards);
  const auto listed = [letter](const TEntry& entry) { return Listed(entry, letter); };
  // The texts are scattered over the sort's buffer or the book: they are asked for ahead of
  // their turn.
  constexpr std::size_t kAhead = 8;
  const std::size_t count = entries.size();
  if (FTextsInOrder.size() == count) {
    const auto text = [&](std::size_t k) { return FSortText.get() + FTextsInOrder[k].Offset; };
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kAhead < count && listed(entries[k + kAhead])) __builtin_prefetch(text(k + kAhead));
      if (listed(entries[k])) add(std::string_view(text(k), FTextsInOrder[k].Size), entries[k].Card);
    }
    return;
  }
  // Read from the lines: the lines' places, then the lines they point to.
  const auto lines = cards.begin();
  AnsiString text;
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 2 * kAhead < count && listed(entries[k + 2 * kAhead])) lines.PrefetchPlace(entries[k + 2 * kAhead].Card);
    if (k + kAhead < count && listed(entries[k + kAhead])) __builtin_prefetch(lines[entries[k + kAhead].Card].data());
    const TEntry& entry = entries[k];
    if (!listed(entry)) continue;
    text.clear();
    AppendLetterListEntry(lines[entry.Card], text);
    add(std::string_view(text), entry.Card);
  }
}
