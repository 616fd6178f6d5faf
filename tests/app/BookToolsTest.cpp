/*
 * Tests the card-book tools: SortCards, the backup writer and reader, and RestoreQuestion. Cards
 * are built as lines of fields, each field followed by the byte 0xFF, and most tests run a table
 * of cases with the case text in the failure message. SortCardsTest puts the code page back to
 * 1252 after each test, because one of its tests switches to the Greek code page.
 */
#include "BookTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <sstream>

#include "CardBook.h"
#include "CodePage.h"
#include "TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// The three given fields each get a trailing 0xFF, and each field from the fourth up to
// kCardFieldCount adds one more 0xFF, so a full card holds at least three separators.
std::string Card(std::string_view surname, std::string_view first, std::string_view company = "") {
  std::string line;
  for (std::string_view field : {surname, first, company}) (line += field) += '\xFF';
  for (int i = 3; i < kCardFieldCount; ++i) line += '\xFF';
  return line;
}

TStringList Book(std::initializer_list<std::string> lines) {
  TStringList cards;
  for (const std::string& line : lines) cards.Add(line);
  return cards;
}

std::vector<std::string> Lines(const TStringList& cards) {
  return {cards.begin(), cards.end()};
}

class SortCardsTest : public testing::Test {
 protected:
  void TearDown() override { SetAnsiCodePage(1252); }
};

TEST_F(SortCardsTest, OrdersFieldByFieldWithCaseIgnored) {
  struct Case {
    const char* what;
    std::vector<std::string> given;
    std::vector<std::string> sorted;
  };
  // Each case lists cards in scrambled order and the order SortCards must produce. Surnames are
  // compared first with case ignored, then first names, then the remaining fields, and a surname
  // that is a prefix of another sorts before it.
  const Case cases[] = {
      {"a surname that begins a longer one comes first",
       {Card("Smithson", "Al"), Card("Smith", "Zoe"), Card("Smit", "Bo")},
       {Card("Smit", "Bo"), Card("Smith", "Zoe"), Card("Smithson", "Al")}},
      {"equal surnames in any case go by first name",
       {Card("SMITH", "zoe"), Card("smith", "Adam"), Card("Smith", "mia")},
       {Card("smith", "Adam"), Card("Smith", "mia"), Card("SMITH", "zoe")}},
      {"equal names go by the remaining fields",
       {Card("Lee", "Ann", "Zeta Ltd"), Card("Lee", "Ann", "acme"), Card("Lee", "Ann", "")},
       {Card("Lee", "Ann", ""), Card("Lee", "Ann", "acme"), Card("Lee", "Ann", "Zeta Ltd")}},
      {"accented letters sort beside their base letters",
       {Card("Fabre", "x"), Card("\xC9mile", "x"), Card("Eddy", "x"), Card("\xF6zil", "x"), Card("Oz", "x")},
       {Card("Eddy", "x"), Card("\xC9mile", "x"), Card("Fabre", "x"), Card("Oz", "x"), Card("\xF6zil", "x")}},
      {"an empty surname comes first", {Card("Abel", "x"), Card("", "x")}, {Card("", "x"), Card("Abel", "x")}},
      {"a single card stays", {Card("b", "a")}, {Card("b", "a")}},
  };
  for (const Case& c : cases) {
    TStringList cards;
    for (const std::string& line : c.given) cards.Add(line);
    SortCards(cards);
    EXPECT_EQ(Lines(cards), c.sorted) << c.what;
  }
}

TEST_F(SortCardsTest, GreekNamesInTheirCodePage) {
  // Only the code page changes; the card bytes are read in code page 1253.
  SetAnsiCodePage(1253);
  // Omega, accented alpha, beta, alpha, and a Latin name.
  TStringList cards = Book({Card("\xD9\xEC\xE5\xE3\xE1", "x"), Card("\xDC\xEB\xF6\xE1", "b"),
                            Card("\xC2\xDE\xF4\xE1", "x"), Card("\xE1\xEB\xF6\xE1", "a"), Card("Zeta", "x")});
  SortCards(cards);
  // The Latin surname sorts ahead of every Greek one, and the accented alpha sorts next to the
  // plain alpha, before beta.
  EXPECT_EQ(Lines(cards),
            (std::vector<std::string>{Card("Zeta", "x"), Card("\xE1\xEB\xF6\xE1", "a"), Card("\xDC\xEB\xF6\xE1", "b"),
                                      Card("\xC2\xDE\xF4\xE1", "x"), Card("\xD9\xEC\xE5\xE3\xE1", "x")}));
}

