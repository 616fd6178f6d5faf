#include "StringList.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <functional>
#include <map>

#include "CodePage.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> LinesOf(std::string_view text) {
  TStringList list;
  list.SetText(text);
  return {list.begin(), list.end()};
}

using Lines = std::vector<std::string>;

TEST(StringListReading, LineEndsAndNul) {
  struct Case {
    std::string_view text;
    Lines lines;
  };
  const Case cases[] = {
      {std::string_view("", 0), {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},    // LF then a lone CR: an empty line between
      {"a\r\r\nb", {"a", "", "b"}},  // a lone CR, then CR LF
      {"\r\n\r\n", {"", ""}},
      {"\n", {""}},
      {std::string_view("a\r\nb\0c\r\nd", 9), {"a", "b"}},  // the first NUL ends the text
      {std::string_view("\0abc", 4), {}},
      {"x\xFFy\xFF\r\n", {"x\xFFy\xFF"}},
  };
  for (const Case& c : cases) EXPECT_EQ(LinesOf(c.text), c.lines) << testing::PrintToString(std::string(c.text));
}

TEST(StringListWriting, EveryLineEndsWithCrLf) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("one");
  list.Add("");
  list.Add("th\xFFree");
  EXPECT_EQ(list.Text(), "one\r\n\r\nth\xFFree\r\n");
  EXPECT_EQ(list.TextSize(), list.Text().size());
}

TEST(StringListEditing, KeepsValuesAcrossCopiesAndEdits) {
  TStringList cards;
  cards.SetText("a\r\nb\r\nc\r\n");
  TStringList snapshot = cards;  // the undo snapshot is a plain copy
  cards.Put(1, "B");
  cards.Delete(0);
  cards.Insert(0, "first");
  cards.Add(std::string(5000, 'x'));  // longer than an arena block share
  EXPECT_EQ((Lines{cards.begin(), cards.end()}), (Lines{"first", "B", "c", std::string(5000, 'x')}));
  EXPECT_EQ((Lines{snapshot.begin(), snapshot.end()}), (Lines{"a", "b", "c"}));
  cards = snapshot;
  snapshot.Clear();
  EXPECT_EQ((Lines{cards.begin(), cards.end()}), (Lines{"a", "b", "c"}));
}

// A line of 64 KiB or more is held apart from the others: edits, copies and sorts move it as any.
TEST(StringListEditing, LongLinesMoveLikeShortOnes) {
  const std::string a(70000, 'a'), b(65535, 'b'), c(65534, 'c');  // c is the longest held with the rest
  TStringList list;
  list.SetText("z\r\n" + b + "\r\ny\r\n");
  list.Add(a);
  list.Insert(0, c);
  list.Put(3, a + "!");
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{c, "z", b, a + "!", a}));
  TStringList copy = list;
  list.Exchange(1, 2);
  list.Delete(0);
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{b, "z", a + "!", a}));
  list.Sort();
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{a, a + "!", b, "z"}));
  list.CustomSort(
      [](std::string_view x, std::string_view y) { return x.size() < y.size() ? -1 : x.size() > y.size(); });
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{"z", b, a, a + "!"}));
  list.Clear();
  list.Add("short");
  EXPECT_EQ(list.Get(0), "short");
  EXPECT_EQ((Lines{copy.begin(), copy.end()}), (Lines{c, "z", b, a + "!", a}));
}

TEST(StringListEditing, BadIndexRaisesListError) {
  TStringList list;
  list.Add("a");
  for (int index : {-1, 1, 7}) {
    try {
      (void)list.Get(index);
      ADD_FAILURE() << index;
    } catch (const EStringListError& error) {
      EXPECT_EQ(error.Message, Format("List index out of bounds (%d)", index));
    }
  }
  EXPECT_THROW(list.Delete(1), EStringListError);
  EXPECT_THROW(list.Insert(2, "x"), EStringListError);
  EXPECT_NO_THROW(list.Insert(1, "end"));
}

// A reorder takes every line once; an order that names a line twice, or one past the end, or that
// is short, raises and leaves the lines as they were.
TEST(StringListEditing, ReorderTakesEachLineOnce) {
  TStringList list;
  list.SetText("a\r\nb\r\nc\r\nd\r\ne\r\n");
  list.Reorder({3, 0, 4, 2, 1});  // cycles of three and two
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{"d", "a", "e", "c", "b"}));
  const std::vector<std::vector<std::uint32_t>> bad = {{0, 0, 1, 2, 3}, {0, 1, 2, 3, 5}, {0, 1, 2, 3}};
  for (const std::vector<std::uint32_t>& order : bad) {
    EXPECT_THROW(list.Reorder(order), EStringListError);
    EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{"d", "a", "e", "c", "b"}));
  }
}

