/*
 * Emulates a list box on a scroll area: the items (text, data, selection, height and object) live
 * in a vector, and each operation is a window message sent through SendMessage to FWindowProc, or
 * to DefWindowProc when no procedure is set. Qt's mouse, key, focus, resize and font events are
 * turned into messages on that same path, so the procedure can intercept them before DefWindowProc
 * does the default work. FTop, the first item on view, is the scroll position: UpdateScrollBars
 * pushes it into the bars and scrollContentsBy reads it back. Each paint draws the items from FTop
 * into a fresh image, either through CN_DRAWITEM or as standard text.
 */
#include "ListBox.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cstring>
#include <utility>

#include "CodePage.h"
#include "Controls.h"
#include "Forms.h"

namespace {

// The text's width up to each tab, tabs advancing to the next multiple of tab from origin.
int TabbedWidth(const TCanvas& canvas, std::string_view text, int tab, int origin,
                std::vector<std::pair<int, std::string_view>>* parts) {
  // When parts is given, records each tab-free piece with its x offset. After a tab, x jumps to
  // the next multiple of step counted from origin: with step 32, x = 40 gives 64 for origin 0 and
  // 54 for origin 10.
  int x = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\t', start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    if (parts) parts->emplace_back(x, part);
    x += canvas.TextWidth(part);
    if (end == std::string_view::npos) break;
    // A tab width of zero or less falls back to eight space widths.
    const int step = tab > 0 ? tab : 8 * std::max(1, canvas.TextWidth(" "));
    // A piece that ends exactly on a stop still advances a full step: x = 32 goes to 64.
    x = ((x + origin) / step + 1) * step - origin;
    start = end + 1;
  }
  return x;
}

}  // namespace

TSize GetTabbedTextExtent(const TCanvas& canvas, std::string_view text, int tab) {
  return {TabbedWidth(canvas, text, tab, 0, nullptr), canvas.TextHeight(text)};
}

void TabbedTextOut(TCanvas& canvas, int x, int y, std::string_view text, int tab, int origin) {
  std::vector<std::pair<int, std::string_view>> parts;
  // Passing x − origin measures the tab stops from the origin coordinate while the offsets stay
  // relative to x.
  TabbedWidth(canvas, text, tab, x - origin, &parts);
  for (const auto& [offset, part] : parts) canvas.TextOut(x + offset, y, part);
}

// Draws a dotted rectangle by XOR-inverting every other pixel's colour channels, so drawing the
// same rectangle twice restores the image. Pixels outside the image are skipped.
void DrawFocusRect(TCanvas& canvas, const TRect& rect) {
  QImage* image = canvas.Image();
  if (!image || rect.Width() <= 0 || rect.Height() <= 0) return;
  const auto invert = [image](int x, int y) {
    if (x < 0 || y < 0 || x >= image->width() || y >= image->height()) return;
    image->setPixel(x, y, image->pixel(x, y) ^ 0x00FFFFFFu);
  };
  for (int x = rect.Left; x < rect.Right; x += 2) {
    invert(x, rect.Top);
    // A one-row or one-column rectangle would otherwise invert its pixels twice, which cancels
    // out.
    if (rect.Bottom - 1 != rect.Top) invert(x, rect.Bottom - 1);
  }
  for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y)
    if ((y - rect.Top) % 2 == 0) {
      invert(rect.Left, y);
      if (rect.Right - 1 != rect.Left) invert(rect.Right - 1, y);
    }
}

TListBoxWindow::TListBoxWindow(QWidget* parent, unsigned style, unsigned exStyle,
                               std::function<void(TMessage&)> windowProc)
    : QAbstractScrollArea(parent), FStyle(style), FWindowProc(std::move(windowProc)) {
  setFocusPolicy(Qt::StrongFocus);
  // A client edge gives a sunken two-pixel frame, WS_BORDER a plain one-pixel box, and anything
  // else no frame.
  if (exStyle & WS_EX_CLIENTEDGE) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
  } else if (style & WS_BORDER) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  // With tracking off, the viewport reports moves only while a button is held, so WM_MOUSEMOVE
  // arrives only during drags.
  viewport()->setMouseTracking(false);
  viewport()->setAutoFillBackground(false);
  setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // A multi-column list scrolls sideways by columns, so it never shows a vertical bar.
  setVerticalScrollBarPolicy((style & WS_VSCROLL) && !MultiColumn() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  FItemHeight = QFontMetrics(font()).height();
  // An owner-drawn list asks its handler once for the common item height.
  if (OwnerDraw()) MeasureItem(0, FItemHeight, 0);
  UpdateScrollBars();
}

