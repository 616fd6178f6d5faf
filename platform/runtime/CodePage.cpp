#include "CodePage.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <utility>

namespace {

struct LanguageCodePage {
  std::string_view language;
  unsigned codePage;
};

// Languages whose Windows ANSI code page is not 1252.
constexpr LanguageCodePage kCodePages[] = {
    {"cs", 1250}, {"pl", 1250}, {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250},
    {"bs", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"sr", 1251}, {"mk", 1251}, {"kk", 1251},
    {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"uz", 1254}, {"he", 1255},
    {"iw", 1255}, {"yi", 1255}, {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    {"vi", 1258}, {"th", 874},  {"ja", 932},  {"ko", 949},  {"zh", 936},
};

const char* ConverterName(unsigned codePage) {
  switch (codePage) {
    case 874:
      return "windows-874";
    case 932:
      return "windows-31j";
    case 936:
      return "GBK";
    case 949:
      return "windows-949";
    case 950:
      return "Big5";
    case 1250:
      return "windows-1250";
    case 1251:
      return "windows-1251";
    case 1253:
      return "windows-1253";
    case 1254:
      return "windows-1254";
    case 1255:
      return "windows-1255";
    case 1256:
      return "windows-1256";
    case 1257:
      return "windows-1257";
    case 1258:
      return "windows-1258";
    default:
      return "windows-1252";
  }
}

bool IsSingleByte(unsigned codePage) {
  return codePage != 932 && codePage != 936 && codePage != 949 && codePage != 950;
}

// A single-byte code page as two tables. A byte the code page leaves undefined reads as a private
// character of its own (U+F700 + byte), so that every byte survives the way through a widget.
struct ByteTable {
  explicit ByteTable(unsigned codePage) {
    QStringDecoder decoder(ConverterName(codePage));
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const QString one = decoder(QByteArrayView(&byte, 1));
      char16_t c = one.size() == 1 && one[0] != QChar::ReplacementCharacter ? one[0].unicode()
                                                                            : static_cast<char16_t>(0xF700 + b);
      if (b == 0) c = 0;
      ToUnicode[static_cast<std::size_t>(b)] = c;
      FromUnicode.insert(c, static_cast<char>(b));
    }
  }
  std::array<char16_t, 256> ToUnicode{};
  QHash<char16_t, char> FromUnicode;
};

QString TableToQString(const ByteTable& table, std::string_view text) {
  QString result(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* out = result.data();
  for (char c : text) *out++ = QChar(table.ToUnicode[static_cast<unsigned char>(c)]);
  return result;
}

// ICU collators of the user's locale: with case ignored (secondary strength) and observed.
struct Collator {
  Collator(const char* locale, UCollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    Handle = ucol_open(locale, &status);
    if (U_FAILURE(status)) Handle = ucol_open("", &(status = U_ZERO_ERROR));
    if (Handle) ucol_setStrength(Handle, strength);
  }
  ~Collator() {
    if (Handle) ucol_close(Handle);
  }
  Collator(const Collator&) = delete;
  Collator& operator=(const Collator&) = delete;
  UCollator* Handle = nullptr;
};

struct CodePageState {
  std::once_flag once;
  std::atomic<unsigned> codePage = 1252;
  std::unique_ptr<Collator> caseless;
  std::unique_ptr<Collator> caseful;
  std::atomic<unsigned> collators = 0;  // counts the changes of the collators
};

std::string CollationLocale() {
  // The C locale has no collation of its own; an English system's order stands in for it.
  const QLocale system = QLocale::system();
  return system.language() == QLocale::C ? std::string("en_US") : system.name().toStdString();
}

const ByteTable& LockedTableFor(unsigned codePage);

CodePageState& State() {
  static CodePageState state;
  std::call_once(state.once, [] {
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      name = std::getenv(var);
      if (name && *name) break;
    }
    state.codePage = CodePageForLocale(name ? name : "");
    const std::string locale = CollationLocale();
    state.caseless = std::make_unique<Collator>(locale.c_str(), UCOL_SECONDARY);
    state.caseful = std::make_unique<Collator>(locale.c_str(), UCOL_TERTIARY);
  });
  return state;
}

const ByteTable& TableFor(unsigned codePage) {
  // Each thread remembers its last table: conversions on many threads take no lock.
  thread_local unsigned cachedCodePage = 0;
  thread_local const ByteTable* cached = nullptr;
  if (cached && cachedCodePage == codePage) return *cached;
  cached = &LockedTableFor(codePage);
  cachedCodePage = codePage;
  return *cached;
}

const ByteTable& LockedTableFor(unsigned codePage) {
  static std::mutex mutex;
  static std::map<unsigned, std::unique_ptr<ByteTable>> tables;
  const std::lock_guard lock(mutex);
  std::unique_ptr<ByteTable>& table = tables[codePage];
  if (!table) table = std::make_unique<ByteTable>(codePage);
  return *table;
}

}  // namespace

unsigned CodePageForLocale(std::string_view localeName) {
  const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
  if (language == "zh") {
    // Traditional Chinese locales use Big5, the others GBK.
    const bool traditional = localeName.find("_TW") != std::string_view::npos ||
                             localeName.find("_HK") != std::string_view::npos ||
                             localeName.find("_MO") != std::string_view::npos;
    return traditional ? 950 : 936;
  }
  for (const auto& entry : kCodePages)
    if (entry.language == language) return entry.codePage;
  return 1252;
}

unsigned AnsiCodePage() {
  return State().codePage;
}

void SetAnsiCodePage(unsigned codePage) {
  State().codePage = codePage;
}

void SetCollationLocale(std::string_view locale) {
  CodePageState& state = State();
  const std::string name(locale);
  state.caseless = std::make_unique<Collator>(name.c_str(), UCOL_SECONDARY);
  state.caseful = std::make_unique<Collator>(name.c_str(), UCOL_TERTIARY);
  ++state.collators;
}

const char* AnsiCodePageCharset() {
  return ConverterName(AnsiCodePage());
}

