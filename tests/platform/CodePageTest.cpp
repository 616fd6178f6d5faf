#include "CodePage.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(CodePage, ChosenFromTheLanguageAsWindowsDoes) {
  struct Case {
    const char* locale;
    unsigned codePage;
  };
  const Case cases[] = {
      {"", 1252},
      {"C", 1252},
      {"POSIX", 1252},
      {"C.UTF-8", 1252},
      {"en_US.UTF-8", 1252},
      {"de_DE@euro", 1252},
      {"pl_PL.UTF-8", 1250},
      {"cs_CZ", 1250},
      {"ru_RU.KOI8-R", 1251},
      {"uk_UA.UTF-8", 1251},
      {"el_GR.UTF-8", 1253},
      {"tr_TR", 1254},
      {"he_IL", 1255},
      {"ar_EG", 1256},
      {"lt_LT", 1257},
      {"vi_VN", 1258},
      {"th_TH", 874},
      {"ja_JP.UTF-8", 932},
      {"ko_KR", 949},
      {"zh_CN.UTF-8", 936},
      {"zh_TW.UTF-8", 950},
  };
  for (const Case& c : cases) EXPECT_EQ(CodePageForLocale(c.locale), c.codePage) << c.locale;
}

class CodePageConversion : public testing::Test {
 protected:
  void TearDown() override { SetAnsiCodePage(1252); }
};

TEST_F(CodePageConversion, EveryByteRoundTripsIncludingUndefinedOnes) {
  for (unsigned codePage : {1250u, 1251u, 1252u, 1253u}) {
    SetAnsiCodePage(codePage);
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const QString text = AnsiToQString(all);
    EXPECT_EQ(text.size(), 255) << codePage;
    EXPECT_EQ(QStringToAnsi(text), all) << codePage;
  }
  SetAnsiCodePage(1252);
  // Bytes 1252 leaves undefined keep a character of their own.
  EXPECT_EQ(AnsiToQString("\x81\x8D\x8F\x90\x9D"), QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D"));
  EXPECT_EQ(AnsiToQString("\x80\xFF"), QString::fromUtf16(u"\u20AC\u00FF"));
}

TEST_F(CodePageConversion, MultiByteCodePagesKeepBytesThatMakeNoCharacter) {
  SetAnsiCodePage(932);
  const std::string cases[] = {
      "ab\xA0"
      "cd",
      "Caf\xE9",
      "\x82\xA0\x82\xA2",
      "\x82",
      "\xFF\xFE",
      "plain"};
  for (const std::string& bytes : cases) EXPECT_EQ(QStringToAnsi(AnsiToQString(bytes)), bytes) << bytes;
  EXPECT_EQ(AnsiToQString("\x82\xA0"), QString::fromUtf16(u"\u3042"));        // HIRAGANA A
  EXPECT_FALSE(QStringToAnsi(QString::fromUtf16(u"caf\u00E9")).has_value());  // no e acute in 932
}

TEST_F(CodePageConversion, TextTheCodePageCannotHoldIsRefused) {
  SetAnsiCodePage(1252);
  EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"Caf\u00E9")), "Caf\xE9");
  EXPECT_FALSE(QStringToAnsi(QString::fromUtf16(u"\u03A9mega")).has_value());
  EXPECT_FALSE(FitsAnsiCodePage(QString::fromUtf16(u"\u4E00")));
  SetAnsiCodePage(1253);
  EXPECT_EQ(QStringToAnsi(QString::fromUtf16(u"\u03A9mega")), "\xD9mega");
}

TEST_F(CodePageConversion, CompareTextIgnoresCaseOnly) {
  SetAnsiCodePage(1252);
  EXPECT_EQ(AnsiCompareText("M\xFCLLER", "m\xFCller"), 0);
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
  EXPECT_GT(AnsiCompareText("\xC9lan", "delta"), 0);
  EXPECT_LT(AnsiCompareText("\xC9lan", "fig"), 0);
  EXPECT_NE(AnsiCompareStr("abc", "ABC"), 0);
}

}  // namespace