// What is worked out from the lines is kept until the revision moves: every operation that can
// change the lines moves it, and one that only reads does not.
TEST(StringListEditing, EveryChangeMovesTheRevision) {
  testing_support::TempProgramFolder folder;
  testing_support::WriteBytes(folder.File("book.abk"), "c\r\nb\r\na\r\n");
  using Edit = std::function<void(TStringList&)>;
  const std::pair<const char*, Edit> changes[] = {
      {"Put", [](TStringList& l) { l.Put(1, "b"); }},  // even the same text
      {"Add", [](TStringList& l) { l.Add("d"); }},
      {"Insert", [](TStringList& l) { l.Insert(0, "z"); }},
      {"Delete", [](TStringList& l) { l.Delete(2); }},
      {"Exchange", [](TStringList& l) { l.Exchange(0, 2); }},
      {"Reorder",
       [](TStringList& l) {
         l.Reorder({2, 1, 0});
       }},
      {"Clear", [](TStringList& l) { l.Clear(); }},
      {"Sort", [](TStringList& l) { l.Sort(); }},
      {"CustomSort",
       [](TStringList& l) { l.CustomSort([](std::string_view a, std::string_view b) { return a.compare(b); }); }},
      {"SetText", [](TStringList& l) { l.SetText("c\r\nb\r\na\r\n"); }},
      {"LoadFromFile", [&](TStringList& l) { l.LoadFromFile(folder.File("book.abk")); }},
      {"assigned another list", [](TStringList& l) { l = TStringList(); }},
      {"assigned a copy of another",
       [](TStringList& l) {
         const TStringList other;
         l = other;
       }},
      {"moved away", [](TStringList& l) { TStringList taken(std::move(l)); }},
      {"moved away by assignment",
       [](TStringList& l) {
         TStringList taken;
         taken = std::move(l);
       }},
  };
  // The changes of single lines can be told; after any other, the earlier revision is unknown.
  using Change = TStringList::TChange;
  const std::map<std::string_view, Change> told = {{"Put", {Change::Put, 1}},
                                                   {"Add", {Change::Insert, 3}},
                                                   {"Insert", {Change::Insert, 0}},
                                                   {"Delete", {Change::Delete, 2}},
                                                   {"Exchange", {Change::Exchange, 0, 2}}};
  for (const auto& [name, change] : changes) {
    TStringList list;
    list.SetText("c\r\nb\r\na\r\n");
    const std::uint64_t before = list.Revision();
    change(list);
    EXPECT_NE(list.Revision(), before) << name;
    const std::optional<std::vector<Change>> since = list.ChangesSince(before);
    const auto it = told.find(name);
    ASSERT_EQ(since.has_value(), it != told.end()) << name;
    if (!since) continue;
    ASSERT_EQ(since->size(), 1u) << name;
    EXPECT_EQ(since->front().Kind, it->second.Kind) << name;
    EXPECT_EQ(since->front().Index, it->second.Index) << name;
    EXPECT_EQ(since->front().Other, it->second.Other) << name;
  }

  TStringList list;
  list.SetText("c\r\nb\r\na\r\n");
  const std::uint64_t revision = list.Revision();
  (void)list.Count();
  (void)list.Get(1);
  (void)list.Text();
  (void)list.TextSize();
  (void)list.IndexOf("B");
  const Lines read{list.begin(), list.end()};
  list.Reserve(100);
  TStringList copy = list;
  EXPECT_EQ(list.Revision(), revision);
  EXPECT_EQ(copy.Revision(), revision);  // equal lines

  // The undo snapshot: the book changes, then takes the snapshot's lines back.
  copy.Delete(0);
  EXPECT_NE(copy.Revision(), revision);
  copy = list;
  EXPECT_EQ(copy.Revision(), revision);
  TStringList moved = std::move(copy);
  EXPECT_EQ(moved.Revision(), revision);
}

TEST(StringListEditing, ChangesSinceAnyRevisionInTheJournalComeInOrder) {
  TStringList list;
  list.SetText("a\r\nb\r\n");
  const std::uint64_t start = list.Revision();
  list.Put(0, "x");
  const std::uint64_t afterPut = list.Revision();
  list.Add("c");
  list.Delete(1);
  ASSERT_EQ(list.ChangesSince(start)->size(), 3u);
  const std::vector<TStringList::TChange> since = *list.ChangesSince(afterPut);
  ASSERT_EQ(since.size(), 2u);
  EXPECT_EQ(since[0].Kind, TStringList::TChange::Insert);
  EXPECT_EQ(since[1].Kind, TStringList::TChange::Delete);
  EXPECT_TRUE(list.ChangesSince(list.Revision())->empty());
  // A copy shares the past; after the copy, each goes its own way.
  TStringList copy = list;
  copy.Put(0, "y");
  list.Put(1, "z");
  EXPECT_EQ(copy.ChangesSince(start)->size(), 4u);
  EXPECT_FALSE(copy.ChangesSince(list.Revision()).has_value());
  // A long run of changes is not kept whole.
  for (int i = 0; i < 1000; ++i) list.Put(0, "w");
  EXPECT_FALSE(list.ChangesSince(start).has_value());
}