namespace {

constexpr char16_t kRawByteBase = 0xF700;  // a byte no character stands for reads as U+F700 + byte

std::optional<QByteArray> EncodeStrictly(const char* converter, QStringView text) {
  QStringEncoder encoder(converter, QStringConverter::Flag::Stateless);
  QByteArray bytes = encoder(text);
  if (encoder.hasError()) return std::nullopt;
  return bytes;
}

// A multi-byte code page: characters where the bytes make one, and U+F700 + byte for each byte
// that is no part of a character, so that the bytes come back unchanged.
QString DecodeMultiByte(const char* converter, std::string_view text) {
  const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
  QStringDecoder whole(converter, QStringConverter::Flag::Stateless);
  QString decoded = whole(bytes);
  if (!whole.hasError() && EncodeStrictly(converter, decoded) == bytes) return decoded;
  QString result;
  for (qsizetype i = 0; i < bytes.size();) {
    bool taken = false;
    for (qsizetype length : {2, 1}) {
      if (i + length > bytes.size()) continue;
      QStringDecoder one(converter, QStringConverter::Flag::Stateless);
      const QString character = one(bytes.sliced(i, length));
      if (!one.hasError() && !character.isEmpty() && character.size() <= 2 &&
          EncodeStrictly(converter, character) == bytes.sliced(i, length)) {
        result += character;
        i += length;
        taken = true;
        break;
      }
    }
    if (!taken) result += QChar(static_cast<char16_t>(kRawByteBase + static_cast<unsigned char>(bytes[i++])));
  }
  return result;
}

std::optional<AnsiString> EncodeMultiByte(const char* converter, const QString& text) {
  AnsiString result;
  qsizetype start = 0;
  auto flush = [&](qsizetype end) {
    if (end == start) return true;
    const std::optional<QByteArray> bytes = EncodeStrictly(converter, QStringView(text).mid(start, end - start));
    if (!bytes) return false;
    result.append(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    return true;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < kRawByteBase || c > kRawByteBase + 0xFF) continue;
    if (!flush(i)) return std::nullopt;
    result += static_cast<char>(c - kRawByteBase);
    start = i + 1;
  }
  if (!flush(text.size())) return std::nullopt;
  return result;
}

}  // namespace

QString AnsiToQString(std::string_view text) {
  const unsigned codePage = AnsiCodePage();
  if (!IsSingleByte(codePage)) return DecodeMultiByte(ConverterName(codePage), text);
  return TableToQString(TableFor(codePage), text);
}

std::optional<AnsiString> QStringToAnsi(const QString& text) {
  const unsigned codePage = AnsiCodePage();
  if (!IsSingleByte(codePage)) return EncodeMultiByte(ConverterName(codePage), text);
  const ByteTable& table = TableFor(codePage);
  AnsiString result;
  result.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text) {
    const auto found = table.FromUnicode.constFind(c.unicode());
    if (found == table.FromUnicode.cend()) return std::nullopt;
    result += *found;
  }
  return result;
}

bool FitsAnsiCodePage(const QString& text) {
  return QStringToAnsi(text).has_value();
}

namespace {

int Compare(UCollator* collator, std::string_view a, std::string_view b) {
  const QString x = AnsiToQString(a);
  const QString y = AnsiToQString(b);
  return ucol_strcoll(collator, reinterpret_cast<const UChar*>(x.utf16()), static_cast<int32_t>(x.size()),
                      reinterpret_cast<const UChar*>(y.utf16()), static_cast<int32_t>(y.size()));
}

// The sort keys of a run of texts, one after another in one buffer, each padded with zero bytes to
// whole eight-byte words.
struct SortKeys {
  std::string Bytes;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Spans;  // offset, words
};

constexpr std::size_t kWord = 8;

void MakeSortKeys(const UCollator* collator, const std::vector<std::string_view>& texts, std::size_t begin,
                  std::size_t end, SortKeys& keys) {
  keys.Spans.reserve(end - begin);
  keys.Bytes.reserve((end - begin) * 56);
  std::vector<uint8_t> key(256);
  const unsigned codePage = AnsiCodePage();
  const ByteTable* table = IsSingleByte(codePage) ? &TableFor(codePage) : nullptr;
  std::vector<UChar> buffer;
  QString converted;
  for (std::size_t i = begin; i < end; ++i) {
    const UChar* chars = nullptr;
    int32_t length = 0;
    if (table) {
      // Straight into a reused buffer: no allocation per text.
      buffer.resize(texts[i].size());
      std::transform(texts[i].begin(), texts[i].end(), buffer.begin(),
                     [table](char c) { return static_cast<UChar>(table->ToUnicode[static_cast<unsigned char>(c)]); });
      chars = buffer.data();
      length = static_cast<int32_t>(buffer.size());
    } else {
      converted = AnsiToQString(texts[i]);
      chars = reinterpret_cast<const UChar*>(converted.utf16());
      length = static_cast<int32_t>(converted.size());
    }
    int32_t size = ucol_getSortKey(collator, chars, length, key.data(), static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
      key.resize(static_cast<std::size_t>(size));
      size = ucol_getSortKey(collator, chars, length, key.data(), size);
    }
    const std::size_t words = (static_cast<std::size_t>(size) + kWord - 1) / kWord;
    keys.Spans.emplace_back(static_cast<std::uint32_t>(keys.Bytes.size()), static_cast<std::uint32_t>(words));
    keys.Bytes.append(reinterpret_cast<const char*>(key.data()), static_cast<std::size_t>(size));
    keys.Bytes.append(words * kWord - static_cast<std::size_t>(size), '\0');
  }
}

}  // namespace

namespace {

// The caseless order of a collator over a single-byte code page, read from a table of the
// collation weights of each byte's character. A text's primary weights are those of its bytes one
// after another, and so are its secondary weights; texts compare by their primary weights (a
// sequence that ends first is less), then by their secondary weights. The weights stand in the
// table as dense ranks from 1 up, so that 0 can mark the end. This is the collator's own order
// where a character's weights depend on no neighbour but, for a few characters, on the one before
// it (the middle dot after "l" in the root order); Derive refuses the collators where they may
// depend on more.
class ByteWeights {
 public:
  static constexpr std::size_t kMostUnits = 4;  // weights of one character at a level