TListBoxWindow::~TListBoxWindow() = default;

std::intptr_t TListBoxWindow::SendMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // Result starts at 0. When a window procedure is set, the message goes to it instead of to
  // DefWindowProc.
  TMessage message{msg, wParam, lParam, 0};
  if (FWindowProc)
    FWindowProc(message);
  else
    DefWindowProc(message);
  return message.Result;
}

void TListBoxWindow::SetColor(TColor color) {
  FColor = color;
  Redraw();
}

TListItemObject* TListBoxWindow::ItemObject(int index) const {
  return Valid(index) ? FItems[static_cast<std::size_t>(index)].Object.get() : nullptr;
}

void TListBoxWindow::SetItemObject(int index, std::unique_ptr<TListItemObject> object) {
  if (Valid(index)) FItems[static_cast<std::size_t>(index)].Object = std::move(object);
}

int TListBoxWindow::HeightOf(int index) const {
  // The per-item height counts only with the variable style; otherwise, and for an invalid index,
  // the common height applies.
  if (Variable() && Valid(index)) return FItems[static_cast<std::size_t>(index)].Height;
  return FItemHeight;
}

int TListBoxWindow::RowsPerColumn() const {
  // At least one row, even when the viewport is shorter than an item.
  return std::max(1, viewport()->height() / std::max(1, FItemHeight));
}

int TListBoxWindow::MaxTopIndex() const {
  if (Count() == 0) return 0;
  if (MultiColumn()) {
    const int rows = RowsPerColumn();
    const int columns = (Count() + rows - 1) / rows;
    // Example: 25 items in rows of 10 make 3 columns; a 200-pixel viewport with 100-pixel columns
    // shows 2, so the top can go up to item (3 − 2) × 10 = 20.
    const int visible = std::max(1, viewport()->width() / std::max(1, FColumnWidth > 0 ? FColumnWidth : 1));
    return std::max(0, columns - visible) * rows;
  }
  // The first item from which the rest fits the client height.
  int height = 0;
  int top = Count();
  while (top > 0 && height + HeightOf(top - 1) <= viewport()->height()) height += HeightOf(--top);
  return std::min(top, Count() - 1);
}

TRect TListBoxWindow::ItemRect(int index) const {
  if (MultiColumn()) {
    const int rows = RowsPerColumn();
    // Columns are counted from FTop's column: with FTop 20, rows of 10 and index 25, the item sits
    // in column 0 at row 5.
    const int column = index / rows - FTop / rows;
    const int left = column * FColumnWidth;
    const int top = (index % rows) * FItemHeight;
    return {left, top, left + FColumnWidth, top + FItemHeight};
  }
  int y = 0;
  // Items above FTop get a negative y, found by subtracting their heights.
  if (index >= FTop)
    for (int i = FTop; i < index; ++i) y += HeightOf(i);
  else
    for (int i = index; i < FTop; ++i) y -= HeightOf(i);
  const int offset = horizontalScrollBar()->value();
  // Each row is at least as wide as the horizontal extent and is shifted left by the horizontal
  // scroll position.
  const int width = std::max(viewport()->width(), FExtent);
  return {-offset, y, width - offset, y + HeightOf(index)};
}

int TListBoxWindow::ItemFromPoint(int x, int y) const {
  if (Count() == 0) return -1;
  for (int i = FTop; i < Count(); ++i) {
    const TRect r = ItemRect(i);
    // In a single column, the scan stops once items lie below the viewport.
    if (r.Top > viewport()->height() && !MultiColumn()) break;
    if (y >= r.Top && y < r.Bottom && (!MultiColumn() || (x >= r.Left && x < r.Right))) return i;
  }
  // A point on no item gives the last item; only an empty list gives −1.
  return Count() - 1;
}

int TListBoxWindow::SelectedIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<std::size_t>(i)].Selected) return i;
  return -1;
}

int TListBoxWindow::TabPixels(int dialogUnits) const {
  // Converts dialog units with the width of a zero digit, a quarter per unit, rounded: an 8-pixel
  // digit turns 32 units into (256 + 2) / 4 = 64 pixels.
  return (QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * dialogUnits + 2) / 4;
}

