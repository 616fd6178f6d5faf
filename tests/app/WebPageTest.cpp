/*
 * Checks the address book's web page. It covers WriteWebPage's bytes for empty and filled books,
 * how values, links and picture names are escaped, the charset the header names for each code
 * page, and ReadCardForPage's reading of one card line. MakeWebPage is checked through a
 * FakeOpener and a replaced print shell verb, including when writing fails under a file size limit
 * and when the page names are symlinks. Two tests run a headless chromium over written pages and
 * are skipped when none is installed. Tests that change the code page set 1252 back at their end.
 */
#include "Unit_Extensions.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QProcess>
#include <QStandardPaths>
#include <csignal>

#include "CardFixtures.h"
#include "CodePage.h"
#include "FakeOpener.h"
#include "Files.h"
#include "Shell.h"
#include "TestSupport.h"

namespace {

using testing_support::FakeOpener;
using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// The exact first bytes of every page under code page 1252; the charset test swaps the charset
// name in it for each other code page.
constexpr std::string_view kHeader =
    "<html><meta charset=\"windows-1252\"><body fbcolor=\"#000000\" bgcolor=\"#FFFFFF\"><hr><center><h2>My Velmora "
    "Address Book</h2></center><hr>"
    "<br><center><table border=0 cellpadding=2 cellspacing=2>\r\n";
constexpr std::string_view kFooter = "</table><center><br><hr></body></html>\r\n";

// Builds a card list from raw lines, which need not hold every field, as the "Solo" line below
// shows.
TStringList Book(std::initializer_list<std::string> lines) {
  TStringList cards;
  for (const std::string& line : lines) cards.Add(line);
  return cards;
}

// Fields not named stay empty, so each card line sets only what its test looks at.
std::string CardLine(std::initializer_list<std::pair<CardField, std::string_view>> fields) {
  CardValues values{};
  for (const auto& [field, value] : fields) values[field] = value;
  return BuildCardLine(values);
}

// Writes the page to page.html in the folder and returns its bytes; a write error fails the test,
// but the file is still read.
std::string PageOf(const TStringList& cards, const TempProgramFolder& folder) {
  const AnsiString file = folder.File("page.html");
  EXPECT_EQ(WriteWebPage(cards, file).Error(), "");
  return ReadBytes(file);
}

TEST(WebPage, EmptyBookIsHeaderEmptyRowAndFooter) {
  TempProgramFolder folder;
  // An empty book still gets one row, telling the reader the book is empty, between header and
  // footer.
  EXPECT_EQ(PageOf({}, folder), std::string(kHeader) + "<tr><td align=center>The Address Book is empty</td></tr>\r\n" +
                                    std::string(kFooter));
}

TEST(WebPage, RowsEscapeEveryValueAndEncodeEveryAddress) {
  TempProgramFolder folder;
  // Each value carries HTML or URL special characters, and the picture name has a space; the notes
  // never appear in the expected page.
  const TStringList cards = Book({
      CardLine({{cfSurname, "<b>Lee</b>"},
                {cfFirstName, "Ann & \"Bo\""},
                {cfCompany, "O'Brien & Co"},
                {cfAddress, "1 Main St"},
                {cfCity, "Town"},
                {cfZip, "123"},
                {cfState, "ST"},
                {cfCountry, "Nowhere"},
                {cfPhone, "555 1234"},
                {cfCellular, "999"},
                {cfEmail, "ann@x.org?cc=evil@y.org"},
                {cfWebsite, "example.org/a b\"><script>"},
                {cfPicture, "ann pic.JPG"},
                {cfNotes, "secret\r\nnote"}}),
      CardLine({{cfSurname, "Zed"}, {cfAddress, "2 Side Rd"}, {cfWebsite, "HTTPS://Z.example"}, {cfPicture, "z.jpeg"}}),
      "Solo\xFF",
  });
  const std::string expected =
      std::string(kHeader) +
      "<tr><td align=center><img width=150 height=160 src=\"images/ann%20pic.JPG\" "
      "alt=\"&lt;b&gt;Lee&lt;/b&gt; Ann &amp; &quot;Bo&quot;\"></td><td align=left><strong>"
      "<a href=\"mailto:ann@x.org%3Fcc%3Devil@y.org\">&lt;b&gt;Lee&lt;/b&gt; Ann &amp; &quot;Bo&quot;</a></strong>"
      "<br>O&#39;Brien &amp; Co<br>1 Main St  &nbsp;&nbsp;(phone: 555 1234)<br>Town 123 ST<br>"
      "<a href=\"http://example.org/a%20b%22%3E%3Cscript%3E\">http://example.org/a b&quot;&gt;&lt;script&gt;</a>"
      "</td></tr>\r\n"
      "<tr><td align=center><img width=150 height=160 src=\"\" alt=\"Zed \"></td><td align=left><strong>Zed </strong>"
      "<br><br>2 Side Rd <br>  <br><a href=\"HTTPS://Z.example\">HTTPS://Z.example</a></td></tr>\r\n"
      "<tr><td align=center><img width=150 height=160 src=\"\" alt=\"Solo \"></td><td align=left><strong>Solo "
      "</strong><br><br> <br>  <br></td></tr>\r\n" +
      std::string(kFooter);
  EXPECT_EQ(PageOf(cards, folder), expected);
}

// The links of the page are those the card's mail and web buttons open.
TEST(WebPage, LinksThatHaveASchemeKeepIt) {
  TempProgramFolder folder;
  const std::string page =
      PageOf(Book({CardLine({{cfSurname, "A"}, {cfEmail, "mailto:a@example.org"}, {cfWebsite, "ftp://x.org/f \"1\""}}),
                   CardLine({{cfSurname, "B"}, {cfWebsite, "javascript:alert(1)"}})}),
             folder);
  EXPECT_NE(page.find("<a href=\"mailto:a@example.org\">A </a>"), std::string::npos) << page;
  EXPECT_NE(page.find("<a href=\"ftp://x.org/f%20%221%22\">ftp://x.org/f &quot;1&quot;</a>"), std::string::npos)
      << page;
  EXPECT_NE(page.find("<a href=\"http://javascript:alert(1)\">http://javascript:alert(1)</a>"), std::string::npos)
      << page;
}

TEST(WebPage, ReadCardForPageTakesTheLastPictureFieldAndTheNotesBreaks) {
  struct Case {
    std::string line;
    std::string surname, name, picture, notes;
  };
  // Per the expectations, a piece after the first name's separator is ignored, @! in the notes
  // becomes <br>, and a .gif last or a lone .jpeg leaves the picture empty.
  const Case cases[] = {
      {"S\xFF"
       "F\xFF",
       "S", "F", "", ""},
      {"S\xFF"
       "F\xFFtrailing",
       "S", "F", "", ""},
      {std::string("S\xFF"
                   "F\xFF") +
           std::string(10, '\xFF') + "a.jpg\xFFn@!m\xFF",
       "S", "F", "images/a.jpg", "n<br>m"},
      {std::string(12, '\xFF') + "a.jpg\xFFn\xFF"
                                 "b.JPG\xFF",
       "", "", "images/b.JPG", "n"},
      {std::string(12, '\xFF') + "a.jpg\xFFn\xFF"
                                 "b.JPG\xFF"
                                 "c.gif\xFF",
       "", "", "", "n"},
      {std::string(12, '\xFF') + "x.jpeg\xFF\xFF", "", "", "", ""},
  };
  // One card is reused across the cases, so a case expecting an empty field also checks that
  // reading replaces what the previous line left.
  TPageCard card;
  for (const Case& c : cases) {
    const TStringList book = Book({c.line});
    ReadCardForPage(book, 0, card);
    EXPECT_EQ(card.SurName, c.surname) << c.line;
    EXPECT_EQ(card.Name, c.name) << c.line;
    EXPECT_EQ(card.Picture, c.picture) << c.line;
    EXPECT_EQ(card.Notes, c.notes) << c.line;
  }
}

TEST(WebPage, ViewOpensIndexAndPrintHandsIndexprnToThePrintVerb) {
  TempProgramFolder folder;
  FakeOpener opener(folder);
  std::vector<std::pair<std::string, int>> printed;
  // This handler answers the print verb by recording the file and show mode instead of printing;
  // the previous handler is kept to be put back.
  const ShellVerbHandler previous = SetShellVerbHandler("print", [&](HWND, std::string_view file, int show) {
    printed.emplace_back(file, show);
    return 42;
  });
  const TStringList cards = Book({testing_support::Card("Lee", "Ann")});
  // false shows the page through the opener and true hands it to the print verb; both write into
  // the folder, as the expected paths show.
  MakeWebPage(cards, false);
  MakeWebPage(cards, true);
  SetShellVerbHandler("print", previous);

  EXPECT_EQ(opener.Opened(1), folder.File("index.html") + "\n");
  ASSERT_EQ(printed.size(), 1U);
  EXPECT_EQ(printed[0], std::make_pair(folder.File("indexprn.html"), int{SW_SHOWNORMAL}));
  EXPECT_NE(ReadBytes(folder.File("index.html")).find("<strong>Lee Ann</strong>"), std::string::npos);
  // Viewing and printing write the same page, only under different names.
  EXPECT_EQ(ReadBytes(folder.File("index.html")), ReadBytes(folder.File("indexprn.html")));
}

TEST(WebPage, FailedWriteKeepsThePreviousPageAndAsksNoShell) {
  TempProgramFolder folder;
  WriteBytes(folder.File("indexprn.html"), "previous page");
  int printed = 0;
  const ShellVerbHandler previous = SetShellVerbHandler("print", [&](HWND, std::string_view, int) {
    ++printed;
    return 42;
  });
  TStringList cards;
  // Two hundred cards make a page well beyond the 4 KiB limit set below.
  for (int i = 0; i < 200; ++i) cards.Add(testing_support::Card("Surname" + std::to_string(i), "First"));

  // Files may grow to 4 KiB only, so the page's writes fail part-way.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
  // process.
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const TOutcome written = WriteWebPage(cards, folder.File("indexprn.html"));
  MakeWebPage(cards, true);
  // The limit and signal handler are put back before any check, so the test's own output and later
  // tests can write freely.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  SetShellVerbHandler("print", previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(ReadBytes(folder.File("indexprn.html")), "previous page");
  // No partial or temporary file is left beside the old page.
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path))
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "indexprn.html") << entry.path();
}

