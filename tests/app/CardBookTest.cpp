/*
 * Tests the address book's card storage: building a card line whose fields each end in the byte
 * '\xFF' and splitting it again, reading a line into the editor view, the card counter text, where
 * the book and its backup live, and loading, saving, rescuing and cleaning up the book file. The
 * BookFile fixture links LoadBook and SaveBook through its shared Cards and Loaded, so a test
 * loads first and the save then acts on how that load went. Several tests check the notices that
 * SettleLoadedBook and SaveBook return, and one forks a child and kills it in the middle of a
 * save.
 */
#include "CardBook.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <set>

#include "BookTools.h"
#include "CardFixtures.h"
#include "TestSupport.h"

namespace {

using testing_support::Card;
using testing_support::CardFields;
using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// Builds the expected text of a card line by appending '\xFF' after each field, so Line({"a",
// "b"}) gives "a\xFFb\xFF" and an empty list gives an empty string.
std::string Line(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) (line += field) += '\xFF';
  return line;
}

// Each of the fields gets a distinct text, so a swap of any two positions in the built line would
// show up in the comparison.
TEST(CardLine, BuildsFourteenFieldsInOrder) {
  CardValues values;
  const char* texts[] = {"Doe",  "Jane",  "Acme",  "1 Road",      "Town",          "12345",   "ST",
                         "Land", "555-1", "555-2", "j@x.invalid", "www.x.invalid", "pic.jpg", "note"};
  // texts has exactly fourteen entries, and the loop relies on kCardFieldCount matching that
  // number.
  for (int i = 0; i < kCardFieldCount; ++i) values[static_cast<std::size_t>(i)] = texts[i];
  EXPECT_EQ(BuildCardLine(values), Line({"Doe", "Jane", "Acme", "1 Road", "Town", "12345", "ST", "Land", "555-1",
                                         "555-2", "j@x.invalid", "www.x.invalid", "pic.jpg", "note"}));
}

// Each case builds a whole line but checks only the one field it names. Together they show which
// fields are trimmed (surname, first name) and which keep their blanks (company), that a picture
// keeps only its file name, that notes turn line breaks into "@!", and that CR, LF, NUL and the
// separator byte are removed in other fields.
TEST(CardLine, StoresValuesAsTheLineAllowsThem) {
  struct Case {
    const char* what;
    CardValues values;
    int field;
    std::string stored;
  };
  CardValues company = CardFields("x");
  company[cfCompany] = "  Acme  ";
  CardValues address = CardFields("x");
  address[cfAddress] = "1 Road\r\nTown";
  CardValues separator = CardFields("x");
  // The literal is split in two so that the "n" after \xFF is not read as part of the hex escape.
  separator[cfCity] =
      "M\xFF"
      "nchen";
  // In the last case, the string_view built with an explicit length of 4 keeps its embedded NUL,
  // which a plain literal would end at. In the lone-break case, each lone CR, each lone LF and
  // each CRLF pair becomes one "@!", so "a\nb\rc\r\n" is stored as "a@!b@!c@!".
  const Case cases[] = {
      {"surname trimmed", CardFields("  Doe \t"), cfSurname, "Doe"},
      {"first name trimmed", CardFields("x", "\tJane  "), cfFirstName, "Jane"},
      {"company keeps blanks", company, cfCompany, "  Acme  "},
      {"picture with folder", CardFields("x", "", "C:\\pics\\a.jpg"), cfPicture, "a.jpg"},
      {"picture with drive", CardFields("x", "", "D:b.JPG"), cfPicture, "b.JPG"},
      {"picture with path", CardFields("x", "", "/home/u/c.jpg"), cfPicture, "c.jpg"},
      {"notes of two lines", CardFields("x", "", "", "one\r\ntwo"), cfNotes, "one@!two"},
      {"notes with lone breaks", CardFields("x", "", "", "a\nb\rc\r\n"), cfNotes, "a@!b@!c@!"},
      {"line break outside notes", address, cfAddress, "1 Road Town"},
      {"separator byte dropped", separator, cfCity, "Mnchen"},
      {"NUL dropped", CardFields(std::string_view("D\0oe", 4)), cfSurname, "Doe"},
  };
  for (const Case& c : cases) {
    const std::string line = BuildCardLine(c.values);
    const std::vector<std::string_view> fields = SplitCardLine(line);
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(kCardFieldCount)) << c.what;
    EXPECT_EQ(fields[static_cast<std::size_t>(c.field)], c.stored) << c.what;
    // This checks the whole line, not just the tested field. The length 3 is needed so that the
    // NUL is part of the searched set.
    EXPECT_EQ(line.find_first_of(std::string_view("\r\n\0", 3)), std::string::npos) << c.what;
  }
}

