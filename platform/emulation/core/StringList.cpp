#include "StringList.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CodePage.h"
#include "Files.h"
#include "SysUtils.h"

struct TStringList::Arena {
  static constexpr std::size_t kBlockSize = 64 * 1024;

  std::string_view Copy(std::string_view s) {
    if (s.empty()) return {};
    if (s.size() > Left) {
      if (s.size() > kBlockSize / 4) return Adopt(s);
      Blocks.push_back(std::make_unique<char[]>(kBlockSize));
      Cursor = Blocks.back().get();
      Left = kBlockSize;
    }
    std::memcpy(Cursor, s.data(), s.size());
    const std::string_view kept(Cursor, s.size());
    Cursor += s.size();
    Left -= s.size();
    return kept;
  }

  // Keeps a block of its own for a large text (a whole file, a long line).
  std::string_view Adopt(std::string_view s) {
    auto block = std::make_unique_for_overwrite<char[]>(s.size());
    if (!s.empty()) std::memcpy(block.get(), s.data(), s.size());  // an empty view may have no data
    Blocks.push_back(std::move(block));
    return {Blocks.back().get(), s.size()};
  }

  std::string_view Adopt(TFileBytes file, std::size_t size) {
    Files.push_back(std::move(file));
    return {Files.back().get(), size};
  }

  void GiveBackFilePages() const {
    for (const TFileBytes& file : Files) ::GiveBackFilePages(file);
  }

  std::vector<std::unique_ptr<char[]>> Blocks;
  std::vector<TFileBytes> Files;
  char* Cursor = nullptr;
  std::size_t Left = 0;
};

