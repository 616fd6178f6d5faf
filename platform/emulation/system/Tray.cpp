/*
 * Keeps a process-wide list of notification-area icons, each tied to a utility window and an id,
 * and carries out Shell_NotifyIconA requests on it with QSystemTrayIcon. Adding an icon registers
 * a window-end listener, so an icon is dropped when its window ends. Each icon's tray activations
 * come back as posted callback messages that carry mouse messages from ShellMouseMessages. TIcon
 * and ApplicationIcon hand out icons as pointers to QIcon.
 */
#include "Tray.h"

#include <QAction>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <set>

#include "CodePage.h"

namespace {

QObject* FindWindow(HWND window) {
  return UtilityWindowObject(window);
}

struct TShellIcon {
  // A guarded pointer: it turns null once the window object is destroyed, so a later lookup by the
  // old handle finds nothing.
  QPointer<QObject> Window;
  unsigned Id = 0;
  unsigned CallbackMessage = 0;
  bool Notify = false;
  std::unique_ptr<QSystemTrayIcon> Icon;
};

std::vector<std::unique_ptr<TShellIcon>>& ShellIcons() {
  static std::vector<std::unique_ptr<TShellIcon>> icons;
  return icons;
}

ShellNotifyListener& Listener() {
  static ShellNotifyListener listener;
  return listener;
}

std::vector<std::unique_ptr<TShellIcon>>::iterator FindShellIcon(HWND window, unsigned id) {
  auto& icons = ShellIcons();
  return std::find_if(icons.begin(), icons.end(), [&](const std::unique_ptr<TShellIcon>& icon) {
    // An icon whose window is gone holds null here and no longer matches its old handle.
    return icon->Window.data() == window && icon->Id == id;
  });
}

QIcon BlankIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  return QIcon(pixmap);
}

void ApplyFields(TShellIcon& icon, const NOTIFYICONDATAA& data) {
  if (data.uFlags & NIF_MESSAGE) {
    icon.Notify = true;
    icon.CallbackMessage = data.uCallbackMessage;
  }
  // A null or empty icon gives a transparent one instead of keeping the old picture.
  if (data.uFlags & NIF_ICON) icon.Icon->setIcon(data.hIcon && !data.hIcon->isNull() ? *data.hIcon : BlankIcon());
  // strnlen bounds the tip to the 64-byte field, so a tip with no terminating zero is cut at 64
  // characters.
  if (data.uFlags & NIF_TIP) icon.Icon->setToolTip(AnsiToQString({data.szTip, strnlen(data.szTip, sizeof data.szTip)}));
}

void RemoveShellIconsOf(HWND window);

bool AddShellIcon(const NOTIFYICONDATAA& data) {
  if (FindShellIcon(data.hWnd, data.uID) != ShellIcons().end()) return false;
  // A window's icons go with it.
  SetUtilityWindowEndListener([](HWND window) { RemoveShellIconsOf(window); });
  auto icon = std::make_unique<TShellIcon>();
  icon->Window = FindWindow(data.hWnd);
  icon->Id = data.uID;
  icon->Icon = std::make_unique<QSystemTrayIcon>();
  // Starts blank, so an add without NIF_ICON still shows a valid icon.
  icon->Icon->setIcon(BlankIcon());
  ApplyFields(*icon, data);
  TShellIcon* raw = icon.get();
  // The connection's context is the tray icon itself, owned by the same record as raw, so the
  // lambda cannot run after the record is erased.
  QObject::connect(raw->Icon.get(), &QSystemTrayIcon::activated, raw->Icon.get(),
                   [raw](QSystemTrayIcon::ActivationReason reason) {
                     // Without NIF_MESSAGE, or once the window has ended, clicks are dropped.
                     if (!raw->Notify || !raw->Window) return;
                     for (const unsigned mouseMessage : ShellMouseMessages(reason))
                       PostMessageA(raw->Window.data(), raw->CallbackMessage, raw->Id, mouseMessage);
                   });
  raw->Icon->show();
  ShellIcons().push_back(std::move(icon));
  return true;
}

void RemoveShellIconsOf(HWND window) {
  std::erase_if(ShellIcons(), [&](const std::unique_ptr<TShellIcon>& icon) {
    // Also sweeps icons whose window has already ended.
    return !icon->Window || icon->Window.data() == window;
  });
}

}  // namespace

TIcon::TIcon() = default;

TIcon::~TIcon() = default;

void TIcon::Assign(const TPersistent* Source) {
  // Only another TIcon or null is handled here; other sources go to the base class.
  if (Source && !dynamic_cast<const TIcon*>(Source)) {
    TPersistent::Assign(Source);
    return;
  }
  const auto* source = static_cast<const TIcon*>(Source);
  // Copies the picture so the two icons stay independent; a null or empty source leaves this one
  // empty.
  FImage = source && source->FImage ? std::make_unique<QIcon>(*source->FImage) : nullptr;
  if (OnChange) OnChange();
}

void TIcon::SetImage(const QIcon& image) {
  FImage = image.isNull() ? nullptr : std::make_unique<QIcon>(image);
  if (OnChange) OnChange();
}

HICON TIcon::Handle() const {
  // Points into FImage, so it is valid only until the next Assign or SetImage.
  return FImage.get();
}

HICON ApplicationIcon() {
  // Static so the returned pointer stays valid; each call re-reads the window icon and may change
  // its value.
  static QIcon icon;
  const QIcon windowIcon = QApplication::windowIcon();
  if (!windowIcon.isNull()) {
    icon = windowIcon;
  } else {
    // A framed white page, as a program without an icon of its own shows.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(2, 1, 11, 13);
    painter.end();
    icon = QIcon(pixmap);
  }
  return &icon;
}

bool Shell_NotifyIconA(unsigned message, const NOTIFYICONDATAA* data) {
  if (!data) return false;
  // Runs before any check, so the listener also sees requests that are then refused.
  if (Listener()) Listener()(message, *data);
  if (!QApplication::instance() || !FindWindow(data->hWnd)) return false;
  switch (message) {
    case NIM_ADD:
      return AddShellIcon(*data);
    case NIM_MODIFY: {
      const auto found = FindShellIcon(data->hWnd, data->uID);
      if (found == ShellIcons().end()) return false;
      ApplyFields(**found, *data);
      return true;
    }
    case NIM_DELETE: {
      const auto found = FindShellIcon(data->hWnd, data->uID);
      if (found == ShellIcons().end()) return false;
      // Destroying the record destroys its QSystemTrayIcon, which takes it off the tray.
      ShellIcons().erase(found);
      return true;
    }
    default:
      return false;
  }
}

std::vector<unsigned> ShellMouseMessages(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    // Follows the Trigger of the first press.
    case QSystemTrayIcon::DoubleClick:
      return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::Context:
      return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::MiddleClick:
      return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default:
      return {};
  }
}

ShellNotifyListener SetShellNotifyListener(ShellNotifyListener listener) {
  return std::exchange(Listener(), std::move(listener));
}

QSystemTrayIcon* ShellNotifyIconObject(HWND window, unsigned id) {
  const auto found = FindShellIcon(window, id);
  return found == ShellIcons().end() ? nullptr : (*found)->Icon.get();
}

int MenuItemHeight() {
  // A throwaway one-item menu, measured under the current style.
  QMenu menu;
  QAction* item = menu.addAction(QStringLiteral("X"));
  return menu.actionGeometry(item).height();
}