TEST(StringListSorting, DefaultOrderIgnoresCaseAndFollowsTheLocale) {
  TStringList list;
  for (const char* s : {"banana", "Apple", "apple", "\xC9lan", "cherry", "Zed", "eclair"}) list.Add(s);
  list.Sort();
  const Lines sorted{list.begin(), list.end()};
  // Case is ignored: both apples come first; the accented capital E sorts with e, not after z.
  EXPECT_EQ(AnsiCompareText(sorted[0], "apple"), 0);
  EXPECT_EQ(AnsiCompareText(sorted[1], "apple"), 0);
  EXPECT_EQ((Lines{sorted.begin() + 2, sorted.end()}), (Lines{"banana", "cherry", "eclair", "\xC9lan", "Zed"}));
  EXPECT_EQ(list.IndexOf("ZED"), 6);
  EXPECT_EQ(list.IndexOf("nothing"), -1);
}

TEST(StringListFiles, LoadAndSaveRoundTripBytes) {
  testing_support::TempProgramFolder folder;
  const std::string bytes =
      "ABK10\r\nM\xFC"
      "ller\xFF\xFF\r\nlone\rcr\n";
  testing_support::WriteBytes(folder.File("book.abk"), bytes);
  TStringList list;
  list.LoadFromFile(folder.File("book.abk"));
  EXPECT_EQ((Lines{list.begin(), list.end()}), (Lines{"ABK10", "M\xFCller\xFF\xFF", "lone", "cr"}));
  list.SaveToFile(folder.File("copy.abk"));
  EXPECT_EQ(testing_support::ReadBytes(folder.File("copy.abk")), "ABK10\r\nM\xFCller\xFF\xFF\r\nlone\r\ncr\r\n");
  EXPECT_THROW(list.LoadFromFile(folder.File("missing.abk")), EFOpenError);
  EXPECT_THROW(list.SaveToFile(folder.File("no-such-folder/x.abk")), EFCreateError);
}

// The lines are the list's own: another program truncating or rewriting the file in place later
// changes nothing in them, however it gets at the file (a large file is mapped, and its pages are
// copied before any writer may go on).
TEST(StringListFiles, LinesStayIntactWhenTheFileChangesAfterTheLoad) {
  struct Change {
    const char* name;
    bool openBefore;  // a descriptor open for writing since before the load
    std::function<void(const std::string& file, int openedBefore, std::size_t size)> change;
  };
  const Change changes[] = {
      {"truncated, then written and truncated again", false,
       [](const std::string& file, int, std::size_t size) {
         ::truncate(file.c_str(), 0);
         testing_support::WriteBytes(file, std::string(size, 'X'));
         ::truncate(file.c_str(), 10);
       }},
      {"written in place through a new descriptor", false,
       [](const std::string& file, int, std::size_t size) {
         const int fd = ::open(file.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         EXPECT_EQ(::pwrite(fd, std::string(size, 'Y').data(), size, 0), static_cast<ssize_t>(size));
         ::close(fd);
       }},
      {"written through a descriptor open for writing since before the load", true,
       [](const std::string&, int openedBefore, std::size_t size) {
         EXPECT_EQ(::pwrite(openedBefore, std::string(size, 'Z').data(), size, 0), static_cast<ssize_t>(size));
         EXPECT_EQ(::ftruncate(openedBefore, 3), 0);
       }},
  };
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{16} << 20); ++i) bytes += "card " + std::to_string(i) + "\r\n";
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    testing_support::TempProgramFolder folder;
    const std::string file = folder.File("book.abk");
    testing_support::WriteBytes(file, bytes);
    const int openedBefore = c.openBefore ? ::open(file.c_str(), O_WRONLY) : -1;
    TStringList list;
    EXPECT_EQ(list.LoadFromFile(file), 0u);
    const std::string first(list[0]);
    const std::string last(list[list.Count() - 1]);
    c.change(file, openedBefore, bytes.size());
    if (openedBefore >= 0) ::close(openedBefore);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[list.Count() - 1], last);
    EXPECT_EQ(list.Text(), bytes);
    // Copies share the lines and outlive the list they came from.
    TStringList copy = list;
    list.Clear();
    EXPECT_EQ(copy.Text(), bytes);
  }
}