TEST(WebPage, APageNamedAsALinkReplacesTheLinkAndNeverWritesThroughIt) {
  TempProgramFolder folder;
  const auto program = folder.Path / "program";
  std::filesystem::create_directory(program);
  // Pages are written to this program subfolder, where both page names are symlinks to a file
  // outside it.
  SetProgramFolder(program.string() + "/");
  WriteBytes(folder.Path / "victim.txt", "someone else's file");
  for (const char* page : {"index.html", "indexprn.html"})
    std::filesystem::create_symlink(folder.Path / "victim.txt", program / page);
  FakeOpener opener(folder);
  std::vector<std::string> printed;
  const ShellVerbHandler previous = SetShellVerbHandler("print", [&](HWND, std::string_view file, int) {
    printed.emplace_back(file);
    return 42;
  });
  const TStringList cards = Book({testing_support::Card("Lee", "Ann")});
  MakeWebPage(cards, false);
  MakeWebPage(cards, true);
  SetShellVerbHandler("print", previous);

  // The linked file is unchanged. Each page is now a regular file holding the new page, and the
  // opener and the print verb were given its path in the program folder.
  EXPECT_EQ(ReadBytes(folder.Path / "victim.txt"), "someone else's file");
  for (const char* page : {"index.html", "indexprn.html"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(program / page)) << page;
    EXPECT_NE(ReadBytes(program / page).find("<strong>Lee Ann</strong>"), std::string::npos) << page;
  }
  EXPECT_EQ(opener.Opened(1), (program / "index.html").string() + "\n");
  EXPECT_EQ(printed, std::vector<std::string>{(program / "indexprn.html").string()});
}

