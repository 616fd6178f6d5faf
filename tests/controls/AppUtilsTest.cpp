/*
 * Exercises the application utilities: splitting text into delimited words, the default names for
 * settings files, registry keys and sections, storing quoted values in ini files and the registry,
 * and saving and restoring window placement. PlacementTest swaps the screen information source for
 * one that returns the fixture's own TScreenInfo, so a test can change the screen's size, density,
 * monitors, work areas or frame between calls and the next placement call sees it. TearDown puts
 * the previous source back and clears the main form. TMainForm keeps every message that reaches
 * its WndProc, so a test can see a system command the placement code posts.
 */
#include "AppUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <vector>

#include "Application.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Placement.h"
#include "TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// Its class name is what DefaultSectionName returns for it and what the section-name tests expect.
class TMainForm final : public TForm {
 public:
  std::vector<TMessage> Messages;

 protected:
  // Each message is kept before the base class handles it, so the record holds it whatever the
  // base does with it.
  void WndProc(TMessage& message) override {
    Messages.push_back(message);
    TForm::WndProc(message);
  }
};

// A 1024 x 768 screen at 96 pixels per inch, unless a test says otherwise.
class PlacementTest : public testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads Screen through this on every call, so changes a test makes to Screen after
    // SetUp reach later placement calls.
    Previous = SetScreenInfoSource([this] { return Screen; });
    Form.setGeometry(10, 20, 300, 200);
  }
  void TearDown() override {
    SetScreenInfoSource(Previous);
    // Some tests make a form the main one; clearing it here means the next test starts with no
    // main form.
    SetApplicationMainForm(nullptr);
  }
  TIniFile& Ini() { return IniFile; }

  TempProgramFolder Folder;
  TIniFile IniFile{Folder.File("placement.ini")};
  // Starts as one 1024 x 768 monitor at 96 pixels per inch, with windows placeable and the last
  // two fields empty.
  TScreenInfo Screen{1024, 768, 96, {{0, 0, 1024, 768}}, true, {}, {}};
  TScreenInfoSource Previous;
  TMainForm Form;
};

// Gives left, top, right, bottom: a geometry of 10, 20, 300 x 200 comes back as 10, 20, 310, 220.
TRect Bounds(const QWidget& w) {
  return WindowBounds(&w);
}

}  // namespace

// Words count from 1, and the start is a 1-based index with 0 for no such word: in "10, 20,30,40"
// the second word's '2' is the fifth character. An n of 0, -1 or past the last word, empty text,
// or text of delimiters only gives 0 and an empty word.
TEST(AppUtilsTest, WordsAreRunsBetweenDelimiters) {
  const struct {
    int n;
    const char* text;
    int start;
    const char* word;
  } cases[] = {
      {2, "10, 20,30,40", 5, "20"},
      {4, "10, 20,30,40", 11, "40"},
      {5, "10, 20,30,40", 0, ""},
      {1, "  x", 3, "x"},
      {0, "a b", 0, ""},
      {-1, "a b", 0, ""},
      {1, "", 0, ""},
      {1, " ,, ", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WordStartIndex(c.n, c.text, " ,"), c.start) << c.n << " of '" << c.text << "'";
    EXPECT_EQ(NthWord(c.n, c.text, " ,"), c.word) << c.n << " of '" << c.text << "'";
  }
}

