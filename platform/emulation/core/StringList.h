#pragma once
// TStringList over 8-bit strings. The lines lie in an append-only arena shared by copies of the
// list, each held as one 8-byte word, so a loaded file costs one buffer and 8 bytes a line.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Files.h"
#include "SysUtils.h"

class TStringList final {
  class TLine;

 public:
  // Reads the lines as views, which stay valid while the list or a copy of it holds their arena.
  class TLineIterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using reference = std::string_view;
    using pointer = void;

    TLineIterator() = default;
    TLineIterator(const TLine* at, const std::vector<std::string_view>* apart) : At(at), Apart(apart) {}
    [[nodiscard]] std::string_view operator*() const;
    [[nodiscard]] std::string_view operator[](difference_type k) const { return *(*this + k); }
    // Asks the processor for the line's place k lines on, ahead of reading it.
    void PrefetchPlace(difference_type k) const { __builtin_prefetch(At + k); }
    TLineIterator& operator++() { return ++At, *this; }
    TLineIterator operator++(int) { return {At++, Apart}; }
    TLineIterator& operator--() { return --At, *this; }
    TLineIterator operator--(int) { return {At--, Apart}; }
    TLineIterator& operator+=(difference_type k) { return At += k, *this; }
    TLineIterator& operator-=(difference_type k) { return At -= k, *this; }
    friend TLineIterator operator+(TLineIterator it, difference_type k) { return it += k; }
    friend TLineIterator operator+(difference_type k, TLineIterator it) { return it += k; }
    friend TLineIterator operator-(TLineIterator it, difference_type k) { return it -= k; }
    friend difference_type operator-(const TLineIterator& a, const TLineIterator& b) { return a.At - b.At; }
    friend bool operator==(const TLineIterator& a, const TLineIterator& b) { return a.At == b.At; }
    friend auto operator<=>(const TLineIterator& a, const TLineIterator& b) { return a.At <=> b.At; }

