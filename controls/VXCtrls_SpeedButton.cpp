/*
 * Implements a speed button that paints through an off-screen bitmap and a glyph painter. It acts
 * as a momentary button or, with a nonzero group index, a latching one, and it can pop up a
 * drop-down menu or repeat clicks while held. A press runs MouseDown, then MouseMove while
 * FPressing is set, then FinishPress from MouseUp or right after a shown menu. FPaintState carries
 * the pressed look between these calls, and Paint derives the drawn state from it and the hover
 * flag FMouseInside. Buttons in one group share a parent: a button going down broadcasts
 * CM_VXBUTTONPRESSED, and each sibling's WndProc passes it to GroupMessage, which raises that
 * sibling if it is down.
 */
#include <QApplication>
#include <QCursor>

#include "ActnList.h"
#include "CodePage.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "MessageQueue.h"
#include "VCLUtils.h"
#include "VXCtrls.h"

namespace {

// Clears a flag when the scope ends, also by an exception.
class FlagScope final {
 public:
  // Sets the flag on construction. The destructor clears it unless Dismiss was called, because the
  // referenced bool may belong to an object deleted in the meantime.
  explicit FlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~FlagScope() {
    if (FArmed) FFlag = false;
  }
  // For when the flag's owner is gone.
  void Dismiss() { FArmed = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& FFlag;
  bool FArmed = true;
};

}  // namespace

// Starts at 25 by 25 pixels. The glyph painter's change event only schedules a repaint, so glyph
// edits show on the next paint.
TVxSpeedButton::TVxSpeedButton(QWidget* parent)
    : TGraphicControl(parent),
      FGlyphPainter(std::make_unique<TVxButtonGlyph>()),
      FPaintBuffer(std::make_unique<TBitmap>()) {
  SetBounds(0, 0, 25, 25);
  ControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csReplicatable;
  FGlyphPainter->OnChange = [this](QObject*) { update(); };
  SetParentFont(true);
  ParentShowHint = false;
  SetShowHint(true);
}

TVxSpeedButton::~TVxSpeedButton() = default;

void TVxSpeedButton::SetAlignment(TAlignment value) {
  if (value == FGlyphPainter->Alignment) return;
  FGlyphPainter->Alignment = value;
  update();
}

void TVxSpeedButton::SetAllowAllUp(bool value) {
  if (value == FAllowAllUp) return;
  FAllowAllUp = value;
  NotifyGroup();
}

// Turning the option off destroys any existing auto-repeat timer. Turning it on creates nothing
// here; MouseDown makes the timer on the next press.
void TVxSpeedButton::SetAllowTimer(bool value) {
  FAllowTimer = value;
  if (!value && FAutoRepeatTimer) {
    FAutoRepeatTimer->SetEnabled(false);
    FAutoRepeatTimer.reset();
  }
}

void TVxSpeedButton::SetGroupIndex(int value) {
  if (value == FGroupIndex) return;
  FGroupIndex = value;
  NotifyGroup();
}

// Only a grouped button can latch: with group index 0 the value is forced false. A down button
// stays down unless AllowAllUp is set, so without it a button is raised only through GroupMessage
// when a sibling goes down. Going down sets the exclusive paint state and tells the siblings.
void TVxSpeedButton::SetDown(bool value) {
  if (FGroupIndex == 0) value = false;
  if (value == FDown || (FDown && !FAllowAllUp)) return;
  FDown = value;
  if (value) {
    if (FPaintState == psUp) update();
    FPaintState = psExclusive;
  } else {
    FPaintState = psUp;
  }
  repaint();
  if (value) NotifyGroup();
  update();
}

TPopupMenu* TVxSpeedButton::DropDownMenu() const {
  return FDropDownMenu;
}

void TVxSpeedButton::SetDropDownMenu(TPopupMenu* menu) {
  FDropDownMenu = menu;
  if (FMarkDropDown) update();
}

void TVxSpeedButton::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  update();
}

void TVxSpeedButton::SetGlyph(const TBitmap* bitmap) {
  FGlyphPainter->SetPicture(bitmap);
  update();
}

QString TVxSpeedButton::CaptionText() const {
  return AnsiToQString(Caption());
}

void TVxSpeedButton::SetCaptionText(const QString& text) {
  // When the text cannot be converted, the caption becomes empty.
  SetCaption(QStringToAnsi(text).value_or(AnsiString()));
}

QColor TVxSpeedButton::FontColor() const {
  return QColor(ColorToQRgb(Font().Color));
}

