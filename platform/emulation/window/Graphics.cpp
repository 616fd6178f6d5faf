/*
 * Emulates the platform's canvas and bitmap on QImage pictures held at a device pixel ratio.
 * Callers draw in the picture's logical pixels, and DeviceEdge and LogicalOf translate those to
 * and from the image's device pixels. TCanvas draws into an image it points at, setting device
 * pixels directly for fills, lines and copies and using QPainter for text and scaling. BitBlt and
 * TBitmap::DrawOn copy pixel for pixel when the ratios match and scale through QPainter when they
 * do not. TBitmap owns its image and its logical size and ratio, and calls OnChange after its
 * setters change it. TImageList keeps each entry as an ARGB cell whose zero alpha marks the
 * transparent pixels.
 */
#include "Graphics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CodePage.h"

namespace {

// A negative colour's low byte picks a palette role from the application's current palette; any
// index not listed gives the window colour.
QColor PaletteColor(int index) {
  const QPalette palette = QGuiApplication::palette();
  switch (index) {
    case 0x05:
      return palette.color(QPalette::Base);
    case 0x06:
      return palette.color(QPalette::Shadow);
    case 0x08:
      return palette.color(QPalette::Text);
    case 0x0D:
      return palette.color(QPalette::Highlight);
    case 0x0E:
      return palette.color(QPalette::HighlightedText);
    case 0x0F:
      return palette.color(QPalette::Button);
    case 0x10:
      return palette.color(QPalette::Dark);
    case 0x11:
      return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12:
      return palette.color(QPalette::ButtonText);
    case 0x13:
      return palette.color(QPalette::Disabled, QPalette::HighlightedText);
    case 0x14:
      return palette.color(QPalette::Light);
    case 0x15:
      return palette.color(QPalette::Shadow);
    case 0x16:
      return palette.color(QPalette::Midlight);
    case 0x17:
      return palette.color(QPalette::ToolTipText);
    case 0x18:
      return palette.color(QPalette::ToolTipBase);
    default:
      return palette.color(QPalette::Window);
  }
}

bool Inside(const QImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

// The image must be 32-bit and the point inside it, since scanLine is not bounds-checked here;
// callers check or clamp first.
QRgb* PixelAt(QImage& image, int x, int y) {
  return reinterpret_cast<QRgb*>(image.scanLine(y)) + x;
}

QRgb PixelOf(const QImage& image, int x, int y) {
  return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;

bool SameRatio(qreal a, qreal b) {
  return qFuzzyCompare(a, b);
}

bool WholeRatio(qreal ratio) {
  return qFuzzyCompare(ratio, std::round(ratio));
}

// The first device pixel of a picture's pixel on an image held at the ratio.
int DeviceEdge(int logical, qreal ratio) {
  // Rounds to the nearest device pixel. At ratio 1.5, logical 3 starts at floor(4.5 + 0.5) = 5 and
  // logical 2 at 3, so logical 2 covers device pixels 3 and 4.
  return static_cast<int>(std::floor(logical * ratio + 0.5));
}

// The picture's pixel that a device pixel belongs to.
int LogicalOf(int device, qreal ratio) {
  // The inverse of DeviceEdge, testing each device pixel's centre. At ratio 1.5, device 4 gives
  // ceil(4.5 / 1.5) - 1 = 2, and device 5 gives ceil(3.67) - 1 = 3.
  return static_cast<int>(std::ceil((device + 0.5) / ratio)) - 1;
}

// The device pixels of the picture's pixels [left, right) x [top, bottom), within the image.
QRect DeviceRect(const QImage& image, int left, int top, int right, int bottom) {
  const qreal ratio = image.devicePixelRatio();
  const int l = std::max(DeviceEdge(left, ratio), 0);
  const int t = std::max(DeviceEdge(top, ratio), 0);
  const int r = std::min(DeviceEdge(right, ratio), image.width());
  const int b = std::min(DeviceEdge(bottom, ratio), image.height());
  // The rectangle is clamped to the image and inclusive at its corners. When the clamp leaves
  // nothing, right falls below left and the callers' loops do not run.
  return {QPoint(l, t), QPoint(r - 1, b - 1)};
}

void FillPixel(QImage& image, int x, int y, QRgb color) {
  const QRect device = DeviceRect(image, x, y, x + 1, y + 1);
  for (int dy = device.top(); dy <= device.bottom(); ++dy)
    for (int dx = device.left(); dx <= device.right(); ++dx) *PixelAt(image, dx, dy) = color;
}

QRgb BrushPixel(const TBrush& brush, int x, int y) {
  if (brush.Bitmap && !brush.Bitmap->Empty()) {
    const QImage& pattern = brush.Bitmap->Image();
    // The pattern repeats by logical coordinate, so it tiles at the same picture pixels whatever
    // the device ratio; coordinates are never negative here.
    return PixelOf(pattern, x % pattern.width(), y % pattern.height());
  }
  return ColorToQRgb(brush.Color);
}

QString DrawTextString(std::string_view text, unsigned flags) {
  QString result = AnsiToQString(text);
  // CR LF is replaced first, so a pair becomes one line break rather than two.
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (flags & DT_SINGLELINE) result.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return result;
}

int QtTextFlags(unsigned flags) {
  int result = 0;
  if (flags & DT_CENTER)
    result |= Qt::AlignHCenter;
  else if (flags & DT_RIGHT)
    result |= Qt::AlignRight;
  else
    result |= Qt::AlignLeft;
  // Vertical placement applies to single lines only, as the platform's DrawText does.
  if ((flags & DT_SINGLELINE) && (flags & DT_VCENTER))
    result |= Qt::AlignVCenter;
  else if ((flags & DT_SINGLELINE) && (flags & DT_BOTTOM))
    result |= Qt::AlignBottom;
  else
    result |= Qt::AlignTop;
  if (flags & DT_WORDBREAK) result |= Qt::TextWordWrap;
  if (flags & DT_SINGLELINE) result |= Qt::TextSingleLine;
  if (flags & DT_EXPANDTABS) result |= Qt::TextExpandTabs;
  if (!(flags & DT_NOPREFIX)) result |= Qt::TextShowMnemonic;
  return result;
}

}  // namespace

// Non-negative colours are already RGB and are returned unchanged.
TColor ColorToRGB(TColor color) {
  if (color >= 0) return color;
  const QColor c = PaletteColor(color & 0xFF);
  return RGB(c.red(), c.green(), c.blue());
}

QRgb ColorToQRgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return qRgb(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QRgbToColor(QRgb rgb) {
  return RGB(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

void InflateRect(TRect& rect, int dx, int dy) {
  rect.Left -= dx;
  rect.Top -= dy;
  rect.Right += dx;
  rect.Bottom += dy;
}

void OffsetRect(TRect& rect, int dx, int dy) {
  rect.Left += dx;
  rect.Right += dx;
  rect.Top += dy;
  rect.Bottom += dy;
}

bool IntersectRect(const TRect& a, const TRect& b) {
  // Touching edges do not count as intersecting, because the right and bottom edges are exclusive.
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

void TCanvas::FillRect(const TRect& rect) {
  // A clear brush paints nothing.
  if (Brush.Style == TBrushStyle::bsClear) return;
  const qreal ratio = FImage->devicePixelRatio();
  const QRect device = DeviceRect(*FImage, rect.Left, rect.Top, rect.Right, rect.Bottom);
  for (int y = device.top(); y <= device.bottom(); ++y)
    for (int x = device.left(); x <= device.right(); ++x)
      *PixelAt(*FImage, x, y) = BrushPixel(Brush, LogicalOf(x, ratio), LogicalOf(y, ratio));
}

TColor TCanvas::Pixel(int x, int y) const {
  const qreal ratio = FImage->devicePixelRatio();
  const int dx = DeviceEdge(x, ratio);
  const int dy = DeviceEdge(y, ratio);
  // A point outside the image gives clNone rather than reading out of range.
  if (!Inside(*FImage, dx, dy)) return clNone;
  return QRgbToColor(PixelOf(*FImage, dx, dy));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  FillPixel(*FImage, x, y, ColorToQRgb(color));
}

void TCanvas::LineTo(int x, int y) {
  const QRgb color = ColorToQRgb(Pen.Color);
  int px = FPenPos.X;
  int py = FPenPos.Y;
  const int dx = std::abs(x - px);
  const int dy = -std::abs(y - py);
  const int sx = px < x ? 1 : -1;
  const int sy = py < y ? 1 : -1;
  int error = dx + dy;
  // Bresenham's line. The loop ends on reaching the end point before painting it, so the end point
  // is left unpainted and becomes the next start.
  while (px != x || py != y) {
    FillPixel(*FImage, px, py, color);
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += sx;
    }
    if (twice <= dx) {
      error += dx;
      py += sy;
    }
  }
  FPenPos = {x, y};
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& sourceRect) {
  // Equal sizes copy through BitBlt with CopyMode; other sizes are scaled by QPainter from the
  // source's device rectangle.
  if (dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height()) {
    BitBlt(*this, dest.Left, dest.Top, dest.Width(), dest.Height(), source, sourceRect.Left, sourceRect.Top, CopyMode);
    return;
  }
  const qreal ratio = source.FImage->devicePixelRatio();
  const QRectF from(sourceRect.Left * ratio, sourceRect.Top * ratio, sourceRect.Width() * ratio,
                    sourceRect.Height() * ratio);
  QPainter painter(FImage);
  painter.drawImage(QRectF(dest.ToQRect()), *source.FImage, from);
}

void TCanvas::Draw(int x, int y, const TGraphic& graphic) {
  graphic.DrawOn(*this, x, y);
}

int TCanvas::TextWidth(std::string_view text) const {
  return QFontMetrics(Font.Handle, FImage).horizontalAdvance(AnsiToQString(text));
}

int TCanvas::TextHeight(std::string_view text) const {
  (void)text;  // the line height of the font, whatever the text
  return QFontMetrics(Font.Handle, FImage).height();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  QPainter painter(FImage);
  painter.setFont(Font.Handle);
  painter.setPen(QColor(ColorToQRgb(Font.Color)));
  const QFontMetrics metrics(painter.font(), FImage);
  // y is the top of the text, so the baseline lies one ascent below it.
  painter.drawText(x, y + metrics.ascent(), AnsiToQString(text));
}

QSize DeviceSize(int width, int height, qreal ratio) {
  // Negative sizes count as 0, so a bitmap may be empty but never invalid.
  return {DeviceEdge(std::max(width, 0), ratio), DeviceEdge(std::max(height, 0), ratio)};
}

QImage MakeCanvasImage(int width, int height, qreal ratio) {
  QImage image(DeviceSize(width, height, ratio), QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  return image;
}

void BitBlt(TCanvas& dest, int x, int y, int w, int h, const TCanvas& source, int sx, int sy, unsigned rop) {
  QImage& target = *dest.Image();
  const QImage& from = *source.Image();
  const qreal ratio = target.devicePixelRatio();
  // Each device pixel of the target takes the source's device pixel at the same place, so that
  // pictures of equal ratios copy pixel for pixel and others are scaled to the nearest pixel.
  const qreal step = from.devicePixelRatio() / ratio;
  const int left = DeviceEdge(x, ratio);
  const int top = DeviceEdge(y, ratio);
  const int sourceLeft = DeviceEdge(sx, from.devicePixelRatio());
  const int sourceTop = DeviceEdge(sy, from.devicePixelRatio());
  const int right = DeviceEdge(x + w, ratio);
  const int bottom = DeviceEdge(y + h, ratio);
  for (int ty = top; ty < bottom; ++ty)
    for (int tx = left; tx < right; ++tx) {
      const int fx = sourceLeft + static_cast<int>(std::floor((tx - left + 0.5) * step));
      const int fy = sourceTop + static_cast<int>(std::floor((ty - top + 0.5) * step));
      // Pixels falling outside either image are skipped, so a partly off-image copy writes only
      // the overlap.
      if (!Inside(target, tx, ty) || !Inside(from, fx, fy)) continue;
      QRgb s = PixelOf(from, fx, fy);
      // A monochrome source's white pixels take the target's background colour and all others its
      // text colour.
      if (source.Monochrome()) s = ColorToQRgb(s == kWhite ? dest.BkColor : dest.TextColor);
      QRgb* d = PixelAt(target, tx, ty);
      if (rop == ROP_DSPDxax) {
        // Where a source bit is 1 the result takes the brush bit, where it is 0 it keeps the
        // target bit; alpha is forced opaque.
        const QRgb p = BrushPixel(dest.Brush, LogicalOf(tx, ratio), LogicalOf(ty, ratio));
        *d = (*d ^ (s & (p ^ *d))) | 0xFF000000u;
      } else {
        *d = s;
      }
    }
}

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
  const TColor saved = canvas.Pen.Color;
  // The right and bottom edges are made inclusive for the lines and restored after the loop. For
  // rect (0,0,10,10) and width 1, the lines run along column 0, row 0, column 9 and row 9, and
  // rect ends as (1,1,9,9).
  --rect.Bottom;
  --rect.Right;
  for (int i = 0; i < width; ++i) {
    canvas.Pen.Color = topColor;
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Left, rect.Top);
    canvas.LineTo(rect.Right, rect.Top);
    canvas.Pen.Color = bottomColor;
    canvas.MoveTo(rect.Right, rect.Top);
    canvas.LineTo(rect.Right, rect.Bottom);
    // The extra pixel to the left makes the bottom line reach rect.Left, since LineTo leaves out
    // its end point.
    canvas.LineTo(rect.Left - 1, rect.Bottom);
    InflateRect(rect, -1, -1);
  }
  ++rect.Bottom;
  ++rect.Right;
  canvas.Pen.Color = saved;
}

int DrawText(TCanvas& canvas, std::string_view text, TRect& rect, unsigned flags) {
  const QString string = DrawTextString(text, flags);
  const QFont& font = canvas.Font.Handle;
  const QFontMetrics metrics(font, canvas.Image());
  const int qtFlags = QtTextFlags(flags);
  if (flags & DT_CALCRECT) {
    // Without word breaking the width is effectively unbounded, so the text is measured on one
    // line per line break; with it, the rectangle's width, at least 1, is the wrap width.
    const int room = (flags & DT_WORDBREAK) ? std::max(rect.Width(), 1) : 0x3FFFFFFF;
    const QRect bounds = metrics.boundingRect(QRect(0, 0, room, 0x3FFFFFFF), qtFlags, string);
    // An empty string gets width 0, while its height stays one line of the font.
    rect.Right = rect.Left + (string.isEmpty() ? 0 : bounds.width());
    rect.Bottom = rect.Top + bounds.height();
    return bounds.height();
  }
  QPainter painter(canvas.Image());
  if (!(flags & DT_NOCLIP)) painter.setClipRect(rect.ToQRect());
  painter.setFont(font);
  painter.setPen(QColor(ColorToQRgb(canvas.Font.Color)));
  QRect drawn;
  painter.drawText(rect.ToQRect(), qtFlags, string, &drawn);
  return drawn.height();
}

TBitmap::TBitmap() : FImage(0, 0, QImage::Format_RGB32) {}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : OnChange(std::move(other.OnChange)),
      FImage(std::move(other.FImage)),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FRatio(other.FRatio),
      FMonochrome(other.FMonochrome),
      FTransparent(other.FTransparent),
      FTransparentMode(other.FTransparentMode),
      FTransparentColor(other.FTransparentColor) {
  // The canvas is not moved; only its font, brush and pen carry over to this bitmap's own canvas.
  FCanvas.Font = other.FCanvas.Font;
  FCanvas.Brush = other.FCanvas.Brush;
  FCanvas.Pen = other.FCanvas.Pen;
}

TBitmap::TBitmap(int width, int height) : TBitmap() {
  SetSize(width, height);
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Same size after clamping: the image is kept and OnChange is not called.
  if (width == FWidth && height == FHeight) return;
  QImage resized = MakeCanvasImage(width, height, FRatio);
  resized.fill(kWhite);
  // The overlapping corner keeps its pixels and any new area is white.
  for (int y = 0; y < std::min(resized.height(), FImage.height()); ++y)
    for (int x = 0; x < std::min(resized.width(), FImage.width()); ++x) *PixelAt(resized, x, y) = PixelOf(FImage, x, y);
  FImage = std::move(resized);
  FWidth = width;
  FHeight = height;
  Changed();
}

void TBitmap::SetDevicePixelRatio(qreal ratio) {
  if (ratio <= 0 || SameRatio(ratio, FRatio)) return;
  FRatio = ratio;
  // A new ratio discards the contents: the image is rebuilt at the same logical size and filled
  // white.
  FImage = MakeCanvasImage(FWidth, FHeight, ratio);
  FImage.fill(kWhite);
  Changed();
}

void TBitmap::Assign(const TBitmap* source) {
  if (source == this) return;
  // A null source empties the bitmap at ratio 1 but keeps its transparency and monochrome
  // settings.
  if (!source) {
    FImage = QImage(0, 0, QImage::Format_RGB32);
    FWidth = 0;
    FHeight = 0;
    FRatio = 1;
  } else {
    FImage = source->FImage;
    FWidth = source->FWidth;
    FHeight = source->FHeight;
    FRatio = source->FRatio;
    FTransparent = source->FTransparent;
    FMonochrome = source->FMonochrome;
    FTransparentMode = source->FTransparentMode;
    FTransparentColor = source->FTransparentColor;
  }
  Changed();
}

void TBitmap::LoadFromImage(const QImage& image) {
  // Loaded pictures are taken at ratio 1, so one image pixel is one logical pixel.
  FImage = image.convertToFormat(QImage::Format_RGB32);
  FImage.setDevicePixelRatio(1);
  FRatio = 1;
  FWidth = FImage.width();
  FHeight = FImage.height();
  FMonochrome = false;
  Changed();
}

void TBitmap::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Changed();
}

TColor TBitmap::TransparentColor() const {
  if (FTransparentMode == TTransparentMode::tmFixed) return FTransparentColor;
  if (Empty()) return clDefault;
  // In automatic mode the bottom-left pixel is the transparent colour, returned with a high-byte
  // flag set; DrawOn masks the high byte off before comparing.
  return QRgbToColor(PixelOf(FImage, 0, FImage.height() - 1)) | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  // clDefault switches back to the automatic colour; any other value fixes it.
  FTransparentMode = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  Changed();
}

void TBitmap::SetMonochrome(bool value) {
  if (value == FMonochrome) return;
  const QRgb brush = ColorToQRgb(FCanvas.Brush.Color);
  const QRgb font = ColorToQRgb(FCanvas.Font.Color);
  for (int y = 0; y < FImage.height(); ++y)
    for (int x = 0; x < FImage.width(); ++x) {
      QRgb* pixel = PixelAt(FImage, x, y);
      // Going monochrome, pixels matching the brush colour (alpha ignored) become white and all
      // others black; going back, black becomes the font colour and everything else the brush
      // colour.
      if (value)
        *pixel = (*pixel | 0xFF000000u) == brush ? kWhite : kBlack;
      else
        *pixel = *pixel == kBlack ? font : brush;
    }
  FMonochrome = value;
  Changed();
}

void TBitmap::DrawOn(TCanvas& canvas, int x, int y) const {
  const QRgb transparent = ColorToQRgb(TransparentColor() & 0xFFFFFF);
  QImage& target = *canvas.Image();
  const qreal ratio = FRatio;
  // With a different ratio, transparent pixels are cleared to zero alpha and QPainter scales the
  // picture into the logical rectangle. Smoothing is used only when the ratios are not a whole
  // multiple, so doubling stays sharp.
  if (!SameRatio(ratio, target.devicePixelRatio())) {
    QImage picture = FImage.convertToFormat(QImage::Format_ARGB32);
    if (FTransparent)
      for (int row = 0; row < picture.height(); ++row)
        for (int col = 0; col < picture.width(); ++col)
          if (PixelOf(picture, col, row) == transparent) *PixelAt(picture, col, row) = 0;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !WholeRatio(target.devicePixelRatio() / ratio));
    painter.drawImage(QRect(x, y, FWidth, FHeight), picture);
    return;
  }
  const int left = DeviceEdge(x, ratio);
  const int top = DeviceEdge(y, ratio);
  for (int row = 0; row < FImage.height(); ++row)
    for (int col = 0; col < FImage.width(); ++col) {
      if (!Inside(target, left + col, top + row)) continue;
      const QRgb pixel = PixelOf(FImage, col, row);
      // Transparent pixels keep whatever the target already holds.
      if (FTransparent && pixel == transparent) continue;
      *PixelAt(target, left + col, top + row) = pixel;
    }
}

void TBitmap::Changed() {
  if (OnChange) OnChange(nullptr);
}

void TImageGraphic::DrawOn(TCanvas& canvas, int x, int y) const {
  QPainter painter(canvas.Image());
  painter.drawImage(x, y, FImage);
}

std::shared_ptr<const TBitmap> AllocPatternBitmap(TColor color1, TColor color2) {
  // An 8-by-8 checkerboard: color1 where x + y is even, color2 elsewhere.
  auto pattern = std::make_shared<TBitmap>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern->Canvas().SetPixel(x, y, (x + y) % 2 == 0 ? color1 : color2);
  return pattern;
}

TImageList::TImageList(int width, int height, TComponent* AOwner)
    : TComponent(AOwner), FWidth(std::max(width, 0)), FHeight(std::max(height, 0)) {}

QImage TImageList::Cell(const TBitmap& image) const {
  QImage cell(FWidth, FHeight, QImage::Format_ARGB32);
  cell.fill(Qt::transparent);
  // The image is copied into the top-left of a cell of the list's size and made opaque; the rest
  // of the cell stays transparent.
  for (int y = 0; y < std::min(FHeight, image.Height()); ++y)
    for (int x = 0; x < std::min(FWidth, image.Width()); ++x)
      *PixelAt(cell, x, y) = PixelOf(image.Image(), x, y) | 0xFF000000u;
  return cell;
}

void TImageList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EInvalidGraphicOperation("Invalid image list index");
}

int TImageList::Add(const TBitmap& image, const TBitmap* mask) {
  // A slot is pushed before Replace, so CheckIndex accepts the new last index.
  FImages.push_back(QImage(FWidth, FHeight, QImage::Format_ARGB32));
  Replace(Count() - 1, image, mask);
  return Count() - 1;
}

int TImageList::AddMasked(const TBitmap& image, TColor maskColor) {
  FImages.push_back(QImage(FWidth, FHeight, QImage::Format_ARGB32));
  ReplaceMasked(Count() - 1, image, maskColor);
  return Count() - 1;
}

void TImageList::Replace(int index, const TBitmap& image, const TBitmap* mask) {
  CheckIndex(index);
  QImage cell = Cell(image);
  if (mask)
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x)
        if (x >= mask->Width() || y >= mask->Height() || (PixelOf(mask->Image(), x, y) | 0xFF000000u) == kWhite)
          *PixelAt(cell, x, y) = 0;
  FImages[static_cast<std::size_t>(index)] = std::move(cell);
}

