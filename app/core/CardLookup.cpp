#include "CardLookup.h"

#include <algorithm>
#include <cstring>

#include "CardBook.h"
#include "CodePage.h"

namespace {

bool Contains(std::string_view line, std::string_view text) {
  return line.size() >= text.size() && memmem(line.data(), line.size(), text.data(), text.size()) != nullptr;
}

// The surname and the first name of a line; nullopt for a line with fewer than two separators.
std::optional<std::pair<std::string_view, std::string_view>> EntryNames(std::string_view line) {
  const std::size_t first = line.find(kFieldSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = line.find(kFieldSeparator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::pair(line.substr(0, first), line.substr(first + 1, second - first - 1));
}

constexpr std::string_view kEntrySeparator = ", ";

}  // namespace

int FindCard(const TStringList& cards, std::string_view first, std::string_view second) {
  if (first.empty()) return -1;
  int index = 0;
  for (std::string_view line : cards) {
    if (Contains(line, first) && (second.empty() || Contains(line, second))) return index;
    ++index;
  }
  return -1;
}

bool LetterMatches(char c, char letter) {
  if (letter == '?') return true;
  auto upper = [](char x) { return x >= 'a' && x <= 'z' ? static_cast<char>(x - 32) : x; };
  const auto byte = static_cast<unsigned char>(upper(c));
  letter = upper(letter);
  if (byte <= 'z') return byte == static_cast<unsigned char>(letter);
  const std::size_t position = LatinLetterPairs.find(letter);
  if (position == std::string_view::npos) return false;
  return static_cast<char>(byte) == GreekLetterPairs[position] ||
         static_cast<char>(byte) == GreekLetterPairs[position + 1];
}

std::optional<AnsiString> LetterListEntry(std::string_view line) {
  const auto names = EntryNames(line);
  if (!names) return std::nullopt;
  AnsiString entry;
  entry.reserve(names->first.size() + kEntrySeparator.size() + names->second.size());
  entry += names->first;
  entry += kEntrySeparator;
  entry += names->second;
  return entry;
}

const std::vector<TLetterListOrder::TEntry>& TLetterListOrder::Entries(const TStringList& cards) {
  if (FRevision == cards.Revision()) return FEntries;
  const std::optional<std::vector<TStringList::TChange>> changes =
      FRevision ? cards.ChangesSince(*FRevision) : std::nullopt;
  FRevision.reset();
  if (!changes || !Follow(cards, *changes)) {
    SortAll(cards);
    ReturnFreedMemory();  // the sort's working memory
  }
  FRevision = cards.Revision();
  return FEntries;
}

bool TLetterListOrder::Follow(const TStringList& cards, const std::vector<TStringList::TChange>& changes) {
  // Each change costs a pass over the entries; a sort costs about a hundred.
  constexpr std::size_t kMostChanges = 16;
  if (changes.size() > kMostChanges) return false;
  // The cards whose entries are placed again at the end, by their index in the book as it is now.
  std::vector<int> dirty;
  auto shift = [&](int from, int by) {
    for (TEntry& entry : FEntries)
      if (entry.Card >= from) entry.Card += by;
    for (int& card : dirty)
      if (card >= from) card += by;
  };
  for (const TStringList::TChange& change : changes) {
    switch (change.Kind) {
      case TStringList::TChange::Put:
        Remove(change.Index);
        dirty.push_back(change.Index);
        break;
      case TStringList::TChange::Insert:
        shift(change.Index, 1);
        dirty.push_back(change.Index);
        break;
      case TStringList::TChange::Delete:
        Remove(change.Index);
        std::erase(dirty, change.Index);
        shift(change.Index + 1, -1);
        break;
      case TStringList::TChange::Exchange:
        // Equal entries stand in book order: both move.
        Remove(change.Index);
        Remove(change.Other);
        dirty.push_back(change.Index);
        dirty.push_back(change.Other);
        break;
    }
  }
  std::sort(dirty.begin(), dirty.end());
  dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
  for (int card : dirty) Place(cards, card);
  return true;
}

void TLetterListOrder::Remove(int card) {
  const auto found = std::find_if(FEntries.begin(), FEntries.end(), [card](const TEntry& e) { return e.Card == card; });
  if (found != FEntries.end()) FEntries.erase(found);
}

void TLetterListOrder::Place(const TStringList& cards, int card) {
  const std::string_view line = cards[card];
  const auto names = EntryNames(line);
  if (!names) return;
  AnsiString& text = FPlaced.emplace_back();
  text.reserve(names->first.size() + kEntrySeparator.size() + names->second.size());
  text += names->first;
  text += kEntrySeparator;
  text += names->second;
  // Before the first entry that sorts after it: a greater text, or an equal one of a later card.
  const auto at = std::partition_point(FEntries.begin(), FEntries.end(), [&](const TEntry& entry) {
    const int order = AnsiCompareText(entry.Text, text);
    return order < 0 || (order == 0 && entry.Card < card);
  });
  FEntries.insert(at, TEntry{text, card, line.front()});
}

void TLetterListOrder::SortAll(const TStringList& cards) {
  // The order of the last sort is of no more use: its memory goes before the sort takes its own.
  std::deque<AnsiString>().swap(FPlaced);
  std::vector<TEntry>().swap(FEntries);
  AnsiString().swap(FText);
  // Every entry's text in book order, with its card and the first byte of the card's line. The
  // text is reserved at the size of the book, which it cannot outgrow, so that the views into it
  // stay valid; only the pages it fills are taken.
  std::vector<std::string_view> texts;
  std::vector<int> entryCards;
  std::vector<char> initials;
  const auto count = static_cast<std::size_t>(cards.Count());
  FText.reserve(cards.TextSize() + count * kEntrySeparator.size());
  texts.reserve(count);
  entryCards.reserve(count);
  initials.reserve(count);
  // The lines are read one after another but each from another place: read ahead.
  constexpr std::size_t kAhead = 8;
  const auto lines = cards.begin();
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) __builtin_prefetch(lines[static_cast<std::ptrdiff_t>(k + kAhead)].data());
    const std::string_view line = lines[static_cast<std::ptrdiff_t>(k)];
    const auto index = static_cast<int>(k);
    const auto names = EntryNames(line);
    if (!names) continue;
    const std::size_t offset = FText.size();
    FText += names->first;
    FText += kEntrySeparator;
    FText += names->second;
    texts.emplace_back(FText.data() + offset, FText.size() - offset);
    entryCards.push_back(index);
    initials.push_back(line.front());
  }
  const std::vector<std::size_t> order = CaselessOrder(texts);
  // The entries in their order, read from scattered places: read ahead.
  FEntries.reserve(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + kAhead < order.size()) {
      const std::size_t ahead = order[k + kAhead];
      __builtin_prefetch(&texts[ahead]);
      __builtin_prefetch(&entryCards[ahead]);
      __builtin_prefetch(&initials[ahead]);
    }
    const std::size_t entry = order[k];
    FEntries.push_back({texts[entry], entryCards[entry], initials[entry]});
  }
}