// The header names the character set of the code page that the page's bytes are in.
TEST(WebPage, TheHeaderNamesTheCodePagesCharacterSet) {
  const std::pair<unsigned, std::string_view> charsets[] = {
      {1252, "windows-1252"}, {1253, "windows-1253"}, {1251, "windows-1251"}, {932, "windows-31j"}};
  TempProgramFolder folder;
  for (const auto& [codePage, charset] : charsets) {
    SetAnsiCodePage(codePage);
    std::string header(kHeader);
    // "windows-1252" is 12 characters, the span replaced with the code page's charset name; code
    // page 932 is expected as windows-31j.
    header.replace(header.find("windows-1252"), 12, charset);
    // Only the header's length is compared, since the empty-book row follows it.
    EXPECT_EQ(PageOf({}, folder).substr(0, header.size()), header) << codePage;
  }
  SetAnsiCodePage(1252);
}

// A picture's src names its file as the images folder holds it: the bytes of its name on disk,
// percent-escaped, whether or not the code page can hold the name, and in the case the disk has.
TEST(WebPage, APicturesSrcIsItsFileNameOnDiskPercentEscaped) {
  struct Case {
    const char* onDisk;  // UTF-8, as the file system holds it
    const char* stored;  // the card's picture field, in the code page; nullptr: as the picture list reads it
    const char* src;
  };
  // Under both code pages, the src is the on-disk UTF-8 name percent-escaped: a space becomes %20,
  // & is entity-escaped, and a % becomes %25, so a%20b.jpg gives a%2520b.jpg. The Café card stores
  // its name in another letter case, and the src takes the file's case.
  const Case cases[] = {
      {"Zo\u00eb \u6771\u4eac.jpg", nullptr, "images/Zo%C3%AB%20%E6%9D%B1%E4%BA%AC.jpg"},
      {"Zo\u00eb.jpg", nullptr, "images/Zo%C3%AB.jpg"},
      {"Caf\u00e9 & co.JPG", "caf\xC9 & CO.jpg", "images/Caf%C3%A9%20&amp;%20co.JPG"},
      {"a%20b.jpg", nullptr, "images/a%2520b.jpg"},
  };
  for (const unsigned codePage : {1252u, 1253u}) {
    SetAnsiCodePage(codePage);
    TempProgramFolder folder;
    std::filesystem::create_directory(folder.Path / "images");
    TStringList cards;
    for (const Case& c : cases) {
      const std::filesystem::path file = folder.Path / "images" / c.onDisk;
      WriteBytes(file, "picture");
      // A case with stored null puts the on-disk name on the card as NativeToAnsi converts it
      // under the current code page.
      cards.Add(CardLine({{cfSurname, "Lee"}, {cfPicture, c.stored ? c.stored : NativeToAnsi(file.filename())}}));
    }
    // No file has this name, so the same stored byte reads as a different letter under 1252 and
    // 1253, giving the two escapes checked below.
    cards.Add(CardLine({{cfSurname, "Lee"}, {cfPicture, "gone \xE9.jpg"}}));  // missing: as the code page reads it
    const std::string page = PageOf(cards, folder);
    for (const Case& c : cases) {
      if (codePage == 1253 && c.stored) continue;  // the stored name is a Western one
      EXPECT_NE(page.find(std::string("src=\"") + c.src + "\""), std::string::npos) << codePage << " " << c.src;
    }
    EXPECT_NE(page.find(codePage == 1252 ? "src=\"images/gone%20%C3%A9.jpg\"" : "src=\"images/gone%20%CE%B9.jpg\""),
              std::string::npos)
        << codePage;
  }
  SetAnsiCodePage(1252);
}

