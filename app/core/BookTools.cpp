#include "BookTools.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <system_error>
#include <vector>

#include "CardBook.h"
#include "CodePage.h"
#include "Files.h"

namespace {

struct TRun {
  std::size_t Begin;
  std::size_t End;
};

// The distinct values of one field, numbered as they are met.
using TDistinctValues = TDistinctNumbers<std::string_view, std::hash<std::string_view>, std::equal_to<>>;

}  // namespace

namespace {

// SortCards, whose working memory is freed when it returns: up to 17 bytes a card, with the
// ranks of one field's distinct values at a time.
void SortLines(TStringList& cards) {
  const auto lines = cards.begin();
  const auto count = static_cast<std::size_t>(cards.Count());
  if (count < 2) return;
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});

  // Orders the runs of lines that agree so far by one field at a time; a run whose lines still
  // agree goes on to the next field. Each field's distinct values are ranked once, so a value
  // shared by many cards costs one sort key. Within a run the lines stand in book order, which
  // breaks the ties, so equal lines keep their order.
  std::vector<TRun> runs{{0, count}};
  std::vector<std::uint32_t> rank(count);
  std::vector<std::uint32_t> cursor(count, 0);  // where each line's current field begins
  constexpr std::uint8_t kMore = 1;             // the line has a field at the current level
  constexpr std::uint8_t kInRun = 2;            // the line is in one of the runs
  std::vector<std::uint8_t> state(count, kMore);
  std::vector<std::uint32_t> scratch;
  std::vector<std::uint32_t> tally;
  while (!runs.empty()) {
    // The lines of the runs are read in book order, which walks the memory once.
    std::size_t active = 0;
    for (const TRun& run : runs) {
      active += run.End - run.Begin;
      for (std::size_t k = run.Begin; k < run.End; ++k) state[order[k]] |= kInRun;
    }
    TDistinctValues distinct(std::min<std::size_t>(active, 4096));
    for (std::size_t i = 0; i < count; ++i) {
      if (!(state[i] & kInRun)) continue;
      state[i] &= ~kInRun;
      std::string_view value;
      if (state[i] & kMore) {
        const std::string_view rest = lines[static_cast<std::ptrdiff_t>(i)].substr(cursor[i]);
        const void* separator = rest.empty() ? nullptr : std::memchr(rest.data(), kFieldSeparator, rest.size());
        const std::size_t length =
            separator ? static_cast<std::size_t>(static_cast<const char*>(separator) - rest.data()) : rest.size();
        value = rest.substr(0, length);
        cursor[i] += static_cast<std::uint32_t>(std::min(length + 1, rest.size()));
        if (!separator || length + 1 >= rest.size()) state[i] &= ~kMore;
      }
      rank[i] = distinct.Number(value);
    }
    const std::vector<std::uint32_t> valueRanks = CaselessRanks(distinct.Values);
    const std::size_t rankCount = valueRanks.empty() ? 0 : *std::max_element(valueRanks.begin(), valueRanks.end()) + 1;
    std::vector<TRun> next;
    for (const TRun& run : runs) {
      const auto first = order.begin() + static_cast<std::ptrdiff_t>(run.Begin);
      const auto last = order.begin() + static_cast<std::ptrdiff_t>(run.End);
      for (auto it = first; it != last; ++it) rank[*it] = valueRanks[rank[*it]];
      const std::size_t length = run.End - run.Begin;
      if (length > rankCount) {
        // A counting sort, which keeps the book order of equal ranks.
        tally.assign(rankCount + 1, 0);
        for (auto it = first; it != last; ++it) ++tally[rank[*it] + 1];
        for (std::size_t r = 1; r <= rankCount; ++r) tally[r] += tally[r - 1];
        scratch.resize(length);
        for (auto it = first; it != last; ++it) scratch[tally[rank[*it]]++] = *it;
        std::copy(scratch.begin(), scratch.end(), first);
      } else {
        std::sort(first, last,
                  [&](std::uint32_t a, std::uint32_t b) { return rank[a] != rank[b] ? rank[a] < rank[b] : a < b; });
      }
      for (std::size_t k = run.Begin; k < run.End;) {
        std::size_t e = k + 1;
        bool further = (state[order[k]] & kMore) != 0;
        for (; e < run.End && rank[order[e]] == rank[order[k]]; ++e)
          if (state[order[e]] & kMore) further = true;
        if (e - k > 1 && further) next.push_back({k, e});
        k = e;
      }
    }
    runs = std::move(next);
  }
  cards.Reorder(order);
}

}  // namespace