// The defaults come from the test program's name. With a subkey and the application title in use,
// the key becomes Software\subkey\title, and a name function overrides the ini name. Each global
// is reset afterwards so later tests see the defaults.
TEST(AppUtilsTest, DefaultNamesComeFromTheProgramTheSettingsAndTheComponent) {
  EXPECT_EQ(DefaultIniFileName(), "vab_controls_tests.INI");
  EXPECT_EQ(DefaultRegistryKey(), "Software\\vab_controls_tests");
  RegistrySubKey = "Quillmere";
  UseApplicationTitle = true;
  SetApplicationTitle("Velmora");
  EXPECT_EQ(DefaultRegistryKey(), "Software\\Quillmere\\Velmora");
  RegistrySubKey.clear();
  UseApplicationTitle = false;
  SetApplicationTitle("");
  DefaultIniNameFunc = [] { return AnsiString("chosen.ini"); };
  EXPECT_EQ(DefaultIniFileName(), "chosen.ini");
  DefaultIniNameFunc = nullptr;

  TMainForm form;
  QWidget panel(&form);
  panel.setObjectName(QStringLiteral("Panel1"));
  QWidget list(&panel);
  list.setObjectName(QStringLiteral("List1"));
  QWidget loosePanel;
  loosePanel.setObjectName(QStringLiteral("Loose"));
  QWidget looseList(&loosePanel);
  looseList.setObjectName(QStringLiteral("List2"));
  TComponent saver;
  saver.Name = "Saver1";
  TComponent owned;
  owned.Name = "Saver2";
  owned.setParent(&form);
  // A widget inside a form gets the form's class name before its own, skipping the panel between
  // them; one with no form uses its top widget's name; a component owned by the form is joined to
  // it with a dot.
  EXPECT_EQ(DefaultSectionName(nullptr), "");
  EXPECT_EQ(DefaultSectionName(&form), "TMainForm");
  EXPECT_EQ(DefaultSectionName(&list), "TMainFormList1");
  EXPECT_EQ(DefaultSectionName(&looseList), "LooseList2");
  EXPECT_EQ(DefaultSectionName(&loosePanel), "Loose");
  EXPECT_EQ(DefaultSectionName(&saver), "Saver1");
  EXPECT_EQ(DefaultSectionName(&owned), "TMainForm.Saver2");
  owned.setParent(nullptr);
}

// Only a value quoted at both ends with the same quote is wrapped in double quotes in the ini
// file, so reading it back returns the quotes intact; values with one-ended quotes are written as
// they are, and the registry stores every value unchanged.
TEST(AppUtilsTest, ValuesQuotedAtBothEndsAreProtectedInIniFilesOnly) {
  TempProgramFolder folder;
  TIniFile ini(folder.File("q.ini"));
  TRegIniFile reg("Software\\Test");
  const struct {
    const char* value;
    const char* iniLine;
  } cases[] = {{"'x'", "K=\"'x'\""}, {"\"x\"", "K=\"\"x\"\""}, {"\"x", "K=\"x"}, {"x'", "K=x'"}, {"plain", "K=plain"}};
  for (const auto& c : cases) {
    StorageWriteString(&ini, "S", "K", c.value);
    // Each write replaces K, so the file holds exactly one section and one key.
    EXPECT_EQ(ReadBytes(folder.File("q.ini")), "[S]\n" + AnsiString(c.iniLine) + "\n");
    EXPECT_EQ(StorageReadString(&ini, "S", "K", ""), c.value);
    StorageWriteString(&reg, "S", "K", c.value);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Test\\S", false));
    EXPECT_EQ(registry.ReadString("K"), c.value);
  }
  // An empty storage object and a null ini file take writes without effect and return the default
  // on reads.
  const TStorageObject none;
  StorageWriteInteger(none, "S", "K", 1);
  EXPECT_EQ(StorageReadInteger(none, "S", "K", 9), 9);
  EXPECT_EQ(StorageReadString(static_cast<TIniFile*>(nullptr), "S", "K", "d"), "d");
  StorageEraseSection(&ini, "S");
  StorageEraseSection(&reg, "S");
  EXPECT_EQ(StorageReadString(&ini, "S", "K", "gone"), "gone");
  EXPECT_EQ(StorageReadString(&reg, "S", "K", "gone"), "gone");
}