// SplitCardLine returns one view per field that ends in '\xFF' and drops whatever follows the last
// separator. "a\xFF\xFFb\xFFtail" gives "a", "", "b", and a text with no separator gives no fields
// at all.
TEST(CardLine, SplitsAtEverySeparatorAndIgnoresTheTail) {
  using Fields = std::vector<std::string_view>;
  EXPECT_EQ(SplitCardLine(""), Fields{});
  EXPECT_EQ(SplitCardLine("no separator"), Fields{});
  EXPECT_EQ(SplitCardLine("a\xFF\xFF"
                          "b\xFFtail"),
            (Fields{"a", "", "b"}));
  EXPECT_EQ(SplitCardLine("\xFF"), (Fields{""}));
}

// The fourteenth field "1@!2" comes back as notes with "@!" turned into "\r\n". The text after the
// last separator is not a field, so FieldCount stays 14.
TEST(CardView, PutsFieldsWhereTheyBelong) {
  const std::string full = Line({"Doe", "Jane", "c", "a", "t", "z", "s", "l", "p", "m", "e", "w", "pic.jpg", "1@!2"});
  CardView view = ReadCardView(full + "ignored tail");
  EXPECT_EQ(view.FieldCount, 14);
  EXPECT_EQ(view.Edits[cfSurname], "Doe");
  EXPECT_EQ(view.Edits[cfWebsite], "w");
  EXPECT_EQ(view.Notes, "1\r\n2");
  EXPECT_EQ(view.PictureSlot, "pic.jpg");

  // Fields after the notes go to the picture slot, the last one winning.
  view = ReadCardView(full + Line({"x.jpg", "last.JPG"}));
  EXPECT_EQ(view.PictureSlot, "last.JPG");
  EXPECT_EQ(view.Notes, "1\r\n2");

  // A short line fills only what it has.
  view = ReadCardView(Line({"Doe", "Jane", "Acme"}) + "tail");
  // With three fields, cfCompany (the third) is present, while cfAddress after it and the notes
  // are not.
  EXPECT_EQ(view.FieldCount, 3);
  EXPECT_TRUE(view.HasField(cfCompany));
  EXPECT_FALSE(view.HasField(cfAddress));
  EXPECT_FALSE(view.HasField(cfNotes));
  EXPECT_EQ(view.PictureSlot, "");
}

// The check is on a ".jpg" suffix in any letter case: ".jpg" alone passes, but "a.jpg.bak" and
// "a.jpg\\" fail because something follows the extension.
TEST(CardView, PictureNamesEndingInJpgInAnyCase) {
  for (const char* name : {"a.jpg", "a.JPG", "b.JpG", ".jpg"}) EXPECT_TRUE(IsJpgPictureName(name)) << name;
  for (const char* name : {"", "a.jpeg", "a.png", "jpg", "a.jpg.bak", "a.jpg\\"})
    EXPECT_FALSE(IsJpgPictureName(name)) << name;
}