TEST_F(SortCardsTest, KeepsEveryLineWhateverItsShape) {
  // Cards that differ only in case, lines with extra or missing fields, text after the last
  // separator, and an empty line all survive the sort.
  const std::vector<std::string> given = {Card("Doe", "Jo"),
                                          Card("DOE", "JO"),
                                          Card("doe", "jo"),
                                          "Doe\xFFJo\xFF"
                                          "extra\xFF"
                                          "more",
                                          "Doe",
                                          "",
                                          "\xFF\xFF\xFF"};
  TStringList cards;
  for (const std::string& line : given) cards.Add(line);
  SortCards(cards);
  std::vector<std::string> sorted = Lines(cards);
  std::vector<std::string> expected = given;
  // Both lists are sorted bytewise before comparing, so this checks only that no line is lost or
  // duplicated. The one position checked is that the empty line, which has an empty surname, comes
  // first.
  std::sort(sorted.begin(), sorted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
  EXPECT_EQ(Lines(cards).front(), "");
}

TEST(Backup, RoundTripKeepsTheBookByteForByte) {
  TempProgramFolder folder;
  const TStringList cards = Book({Card("Doe", "Jane", "Acme"), Card("M\xFCller", "J\xFCrgen"), "no separators"});
  const std::string file = folder.File("Address Book Backup.bkp");
  // The last two arguments name the book and its automatic backup, which the target must not be.
  WriteBackupFile(cards, file, folder.File("book.abk"), folder.File("book.bkp"));
  // A backup is the header line "ABK10" followed by every card, each line, the last included,
  // ended by CRLF.
  EXPECT_EQ(ReadBytes(file), "ABK10\r\n" + Card("Doe", "Jane", "Acme") + "\r\n" + Card("M\xFCller", "J\xFCrgen") +
                                 "\r\nno separators\r\n");
  const TBackupContents read = ReadBackupFile(file);
  EXPECT_TRUE(read.IsBook);
  EXPECT_EQ(Lines(read.Cards), Lines(cards));
}

TEST(Backup, OfAnEmptyBookIsTheHeaderAlone) {
  TempProgramFolder folder;
  WriteBackupFile(TStringList(), folder.File("empty.bkp"), folder.File("book.abk"), folder.File("book.bkp"));
  EXPECT_EQ(ReadBytes(folder.Path / "empty.bkp"), "ABK10\r\n");
}

TEST(Backup, RefusesTheBookAndItsAutomaticBackup) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "book.abk", "ABK10\r\nold\r\n");
  WriteBytes(folder.Path / "book.bkp", "ABK10\r\nolder\r\n");
  // The hard link reaches the book's file under another name.
  std::filesystem::create_hard_link(folder.Path / "book.abk", folder.Path / "link.bkp");
  // Each target names the book or its backup in some way: directly, in upper case, through the
  // hard link, or through sub/..; each write must be refused and leave both files unchanged.
  for (const char* target : {"book.abk", "book.bkp", "BOOK.ABK", "link.bkp", "sub/../book.bkp"}) {
    // The folder must exist for "sub/../book.bkp" to resolve through it.
    std::filesystem::create_directories(folder.Path / "sub");
    EXPECT_THROW(WriteBackupFile(Book({"new"}), folder.File(target), folder.File("book.abk"), folder.File("book.bkp")),
                 Exception)
        << target;
  }
  EXPECT_EQ(ReadBytes(folder.Path / "book.abk"), "ABK10\r\nold\r\n");
  EXPECT_EQ(ReadBytes(folder.Path / "book.bkp"), "ABK10\r\nolder\r\n");
}