void TListBoxWindow::MeasureItem(int index, int& height, std::intptr_t data) {
  TMeasureItemStruct measure;
  measure.itemID = index;
  measure.itemWidth = width();
  measure.itemHeight = height;
  measure.itemData = data;
  // The handler receives the struct through LParam and may change itemHeight; the result is never
  // below 1.
  SendMessage(CN_MEASUREITEM, 0, reinterpret_cast<std::intptr_t>(&measure));
  height = std::max(1, measure.itemHeight);
}

std::intptr_t TListBoxWindow::Insert(int index, const char* text) {
  // −1 and Count() both append; any other index outside 0..Count() is refused.
  if (index < -1 || index > Count()) return LB_ERR;
  Item item;
  item.Text = text ? text : "";
  if (index == -1) index = Count();
  item.Height = FItemHeight;
  FItems.insert(FItems.begin() + index, std::move(item));
  if (Variable()) MeasureItem(index, FItems[static_cast<std::size_t>(index)].Height, 0);
  // The caret and the anchor at or after the new slot move down one, so they stay on the same
  // items.
  if (FCaret >= index) ++FCaret;
  if (FAnchor >= index) ++FAnchor;
  UpdateScrollBars();
  Redraw();
  return index;
}

std::intptr_t TListBoxWindow::Delete(int index) {
  if (!Valid(index)) return LB_ERR;
  FItems.erase(FItems.begin() + index);
  // A caret or anchor on the deleted item is cleared, and those after it move up one. The top is
  // clamped because the list got shorter.
  if (FCaret == index) FCaret = -1;
  if (FCaret > index) --FCaret;
  if (FAnchor == index) FAnchor = -1;
  if (FAnchor > index) --FAnchor;
  FTop = std::min(FTop, MaxTopIndex());
  UpdateScrollBars();
  Redraw();
  // Returns the number of items left.
  return Count();
}

void TListBoxWindow::Reset() {
  FItems.clear();
  FTop = 0;
  FCaret = FAnchor = -1;
  UpdateScrollBars();
  Redraw();
}

void TListBoxWindow::SelectOnly(int index) {
  // An index of −1 matches no item, so SelectOnly(−1) clears the whole selection.
  for (int i = 0; i < Count(); ++i) FItems[static_cast<std::size_t>(i)].Selected = i == index;
  Redraw();
}

void TListBoxWindow::SelectRange(int from, int to) {
  // Inclusive in either order, clipped to the list, and added to the existing selection.
  if (from > to) std::swap(from, to);
  for (int i = std::max(0, from); i <= to && i < Count(); ++i) FItems[static_cast<std::size_t>(i)].Selected = true;
  Redraw();
}

void TListBoxWindow::SetTop(int index) {
  index = std::clamp(index, 0, MaxTopIndex());
  // A multi-column top is rounded down to a column start: with rows of 10, 27 becomes 20.
  if (MultiColumn()) index -= index % RowsPerColumn();
  if (index == FTop) return;
  FTop = index;
  UpdateScrollBars();
  Redraw();
}

void TListBoxWindow::EnsureVisible(int index) {
  if (!Valid(index)) return;
  if (index < FTop) {
    SetTop(index);
    return;
  }
  if (MultiColumn()) {
    const int rows = RowsPerColumn();
    const int visible = std::max(1, viewport()->width() / std::max(1, FColumnWidth));
    // A column past the last one on view is scrolled in as the last visible column.
    if (index / rows >= FTop / rows + visible) SetTop((index / rows - visible + 1) * rows);
    return;
  }
  int top = FTop;
  auto bottomOf = [this, index](int from) {
    int y = 0;
    for (int i = from; i <= index; ++i) y += HeightOf(i);
    return y;
  };
  while (top < index && bottomOf(top) > viewport()->height()) ++top;
  SetTop(top);
}

void TListBoxWindow::Notify(unsigned code) {
  // Only with LBS_NOTIFY. The code goes in the high word of WParam and the window in LParam.
  if (FStyle & LBS_NOTIFY)
    SendMessage(CN_COMMAND, MakeWParam(0, code), reinterpret_cast<std::intptr_t>(static_cast<HWND>(this)));
}