// Going by the cases, the number shown is current + 1. The total is count, or count + 1 when
// current is not below count, so {4, 4} gives "Card 5 of 5" and {9, 3} gives "Card 10 of 4".
TEST(CardCounter, CountsTheNewCardOnTop) {
  struct Case {
    int current, count;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Card 1 of 1"},
      {1, 5, "Card 2 of 5"},
      {4, 4, "Card 5 of 5"},
      {5, 5, "Card 6 of 6"},
      {0, 1, "Card 1 of 1"},
      {9, 3, "Card 10 of 4"},
      {65534, 65535, "Card 65535 of 65535"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCardNumber(c.current, c.count), c.text);
}

// A setting that is empty, a dot entry, or holds a slash or backslash is replaced: the book gets
// NewBookFileName() in the program folder and Replaced is set. A plain name is kept, and its
// backup swaps a final ".abk" for ".bkp" or else appends ".bkp", so "Book.old.abk" gets
// "Book.old.bkp" and "Book.BKP" gets "Book.BKP.bkp".
TEST(BookFiles, OnlyAPlainFileNameNamesTheBookAndItsBackupStaysBeside) {
  struct Case {
    const char* setting;
    const char* book;    // relative to the program folder
    const char* backup;  // likewise
    bool replaced;
  };
  const Case cases[] = {
      {"", "AddressBook.abk", "AddressBook.bkp", true},
      {".", "AddressBook.abk", "AddressBook.bkp", true},
      {"..", "AddressBook.abk", "AddressBook.bkp", true},
      {"../x", "AddressBook.abk", "AddressBook.bkp", true},
      {"/abs", "AddressBook.abk", "AddressBook.bkp", true},
      {"a/b", "AddressBook.abk", "AddressBook.bkp", true},
      {"..\\victim.txt", "AddressBook.abk", "AddressBook.bkp", true},
      {"x", "x", "x.bkp", false},
      {"MyBook", "MyBook", "MyBook.bkp", false},
      {"Book.abk", "Book.abk", "Book.bkp", false},
      {"Book.old.abk", "Book.old.abk", "Book.old.bkp", false},
      {"Book.BKP", "Book.BKP", "Book.BKP.bkp", false},
  };
  for (const Case& c : cases) {
    const BookPaths paths = BookPathsFor("/opt/vab/", c.setting);
    EXPECT_EQ(paths.BookFile, std::string("/opt/vab/") + c.book) << c.setting;
    EXPECT_EQ(paths.BackupFile, std::string("/opt/vab/") + c.backup) << c.setting;
    EXPECT_EQ(paths.Replaced, c.replaced) << c.setting;
    EXPECT_EQ(paths.Name, c.replaced ? NewBookFileName() : c.setting) << c.setting;
  }
  // A folder named like a file does not give the backup an extension.
  EXPECT_EQ(BackupFileName("/opt/v.1/book"), "/opt/v.1/book.bkp");
}

// Fixture with a temporary program folder holding book.abk and book.bkp. Load stores its BookLoad
// in Loaded, and Save passes that same value to SaveBook, so what a save does depends on the Load
// that ran before it.
class BookFile : public testing::Test {
 protected:
  std::string Book() const { return Folder.File("book.abk"); }
  std::string Backup() const { return Folder.File("book.bkp"); }
  // Returns a copy of the loaded cards so tests can compare them with a plain vector, while Cards
  // stays filled for a following Save.
  std::vector<std::string> Load() {
    Loaded = LoadBook(Cards, Book(), Backup());
    return {Cards.begin(), Cards.end()};
  }
  BookSave Save() { return SaveBook(Cards, Book(), Backup(), Loaded); }
  // Names in the folder besides the settings folder.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path))
      if (entry.path().filename() != "config") names.insert(entry.path().filename().string());
    return names;
  }
  TempProgramFolder Folder;
  TStringList Cards;
  // Result of the last Load; it stays default-constructed until Load runs.
  BookLoad Loaded;
};

using CardList = std::vector<std::string>;
using Names = std::set<std::string>;

// The order of steps matters. With no files the source is None; a backup alone is read with Source
// Backup; once the book exists it is read instead of the backup. The first line of each file is
// dropped as a header without being checked, and each later line is one card.
TEST_F(BookFile, LoadsTheBookOrItsBackupAndDropsTheHeader) {
  EXPECT_EQ(Load(), CardList{});
  EXPECT_EQ(Loaded.Source, BookLoad::TSource::None);

  WriteBytes(Backup(), "ABK10\r\nfrom backup\xFF\r\n");
  EXPECT_EQ(Load(), CardList{"from backup\xFF"});
  EXPECT_EQ(Loaded.Source, BookLoad::TSource::Backup);

  WriteBytes(Book(), "anything\r\nfirst\xFF\r\nsecond\xFF");  // the header is not examined
  EXPECT_EQ(Load(), (CardList{"first\xFF", "second\xFF"}));
  EXPECT_EQ(Loaded.Source, BookLoad::TSource::Book);
}

// A book holding only the header, the header without a line break, or zero bytes loads as an empty
// book and is not flagged as damaged, so the backup's card is never read.
TEST_F(BookFile, HeaderOnlyOrZeroBytesIsAnEmptyBookAndTheBackupIsNotTried) {
  WriteBytes(Backup(), "ABK10\r\nbackup card\xFF\r\n");
  for (std::string_view contents : {"ABK10\r\n", "ABK10", ""}) {
    WriteBytes(Book(), contents);
    EXPECT_EQ(Load(), CardList{}) << contents;
    EXPECT_FALSE(Loaded.BookUnreadable);
    EXPECT_FALSE(Loaded.ReadInPart);
  }
}