  static std::unique_ptr<ByteWeights> Derive(const UCollator* collator, const ByteTable& table);

  [[nodiscard]] int Compare(std::string_view a, std::string_view b) const {
    if (a == b) return 0;
    // Bytes both texts begin with give both the same weights at every level.
    const auto skip = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    const unsigned char previous = skip == 0 ? 0 : static_cast<unsigned char>(a[skip - 1]);
    a.remove_prefix(skip);
    b.remove_prefix(skip);
    if (const int order = CompareLevel(Primary, a, b, previous)) return order;
    return CompareLevel(Secondary, a, b, previous);
  }

  // The rank of the text's first primary weight; 0 for a text with none.
  [[nodiscard]] std::uint8_t FirstRank(std::string_view text) const {
    if (!text.empty())
      if (const std::uint8_t single = Primary.Single[static_cast<unsigned char>(text.front())]) return single;
    return RankReader(Primary, text, 0).Next();
  }

  // The ranks of the text's first 20 primary weights, packed big-endian into 8, 8 and 4 bytes;
  // zeros past its end.
  void Prefix(std::string_view text, std::uint64_t& first, std::uint64_t& second, std::uint32_t& rest) const {
    std::array<std::uint8_t, 24> ranks{};
    std::size_t filled = 0;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto* byte = begin;
    // Most bytes give one weight that depends on no other byte.
    for (; byte != end && filled < 20; ++byte) {
      const std::uint8_t single = Primary.Single[*byte];
      if (single == 0) break;
      ranks[filled++] = single;
    }
    if (filled < 20 && byte != end) {
      RankReader reader(Primary, text.substr(static_cast<std::size_t>(byte - begin)), byte == begin ? 0 : byte[-1]);
      for (; filled < 20; ++filled) ranks[filled] = reader.Next();
    }
    std::memcpy(&first, ranks.data(), 8);
    std::memcpy(&second, ranks.data() + 8, 8);
    std::memcpy(&rest, ranks.data() + 16, 4);
    if constexpr (std::endian::native == std::endian::little) {
      first = __builtin_bswap64(first);
      second = __builtin_bswap64(second);
      rest = __builtin_bswap32(rest);
    }
  }

 private:
  struct Units {
    bool Given = false;
    std::uint8_t Count = 0;
    std::array<std::uint8_t, kMostUnits> Ranks{};
  };
  struct Level {
    std::array<Units, 256> Bytes;
    // For a byte whose weights differ after certain bytes: 1 + the index of its table in After,
    // which gives its weights after each byte (Given where they differ).
    std::array<std::uint8_t, 256> Contextual{};
    std::vector<std::array<Units, 256>> After;
    // The one rank of a byte that gives one weight and whose weights depend on no other byte;
    // 0 for the others.
    std::array<std::uint8_t, 256> Single{};
  };

  // The ranks of a text's weights at one level, one after another; 0 once they are all read.
  class RankReader {
   public:
    RankReader(const Level& level, std::string_view text, unsigned char previous)
        : FLevel(level),
          FNext(reinterpret_cast<const unsigned char*>(text.data())),
          FEnd(FNext + text.size()),
          FPrevious(previous) {}
    std::uint8_t Next() {
      if (FPending != FPendingEnd) return *FPending++;
      while (FNext != FEnd) {
        const unsigned char byte = *FNext++;
        const Units* units = &FLevel.Bytes[byte];
        if (const std::uint8_t table = FLevel.Contextual[byte]; table != 0) {
          const Units& after = FLevel.After[table - 1u][FPrevious];
          if (after.Given) units = &after;
        }
        FPrevious = byte;
        if (units->Count == 0) continue;
        FPending = units->Ranks.data() + 1;
        FPendingEnd = units->Ranks.data() + units->Count;
        return units->Ranks[0];
      }
      return 0;
    }

   private:
    const Level& FLevel;
    const unsigned char* FNext;
    const unsigned char* FEnd;
    unsigned char FPrevious;
    const std::uint8_t* FPending = nullptr;
    const std::uint8_t* FPendingEnd = nullptr;
  };

  static int CompareLevel(const Level& level, std::string_view a, std::string_view b, unsigned char previous) {
    RankReader x(level, a, previous);
    RankReader y(level, b, previous);
    for (;;) {
      const std::uint8_t p = x.Next();
      const std::uint8_t q = y.Next();
      if (p != q) return p < q ? -1 : 1;
      if (p == 0) return 0;
    }
  }

  Level Primary;
  Level Secondary;
};

// The contractions and prefix rules of the collator whose characters are all in the code page, as
// pairs of characters; nullopt when one of them is longer than two characters.
std::optional<std::vector<std::u16string>> PairsWithin(const UCollator* collator, const ByteTable& table) {
  UErrorCode status = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
  std::optional<std::vector<std::u16string>> pairs;
  if (U_SUCCESS(status)) pairs.emplace();
  for (int32_t i = 0; pairs && i < uset_getItemCount(contractions); ++i) {
    std::array<UChar, 64> text{};
    UChar32 start = 0;
    UChar32 end = 0;
    status = U_ZERO_ERROR;
    const int32_t length =
        uset_getItem(contractions, i, &start, &end, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
      pairs.reset();
    } else if (length > 0 && std::all_of(text.begin(), text.begin() + length, [&](UChar c) {
                 return table.FromUnicode.contains(static_cast<char16_t>(c));
               })) {
      if (length == 2)
        pairs->emplace_back(text.begin(), text.begin() + length);
      else
        pairs.reset();
    }
  }
  uset_close(contractions);
  return pairs;
}

// Whether some character of the code page begins with a combining mark once decomposed: only then
// can a text of the code page need normalizing before it is collated.
bool HasCombiningStart(const ByteTable& table) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return true;
  for (const char16_t c : table.ToUnicode) {
    std::array<UChar, 16> decomposed{};
    status = U_ZERO_ERROR;
    const int32_t length =
        unorm2_getDecomposition(nfd, c, decomposed.data(), static_cast<int32_t>(decomposed.size()), &status);
    UChar32 first = c;
    if (U_SUCCESS(status) && length > 0) U16_GET(decomposed.data(), 0, 0, length, first);
    if (u_getCombiningClass(first) != 0) return true;
  }
  return false;
}