TEST(CodePageOrder, LongListsSortedInRunsOnThreadsMatchOneStableSort) {
  // Enough texts for two and for three runs: equal texts (case ignored) must stay in list order,
  // in the order read from byte weights and in the one the collator gives where letters join.
  for (const auto& [locale, count] :
       {std::pair("en_US", 40000u), std::pair("en_US", 50000u), std::pair("cs", 40000u)}) {
    SetCollationLocale(locale);
    std::vector<AnsiString> texts;
    for (std::size_t i = 0; i < count; ++i) {
      // Short texts, and long ones whose sort keys share far more than their first sixteen bytes.
      AnsiString text = i % 5 == 0   ? "smith"
                        : i % 5 == 1 ? "Smith"
                        : i % 5 == 2 ? "\xC9lan"  // "Élan"
                        : i % 5 == 3 ? "Smithsonian-Westbrook, Alexandra Maria "
                                     : "SMITHSONIAN-westbrook, alexandra maria ";
      text += std::to_string((i * 7919) % 97);
      texts.push_back(std::move(text));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    std::vector<std::uint32_t> expected(count);
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return AnsiCompareText(views[a], views[b]) < 0; });
    EXPECT_EQ(CaselessOrder(views), expected) << count << " texts, " << locale;
  }
  SetCollationLocale("en_US");
}

namespace {

// The order of an ICU collator opened for the locale, case ignored, over texts of the ANSI code page.
class IcuOrder {
 public:
  explicit IcuOrder(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    FCollator = ucol_open(locale, &status);
    ucol_setStrength(FCollator, UCOL_SECONDARY);
  }
  ~IcuOrder() { ucol_close(FCollator); }
  IcuOrder(const IcuOrder&) = delete;
  IcuOrder& operator=(const IcuOrder&) = delete;

  // -1, 0 or 1.
  int Compare(std::string_view a, std::string_view b) const {
    const QString x = AnsiToQString(a);
    const QString y = AnsiToQString(b);
    return ucol_strcoll(FCollator, reinterpret_cast<const UChar*>(x.utf16()), static_cast<int32_t>(x.size()),
                        reinterpret_cast<const UChar*>(y.utf16()), static_cast<int32_t>(y.size()));
  }

 private:
  UCollator* FCollator = nullptr;
};

int Sign(int order) {
  return (order > 0) - (order < 0);
}

std::string Hex(std::string_view text) {
  std::string hex;
  for (const char c : text) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X ", static_cast<unsigned char>(c));
    hex += byte;
  }
  return hex;
}

// Texts that probe an order: random ones over every byte but NUL, and ones that share long
// beginnings and differ late, in case or accent only, or by letters that some languages join.
std::vector<AnsiString> ProbeTexts(std::mt19937& random) {
  std::vector<AnsiString> texts;
  const auto any = [&](std::size_t length) {
    AnsiString text;
    for (std::size_t k = 0; k < length; ++k) text += static_cast<char>(1 + random() % 255);
    return text;
  };
  for (int i = 0; i < 160; ++i) texts.push_back(any(random() % 10));
  // Accents that decide from the end in some languages.
  for (const char* word : {"cote", "cot\xE9", "c\xF4te", "c\xF4t\xE9", "COTE", "C\xD4T\xC9"}) texts.push_back(word);
  // Pieces that tie at the first level, join into one letter, or take weights from the byte before.
  const std::vector<AnsiString> pieces = {
      "a", "A", "\xE1", "\xC1", "\xE4", "e",    "\xE9", "\xC9", "\xE8",  "o",     "\xF6", "ch", "CH",        "Ch",
      "c", "h", "aa",   "AA",   "dz",   "DZ",   "l",    "L",    "l\xB7", "L\xB7", "\xB7", "ll", "l\x01\xB7", "\x01",
      " ", "-", "ss",   "\xDF", "ae",   "\xE6", "\xF8", "n",    "\xF1",  "i",     "\xFD", "y"};
  const AnsiString shared = any(24);
  for (int i = 0; i < 240; ++i) {
    AnsiString text = i % 2 == 0 ? shared : AnsiString("Smith-Westbrook, Alexandra ");
    for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k) text += pieces[random() % pieces.size()];
    texts.push_back(text);
  }
  // The same texts in other cases, where the code page holds them.
  for (std::size_t i = 0, count = texts.size(); i < count; i += 3) {
    for (const QString& cased : {AnsiToQString(texts[i]).toUpper(), AnsiToQString(texts[i]).toLower()})
      if (const auto bytes = QStringToAnsi(cased)) texts.push_back(*bytes);
  }
  return texts;
}