void TListBoxWindow::PressAt(std::uintptr_t keys, TPoint point, bool doubleClick) {
  // Takes the focus first, as a click does, so the focus rectangle follows the press.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const int index = ItemFromPoint(point.X, point.Y);
  if (index < 0) return;
  const bool shift = keys & MK_SHIFT;
  const bool ctrl = keys & MK_CONTROL;
  if (FStyle & LBS_MULTIPLESEL) {
    auto& item = FItems[static_cast<std::size_t>(index)];
    // In multiple-select, a double click leaves the toggle of its first press in place.
    if (!doubleClick) item.Selected = !item.Selected;
  } else if (FStyle & LBS_EXTENDEDSEL) {
    // With Shift, the range from the anchor replaces the selection, or adds to it when Ctrl is
    // also held. Ctrl alone toggles the item and moves the anchor; a plain click selects only it.
    if (shift && FAnchor >= 0) {
      if (!ctrl) SelectOnly(-1);
      SelectRange(FAnchor, index);
    } else if (ctrl) {
      auto& item = FItems[static_cast<std::size_t>(index)];
      item.Selected = !item.Selected;
      FAnchor = index;
    } else {
      SelectOnly(index);
      FAnchor = index;
    }
  } else {
    SelectOnly(index);
    // Single selection starts tracking, so WM_MOUSEMOVE drags the selection until the button comes
    // up.
    FTracking = true;
  }
  FCaret = index;
  EnsureVisible(index);
  Redraw();
  // Sent on every press, whether or not the selection changed; a double click sends it before
  // LBN_DBLCLK.
  Notify(LBN_SELCHANGE);
  if (doubleClick) Notify(LBN_DBLCLK);
}

void TListBoxWindow::MoveCaret(int index, bool shift, bool ctrl) {
  if (Count() == 0) return;
  // The clamp makes paging or arrowing past either end stop at the first or last item.
  index = std::clamp(index, 0, Count() - 1);
  // Single selection moves the selection with the caret. Extended selection with Shift selects
  // from anchor to caret, with Ctrl moves the caret alone, and otherwise selects only the item.
  // Multiple selection moves just the caret.
  if (SingleSelect()) {
    SelectOnly(index);
  } else if (FStyle & LBS_EXTENDEDSEL) {
    if (shift && FAnchor >= 0) {
      SelectOnly(-1);
      SelectRange(FAnchor, index);
    } else if (!ctrl) {
      SelectOnly(index);
      FAnchor = index;
    }
  }
  FCaret = index;
  EnsureVisible(index);
  Redraw();
  Notify(LBN_SELCHANGE);
}

void TListBoxWindow::TypeAhead(char c) {
  if (Count() == 0 || static_cast<unsigned char>(c) < 0x20) return;
  const std::string_view key(&c, 1);
  for (int step = 1; step <= Count(); ++step) {
    // The search starts after the caret and wraps: with 5 items and the caret on 3 it tries 4, 0,
    // 1, 2, 3. With no caret it starts at item 0.
    const int i = (std::max(FCaret, -1) + step + Count()) % Count();
    const AnsiString& text = FItems[static_cast<std::size_t>(i)].Text;
    // Matches the first character case-insensitively.
    if (!text.empty() && AnsiCompareText(std::string_view(text).substr(0, 1), key) == 0) {
      MoveCaret(i, false, false);
      return;
    }
  }
}