void SortCards(TStringList& cards) {
  SortLines(cards);
  ReturnFreedMemory();
}

namespace {

// True when both names lead to one file (the same name, or links to one file).
bool SameFile(const AnsiString& a, const AnsiString& b) {
  const std::optional<std::filesystem::path> x = ResolveExistingPath(a);
  const std::optional<std::filesystem::path> y = ResolveExistingPath(b);
  if (x && y) {
    std::error_code error;
    if (std::filesystem::equivalent(*x, *y, error)) return true;
  }
  std::error_code error;
  const std::filesystem::path p = std::filesystem::weakly_canonical(ResolvePathForWrite(a), error);
  const std::filesystem::path q = std::filesystem::weakly_canonical(ResolvePathForWrite(b), error);
  return !p.empty() && p == q;
}

}  // namespace

void RefuseBookFiles(const AnsiString& file, const AnsiString& bookFile, const AnsiString& backupFile,
                     std::string_view use, bool userNamed) {
  for (const AnsiString& own : {bookFile, backupFile})
    if (!own.empty() && SameFile(file, own))
      throw Exception(
          Format("\"%s\" is the address book's own file, which the program rewrites when it ends. ", file.c_str()) +
          Format(userNamed ? "Choose another name for the %.*s." : "The %.*s is not written over it.",
                 static_cast<int>(use.size()), use.data()));
}

void WriteBackupFile(const TStringList& cards, const AnsiString& file, const AnsiString& bookFile,
                     const AnsiString& backupFile) {
  RefuseBookFiles(file, bookFile, backupFile, "backup");
  const TOutcome written = ReplaceFileDurably(file, AnsiString(), [&cards](TFileSink& sink) {
    sink.Append(kBookHeader);
    sink.Append("\r\n");
    for (std::string_view line : cards) {
      sink.Append(line);
      sink.Append("\r\n");
    }
  });
  if (!written)
    throw EFCreateError(
        Format("The backup could not be written to \"%s\" (%s).", file.c_str(), written.Error().c_str()));
}

TBackupContents ReadBackupFile(const AnsiString& file) {
  // Read as the book is: mapped, not copied, and a NUL ends the text.
  std::size_t size = 0;
  TFileBytes bytes = MapWholeFile(file, size, kMaxBookBytes);
  const char* const whole = bytes.get();
  TBackupContents contents;
  std::optional<AnsiString> header;
  const std::size_t cut = contents.Cards.SetFileText(std::move(bytes), size, &header);
  const std::string_view text(whole, size - cut);
  contents.CutShort = cut > 0 || (!text.empty() && text.back() != '\n' && text.back() != '\r');
  contents.IsBook = header == kBookHeader;
  if (contents.Cards.Count() > 0) {
    const std::string_view last = contents.Cards[contents.Cards.Count() - 1];
    if (std::count(last.begin(), last.end(), kFieldSeparator) < kCardFieldCount) contents.CutShort = true;
  }
  return contents;
}

AnsiString RestoreQuestion(const TBackupContents& contents, const AnsiString& file) {
  AnsiString reason;
  if (!contents.IsBook)
    reason = Format("its first line is not \"%.*s\"", static_cast<int>(kBookHeader.size()), kBookHeader.data());
  else if (contents.CutShort)
    reason = "its last card is cut short, so the file is damaged";
  else
    return {};
  return Format(
      "\"%s\" is not an address book backup: %s.\r\n"
      "Restore it all the same? Your address book is then replaced by every further line of the file.",
      ExtractFileName(file).c_str(), reason.c_str());
}