// The save is expected to leave the link and the old backup untouched. It writes the session's
// cards to book-rescued.abk beside the book instead, and its notice names that file.
TEST_F(BookFile, AnUnreadableBookGivesAnEmptyBookAndIsNeverReplaced) {
  std::filesystem::create_symlink("book.abk", Book());  // a link to itself cannot be opened
  WriteBytes(Backup(), "ABK10\r\nold backup\xFF\r\n");
  EXPECT_EQ(Load(), CardList{});
  EXPECT_TRUE(Loaded.BookUnreadable);

  Cards.Add("typed this session\xFF");
  const BookSave save = Save();
  EXPECT_TRUE(save.Outcome.ok());
  EXPECT_NE(save.Notice.find("could not be read"), std::string::npos) << save.Notice;
  EXPECT_TRUE(std::filesystem::is_symlink(Book()));
  EXPECT_EQ(ReadBytes(Backup()), "ABK10\r\nold backup\xFF\r\n");
  EXPECT_EQ(ReadBytes(Folder.Path / "book-rescued.abk"), "ABK10\r\ntyped this session\xFF\r\n");
  EXPECT_NE(save.Notice.find("book-rescued.abk"), std::string::npos);
}

// A FIFO or a device as the book is refused at once, never read: opening a FIFO would wait for a
// writer for ever, and /dev/zero never ends. The save then leaves it as it is.
TEST_F(BookFile, OnlyARegularFileIsReadAsTheBook) {
  // Runs twice, first with a FIFO, then with a symlink to /dev/zero. The previous book is removed
  // first so each kind is made fresh.
  for (const bool fifo : {true, false}) {
    std::filesystem::remove(Book());
    if (fifo)
      ASSERT_EQ(mkfifo(Book().c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", Book());
    EXPECT_EQ(Load(), CardList{});
    EXPECT_TRUE(Loaded.BookUnreadable) << fifo;
    Cards.Add("typed\xFF");
    EXPECT_TRUE(Save().Outcome.ok());
    // After the save the book is still the FIFO or the link, so neither was replaced by a regular
    // file.
    EXPECT_EQ(fifo, std::filesystem::is_fifo(Book()));
    EXPECT_EQ(!fifo, std::filesystem::is_symlink(Book()));
  }
}

// The book is one byte past kMaxBookBytes, so the load refuses it as unreadable, and after the
// save its size is unchanged, showing it was not rewritten.
TEST_F(BookFile, AFileLargerThanABookCanBeIsLeftAlone) {
  {
    std::ofstream sparse(Book(), std::ios::binary);
    sparse << "ABK10\r\n";
  }
  std::filesystem::resize_file(Book(), kMaxBookBytes + 1);  // sparse: no disk space used
  EXPECT_EQ(Load(), CardList{});
  EXPECT_TRUE(Loaded.BookUnreadable);
  Cards.Add("typed\xFF");
  EXPECT_TRUE(Save().Outcome.ok());
  EXPECT_EQ(std::filesystem::file_size(Book()), kMaxBookBytes + 1);
}

// A file the reading rule does not read whole is read as the rule says, and kept aside once.
TEST_F(BookFile, AFileReadInPartIsKeptAsideByTheFirstSaveOnly) {
  struct Case {
    const char* what;
    std::string contents;
    CardList cards;
  };
  // The NUL sits in the middle of the second card. The expected cards stop there at "one\xFF" and
  // "tw", and the third card is not loaded.
  const std::string nulInCard2 = std::string("ABK10\r\none\xFF\r\ntw") + '\0' + "o\xFF\r\nthree\xFF\r\n";
  // The document's second line becomes a card because the first line is always dropped as a
  // header. The single 100000-byte line with no break yields no cards.
  const Case cases[] = {
      {"a document", "Dear Sir,\r\nthank you\r\n", {"thank you"}},
      {"one long line", std::string(100000, 'x'), {}},
      {"a NUL in card 2", nulInCard2, {"one\xFF", "tw"}},
  };
  // Each contents is tried first as the book and then as the backup with no book, clearing the
  // folder beforehand so that files from an earlier case do not count.
  for (const bool fromBackup : {false, true}) {
    for (const Case& c : cases) {
      for (const auto& name : Files()) std::filesystem::remove(Folder.Path / name);
      const std::string loaded = fromBackup ? Backup() : Book();
      WriteBytes(loaded, c.contents);
      EXPECT_EQ(Load(), c.cards) << c.what;
      EXPECT_TRUE(Loaded.ReadInPart) << c.what;

      // The untouched copy is named after whichever file was loaded, plus ".original".
      const std::string kept = loaded + ".original";
      const BookSave first = Save();
      EXPECT_TRUE(first.Outcome.ok()) << c.what;
      EXPECT_NE(first.Notice.find(kept), std::string::npos) << c.what << first.Notice;
      EXPECT_EQ(ReadBytes(kept), c.contents) << c.what;
      // A second save must neither copy the file aside again nor repeat the notice. The third save
      // and the final file list confirm that exactly one ".original" file exists.
      const BookSave second = Save();
      EXPECT_EQ(second.Notice, "") << c.what;
      EXPECT_TRUE(Save().Outcome.ok());
      EXPECT_EQ(ReadBytes(kept), c.contents) << c.what;
      const Names expected = fromBackup ? Names{"book.abk", "book.bkp", "book.bkp.original"}
                                        : Names{"book.abk", "book.bkp", "book.abk.original"};
      EXPECT_EQ(Files(), expected) << c.what;
    }
  }
  // A second such file goes beside the first rather than over it.
  for (const char* contents : {"not a book\r\n", "not one either\r\n"}) {
    // Both files are read in part. The earlier loop ended with a backup case, so
    // "book.abk.original" is still free and takes the first file; the second file, finding that
    // name taken, gets "-2" appended.
    WriteBytes(Book(), contents);
    Load();
    EXPECT_TRUE(Save().Outcome.ok());
  }
  EXPECT_EQ(ReadBytes(Folder.Path / "book.abk.original"), "not a book\r\n");
  EXPECT_EQ(ReadBytes(Folder.Path / "book.abk.original-2"), "not one either\r\n");
}

// The three forms, with CRLF after each line, with bare LF and no final break, and with the header
// alone, all load without ReadInPart.
TEST_F(BookFile, ABookAsTheProgramWritesItIsReadWhole) {
  for (std::string_view contents : {"ABK10\r\na\xFF\r\n", "ABK10\na\xFF", "ABK10\r\n"}) {
    WriteBytes(Book(), contents);
    Load();
    EXPECT_FALSE(Loaded.ReadInPart) << contents;
  }
}

// The save writes the header, then every card followed by CRLF. The book it replaced becomes the
// backup, and the older backup's contents are gone.
TEST_F(BookFile, SaveMakesThePreviousBookTheBackup) {
  WriteBytes(Book(), "ABK10\r\nold\xFF\r\n");
  WriteBytes(Backup(), "ABK10\r\nolder\xFF\r\n");
  Load();
  Cards.Add("new\xFF");
  EXPECT_EQ(Save().Outcome.Error(), "");
  EXPECT_EQ(ReadBytes(Book()), "ABK10\r\nold\xFF\r\nnew\xFF\r\n");
  EXPECT_EQ(ReadBytes(Backup()), "ABK10\r\nold\xFF\r\n");
}

// When the cards came from the backup, the save writes them as the book and the backup file no
// longer exists afterwards.
TEST_F(BookFile, SaveAfterLoadingTheBackupLeavesOnlyTheBook) {
  WriteBytes(Backup(), "ABK10\r\nrescued\xFF\r\n");
  Load();
  EXPECT_EQ(Save().Outcome.Error(), "");
  EXPECT_EQ(ReadBytes(Book()), "ABK10\r\nrescued\xFF\r\n");
  EXPECT_FALSE(std::filesystem::exists(Backup()));
}

// With no files at all, the first save writes just the header and no backup, and loading that file
// gives an empty book again.
TEST_F(BookFile, FirstSaveWritesTheBookWithoutBackupAndEmptyBooksKeepTheHeader) {
  Load();
  EXPECT_EQ(Save().Outcome.Error(), "");
  EXPECT_EQ(ReadBytes(Book()), "ABK10\r\n");
  EXPECT_FALSE(std::filesystem::exists(Backup()));
  EXPECT_EQ(Load(), CardList{});
}

// The folder "gone" does not exist, so the save fails, even with a default BookLoad. The error
// text is expected to contain "could not be saved".
TEST_F(BookFile, AFailedSaveIsReportedAndKeepsTheBook) {
  const std::string book = Folder.File("gone/book.abk");
  TStringList cards;
  cards.Add("x\xFF");
  BookLoad load;
  const BookSave save = SaveBook(cards, book, BackupFileName(book), load);
  EXPECT_NE(save.Outcome.Error().find("could not be saved"), std::string::npos) << save.Outcome.Error();
}

// The values go through BuildCardLine, SaveBook, LoadBook and ReadCardView in turn. The surname
// loses its blanks, the country keeps them, an empty company stays empty, the picture keeps only
// its file name, and the notes get their line break back.
TEST_F(BookFile, CardsRoundTripThroughTheFile) {
  CardValues values = CardFields(" Doe ", "Jane", "C:\\x\\face.jpg", "line one\r\nline two");
  values[cfCountry] = " \xC9ire ";
  values[cfCompany] = "";
  Cards.Add(BuildCardLine(values));
  Cards.Add(BuildCardLine(CardFields("Second")));
  EXPECT_EQ(Save().Outcome.Error(), "");
  ASSERT_EQ(Load().size(), 2u);
  const CardView view = ReadCardView(Cards[0]);
  EXPECT_EQ(view.Edits[cfSurname], "Doe");
  EXPECT_EQ(view.Edits[cfCompany], "");
  EXPECT_EQ(view.Edits[cfCountry], " \xC9ire ");
  EXPECT_EQ(view.Notes, "line one\r\nline two");
  EXPECT_EQ(view.PictureSlot, "face.jpg");
  EXPECT_EQ(ReadCardView(Cards[1]).Edits[cfSurname], "Second");
}

// Sets environment variables for its life; nullptr unsets one.
class ScopedEnvironment {
 public:
  // Records each variable's earlier value, or nullopt when it was unset, before changing it, so
  // the destructor can put the environment back.
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      Saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      // A null value unsets the variable instead of setting it.
      value ? setenv(name, value, 1) : unsetenv(name);
    }
  }
  // Each recorded variable is set back to its old value, or unset if it had none.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : Saved) value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Name and earlier value of each variable touched, in the order given to the constructor.
  std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// The cards go to a fresh file in the first folder that takes it: the book's, the program's data
// folder, the home folder, the temporary folder.
TEST_F(BookFile, RescueGoesToTheFirstFolderThatTakesIt) {
  // Rescue names are not reused: a second rescue beside the book gets "-2" because
  // book-rescued.abk already exists.
  Cards.Add("kept\xFF");
  EXPECT_EQ(RescueCards(Cards, Book()).Value(), Folder.File("book-rescued.abk"));
  EXPECT_EQ(RescueCards(Cards, Book()).Value(), Folder.File("book-rescued-2.abk"));
  EXPECT_EQ(ReadBytes(Folder.Path / "book-rescued-2.abk"), "ABK10\r\nkept\xFF\r\n");

  // A regular file named "a file" means nothing can be created under it, so the path "blocked" can
  // never be written, whichever variable it is given to below.
  WriteBytes(Folder.Path / "a file", "");
  const std::string blocked = Folder.File("a file/under a file");  // no folder can be made there
  const std::string data = Folder.File("data"), home = Folder.File("home"), tmp = Folder.File("tmp");
  for (const std::string& folder : {home, tmp}) std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    const char* data;
    const char* home;
    const char* tmp;
    std::string rescue;
  };
  // Each case blocks one more folder. First XDG_DATA_HOME is set; then it is unset, so the data
  // folder falls back to .local/share under HOME; then it is blocked, leaving HOME itself; then
  // TMPDIR; and last everything is blocked, where the rescue must fail.
  const Case cases[] = {
      {"data folder, made", data.c_str(), home.c_str(), tmp.c_str(), data + "/velmora-address-book/book-rescued.abk"},
      {"data folder under home", nullptr, home.c_str(), tmp.c_str(),
       home + "/.local/share/velmora-address-book/book-rescued.abk"},
      {"home", blocked.c_str(), home.c_str(), tmp.c_str(), home + "/book-rescued.abk"},
      {"temporary folder", blocked.c_str(), blocked.c_str(), tmp.c_str(), tmp + "/book-rescued.abk"},
      {"nowhere", blocked.c_str(), blocked.c_str(), blocked.c_str(), ""},
  };
  // The book sits in the missing folder "gone", so the book's own folder never takes the rescue
  // here and the search always moves on to the others.
  const std::string unwritable = Folder.File("gone/book.abk");
  for (const Case& c : cases) {
    // Scoped to the loop body, so each case's variables are restored before the next case sets its
    // own.
    const ScopedEnvironment environment{{"XDG_DATA_HOME", c.data}, {"HOME", c.home}, {"TMPDIR", c.tmp}};
    const TResult<AnsiString> result = RescueCards(Cards, unwritable);
    EXPECT_EQ(result.ok(), !c.rescue.empty()) << c.what << ": " << result.Error();
    if (!result) continue;
    const AnsiString& rescue = result.Value();
    EXPECT_EQ(rescue, c.rescue) << c.what;
    EXPECT_EQ(ReadBytes(rescue), "ABK10\r\nkept\xFF\r\n") << c.what;
    // RescuedCardFiles finds the rescue just made. Removing it afterwards keeps the next case's
    // list down to one entry.
    EXPECT_EQ(RescuedCardFiles(unwritable), std::vector<AnsiString>{rescue}) << c.what;
    std::filesystem::remove(rescue);
  }
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "gone"));  // the book's folder is not the program's to make

  // A shared temporary folder: a link planted under the rescue name is not written through.
  const ScopedEnvironment environment{
      {"XDG_DATA_HOME", blocked.c_str()}, {"HOME", blocked.c_str()}, {"TMPDIR", tmp.c_str()}};
  // The symlink points at a path that does not exist. The rescue picks the next name, and the
  // link's target is still absent afterwards.
  std::filesystem::create_symlink(Folder.Path / "planted", tmp + "/book-rescued.abk");
  EXPECT_EQ(RescueCards(Cards, unwritable).Value(), tmp + "/book-rescued-2.abk");
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "planted"));
}

