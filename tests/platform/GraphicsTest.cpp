/*
 * Checks the Qt-backed drawing layer by painting into small bitmaps and reading single pixels back
 * with Canvas().Pixel. It covers colour conversion, canvas drawing rules, monochrome and
 * transparent bitmaps with change notification, image lists with masks, DrawText measuring and
 * rendering, and bitmaps held at a device pixel ratio. Most tests start from a Filled bitmap, so
 * every pixel's colour before the step under test is known.
 */
#include "Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Returns a w by h bitmap whose pixels are all color, made by filling the whole rectangle with the
// brush; the Frame3D test relies on this reaching the last row and column.
TBitmap Filled(int w, int h, TColor color) {
  TBitmap bitmap(w, h);
  bitmap.Canvas().Brush.Color = color;
  bitmap.Canvas().FillRect(Rect(0, 0, w, h));
  return bitmap;
}

}  // namespace

TEST(ColorTest, RgbValuesAreBlueHighAndSystemColoursComeFromThePalette) {
  // 0xFFD7D7 has FF in its highest byte and becomes the blue channel, so a TColor keeps red in the
  // low byte and blue in the high one.
  EXPECT_EQ(ColorToQRgb(clRed), qRgb(255, 0, 0));
  EXPECT_EQ(ColorToQRgb(0xFFD7D7), qRgb(0xD7, 0xD7, 0xFF));
  // System colours carry no RGB of their own and are resolved through a fixed palette, e.g. button
  // face to 192,192,192 and button shadow to 128,128,128.
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(192, 192, 192));
  EXPECT_EQ(ColorToRGB(clBtnShadow), RGB(128, 128, 128));
  EXPECT_EQ(ColorToRGB(clBtnHighlight), clWhite);
  EXPECT_EQ(ColorToRGB(clWindowFrame), clBlack);
  EXPECT_EQ(ColorToRGB(clBtnText), clBlack);
}

TEST(CanvasTest, LineToLeavesOutTheEndPoint) {
  TBitmap bitmap = Filled(5, 1, clWhite);
  bitmap.Canvas().Pen.Color = clBlack;
  bitmap.Canvas().MoveTo(1, 0);
  // Painting from x=1 to x=4 colours 1, 2 and 3 only; pixel 4 stays white because the end point is
  // left out.
  bitmap.Canvas().LineTo(4, 0);
  const TColor expected[] = {clWhite, clBlack, clBlack, clBlack, clWhite};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.Canvas().Pixel(x, 0), expected[x]) << x;
}

TEST(CanvasTest, Frame3DPaintsLitTopLeftAndDarkBottomRightAndShrinks) {
  TBitmap bitmap = Filled(4, 4, clSilver);
  TRect r = Rect(0, 0, 4, 4);
  // With width 1 the frame takes the outermost ring of 0..4, and r shrinks by one on every side to
  // 1..3, which is the untouched silver interior.
  Frame3D(bitmap.Canvas(), r, clWhite, clBlack, 1);
  EXPECT_EQ(r, Rect(1, 1, 3, 3));
  const TCanvas& c = bitmap.Canvas();
  EXPECT_EQ(c.Pixel(0, 0), clWhite);
  EXPECT_EQ(c.Pixel(2, 0), clWhite);
  EXPECT_EQ(c.Pixel(3, 0), clBlack);  // top-right corner belongs to the dark side
  EXPECT_EQ(c.Pixel(0, 3), clBlack);  // so does bottom-left
  EXPECT_EQ(c.Pixel(3, 3), clBlack);
  EXPECT_EQ(c.Pixel(1, 1), clSilver);
}

TEST(CanvasTest, PatternBrushRepeatsFromTheOrigin) {
  TBitmap bitmap(10, 3);
  // The pattern is aligned to the bitmap's origin, not to the filled rectangle: pixels where x+y
  // is even come out red and the others blue, so (1,0) is blue and (2,0), (1,1) and (9,1) are red.
  bitmap.Canvas().Brush.Bitmap = AllocPatternBitmap(clRed, clBlue);
  bitmap.Canvas().FillRect(Rect(1, 0, 10, 3));
  // Column 0 lies outside the fill, so this also shows that a new TBitmap starts out white.
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 0), clBlue);
  EXPECT_EQ(bitmap.Canvas().Pixel(2, 0), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 1), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(9, 1), clRed);
}