// The collation elements of a text at the first two levels: its non-zero primary weights and its
// non-zero secondary weights, each whole (the iterator hands a long weight out in two halves).
struct TextWeights {
  std::vector<std::uint32_t> Primaries;
  std::vector<std::uint32_t> Secondaries;
};

std::optional<TextWeights> WeightsOf(const UCollator* collator, std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(collator, reinterpret_cast<const UChar*>(text.data()),
                                                   static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> whole;  // primary, secondary
  for (;;) {
    const int32_t element = ucol_next(elements, &status);
    if (U_FAILURE(status) || element == UCOL_NULLORDER) break;
    const auto bits = static_cast<std::uint32_t>(element);
    const std::uint32_t high = bits >> 16;
    const std::uint32_t middle = (bits >> 8) & 0xFF;
    constexpr std::uint32_t kContinuation = 0xC0;
    if ((bits & kContinuation) == kContinuation && !whole.empty()) {
      whole.back().first |= high;
      whole.back().second |= middle;
    } else {
      whole.emplace_back(high << 16, middle << 8);
    }
  }
  ucol_closeElements(elements);
  if (U_FAILURE(status)) return std::nullopt;
  TextWeights weights;
  for (const auto& [primary, secondary] : whole) {
    if (primary != 0) weights.Primaries.push_back(primary);
    if (secondary != 0) weights.Secondaries.push_back(secondary);
  }
  return weights;
}

// The weights of each byte's character, and of the second character of each pair after the first.
struct ByteTableWeights {
  std::array<TextWeights, 256> Bytes;
  struct Pair {
    unsigned char Previous;
    unsigned char Byte;
    TextWeights After;
  };
  std::vector<Pair> Pairs;

  template <class Visit>
  void ForEach(Visit visit) {
    for (TextWeights& weights : Bytes) visit(weights);
    for (Pair& pair : Pairs) visit(pair.After);
  }
};

// Moves the primary weights to the script order the collator's reordering gives: the iterator
// hands them out in the root order. A reordering moves the lead byte of a weight only; the sort
// key of a character shows where the lead byte of its first primary weight went.
bool ApplyReordering(const UCollator* collator, const ByteTable& table, ByteTableWeights& weights) {
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getReorderCodes(collator, nullptr, 0, &status) == 0 && status != U_BUFFER_OVERFLOW_ERROR) return true;
  std::array<int, 256> leads;
  leads.fill(-1);
  for (std::size_t b = 0; b < 256; ++b) {
    if (weights.Bytes[b].Primaries.empty()) continue;
    const UChar text[] = {static_cast<UChar>(table.ToUnicode[b])};
    std::array<std::uint8_t, 64> key{};
    if (ucol_getSortKey(collator, text, 1, key.data(), static_cast<int32_t>(key.size())) < 1) return false;
    int& lead = leads[weights.Bytes[b].Primaries.front() >> 24];
    if (lead != -1 && lead != key[0]) return false;
    lead = key[0];
  }
  bool known = true;
  weights.ForEach([&](TextWeights& character) {
    for (std::uint32_t& primary : character.Primaries) {
      const int lead = leads[primary >> 24];
      known = known && lead != -1;
      primary = static_cast<std::uint32_t>(lead) << 24 | (primary & 0xFFFFFF);
    }
  });
  return known;
}

// The weights of each byte, and those of the pairs' second characters after their first; nullopt
// where the weights of a pair are not those of its first character followed by more.
std::optional<ByteTableWeights> ReadWeights(const UCollator* collator, const ByteTable& table,
                                            const std::vector<std::u16string>& pairs) {
  ByteTableWeights weights;
  for (std::size_t b = 0; b < 256; ++b) {
    std::optional<TextWeights> character = WeightsOf(collator, std::u16string_view(&table.ToUnicode[b], 1));
    if (!character) return std::nullopt;
    weights.Bytes[b] = std::move(*character);
  }
  std::array<bool, 256> first{}, second{};
  for (const std::u16string& pair : pairs) {
    const auto previous = static_cast<unsigned char>(table.FromUnicode.value(pair[0]));
    const auto byte = static_cast<unsigned char>(table.FromUnicode.value(pair[1]));
    first[previous] = second[byte] = true;
    std::optional<TextWeights> both = WeightsOf(collator, pair);
    const TextWeights& alone = weights.Bytes[previous];
    auto startsWith = [](const std::vector<std::uint32_t>& whole, const std::vector<std::uint32_t>& part) {
      return whole.size() >= part.size() && std::equal(part.begin(), part.end(), whole.begin());
    };
    if (!both || !startsWith(both->Primaries, alone.Primaries) || !startsWith(both->Secondaries, alone.Secondaries))
      return std::nullopt;
    TextWeights after;
    after.Primaries.assign(both->Primaries.begin() + static_cast<std::ptrdiff_t>(alone.Primaries.size()),
                           both->Primaries.end());
    after.Secondaries.assign(both->Secondaries.begin() + static_cast<std::ptrdiff_t>(alone.Secondaries.size()),
                             both->Secondaries.end());
    weights.Pairs.push_back({previous, byte, std::move(after)});
  }
  // A character that both follows and precedes in pairs could chain them ("abc" for "ab" and
  // "bc"), which the collator may read otherwise.
  for (std::size_t b = 0; b < 256; ++b)
    if (first[b] && second[b]) return std::nullopt;
  return weights;
}