void TImageList::ReplaceMasked(int index, const TBitmap& image, TColor maskColor) {
  CheckIndex(index);
  QImage cell = Cell(image);
  const QRgb transparent = ColorToQRgb(maskColor);
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x)
      if (x >= image.Width() || y >= image.Height() || *PixelAt(cell, x, y) == transparent) *PixelAt(cell, x, y) = 0;
  FImages[static_cast<std::size_t>(index)] = std::move(cell);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, unsigned style) const {
  CheckIndex(index);
  const QImage& cell = FImages[static_cast<std::size_t>(index)];
  QImage& target = *canvas.Image();
  // At a ratio other than 1 the cell is scaled by QPainter. ILD_MASK keeps each pixel's alpha and
  // clears its colour to black, so the shape is drawn in black.
  if (const qreal ratio = target.devicePixelRatio(); !SameRatio(ratio, 1)) {
    QImage picture = cell;
    if (style & ILD_MASK)
      for (int row = 0; row < FHeight; ++row)
        for (int col = 0; col < FWidth; ++col) *PixelAt(picture, col, row) &= kBlack;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !WholeRatio(ratio));
    painter.drawImage(QRect(x, y, FWidth, FHeight), picture);
    return;
  }
  for (int row = 0; row < FHeight; ++row)
    for (int col = 0; col < FWidth; ++col) {
      const QRgb pixel = PixelOf(cell, col, row);
      // At ratio 1 the cell is copied directly, leaving transparent pixels and pixels off the
      // target untouched.
      if (qAlpha(pixel) == 0 || !Inside(target, x + col, y + row)) continue;
      *PixelAt(target, x + col, y + row) = (style & ILD_MASK) ? kBlack : (pixel | 0xFF000000u);
    }
}