class CaselessOrderOfLocales : public testing::Test {
 protected:
  void TearDown() override {
    SetAnsiCodePage(1252);
    SetCollationLocale("en_US");
  }
};

}  // namespace

TEST_F(CaselessOrderOfLocales, IsTheCollatorsOrderSignForSign) {
  struct Case {
    const char* locale;
    unsigned codePage;
  };
  // Each single-byte code page with a language of its own, and the locales whose collators join
  // letters ("ch" in Czech, "aa" in Danish, "dzs" in Hungarian, the Thai vowels), read accents
  // backwards (Canadian French), reorder scripts or normalize.
  const Case cases[] = {
      {"en_US", 1252}, {"", 1252},   {"de", 1252},    {"sv", 1252}, {"es", 1252},    {"da", 1252},
      {"fr_CA", 1252}, {"cs", 1250}, {"pl", 1250},    {"hu", 1250}, {"hr", 1250},    {"ro", 1250},
      {"en_US", 1250}, {"ru", 1251}, {"uk", 1251},    {"sr", 1251}, {"en_US", 1251}, {"el", 1253},
      {"en_US", 1253}, {"tr", 1254}, {"he", 1255},    {"ar", 1256}, {"fa", 1256},    {"lt", 1257},
      {"lv", 1257},    {"vi", 1258}, {"en_US", 1258}, {"th", 874},  {"en_US", 874},
  };
  std::mt19937 random(31);
  for (const Case& c : cases) {
    SetCollationLocale(c.locale);
    SetAnsiCodePage(c.codePage);
    const IcuOrder icu(c.locale);
    const std::vector<AnsiString> texts = ProbeTexts(random);
    int wrong = 0;
    for (std::size_t i = 0; i < texts.size() && wrong < 3; ++i) {
      for (std::size_t j = 0; j < texts.size() && wrong < 3; ++j) {
        const int expected = icu.Compare(texts[i], texts[j]);
        if (Sign(AnsiCompareText(texts[i], texts[j])) == Sign(expected)) continue;
        ++wrong;
        ADD_FAILURE() << c.locale << " " << c.codePage << ": " << Hex(texts[i]) << "against " << Hex(texts[j])
                      << "should give " << expected;
      }
    }

    // The list's order, and the ranks that tell equal texts, are the collator's too.
    std::vector<AnsiString> list = texts;
    for (std::size_t i = 0; i < texts.size(); i += 4) list.push_back(texts[i]);
    std::shuffle(list.begin(), list.end(), random);
    const std::vector<std::string_view> views(list.begin(), list.end());
    std::vector<std::uint32_t> expected(views.size());
    std::iota(expected.begin(), expected.end(), std::size_t{0});
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::size_t a, std::size_t b) { return icu.Compare(views[a], views[b]) < 0; });
    EXPECT_EQ(CaselessOrder(views), expected) << c.locale << " " << c.codePage;
    const std::vector<std::uint32_t> ranks = CaselessRanks(views);
    for (std::size_t k = 1; k < expected.size(); ++k) {
      const bool equal = icu.Compare(views[expected[k - 1]], views[expected[k]]) == 0;
      EXPECT_EQ(ranks[expected[k]], ranks[expected[k - 1]] + (equal ? 0 : 1))
          << c.locale << " " << c.codePage << ": " << Hex(views[expected[k]]);
    }
  }
}