void TVxSpeedButton::SetFontColor(const QColor& colour) {
  TFont font = Font();
  // Only red, green and blue are kept; the colour's alpha is dropped.
  font.Color = RGB(colour.red(), colour.green(), colour.blue());
  SetFont(font);
}

QPixmap TVxSpeedButton::GlyphPicture() const {
  return QPixmap::fromImage(Glyph()->Image());
}

void TVxSpeedButton::SetGlyphPicture(const QPixmap& picture) {
  TBitmap bitmap;
  bitmap.LoadFromImage(picture.toImage());
  SetGlyph(&bitmap);
}

void TVxSpeedButton::SetHintText(const QString& text) {
  SetHint(QStringToAnsi(text).value_or(AnsiString()));
}

void TVxSpeedButton::SetGrayedInactive(bool value) {
  if (value == FGrayedInactive) return;
  FGrayedInactive = value;
  update();
}

void TVxSpeedButton::SetLayout(TButtonLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  update();
}

void TVxSpeedButton::SetMargin(int value) {
  // A margin of -1 is accepted; anything below it is ignored.
  if (value < -1 || value == FMargin) return;
  FMargin = value;
  update();
}

void TVxSpeedButton::SetMarkDropDown(bool value) {
  if (value == FMarkDropDown) return;
  FMarkDropDown = value;
  update();
}

// Counts below 1 are ignored and counts above 5 are clamped, so 8 becomes 5. The painter is
// re-celled only when the clamped count differs from the current one.
void TVxSpeedButton::SetNumGlyphs(int value) {
  if (value < 1) return;
  value = std::min(value, 5);
  if (value == FGlyphPainter->NumGlyphs()) return;
  FGlyphPainter->SetCellCount(value);
  update();
}

void TVxSpeedButton::SetSpacing(int value) {
  if (value == FSpacing) return;
  FSpacing = value;
  update();
}

void TVxSpeedButton::SetStyle(TButtonStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  update();
}

void TVxSpeedButton::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  // Qt repaints no opaque widget when what lies beneath it changes.
  setAttribute(Qt::WA_OpaquePaintEvent, !value);
  update();
}

void TVxSpeedButton::SetWordWrap(bool value) {
  if (value == FGlyphPainter->WordWrap) return;
  FGlyphPainter->WordWrap = value;
  update();
}

// Prepares the glyph cell for the resting look: disabled, else inactive when flat, else up.
void TVxSpeedButton::BuildCellAhead() {
  FGlyphPainter->BuildCell(!isEnabled() ? psDisabled : FFlat ? psInactive : psUp);
}

void TVxSpeedButton::Loaded() {
  BuildCellAhead();
}

void TVxSpeedButton::Paint() {
  // A disabled button always paints disabled and drops any press. Once it is enabled again, the
  // state returns to exclusive for a down grouped button and to up otherwise.
  if (!isEnabled()) {
    FPaintState = psDisabled;
    FPressing = false;
  } else if (FPaintState == psDisabled) {
    FPaintState = FDown && FGroupIndex != 0 ? psExclusive : psUp;
  }
  TButtonPaintState drawState = FPaintState;
  // Outside design mode, a flat button without the mouse over it is drawn inactive. FPaintState
  // keeps the real state for the frame and pattern tests below.
  if (FFlat && !FMouseInside && !Designing()) drawState = psInactive;

  TRect r = Rect(0, 0, width(), height());
  // Everything is drawn into the off-screen bitmap at the widget's pixel ratio and copied to the
  // widget at the end. A transparent button gets the parent's backdrop painted over the
  // button-face fill.
  FPaintBuffer->SetDevicePixelRatio(devicePixelRatioF());
  FPaintBuffer->SetSize(width(), height());
  TCanvas& canvas = FPaintBuffer->Canvas();
  canvas.Font = Font();
  canvas.Brush = TBrush{};
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect(r);
  if (FTransparent) PaintParentBackdrop(this, canvas);

  const bool pressedLook = FPaintState == psDown || FPaintState == psExclusive;
  // The frame is drawn unless the button is drawn inactive and is not latched. A flat inactive
  // button instead shrinks by 2 pixels on each side, so its content sits where a framed one's
  // would.
  if (drawState != psInactive || FPaintState == psExclusive)
    r = PaintButtonFrame(canvas, r, pressedLook, FFlat, FStyle);
  else if (FFlat)
    InflateRect(r, -2, -2);

  // A latched, opaque button fills its face with a pattern of the face and highlight colours, one
  // pixel beyond the frame's inner rect. A flat one gets the pattern only while it is drawn
  // inactive.
  if (FPaintState == psExclusive && !FTransparent && (!FFlat || drawState == psInactive)) {
    InflateRect(r, 1, 1);
    canvas.Brush.Bitmap = AllocPatternBitmap(clBtnFace, clBtnHighlight);
    canvas.FillRect(r);
    canvas.Brush.Bitmap.reset();
    InflateRect(r, -1, -1);
  }
  // Pressed and latched content shifts one pixel right and down.
  if (pressedLook) OffsetRect(r, 1, 1);

  // With GrayedInactive the glyph follows the drawn state, so a flat button's glyph greys when the
  // mouse is not over it. Otherwise, and always when disabled, the glyph follows FPaintState.
  const TButtonPaintState glyphState = FPaintState == psDisabled || !FGrayedInactive ? FPaintState : drawState;
  DrawGlyph(canvas, r, glyphState, FMarkDropDown && FDropDownMenu);
  Canvas().Draw(0, 0, *FPaintBuffer);
}