// A book folder that cannot be written, even by root: the start says so, and where the cards of
// the session will go; they go there, and the next start says how the restore brings them back.
TEST_F(BookFile, AFolderThatCannotBeWrittenIsSaidAtTheStartWithWhereTheCardsWillGo) {
  // A subfolder is used so it can be made read-only without touching the fixture's own folder.
  const std::filesystem::path shelf = Folder.Path / "shelf";
  std::filesystem::create_directories(shelf);
  const std::string book = (shelf / "book.abk").string(), backup = (shelf / "book.bkp").string();
  WriteBytes(book, "ABK10\r\nold\xFF\r\n");
  const std::string data = Folder.File("data/velmora-address-book/");
  // With one card and a folder that can still be written, the notice is expected to be empty.
  EXPECT_EQ(SettleLoadedBook(Loaded, book, backup, 1), "");  // while it can be written
  const testing_support::ReadOnlyFolder readOnly(shelf);
  // The test is skipped where ReadOnlyFolder could not make the folder unwritable.
  if (!readOnly) GTEST_SKIP() << "no way to make a folder read-only here";
  Loaded = LoadBook(Cards, book, backup);
  // The notice must name the book's folder with a trailing slash, and the data folder where the
  // session's cards will go.
  const std::string notice = SettleLoadedBook(Loaded, book, backup, Cards.Count());
  EXPECT_NE(notice.find("\"" + shelf.string() + "/\", cannot be written"), std::string::npos) << notice;
  EXPECT_NE(notice.find("in a file of their own in \"" + data + "\""), std::string::npos) << notice;

  Cards.Add("new\xFF");
  // The save fails on the read-only folder, and the rescue then lands in the data folder that the
  // start notice announced.
  EXPECT_FALSE(SaveBook(Cards, book, backup, Loaded).Outcome);
  EXPECT_EQ(RescueCards(Cards, book).Value(), data + "book-rescued.abk");
  // On the next start, the notice names that file and the menu path that restores it.
  const std::string next = SettleLoadedBook(Loaded, book, backup, 1);
  EXPECT_NE(next.find("kept in \"" + data +
                      "book-rescued.abk\". To bring them back, click Tools, then Backup / "
                      "Restore, then Restore Address Book, type \"" +
                      data + "book-rescued.abk\" as the file name and open it"),
            std::string::npos)
      << next;
  // What the restore reads from that file: a backup with every card of the session.
  const TBackupContents restored = ReadBackupFile(data + "book-rescued.abk");
  // ReadBackupFile treats the rescue file as a whole book, and its cards match the session's
  // exactly.
  EXPECT_TRUE(restored.IsBook);
  EXPECT_EQ(restored.Cards.Text(), Cards.Text());
}