TEST_F(PlacementTest, WritesTheFiveKeysWithAndWithoutTheScreenSuffix) {
  // Creates the native window first, so the geometry set next is the one the window keeps.
  Form.winId();
  Form.setGeometry(10, 20, 300, 200);
  // The window's rectangle is its client area, whatever frame the platform puts around it.
  ASSERT_EQ(Form.geometry(), QRect(10, 20, 300, 200));
  // Right and bottom are left plus width and top plus height: 10 + 300 and 20 + 200.
  const AnsiString normPos = "10,20,310,220";
  WriteWindowPlacement(&Form, &Ini(), "TMainForm");
  EXPECT_EQ(ReadBytes(IniFile.FileName()),
            "[TMainForm]\n"
            "Flags=0\n"
            "ShowCmd=1\n"
            "PixelsPerInch=96\n"
            "MinMaxPos(1024x768)=-1,-1,-1,-1\n"
            "MinMaxPos=-1,-1,-1,-1\n"
            "NormPos(1024x768)=" +
                normPos +
                "\n"
                "NormPos=" +
                normPos + "\n");

  // Written again at 144 pixels per inch while maximised: ShowCmd becomes 3, the maximised
  // position -4, -4 fills the last two words of MinMaxPos, and NormPos still holds the normal
  // rectangle.
  Screen.PixelsPerInch = 144;
  Form.showMaximized();
  WINDOWPLACEMENT placement;
  GetWindowPlacement(&Form, &placement);
  placement.showCmd = SW_SHOWMAXIMIZED;
  placement.ptMaxPosition = {-4, -4};
  SetWindowPlacement(&Form, &placement);
  WriteWindowPlacement(&Form, &Ini(), "TMainForm");
  EXPECT_EQ(Ini().ReadInteger("TMainForm", "ShowCmd", 0), 3);
  EXPECT_EQ(Ini().ReadInteger("TMainForm", "PixelsPerInch", 0), 144);
  EXPECT_EQ(Ini().ReadString("TMainForm", "MinMaxPos", ""), "-1,-1,-4,-4");
  EXPECT_EQ(Ini().ReadString("TMainForm", "NormPos", ""), normPos);
}

// The key suffixed with the current 1024 x 768 screen wins; once the screen is 1280 x 1024 no
// suffixed key matches and the bare key is used.
TEST_F(PlacementTest, TheScreenSuffixedKeyWinsAndTheBareKeyServesOtherScreens) {
  WriteBytes(IniFile.FileName(),
             "[F]\n"
             "NormPos(1024x768)=40,50,440,350\n"
             "NormPos=70,80,170,180\n");
  ReadWindowPlacement(&Form, &Ini(), "F", false, true);
  EXPECT_EQ(Bounds(Form), (TRect{40, 50, 440, 350}));
  Screen.Width = 1280;
  Screen.Height = 1024;
  Screen.Monitors = {{0, 0, 1280, 1024}};
  ReadWindowPlacement(&Form, &Ini(), "F", false, true);
  EXPECT_EQ(Bounds(Form), (TRect{70, 80, 170, 180}));
}

// Every rejected rectangle leaves the form at its own 10, 20, 310, 220. A density other than 96
// rejects the stored one, a matching one accepts it, and a fixed-size form takes only the stored
// top-left: 5 + 300 = 305 and 6 + 200 = 206.
TEST_F(PlacementTest, StoredPositionsThatCannotBeUsedAreNotApplied) {
  const struct {
    const char* stored;
    bool fixedSize;
    TRect expected;
  } cases[] = {
      {"NormPos=a, b", false, {10, 20, 310, 220}},                        // bad words read as the current ones
      {"NormPos=100,100,50,300", false, {10, 20, 310, 220}},              // right not past left
      {"NormPos=100,100,300,100", false, {10, 20, 310, 220}},             // empty height
      {"NormPos=2000,2000,2300,2200", false, {10, 20, 310, 220}},         // off every screen
      {"NormPos=5,6,7,8\nPixelsPerInch=120", false, {10, 20, 310, 220}},  // another pixel density
      {"NormPos=5,6,400,300\nPixelsPerInch=96", false, {5, 6, 400, 300}},
      {"NormPos=5,6,7,8", true, {5, 6, 305, 206}},  // a fixed-size form keeps its size
  };
  for (const auto& c : cases) {
    TMainForm form;
    form.setGeometry(10, 20, 300, 200);
    if (c.fixedSize) form.setFixedSize(300, 200);
    WriteBytes(IniFile.FileName(), "[F]\n" + AnsiString(c.stored) + "\n");
    ReadWindowPlacement(&form, &Ini(), "F", false, true);
    EXPECT_EQ(Bounds(form), c.expected) << c.stored;
  }
}