TEST(BitBltTest, BrushRasterOpPaintsWhereAMonochromeSourceMapsToWhite) {
  TBitmap mask = Filled(2, 1, clWhite);
  mask.Canvas().SetPixel(1, 0, clRed);
  mask.Canvas().Brush.Color = clRed;
  // SetMonochrome(true) turns pixels matching the brush colour white and all others black, which
  // the two assertions below confirm before the blit relies on them.
  mask.SetMonochrome(true);  // red became white (1), white became black (0)
  ASSERT_EQ(mask.Canvas().Pixel(0, 0), clBlack);
  ASSERT_EQ(mask.Canvas().Pixel(1, 0), clWhite);

  TBitmap target = Filled(2, 1, clGreen);
  target.Canvas().Brush.Color = clBlue;
  target.Canvas().TextColor = clBlack;
  target.Canvas().BkColor = clWhite;
  // The monochrome source is mapped black to TextColor and white to BkColor, and the brush lands
  // only where the mapped pixel is white: source pixel 1 maps to white and turns blue, pixel 0
  // maps to black and keeps green.
  BitBlt(target.Canvas(), 0, 0, 2, 1, mask.Canvas(), 0, 0, ROP_DSPDxax);
  EXPECT_EQ(target.Canvas().Pixel(0, 0), clGreen);
  EXPECT_EQ(target.Canvas().Pixel(1, 0), clBlue);

  // With the text and background colours swapped the black source pixels take the brush.
  TBitmap swapped = Filled(2, 1, clGreen);
  swapped.Canvas().Brush.Color = clBlue;
  swapped.Canvas().TextColor = clWhite;
  swapped.Canvas().BkColor = clBlack;
  BitBlt(swapped.Canvas(), 0, 0, 2, 1, mask.Canvas(), 0, 0, ROP_DSPDxax);
  EXPECT_EQ(swapped.Canvas().Pixel(0, 0), clBlue);
  EXPECT_EQ(swapped.Canvas().Pixel(1, 0), clGreen);
}

TEST(BitmapTest, MonochromeToColourUsesFontColourForBlackAndBrushForWhite) {
  TBitmap bitmap = Filled(2, 1, clWhite);
  bitmap.Canvas().SetPixel(0, 0, clBlack);
  bitmap.Canvas().Brush.Color = clWhite;
  // The white pixel matches the white brush and stays white; the black one becomes black.
  bitmap.SetMonochrome(true);
  bitmap.Canvas().Font.Color = clRed;
  bitmap.Canvas().Brush.Color = clBlue;
  // Going back to colour maps black to Font.Color and white to Brush.Color as they are at this
  // call, not at conversion time.
  bitmap.SetMonochrome(false);
  EXPECT_EQ(bitmap.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(bitmap.Canvas().Pixel(1, 0), clBlue);
}

TEST(BitmapTest, AutoTransparentColourIsTheBottomLeftPixelMarkedPaletteRelative) {
  TBitmap bitmap = Filled(3, 2, clWhite);
  // In a 3 by 2 bitmap the bottom-left pixel is (0,1); in auto mode its colour is reported with
  // the 0x02000000 bit set.
  bitmap.Canvas().SetPixel(0, 1, clFuchsia);
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), clFuchsia | 0x02000000);
  // Setting a colour switches the mode to fixed and reports that colour as given, without the
  // extra bit.
  bitmap.SetTransparentColor(clRed);
  EXPECT_EQ(bitmap.TransparentMode(), TTransparentMode::tmFixed);
  EXPECT_EQ(bitmap.TransparentColor(), clRed);
}