std::unique_ptr<ByteWeights> ByteWeights::Derive(const UCollator* collator, const ByteTable& table) {
  UErrorCode status = U_ZERO_ERROR;
  const auto is = [&](UColAttribute attribute, UColAttributeValue value) {
    return ucol_getAttribute(collator, attribute, &status) == value;
  };
  if (!is(UCOL_STRENGTH, UCOL_SECONDARY) || !is(UCOL_FRENCH_COLLATION, UCOL_OFF) ||
      !is(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE) || !is(UCOL_CASE_LEVEL, UCOL_OFF) ||
      !is(UCOL_NUMERIC_COLLATION, UCOL_OFF) || U_FAILURE(status))
    return nullptr;
  if (is(UCOL_NORMALIZATION_MODE, UCOL_ON) && HasCombiningStart(table)) return nullptr;
  const std::optional<std::vector<std::u16string>> pairs = PairsWithin(collator, table);
  if (!pairs) return nullptr;
  std::optional<ByteTableWeights> weights = ReadWeights(collator, table, *pairs);
  if (!weights || !ApplyReordering(collator, table, *weights)) return nullptr;

  auto result = std::make_unique<ByteWeights>();
  const auto rank = [&](std::vector<std::uint32_t> TextWeights::*list, Level& level) {
    std::vector<std::uint32_t> distinct;
    weights->ForEach(
        [&](TextWeights& text) { distinct.insert(distinct.end(), (text.*list).begin(), (text.*list).end()); });
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() > 255) return false;
    const auto units = [&](const std::vector<std::uint32_t>& from, Units& to) {
      if (from.size() > kMostUnits) return false;
      to.Given = true;
      to.Count = static_cast<std::uint8_t>(from.size());
      for (std::size_t k = 0; k < from.size(); ++k)
        to.Ranks[k] = static_cast<std::uint8_t>(
            1 + (std::lower_bound(distinct.begin(), distinct.end(), from[k]) - distinct.begin()));
      return true;
    };
    for (std::size_t b = 0; b < 256; ++b)
      if (!units(weights->Bytes[b].*list, level.Bytes[b])) return false;
    for (std::size_t b = 0; b < 256; ++b)
      if (level.Bytes[b].Count == 1) level.Single[b] = level.Bytes[b].Ranks[0];
    for (const ByteTableWeights::Pair& pair : weights->Pairs) {
      std::uint8_t& contextual = level.Contextual[pair.Byte];
      if (contextual == 0) {
        level.After.emplace_back();
        contextual = static_cast<std::uint8_t>(level.After.size());
      }
      if (!units(pair.After.*list, level.After[contextual - 1u][pair.Previous])) return false;
      level.Single[pair.Byte] = 0;
    }
    return true;
  };
  if (!rank(&TextWeights::Primaries, result->Primary) || !rank(&TextWeights::Secondaries, result->Secondary))
    return nullptr;

  // The collator must agree on every pair of single characters, and on each pair of characters
  // with a weight of its own against every character.
  const auto agrees = [&](std::string_view a, std::string_view b) {
    const QString x = TableToQString(table, a);
    const QString y = TableToQString(table, b);
    const int expected =
        ucol_strcoll(collator, reinterpret_cast<const UChar*>(x.utf16()), static_cast<int32_t>(x.size()),
                     reinterpret_cast<const UChar*>(y.utf16()), static_cast<int32_t>(y.size()));
    const int order = result->Compare(a, b);
    return (expected > 0) == (order > 0) && (expected < 0) == (order < 0);
  };
  for (int x = 1; x < 256; ++x) {
    const char a = static_cast<char>(x);
    for (int y = x + 1; y < 256; ++y) {
      const char b = static_cast<char>(y);
      if (!agrees(std::string_view(&a, 1), std::string_view(&b, 1))) return nullptr;
    }
  }
  for (const ByteTableWeights::Pair& pair : weights->Pairs) {
    const char both[] = {static_cast<char>(pair.Previous), static_cast<char>(pair.Byte)};
    for (int y = 1; y < 256; ++y) {
      const char other[] = {static_cast<char>(pair.Previous), static_cast<char>(y)};
      if (!agrees(std::string_view(both, 2), std::string_view(other, 1)) ||
          !agrees(std::string_view(both, 2), std::string_view(other, 2)))
        return nullptr;
    }
  }
  return result;
}

const ByteWeights* LockedWeightsFor(unsigned collators, unsigned codePage) {
  static std::mutex mutex;
  static std::map<std::pair<unsigned, unsigned>, std::unique_ptr<ByteWeights>> derived;
  const std::lock_guard lock(mutex);
  const auto key = std::pair(collators, codePage);
  const auto found = derived.find(key);
  if (found != derived.end()) return found->second.get();
  return (derived[key] = ByteWeights::Derive(State().caseless->Handle, TableFor(codePage))).get();
}

// The byte weights of the caseless collator over the ANSI code page; nullptr where the collator
// itself must compare.
const ByteWeights* CaselessWeights() {
  const CodePageState& state = State();
  const unsigned codePage = state.codePage;
  if (!IsSingleByte(codePage)) return nullptr;
  const unsigned collators = state.collators;
  thread_local bool known = false;
  thread_local unsigned cachedCollators = 0;
  thread_local unsigned cachedCodePage = 0;
  thread_local const ByteWeights* cached = nullptr;
  if (known && cachedCollators == collators && cachedCodePage == codePage) return cached;
  cached = LockedWeightsFor(collators, codePage);
  cachedCollators = collators;
  cachedCodePage = codePage;
  known = true;
  return cached;
}

}  // namespace

int AnsiCompareText(std::string_view a, std::string_view b) {
  if (const ByteWeights* weights = CaselessWeights()) return weights->Compare(a, b);
  return Compare(State().caseless->Handle, a, b);
}