// Only 3 maximises and only 6 and 7 minimise; every other number and non-numbers leave the window
// normal. With the fourth argument true and the fifth false, the state is applied and the stored
// NormPos is not.
TEST_F(PlacementTest, TheStoredShowCommandGivesTheWindowState) {
  const struct {
    const char* showCmd;
    TWindowState state;
  } cases[] = {{"1", wsNormal},    {"5", wsNormal},    {"9", wsNormal},  {"3", wsMaximized},
               {"0", wsNormal},    {"4", wsNormal},    {"10", wsNormal}, {"-3", wsNormal},
               {"6", wsMinimized}, {"7", wsMinimized}, {"x", wsNormal}};
  TMainForm main;
  SetApplicationMainForm(&main);  // Form is not the main form: it minimises itself
  for (const auto& c : cases) {
    TMainForm form;
    form.setGeometry(10, 20, 300, 200);
    WriteBytes(IniFile.FileName(), "[F]\nShowCmd=" + AnsiString(c.showCmd) + "\nNormPos=1,2,3,4\n");
    ReadWindowPlacement(&form, &Ini(), "F", true, false);
    EXPECT_EQ(FormWindowState(&form), c.state) << c.showCmd;
    EXPECT_EQ(form.normalGeometry(), QRect(10, 20, 300, 200)) << "the position is left alone";
  }
}

// ShowCmd 2 on the main form leaves it normal and posts a WM_SYSCOMMAND with SC_MINIMIZE, which
// arrives only once posted events are delivered.
TEST_F(PlacementTest, AMinimisedMainFormIsRestoredNormalAndMinimisesThroughASystemCommand) {
  SetApplicationMainForm(&Form);
  WriteBytes(IniFile.FileName(), "[F]\nShowCmd=2\n");
  ReadWindowPlacement(&Form, &Ini(), "F", true, false);
  EXPECT_EQ(FormWindowState(&Form), wsNormal);
  EXPECT_TRUE(Form.Messages.empty());
  QCoreApplication::sendPostedEvents();
  ASSERT_EQ(Form.Messages.size(), 1u);
  EXPECT_EQ(Form.Messages[0].Msg, WM_SYSCOMMAND);
  EXPECT_EQ(Form.Messages[0].WParam, SC_MINIMIZE);
}

// The stored 400 x 300 size is applied but the window stays at 10, 20, and the maximised state is
// still restored.
TEST_F(PlacementTest, WhereWindowsCannotBePlacedOnlyTheSizeIsRestored) {
  Screen.CanPlace = false;
  WriteBytes(IniFile.FileName(), "[F]\nNormPos=40,50,440,350\nShowCmd=3\n");
  ReadWindowPlacement(&Form, &Ini(), "F", true, true);
  EXPECT_EQ(Form.geometry(), QRect(10, 20, 400, 300));
  EXPECT_EQ(FormWindowState(&Form), wsMaximized);
}

// Traced for the third case: the 300 x 200 rectangle moves into the first work area past the
// frame, to left 0 + 1 and top 0 + 20, giving 1, 20, 301, 220. In the fourth, the bottom is held
// to 740 - 5 = 735, so the 60-pixel-high window starts at 675.
TEST_F(PlacementTest, AStoredRectangleIsFittedIntoTheWorkAreaOfItsScreenWithRoomForTheFrame) {
  // A panel along the bottom of the first screen, a second screen to its right; a frame of 1 pixel
  // at the sides, a title bar of 20 and a bottom edge of 5.
  Screen.Monitors = {{0, 0, 1024, 768}, {1024, 0, 2304, 1024}};
  Screen.WorkAreas = {{0, 0, 1024, 740}, {1024, 0, 2304, 1024}};
  Screen.Frame = QMargins(1, 20, 1, 5);
  const struct {
    const char* stored;
    TRect expected;
  } cases[] = {
      {"0,0,99999,99999", {1025, 20, 2303, 1019}},  // lies most on the second screen: fills its work area
      {"0,0,900,99999", {1, 20, 901, 735}},         // the first screen's, above its panel
      {"-200,-150,100,50", {1, 20, 301, 220}},      // the size is kept
      {"900,700,1000,760", {900, 675, 1000, 735}},
      {"1000,100,1300,300", {1025, 100, 1325, 300}},  // more on the second screen than the first
      {"40,50,340,250", {40, 50, 340, 250}},
  };
  // Each case uses a fresh form, so one case's placement cannot carry over into the next.
  for (const auto& c : cases) {
    TMainForm form;
    form.setGeometry(10, 20, 300, 200);
    WriteBytes(IniFile.FileName(), "[F]\nNormPos=" + AnsiString(c.stored) + "\n");
    ReadWindowPlacement(&form, &Ini(), "F", false, true);
    EXPECT_EQ(Bounds(form), c.expected) << c.stored;
  }
}