namespace {

std::uint64_t NewRevision() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

TStringList::TStringList() : Store(std::make_shared<Arena>()), FRevision(NewRevision()), FJournalStart(FRevision) {}
TStringList::TStringList(const TStringList& other) = default;
TStringList& TStringList::operator=(const TStringList& other) = default;

TStringList::TStringList(TStringList&& other) noexcept
    : Lines(std::move(other.Lines)),
      Apart(std::move(other.Apart)),
      Store(std::move(other.Store)),
      FRevision(other.FRevision),
      FJournalStart(other.FJournalStart),
      FJournal(std::move(other.FJournal)) {
  other.Lines.clear();
  other.Apart.clear();
  other.Changed();
}

TStringList& TStringList::operator=(TStringList&& other) noexcept {
  if (this == &other) return *this;
  Lines = std::move(other.Lines);
  Apart = std::move(other.Apart);
  Store = std::move(other.Store);
  FRevision = other.FRevision;
  FJournalStart = other.FJournalStart;
  FJournal = std::move(other.FJournal);
  other.Lines.clear();
  other.Apart.clear();
  other.Changed();
  return *this;
}

TStringList::~TStringList() = default;

void TStringList::Changed() {
  FRevision = NewRevision();
  FJournal.clear();
  FJournalStart = FRevision;
}

void TStringList::Changed(TChange change) {
  // Enough for the edits between two openings of a window; past that, followers start afresh.
  constexpr std::size_t kJournalLength = 64;
  if (FJournal.size() == kJournalLength) {
    Changed();
    return;
  }
  FRevision = NewRevision();
  FJournal.emplace_back(FRevision, change);
}

std::optional<std::vector<TStringList::TChange>> TStringList::ChangesSince(std::uint64_t revision) const {
  std::vector<TChange> changes;
  if (revision == FRevision) return changes;
  auto from = FJournal.begin();
  if (revision != FJournalStart) {
    from = std::find_if(FJournal.begin(), FJournal.end(), [&](const auto& entry) { return entry.first == revision; });
    if (from == FJournal.end()) return std::nullopt;
    ++from;
  }
  for (auto it = from; it != FJournal.end(); ++it) changes.push_back(it->second);
  return changes;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
}

std::string_view TStringList::Keep(std::string_view s) {
  if (!Store) Store = std::make_shared<Arena>();
  return Store->Copy(s);
}

std::string_view TStringList::Get(int index) const {
  CheckIndex(index);
  return Lines[static_cast<std::size_t>(index)].View(Apart);
}

void TStringList::Put(int index, std::string_view s) {
  CheckIndex(index);
  Lines[static_cast<std::size_t>(index)] = TLine::Of(Keep(s), Apart);
  Changed({TChange::Put, index});
}

int TStringList::Add(std::string_view s) {
  Lines.push_back(TLine::Of(Keep(s), Apart));
  Changed({TChange::Insert, Count() - 1});
  return Count() - 1;
}

void TStringList::Insert(int index, std::string_view s) {
  if (index < 0 || index > Count()) throw EStringListError(Format("List index out of bounds (%d)", index));
  Lines.insert(Lines.begin() + index, TLine::Of(Keep(s), Apart));
  Changed({TChange::Insert, index});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Lines.erase(Lines.begin() + index);
  Changed({TChange::Delete, index});
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(Lines[static_cast<std::size_t>(index1)], Lines[static_cast<std::size_t>(index2)]);
  Changed({TChange::Exchange, index1, index2});
}

void TStringList::Reorder(const std::vector<std::uint32_t>& order) {
  const std::size_t count = Lines.size();
  if (order.size() != count)
    throw EStringListError("List index out of bounds (" + IntToStr(static_cast<std::int64_t>(order.size())) + ")");
  std::vector<bool> done(count);
  for (std::uint32_t from : order) {
    if (from >= count || done[from])
      throw EStringListError("List index out of bounds (" + IntToStr(static_cast<std::int64_t>(from)) + ")");
    done[from] = true;
  }
  // A cycle at a time: each place takes its line from the place order names, and the cycle's
  // first line goes to the place that names it.
  done.assign(count, false);
  for (std::size_t start = 0; start < count; ++start) {
    if (done[start]) continue;
    const TLine first = Lines[start];
    std::size_t place = start;
    while (order[place] != start) {
      done[place] = true;
      Lines[place] = Lines[order[place]];
      place = order[place];
    }
    done[place] = true;
    Lines[place] = first;
  }
  Changed();
}

void TStringList::Clear() {
  Lines.clear();
  Apart.clear();
  Store = std::make_shared<Arena>();
  Changed();
}

void TStringList::Reserve(int count) {
  Lines.reserve(static_cast<std::size_t>(std::max(count, 0)));
}

int TStringList::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiCompareText(Get(i), s) == 0) return i;
  return -1;
}

void TStringList::Sort() {
  std::vector<TLine> sorted;
  sorted.reserve(Lines.size());
  for (const std::uint32_t i : CaselessOrder(std::vector<std::string_view>(begin(), end()))) sorted.push_back(Lines[i]);
  Lines = std::move(sorted);
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  Changed();  // first: a compare that throws leaves the lines half sorted
  std::stable_sort(Lines.begin(), Lines.end(),
                   [&](TLine a, TLine b) { return compare(a.View(Apart), b.View(Apart)) < 0; });
}

std::size_t TStringList::TextSize() const {
  std::size_t size = 0;
  for (std::string_view line : *this) size += line.size() + 2;
  return size;
}

AnsiString TStringList::Text() const {
  AnsiString text;
  text.reserve(TextSize());
  for (std::string_view line : *this) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

namespace {

// The first CR, LF or NUL in [p, end), or end.
const char* NextLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i found =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)), _mm_cmpeq_epi8(bytes, nul));
    if (const int mask = _mm_movemask_epi8(found)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
  return p;
}

#if defined(__x86_64__)
// The CR, LF and NUL bytes among the 32 at p, as bits.
__attribute__((target("avx2"))) std::uint32_t LineEndBits(const char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i found = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')),
                                                        _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n'))),
                                        _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256()));
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(found));
}
#endif