TEST(BitmapTest, TransparentBitmapDrawsAllButItsTransparentColour) {
  TBitmap glyph = Filled(2, 1, clRed);
  glyph.Canvas().SetPixel(1, 0, clFuchsia);
  glyph.SetTransparentColor(clFuchsia);
  glyph.SetTransparent(true);
  TBitmap target = Filled(3, 1, clGreen);
  // The two-pixel glyph covers target pixels 1 and 2; its fuchsia pixel lands on 2 and leaves the
  // green beneath.
  target.Canvas().Draw(1, 0, glyph);
  EXPECT_EQ(target.Canvas().Pixel(0, 0), clGreen);
  EXPECT_EQ(target.Canvas().Pixel(1, 0), clRed);
  EXPECT_EQ(target.Canvas().Pixel(2, 0), clGreen);
}

TEST(BitmapTest, ChangesAreNotified) {
  TBitmap bitmap;
  int changes = 0;
  bitmap.OnChange = [&](QObject*) { ++changes; };
  // The second SetSize asks for the size already held and raises no change, so only this call and
  // Assign count, giving 2.
  bitmap.SetSize(4, 4);
  bitmap.SetSize(4, 4);
  TBitmap other(2, 2);
  bitmap.Assign(&other);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(bitmap.Width(), 2);
}

