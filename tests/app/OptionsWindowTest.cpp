/*
 * Tests of the tools and options window reached from the address book's main window, driven
 * through real widgets and key presses: the sound switch, sort, backup and restore, the list view,
 * export, the web pages, the visit button and the vCard contacts import. The OptionsWindow fixture
 * swaps in its own message box and file dialog handlers in SetUp. Each box text is recorded in
 * Shown and answered from Answers, and each dialog request is recorded in Dialogs and answered
 * with NextFile. TearDown puts the earlier handlers back after the window is gone. Start writes
 * the book and shows the main window; Tools opens the options window modally, and Import nests the
 * import window's modal driver inside the options window's. A fake dispatch server registered
 * under the mail client's ProgID lets the last tests make the import fail, or watch it while it
 * runs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

#include "Application.h"
#include "CardBook.h"
#include "CodePage.h"
#include "ContactsServer.h"
#include "Dialogs.h"
#include "FakeOpener.h"
#include "Form_Export.h"
#include "Form_Grid.h"
#include "Form_Options.h"
#include "Form_Outlook.h"
#include "Menus.h"
#include "RegLib.h"
#include "Shell.h"
#include "Sound.h"
#include "TestSupport.h"
#include "Unit_Main.h"
#include "UserInput.h"
#include "VXCtrls.h"
#include "WindowFixtures.h"
#include "ui_Form_Options.h"
#include "ui_Form_Outlook.h"
#include "ui_Unit_Main.h"

namespace {

using testing_support::Card;
using testing_support::ChooseFromMenu;
using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::UserClick;
using testing_support::WriteBytes;

// Reads the named file from the vcard folder under the test data directory as raw bytes, so
// fixtures can be joined or cut short before they are written out.
std::string Fixture(const char* name) {
  return ReadBytes(std::filesystem::path(VAB_TEST_DATA) / "vcard" / name);
}

// A card line from its first fields in field order; the rest empty.
std::string Full(std::initializer_list<std::string_view> fields) {
  // Value-initialised, so every field not given stays empty; the k-th given field fills slot k,
  // e.g. Full({"Ann", "", "Acme"}) fills the first and third fields and leaves the second and all
  // later ones empty.
  CardValues values{};
  std::size_t k = 0;
  for (std::string_view field : fields) values[k++] = field;
  return BuildCardLine(values);
}

// Copies the list into a vector so that gtest can compare whole books at once and print them when
// they differ.
std::vector<std::string> Lines(const TStringList& cards) {
  return {cards.begin(), cards.end()};
}

// The shared modal-window driver, with a context of its own.
template <class TWindow>
TWindow* Modal(const std::function<void()>& open, const std::function<void(TWindow&)>& drive) {
  // A local, so it is destroyed as soon as DriveModal returns and nothing outlives the call
  // through it.
  QObject context;
  // Yields the window that open caused to be shown, after drive has run on it, or nullptr when
  // none opened, as with the list view of an empty book.
  return testing_support::DriveModal<TWindow>(&context, open, drive);
}

// The main window over a program folder with a book of three cards; the message boxes answer as
// Answers says (OK by default) and the file dialogs with NextFile.
class OptionsWindow : public testing::Test {
 protected:
  void SetUp() override {
    // Set before any window is made, so that no window created in the test ever sees another sound
    // device.
    SetSoundDevice("null");
    // Every box is recorded, then answered from the front of Answers, one answer per box in the
    // order shown; once Answers is empty every box gets IDOK. E.g. Answers = {IDOK, IDCANCEL}
    // answers the first box OK, the second Cancel and any third OK. The handler it replaces is
    // kept for TearDown.
    PreviousBoxes = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
      Shown.push_back(request.Text);
      if (Answers.empty()) return static_cast<int>(IDOK);
      const int answer = Answers.front();
      Answers.erase(Answers.begin());
      return answer;
    });
    // Each request is kept so that tests can check Save, FileName, Filter, DefaultExt and
    // InitialDir; the answer is NextFile, and an empty optional answers as a cancelled dialog.
    PreviousDialogs = SetOpenDialogHandler([this](const OpenDialogRequest& request) {
      Dialogs.push_back(request);
      return NextFile;
    });
    // Done in every test, before any window exists; tests that need a failing or slow server
    // register a fake one later, under the mail client's ProgID.
    RegisterContactsServer();
  }
  void TearDown() override {
    // The window goes first, so that it is destroyed while the fixture's handlers are still the
    // ones installed.
    Window.reset();
    SetMessageBoxHandler(std::move(PreviousBoxes));
    SetOpenDialogHandler(std::move(PreviousDialogs));
  }

  // The default book is Cid, Ann, Bob in that order, so one click on Next shows Ann at index 1.
  // The book is written before the window is made, so the window finds it when it starts.
  void Start(const std::vector<std::string>& cards = {Card("Cid"), Card("Ann"), Card("Bob")}) {
    testing_support::WriteBook(Folder.Path / "AddressBook.abk", cards);
    Window = std::make_unique<TForm_Main>();
    ASSERT_TRUE(testing_support::ShowActive(*Window, {150, 100}));
  }

  TFormOptions* Tools(const std::function<void(TFormOptions&)>& drive) {
    // Opens the options window the way the user does, with a click on the main window's Tools
    // button; returns nullptr when it did not open.
    return Modal<TFormOptions>([this] { UserClick(Ui().Button_Tools); }, drive);
  }
  // Opens the import window from the options window and drives it.
  TFormOutlook* Import(const std::function<void(TFormOutlook&)>& drive) {
    // Stays nullptr when the import window does not show. The import window opens while the
    // options window is still running modally, from the first item of pmImpExp; the second item is
    // the export.
    TFormOutlook* opened = nullptr;
    Tools([&](TFormOptions& options) {
      opened = Modal<TFormOutlook>(
          [&] { ChooseFromMenu(options.Controls().VxBtnImpExp, options.pmImpExp->Items(0)->Action()); }, drive);
    });
    return opened;
  }
  // Lets go of the contacts server, as Cancel does, so that the next import asks for a file again.
  void LetGoOfTheServer() {
    // Tests that loop over several files call this before each one, so that every file is chosen
    // in a new dialog instead of the figures of the earlier connection being shown again.
    Import([](TFormOutlook& w) { UserClick(w.Controls().BtnCancel); });
  }
  void UseVCard(const std::string& data) {
    // Always the same name, so each call overwrites the file written by the one before.
    WriteBytes(Folder.Path / "contacts.vcf", data);
    NextFile = Folder.File("contacts.vcf");
  }

  Ui::TForm_Main& Ui() { return Window->Controls(); }

  // The temporary program folder in which the book, backups, pages and vCard files are written.
  TempProgramFolder Folder;
  std::unique_ptr<TForm_Main> Window;
  // The text of every message box, in the order the boxes were shown.
  std::vector<AnsiString> Shown;
  // Answers still to give, taken from the front; an empty list answers IDOK.
  std::vector<int> Answers;
  std::vector<OpenDialogRequest> Dialogs;
  // The file every file dialog answers with; reset, it answers as if the user cancelled.
  std::optional<AnsiString> NextFile;
  // The handlers that SetUp replaced, put back by TearDown.
  MessageBoxHandler PreviousBoxes;
  OpenDialogHandler PreviousDialogs;
};

int StoredPlaySounds() {
  TRegLib settings;
  return settings.ReadInteger(kSettingsKey, "PlaySounds", -7, false);
}

TEST_F(OptionsWindow, ToolsStoresTheCardOpensBesideTheMainWindowAndShowsTheCardAfresh) {
  Start();
  // The card on view is now Ann's, at index 1; the company is typed but nothing stores it yet.
  UserClick(Ui().Button_Next);
  QTest::keyClicks(Ui().Edit_Company, QStringLiteral("Acme"));
  // Alt+T opens the options window just as the Tools button does.
  TFormOptions* options = Modal<TFormOptions>(
      [this] { QTest::keyClick(Window.get(), Qt::Key_T, Qt::AltModifier); },
      [&](TFormOptions& w) {
        EXPECT_EQ(Window->Cards[1], Full({"Ann", "", "Acme"}));  // stored before the window opened
        const QPoint client = Window->mapToGlobal(QPoint(0, 0));
        const QPoint tools = Ui().Button_Tools->mapToGlobal(QPoint(0, 0));
        // The window sits 48 pixels right of the main window's client origin and a quarter of the
        // Tools button's height below that button's top; e.g. with the client at x = 150 and a
        // 24-pixel button at y = 400 it opens at (198, 406).
        EXPECT_EQ(w.pos(), QPoint(client.x() + 48, tools.y() + Ui().Button_Tools->height() / 4));
        EXPECT_EQ(w.size(), QSize(388, 328));
        EXPECT_EQ(w.Controls().Label4->text(), QStringLiteral("Velmora Address Book - Tools & Options"));
        // Changed while the options window is open; once it closes the card is shown afresh from
        // the book, so the edit shows Ann again and the book is not marked modified.
        Ui().Edit_SurName->setText(QStringLiteral("changed on view"));
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
      });
  ASSERT_NE(options, nullptr);
  // The pointer the driver returns is the same window that the global FormOptions points at.
  EXPECT_EQ(options, FormOptions);
  EXPECT_EQ(Ui().Edit_SurName->text(), QStringLiteral("Ann"));
  EXPECT_FALSE(Window->Modified);
}

TEST_F(OptionsWindow, SoundSwitchFollowsTheStoredValueActsAtOnceAndIsStoredAtClose) {
  {
    TRegLib settings;
    // A stored value that is neither 0 nor 1: the main window then starts with sounds off, the
    // check box shows checked, and closing the window stores 0.
    settings.WriteInteger(kSettingsKey, "PlaySounds", 2);
  }
  Start();
  EXPECT_FALSE(Window->SoundsOn);
  Tools([&](TFormOptions& w) { EXPECT_TRUE(w.Controls().CheckSound->isChecked()); });
  EXPECT_EQ(StoredPlaySounds(), 0);

  Tools([&](TFormOptions& w) {
    // Each click flips SoundsOn at once; the value stored at close follows SoundsOn, whether the
    // window is closed with VxBtnClose or with Esc.
    QTest::mouseClick(w.Controls().CheckSound, Qt::LeftButton);
    EXPECT_TRUE(Window->SoundsOn);  // at once
    UserClick(w.Controls().VxBtnClose);
  });
  EXPECT_EQ(StoredPlaySounds(), 1);

  Tools([&](TFormOptions& w) {
    QTest::mouseClick(w.Controls().CheckSound, Qt::LeftButton);
    EXPECT_FALSE(Window->SoundsOn);
    QTest::keyClick(&w, Qt::Key_Escape);
  });
  EXPECT_EQ(StoredPlaySounds(), 0);
  EXPECT_FALSE(Window->SoundsOn);
}

TEST_F(OptionsWindow, SortKeepsTheIndexGreysItsCaptionUntilTheNextOpening) {
  Start({Card("Smithson", "Al"), Card("smith", "Zoe"), Card("Smith", "Adam")});
  // Before the sort, index 1 holds Card("smith", "Zoe").
  UserClick(Ui().Button_Next);  // index 1
  Tools([&](TFormOptions& w) {
    // The caption's colour before the sort, which it has again at the next opening.
    EXPECT_EQ(w.Controls().VxBtnSort->Font().Color, static_cast<TColor>(0xE6FFFD));
    UserClick(w.Controls().VxBtnSort);
    EXPECT_EQ(w.Controls().VxBtnSort->Font().Color, static_cast<TColor>(0xC0C0C0));
  });
  // CurrentCard keeps its value through the sort, and the fields show the card that now sits at
  // that index.
  EXPECT_EQ(Lines(Window->Cards),
            (std::vector<std::string>{Card("Smith", "Adam"), Card("smith", "Zoe"), Card("Smithson", "Al")}));
  EXPECT_EQ(Window->CurrentCard, 1);
  EXPECT_EQ(Ui().Edit_Name->text(), QStringLiteral("Zoe"));
  Tools([&](TFormOptions& w) { EXPECT_EQ(w.Controls().VxBtnSort->Font().Color, static_cast<TColor>(0xE6FFFD)); });
}

TEST_F(OptionsWindow, BackupWritesTheBookWhereTheUserSaysAndReportsWhatFails) {
  Start();
  NextFile = Folder.File("saved.bkp");
  // The first item of pmBackup is the backup; the second is the restore.
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(0)->Action()); });
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_TRUE(Dialogs[0].Save);
  EXPECT_EQ(Dialogs[0].FileName, "Address Book Backup");
  EXPECT_EQ(Dialogs[0].Filter, "Address Book Backup|*.bkp");
  EXPECT_EQ(Dialogs[0].DefaultExt, "bkp");  // the dialog adds it, and asks before overwriting
  EXPECT_EQ(Dialogs[0].InitialDir, Folder.Path.string() + "/");
  // The backup is the header line ABK10 followed by each card in the book's order, every line
  // ending in CRLF.
  EXPECT_EQ(ReadBytes(Folder.Path / "saved.bkp"),
            "ABK10\r\n" + Card("Cid") + "\r\n" + Card("Ann") + "\r\n" + Card("Bob") + "\r\n");

  const std::vector<std::string> before = Lines(Window->Cards);
  // Each of these targets fails with exactly one box and leaves the book as it was: a folder that
  // does not exist, the book's own file, and the book's name with the backup extension.
  for (const char* target : {"missing/x.bkp", "AddressBook.abk", "AddressBook.bkp"}) {
    Shown.clear();
    NextFile = Folder.File(target);
    Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(0)->Action()); });
    EXPECT_EQ(Shown.size(), 1u) << target;
    EXPECT_EQ(Lines(Window->Cards), before);
  }
  // The last target is refused as the book's own file, and no file of that name is created.
  EXPECT_NE(Shown.back().find("own file"), AnsiString::npos);
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "AddressBook.bkp"));

  Shown.clear();
  NextFile.reset();  // cancelled
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(0)->Action()); });
  // A cancelled dialog shows no box at all.
  EXPECT_TRUE(Shown.empty());
}

TEST_F(OptionsWindow, RestoreReplacesTheBookInMemoryAndAsksBeforeTakingANonBook) {
  Start();
  UserClick(Ui().Button_Next);
  UserClick(Ui().Button_Next);  // index 2
  WriteBytes(Folder.Path / "one.bkp", "ABK10\r\n" + Card("Zed") + "\r\n");
  NextFile = Folder.File("one.bkp");
  // The restore asks with an open dialog, not a save dialog, and takes the one card without any
  // box.
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  EXPECT_FALSE(Dialogs.back().Save);
  EXPECT_EQ(Lines(Window->Cards), std::vector<std::string>{Card("Zed")});
  EXPECT_TRUE(Shown.empty());
  // The index stays past the shorter book: the fields keep what they showed.
  EXPECT_EQ(Window->CurrentCard, 2);
  EXPECT_EQ(Ui().Label_CardNo->text(), QStringLiteral("Card 3 of 2"));
  EXPECT_EQ(ReadBytes(Folder.Path / "AddressBook.abk").find("Zed"), std::string::npos);  // not saved yet

  // Without the backup header the restore asks first; answered No, the book is kept.
  WriteBytes(Folder.Path / "list.csv", "Name;Phone\nDoe;555\nRoe;556\n");
  NextFile = Folder.File("list.csv");
  Answers = {IDNO};
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("not an address book backup"), AnsiString::npos);
  EXPECT_EQ(Lines(Window->Cards), std::vector<std::string>{Card("Zed")});

  Answers = {IDYES};
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  // Answered Yes, the first line is skipped, as the header's place would be, whatever it holds,
  // and each later line becomes a card exactly as written.
  EXPECT_EQ(Lines(Window->Cards), (std::vector<std::string>{"Doe;555", "Roe;556"}));

  Shown.clear();
  // A file that does not exist gives one box and leaves the book as it was.
  NextFile = Folder.File("gone.bkp");
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Lines(Window->Cards), (std::vector<std::string>{"Doe;555", "Roe;556"}));
}

// A file that is not a whole backup (not one at all, or cut short) is restored only when the user
// says Yes in the real box; Return and Esc keep the book.
TEST_F(OptionsWindow, RestoreOfANonBackupKeepsTheBookOnReturnAndEsc) {
  Start();
  // From here on the boxes are real QMessageBox windows, not the recording handler, so Shown stays
  // empty and each box is read and answered through its widgets.
  InstallWidgetMessageBoxes();
  // Replaced without recording, so Dialogs is not filled; TearDown still restores the handler kept
  // in SetUp.
  SetOpenDialogHandler([this](const OpenDialogRequest&) { return NextFile; });
  const std::vector<std::string> book = Lines(Window->Cards);
  // Four files the restore does not take as whole backups: an image, an empty file, one whose last
  // card has no line end, and one whose last card the restore reports as cut short.
  testing_support::WriteJpeg(Folder.Path / "photo.bkp", 8, 8, qRgb(200, 10, 10));
  WriteBytes(Folder.Path / "empty.bkp", "");
  WriteBytes(Folder.Path / "no line end.bkp", "ABK10\r\n" + Card("Zed") + "\r\n" + Card("Yu"));
  WriteBytes(Folder.Path / "short card.bkp", "ABK10\r\n" + Card("Zed") + "\r\nYu\xFFKa\xFF\r\n");
  // Restores file and answers the box the restore shows by pressing key where the focus is; the
  // text of the box, or "" when none showed.
  const auto restore = [&](const char* file, const std::function<void(QMessageBox&)>& answer) {
    NextFile = Folder.File(file);
    AnsiString shown;
    const auto watch = testing_support::OnMessageBox([&](QMessageBox& box) {
      shown = QStringToAnsi(box.text()).value_or("?");
      // No is the default button, so Return taken at the focus widget answers No, just as Esc
      // does.
      EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No)) << file;
      answer(box);
    });
    Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
    return shown;
  };
  const auto press = [](Qt::Key key) {
    // Presses the key where the focus is, or on the box itself when no widget in it has the focus.
    return [key](QMessageBox& box) { QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, key); };
  };
  for (const char* file : {"photo.bkp", "empty.bkp", "no line end.bkp", "short card.bkp"}) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      const AnsiString shown = restore(file, press(key));
      EXPECT_NE(shown.find(Format("\"%s\" is not an address book backup: ", file)), AnsiString::npos) << shown;
      EXPECT_NE(shown.find("Restore it all the same?"), AnsiString::npos) << shown;
      EXPECT_EQ(Lines(Window->Cards), book) << file << " " << key;
    }
  }
  EXPECT_NE(restore("short card.bkp", press(Qt::Key_Return)).find("its last card is cut short, so the file is damaged"),
            AnsiString::npos);
  // Only a mouse click on Yes restores the damaged file, and the short last card is then kept as
  // its line.
  restore("short card.bkp", [](QMessageBox& box) { QTest::mouseClick(box.button(QMessageBox::Yes), Qt::LeftButton); });
  EXPECT_EQ(Lines(Window->Cards), (std::vector<std::string>{Card("Zed"), "Yu\xFFKa\xFF"}));
}

// A large book is mapped from its file. A restore gives the book's pages back before it reads the
// backup, so that the two are not in memory together; a restore that does not go ahead (a damaged
// backup answered No, a file that cannot be read) keeps every card as it was, read from the book
// file again.
TEST_F(OptionsWindow, ARestoreThatDoesNotGoAheadKeepsALargeBookWhole) {
  std::vector<std::string> cards;
  // Cards are added until the lines plus their CRLF reach 2 << 20 = 2,097,152 bytes, enough for
  // the book to be mapped from its file.
  for (std::size_t i = 0, bytes = 0; bytes < (std::size_t{2} << 20); ++i) {
    cards.push_back(Card("Name" + std::to_string(i), "First"));
    bytes += cards.back().size() + 2;
  }
  Start(cards);
  const std::vector<std::string> book = Lines(Window->Cards);
  ASSERT_EQ(book.size(), cards.size());
  // Some of the mapped book is resident before the restore begins.
  ASSERT_GT(testing_support::ResidentBytesOfMapping(Window->Cards[0].data()), 0);
  std::string damaged = "ABK10\r\n";
  for (const std::string& card : cards) damaged += card + "\r\n";
  WriteBytes(Folder.Path / "damaged.bkp", damaged + "Cut");
  long long bookResidentAtTheQuestion = -1;
  // Replaced so that residency is sampled at the moment the question is asked; the answer is
  // always No.
  const MessageBoxHandler fixtureBoxes = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
    Shown.push_back(request.Text);
    bookResidentAtTheQuestion = testing_support::ResidentBytesOfMapping(Window->Cards[0].data());
    return static_cast<int>(IDNO);
  });
  NextFile = Folder.File("damaged.bkp");
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  // The fixture's recording handler goes back, so TearDown restores the original one as usual.
  SetMessageBoxHandler(fixtureBoxes);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("its last card is cut short"), AnsiString::npos);
  // Zero resident bytes at the question means the book's pages were given back before the backup
  // was read.
  EXPECT_EQ(bookResidentAtTheQuestion, 0);
  // Compared with EXPECT_TRUE, so a failure does not print two books of some two megabytes each.
  EXPECT_TRUE(Lines(Window->Cards) == book);

  Shown.clear();
  NextFile = Folder.File("gone.bkp");
  Tools([&](TFormOptions& w) { ChooseFromMenu(w.Controls().VxBtnBackup, w.pmBackup->Items(1)->Action()); });
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_TRUE(Lines(Window->Cards) == book);
}

TEST_F(OptionsWindow, ListViewExportAndWebPageLaunchers) {
  // An empty book: the list view does not open and one box says why.
  Start({});
  Tools([&](TFormOptions& w) {
    EXPECT_EQ(Modal<TFormGrid>([&] { UserClick(w.Controls().VxSpeedButton1); }, [](TFormGrid&) {}), nullptr);
  });
  EXPECT_EQ(Shown, std::vector<AnsiString>{"Your Address Book is Empty - ZuruVavad is not available"});

  // Destroyed before Start, so that the new main window reads the three-card book afresh.
  Window.reset();
  Start();
  Tools([&](TFormOptions& w) {
    TFormGrid* grid = Modal<TFormGrid>([&] { UserClick(w.Controls().VxSpeedButton1); },
                                       [&](TFormGrid& g) { EXPECT_EQ(g.Opener, &w); });
    EXPECT_NE(grid, nullptr);
    EXPECT_NE(Modal<TFormExport>([&] { ChooseFromMenu(w.Controls().VxBtnImpExp, w.pmImpExp->Items(1)->Action()); },
                                 [](TFormExport&) {}),
              nullptr);
    // The print verb goes to this handler instead of the shell, and is cleared before the window
    // closes.
    SetShellVerbHandler("print", [](HWND, std::string_view, int) { return 42; });
    ChooseFromMenu(w.Controls().VxBtnHTML, w.PopupMenuExport->Items(1)->Action());
    SetShellVerbHandler("print", {});
  });
  // The page written for printing holds the cards.
  EXPECT_NE(ReadBytes(Folder.Path / "indexprn.html").find("Ann"), std::string::npos);
}

// A book named as the page is refused as its destination: the box says so, the book stays as it
// was and the page is neither viewed nor printed; the other page is written and handed on as usual.
TEST_F(OptionsWindow, TheWebPageIsNeverWrittenOverTheBook) {
  const testing_support::FakeOpener opener(Folder);
  std::vector<std::string> printed;
  // Records the file name of each page printed; the handler in place before is restored at the
  // end.
  const ShellVerbHandler previousPrint = SetShellVerbHandler("print", [&printed](HWND, std::string_view file, int) {
    printed.push_back(std::filesystem::path(std::string(file)).filename().string());
    return 42;
  });
  const struct {
    const char* book;
    bool print;  // which page has the book's name
  } cases[] = {{"index.html", false}, {"indexprn.html", true}, {"INDEX.Html", false}};
  for (const auto& c : cases) {
    // Each case starts with a new window, which reads the book setting written just below.
    Window.reset();
    // Pages and .hbkp files left by the case before are removed, so each case checks only what it
    // wrote.
    for (const char* file : {"index.html", "indexprn.html", "index.hbkp", "indexprn.hbkp"})
      std::filesystem::remove(Folder.Path / file);
    Shown.clear();
    printed.clear();
    {
      TRegLib settings;
      settings.WriteString(kSettingsKey, "AddressBook", c.book);
    }
    testing_support::WriteBook(Folder.Path / c.book, {Card("Cid"), Card("Ann")});
    const std::string before = ReadBytes(Folder.Path / c.book);
    Window = std::make_unique<TForm_Main>();
    ASSERT_TRUE(testing_support::ShowActive(*Window, {150, 100}));
    Tools([&](TFormOptions& w) {
      // First the page that has the book's name, then the other; only the first gives the box.
      ChooseFromMenu(w.Controls().VxBtnHTML, w.PopupMenuExport->Items(c.print ? 1 : 0)->Action());
      ChooseFromMenu(w.Controls().VxBtnHTML, w.PopupMenuExport->Items(c.print ? 0 : 1)->Action());
    });
    const std::string page = (Folder.Path / (c.print ? "indexprn.html" : "index.html")).string();
    const char* other = c.print ? "index.html" : "indexprn.html";
    EXPECT_EQ(Shown, std::vector<AnsiString>{Format("\"%s\" is the address book's own file, which the program "
                                                    "rewrites when it ends. The web page is not written over it.",
                                                    page.c_str())})
        << c.book;
    EXPECT_EQ(ReadBytes(Folder.Path / c.book), before) << c.book;
    EXPECT_NE(ReadBytes(Folder.Path / other).find("Ann"), std::string::npos) << c.book;
    // When the print page is the book, nothing is printed; otherwise the print page is the other
    // page and it is printed.
    EXPECT_EQ(printed, c.print ? std::vector<std::string>{} : std::vector<std::string>{other}) << c.book;
  }
  // Only the page that was not the book was viewed.
  EXPECT_EQ(opener.Opened(2), (Folder.Path / "index.html").string() + "\n");
  SetShellVerbHandler("print", previousPrint);
}

TEST_F(OptionsWindow, VisitHandsTheUnscrambledAddressToTheOpener) {
  // A fake opener first on PATH that records its arguments.
  const auto bin = Folder.Path / "bin";
  std::filesystem::create_directory(bin);
  const auto log = Folder.Path / "opened.log";
  // The script appends each argument it is given on a line of its own to the log.
  WriteBytes(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + log.string() + "'\n");
  // Owner read, write and execute, so the script can be run.
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = getenv("PATH");
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  Start();
  Tools([&](TFormOptions& w) { UserClick(w.Controls().VxBtnVisit); });
  // The opener runs as a separate process, so the log is polled for up to 5000 ms.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ReadBytes(log) == "https://velmora.example/\n"; }, 5000)) << ReadBytes(log);
  // PATH is restored here, at the test's end, so later tests find the real programs again.
  setenv("PATH", path.c_str(), 1);
}

// ---- the contacts import ----

TEST_F(OptionsWindow, ImportAppendsTheContactsOfTheChosenFile) {
  Start();
  UserClick(Ui().Button_Next);  // index 1
  UseVCard(Fixture("v21.vcf"));
  TFormOutlook* import = Import([&](TFormOutlook& w) {
    auto& c = w.Controls();
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" Import vCard Contacts"));
    EXPECT_EQ(c.PGCtrl->currentIndex(), 0);
    EXPECT_FALSE(c.BtnPrev->isEnabled());
    EXPECT_TRUE(c.rbAppend->isChecked());
    EXPECT_FALSE(c.lblWarn->isVisible());
    // Next asks for the file once and moves to the second page, which shows the file's vCard
    // version and its contact count.
    UserClick(c.BtnNext);
    EXPECT_EQ(Dialogs.size(), 1u);
    EXPECT_EQ(c.PGCtrl->currentIndex(), 1);
    EXPECT_EQ(c.lblOutlookVersion->text(), QStringLiteral("2.1"));
    EXPECT_EQ(c.lblOutlookContacts->text(), QStringLiteral("2"));
    EXPECT_TRUE(c.lblWarn->isVisible());
    // What the import does here, not a mail client's security prompt, in the label's own room.
    EXPECT_TRUE(c.lblWarn->text().startsWith(u"The contacts are read from the vCard file you chose"))
        << c.lblWarn->text().toStdString();
    // The warning's whole text fits the label at its current width.
    EXPECT_LE(c.lblWarn->heightForWidth(c.lblWarn->width()), c.lblWarn->height());
    EXPECT_EQ(c.lblFinish->text(), QStringLiteral("Click [Finish] to import your vCard Contacts"));
    EXPECT_EQ(c.BtnNext->text(), QStringLiteral("Finish"));
    EXPECT_TRUE(c.BtnPrev->isEnabled());
    UserClick(c.BtnPrev);
    EXPECT_EQ(c.BtnNext->text(), QStringLiteral("Next >"));
    UserClick(c.BtnNext);
    EXPECT_EQ(Dialogs.size(), 1u);  // still connected: no second dialog
    UserClick(c.BtnNext);           // Finish
    EXPECT_FALSE(w.isVisible());
  });
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(Lines(Window->Cards),
            (std::vector<std::string>{
                Card("Cid"), Card("Ann"), Card("Bob"),
                Full({"M\xFCller", "J\xFCrgen", "Acme", "Line one Line two", "Springfield", "62701", "IL", "USA",
                      "555 123 4567", "555-0100", "j@example.com", "http://example.com/a very/long"}),
                Full({"Roe", "Rick", "", "", "", "", "", "", "555-2000"})}));
  EXPECT_EQ(Window->CurrentCard, 3);  // advanced by one per contact, then shown afresh
  EXPECT_TRUE(Shown.empty());
  // Finish keeps the connection, so the next opening shows the same figures without asking for a
  // file.
  EXPECT_TRUE(TFormOutlook::Connected());

  // A later opening finds the server still running and shows the earlier figures.
  Import([&](TFormOutlook& w) {
    EXPECT_EQ(w.Controls().BtnNext->text(), QStringLiteral("Finish"));  // the caption of the last page change
    UserClick(w.Controls().BtnNext);
    EXPECT_EQ(w.Controls().lblOutlookContacts->text(), QStringLiteral("2"));
    UserClick(w.Controls().BtnCancel);
  });
  EXPECT_EQ(Dialogs.size(), 1u);
  // Cancel lets go of the server, and the book keeps its five cards.
  EXPECT_FALSE(TFormOutlook::Connected());
  EXPECT_EQ(Window->Cards.Count(), 5);
}

TEST_F(OptionsWindow, ImportReplacesTheBookOnlyWhenConfirmedTwice) {
  Start();
  UseVCard(Fixture("v30.vcf") + Fixture("v21.vcf"));
  // Cancel at the radio button returns the choice to append.
  Answers = {IDCANCEL};
  Import([&](TFormOutlook& w) {
    QTest::mouseClick(w.Controls().rbOverride, Qt::LeftButton);
    EXPECT_TRUE(w.Controls().rbAppend->isChecked());
    EXPECT_FALSE(w.Controls().rbOverride->isChecked());
  });
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], "This will override your address book\r\nAre you sure ?");

  // OK there, Cancel at Finish: nothing changes.
  Answers = {IDOK, IDCANCEL};
  Import([&](TFormOutlook& w) {
    QTest::mouseClick(w.Controls().rbOverride, Qt::LeftButton);
    EXPECT_TRUE(w.Controls().rbOverride->isChecked());
    UserClick(w.Controls().BtnNext);
    UserClick(w.Controls().BtnNext);
    EXPECT_FALSE(w.isVisible());
  });
  EXPECT_EQ(Window->Cards.Count(), 3);

  // OK twice: the book is the contacts alone, the first one on view.
  Answers = {IDOK, IDOK};
  Import([&](TFormOutlook& w) {
    QTest::mouseClick(w.Controls().rbOverride, Qt::LeftButton);
    UserClick(w.Controls().BtnNext);
    UserClick(w.Controls().BtnNext);
  });
  // The v30 fixture gives one contact and v21 two, so 1 + 2 = 3 cards replace the three there
  // were.
  ASSERT_EQ(Window->Cards.Count(), 3);
  EXPECT_EQ(SplitCardLine(Window->Cards[0])[cfSurname], "Doe, Jr.");
  EXPECT_EQ(SplitCardLine(Window->Cards[2])[cfSurname], "Roe");
  EXPECT_EQ(Window->CurrentCard, 0);
  EXPECT_EQ(Ui().Edit_SurName->text(), QStringLiteral("Doe, Jr."));
}

TEST_F(OptionsWindow, ImportWithoutContactsLeavesTheBookAsItWas) {
  Start();
  const std::vector<std::string> book = Lines(Window->Cards);
  struct Case {
    const char* what;
    std::string file;
    const char* version;
    const char* finish;
  };
  const Case cases[] = {
      {"empty file", "", "none", "The file holds no contacts. Click [Finish] to end."},
      {"not a vCard", std::string("\x00\x01garbage:\xFF\n;;\n", 15), "none",
       "The file holds no contacts. Click [Finish] to end."},
      {"a mail export", "From: a@example.com\nSubject: Contacts\n\nN:Smith;Mary\n", "none",
       "The file holds no contacts. Click [Finish] to end."},
  };
  std::size_t asked = Dialogs.size();
  for (const Case& c : cases) {
    // Each case needs a new connection, so that its own file is chosen and read.
    LetGoOfTheServer();
    UseVCard(c.file);
    Shown.clear();
    Import([&](TFormOutlook& w) {
      QTest::mouseClick(w.Controls().rbOverride, Qt::LeftButton);  // confirmed
      UserClick(w.Controls().BtnNext);
      EXPECT_EQ(w.Controls().lblOutlookVersion->text(), QString::fromLatin1(c.version)) << c.what;
      EXPECT_EQ(w.Controls().lblOutlookContacts->text(), QStringLiteral("0")) << c.what;
      EXPECT_EQ(w.Controls().lblFinish->text(), QString::fromLatin1(c.finish)) << c.what;
      UserClick(w.Controls().BtnNext);
      EXPECT_FALSE(w.isVisible()) << c.what;
    });
    EXPECT_EQ(Dialogs.size(), ++asked) << c.what;  // a file without contacts is not kept: each case asks anew
    EXPECT_FALSE(TFormOutlook::Connected()) << c.what;
    EXPECT_EQ(Shown.size(), 1u) << c.what;  // the radio button's box alone
    EXPECT_EQ(Lines(Window->Cards), book) << c.what;
  }
}

TEST_F(OptionsWindow, CancellingTheFileDialogLetsTheUserChooseAgainFromTheSamePage) {
  Start();
  const std::vector<std::string> book = Lines(Window->Cards);
  // The first file dialog is cancelled.
  NextFile.reset();
  Import([&](TFormOutlook& w) {
    auto& c = w.Controls();
    UserClick(c.BtnNext);
    EXPECT_EQ(Dialogs.size(), 1u);
    // After a cancel the page does not change, and Next is ready to ask for a file again.
    EXPECT_EQ(c.PGCtrl->currentIndex(), 0);  // where Next asks for the file
    EXPECT_EQ(c.BtnNext->text(), QStringLiteral("Next >"));
    EXPECT_TRUE(c.BtnNext->isEnabled());
    EXPECT_FALSE(c.BtnPrev->isEnabled());
    EXPECT_FALSE(c.lblOutlookVersion->text().contains(u"not available"));
    EXPECT_FALSE(c.lblFinish->text().contains(u"not available"));
    // A second Next asks again and this time reads the file.
    UseVCard(Fixture("v21.vcf"));
    UserClick(c.BtnNext);
    EXPECT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(c.PGCtrl->currentIndex(), 1);
    EXPECT_EQ(c.lblOutlookContacts->text(), QStringLiteral("2"));
    EXPECT_EQ(c.lblFinish->text(), QStringLiteral("Click [Finish] to import your vCard Contacts"));
    UserClick(c.BtnNext);
  });
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Window->Cards.Count(), static_cast<int>(book.size()) + 2);
}

TEST_F(OptionsWindow, ImportSaysWhyTheChosenFileCannotBeRead) {
  Start();
  const std::vector<std::string> book = Lines(Window->Cards);
  // A folder named like a vCard file, so the dialog answers with something that is not a regular
  // file.
  std::filesystem::create_directory(Folder.Path / "folder.vcf");
  const std::pair<const char*, const char*> cases[] = {
      {"folder.vcf", "It is not a regular file."},
      {"missing.vcf", "No such file or directory"},
  };
  for (const auto& [fileName, reason] : cases) {
    const std::string file = fileName;
    const std::string why = reason;
    NextFile = Folder.File(file);
    Import([&](TFormOutlook& w) {
      auto& c = w.Controls();
      UserClick(c.BtnNext);
      EXPECT_EQ(c.lblOutlookVersion->text(), QStringLiteral("none")) << file;
      EXPECT_EQ(c.lblOutlookContacts->text(), QStringLiteral("0")) << file;
      EXPECT_TRUE(c.lblWarn->isVisible()) << file;
      // The warning joins the chosen path with the reason it could not be opened.
      EXPECT_EQ(c.lblWarn->text(), QString::fromStdString("Cannot open file \"" + Folder.File(file) + "\". " + why));
      EXPECT_EQ(c.lblFinish->text(), QStringLiteral("The file could not be read. Click [Finish] to end.")) << file;
      UserClick(c.BtnNext);
      EXPECT_FALSE(w.isVisible()) << file;
    });
  }
  EXPECT_TRUE(Shown.empty());
  EXPECT_EQ(Lines(Window->Cards), book);
  UseVCard("");  // the reason goes with the file that had it
  Import([&](TFormOutlook& w) {
    UserClick(w.Controls().BtnNext);
    EXPECT_TRUE(w.Controls().lblWarn->text().startsWith(u"The contacts are read from the vCard file you chose"));
    UserClick(w.Controls().BtnCancel);
  });
}

// Files joined end to end give every contact its card; a file that cannot be read whole says so on
// the page, before Finish.
TEST_F(OptionsWindow, ImportTellsBeforeFinishWhenAFileCannotBeReadWhole) {
  const std::string joined = Fixture("thunderbird-street.vcf") + Fixture("outlook-street.vcf");
  struct Case {
    const char* what;
    std::string file;
    const char* contacts;
    bool whole;
  };
  const Case cases[] = {
      {"two files joined end to end", joined, "2", true},
      {"cut short", joined.substr(0, joined.size() - 12), "2", false},
  };
  Start();
  for (const Case& c : cases) {
    LetGoOfTheServer();
    UseVCard(c.file);
    Import([&](TFormOutlook& w) {
      UserClick(w.Controls().BtnNext);
      EXPECT_EQ(w.Controls().lblOutlookContacts->text(), QString::fromLatin1(c.contacts)) << c.what;
      const QString warning = w.Controls().lblWarn->text();
      EXPECT_TRUE(w.Controls().lblWarn->isVisible()) << c.what;
      EXPECT_EQ(warning.startsWith(u"Not all of this file could be read"), !c.whole) << warning.toStdString();
      EXPECT_LE(w.Controls().lblWarn->heightForWidth(w.Controls().lblWarn->width()), w.Controls().lblWarn->height());
      UserClick(w.Controls().BtnNext);
    });
  }
  // Three cards to begin with, plus two contacts from each of the two cases: 3 + 2 + 2 = 7.
  ASSERT_EQ(Window->Cards.Count(), 7);
  // Each case appends the street contact and then the office contact, at indexes 3 and 4 and then
  // 5 and 6.
  for (const int i : {3, 5}) {
    EXPECT_EQ(SplitCardLine(Window->Cards[i])[cfSurname], "Lee") << i;
    EXPECT_EQ(SplitCardLine(Window->Cards[i])[cfAddress], "123 Main St Apt 10") << i;
    EXPECT_EQ(SplitCardLine(Window->Cards[i + 1])[cfSurname], "Office") << i;
  }
  EXPECT_EQ(SplitCardLine(Window->Cards[4])[cfAddress], "TheOffice 123 Main St");
}

TEST_F(OptionsWindow, ImportTellsHowManyContactsLostCharacters) {
  struct Case {
    std::string file;
    const char* box;
  };
  const Case cases[] = {
      {Fixture("v40.vcf"),
       "1 contact was imported. It held characters that your address book cannot keep; each such character became "
       "\"?\"."},
      {Fixture("v40.vcf") + Fixture("v30.vcf"),
       "2 contacts were imported. 1 of them held characters that your address book cannot keep; each such character "
       "became \"?\"."},
  };
  Start();
  for (const Case& c : cases) {
    LetGoOfTheServer();
    UseVCard(c.file);
    Shown.clear();
    Import([&](TFormOutlook& w) {
      UserClick(w.Controls().BtnNext);
      UserClick(w.Controls().BtnNext);
    });
    // One box after Finish, whose counts match the contacts imported in that case.
    EXPECT_EQ(Shown, std::vector<AnsiString>{c.box});
    EXPECT_EQ(SplitCardLine(Window->Cards[3])[cfCity], "?????");
  }
  // Three cards, then one contact from the first case and two from the second: 3 + 1 + 2 = 6.
  EXPECT_EQ(Window->Cards.Count(), 6);
}

// A contacts server of its own under the mail client's ProgID: count contacts, each answering
// only "LastName" through read(i); Count raises once failCountAfter reads have been made.
class TFakeServer final : public IDispatch {
 public:
  // count is the contact count reported; failCountAfter is how many Count reads succeed before one
  // throws; read gives the LastName of an item by its index.
  TFakeServer(int count, int failCountAfter, std::function<QString(int)> read)
      : FCount(count), FFailAfter(failCountAfter), FRead(std::move(read)) {}
  // Every name that navigates returns the server itself, so any chain of calls ends on this one
  // object. Items with an argument selects the item that LastName then reads. Count throws once
  // FCountReads has reached FFailAfter: with failCountAfter 1 the first read returns the count and
  // the second throws.
  Variant Invoke(std::string_view Name, const std::vector<Variant>& Args) override {
    if (SameMemberName(Name, "Version")) return Variant("fake");
    if (SameMemberName(Name, "GetNamespace") || SameMemberName(Name, "GetDefaultFolder")) return Self();
    if (SameMemberName(Name, "Items")) {
      if (Args.empty()) return Self();
      FItem = Args.at(0).ToInteger();
      return Self();
    }
    if (SameMemberName(Name, "Count")) {
      if (FCountReads++ >= FFailAfter) throw EOleError("The server went away");
      return Variant(FCount);
    }
    if (SameMemberName(Name, "LastName")) return Variant(FRead(FItem));
    throw EOleError("Unknown name");
  }

 private:
  // Needs Me to have been set after construction, as RegisterFakeServer does.
  Variant Self() { return Variant(IDispatchPtr(Me.lock())); }
  int FCount;
  int FFailAfter;
  std::function<QString(int)> FRead;
  int FItem = 0;
  int FCountReads = 0;

 public:
  // Weak, because a shared pointer to itself would keep the server alive for ever.
  std::weak_ptr<IDispatch> Me;
};

void RegisterFakeServer(int count, int failCountAfter, std::function<QString(int)> read) {
  // The factory captures by value, and each creation builds a new server whose counts start at
  // zero.
  RegisterOleClass(kMailClientProgID, [=] {
    auto server = std::make_shared<TFakeServer>(count, failCountAfter, read);
    server->Me = server;
    return IDispatchPtr(server);
  });
}

TEST_F(OptionsWindow, AFailedImportLeavesTheBookAsItWasAndSaysSo) {
  Start();
  const std::vector<std::string> book = Lines(Window->Cards);
  RegisterFakeServer(2, 1, [](int i) { return QStringLiteral("Contact %1").arg(i); });  // the import's count fails
  Answers = {IDOK, IDOK};
  Import([&](TFormOutlook& w) {
    QTest::mouseClick(w.Controls().rbOverride, Qt::LeftButton);
    UserClick(w.Controls().BtnNext);
    EXPECT_EQ(w.Controls().lblOutlookContacts->text(), QStringLiteral("2"));
    UserClick(w.Controls().BtnNext);
  });
  // Three boxes: the radio button's confirmation, the one at Finish, and the failure, which names
  // the server's error and says the book was not changed.
  ASSERT_EQ(Shown.size(), 3u);
  EXPECT_NE(Shown[2].find("The server went away"), AnsiString::npos) << Shown[2];
  EXPECT_NE(Shown[2].find("not changed"), AnsiString::npos) << Shown[2];
  EXPECT_EQ(Lines(Window->Cards), book);
}

TEST_F(OptionsWindow, ImportKeepsItsButtonsDisabledWhileItRunsAndAppendsPastAnyCount) {
  std::vector<std::string> big;
  // One card more than 65,536.
  for (int i = 0; i < 65537; ++i) big.push_back(Card("Card"));
  Start(big);
  std::vector<bool> enabled;
  TFormOutlook* import = nullptr;
  // The read runs during the import itself; on each call it records whether Prev, Next and Cancel
  // are enabled and clicks Cancel.
  RegisterFakeServer(2, 100, [&](int i) {
    for (QPushButton* button : {import->Controls().BtnPrev, import->Controls().BtnNext, import->Controls().BtnCancel})
      enabled.push_back(button->isEnabled());
    QTest::mouseClick(import->Controls().BtnCancel, Qt::LeftButton);  // ignored while the import runs
    return QStringLiteral("Contact %1").arg(i);
  });
  Import([&](TFormOutlook& w) {
    import = &w;
    UserClick(w.Controls().BtnNext);
    // Cleared after the first Next, so only the states recorded while the import runs are checked.
    enabled.clear();
    UserClick(w.Controls().BtnNext);
  });
  // Two reads of three buttons each gives six values, all disabled.
  EXPECT_EQ(enabled, std::vector<bool>(6, false));
  // 65,537 cards plus the two contacts is 65,539, with the contacts appended last in their own
  // order.
  ASSERT_EQ(Window->Cards.Count(), 65539);
  EXPECT_EQ(SplitCardLine(Window->Cards[65537])[cfSurname], "Contact 1");
  EXPECT_EQ(SplitCardLine(Window->Cards[65538])[cfSurname], "Contact 2");
}

}  // namespace
