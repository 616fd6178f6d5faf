/*
 * Shows each control's tool tip in a hint window painted through a canvas, in place of the
 * toolkit's plain tool tip. One TApplicationHints, parented to the application, filters every
 * event of the application. Button-free pointer moves pick the hinted control and start the show
 * timer. Presses, keys, the wheel, leaving a window and deactivation cancel the hint, and tool-tip
 * events are swallowed while a window class is installed. When the show timer fires it fills a
 * THintInfo, lets OnShowHint change or veto it, sizes the window with CalcHintRect, shows it with
 * ActivateHint and starts the hide timer.
 */
#include "Hints.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "CodePage.h"

TPoint GetCursorPos() {
  const QPoint pos = QCursor::pos();
  return {pos.x(), pos.y()};
}

// ---- THintWindow ----

THintWindow::THintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  // The hint neither takes activation when it shows nor receives mouse events.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // A 1×1 image gives the canvas a target before the first paint, since CalcHintRect measures text
  // through it; PaintCanvas later resizes it to the client area.
  FImage = QImage(1, 1, QImage::Format_RGB32);
}

THintWindow::~THintWindow() = default;

// Runs its body only once and lazily rather than in the constructor, so a subclass's CreateParams
// override is reached. It starts from WS_POPUP | WS_BORDER, and the resulting style is kept for
// Bordered.
void THintWindow::HandleNeeded() {
  if (FHandleCreated) return;
  FHandleCreated = true;
  TCreateParams params;
  params.Style = WS_POPUP | WS_BORDER;
  CreateParams(params);
  FStyle = params.Style;
}

void THintWindow::CreateParams(TCreateParams&) {}

void THintWindow::SetCaption(const AnsiString& caption) {
  FCaption = caption;
  update();
}

TRect THintWindow::ClientRect() const {
  // A border takes one pixel on each side, so a 100×30 window has a 98×28 client area.
  const int frame = Bordered() ? 2 : 0;
  return {0, 0, std::max(0, width() - frame), std::max(0, height() - frame)};
}