TEST(ImageListTest, MasksDecideWhichPixelsAreDrawn) {
  TImageList images(2, 1);
  TBitmap image = Filled(2, 1, clRed);
  image.Canvas().SetPixel(1, 0, clFuchsia);
  // AddMasked builds the mask from the fuchsia pixels and returns the new image's index.
  EXPECT_EQ(images.AddMasked(image, clFuchsia), 0);
  TBitmap mask = Filled(2, 1, clBlack);
  // In an explicit mask white marks pixels that are not drawn: image 1 draws pixel 1 only, the
  // reverse of image 0.
  mask.Canvas().SetPixel(0, 0, clWhite);
  EXPECT_EQ(images.Add(image, &mask), 1);
  ASSERT_EQ(images.Count(), 2);

  TBitmap target = Filled(2, 1, clGreen);
  images.Draw(target.Canvas(), 0, 0, 0);
  EXPECT_EQ(target.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(target.Canvas().Pixel(1, 0), clGreen);

  TBitmap second = Filled(2, 1, clGreen);
  images.Draw(second.Canvas(), 0, 0, 1);
  EXPECT_EQ(second.Canvas().Pixel(0, 0), clGreen);
  EXPECT_EQ(second.Canvas().Pixel(1, 0), clFuchsia);

  TBitmap maskStyle = Filled(2, 1, clWhite);
  // ILD_MASK draws the mask itself, black where image 0 is drawn and white where it is
  // transparent.
  images.Draw(maskStyle.Canvas(), 0, 0, 0, ILD_MASK);
  EXPECT_EQ(maskStyle.Canvas().Pixel(0, 0), clBlack);
  EXPECT_EQ(maskStyle.Canvas().Pixel(1, 0), clWhite);
}

TEST(ImageListTest, BadIndexRaisesAGraphicsError) {
  TImageList images(2, 2);
  TBitmap target(2, 2);
  // The list is empty, so index 0 is out of range.
  EXPECT_THROW(images.Draw(target.Canvas(), 0, 0, 0), EInvalidGraphicOperation);
}

TEST(DrawTextTest, CalcRectMeasuresWithoutThePrefixCharacter) {
  TBitmap bitmap(100, 40);
  TCanvas& canvas = bitmap.Canvas();
  TRect plain = Rect(5, 5, 5, 5);
  // DT_CALCRECT draws nothing; it moves Right and Bottom to fit the text from Left and Top and
  // returns the height.
  const int height = DrawText(canvas, "Exit", plain, DT_CALCRECT);
  TRect prefixed = Rect(5, 5, 5, 5);
  // The & only marks the next letter and is not measured, so the rectangle matches "Exit"; with
  // DT_NOPREFIX it counts as text and widens the result.
  DrawText(canvas, "E&xit", prefixed, DT_CALCRECT);
  TRect literal = Rect(5, 5, 5, 5);
  DrawText(canvas, "E&xit", literal, DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(plain.Left, 5);
  EXPECT_EQ(plain.Width(), canvas.TextWidth("Exit"));
  EXPECT_EQ(plain.Height(), height);
  EXPECT_GT(height, 0);
  EXPECT_EQ(prefixed, plain);
  EXPECT_GT(literal.Width(), plain.Width());
}

TEST(DrawTextTest, WordBreakWrapsToTheRectangleAndLineBreaksAlwaysCount) {
  TBitmap bitmap(100, 40);
  TCanvas& canvas = bitmap.Canvas();
  TRect one = Rect(0, 0, 1000, 0);
  const int lineHeight = DrawText(canvas, "alpha", one, DT_CALCRECT);
  // TextWidth("alpha")+2 holds one word but not "alpha alpha", so DT_WORDBREAK makes two lines of
  // lineHeight each.
  TRect wrapped = Rect(0, 0, canvas.TextWidth("alpha") + 2, 0);
  DrawText(canvas, "alpha alpha", wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(wrapped.Height(), 2 * lineHeight);
  TRect lines = Rect(0, 0, 0, 0);
  // A zero-width rectangle without DT_WORDBREAK still gets two lines, since "\r\n" always breaks.
  DrawText(canvas, "a\r\nb", lines, DT_CALCRECT);
  EXPECT_EQ(lines.Height(), 2 * lineHeight);
}

TEST(DrawTextTest, DrawsSmoothlyInTheFontColourClippedToTheRectangle) {
  TBitmap bitmap = Filled(60, 30, clWhite);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Font.Color = clRed;
  TRect r = Rect(0, 0, 10, 30);
  // The rectangle is 10 pixels wide, so every non-white pixel must lie at x < 10 while the six M's
  // would run past it.
  DrawText(canvas, "MMMMMM", r, DT_LEFT);
  bool red = false;
  bool smoothed = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const TColor c = canvas.Pixel(x, y);
      if (c == clWhite) continue;
      EXPECT_LT(x, 10) << y;
      // Red, or red blended with the white beneath at the letters' edges.
      EXPECT_TRUE(GetRValue(c) == 255 && GetGValue(c) == GetBValue(c)) << x << "," << y;
      red = red || c == clRed;
      // Both flags must end up set: some pixels are pure red and some are antialiased blends.
      smoothed = smoothed || c != clRed;
    }
  EXPECT_TRUE(red);
  EXPECT_TRUE(smoothed);
}

// A bitmap held at a device pixel ratio: its canvas draws in the bitmap's own pixels, each covering
// ratio device pixels, and draws text at the full resolution.
class DevicePixelRatioTest : public testing::TestWithParam<qreal> {};

// 1.5 checks a ratio whose device pixels do not fall on whole logical pixels, 2.0 an exact
// doubling.
INSTANTIATE_TEST_SUITE_P(Ratios, DevicePixelRatioTest, testing::Values(1.5, 2.0));

TEST_P(DevicePixelRatioTest, FillsLinesAndPixelsCoverTheDevicePixelsOfEachPixel) {
  const qreal ratio = GetParam();
  TBitmap bitmap(10, 6);
  bitmap.SetDevicePixelRatio(ratio);
  EXPECT_EQ(bitmap.Width(), 10);
  EXPECT_EQ(bitmap.Height(), 6);
  // The logical size stays 10 by 6 while the image holds rounded device pixels: 15 by 9 at 1.5, 20
  // by 12 at 2.0.
  EXPECT_EQ(bitmap.Image().size(), QSize(qRound(10 * ratio), qRound(6 * ratio)));
  TCanvas& c = bitmap.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect(Rect(0, 0, 10, 6));
  c.Brush.Color = clBlue;
  c.FillRect(Rect(2, 1, 5, 3));
  c.Pen.Color = clRed;
  c.MoveTo(0, 5);
  c.LineTo(10, 5);
  c.SetPixel(8, 1, clLime);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      // Later checks override earlier ones: the red line covers the whole bottom row and the lime
      // point sits over white.
      TColor expected = clWhite;
      if (x >= 2 && x < 5 && y >= 1 && y < 3) expected = clBlue;
      if (y == 5) expected = clRed;
      if (x == 8 && y == 1) expected = clLime;
      EXPECT_EQ(c.Pixel(x, y), expected) << x << "," << y;
    }
  // The blue pixels are one solid block of the device pixels, about ratio times as large.
  QRect blue;
  int count = 0;
  const QImage& image = bitmap.Image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == qRgb(0, 0, 255)) {
        blue |= QRect(x, y, 1, 1);
        ++count;
      }
  // A count equal to the bounding box's area means the blue device pixels form a gapless
  // rectangle; at 1.5 its width of 3 logical pixels is 4.5 device pixels, so 4 or 5 passes.
  EXPECT_EQ(count, blue.width() * blue.height());
  EXPECT_NEAR(blue.width(), 3 * ratio, 0.5);
  EXPECT_NEAR(blue.height(), 2 * ratio, 0.5);
}

