#include "CardLookup.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <stdexcept>

#include "CardBook.h"
#include "CodePage.h"
#include "SysUtils.h"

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

bool AppendLetterListEntry(std::string_view line, AnsiString& text) {
  const auto names = EntryNames(line);
  if (!names) return false;
  text.reserve(text.size() + names->first.size() + kEntrySeparator.size() + names->second.size());
  text += names->first;
  text += kEntrySeparator;
  text += names->second;
  return true;
}

std::optional<AnsiString> LetterListEntry(std::string_view line) {
  AnsiString entry;
  if (!AppendLetterListEntry(line, entry)) return std::nullopt;
  return entry;
}

const std::vector<TLetterListOrder::TEntry>& TLetterListOrder::Entries(const TStringList& cards) {
  if (FRevision == cards.Revision()) return FEntries;
  LetGoOfTexts();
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

void TLetterListOrder::LetGoOfTexts() {
  std::vector<TTextSpan>().swap(FTextsInOrder);
  FSortText.reset();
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
  const std::optional<AnsiString> text = LetterListEntry(line);
  if (!text) return;
  // Before the first entry that sorts after it: a greater text, or an equal one of a later card.
  // The entries in the list are those of unchanged cards, so their lines give their text.
  AnsiString other;
  const auto at = std::partition_point(FEntries.begin(), FEntries.end(), [&](const TEntry& entry) {
    other.clear();
    AppendLetterListEntry(cards[entry.Card], other);
    const int order = AnsiCompareText(other, *text);
    return order < 0 || (order == 0 && entry.Card < card);
  });
  FEntries.insert(at, TEntry{card, line.front()});
}

void TLetterListOrder::SortAll(const TStringList& cards) {
  // The order of the last sort is of no more use: its memory goes before the sort takes its own.
  std::vector<TEntry>().swap(FEntries);
  // Every entry in book order (its text, its card and the first byte of the card's line), each
  // thread collecting those of one slice of the book, and their text into its part of one buffer.
  // A part has room for the slice's lines, which its text cannot outgrow; only the pages filled are
  // taken.
  const auto count = static_cast<std::size_t>(cards.Count());
  constexpr std::size_t kPerThread = 16384;
  const std::size_t threads = std::clamp<std::size_t>(count / kPerThread, 1, UsableProcessors());
  const std::size_t chunk = (count + threads - 1) / threads;
  const auto lines = cards.begin();
  const auto line = [&](std::size_t k) { return lines[static_cast<std::ptrdiff_t>(k)]; };
  const auto slice = [&](std::size_t t) {
    return std::pair(std::min(count, t * chunk), std::min(count, (t + 1) * chunk));
  };
  std::vector<std::size_t> parts(threads + 1, 0);  // where each thread's part begins
  InParallel(threads, [&](std::size_t t) {
    const auto [begin, end] = slice(t);
    std::size_t& size = parts[t + 1] = (end - begin) * kEntrySeparator.size();
    for (std::size_t k = begin; k < end; ++k) size += line(k).size();
  });
  std::partial_sum(parts.begin(), parts.end(), parts.begin());
  // The texts are places in the buffer, which 32 bits reach in any book the program can hold.
  if (parts.back() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("The letter list cannot hold the names of so large a book.");
  auto bookText = std::make_unique_for_overwrite<char[]>(parts.back());
  std::vector<TTextSpan> texts(count);
  const auto entryCards = std::make_unique_for_overwrite<int[]>(count);
  const auto initials = std::make_unique_for_overwrite<char[]>(count);
  std::vector<std::size_t> found(threads);
  constexpr std::size_t kAhead = 8;  // scattered reads are asked for this far ahead
  InParallel(threads, [&](std::size_t t) {
    const auto [begin, end] = slice(t);
    char* out = bookText.get() + parts[t];
    std::size_t entry = begin;
    for (std::size_t k = begin; k < end; ++k) {
      if (k + kAhead < end) __builtin_prefetch(line(k + kAhead).data());
      const auto names = EntryNames(line(k));
      if (!names) continue;
      char* const text = out;
      out = std::copy(names->first.begin(), names->first.end(), out);
      out = std::copy(kEntrySeparator.begin(), kEntrySeparator.end(), out);
      out = std::copy(names->second.begin(), names->second.end(), out);
      texts[entry] = {static_cast<std::uint32_t>(text - bookText.get()), static_cast<std::uint32_t>(out - text)};
      entryCards[entry] = static_cast<int>(k);
      initials[entry] = line(k).front();
      ++entry;
    }
    found[t] = entry - begin;
  });
  // Lines with no entry left gaps at the ends of the slices.
  std::size_t total = found[0];
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t from = t * chunk;
    const auto at = [](auto& items, std::size_t k) { return items.begin() + static_cast<std::ptrdiff_t>(k); };
    std::copy(at(texts, from), at(texts, from + found[t]), at(texts, total));
    std::copy_n(&entryCards[from], found[t], &entryCards[total]);
    std::copy_n(&initials[from], found[t], &initials[total]);
    total += found[t];
  }
  texts.resize(total);

  const std::vector<std::uint32_t> order = CaselessOrder(bookText.get(), texts);
  std::size_t textBytes = 0;
  for (const TTextSpan text : texts) textBytes += text.Size;
  FMeanTextBytes = total == 0 ? 0 : (textBytes + total - 1) / total;
  FEntries.resize(total);
  FTextsInOrder.resize(total);
  InParallel(threads, [&](std::size_t t) {
    const std::size_t end = std::min(total, (t + 1) * chunk);
    for (std::size_t k = std::min(total, t * chunk); k < end; ++k) {
      if (k + kAhead < end) {
        const std::size_t ahead = order[k + kAhead];
        __builtin_prefetch(&texts[ahead]);
        __builtin_prefetch(&entryCards[ahead]);
        __builtin_prefetch(&initials[ahead]);
      }
      const std::size_t entry = order[k];
      FEntries[k] = {entryCards[entry], initials[entry]};
      FTextsInOrder[k] = texts[entry];
    }
  });
  FSortText = std::move(bookText);
}