// A loaded list gives back the pages of its file, for itself and the copies that share them: the
// memory goes, the lines stay, those from the file and those the list holds itself.
TEST(StringListFiles, LinesReadTheSameAfterTheirFilePagesAreGivenBack) {
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{4} << 20); ++i) bytes += "card " + std::to_string(i) + "\r\n";
  testing_support::TempProgramFolder folder;
  testing_support::WriteBytes(folder.File("book.abk"), bytes);
  TStringList list;
  list.LoadFromFile(folder.File("book.abk"));
  list.Add("stored card");
  const TStringList copy = list;
  ASSERT_GT(testing_support::ResidentBytesOfMapping(list[0].data()), 0);
  copy.GiveBackFilePages();
  EXPECT_EQ(testing_support::ResidentBytesOfMapping(list[0].data()), 0);
  EXPECT_TRUE(list.Text() == bytes + "stored card\r\n");
  EXPECT_TRUE(copy.Text() == list.Text());
}

// A large text is split in pieces, on several threads where the machine has them: the lines are
// those of a plain scan wherever the pieces meet (inside CR LF, at a lone CR, near a NUL).
TEST(StringListReading, LargeTextsSplitAsASmallOne) {
  using Views = std::vector<std::string_view>;
  auto plainSplit = [](std::string_view text, std::size_t& cut) {
    Views lines;
    std::size_t start = 0;
    cut = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\0') {
        if (i > start) lines.push_back(text.substr(start, i - start));
        cut = text.size() - i;
        return lines;
      }
      if (c == '\r' || c == '\n') {
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
      }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  };
  // Short lines with every kind of line end, so that the pieces' bounds fall on each of them.
  std::string base;
  const char* const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r", "\r\n\r\n"};
  for (std::size_t i = 0; base.size() < (std::size_t{26} << 20); ++i)
    base += std::string(i % 29, static_cast<char>('a' + i % 26)) + ends[i % std::size(ends)];
  struct Case {
    const char* name;
    std::string text;
  };
  std::string nulLate = base;
  nulLate[nulLate.size() - 1000] = '\0';
  // Long lines in every piece, so that the pieces' lines held apart join in order.
  std::string longLines = base;
  for (int k = 7; k >= 1; k -= 2) {
    const std::size_t at = longLines.find('\n', longLines.size() * static_cast<std::size_t>(k) / 8) + 1;
    longLines.insert(at, std::string(65535 + static_cast<std::size_t>(k), static_cast<char>('0' + k)) + "\n");
  }
  std::string nulEarly = base;
  nulEarly[base.size() / 5] = '\0';
  nulEarly[base.size() / 2] = '\0';
  const Case cases[] = {
      {"no NUL", base},
      {"no line end at the end", base + "tail"},
      {"long lines", longLines},
      {"a NUL near the end", nulLate},
      {"NULs in two pieces", nulEarly},
      {"a NUL first", std::string(1, '\0') + base},
  };
  testing_support::TempProgramFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t cut = 0;
    const Views expected = plainSplit(c.text, cut);
    TStringList list;
    EXPECT_EQ(list.SetText(c.text), cut);
    EXPECT_TRUE((Views{list.begin(), list.end()}) == expected);
    // Read from a file with its first line taken apart.
    testing_support::WriteBytes(folder.File("large.txt"), c.text);
    std::optional<AnsiString> first;
    TStringList read;
    EXPECT_EQ(read.LoadFromFile(folder.File("large.txt"), kReadLimit, first), cut);
    ASSERT_EQ(first.has_value(), !expected.empty());
    if (!first) continue;
    EXPECT_EQ(*first, expected.front());
    EXPECT_TRUE((Views{read.begin(), read.end()}) == Views(expected.begin() + 1, expected.end()));
  }
}

TEST(StringListFiles, TheFirstNulEndsTheTextAndTheBytesFromItAreCounted) {
  struct Case {
    std::string text;
    Lines lines;
    std::size_t cut;
  };
  const Case cases[] = {
      {std::string("a\r\nb", 4), {"a", "b"}, 0}, {std::string("a\r\nb\0c\r\n", 8), {"a", "b"}, 4},
      {std::string("a\r\n\0", 4), {"a"}, 1},     {std::string("\0a", 2), {}, 2},
      {std::string("a\r\0b", 4), {"a"}, 2},
  };
  for (const Case& c : cases) {
    TStringList list;
    EXPECT_EQ(list.SetText(c.text), c.cut);
    EXPECT_EQ((Lines{list.begin(), list.end()}), c.lines);
  }
}

}  // namespace