// The next start names the rescue files the book does not hold: those not older than the book.
TEST_F(BookFile, RescuedCardsAreThoseNotOlderThanTheBook) {
  // Both rescues are made before the book exists, so both are listed. The book is then written,
  // and the two files' times are set ten seconds either side of it.
  Cards.Add("kept\xFF");
  const AnsiString older = RescueCards(Cards, Book()).Value();
  const AnsiString newer = RescueCards(Cards, Book()).Value();
  const std::vector<AnsiString> both = RescuedCardFiles(Book());  // no book yet
  EXPECT_EQ(std::set<AnsiString>(both.begin(), both.end()), (std::set<AnsiString>{older, newer}));
  WriteBytes(Book(), "ABK10\r\n");
  const auto now = std::filesystem::last_write_time(Book());
  std::filesystem::last_write_time(older, now - std::chrono::seconds(10));
  std::filesystem::last_write_time(newer, now + std::chrono::seconds(10));
  // Only the file newer than the book remains in the list; the start notice names it and leaves
  // the older one out.
  EXPECT_EQ(RescuedCardFiles(Book()), std::vector<AnsiString>{newer});
  const std::string notice = SettleLoadedBook(Loaded, Book(), Backup(), 0);
  EXPECT_NE(notice.find(newer), std::string::npos) << notice;
  EXPECT_EQ(notice.find(older), std::string::npos) << notice;
}