TEST_P(DevicePixelRatioTest, TextIsDrawnAtTheFullResolutionNotBlownUp) {
  const qreal ratio = GetParam();
  const auto draw = [](TBitmap& bitmap) {
    bitmap.Canvas().Brush.Color = clWhite;
    bitmap.Canvas().FillRect(Rect(0, 0, 60, 20));
    bitmap.Canvas().Font.Color = clBlack;
    TRect r = Rect(2, 2, 60, 20);
    DrawText(bitmap.Canvas(), "Grid", r, DT_LEFT);
  };
  TBitmap plain(60, 20);
  draw(plain);
  TBitmap sharp(60, 20);
  sharp.SetDevicePixelRatio(ratio);
  draw(sharp);
  // The logical drawing enlarged with smoothing stands for what text drawn at logical resolution
  // and scaled up would look like.
  const QImage blownUp = plain.Image().scaled(sharp.Image().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // As tall and wide as the plain text blown up, but with its letters drawn anew: much of the ink
  // differs from the blown-up picture.
  QRect ink;
  QRect blownInk;
  double inkSum = 0;
  double differing = 0;
  for (int y = 0; y < blownUp.height(); ++y)
    for (int x = 0; x < blownUp.width(); ++x) {
      const int a = qGray(sharp.Image().pixel(x, y));
      const int b = qGray(blownUp.pixel(x, y));
      if (a < 128) ink |= QRect(x, y, 1, 1);
      if (b < 128) blownInk |= QRect(x, y, 1, 1);
      inkSum += 255 - a;
      // inkSum totals the darkness of the sharp image and differing the grey difference per pixel,
      // so their ratio is small only when the two pictures nearly match.
      differing += std::abs(a - b);
    }
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.height(), blownInk.height(), 2 * ratio);
  EXPECT_NEAR(ink.width(), blownInk.width(), 2 * ratio);
  EXPECT_GT(differing / inkSum, 0.25);
}

TEST_P(DevicePixelRatioTest, BitmapsOfAnotherRatioAreDrawnToScale) {
  const qreal ratio = GetParam();
  TBitmap glyph = Filled(4, 4, clBlue);
  TBitmap target(10, 10);
  target.SetDevicePixelRatio(ratio);
  target.Canvas().Brush.Color = clWhite;
  target.Canvas().FillRect(Rect(0, 0, 10, 10));
  // The glyph has ratio 1 and should cover logical pixels 3 to 6; (4,4) lies inside, while (2,4)
  // and (8,4) lie beyond its four pixels on either side.
  target.Canvas().Draw(3, 3, glyph);
  EXPECT_EQ(target.Canvas().Pixel(4, 4), clBlue);
  EXPECT_EQ(target.Canvas().Pixel(2, 4), clWhite);
  EXPECT_EQ(target.Canvas().Pixel(8, 4), clWhite);

  TBitmap same(10, 10);
  same.SetDevicePixelRatio(ratio);
  // Between bitmaps of equal ratio Draw copies device pixels one for one, so the images compare
  // equal.
  same.Canvas().Draw(0, 0, target);
  EXPECT_EQ(same.Image(), target.Image());  // pixel for pixel
}
