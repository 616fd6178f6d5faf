// A small form that carries a placement, under a real window manager (OnXvfbWithWindowManager.sh):
// what its stored placement does to the window that the user then sees and moves.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <memory>

#include "Forms.h"
#include "Placemnt.h"
#include "TestSupport.h"
#include "XWindow.h"

namespace {

using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// The stored text that Make writes sits under a [TEditorForm] section, which is the name of this
// class.
class TEditorForm final : public TForm {};

class PlacementOnX : public testing::Test {
 protected:
  // The form, its placement set up with it (loaded), and a stored placement in its INI file.
  void Make(const std::string& stored) {
    // The INI file is written before the form and its placement exist, so the first show finds the
    // stored values already on disk.
    WriteBytes(Ini, "[TEditorForm]\n" + stored);
    Form = std::make_unique<TEditorForm>();
    Form->setWindowTitle(QStringLiteral("Editor"));
    Form->setGeometry(100, 100, 300, 200);
    auto* placement = new TFormPlacement(Form.get());
    // Setting the loading flag and then calling Loaded sets the placement up as a form's layout
    // would. PlacemntTest's in-code case shows that a placement made without this takes over no
    // handlers and restores nothing.
    placement->ComponentState |= csLoading;
    placement->SetIniFileName(Ini);
    placement->Loaded();
    // The counter is attached after Loaded, and the tests expect it to stay at 1 through later
    // minimising and restoring.
    placement->OnRestorePlacement = [this](QObject*) { ++Restores; };
  }

  void ShowAndWait() {
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // The 100 ms wait after framing gives the window manager time to finish with the window before
    // the tests read its geometry.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame(*Form).isValid(); }, 5000)) << "never framed";
    QTest::qWait(100);
  }

  // The window with the frame the window manager has put around it (_NET_FRAME_EXTENTS); invalid
  // before it has one.
  static QRect Frame(const QWidget& window) {
    const QStringList extents =
        testing_support::XWindowPropertyValue(window, "_NET_FRAME_EXTENTS").split(QLatin1Char(','));
    // A missing property does not split into four parts, so this gives an invalid rectangle until
    // the window manager has framed the window.
    if (extents.size() != 4) return {};
    const QRect client = window.geometry();
    return client.adjusted(-extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(), extents[1].trimmed().toInt(),
                           extents[3].trimmed().toInt());
  }

  static bool Minimise(QWidget& window) {
    window.showMinimized();
    return QTest::qWaitFor([&] { return window.isMinimized(); }, 5000);
  }
  static bool BringBack(QWidget& window) {
    window.showNormal();
    window.activateWindow();
    // Being visible and not minimised is not enough: the test also waits until the window is
    // exposed again.
    return QTest::qWaitFor([&] { return !window.isMinimized() && window.isVisible(); }, 5000) &&
           QTest::qWaitForWindowExposed(&window);
  }

  TempProgramFolder Folder;
  // Ini is built from Folder, which works only because Folder is declared first and so is
  // constructed first.
  AnsiString Ini = Folder.File("editor.ini");
  std::unique_ptr<TEditorForm> Form;
  int Restores = 0;
};

TEST_F(PlacementOnX, AStoredMinimisedStateWithAPositionShowsTheFormMinimisedOnceAndItComesBack) {
  // ShowCmd=2 is expected to show the form minimised. NormPos is left, top, right, bottom, so
  // 450-150 and 360-160 give 300x200, the size that Make already sets.
  Make("ShowCmd=2\nNormPos=150,160,450,360\n");
  Form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->isMinimized(); }, 5000));
  QTest::qWait(300);  // nothing further happens to it
  EXPECT_TRUE(Form->isMinimized());
  EXPECT_EQ(Restores, 1);
  ASSERT_TRUE(BringBack(*Form));
  QTest::qWait(300);
  EXPECT_FALSE(Form->isMinimized());
  // Bringing the form back must not run the stored placement a second time.
  EXPECT_EQ(Restores, 1);
  EXPECT_EQ(Form->geometry(), QRect(150, 160, 300, 200));
}

TEST_F(PlacementOnX, AFormMovedAndMinimisedComesBackWhereTheUserPutIt) {
  Make("NormPos=150,160,450,360\n");
  ShowAndWait();
  EXPECT_EQ(Form->geometry(), QRect(150, 160, 300, 200));
  Form->move(Form->pos() + QPoint(120, 90));
  // The stored position plus the move gives 150+120 and 160+90, which is (270,250).
  ASSERT_TRUE(QTest::qWaitFor([&] { return Form->geometry().topLeft() == QPoint(270, 250); }, 5000))
      << Form->geometry().x() << "," << Form->geometry().y();
  ASSERT_TRUE(Minimise(*Form));
  ASSERT_TRUE(BringBack(*Form));
  QTest::qWait(300);
  EXPECT_EQ(Form->geometry(), QRect(270, 250, 300, 200));
  // The position after restoring is the one the user moved to, not the stored one, and no second
  // restore happens.
  EXPECT_EQ(Restores, 1);
}

TEST_F(PlacementOnX, AStoredRectangleIsFittedIntoTheWorkAreaWithItsTitleBarOnTheScreen) {
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* stored;
    // An invalid size means the rectangle cannot fit, so the test only checks that it fills most
    // of the work area.
    QSize size;  // kept where it fits
  } cases[] = {
      {"NormPos=0,0,99999,99999", {}},
      {"NormPos=-200,-150,100,50", {300, 200}},
      {"NormPos=900,700,1200,900", {300, 200}},
  };
  for (const auto& c : cases) {
    Make(std::string(c.stored) + "\n");
    ShowAndWait();
    const QRect frame = Frame(*Form);
    EXPECT_TRUE(work.contains(frame)) << c.stored << ": frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                      << "x" << frame.height();
    EXPECT_GT(Form->geometry().top(), frame.top()) << c.stored << ": the title bar is above the client area";
    if (c.size.isValid()) {
      EXPECT_EQ(Form->size(), c.size) << c.stored;
    } else {
      EXPECT_GT(Form->width(), work.width() * 9 / 10) << c.stored;
      EXPECT_GT(Form->height(), work.height() * 8 / 10) << c.stored;
    }
    // The form is destroyed before the next case's Make writes a new INI file and builds a new
    // form.
    Form.reset();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The QApplication must exist before any test creates a widget.
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
