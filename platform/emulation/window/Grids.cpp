/*
 * A vertically scrolling grid of equal-sized cells, painted into an off-screen image that is kept
 * between paints, with FStale holding the part of that image that needs redrawing. Each paint
 * event runs PaintCanvas, which clears the stale region, hands the cells it touches to
 * OnPrepareCells and then draws each one through PaintCell and OnDrawCell before the image is
 * shown. FTopRow follows the vertical scroll bar's value; scrolling moves the image and marks only
 * the newly exposed rows stale. Mouse and key input move the current cell through SetCell, which
 * also scrolls it into view.
 */
#include "Grids.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

constexpr TColor kGridLineColor = clSilver;

// The platform's focus rectangle: every other pixel of the frame inverted.
void DrawFocusRect(QImage& image, const TRect& rect) {
  auto invert = [&image](int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    // Only pixels whose x + y is even are inverted. For example, (3, 5) is inverted and (3, 4) is
    // not, which gives the dotted look.
    if ((x + y) % 2) return;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The XOR inverts the RGB bits, and the alpha byte is forced back to opaque.
    line[x] = (line[x] ^ 0x00FFFFFFu) | 0xFF000000u;
  };
  for (int x = rect.Left; x < rect.Right; ++x) {
    invert(x, rect.Top);
    invert(x, rect.Bottom - 1);
  }
  // The corners are skipped here because the top and bottom rows already inverted them. A second
  // pass would undo them.
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
    invert(rect.Left, y);
    invert(rect.Right - 1, y);
  }
}

}  // namespace

TDrawGrid::TDrawGrid(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollBar();
}

TDrawGrid::~TDrawGrid() = default;

void TDrawGrid::SetColCount(int value) {
  FColCount = std::max(0, value);
  // This keeps the current column in range. With zero columns it becomes 0.
  FCol = std::clamp(FCol, 0, std::max(0, FColCount - 1));
  Invalidate();
}

void TDrawGrid::SetRowCount(int value) {
  FRowCount = std::max(0, value);
  FRow = std::clamp(FRow, 0, std::max(0, FRowCount - 1));
  UpdateScrollBar();
  Invalidate();
}