void TListBoxWindow::DefWindowProc(TMessage& m) {
  // Going through intptr_t first lets an all-ones WParam arrive as −1.
  const int index = static_cast<int>(static_cast<std::intptr_t>(m.WParam));
  m.Result = 0;
  switch (m.Msg) {
    case LB_ADDSTRING: {
      const char* text = reinterpret_cast<const char*>(m.LParam);
      int at = Count();
      if (FStyle & LBS_SORT) {
        const std::string_view s = text ? text : "";
        // upper_bound places a new string after equal ones, so duplicates keep their insertion
        // order.
        at = static_cast<int>(
            std::upper_bound(FItems.begin(), FItems.end(), s,
                             [](std::string_view a, const Item& b) { return AnsiCompareText(a, b.Text) < 0; }) -
            FItems.begin());
      }
      m.Result = Insert(at, text);
      break;
    }
    case LB_INSERTSTRING:
      m.Result = Insert(index, reinterpret_cast<const char*>(m.LParam));
      break;
    case LB_DELETESTRING:
      m.Result = Delete(index);
      break;
    case LB_RESETCONTENT:
      Reset();
      break;
    case LB_GETCOUNT:
      m.Result = Count();
      break;
    case LB_GETTEXTLEN:
      m.Result =
          Valid(index) ? static_cast<std::intptr_t>(FItems[static_cast<std::size_t>(index)].Text.size()) : LB_ERR;
      break;
    case LB_GETTEXT:
      if (!Valid(index)) {
        m.Result = LB_ERR;
      } else {
        const AnsiString& text = FItems[static_cast<std::size_t>(index)].Text;
        char* buffer = reinterpret_cast<char*>(m.LParam);
        if (buffer) {
          // Writes the text plus a terminating NUL, so the buffer needs the LB_GETTEXTLEN length
          // plus one. The result excludes the NUL, and a null buffer returns only the length.
          std::memcpy(buffer, text.data(), text.size());
          buffer[text.size()] = '\0';
        }
        m.Result = static_cast<std::intptr_t>(text.size());
      }
      break;
    case LB_GETITEMDATA:
      m.Result = Valid(index) ? FItems[static_cast<std::size_t>(index)].Data : LB_ERR;
      break;
    case LB_SETITEMDATA:
      if (Valid(index))
        FItems[static_cast<std::size_t>(index)].Data = m.LParam;
      else
        m.Result = LB_ERR;
      break;
    case LB_GETCURSEL:
      // Single selection reports the selected item; the other styles report the caret. No item
      // gives LB_ERR.
      m.Result = SingleSelect() ? SelectedIndex() : FCaret;
      if (m.Result < 0) m.Result = LB_ERR;
      break;
    case LB_SETCURSEL:
      if (!SingleSelect()) {
        m.Result = LB_ERR;
      } else {
        // An invalid index such as −1 clears the selection and returns LB_ERR.
        SelectOnly(Valid(index) ? index : -1);
        if (Valid(index)) {
          FCaret = index;
          EnsureVisible(index);
        }
        m.Result = Valid(index) ? index : LB_ERR;
      }
      break;
    case LB_SETSEL: {
      // LParam names the item, or −1 for all; WParam selects or deselects. A single item also
      // becomes the anchor and the caret.
      const int item = static_cast<int>(m.LParam);
      if (SingleSelect() || item < -1 || item >= Count()) {
        m.Result = LB_ERR;
        break;
      }
      for (int i = 0; i < Count(); ++i)
        if (item == -1 || i == item) FItems[static_cast<std::size_t>(i)].Selected = m.WParam != 0;
      if (item >= 0) FAnchor = FCaret = item;
      Redraw();
      break;
    }
    case LB_GETSEL:
      m.Result = Valid(index) ? (FItems[static_cast<std::size_t>(index)].Selected ? 1 : 0) : LB_ERR;
      break;
    case LB_GETSELCOUNT:
      m.Result = SingleSelect() ? LB_ERR
                                : std::count_if(FItems.begin(), FItems.end(), [](const Item& i) { return i.Selected; });
      break;
    case LB_GETCARETINDEX:
      m.Result = FCaret;
      break;
    case LB_SETCARETINDEX:
      if (!Valid(index)) {
        m.Result = LB_ERR;
      } else {
        FCaret = index;
        EnsureVisible(index);
        Redraw();
      }
      break;
    case LB_GETTOPINDEX:
      m.Result = FTop;
      break;
    case LB_SETTOPINDEX:
      // An empty list accepts any index, which SetTop clamps to 0.
      if (Count() > 0 && !Valid(index))
        m.Result = LB_ERR;
      else
        SetTop(index);
      break;
    case LB_GETITEMRECT:
      // Index 0 is accepted on an empty list; it gives the spot where paintEvent draws the empty
      // list's focus rectangle. LParam points to the TRect that is filled.
      if (!Valid(index) && index != 0) {
        m.Result = LB_ERR;
      } else {
        *reinterpret_cast<TRect*>(m.LParam) = ItemRect(index);
        m.Result = 1;
      }
      break;
    case LB_GETITEMHEIGHT:
      m.Result = HeightOf(index);
      break;
    case LB_SETITEMHEIGHT: {
      // Takes the low word of LParam; heights outside 1..255 are refused. A variable list sets the
      // item's own height, and the other styles set the common one. An unchanged common height
      // returns before any repaint.
      const int height = static_cast<int>(m.LParam & 0xFFFF);
      if (height <= 0 || height > 255) {
        m.Result = LB_ERR;
        break;
      }
      if (Variable() && Valid(index))
        FItems[static_cast<std::size_t>(index)].Height = height;
      else if (FItemHeight != height)
        FItemHeight = height;
      else
        break;
      UpdateScrollBars();
      Redraw();
      break;
    }
    case LB_GETHORIZONTALEXTENT:
      m.Result = FExtent;
      break;
    case LB_SETHORIZONTALEXTENT:
      // The extent is the row width the horizontal bar scrolls over, and ItemRect uses it.
      if (FExtent == static_cast<int>(m.WParam)) break;
      FExtent = static_cast<int>(m.WParam);
      UpdateScrollBars();
      Redraw();
      break;
    case LB_SETCOLUMNWIDTH:
      if (FColumnWidth == static_cast<int>(m.WParam)) break;
      FColumnWidth = static_cast<int>(m.WParam);
      UpdateScrollBars();
      Redraw();
      break;
    case LB_SETTABSTOPS: {
      const int* stops = reinterpret_cast<const int*>(m.LParam);
      // WParam is the count and LParam the array; painting uses only the first stop.
      FTabStops.assign(stops, stops + m.WParam);
      m.Result = 1;
      Redraw();
      break;
    }
    case WM_SETREDRAW:
      // While off, UpdateScrollBars and Redraw do nothing; switching back on catches up with both.
      FRedraw = m.WParam != 0;
      if (FRedraw) {
        UpdateScrollBars();
        Redraw();
      }
      break;
    case WM_HSCROLL:
      // Only SB_TOP is handled: a multi-column list goes back to its first column, any other list
      // to its left edge.
      if ((m.WParam & 0xFFFF) == SB_TOP) {
        if (MultiColumn())
          SetTop(0);
        else
          horizontalScrollBar()->setValue(0);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      PressAt(m.WParam, LParamToPoint(m.LParam), m.Msg == WM_LBUTTONDBLCLK);
      break;
    case WM_MOUSEMOVE:
      if (FTracking && (m.WParam & MK_LBUTTON)) {
        const TPoint p = LParamToPoint(m.LParam);
        const int item = ItemFromPoint(p.X, p.Y);
        if (item >= 0 && item != FCaret) MoveCaret(item, false, false);
      }
      break;
    case WM_LBUTTONUP:
      FTracking = false;
      break;
    case WM_KEYDOWN: {
      const bool shift = QGuiApplication::keyboardModifiers() & Qt::ShiftModifier;
      const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
      // A page is one row less than the rows on view, at least 1: a 100-pixel viewport with
      // 20-pixel items pages by 4.
      const int page = std::max(1, viewport()->height() / std::max(1, FItemHeight) - 1);
      const int caret = std::max(FCaret, 0);
      switch (m.WParam) {
        case VK_UP:
          // With no caret, up and down both go to the first item.
          MoveCaret(FCaret < 0 ? 0 : caret - 1, shift, ctrl);
          break;
        case VK_DOWN:
          MoveCaret(FCaret < 0 ? 0 : caret + 1, shift, ctrl);
          break;
        case VK_HOME:
          MoveCaret(0, shift, ctrl);
          break;
        case VK_END:
          MoveCaret(Count() - 1, shift, ctrl);
          break;
        case VK_PRIOR:
          MoveCaret(caret - page, shift, ctrl);
          break;
        case VK_NEXT:
          MoveCaret(caret + page, shift, ctrl);
          break;
        default:
          // Unhandled keys leave Result at 0, so keyPressEvent goes on to try them as characters.
          return;
      }
      m.Result = 1;
      break;
    }
    case WM_CHAR:
      // Space toggles the caret item in a multiple-select list; in the other styles it searches
      // like any other character.
      if (m.WParam == ' ' && (FStyle & LBS_MULTIPLESEL) && Valid(FCaret)) {
        auto& item = FItems[static_cast<std::size_t>(FCaret)];
        item.Selected = !item.Selected;
        Redraw();
        Notify(LBN_SELCHANGE);
      } else {
        TypeAhead(static_cast<char>(m.WParam));
      }
      break;
    case WM_NCHITTEST:
      m.Result = HTCLIENT;
      break;
    default:
      break;
  }
}

void TListBoxWindow::SetScrollRange(int bar, int min, int max) {
  if (bar != SB_VERT) return;
  // Only the vertical bar is handled: an empty range is recorded and collapsed to 0..0 until
  // UpdateScrollBars runs again.
  FHideVertical = max <= min;
  if (FHideVertical) verticalScrollBar()->setRange(0, 0);
}

int TListBoxWindow::HorizontalPosition() const {
  return horizontalScrollBar()->value();
}

void TListBoxWindow::UpdateScrollBars() {
  if (FUpdatingBars || !FRedraw) return;
  // The guard matters because setting a bar's range or value calls scrollContentsBy, which would
  // otherwise write FTop back from a half-updated bar.
  FUpdatingBars = true;
  FHideVertical = false;
  if (MultiColumn()) {
    const int rows = RowsPerColumn();
    // The multi-column bar counts columns, one per page step.
    horizontalScrollBar()->setRange(0, MaxTopIndex() / rows);
    horizontalScrollBar()->setPageStep(1);
    horizontalScrollBar()->setValue(FTop / rows);
  } else {
    verticalScrollBar()->setRange(0, MaxTopIndex());
    // The vertical bar counts items and pages by the whole rows on view; the horizontal bar counts
    // the pixels of the extent beyond the viewport.
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / std::max(1, FItemHeight)));
    verticalScrollBar()->setValue(FTop);
    horizontalScrollBar()->setRange(0, std::max(0, FExtent - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
  }
  FUpdatingBars = false;
}

void TListBoxWindow::scrollContentsBy(int, int) {
  // dx and dy are ignored: the new top is read from the bar. In multi-column mode the bar's value
  // is a column, so it is multiplied by the rows per column.
  if (FUpdatingBars) return;
  if (MultiColumn())
    FTop = std::min(horizontalScrollBar()->value() * RowsPerColumn(), std::max(0, Count() - 1));
  else
    FTop = std::clamp(verticalScrollBar()->value(), 0, MaxTopIndex());
  Redraw();
}

void TListBoxWindow::Redraw() {
  if (FRedraw) viewport()->update();
}

void TListBoxWindow::PaintStandardItem(TCanvas& canvas, int index, const TRect& rect, unsigned state) const {
  // Selection uses the highlight colours, and a disabled list uses grey text. The fill also covers
  // the empty list's focus slot.
  canvas.Brush.Color = (state & ODS_SELECTED) ? clHighlight : FColor;
  canvas.Font.Color = (state & ODS_SELECTED) ? clHighlightText : (isEnabled() ? clWindowText : clGrayText);
  canvas.FillRect(rect);
  if (!Valid(index)) return;
  const AnsiString& text = FItems[static_cast<std::size_t>(index)].Text;
  // Text starts two pixels in, with tab stops measured from that start; without stops set, 32
  // dialog units are used.
  if (FStyle & LBS_USETABSTOPS)
    TabbedTextOut(canvas, rect.Left + 2, rect.Top, text, TabPixels(FTabStops.empty() ? 32 : FTabStops.front()),
                  rect.Left + 2);
  else
    canvas.TextOut(rect.Left + 2, rect.Top, text);
}

void TListBoxWindow::paintEvent(QPaintEvent*) {
  // Each paint redraws the whole viewport into a fresh image and copies it to the screen at once.
  QImage image(viewport()->size(), QImage::Format_RGB32);
  TCanvas canvas(&image);
  canvas.Font = TFont{font(), clWindowText};
  canvas.Brush.Color = FColor;
  canvas.FillRect({0, 0, image.width(), image.height()});
  const bool focused = hasFocus();
  const auto stateOf = [&](int i) {
    unsigned state = 0;
    if (Valid(i) && FItems[static_cast<std::size_t>(i)].Selected) state |= ODS_SELECTED;
    if (focused && i == FCaret) state |= ODS_FOCUS;
    if (!isEnabled()) state |= ODS_DISABLED;
    return state;
  };
  const auto draw = [&](int i, const TRect& rect, unsigned state) {
    if (OwnerDraw()) {
      TDrawItemStruct item;
      item.itemID = i;
      item.itemState = state;
      item.hwndItem = static_cast<HWND>(this);
      item.hDC = &image;
      // The owner-draw handler gets the image as its hDC and draws any focus rectangle itself.
      item.rcItem = rect;
      item.itemData = Valid(i) ? FItems[static_cast<std::size_t>(i)].Data : 0;
      SendMessage(CN_DRAWITEM, 0, reinterpret_cast<std::intptr_t>(&item));
    } else {
      PaintStandardItem(canvas, i, rect, state);
      if (state & ODS_FOCUS) DrawFocusRect(canvas, rect);
    }
  };
  if (Count() == 0) {
    // A focused empty list still shows the focus rectangle where the first item would be.
    if (focused) draw(-1, ItemRect(0), ODS_FOCUS);
  } else {
    for (int i = FTop; i < Count(); ++i) {
      const TRect rect = ItemRect(i);
      if (rect.Top >= image.height() || rect.Left >= image.width()) {
        // A single column stops at the first item below the bottom. Multiple columns skip items
        // below the bottom and stop at the first column past the right edge.
        if (!MultiColumn() || rect.Left >= image.width()) break;
        continue;
      }
      draw(i, rect, stateOf(i));
    }
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, image);
}

void TListBoxWindow::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The rows per column and the top limit depend on the viewport size, so the bars are recomputed
  // first.
  UpdateScrollBars();
  SendMessage(WM_SIZE, 0, PointToLParam(viewport()->width(), viewport()->height()));
}