// In right-to-left layout, left and right alignment swap (taLeftJustify becomes DT_RIGHT) and RTL
// reading is added. Centred alignment keeps DT_CENTER.
void TVxSpeedButton::DrawGlyph(TCanvas& canvas, const TRect& rect, TButtonPaintState state, bool mark) {
  unsigned flags = DT_CENTER;
  const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
  switch (FGlyphPainter->Alignment) {
    case TAlignment::taLeftJustify:
      flags = rightToLeft ? DT_RIGHT : DT_LEFT;
      break;
    case TAlignment::taRightJustify:
      flags = rightToLeft ? DT_LEFT : DT_RIGHT;
      break;
    case TAlignment::taCenter:
      break;
  }
  if (rightToLeft) flags |= DT_RTLREADING;
  FGlyphPainter->Render(canvas, rect, Caption(), FLayout, FMargin, FSpacing, mark, state, flags);
}

bool TVxSpeedButton::InsideClient(int x, int y) const {
  return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

// Picks the widget-local point where the menu opens from its alignment and FMenuPosition. A
// centred menu opens at the bottom middle, for example (12, 25) on a 25 by 25 button. With
// dmpBottom, a left-aligned menu opens at (-1, h) and the others at (w + 1, h); otherwise at (w,
// -1) for left and (-1, -1) for the rest. With no menu the point is (0, 0).
TPoint TVxSpeedButton::MenuAnchorPoint() const {
  if (!FDropDownMenu) return {0, 0};
  const int w = width();
  const int h = height();
  const TPopupAlignment alignment = FDropDownMenu->Alignment;
  if (alignment == TPopupAlignment::paCenter) return {w / 2, h};
  if (FMenuPosition == dmpBottom) return alignment == TPopupAlignment::paLeft ? TPoint{-1, h} : TPoint{w + 1, h};
  return alignment == TPopupAlignment::paLeft ? TPoint{w, -1} : TPoint{-1, -1};
}

// Returns false without showing anything in design mode, without a menu, or on a press when the
// menu's AutoPopup is off; manual calls ignore AutoPopup. Mouse capture is released before the
// popup, and the menu's PopupComponent is set to this button.
bool TVxSpeedButton::PopupDropDownMenu(TPoint point, bool manual) {
  if (Designing() || !FDropDownMenu || (!manual && !FDropDownMenu->AutoPopup)) return false;
  ReleaseCapture();
  FDropDownMenu->PopupComponent = this;
  const QPoint screen = mapToGlobal(QPoint(point.X, point.Y));
  FDropDownMenu->Popup(screen.x(), screen.y());
  return true;
}

// Peeks at the next queued message without removing it. If it is a left press or double click
// inside this button, it is discarded so that it does not press the button again.
void TVxSpeedButton::DiscardMenuClosingClick() {
  TMsg pending;
  if (!PeekMessageA(pending, nullptr, 0, 0, PM_NOREMOVE)) return;
  if (pending.message != WM_LBUTTONDOWN && pending.message != WM_LBUTTONDBLCLK) return;
  const QPoint local = mapFromGlobal(QPoint(pending.pt.X, pending.pt.Y));
  if (InsideClient(local.x(), local.y())) DiscardPendingMessage(nullptr, pending.message);
}

void TVxSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Presses are ignored while this button's menu is showing.
  if (FMenuShowing) return;
  TGraphicControl::MouseDown(button, shift, x, y);
  // A press makes the button hot even if no mouse-enter message came first.
  if (!FMouseInside && isEnabled()) {
    FMouseInside = true;
    repaint();
  }
  if (button != TMouseButton::mbLeft || !isEnabled()) return;
  if (!FDown) {
    FPaintState = psDown;
    repaint();
  }
  FPressing = true;
  // The button can be deleted while its menu is shown. The guard detects that, and Dismiss keeps
  // the flag scope from writing into the freed object.
  const QPointer<TVxSpeedButton> alive(this);
  {
    // FMenuShowing stays set for the popup and the FinishPress below, so that FinishPress raises
    // the button without calling Click.
    FlagScope showing(FMenuShowing);
    const bool shown = PopupDropDownMenu(MenuAnchorPoint(), false);
    if (!alive) {
      showing.Dismiss();
      return;
    }
    if (shown) FinishPress(button, shift, x, y);
    DiscardMenuClosingClick();
  }
  // The first repeat waits FInitPause, and RepeatTimerTick then switches to FRepeatInterval.
  // MouseUp only disables the timer, so the next press reuses it.
  if (FAllowTimer) {
    if (!FAutoRepeatTimer) FAutoRepeatTimer = std::make_unique<TTimer>();
    FAutoRepeatTimer->SetInterval(FInitPause);
    FAutoRepeatTimer->SetOnTimer([this](QObject*) { RepeatTimerTick(); });
    FAutoRepeatTimer->SetEnabled(true);
  }
}

