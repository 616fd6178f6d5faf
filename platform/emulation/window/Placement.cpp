/*
 * Maps window placement, screen metrics and form properties onto a QWidget's geometry, window
 * state, flags and dynamic properties. Screen metrics come from ScreenInfo, which calls an
 * installed source or else reads the live QScreen list on every call, so a source swapped by
 * SetScreenInfoSource takes effect at once. Placement values Qt does not hold (placement flags,
 * minimised and maximised positions, form position, the window's own size limits) are kept in
 * "vab" properties so the next getter returns them. QueryWindowLimits sends WM_GETMINMAXINFO
 * through PerformMessage and maps the answer back onto the widget's minimum and maximum sizes.
 */
#include "Placement.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "Messages.h"
#include "WindowProc.h"

namespace {

// A function-local static, built on first use; it stays empty, meaning the real screens, until
// SetScreenInfoSource stores a source.
TScreenInfoSource& Source() {
  static TScreenInfoSource source;
  return source;
}

TScreenInfo RealScreens() {
  TScreenInfo info;
  // Wayland clients can neither set nor read their window position, so CanPlace is false there and
  // SetWindowPlacement only resizes.
  info.CanPlace = !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    info.Width = primary->geometry().width();
    info.Height = primary->geometry().height();
    // With no primary screen, Width and Height stay 0 and PixelsPerInch keeps its default of 96.
    info.PixelsPerInch = static_cast<int>(std::lround(primary->logicalDotsPerInch()));
  }
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect r = screen->geometry();
    // Right and Bottom are left plus width and top plus height, i.e. exclusive edges: a 1920-wide
    // screen at x 0 gives Right 1920, not QRect's inclusive 1919.
    info.Monitors.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    const QRect work = screen->availableGeometry();
    info.WorkAreas.push_back({work.left(), work.top(), work.left() + work.width(), work.top() + work.height()});
  }
  // A window manager's title bar holds a line of text; the platforms without one draw no frame.
  const QString platform = QGuiApplication::platformName();
  if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
    const int side = 8;
    // The guessed frame is 8 pixels at the sides and bottom and one font line plus 16 at the top;
    // a 17-pixel font gives a top of 33.
    info.Frame = QMargins(side, QFontMetrics(QGuiApplication::font()).height() + 2 * side, side, side);
  }
  return info;
}

int Overlap(const TRect& a, const TRect& b) {
  // Touching or disjoint rectangles give a width or height that is not positive, so their overlap
  // is 0.
  const int width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  const int height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return width > 0 && height > 0 ? width * height : 0;
}

// One axis of a rectangle fitted between low and high, with room before and after it.
std::pair<int, int> FitSpan(int start, int size, int low, int high, int before, int after) {
  // Room is at least 1, so the size never drops to 0. Example: low 0, high 1080, before 33, after
  // 8, start 1000, size 400: room 1039, size stays 400, start becomes max(33, min(1000, 672)) =
  // 672. The max comes last, so the near edge wins when both cannot hold.
  const int room = std::max(high - low - before - after, 1);
  size = std::min(size, room);
  start = std::max(low + before, std::min(start, high - after - size));
  return {start, size};
}

QWidget* Widget(HWND window) {
  // Every HWND given to this file's functions must point to a QWidget.
  return static_cast<QWidget*>(window);
}

TRect ToTRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

TPoint PointProperty(const QWidget* window, const char* name) {
  const QVariant value = window->property(name);
  // An unset property reads as (-1, -1).
  if (!value.isValid()) return {-1, -1};
  const QPoint p = value.toPoint();
  return {p.x(), p.y()};
}

// The mask of every title-bar button hint that ButtonHints reads and SetBorderIcon replaces.
constexpr Qt::WindowFlags kButtonHints = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                         Qt::WindowContextHelpButtonHint;

Qt::WindowType IconHint(TBorderIcon icon) {
  switch (icon) {
    case biSystemMenu:
      return Qt::WindowSystemMenuHint;
    case biMinimize:
      return Qt::WindowMinimizeButtonHint;
    case biMaximize:
      return Qt::WindowMaximizeButtonHint;
    case biHelp:
      return Qt::WindowContextHelpButtonHint;
  }
  // Qt::Widget is zero, so an icon without a hint of its own always reads as absent in
  // HasBorderIcon.
  return Qt::Widget;
}

// The title bar's buttons as hints: the explicit ones, or what the window manager shows by default.
Qt::WindowFlags ButtonHints(const QWidget* form) {
  const Qt::WindowFlags flags = form->windowFlags();
  // Once any button hint or CustomizeWindowHint is set, only the explicit hints count; otherwise
  // the defaults by window type apply, dialogs and tool windows lacking minimise and maximise.
  if (flags & (kButtonHints | Qt::CustomizeWindowHint)) return flags & kButtonHints;
  const Qt::WindowType type = form->windowType();
  if (type == Qt::Dialog || type == Qt::Tool)
    return Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
         Qt::WindowCloseButtonHint;
}

bool FixedSize(const QWidget* form) {
  return form->minimumSize() == form->maximumSize();
}

}  // namespace