// The browser found first on PATH, or "" when none is installed.
QString Browser() {
  // chromium is tried before chromium-browser.
  for (const char* name : {"chromium", "chromium-browser"})
    if (QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty()) return path;
  return {};
}

// The page's document as a headless browser has read it, in UTF-8; the browser runs in locale.
std::string RenderedDom(const QString& browser, const std::string& file, const char* locale) {
  // Each run gets a fresh profile folder, so no earlier run's browser state reaches this one.
  const TempProgramFolder profile;
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
  // LC_ALL overrides every other locale variable, so the browser runs in the given locale whatever
  // the test's environment holds.
  environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(browser, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                          QStringLiteral("--user-data-dir=") + QString::fromStdString(profile.Path.string()),
                          QStringLiteral("--dump-dom"), QStringLiteral("file://") + QString::fromStdString(file)});
  // After 60 seconds the browser is killed and the test fails, but whatever it printed is still
  // returned.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "the browser did not finish";
  }
  return process.readAllStandardOutput().toStdString();
}

// A Western and a Greek user's pages, each shown by a browser in either locale, read as the cards
// hold them: few non-ASCII letters leave a browser nothing to guess the code page from.
TEST(WebPage, ABrowserShowsTheCardsTextInEitherCodePage) {
  const QString browser = Browser();
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium installed";
  struct Book {
    unsigned codePage;
    std::vector<std::array<const char*, 4>> cards;  // surname, first name, company, city in UTF-8
  };
  // Each book's only non-ASCII text is one surname, so the browser must read that name by the
  // header's charset.
  const Book books[] = {
      {1252, {{"Smith", "John", "Acme", "London"}, {"Zo\u00eb", "Ann", "", ""}}},
      {1253, {{"Smith", "John", "Acme", "London"}, {"\u03a9\u03bc\u03ad\u03b3\u03b1", "Ann", "", ""}}},
  };
  TempProgramFolder folder;
  for (const Book& book : books) {
    SetAnsiCodePage(book.codePage);
    TStringList cards;
    for (const auto& card : book.cards) {
      std::array<AnsiString, 4> bytes;
      // Each UTF-8 value is converted to the book's code page, and value() takes the result; each
      // name here is one its own code page can hold.
      for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = QStringToAnsi(QString::fromUtf8(card[k])).value();
      cards.Add(CardLine({{cfSurname, bytes[0]}, {cfFirstName, bytes[1]}, {cfCompany, bytes[2]}, {cfCity, bytes[3]}}));
    }
    const std::string file = folder.File("page" + std::to_string(book.codePage) + ".html");
    ASSERT_EQ(WriteWebPage(cards, file).Error(), "");
    for (const char* locale : {"C.UTF-8", "el_GR.UTF-8"}) {
      const std::string dom = RenderedDom(browser, file, locale);
      for (const auto& [surname, first, company, city] : book.cards) {
        // With no address, zip or state, the row keeps the spaces between its breaks, and the
        // dumped document gives the letters back in UTF-8.
        const std::string row =
            std::string("<strong>") + surname + " " + first + "</strong><br>" + company + "<br> <br>" + city + "  <br>";
        EXPECT_NE(dom.find(row), std::string::npos) << book.codePage << " in " << locale << ": " << row << "\n" << dom;
      }
    }
  }
  SetAnsiCodePage(1252);
}