void TListBoxWindow::SendMouse(unsigned msg, const QMouseEvent* event) {
  // WM_NULL means there is no message to send.
  if (msg == WM_NULL) return;
  const QPoint p = event->position().toPoint();
  SendMessage(msg, MouseKeysOf(*event), PointToLParam(p.x(), p.y()));
}

void TListBoxWindow::mousePressEvent(QMouseEvent* event) {
  // The second press of a double click is the double click, as the platform delivers it; the
  // double-click event that follows it is then dropped.
  const QPoint moved = event->position().toPoint() - FLastPress.Pos;
  // A press counts as the second of a double click when the button matches, the time is within the
  // double-click interval, the pointer moved no more than the drag distance, and the previous
  // press was not already the second of one. That last rule keeps a third quick press from being
  // another double click.
  const bool second = !FLastPress.WasDouble && event->button() == FLastPress.Button &&
                      event->timestamp() - FLastPress.Time <
                          static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                      moved.manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
  FLastPress = {event->timestamp(), event->button(), event->position().toPoint(), second};
  FDropDoubleClick = second;
  if (second)
    SendMouse(ButtonMessage(event->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK), event);
  else
    SendMouse(ButtonMessage(event->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN), event);
}

void TListBoxWindow::mouseReleaseEvent(QMouseEvent* event) {
  SendMouse(ButtonMessage(event->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP), event);
}