TScreenInfoSource SetScreenInfoSource(TScreenInfoSource source) {
  // The previous source is returned so that a test can put it back.
  return std::exchange(Source(), std::move(source));
}

TScreenInfo ScreenInfo() {
  // Each call builds a fresh TScreenInfo; callers needing several fields copy it once.
  return Source() ? Source()() : RealScreens();
}

int GetSystemMetrics(int index) {
  // The frame sizes are those of the classic window frame; the window manager draws its own.
  switch (index) {
    case SM_CXSCREEN:
      return ScreenInfo().Width;
    case SM_CYSCREEN:
      return ScreenInfo().Height;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return 4;
    default:
      return 0;
  }
}

TRect FitIntoWorkArea(const QWidget* window, const TRect& bounds) {
  const TScreenInfo screen = ScreenInfo();
  // Monitors.size() stands for no screen; the strict comparison keeps the first of screens with
  // equal overlap.
  std::size_t best = screen.Monitors.size();
  int bestOverlap = 0;
  for (std::size_t i = 0; i < screen.Monitors.size(); ++i) {
    const int overlap = Overlap(bounds, screen.Monitors[i]);
    if (overlap > bestOverlap) {
      best = i;
      bestOverlap = overlap;
    }
  }
  if (best == screen.Monitors.size()) return bounds;
  // WorkAreas may be shorter than Monitors (empty means whole screens), so the monitor's rectangle
  // is the fallback.
  const TRect work = best < screen.WorkAreas.size() ? screen.WorkAreas[best] : screen.Monitors[best];
  QMargins frame = screen.Frame;
  // A native window's own frame margins replace the guess once they are known, i.e. non-null.
  if (const QWindow* native = window ? window->windowHandle() : nullptr; native && !native->frameMargins().isNull())
    frame = native->frameMargins();
  const auto [left, width] = FitSpan(bounds.Left, bounds.Width(), work.Left, work.Right, frame.left(), frame.right());
  const auto [top, height] = FitSpan(bounds.Top, bounds.Height(), work.Top, work.Bottom, frame.top(), frame.bottom());
  return Bounds(left, top, width, height);
}

TRect WindowBounds(const QWidget* window) {
  return ToTRect(window->geometry());
}

bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  const QWidget* w = Widget(window);
  if (!w || !placement) return false;
  const Qt::WindowStates state = w->windowState();
  // Only WPF_SETMINPOSITION comes from the stored flags; WPF_RESTORETOMAXIMIZED is derived from
  // the state, being set when the minimised and maximised bits are both on.
  placement->flags = w->property("vabPlacementFlags").toUInt() & WPF_SETMINPOSITION;
  if ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized)) placement->flags |= WPF_RESTORETOMAXIMIZED;
  // Minimised is tested first, so a minimised window that was maximised reports SW_SHOWMINIMIZED.
  placement->showCmd = state & Qt::WindowMinimized   ? SW_SHOWMINIMIZED
                       : state & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
  placement->ptMinPosition = PointProperty(w, "vabMinPosition");
  placement->ptMaxPosition = PointProperty(w, "vabMaxPosition");
  // Child widgets use their plain geometry; an empty normal geometry also falls back to it.
  QRect normal = w->isWindow() ? w->normalGeometry() : w->geometry();
  if (normal.isEmpty()) normal = w->geometry();
  placement->rcNormalPosition = ToTRect(normal);
  return true;
}

bool SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
  QWidget* w = Widget(window);
  if (!w || !placement) return false;
  w->setProperty("vabPlacementFlags", placement->flags);
  w->setProperty("vabMinPosition", QPoint(placement->ptMinPosition.X, placement->ptMinPosition.Y));
  w->setProperty("vabMaxPosition", QPoint(placement->ptMaxPosition.X, placement->ptMaxPosition.Y));

  const Qt::WindowStates state = w->windowState();
  // Minimised and maximised are cleared first so the rectangle lands as the normal geometry; the
  // show command sets them again below.
  if (state & (Qt::WindowMinimized | Qt::WindowMaximized))
    w->setWindowState(state & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  const QRect bounds = placement->rcNormalPosition.ToQRect();
  if (ScreenInfo().CanPlace)
    w->setGeometry(bounds);
  else
    w->resize(bounds.size());

  switch (placement->showCmd) {
    case SW_HIDE:
      w->hide();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // Minimising drops the maximised bit and maximising drops the minimised bit, so exactly one
      // of them is set afterwards.
      w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
      w->show();
      break;
    case SW_SHOWMAXIMIZED:
      w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
      w->show();
      break;
    case SW_SHOW:
      // SW_SHOW puts back the state read before the rectangle was applied, undoing the clearing
      // above.
      w->setWindowState(state);
      w->show();
      break;
    // Every other command, including SW_RESTORE and SW_SHOWNA, shows the window in the normal
    // state.
    default:  // normal, shown
      w->show();
      break;
  }
  return true;
}

bool IsWindowVisible(HWND window) {
  // A null handle reads as not visible instead of being dereferenced.
  return window && Widget(window)->isVisible();
}