// Ends a left press started by MouseDown; calls for other buttons or without a press only refresh
// the hot state. A release inside counts as a click: an ungrouped button pops up, and a grouped
// one toggles through SetDown. A release outside only restores the latched or up look. Click is
// skipped while the menu is showing.
void TVxSpeedButton::FinishPress(TMouseButton button, TShiftState, int x, int y) {
  if (FPressing && button == TMouseButton::mbLeft) {
    FPressing = false;
    const bool inside = InsideClient(x, y);
    if (FGroupIndex == 0) {
      FPaintState = psUp;
      FMouseInside = false;
      if (inside)
        repaint();
      else
        update();
    } else if (inside) {
      SetDown(!FDown);
      if (FDown) repaint();
    } else {
      if (FDown) FPaintState = psExclusive;
      repaint();
    }
    if (inside && !FMenuShowing) Click();
  }
  UpdateHotState();
}

void TVxSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  FinishPress(button, shift, x, y);
  if (FAutoRepeatTimer) FAutoRepeatTimer->SetEnabled(false);
}

// During a press, moving outside shows the resting look and moving back in shows the pressed look;
// a latched button stays exclusive either way. It repaints only when the state changes.
void TVxSpeedButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  if (!FPressing) return;
  TButtonPaintState state = FDown ? psExclusive : psUp;
  if (InsideClient(x, y)) state = FDown ? psExclusive : psDown;
  if (state != FPaintState) {
    FPaintState = state;
    repaint();
  }
}

// Every tick after the first uses FRepeatInterval. It clicks only while the button still looks
// pressed and holds mouse capture. If Click throws, the timer is stopped before the exception
// propagates, so it does not keep firing.
void TVxSpeedButton::RepeatTimerTick() {
  if (!FAutoRepeatTimer) return;
  FAutoRepeatTimer->SetInterval(FRepeatInterval);
  if (FPaintState != psDown || !MouseCapture()) return;
  try {
    Click();
  } catch (...) {
    FAutoRepeatTimer->SetEnabled(false);
    throw;
  }
}

// Broadcasts the group index and this button's address to all controls of the parent. Ungrouped or
// parentless buttons send nothing.
void TVxSpeedButton::NotifyGroup() {
  if (FGroupIndex == 0 || !parentWidget()) return;
  TMessage message{CM_VXBUTTONPRESSED, static_cast<std::uintptr_t>(FGroupIndex), reinterpret_cast<std::intptr_t>(this),
                   0};
  BroadcastToControls(parentWidget(), message);
}

// Handles a broadcast from a sibling in the same group. A down receiver is raised when the sender
// is down too, and every receiver adopts the sender's AllowAllUp, so the whole group shares one
// setting.
void TVxSpeedButton::GroupMessage(const TMessage& message) {
  QWidget* parent = parentWidget();
  if (static_cast<int>(message.WParam) != FGroupIndex || !parent || !parent->testAttribute(Qt::WA_WState_Created))
    return;
  // Only a sibling found among the parent's children is trusted as the sender.
  TVxSpeedButton* sender = nullptr;
  for (QObject* child : parent->children())
    if (reinterpret_cast<std::intptr_t>(child) == message.LParam) sender = dynamic_cast<TVxSpeedButton*>(child);
  if (!sender || sender == this) return;
  if (sender->FDown && FDown) {
    FDown = false;
    FPaintState = psUp;
    repaint();
  }
  FAllowAllUp = sender->FAllowAllUp;
}

