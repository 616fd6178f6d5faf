// Every speed button of every window draws its caption as a label draws the same text in the same
// font: smoothed like the labels beside it, whole, and at the screen's full resolution. CTest runs
// this program at several scale factors (QT_SCALE_FACTOR).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "CodePage.h"
#include "ProgramWindows.h"
#include "VXCtrls.h"

namespace {

using testing_support::SpeedButtons;

// How much of each device pixel a text covers, from 0 to 1.
struct Coverage {
  int Width = 0;
  int Height = 0;
  std::vector<double> Values;

  [[nodiscard]] double At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return 0;
    return Values[static_cast<std::size_t>(y * Width + x)];
  }
};

// A widget drawn once with white text and once with black text over the same background differs
// only where the text lies, by as much as the text covers each pixel.
Coverage CoverageOf(const QImage& white, const QImage& black) {
  Coverage coverage{white.width(), white.height(), {}};
  for (int y = 0; y < white.height(); ++y)
    for (int x = 0; x < white.width(); ++x) {
      const QRgb w = white.pixel(x, y);
      const QRgb b = black.pixel(x, y);
      const int sum = qRed(w) - qRed(b) + qGreen(w) - qGreen(b) + qBlue(w) - qBlue(b);
      coverage.Values.push_back(std::clamp(sum / (3 * 255.0), 0.0, 1.0));
    }
  return coverage;
}

// The smallest rectangle that holds every pixel the text covers by a quarter or more.
QRect InkBounds(const Coverage& coverage) {
  QRect bounds;
  for (int y = 0; y < coverage.Height; ++y)
    for (int x = 0; x < coverage.Width; ++x)
      if (coverage.At(x, y) >= 0.25) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// How far two drawings of a text differ: the coverage that differs over the coverage of the
// reference, with the two aligned at the top left corner of their ink, give or take a device pixel.
double Difference(const Coverage& drawn, const Coverage& reference) {
  const QRect a = InkBounds(drawn);
  const QRect b = InkBounds(reference);
  if (a.isEmpty() || b.isEmpty()) return a.isEmpty() == b.isEmpty() ? 0 : 1;
  double referenceInk = 0;
  for (int y = b.top(); y <= b.bottom(); ++y)
    for (int x = b.left(); x <= b.right(); ++x) referenceInk += reference.At(x, y);
  const int width = std::max(a.width(), b.width()) + 2;
  const int height = std::max(a.height(), b.height()) + 2;
  double best = 1e9;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      double differs = 0;
      for (int y = -1; y < height; ++y)
        for (int x = -1; x < width; ++x)
          differs += std::abs(drawn.At(a.left() + x, a.top() + y) - reference.At(b.left() + x + dx, b.top() + y + dy));
      best = std::min(best, differs / referenceInk);
    }
  return best;
}

// The button's caption as it draws it, enabled: only the caption takes the font colour.
Coverage DrawnCaption(TVxSpeedButton& button) {
  const QColor colour = button.FontColor();
  const bool enabled = button.isEnabled();
  button.setEnabled(true);
  button.SetFontColor(Qt::white);
  const QImage white = button.grab().toImage();
  button.SetFontColor(Qt::black);
  const QImage black = button.grab().toImage();
  button.SetFontColor(colour);
  button.setEnabled(enabled);
  return CoverageOf(white, black);
}

// The text as a label draws it in the font, centred in a box moved and widened by a few pixels:
// text that is centred may start between two device pixels, and the box decides where.
Coverage LabelledText(const QString& text, const QFont& font, QPoint shift, int widen) {
  QWidget buddy;  // with a buddy, the label underlines the accelerator as the button does
  QLabel label(text);
  label.setBuddy(&buddy);
  label.setFont(font);
  label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label.setContentsMargins(2 + shift.x(), 2 + shift.y(), 2, 2);
  label.adjustSize();
  label.resize(label.width() + widen, label.height());
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label.setPalette(palette);
  const QImage white = label.grab().toImage();
  palette.setColor(QPalette::WindowText, Qt::black);
  label.setPalette(palette);
  return CoverageOf(white, label.grab().toImage());
}

// The least difference between the drawn caption and the label's text, wherever the label's box
// puts it.
double DifferenceFromLabel(const Coverage& drawn, const QString& caption, const QFont& font) {
  double best = 1e9;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int widen = 0; widen < 4; ++widen)
        best = std::min(best, Difference(drawn, LabelledText(caption, font, {x, y}, widen)));
  return best;
}

class ButtonCaptions : public testing::Test {
 protected:
  testing_support::ProgramWindows Program;
};

TEST_F(ButtonCaptions, EveryCaptionIsDrawnAsALabelDrawsItsText) {
  const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
  ASSERT_DOUBLE_EQ(Program.Main->devicePixelRatioF(), ratio);
  int compared = 0;
  std::ostringstream differing;
  for (QWidget* window : Program.Windows) {
    ASSERT_TRUE(testing_support::ShowActive(*window, {0, 0})) << window->objectName().toStdString();
    for (TVxSpeedButton* button : SpeedButtons(window)) {
      // The caption drawn whole: trailing blanks are dropped when it is fitted to its room.
      QString caption = AnsiToQString(button->Caption());
      caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      while (caption.endsWith(u' ')) caption.chop(1);
      if (caption.isEmpty() || !button->isVisibleTo(window)) continue;
      ++compared;
      const double difference = DifferenceFromLabel(DrawnCaption(*button), caption, button->font());
      if (difference > 0.1)
        differing << "\n  " << window->objectName().toStdString() << "." << button->objectName().toStdString() << " \""
                  << caption.toStdString() << "\": " << difference;
    }
    window->hide();
  }
  EXPECT_GT(compared, 30);
  EXPECT_TRUE(differing.str().empty()) << "captions drawn unlike a label (share of the ink that differs) at ratio "
                                       << ratio << ":" << differing.str();
}

}  // namespace