namespace {

std::uint64_t BigEndianWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// A text's sort key and its place in the list. The first two words of the key are held here, so
// that most comparisons read nothing else. A key holds no zero byte but its last, so keys padded
// with zeros compare as whole words, and equal words up to the shorter end mean equal keys.
struct CollationKey {
  std::uint64_t First;
  std::uint64_t Second;
  const char* Bytes;
  std::uint32_t Words;
  std::uint32_t Index;
};

// Ordered by key, and equal keys by their place in the list.
bool operator<(const CollationKey& x, const CollationKey& y) {
  if (x.First != y.First) return x.First < y.First;
  if (x.Second != y.Second) return x.Second < y.Second;
  const std::uint32_t words = std::min(x.Words, y.Words);
  for (std::uint32_t k = 2; k < words; ++k) {
    const std::uint64_t a = BigEndianWord(x.Bytes + k * kWord);
    const std::uint64_t b = BigEndianWord(y.Bytes + k * kWord);
    if (a != b) return a < b;
  }
  return x.Index < y.Index;
}

bool SameKey(const CollationKey& x, const CollationKey& y) {
  return x.Words == y.Words && std::memcmp(x.Bytes, y.Bytes, x.Words * kWord) == 0;
}

constexpr std::size_t kTextsPerThread = 16384;

std::size_t ThreadsFor(std::size_t texts) {
  return std::clamp<std::size_t>(texts / kTextsPerThread, 1, UsableProcessors());
}

// The caseless sort keys of texts, in parts that hold their bytes; keys[i] belongs to texts[i].
// Large lists compute their keys on several threads, each with a collator of its own.
std::vector<CollationKey> CaselessKeys(const std::vector<std::string_view>& texts, std::vector<SortKeys>& parts) {
  const std::size_t threads = ThreadsFor(texts.size());
  const std::size_t chunk = (texts.size() + threads - 1) / threads;
  parts.assign(threads, {});
  std::vector<CollationKey> keys(texts.size());
  auto range = [&](std::size_t t) {
    return std::pair{std::min(texts.size(), t * chunk), std::min(texts.size(), (t + 1) * chunk)};
  };
  auto fill = [&](std::size_t t) {
    std::size_t i = range(t).first;
    for (const auto& [offset, words] : parts[t].Spans) {
      const char* bytes = parts[t].Bytes.data() + offset;
      keys[i] = {BigEndianWord(bytes), words > 1 ? BigEndianWord(bytes + kWord) : 0, bytes, words,
                 static_cast<std::uint32_t>(i)};
      ++i;
    }
  };
  UCollator* const collator = State().caseless->Handle;
  std::vector<char> done(threads, 0);
  InParallel(threads, [&](std::size_t t) {
    if (t == 0) {
      MakeSortKeys(collator, texts, range(t).first, range(t).second, parts[t]);
    } else {
      // A collator serves one thread at a time; a thread that cannot have its own leaves its run
      // to this one.
      UErrorCode status = U_ZERO_ERROR;
      UCollator* clone = ucol_clone(collator, &status);
      if (U_FAILURE(status) || !clone) return;
      try {
        MakeSortKeys(clone, texts, range(t).first, range(t).second, parts[t]);
      } catch (const std::bad_alloc&) {
        parts[t] = {};
        ucol_close(clone);
        return;
      }
      ucol_close(clone);
    }
    fill(t);
    done[t] = 1;
  });
  for (std::size_t t = 1; t < threads; ++t) {
    if (done[t]) continue;
    MakeSortKeys(collator, texts, range(t).first, range(t).second, parts[t]);
    fill(t);
  }
  return keys;
}

// Orders keys by their first two words, then by their place in the list: the whole order for keys
// of at most two words (a key holds no zero byte but its last, so equal words there mean equal
// keys), and runs of longer keys that share them stand together, to be ordered in full.
bool ByLeadingWords(const CollationKey& x, const CollationKey& y) {
  if (x.First != y.First) return x.First < y.First;
  if (x.Second != y.Second) return x.Second < y.Second;
  return x.Index < y.Index;
}

// Sorts the keys: each thread's run on that thread, then neighbouring runs merged, every thread
// merging one slice of the first run with the part of the second that sorts beside it.
template <class Key, class Less>
void SortInParallel(std::vector<Key>& keys, std::size_t threads, Less less) {
  const std::size_t chunk = (keys.size() + threads - 1) / threads;
  std::vector<std::size_t> bounds;
  for (std::size_t t = 0; t <= threads; ++t) bounds.push_back(std::min(keys.size(), t * chunk));
  const auto at = [&](std::vector<Key>& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
  InParallel(threads, [&](std::size_t run) { std::sort(at(keys, bounds[run]), at(keys, bounds[run + 1]), less); });
  if (threads < 2) return;
  std::vector<Key> merged(keys.size());
  const auto mergeRuns = [&](std::size_t first, std::size_t middle, std::size_t last) {
    std::vector<std::size_t> a(threads + 1), b(threads + 1);
    a[0] = first;
    b[0] = middle;
    a[threads] = middle;
    b[threads] = last;
    for (std::size_t t = 1; t < threads; ++t) {
      a[t] = first + (middle - first) * t / threads;
      b[t] = a[t] == middle ? last
                            : static_cast<std::size_t>(
                                  std::lower_bound(at(keys, middle), at(keys, last), keys[a[t]], less) - keys.begin());
    }
    InParallel(threads, [&](std::size_t t) {
      std::merge(at(keys, a[t]), at(keys, a[t + 1]), at(keys, b[t]), at(keys, b[t + 1]),
                 at(merged, a[t] - first + b[t] - middle + first), less);
    });
  };
  // Each round merges neighbouring runs into the other buffer, which then holds the keys.
  while (bounds.size() > 2) {
    std::vector<std::size_t> next;
    std::size_t i = 0;
    for (; i + 2 < bounds.size(); i += 2) {
      mergeRuns(bounds[i], bounds[i + 1], bounds[i + 2]);
      next.push_back(bounds[i]);
    }
    if (i + 1 < bounds.size()) {
      std::copy(at(keys, bounds[i]), at(keys, bounds[i + 1]), at(merged, bounds[i]));
      next.push_back(bounds[i]);
    }
    next.push_back(bounds.back());
    bounds = std::move(next);
    keys.swap(merged);
  }
}

// Sorts collation keys by their first two words, then orders in full the runs of longer keys that
// share them.
void SortCollationKeys(std::vector<CollationKey>& keys, std::size_t threads) {
  SortInParallel(keys, threads, [](const CollationKey& x, const CollationKey& y) { return ByLeadingWords(x, y); });
  // Keys that share their first two words and are longer stand together now: order each such run
  // by the whole keys, reading each run's keys while they are at hand.
  for (std::size_t begin = 0; begin < keys.size();) {
    std::size_t end = begin + 1;
    bool longer = keys[begin].Words > 2;
    while (end < keys.size() && keys[end].First == keys[begin].First && keys[end].Second == keys[begin].Second) {
      longer = longer || keys[end].Words > 2;
      ++end;
    }
    if (longer && end - begin > 1)
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(begin), keys.begin() + static_cast<std::ptrdiff_t>(end));
    begin = end;
  }
}

// A text's first primary ranks by the byte weights, and its place in the list.
struct PrefixKey {
  std::uint64_t First;   // ranks 1 to 8
  std::uint64_t Second;  // ranks 9 to 16
  std::uint64_t Rest;    // ranks 17 to 20, then the place
};

bool SamePrefix(const PrefixKey& x, const PrefixKey& y) {
  return x.First == y.First && x.Second == y.Second && (x.Rest >> 32) == (y.Rest >> 32);
}

bool ByPrefix(const PrefixKey& x, const PrefixKey& y) {
  if (x.First != y.First) return x.First < y.First;
  return x.Second != y.Second ? x.Second < y.Second : x.Rest < y.Rest;
}

std::uint32_t IndexOf(const PrefixKey& key) {
  return static_cast<std::uint32_t>(key.Rest);
}

std::uint8_t FirstRank(const PrefixKey& key) {
  return static_cast<std::uint8_t>(key.First >> 56);
}

// Orders the keys of one first rank, which stand in list order. Names repeat in a book: where the
// group holds few distinct prefixes, those are sorted once and the keys follow them in list order.
class GroupSorter {
 public:
  void Sort(PrefixKey* first, PrefixKey* last) {
    const auto size = static_cast<std::size_t>(last - first);
    const bool few = size >= kFewestSpread && CountDistinct(first, last);
    if (!few) {
      std::sort(first, last, [](const PrefixKey& x, const PrefixKey& y) { return ByPrefix(x, y); });
      return;
    }
    // The distinct prefixes in order, and where the keys of each begin.
    std::vector<std::uint32_t> byPrefix(FDistinct.size());
    std::iota(byPrefix.begin(), byPrefix.end(), std::uint32_t{0});
    std::sort(byPrefix.begin(), byPrefix.end(),
              [&](std::uint32_t x, std::uint32_t y) { return ByPrefix(FDistinct[x], FDistinct[y]); });
    std::size_t at = 0;
    for (const std::uint32_t d : byPrefix) at += std::exchange(FCounts[d], static_cast<std::uint32_t>(at));
    FSpread.resize(size);
    for (std::size_t i = 0; i < size; ++i) FSpread[FCounts[FIds[i]]++] = first[i];
    std::copy(FSpread.begin(), FSpread.end(), first);
  }