   private:
    const TLine* At = nullptr;
    const std::vector<std::string_view>* Apart = nullptr;
  };

  using TStringListSortCompare = std::function<int(std::string_view, std::string_view)>;

  TStringList();
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);
  TStringList(TStringList&&) noexcept;
  TStringList& operator=(TStringList&&) noexcept;
  ~TStringList();

  [[nodiscard]] int Count() const { return static_cast<int>(Lines.size()); }
  // Changes with every change of the lines, by any operation. No two states of any lists share a
  // revision, except a copy and its source: equal revisions mean equal lines.
  [[nodiscard]] std::uint64_t Revision() const { return FRevision; }

  // A change of single lines: Put, Add (an Insert at the end), Insert, Delete, Exchange.
  struct TChange {
    enum TKind : std::uint8_t { Put, Insert, Delete, Exchange };
    TKind Kind;
    int Index;
    int Other = -1;  // the second line of an Exchange
  };
  // The changes of single lines that lead from the lines of revision to these, in order; nullopt
  // when the list cannot tell (any other change came between, or too many, or the revision is not
  // one of this list's past).
  [[nodiscard]] std::optional<std::vector<TChange>> ChangesSince(std::uint64_t revision) const;
  // Raises EStringListError "List index out of bounds (%d)" for a bad index.
  [[nodiscard]] std::string_view Get(int index) const;
  [[nodiscard]] std::string_view operator[](int index) const { return Get(index); }
  [[nodiscard]] AnsiString Strings(int index) const { return AnsiString(Get(index)); }
  void Put(int index, std::string_view s);
  int Add(std::string_view s);
  void Insert(int index, std::string_view s);
  void Delete(int index);
  void Exchange(int index1, int index2);
  // Puts the lines in the given order: line k becomes the former line order[k]. order must hold
  // every index once (else EStringListError, and the lines stay as they were). Done in place.
  void Reorder(const std::vector<std::uint32_t>& order);
  void Clear();
  void Reserve(int count);
  // The first line equal to s with case ignored (locale-aware), or -1.
  [[nodiscard]] int IndexOf(std::string_view s) const;

  // Sorts by the default order: locale-aware with case ignored.
  void Sort();
  void CustomSort(const TStringListSortCompare& compare);

  // Every line followed by CR LF.
  [[nodiscard]] AnsiString Text() const;
  // Splits text into lines: a line ends at CR LF, a lone CR or a lone LF; the first NUL ends the text.
  // Returns the number of bytes from that NUL on, which no line holds (0 when there is none).
  std::size_t SetText(std::string_view text);
  // SetText of a file's bytes. Raises EFOpenError when the file cannot be opened or is no regular
  // file, and EReadError when it cannot be read or is larger than limit.
  std::size_t LoadFromFile(const AnsiString& fileName, std::size_t limit = kReadLimit);
  // LoadFromFile that puts the first line into firstLine rather than into the list (nullopt when
  // the text holds no line), as cheaply as if it were not there.
  std::size_t LoadFromFile(const AnsiString& fileName, std::size_t limit, std::optional<AnsiString>& firstLine);
  // SetText of a file's bytes read whole (ReadWholeFile, MapWholeFile), which the list keeps rather
  // than copies. With firstLine, the first line goes there as LoadFromFile's does.
  std::size_t SetFileText(TFileBytes bytes, std::size_t size, std::optional<AnsiString>* firstLine = nullptr);
  // Raises EFCreateError when the file cannot be created and EWriteError when a write fails.
  void SaveToFile(const AnsiString& fileName) const;
  // Gives back the memory of the file pages the lines lie in (a file kept by SetFileText and
  // mapped): the lines read the same, their pages read from the file again when next touched. This
  // list's copies share them. Lines held in the list's own memory stay.
  void GiveBackFilePages() const;

  [[nodiscard]] TLineIterator begin() const { return {Lines.data(), &Apart}; }
  [[nodiscard]] TLineIterator end() const { return {Lines.data() + Lines.size(), &Apart}; }
  // Bytes of Text() without building it.
  [[nodiscard]] std::size_t TextSize() const;

 private:
  struct Arena;
  // A line in one word: its address in the low 48 bits, its size in the high 16. A line that does
  // not fit (64 KiB - 1 or longer, or above the 48-bit addresses) stands in Apart, and the word holds
  // its index there under a size of all ones.
  class TLine {
   public:
    static TLine Of(std::string_view s, std::vector<std::string_view>& apart) {
      const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(s.data()));
      if (address < kAddressEnd && s.size() < kApartSize) return TLine(address | std::uint64_t{s.size()} << 48);
      apart.push_back(s);
      return TLine(std::uint64_t{apart.size() - 1} | kApartSize << 48);
    }
    [[nodiscard]] std::string_view View(const std::vector<std::string_view>& apart) const {
      const std::uint64_t size = Word >> 48;
      if (size == kApartSize) return apart[Word & (kAddressEnd - 1)];
      return {reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Word & (kAddressEnd - 1))),
              static_cast<std::size_t>(size)};
    }
    [[nodiscard]] bool IsApart() const { return Word >> 48 == kApartSize; }
    // The word of a line apart whose index there moves by shift.
    [[nodiscard]] TLine MovedApart(std::size_t shift) const { return TLine(Word + shift); }

   private:
    static constexpr std::uint64_t kAddressEnd = std::uint64_t{1} << 48;
    static constexpr std::uint64_t kApartSize = 0xFFFF;
    explicit TLine(std::uint64_t word) : Word(word) {}
    std::uint64_t Word;
  };

  void CheckIndex(int index) const;
  // Appends the lines of text; with first, the first line goes there instead.
  std::size_t SplitIntoLines(std::string_view text, std::optional<std::string_view>* first = nullptr);
  std::string_view Keep(std::string_view s);
  void Changed();
  // Changed() for a change of single lines, which ChangesSince can tell.
  void Changed(TChange change);

  std::vector<TLine> Lines;
  std::vector<std::string_view> Apart;
  std::shared_ptr<Arena> Store;
  std::uint64_t FRevision;
  // The changes of single lines since revision FJournalStart, each with the revision it made.
  std::uint64_t FJournalStart;
  std::vector<std::pair<std::uint64_t, TChange>> FJournal;
};

inline std::string_view TStringList::TLineIterator::operator*() const {
  return At->View(*Apart);
}
