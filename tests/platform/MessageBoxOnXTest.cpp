// Message boxes under a real window manager (OnXvfbWithWindowManager.sh): the window manager's title
// bar shows a box's whole caption. With VAB_SCREENSHOT naming a folder, each title bar is saved there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "Application.h"
#include "Dialogs.h"
#include "XWindow.h"

namespace {

// The box's frame (_NET_FRAME_EXTENTS left, right, top, bottom); empty before it has one.
QList<int> FrameExtents(const QWidget& window) {
  QList<int> extents;
  for (const QString& part : testing_support::XWindowPropertyValue(window, "_NET_FRAME_EXTENTS").split(u','))
    if (!part.trimmed().isEmpty()) extents << part.trimmed().toInt();
  return extents.size() == 4 ? extents : QList<int>();
}

TEST(MessageBoxOnX, TheTitleBarHasRoomForTheWholeCaption) {
  InstallWidgetMessageBoxes();
  // The window manager's title font (openbox's own settings: bold sans of 8 points) and its title bar
  // of icon, label, iconify, maximise and close, each button as wide as the bar is high.
  const QFontMetrics title(QFont(QStringLiteral("Sans"), 8, QFont::Bold));
  for (const char* caption : {"Talking to 5551234", "Talking to +385 (1) 555-12.34/567890", "Modem setup"}) {
    int frameWidth = 0;
    int titleBar = 0;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      QList<int> extents;
      EXPECT_TRUE(QTest::qWaitFor([&] { return !(extents = FrameExtents(*box)).isEmpty(); }, 5000)) << "never framed";
      if (!extents.isEmpty()) {
        frameWidth = box->width() + extents[0] + extents[1];
        titleBar = extents[2];
      }
      const QRegularExpression notAlphanumeric(QStringLiteral("[^A-Za-z0-9]+"));
      testing_support::SaveScreenStrip(*box, QString::fromLatin1(caption).replace(notAlphanumeric, QStringLiteral("-")),
                                       40);
      box->accept();
    });
    EXPECT_EQ(MessageBoxA(nullptr, "HangUp?", caption, MB_OK), IDOK);
    ASSERT_GT(titleBar, 0) << caption;
    EXPECT_GE(frameWidth, title.horizontalAdvance(QString::fromLatin1(caption)) + 4 * titleBar + 2 * titleBar / 2)
        << caption << ": a frame " << frameWidth << " wide";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