void TListBoxWindow::mouseMoveEvent(QMouseEvent* event) {
  SendMouse(WM_MOUSEMOVE, event);
}

void TListBoxWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  // If this press already produced the double click, Qt's event is dropped. Otherwise it is sent,
  // and the press is marked so the next one starts afresh.
  if (std::exchange(FDropDoubleClick, false)) return;
  FLastPress.WasDouble = true;
  SendMouse(ButtonMessage(event->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK), event);
}

void TListBoxWindow::keyPressEvent(QKeyEvent* event) {
  const unsigned short key = VirtualKeyOf(*event);
  // Tab is never sent as a key-down, so focus navigation keeps working; a key handled by the list
  // stops here.
  if (key != 0 && key != VK_TAB && SendMessage(WM_KEYDOWN, key) != 0) return;
  const char c = KeyPressCharOf(*event);
  // Escape and Enter are not sent as characters; with unhandled keys they are ignored so the
  // parent gets them.
  if (c != 0 && c != '\x1B' && c != '\r') {
    SendMessage(WM_CHAR, static_cast<unsigned char>(c));
    return;
  }
  event->ignore();
}

void TListBoxWindow::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  SendMessage(WM_SETFOCUS);
  // Repaints so the focus rectangle on the caret appears or disappears.
  Redraw();
}

void TListBoxWindow::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  SendMessage(WM_KILLFOCUS);
  Redraw();
}

void TListBoxWindow::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // An owner-drawn list keeps the height its handler gave instead of following the font.
    if (!OwnerDraw()) FItemHeight = QFontMetrics(font()).height();
    SendMessage(WM_SETFONT);
    UpdateScrollBars();
    Redraw();
  }
}