// A browser opening the page shows a picture whose name the code page cannot hold: a script added
// after the page's own lines marks the document once the pictures have loaded.
TEST(WebPage, ABrowserShowsAPictureNamedOutsideTheCodePage) {
  const QString browser = Browser();
  if (browser.isEmpty()) GTEST_SKIP() << "no chromium installed";
  TempProgramFolder folder;
  std::filesystem::create_directory(folder.Path / "images");
  const std::filesystem::path picture = folder.Path / "images" / "Zo\u00eb \u6771\u4eac.jpg";
  // The star.jpg picture from the test data's images folder is copied under a name with ë and Han
  // letters.
  std::filesystem::copy_file(std::filesystem::path(VAB_TEST_DATA).parent_path().parent_path() / "images" / "star.jpg",
                             picture);
  const TStringList cards = Book({CardLine({{cfSurname, "Lee"}, {cfPicture, NativeToAnsi(picture.filename())}})});
  const AnsiString page = folder.File("index.html");
  ASSERT_EQ(WriteWebPage(cards, page).Error(), "");
  const std::string checked = folder.File("checked.html");
  // The script marks the body "shown" only when every image has completed loading with a nonzero
  // natural width, and "broken" otherwise.
  WriteBytes(checked, ReadBytes(page) +
                          "<script>window.addEventListener('load', () => { const shown = [...document.images].every("
                          "(i) => i.complete && i.naturalWidth > 0); document.body.setAttribute('data-pictures', shown "
                          "? 'shown' : 'broken'); });</script>\r\n");
  const std::string dom = RenderedDom(browser, checked, "C.UTF-8");
  EXPECT_NE(dom.find("data-pictures=\"shown\""), std::string::npos) << dom;
}

}  // namespace