TEST(Backup, AFailedWriteReportsAndKeepsTheEarlierBackup) {
  TempProgramFolder folder;
  // A target in a folder that does not exist cannot be created.
  EXPECT_THROW(
      WriteBackupFile(Book({"x"}), folder.File("missing/b.bkp"), folder.File("book.abk"), folder.File("book.bkp")),
      EFCreateError);
  // A folder in the way of the rename: the earlier backup beside it is untouched.
  WriteBytes(folder.Path / "earlier.bkp", "ABK10\r\nkept\r\n");
  std::filesystem::create_directories(folder.Path / "dir.bkp" / "inner");
  EXPECT_THROW(WriteBackupFile(Book({"x"}), folder.File("dir.bkp"), folder.File("book.abk"), folder.File("book.bkp")),
               EFCreateError);
  EXPECT_EQ(ReadBytes(folder.Path / "earlier.bkp"), "ABK10\r\nkept\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path / "dir.bkp" / "inner"));
  // The failed write leaves no file with ".tmp" in its name behind.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(Restore, DropsTheFirstLineAndTellsWhetherItWasTheHeader) {
  TempProgramFolder folder;
  const std::string zed = Card("Zed", "");
  struct Case {
    std::string bytes;
    bool isBook;
    bool cutShort;
    std::vector<std::string> cards;
  };
  // Each case gives the file's bytes, whether the first line is exactly "ABK10" (case counts),
  // whether the book is cut short, and the cards read. Lines may end in CRLF, LF or CR, and the
  // first line is dropped whatever it holds. A file that ends before a line end, or whose last
  // card has fewer separators than a full card, counts as cut short; an empty file counts as
  // neither a book nor cut short.
  const Case cases[] = {
      {"ABK10\r\n" + zed + "\r\n" + zed + "\n", true, false, {zed, zed}},
      {"ABK10\r\n", true, false, {}},
      {"ABK10\r\nshort\xFF\r\n" + zed + "\r", true, false, {"short\xFF", zed}},  // only the last card counts
      {"ABK10\r\n" + zed, true, true, {zed}},                                    // no line end
      {"ABK10", true, true, {}},
      {"ABK10\r\n" + zed.substr(0, zed.size() - 1) + "\r\n", true, true, {zed.substr(0, zed.size() - 1)}},
      {"ABK10\r\n" + zed + "\r\n" + std::string(1, '\0') + zed + "\r\n", true, true, {zed}},  // the NUL ends it
      {"Name,Phone\nDoe,555\rRoe,556", false, true, {"Doe,555", "Roe,556"}},
      {"abk10\r\nx\r\n", false, true, {"x"}},
      {"", false, false, {}},
  };
  for (const Case& c : cases) {
    WriteBytes(folder.Path / "in.bkp", c.bytes);
    const TBackupContents read = ReadBackupFile(folder.File("in.bkp"));
    EXPECT_EQ(read.IsBook, c.isBook) << c.bytes;
    EXPECT_EQ(read.CutShort, c.cutShort) << c.bytes;
    EXPECT_EQ(Lines(read.Cards), c.cards) << c.bytes;
    // The question is empty exactly for a whole backup: the header is there and nothing is cut
    // short.
    EXPECT_EQ(RestoreQuestion(read, folder.File("in.bkp")).empty(), c.isBook && !c.cutShort) << c.bytes;
  }
  EXPECT_THROW((void)ReadBackupFile(folder.File("none.bkp")), EFOpenError);
}

// The inode of the file mapped at address in this process, or 0 where no file is.
ino_t MappedInode(const void* address) {
  // Each line reads "start-end perms offset device inode path", with the range in hex and the
  // inode in decimal.
  std::ifstream maps("/proc/self/maps");
  std::string line;
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    std::string perms, offset, device;
    ino_t inode = 0;
    fields >> std::hex >> start >> dash >> end >> perms >> offset >> device >> std::dec >> inode;
    // An anonymous mapping reports inode 0, the same as an address outside every range.
    if (at >= start && at < end) return inode;
  }
  return 0;
}

// A large backup is read as the book is: its cards lie in the file's pages, not in a copy, so that
// the book it replaces and the backup are not both in the program's own memory. Its cards stay as
// read when the file is rewritten later.
TEST(Restore, ALargeBackupIsReadInTheFilesPagesAndKeepsItsCardsWhenTheFileChanges) {
  TempProgramFolder folder;
  std::string bytes = "ABK10\r\n";
  // Cards are added until the file is over 4 MiB, which this test takes as a large backup.
  for (int i = 0; bytes.size() < (std::size_t{4} << 20); ++i) bytes += Card("Name" + std::to_string(i), "") + "\r\n";
  const std::string file = folder.File("large.bkp");
  WriteBytes(file, bytes);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const TBackupContents read = ReadBackupFile(file);
  EXPECT_TRUE(read.IsBook);
  EXPECT_FALSE(read.CutShort);
  ASSERT_GT(read.Cards.Count(), 0);
  // The first card's bytes lie in a mapping of this very file, not in a heap copy.
  EXPECT_EQ(MappedInode(read.Cards[0].data()), info.st_ino);
  const std::string first(read.Cards[0]);
  const std::string last(read.Cards[read.Cards.Count() - 1]);
  // The file is rewritten with the same number of 'X' bytes; the cards read earlier must keep
  // their text.
  WriteBytes(file, std::string(bytes.size(), 'X'));
  EXPECT_EQ(read.Cards[0], first);
  EXPECT_EQ(read.Cards[read.Cards.Count() - 1], last);
  // Text ends each card with CRLF, so the header plus Text rebuilds the file byte for byte.
  EXPECT_EQ("ABK10\r\n" + read.Cards.Text(), bytes);
}

TEST(Restore, AsksWhyTheFileIsNoWholeBackup) {
  TBackupContents notABook;
  // The question names only the file-name part of the path and says which of the two faults it
  // found.
  EXPECT_EQ(RestoreQuestion(notABook, "/home/me/photo.bkp"),
            "\"photo.bkp\" is not an address book backup: its first line is not \"ABK10\".\r\n"
            "Restore it all the same? Your address book is then replaced by every further line of the file.");
  TBackupContents damaged;
  damaged.IsBook = true;
  damaged.CutShort = true;
  EXPECT_EQ(RestoreQuestion(damaged, "/home/me/cut.bkp"),
            "\"cut.bkp\" is not an address book backup: its last card is cut short, so the file is damaged.\r\n"
            "Restore it all the same? Your address book is then replaced by every further line of the file.");
}

}  // namespace