 private:
  static constexpr std::size_t kFewestSpread = 64;

  struct PrefixHash {
    std::size_t operator()(const PrefixKey& key) const {
      const std::uint64_t mixed =
          (key.First ^ key.Second * 0x9E3779B97F4A7C15u ^ (key.Rest >> 32) * 0xC2B2AE3D27D4EB4Fu) * 0x165667B19E3779F9u;
      return static_cast<std::size_t>(mixed >> 32);
    }
  };
  struct PrefixSame {
    bool operator()(const PrefixKey& x, const PrefixKey& y) const { return SamePrefix(x, y); }
  };

  // Gives each key the number of its prefix among the distinct ones, and counts the keys of each;
  // false when more than a quarter of the keys are distinct, for which a sort does better.
  bool CountDistinct(const PrefixKey* first, const PrefixKey* last) {
    const auto size = static_cast<std::size_t>(last - first);
    const std::size_t most = size / 4;
    TDistinctNumbers<PrefixKey, PrefixHash, PrefixSame> distinct(most);
    FCounts.clear();
    FIds.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t id = distinct.Number(first[i]);
      if (distinct.Values.size() > most) return false;
      if (id == FCounts.size()) FCounts.push_back(0);
      ++FCounts[id];
      FIds[i] = id;
    }
    FDistinct = std::move(distinct.Values);
    return true;
  }

  std::vector<PrefixKey> FDistinct;
  std::vector<std::uint32_t> FCounts;
  std::vector<std::uint32_t> FIds;
  std::vector<PrefixKey> FSpread;
};

// Texts given as spans of one buffer, read as a vector of views is.
class SpanTexts {
 public:
  SpanTexts(const char* base, const std::vector<TTextSpan>& spans) : FBase(base), FSpans(spans) {}
  [[nodiscard]] std::size_t size() const { return FSpans.size(); }
  std::string_view operator[](std::size_t i) const { return {FBase + FSpans[i].Offset, FSpans[i].Size}; }
  // Where the text's place is kept, to be read ahead.
  [[nodiscard]] const void* PlaceOf(std::size_t i) const { return &FSpans[i]; }

 private:
  const char* FBase;
  const std::vector<TTextSpan>& FSpans;
};

const void* PlaceOf(const std::vector<std::string_view>& texts, std::size_t i) {
  return &texts[i];
}

const void* PlaceOf(const SpanTexts& texts, std::size_t i) {
  return texts.PlaceOf(i);
}