// The lines of [p, end) by the reading rule, each given to add. A NUL ends them: returns where it
// stands, or end.
template <class Add>
const char* SplitPieceNarrow(const char* p, const char* const end, Add& add) {
  while (p < end) {
    const char* lineEnd = NextLineEnd(p, end);
    if (lineEnd < end && *lineEnd == '\0') {
      // The first NUL ends the text, and with it the line it stands in.
      if (lineEnd > p) add(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
      return lineEnd;
    }
    add(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
    if (lineEnd == end) break;
    p = lineEnd + 1;
    if (*lineEnd == '\r' && p < end && *p == '\n') ++p;
  }
  return end;
}

#if defined(__x86_64__)
// SplitPieceNarrow, reading each 64 bytes once: every line end among them ends the line begun
// before it.
template <class Add>
__attribute__((target("avx2"))) const char* SplitPieceWide(const char* p, const char* const end, Add& add) {
  const char* lineStart = p;
  for (; end - p >= 64; p += 64) {
    // A page ahead: the processor's own prefetch stops at each page's end, where the scan would
    // wait for memory.
    __builtin_prefetch(p + 4096);
    std::uint64_t bits = LineEndBits(p) | (std::uint64_t{LineEndBits(p + 32)} << 32);
    while (bits != 0) {
      const char* const at = p + __builtin_ctzll(bits);
      bits &= bits - 1;
      if (at < lineStart) continue;  // the LF of a CR LF
      if (*at == '\0') {
        if (at > lineStart) add(std::string_view(lineStart, static_cast<std::size_t>(at - lineStart)));
        return at;
      }
      add(std::string_view(lineStart, static_cast<std::size_t>(at - lineStart)));
      lineStart = at + 1;
      if (*at == '\r' && lineStart < end && *lineStart == '\n') ++lineStart;
    }
  }
  return SplitPieceNarrow(lineStart, end, add);
}
#endif

template <class Add>
const char* SplitPiece(const char* p, const char* const end, Add&& add) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return SplitPieceWide(p, end, add);
#endif
  return SplitPieceNarrow(p, end, add);
}

// Where the line that holds the byte at from ends, past its line end (CR LF counted whole); end
// when that is a NUL, which only the piece before may find.
const char* PieceBoundary(const char* from, const char* const end) {
  const char* lineEnd = NextLineEnd(from, end);
  if (lineEnd == end || *lineEnd == '\0') return end;
  if (*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n') return lineEnd + 2;
  return lineEnd + 1;
}

// Pieces of a large text are split on threads of their own: the scan waits on memory, and several
// cores read it faster than one.
constexpr std::size_t kPieceBytes = std::size_t{8} << 20;

std::size_t SplitThreads(std::size_t bytes) {
  return std::clamp<std::size_t>(bytes / kPieceBytes, 1, std::min(UsableProcessors(), 8u));
}

}  // namespace

std::size_t TStringList::SplitIntoLines(std::string_view text, std::optional<std::string_view>* first) {
  if (text.empty()) return 0;
  const char* begin = text.data();
  const char* const end = begin + text.size();
  if (first) {
    // The first line apart, so that the rest goes straight into the list.
    const char* lineEnd = NextLineEnd(begin, end);
    if (lineEnd == end) {
      *first = text;
      return 0;
    }
    // A NUL ends the text, and with it the line it stands in.
    if (lineEnd > begin || *lineEnd != '\0')
      *first = std::string_view(begin, static_cast<std::size_t>(lineEnd - begin));
    if (*lineEnd == '\0') return static_cast<std::size_t>(end - lineEnd);
    begin = PieceBoundary(begin, end);
    return SplitIntoLines(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  }
  // Room for lines of a typical length up front: growing the array costs more than the scan.
  Lines.reserve(Lines.size() + text.size() / 128 + 16);
  const auto into = [](std::vector<TLine>& lines, std::vector<std::string_view>& apart) {
    return [&lines, &apart](std::string_view line) { lines.push_back(TLine::Of(line, apart)); };
  };
  const std::size_t threads = SplitThreads(text.size());
  if (threads == 1) return static_cast<std::size_t>(end - SplitPiece(begin, end, into(Lines, Apart)));
  // Every piece begins at the start of a line, so that each line lies in one piece. The first is
  // split straight into the list, the others into arrays of their own that follow it there.
  std::vector<const char*> bounds{begin};
  for (std::size_t t = 1; t < threads; ++t)
    bounds.push_back(std::max(bounds.back(), PieceBoundary(begin + text.size() * t / threads, end)));
  bounds.push_back(end);
  std::vector<std::vector<TLine>> pieces(threads);
  std::vector<std::vector<std::string_view>> apartOf(threads);
  std::vector<const char*> stops(threads);
  auto split = [&](std::size_t t) {
    if (t == 0) {
      stops[t] = SplitPiece(bounds[t], bounds[t + 1], into(Lines, Apart));
      return;
    }
    pieces[t].reserve(static_cast<std::size_t>(bounds[t + 1] - bounds[t]) / 128 + 16);
    stops[t] = SplitPiece(bounds[t], bounds[t + 1], into(pieces[t], apartOf[t]));
  };
  InParallel(threads, split);
  // The pieces up to the first that met a NUL.
  std::size_t nulPiece = 0;
  while (nulPiece < threads && stops[nulPiece] == bounds[nulPiece + 1]) ++nulPiece;
  const std::size_t used = std::min(nulPiece + 1, threads);
  std::size_t count = Lines.size();
  for (std::size_t t = 1; t < used; ++t) count += pieces[t].size();
  Lines.reserve(count);
  for (std::size_t t = 1; t < used; ++t) {
    if (apartOf[t].empty()) {
      Lines.insert(Lines.end(), pieces[t].begin(), pieces[t].end());
      continue;
    }
    // The piece's lines apart follow those before them.
    const std::size_t shift = Apart.size();
    for (const TLine line : pieces[t]) Lines.push_back(line.IsApart() ? line.MovedApart(shift) : line);
    Apart.insert(Apart.end(), apartOf[t].begin(), apartOf[t].end());
  }
  return nulPiece == threads ? 0 : static_cast<std::size_t>(end - stops[nulPiece]);
}

std::size_t TStringList::SetText(std::string_view text) {
  // The text may lie in this list's own storage: copy it before letting that go.
  auto store = std::make_shared<Arena>();
  const std::string_view kept = store->Adopt(text);
  Lines.clear();
  Apart.clear();
  Store = std::move(store);
  Changed();
  return SplitIntoLines(kept);
}

std::size_t TStringList::LoadFromFile(const AnsiString& fileName, std::size_t limit) {
  std::size_t size = 0;
  TFileBytes contents = MapWholeFile(fileName, size, limit);
  return SetFileText(std::move(contents), size);
}

std::size_t TStringList::LoadFromFile(const AnsiString& fileName, std::size_t limit,
                                      std::optional<AnsiString>& firstLine) {
  std::size_t size = 0;
  TFileBytes contents = MapWholeFile(fileName, size, limit);
  return SetFileText(std::move(contents), size, &firstLine);
}

std::size_t TStringList::SetFileText(TFileBytes bytes, std::size_t size, std::optional<AnsiString>* firstLine) {
  Clear();
  const std::string_view text = Store->Adopt(std::move(bytes), size);
  if (!firstLine) return SplitIntoLines(text);
  std::optional<std::string_view> first;
  const std::size_t cut = SplitIntoLines(text, &first);
  *firstLine = first ? std::optional<AnsiString>(*first) : std::nullopt;
  return cut;
}

void TStringList::SaveToFile(const AnsiString& fileName) const {
  WriteWholeFile(fileName, Text());
}

void TStringList::GiveBackFilePages() const {
  if (Store) Store->GiveBackFilePages();
}