bool IsIconic(HWND window) {
  return window && Widget(window)->isMinimized();
}

void QueryWindowLimits(QWidget* window) {
  // A window is asked only if subclassed or asked before. The first query records its own limits,
  // so later queries start from them rather than from an earlier answer.
  if (!window || (!WindowSubclassed(window) && !window->property("vabOwnMinimum").isValid())) return;
  if (!window->property("vabOwnMinimum").isValid()) {
    window->setProperty("vabOwnMinimum", window->minimumSize());
    window->setProperty("vabOwnMaximum", window->maximumSize());
  }
  const QSize ownMin = window->property("vabOwnMinimum").toSize();
  const QSize ownMax = window->property("vabOwnMaximum").toSize();
  const TScreenInfo screen = ScreenInfo();
  MINMAXINFO info;
  info.ptMaxSize = {screen.Width, screen.Height};
  info.ptMinTrackSize = {ownMin.width(), ownMin.height()};
  info.ptMaxTrackSize = {ownMax.width(), ownMax.height()};
  const MINMAXINFO offered = info;
  // The record's address travels as lParam; the message procedures edit it in place.
  PerformMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<std::intptr_t>(&info));
  // A size left as offered is the window's own limit.
  const auto size = [](int given, int offer, int own) {
    // A value left as offered falls back to the own limit; a changed one is clamped to
    // 0..QWIDGETSIZE_MAX. Example: own minimum width 100 raised to 300 by a handler gives 300;
    // left at 100 gives the own 100.
    return given == offer ? own : std::clamp(given, 0, QWIDGETSIZE_MAX);
  };
  window->setMinimumSize(size(info.ptMinTrackSize.X, offered.ptMinTrackSize.X, ownMin.width()),
                         size(info.ptMinTrackSize.Y, offered.ptMinTrackSize.Y, ownMin.height()));
  window->setMaximumSize(size(info.ptMaxTrackSize.X, offered.ptMaxTrackSize.X, ownMax.width()),
                         size(info.ptMaxTrackSize.Y, offered.ptMaxTrackSize.Y, ownMax.height()));
}

TBorderStyle FormBorderStyle(const QWidget* form) {
  // Frameless wins over every other test; then tool windows, then resizable forms, and only
  // fixed-size forms split into dialog and single.
  if (form->windowFlags() & Qt::FramelessWindowHint) return bsNone;
  const Qt::WindowType type = form->windowType();
  if (type == Qt::Tool) return FixedSize(form) ? bsToolWindow : bsSizeToolWin;
  if (!FixedSize(form)) return bsSizeable;
  return type == Qt::Dialog ? bsDialog : bsSingle;
}

bool HasBorderIcon(const QWidget* form, TBorderIcon icon) {
  return (ButtonHints(form) & IconHint(icon)) != 0;
}

void SetBorderIcon(QWidget* form, TBorderIcon icon, bool on) {
  // An unchanged icon returns early, so the native window is not made anew for nothing.
  if (HasBorderIcon(form, icon) == on) return;
  Qt::WindowFlags hints = ButtonHints(form);
  hints.setFlag(IconHint(icon), on);
  const bool visible = form->isVisible();
  // CustomizeWindowHint makes ButtonHints read these explicit hints next time; setWindowFlags
  // hides the widget, so a form that was visible is shown again.
  form->setWindowFlags((form->windowFlags() & ~kButtonHints) | Qt::CustomizeWindowHint | hints);
  if (visible) form->show();
}

TPosition FormPosition(const QWidget* form) {
  const QVariant value = form->property("vabPosition");
  // A form whose position was never set reads as poDesigned.
  return value.isValid() ? static_cast<TPosition>(value.toInt()) : poDesigned;
}

void SetFormPosition(QWidget* form, TPosition position) {
  form->setProperty("vabPosition", static_cast<int>(position));
}

TFormStyle FormStyle(const QWidget* form) {
  return form->windowFlags() & Qt::WindowStaysOnTopHint ? fsStayOnTop : fsNormal;
}

TWindowState FormWindowState(const QWidget* form) {
  const Qt::WindowStates state = form->windowState();
  if (state & Qt::WindowMinimized) return wsMinimized;
  if (state & Qt::WindowMaximized) return wsMaximized;
  return wsNormal;
}

namespace {

Qt::WindowStates WithState(Qt::WindowStates current, TWindowState state) {
  // Only the minimised and maximised bits are replaced; others such as full screen or active are
  // kept.
  current &= ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) current |= Qt::WindowMinimized;
  if (state == wsMaximized) current |= Qt::WindowMaximized;
  return current;
}

}  // namespace

void SetFormWindowState(QWidget* form, TWindowState state) {
  if (FormWindowState(form) != state) form->setWindowState(WithState(form->windowState(), state));
}

void RecordFormWindowState(QWidget* form, TWindowState state) {
  // Only a hidden form takes the state, which Qt applies when the form is next shown.
  if (!form->isVisible()) SetFormWindowState(form, state);
}