// However many rescue files there are, the start's notice names a few and counts the others, so
// that its box fits the screen.
TEST_F(BookFile, ManyRescueFilesAreNamedAFewAndCounted) {
  // With forty rescues, the notice names the first three files returned, then counts the rest as
  // "37 more" (40 - 3), and stays under 600 characters.
  Cards.Add("kept\xFF");
  std::vector<AnsiString> rescues;
  for (int i = 0; i < 40; ++i) rescues.push_back(RescueCards(Cards, Book()).Value());
  const std::string notice = SettleLoadedBook(Loaded, Book(), Backup(), 0);
  EXPECT_NE(notice.find("The cards of 40 earlier sessions"), std::string::npos) << notice;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(notice.find(rescues[i]), std::string::npos) << notice;
  EXPECT_EQ(notice.find(rescues[3]), std::string::npos) << notice;
  EXPECT_NE(notice.find(" and 37 more like them."), std::string::npos) << notice;
  EXPECT_LT(notice.size(), 600U) << notice;
}

// A save killed at any moment leaves the old book or the new one complete, and no temporary file
// once the program has started again.
TEST_F(BookFile, ASaveKilledAtAnyPointLeavesNoTemporaryFileBehind) {
  // 1000 old cards and 150000 new ones, each with a picture name, make the save long enough for
  // the kill to land at different stages.
  TStringList old;
  for (int i = 0; i < 1000; ++i) old.Add(Card(Format("Old %d", i)));
  for (int i = 0; i < 150000; ++i) Cards.Add(Card(Format("New %d", i), "Jane", "face.jpg"));
  const std::string oldBytes = "ABK10\r\n" + old.Text();
  const std::string newBytes = "ABK10\r\n" + Cards.Text();
  // Runs with SetNamedTemporaryFiles off and on, each at delays from 0 to 80 ms, recreating the
  // old book every time.
  for (const bool named : {false, true}) {
    for (const int delayUs : {0, 2000, 5000, 10000, 20000, 40000, 80000}) {
      for (const auto& name : Files()) std::filesystem::remove(Folder.Path / name);
      WriteBytes(Book(), oldBytes);
      // The child does the save and exits with 0 or 1. The parent sends SIGKILL after the delay,
      // which may land before, during or after the save.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        SetNamedTemporaryFiles(named);
        // Source is Book and the other members are false or empty, so the save sees a book that
        // was read normally.
        BookLoad load{BookLoad::TSource::Book, false, false, false, {}};
        const BookSave save = SaveBook(Cards, Book(), Backup(), load);
        // _exit ends the child without running exit handlers inherited from the test process.
        _exit(save.Outcome.ok() ? 0 : 1);
      }
      usleep(static_cast<useconds_t>(delayUs));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      const std::string book = ReadBytes(Book());
      // The book must equal the old bytes or the new bytes exactly, never a mix or a truncated
      // file.
      EXPECT_TRUE(book == oldBytes || book == newBytes) << named << " " << delayUs;
      const auto onlyTheBook = [this] {
        const Names files = Files();
        return std::all_of(files.begin(), files.end(),
                           [](const std::string& n) { return n == "book.abk" || n == "book.bkp"; });
      };
      // Afterwards, every name beside the book other than config must be book.abk or book.bkp.
      RemoveStaleSaveFiles(Book(), Backup());  // as the next start does
      EXPECT_TRUE(onlyTheBook()) << named << " " << delayUs;
    }
  }
}

