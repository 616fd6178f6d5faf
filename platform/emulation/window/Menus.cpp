/*
 * Wraps QMenu and QAction as a pop-up menu whose chosen item runs its OnClick callback after the
 * menu has closed. TMenuItem passes each property straight to its QAction. TPopupMenu keeps its
 * items in the order added and its submenus as guarded pointers, so ClickAction can match the
 * action returned by QMenu::exec against either. While a menu is open, the press that closes it is
 * kept in one shared slot, and Popup posts it to the message queue once exec returns.
 */
#include "Menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <memory>
#include <utility>

#include "CodePage.h"
#include "MessageQueue.h"

namespace {

// The press outside the open menus that closed them. Qt would replay it at once, inside the menu's
// own loop; the platform keeps it and posts it once the menu has returned, so that the code that
// popped the menu finds it pending, as the platform's menus leave it.
std::unique_ptr<QMouseEvent>& ClosingPress() {
  static std::unique_ptr<QMouseEvent> press;
  return press;
}

class TOutsidePressKeeper final : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Runs before the menu sees the event and passes it on through the base filter, so the menu
  // still closes. A press over no widget of the program, or over a pop-up window (this menu or a
  // submenu), is not kept. A later kept press replaces an earlier one.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
      const auto& mouse = static_cast<const QMouseEvent&>(*event);
      const QWidget* under = QApplication::widgetAt(mouse.globalPosition().toPoint());
      if (under && under->window()->windowType() != Qt::Popup) ClosingPress().reset(mouse.clone());
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner, QAction* action) : TComponent(AOwner), FAction(action) {}

void TMenuItem::SetCaption(const AnsiString& caption) {
  FAction->setText(AnsiToQString(caption));
}

AnsiString TMenuItem::Caption() const {
  // When the caption cannot be converted, it reads as an empty string.
  return QStringToAnsi(FAction->text()).value_or(AnsiString());
}

void TMenuItem::SetEnabled(bool enabled) {
  FAction->setEnabled(enabled);
}

bool TMenuItem::Enabled() const {
  return FAction->isEnabled();
}

void TMenuItem::SetVisible(bool visible) {
  FAction->setVisible(visible);
}

void TMenuItem::SetDefault(bool isDefault) {
  QFont font = FAction->font();
  font.setBold(isDefault);
  FAction->setFont(font);
}

void TMenuItem::SetChecked(bool checked) {
  // Qt ignores setChecked on an action that is not checkable, so the action is made checkable
  // first.
  FAction->setCheckable(true);
  FAction->setChecked(checked);
}

bool TMenuItem::Checked() const {
  return FAction->isChecked();
}

void TMenuItem::SetHint(const AnsiString& hint) {
  FAction->setStatusTip(AnsiToQString(hint));
  FAction->setToolTip(AnsiToQString(hint));
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FMenu(new QMenu) {
  // Stops Qt from replaying the press that closes the menu. The keeper, parented to the menu and
  // so deleted with it, records that press instead.
  FMenu->setAttribute(Qt::WA_NoMouseReplay);
  FMenu->installEventFilter(new TOutsidePressKeeper(FMenu));
}

TPopupMenu::~TPopupMenu() {
  delete FMenu;
}

TMenuItem* TPopupMenu::Add(const AnsiString& caption, TNotifyEvent onClick) {
  QAction* action = FMenu->addAction(AnsiToQString(caption));
  auto* item = new TMenuItem(this, action);
  item->OnClick = std::move(onClick);
  FItems.push_back(item);
  return item;
}

TMenuItem* TPopupMenu::AddSeparator() {
  auto* item = new TMenuItem(this, FMenu->addSeparator());
  FItems.push_back(item);
  return item;
}

TMenuItem* TPopupMenu::AddSubmenu(const AnsiString& caption, TPopupMenu* submenu) {
  QAction* action = FMenu->addAction(AnsiToQString(caption));
  action->setMenu(submenu->Menu());
  auto* item = new TMenuItem(this, action);
  FItems.push_back(item);
  // The QPointer turns null if the submenu is deleted, and ClickAction then skips it.
  FSubmenus.emplace_back(submenu);
  return item;
}

// Searches this menu's own items before any submenu, and each submenu recursively in the order
// added. Only the first item whose action matches is clicked.
bool TPopupMenu::ClickAction(const QAction* chosen) {
  for (TMenuItem* item : FItems)
    if (item->Action() == chosen) {
      item->Click();
      return true;
    }
  for (const QPointer<TPopupMenu>& submenu : FSubmenus)
    if (submenu && submenu->ClickAction(chosen)) return true;
  return false;
}

// For a sizeHint width of 120 and X = 500, paRight gives 380, paCenter gives 440 and paLeft gives
// 500.
int TPopupMenu::AlignedLeft(int X) const {
  const int width = FMenu->sizeHint().width();
  switch (Alignment) {
    case TPopupAlignment::paRight:
      return X - width;
    case TPopupAlignment::paCenter:
      return X - width / 2;
    default:
      return X;
  }
}

// OnPopup runs before the width is measured, so items it adds or changes count toward the
// alignment. The slot is cleared first, so a press kept by an earlier menu is not posted again,
// and exchange leaves it empty afterwards. The kept press is posted before the click runs, so it
// is still pending while OnClick runs and is only delivered later by the event loop.
void TPopupMenu::Popup(int X, int Y) {
  if (OnPopup) OnPopup(this);
  ClosingPress().reset();
  QAction* chosen = FMenu->exec(QPoint(AlignedLeft(X), Y));
  if (const std::unique_ptr<QMouseEvent> press = std::exchange(ClosingPress(), nullptr)) (void)PostMouseButton(*press);
  if (chosen) ClickAction(chosen);
}