void TDrawGrid::SetDefaultColWidth(int value) {
  FColWidth = std::max(1, value);
  Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(int value) {
  FRowHeight = std::max(1, value);
  UpdateScrollBar();
  Invalidate();
}

int TDrawGrid::VisibleRowCount() const {
  // The result is at least 1, even when the viewport is shorter than one row, so paging always
  // moves.
  return std::max(1, viewport()->height() / RowPitch());
}

void TDrawGrid::UpdateScrollBar() {
  QScrollBar* bar = verticalScrollBar();
  const int visible = VisibleRowCount();
  bar->setPageStep(visible);
  // This lets the last row reach the bottom. For example, 50 rows with 10 visible gives a range of
  // 0 to 40.
  bar->setRange(0, std::max(0, FRowCount - visible));
  // The value is read back because the new range may have clamped it.
  FTopRow = bar->value();
}

void TDrawGrid::SetTopRow(int value) {
  // This only moves the scroll bar, which clamps the value. FTopRow changes when scrollContentsBy
  // runs for the new value.
  verticalScrollBar()->setValue(value);
}

void TDrawGrid::SetCell(int col, int row) {
  col = std::clamp(col, 0, std::max(0, FColCount - 1));
  row = std::clamp(row, 0, std::max(0, FRowCount - 1));
  // Both the old and the new cell are marked stale, so the selection and focus frame move.
  if (col != FCol || row != FRow) {
    InvalidateCell(FCol, FRow);
    FCol = col;
    FRow = row;
    InvalidateCell(FCol, FRow);
    viewport()->update();
  }
  // This keeps the current row on view. For example, with top 0, 10 visible rows and row 12, the
  // top becomes 3.
  if (FRow < FTopRow)
    SetTopRow(FRow);
  else if (FRow >= FTopRow + VisibleRowCount())
    SetTopRow(FRow - VisibleRowCount() + 1);
}

TRect TDrawGrid::CellRect(int col, int row) const {
  // Rows above the top row, and cells starting past the viewport's edge, give an empty rectangle.
  // A partly visible cell still gets its full rectangle.
  if (col < 0 || col >= FColCount || row < FTopRow || row >= FRowCount) return {};
  const int x = col * ColPitch();
  const int y = (row - FTopRow) * RowPitch();
  if (x >= viewport()->width() || y >= viewport()->height()) return {};
  return {x, y, x + FColWidth, y + FRowHeight};
}

bool TDrawGrid::MouseToCell(int x, int y, int& col, int& row) const {
  col = -1;
  row = -1;
  if (x < 0 || y < 0) return false;
  // A point on a grid line counts as part of the cell to its left or above it.
  const int c = x / ColPitch();
  const int r = FTopRow + y / RowPitch();
  if (c >= FColCount || r >= FRowCount) return false;
  col = c;
  row = r;
  return true;
}

void TDrawGrid::Invalidate() {
  FStale = QRegion(viewport()->rect());
  viewport()->update();
}

void TDrawGrid::InvalidateCell(int col, int row) {
  const TRect rect = CellRect(col, row);
  // Off-screen cells have an empty rectangle and add nothing.
  if (rect.Width() > 0) FStale += rect.ToQRect();
}

const QImage& TDrawGrid::PaintCanvas() {
  // The size is at least 1 x 1, so the image is never null. A new image's pixels are undefined, so
  // all of it is stale.
  const QSize size = viewport()->size().expandedTo(QSize(1, 1));
  if (FImage.size() != size) {
    FImage = QImage(size, QImage::Format_RGB32);
    FStale = QRegion(FImage.rect());
  }
  if (FStale.isEmpty()) return FImage;
  // FStale is cleared before the callbacks run, so anything they invalidate stays for the next
  // paint.
  const QRegion stale = FStale;
  FStale = QRegion();
  // What lies beyond the cells shows the grid's colour.
  FCanvas.Brush.Style = TBrushStyle::bsSolid;
  FCanvas.Brush.Color = clWindow;
  // QRect's right and bottom are inclusive, so 1 is added to each for TRect's exclusive edges.
  for (const QRect& r : stale) FCanvas.FillRect({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  std::vector<TPoint> cells;
  for (int row = FTopRow; row < FRowCount; ++row) {
    const int y = (row - FTopRow) * RowPitch();
    if (y >= FImage.height()) break;
    for (int col = 0; col < FColCount; ++col) {
      const int x = col * ColPitch();
      if (x >= FImage.width()) break;
      // The test uses the full pitch, so a cell whose grid line alone is stale is still repainted.
      if (stale.intersects(QRect(x, y, ColPitch(), RowPitch()))) cells.push_back({col, row});
    }
  }
  if (OnPrepareCells && !cells.empty()) OnPrepareCells(this, cells);
  for (const TPoint& cell : cells) PaintCell(cell.X, cell.Y);
  return FImage;
}

void TDrawGrid::PaintCell(int col, int row) {
  const TRect rect = CellRect(col, row);
  FCanvas.Brush.Style = TBrushStyle::bsSolid;
  FCanvas.Brush.Color = kGridLineColor;
  // These are the right and bottom grid lines, GridLineWidth thick, which also cover the
  // bottom-right corner.
  FCanvas.FillRect({rect.Right, rect.Top, rect.Right + GridLineWidth, rect.Bottom + GridLineWidth});
  FCanvas.FillRect({rect.Left, rect.Bottom, rect.Right + GridLineWidth, rect.Bottom + GridLineWidth});
  FCanvas.Brush.Color = clWindow;
  FCanvas.FillRect(rect);
  const bool current = col == FCol && row == FRow;
  const TGridDrawState state = current ? gdSelected | gdFocused : 0;
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
  // The focus frame is drawn only while the grid has focus. Focus changes mark the current cell
  // stale.
  if (current && hasFocus()) DrawFocusRect(FImage, rect);
}

void TDrawGrid::paintEvent(QPaintEvent*) {
  PaintCanvas();
  QPainter painter(viewport());
  painter.drawImage(0, 0, FImage);
}

void TDrawGrid::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBar();
  Invalidate();
}

void TDrawGrid::showEvent(QShowEvent* event) {
  QAbstractScrollArea::showEvent(event);
  UpdateScrollBar();
  Invalidate();
}

void TDrawGrid::scrollContentsBy(int, int dy) {
  const int previous = FTopRow;
  FTopRow = verticalScrollBar()->value();
  // The shift is positive when the top row decreases. For example, going from top 5 to 3 with a
  // pitch of 20 moves the contents 40 pixels down, and the band from 0 to 40 becomes stale.
  const int shift = (previous - FTopRow) * RowPitch();
  if (shift == 0) return;
  // When the shift spans the whole image, nothing can be reused.
  if (std::abs(shift) >= FImage.height() || FImage.isNull()) {
    Invalidate();
    return;
  }
  // Move what is on view and paint only the rows that come into view.
  const QImage before = FImage.copy();
  {
    QPainter painter(&FImage);
    painter.drawImage(0, shift, before);
  }
  const QRect all = FImage.rect();
  // The stale region moves with the contents and is clipped to the image.
  FStale.translate(0, shift);
  FStale &= all;
  FStale += shift < 0 ? QRect(0, all.height() + shift, all.width(), -shift) : QRect(0, 0, all.width(), shift);
  (void)dy;
  viewport()->update();
}

void TDrawGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // The pressed cell is recorded for any button, and is -1 and -1 outside the cells. Only the left
  // button moves the current cell.
  if (MouseToCell(pos.x(), pos.y(), FPressedCol, FPressedRow) && event->button() == Qt::LeftButton) {
    SetCell(FPressedCol, FPressedRow);
    if (OnClick) OnClick(this);
  }
  event->accept();
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A double click records the cell under the mouse but leaves the current cell where it is.
  MouseToCell(pos.x(), pos.y(), FPressedCol, FPressedRow);
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(this);
  event->accept();
}

void TDrawGrid::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Left:
      SetCell(FCol - 1, FRow);
      break;
    case Qt::Key_Right:
      SetCell(FCol + 1, FRow);
      break;
    case Qt::Key_Up:
      SetCell(FCol, FRow - 1);
      break;
    case Qt::Key_Down:
      SetCell(FCol, FRow + 1);
      break;
    case Qt::Key_PageUp:
      // The view scrolls first; SetCell then clamps the row and keeps it visible.
      SetTopRow(FTopRow - VisibleRowCount());
      SetCell(FCol, FRow - VisibleRowCount());
      break;
    case Qt::Key_PageDown:
      SetTopRow(FTopRow + VisibleRowCount());
      SetCell(FCol, FRow + VisibleRowCount());
      break;
    case Qt::Key_Home:
      SetCell(0, ctrl ? 0 : FRow);
      break;
    case Qt::Key_End:
      // With zero columns, -1 is clamped to column 0 by SetCell.
      SetCell(FColCount - 1, ctrl ? FRowCount - 1 : FRow);
      break;
    default:
      // Other keys go to the base class and are not accepted here.
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TDrawGrid::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  InvalidateCell(FCol, FRow);
  viewport()->update();
}

void TDrawGrid::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  InvalidateCell(FCol, FRow);
  viewport()->update();
}