TRect THintWindow::CalcHintRect(int maxWidth, const AnsiString& hint) {
  TRect rect{0, 0, maxWidth, 0};
  // DT_CALCRECT only measures: the text is wrapped to maxWidth and Right and Bottom are set to the
  // space it needs. The margins are then added, so 80×14 of text gives 86×16.
  DrawText(FCanvas, hint, rect, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  rect.Right += 6;
  rect.Bottom += 2;
  return rect;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& hint) {
  HandleNeeded();
  SetCaption(hint);
  // Kept on the screen the pointer is on.
  if (const QScreen* screen = QGuiApplication::screenAt(QPoint(rect.Left, rect.Top))) {
    const QRect area = screen->geometry();
    // area.right() and area.bottom() are inclusive, hence the +1 to compare with the exclusive
    // Right and Bottom. The right edge is checked before the left, so a hint wider than the screen
    // ends up flush with the left edge. Example: on a screen 0..1919, Left 1850 and Right 1950
    // shift by −30 to 1820..1920.
    if (rect.Right > area.right() + 1) OffsetRect(rect, area.right() + 1 - rect.Right, 0);
    if (rect.Left < area.left()) OffsetRect(rect, area.left() - rect.Left, 0);
    if (rect.Bottom > area.bottom() + 1) OffsetRect(rect, 0, area.bottom() + 1 - rect.Bottom);
    if (rect.Top < area.top()) OffsetRect(rect, 0, area.top() - rect.Top);
  }
  SetBounds(rect);
  ShowOnTop();
}

void THintWindow::ReleaseHandle() {
  // Only hides; the widget, its style and its caption stay for the next ActivateHint.
  hide();
}

void THintWindow::SetBounds(const TRect& bounds) {
  HandleNeeded();
  setGeometry(bounds.ToQRect());
}

void THintWindow::ShowOnTop() {
  HandleNeeded();
  show();
  raise();
  update();
}

void THintWindow::Paint() {
  TRect rect = ClientRect();
  FCanvas.Brush.Color = Color;
  FCanvas.Brush.Style = TBrushStyle::bsSolid;
  FCanvas.FillRect(rect);
  InflateRect(rect, -2, -2);
  // The clear brush keeps the text from painting its own background over the fill.
  FCanvas.Brush.Style = TBrushStyle::bsClear;
  DrawText(FCanvas, FCaption, rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

const QImage& THintWindow::PaintCanvas() {
  HandleNeeded();
  const TRect client = ClientRect();
  // The image is remade only when the client size changed, and never smaller than 1×1, so an empty
  // client still yields a valid image.
  if (FImage.width() != client.Width() || FImage.height() != client.Height())
    FImage = QImage(std::max(1, client.Width()), std::max(1, client.Height()), QImage::Format_RGB32);
  Paint();
  return FImage;
}

void THintWindow::paintEvent(QPaintEvent*) {
  PaintCanvas();
  QPainter painter(this);
  // The frame colour fills the whole window and the image is drawn one pixel in, leaving a
  // one-pixel frame.
  if (Bordered()) {
    painter.fillRect(rect(), QColor(ColorToQRgb(clWindowFrame)));
    painter.drawImage(1, 1, FImage);
  } else {
    painter.drawImage(0, 0, FImage);
  }
}

// ---- TApplicationHints ----

namespace {

// The hint's control: the widget under the pointer, or its nearest parent with a hint.
QWidget* HintControlOf(QWidget* widget) {
  // The walk stops at the widget's top-level window; a non-empty tool tip is what counts as having
  // a hint.
  for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
    if (!w->toolTip().isEmpty()) return w;
  return nullptr;
}

// Hints show over the active window and its children only.
bool OverActiveWindow(const QWidget* control) {
  // Climbs from the control's window through the windows of each parent window, so a hint also
  // shows over a window whose owner chain reaches the active one.
  for (const QWidget* w = control->window(); w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    if (w->isActiveWindow()) return true;
  return false;
}

}  // namespace

TApplicationHints& TApplicationHints::Instance() {
  // The QPointer goes null if the application deletes the object, and the next call then makes a
  // new one.
  static QPointer<TApplicationHints> instance;
  if (!instance) instance = new TApplicationHints();
  return *instance;
}

TApplicationHints::TApplicationHints() : QObject(QCoreApplication::instance()) {
  FShowTimer.setSingleShot(true);
  FHideTimer.setSingleShot(true);
  connect(&FShowTimer, &QTimer::timeout, this, [this] { ShowPendingHint(); });
  connect(&FHideTimer, &QTimer::timeout, this, [this] { HideHint(); });
  // Filtering on the application sees the events of every object, so no widget needs to be hooked
  // one by one.
  qApp->installEventFilter(this);
}

TApplicationHints::~TApplicationHints() {
  // The hint window has no parent, so nothing else deletes it.
  delete FHintWindow;
}

void TApplicationHints::SetHintWindowClass(THintWindowClass windowClass) {
  FWindowClass = std::move(windowClass);
  // An empty class cancels and deletes the window; a non-empty one leaves the current window as it
  // is.
  if (!FWindowClass) {
    CancelHint();
    delete FHintWindow;
  }
}

void TApplicationHints::SetShowHint(bool value) {
  if (value == FShowHint) return;
  FShowHint = value;
  CancelHint();
  delete FHintWindow;
  if (FShowHint && FWindowClass) FHintWindow = FWindowClass();
}

void TApplicationHints::HideHint() {
  FHideTimer.stop();
  if (FHintWindow) FHintWindow->ReleaseHandle();
}

void TApplicationHints::CancelHint() {
  FShowTimer.stop();
  HideHint();
}

void TApplicationHints::PointerOver(QWidget* widget) {
  QWidget* control = HintControlOf(widget);
  // Repeated moves over the same control neither restart the pause nor bring back a cancelled
  // hint.
  if (control == FHintControl) return;
  // Read before CancelHint hides the window: moving on while a hint is on view uses the short
  // pause.
  const bool showing = FHintWindow && FHintWindow->isVisible();
  CancelHint();
  FHintControl = control;
  if (control) FShowTimer.start(showing ? HintShortPause : HintPause);
}

THintWindow* TApplicationHints::MakeHintWindow() const {
  return FWindowClass ? FWindowClass() : new THintWindow();
}

void TApplicationHints::ShowPendingHint() {
  QWidget* control = FHintControl;
  // Checked again at the end of the pause, since the control, the settings or the active window
  // may have changed meanwhile.
  if (!control || !FShowHint || !FWindowClass || !control->isVisible() || !OverActiveWindow(control)) return;
  const TPoint cursor = GetCursorPos();
  const QPoint local = control->mapFromGlobal(QPoint(cursor.X, cursor.Y));
  THintInfo info;
  info.HintControl = control;
  info.CursorPos = {local.x(), local.y()};
  info.CursorRect = {0, 0, control->width(), control->height()};
  const QScreen* screen = QGuiApplication::screenAt(QPoint(cursor.X, cursor.Y));
  info.HintMaxWidth = screen ? screen->geometry().width() : 640;
  info.HintPos = {cursor.X, cursor.Y + 20};  // below the arrow cursor
  // A tool tip that fails to convert becomes empty and is then dropped below.
  info.HintStr = QStringToAnsi(control->toolTip()).value_or(AnsiString());
  info.HideTimeout = HintHidePause;
  bool canShow = true;
  // The handler may rewrite the text, veto the hint, or change its position, colour, width and
  // hide timeout.
  if (OnShowHint) OnShowHint(info.HintStr, canShow, info);
  if (!canShow || info.HintStr.empty()) return;
  if (!FHintWindow) FHintWindow = FWindowClass();
  FHintWindow->Color = info.HintColor;
  TRect rect = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
  OffsetRect(rect, info.HintPos.X, info.HintPos.Y);
  FHintWindow->ActivateHint(rect, info.HintStr);
  // A timeout of zero or less leaves the hint up until it is cancelled.
  if (info.HideTimeout > 0) FHideTimer.start(info.HideTimeout);
}

bool TApplicationHints::eventFilter(QObject* watched, QEvent* event) {
  // Without a class every event passes untouched, so the toolkit's own tool tips work.
  if (!FWindowClass) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::ToolTip:
      // A control's hint never shows as a plain tool tip. A widget that shows its tip over inactive
      // windows too is no control of a window: the notification area's icon, whose tip is the desktop's.
      if (watched->isWidgetType() && !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_AlwaysShowToolTips))
        return true;
      break;
    case QEvent::MouseMove:
      if (watched->isWidgetType() && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton &&
          watched != FHintWindow)
        PointerOver(static_cast<QWidget*>(watched));
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
      CancelHint();
      break;
    case QEvent::Leave:
      // The pointer left a window of the program.
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && watched != FHintWindow) {
        CancelHint();
        FHintControl = nullptr;
      }
      break;
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowDeactivate:
      CancelHint();
      FHintControl = nullptr;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