// The texts' keys in the order of the byte weights, equal texts in list order. Every thread counts
// the first ranks of one slice of the texts, so that it can then put the key of each text in its
// place among those of equal first rank; the threads then share the groups of equal first ranks
// to sort them further.
template <class Texts>
std::unique_ptr<PrefixKey[]> SortedByWeights(const ByteWeights& weights, const Texts& texts) {
  const std::size_t threads = ThreadsFor(texts.size());
  const std::size_t chunk = (texts.size() + threads - 1) / threads;
  const auto slice = [&](std::size_t t) {
    return std::pair(std::min(texts.size(), t * chunk), std::min(texts.size(), (t + 1) * chunk));
  };
  std::vector<std::array<std::size_t, 256>> next(threads);
  InParallel(threads, [&](std::size_t t) {
    next[t].fill(0);
    const auto [begin, end] = slice(t);
    for (std::size_t i = begin; i < end; ++i) ++next[t][weights.FirstRank(texts[i])];
  });
  // Where each thread's keys of each first rank go.
  std::array<std::size_t, 257> starts{};
  for (std::size_t r = 0; r < 256; ++r) {
    std::size_t at = starts[r];
    for (std::size_t t = 0; t < threads; ++t) at += std::exchange(next[t][r], at);
    starts[r + 1] = at;
  }
  // Left unset until the threads fill them, so that each thread takes the pages it fills.
  auto keys = std::make_unique_for_overwrite<PrefixKey[]>(texts.size());
  InParallel(threads, [&](std::size_t t) {
    const auto [begin, end] = slice(t);
    for (std::size_t i = begin; i < end; ++i) {
      PrefixKey key;
      std::uint32_t rest = 0;
      weights.Prefix(texts[i], key.First, key.Second, rest);
      key.Rest = std::uint64_t{rest} << 32 | i;
      keys[next[t][FirstRank(key)]++] = key;
    }
  });
  // Each thread sorts the groups that begin in its share of the keys, in place. A key ends with its
  // place in the list, so no two are equal and equal prefixes keep list order.
  const auto mine = [&](std::size_t t, std::size_t r) { return starts[r] >= t * chunk && starts[r] < (t + 1) * chunk; };
  InParallel(threads, [&](std::size_t t) {
    GroupSorter sorter;
    for (std::size_t r = 0; r < 256; ++r)
      if (mine(t, r) && starts[r + 1] - starts[r] > 1) sorter.Sort(keys.get() + starts[r], keys.get() + starts[r + 1]);
  });
  // Texts that share their first ranks stand together now, in list order: each such run that is
  // not in order by the whole texts is sorted by them, keeping equal texts in list order. Every
  // thread takes the runs that begin in its slice; the texts are read ahead, being scattered.
  const auto less = [&](const PrefixKey& x, const PrefixKey& y) {
    return weights.Compare(texts[IndexOf(x)], texts[IndexOf(y)]) < 0;
  };
  std::vector<std::size_t> slices(threads + 1, texts.size());
  for (std::size_t t = 0; t < threads; ++t) {
    std::size_t& begin = slices[t] = std::min(texts.size(), t * chunk);
    while (begin > 0 && begin < texts.size() && SamePrefix(keys[begin - 1], keys[begin])) ++begin;
  }
  InParallel(threads, [&](std::size_t t) {
    constexpr std::size_t kAhead = 8;
    const std::size_t last = slices[t + 1];
    std::size_t begin = slices[t];
    bool ordered = true;
    for (std::size_t k = begin + 1; k <= last; ++k) {
      if (k + 2 * kAhead < last) __builtin_prefetch(PlaceOf(texts, IndexOf(keys[k + 2 * kAhead])));
      if (k + kAhead < last) __builtin_prefetch(texts[IndexOf(keys[k + kAhead])].data());
      if (k < last && SamePrefix(keys[k], keys[begin])) {
        // Equal names are common, and in order as they stand.
        ordered = ordered && (texts[IndexOf(keys[k])] == texts[IndexOf(keys[k - 1])] || !less(keys[k], keys[k - 1]));
        continue;
      }
      if (!ordered) std::stable_sort(keys.get() + begin, keys.get() + k, less);
      begin = k;
      ordered = true;
    }
  });
  return keys;
}

}  // namespace

namespace {

// The places of the texts in the order of the byte weights.
template <class Texts>
std::vector<std::uint32_t> OrderByWeights(const ByteWeights& weights, const Texts& texts) {
  const std::unique_ptr<PrefixKey[]> keys = SortedByWeights(weights, texts);
  std::vector<std::uint32_t> order(texts.size());
  std::transform(keys.get(), keys.get() + texts.size(), order.begin(), IndexOf);
  return order;
}

}  // namespace

std::vector<std::uint32_t> CaselessOrder(const char* base, const std::vector<TTextSpan>& spans) {
  const SpanTexts texts(base, spans);
  if (const ByteWeights* weights = CaselessWeights()) return OrderByWeights(*weights, texts);
  std::vector<std::string_view> views(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) views[i] = texts[i];
  return CaselessOrder(views);
}

std::vector<std::uint32_t> CaselessOrder(const std::vector<std::string_view>& texts) {
  if (const ByteWeights* weights = CaselessWeights()) return OrderByWeights(*weights, texts);
  std::vector<SortKeys> parts;
  std::vector<CollationKey> keys = CaselessKeys(texts, parts);
  SortCollationKeys(keys, parts.size());
  std::vector<std::uint32_t> order(texts.size());
  std::transform(keys.begin(), keys.end(), order.begin(), [](const CollationKey& key) { return key.Index; });
  return order;
}

std::vector<std::uint32_t> CaselessRanks(const std::vector<std::string_view>& texts) {
  std::vector<std::uint32_t> ranks(texts.size());
  std::uint32_t rank = 0;
  if (const ByteWeights* weights = CaselessWeights()) {
    const std::unique_ptr<PrefixKey[]> keys = SortedByWeights(*weights, texts);
    for (std::size_t k = 0; k < texts.size(); ++k) {
      if (k > 0 && (!SamePrefix(keys[k - 1], keys[k]) ||
                    weights->Compare(texts[IndexOf(keys[k - 1])], texts[IndexOf(keys[k])]) != 0))
        ++rank;
      ranks[IndexOf(keys[k])] = rank;
    }
    return ranks;
  }
  std::vector<SortKeys> parts;
  std::vector<CollationKey> keys = CaselessKeys(texts, parts);
  SortCollationKeys(keys, parts.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    if (k > 0 && !SameKey(keys[k - 1], keys[k])) ++rank;
    ranks[keys[k].Index] = rank;
  }
  return ranks;
}

int AnsiCompareStr(std::string_view a, std::string_view b) {
  return Compare(State().caseful->Handle, a, b);
}