// A button is hot when it is enabled, directly under the cursor and in an active window. Only a
// change in hotness repaints a flat button and fires the enter or leave event.
void TVxSpeedButton::UpdateHotState() {
  const bool hot = isEnabled() && QApplication::widgetAt(QCursor::pos()) == this && IsOwnWindowActive();
  if (hot == FMouseInside) return;
  FMouseInside = hot;
  if (hot) {
    if (FFlat) repaint();
    NotifyMouseEnter();
  } else {
    if (FFlat) update();
    NotifyMouseLeave();
  }
}

void TVxSpeedButton::NotifyMouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVxSpeedButton::NotifyMouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVxSpeedButton::Click() {
  // The parent form's ModalResult is set before the inherited click runs.
  if (TForm* form = GetParentForm(this)) form->ModalResult = FModalResult;
  TGraphicControl::Click();
}

// A grouped button follows the action's Checked state, but with checkDefaults only while it is not
// down. A glyph is copied from the action list's images only when the button has none and the
// index lies between 0 and Count - 1.
void TVxSpeedButton::ActionChange(TBasicAction* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  const auto* action = dynamic_cast<const TCustomAction*>(sender);
  if (!action) return;
  if (FGroupIndex != 0 && (!checkDefaults || !FDown)) SetDown(action->Checked());
  const TActionList* list = action->ActionList();
  const TImageList* images = list ? list->Images() : nullptr;
  if (Glyph()->Empty() && images && action->ImageIndex() >= 0 && action->ImageIndex() < images->Count())
    CopyActionImage(*images, action->ImageIndex());
}

void TVxSpeedButton::CopyActionImage(const TImageList& images, int index) {
  TBitmap glyph(images.Width(), images.Height());
  // Fuchsia fills the background and is then made the transparent colour, so pixels the image
  // leaves uncovered show through.
  glyph.Canvas().Brush.Color = clFuchsia;
  glyph.Canvas().FillRect(Rect(0, 0, images.Width(), images.Height()));
  images.Draw(glyph.Canvas(), 0, 0, index, ILD_NORMAL);
  glyph.SetTransparentColor(clFuchsia);
  SetGlyph(&glyph);
}

void TVxSpeedButton::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_DIALOGCHAR:
      // An accelerator character matching the caption clicks an enabled button and marks the
      // message handled. Otherwise the message goes on to the inherited handler.
      if (IsAccel(static_cast<unsigned>(message.WParam), Caption()) && isEnabled()) {
        Click();
        message.Result = 1;
        return;
      }
      break;
    case CM_VISIBLECHANGED:
      TGraphicControl::WndProc(message);
      // The hot state is rechecked only when the button becomes visible.
      if (message.WParam != 0) UpdateHotState();
      return;
    case CM_ENABLEDCHANGED:
      TGraphicControl::WndProc(message);
      // Enabling or disabling rebuilds the resting glyph cell and repaints at once.
      BuildCellAhead();
      UpdateHotState();
      repaint();
      return;
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      update();
      return;
    case CM_SYSCOLORCHANGE:
      // A system colour change drops the cached glyph cells, so they are rebuilt with the new
      // colours.
      FGlyphPainter->ReleaseCells();
      update();
      return;
    case CM_MOUSEENTER:
      TGraphicControl::WndProc(message);
      // Entering counts only when the button is enabled and its window is active.
      if (!FMouseInside && isEnabled() && IsOwnWindowActive()) {
        FMouseInside = true;
        if (FFlat) repaint();
        NotifyMouseEnter();
      }
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::WndProc(message);
      // Leaving is ignored during a press, so a press dragged outside keeps the button hot until
      // FinishPress rechecks.
      if (FMouseInside && isEnabled() && !FPressing) {
        FMouseInside = false;
        if (FFlat) update();
        NotifyMouseLeave();
      }
      return;
    case WM_LBUTTONDBLCLK:
      // A double click while the menu is showing is dropped entirely; otherwise it fires DblClick
      // only on a down button.
      if (FMenuShowing) return;
      TGraphicControl::WndProc(message);
      if (FDown) DblClick();
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      TGraphicControl::WndProc(message);
      UpdateHotState();
      return;
    case CM_VXBUTTONPRESSED:
      GroupMessage(message);
      return;
    default:
      break;
  }
  TGraphicControl::WndProc(message);
}