// Only regular files named after the book or backup file, then a dot, sixteen lowercase hex digits
// and ".tmp", are removed. Uppercase hex, a shorter code, an extra suffix, another book's name and
// a directory are all left in place.
TEST(BookFiles, StaleTemporaryFilesOfThisBookAloneAreRemoved) {
  TempProgramFolder folder;
  const char* stale[] = {"book.abk.0123456789abcdef.tmp", "book.bkp.fedcba9876543210.tmp"};
  const char* others[] = {"book.abk",          "other.abk.0123456789abcdef.tmp",  "book.abk.0123456789ABCDEF.tmp",
                          "book.abk.0123.tmp", "book.abk.0123456789abcdef.tmp.x", "notes.txt"};
  for (const char* name : stale) WriteBytes(folder.Path / name, "partial");
  for (const char* name : others) WriteBytes(folder.Path / name, "keep");
  std::filesystem::create_directory(folder.Path / "book.abk.aaaaaaaaaaaaaaaa.tmp");
  RemoveStaleSaveFiles(folder.File("book.abk"), folder.File("book.bkp"));
  for (const char* name : stale) EXPECT_FALSE(std::filesystem::exists(folder.Path / name)) << name;
  for (const char* name : others) EXPECT_TRUE(std::filesystem::exists(folder.Path / name)) << name;
  EXPECT_TRUE(std::filesystem::exists(folder.Path / "book.abk.aaaaaaaaaaaaaaaa.tmp"));
}

}  // namespace
