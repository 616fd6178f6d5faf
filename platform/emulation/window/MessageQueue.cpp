/*
 * Keeps one process-wide queue of posted messages in posting order, guarded by a mutex. Each
 * Enqueue also posts a Qt event carrying the entry's id to one dispatcher object in the
 * application's thread. When Qt delivers that event, the dispatcher takes the entry out and runs
 * its Deliver callback. If PeekMessageA has already removed the entry, the event finds nothing and
 * does nothing. PostMouseButton turns a Qt mouse event into a message for the top-level window
 * under the point, whose delivery sets the focus and sends the event again.
 */
#include "MessageQueue.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <deque>

#include "Messages.h"

namespace {

// HasTarget tells a message posted without a target from one whose target has gone, since the
// QPointer reads null in both cases. Quit marks the only entry that every filter matches and that
// DropQueuedMessages keeps.
struct Entry {
  quint64 Id = 0;
  TMsg Msg;
  bool Quit = false;
  bool HasTarget = false;
  QPointer<QObject> Target;  // the message is dropped once its target is gone
  std::function<void()> Deliver;
};

// registerEventType hands out an event type number that no other registration in the application
// shares.
const QEvent::Type kQueued = static_cast<QEvent::Type>(QEvent::registerEventType());

class TQueuedEvent final : public QEvent {
 public:
  explicit TQueuedEvent(quint64 id) : QEvent(kQueued), Id(id) {}
  quint64 Id;
};

class TDispatcher;

struct Queue {
  QMutex Lock;
  std::deque<Entry> Entries;  // in the order posted
  // Ids start at 1 and only grow, so each queued event names exactly one entry.
  quint64 NextId = 1;
  QPointer<TDispatcher> Dispatcher;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

// Delivers the queued messages; lives as long as the application, whose pending events go with it.
class TDispatcher final : public QObject {
 public:
  // Clears the entries so none is left waiting for an event that went with the dispatcher. A later
  // Enqueue creates a new dispatcher.
  ~TDispatcher() override {
    const QMutexLocker locker(&TheQueue().Lock);
    TheQueue().Entries.clear();
  }

  // Deliver runs only after the lock is released, because the non-recursive mutex would deadlock
  // if Deliver posted or peeked. An entry whose target has gone is erased without running.
  bool event(QEvent* event) override {
    if (event->type() != kQueued) return QObject::event(event);
    const quint64 id = static_cast<TQueuedEvent*>(event)->Id;
    std::function<void()> deliver;
    {
      Queue& queue = TheQueue();
      const QMutexLocker locker(&queue.Lock);
      const auto it =
          std::find_if(queue.Entries.begin(), queue.Entries.end(), [id](const Entry& entry) { return entry.Id == id; });
      if (it == queue.Entries.end()) return true;  // taken out by PeekMessageA
      if (!it->HasTarget || it->Target) deliver = std::move(it->Deliver);
      queue.Entries.erase(it);
    }
    if (deliver) deliver();
    return true;
  }
};

// The dispatcher is moved to the application's thread before it gets a parent there, so its events
// are handled by the main loop even when the first post comes from another thread.
TDispatcher* DispatcherOf(Queue& queue) {
  if (!queue.Dispatcher) {
    QCoreApplication* application = QCoreApplication::instance();
    auto* dispatcher = new TDispatcher;
    if (dispatcher->thread() != application->thread()) dispatcher->moveToThread(application->thread());
    dispatcher->setParent(application);
    queue.Dispatcher = dispatcher;
  }
  return queue.Dispatcher;
}

// The event is posted and the entry pushed under one lock, so a dispatcher in another thread
// cannot look up the id before the entry exists. Without an application the entry is dropped and
// false is returned.
bool Enqueue(Entry entry) {
  if (!QCoreApplication::instance()) return false;
  Queue& queue = TheQueue();
  const QMutexLocker locker(&queue.Lock);
  entry.Id = queue.NextId++;
  QCoreApplication::postEvent(DispatcherOf(queue), new TQueuedEvent(entry.Id));
  queue.Entries.push_back(std::move(entry));
  return true;
}

// The message's window is the filter window or lies inside it.
bool IsFor(const Entry& entry, HWND window) {
  if (entry.Msg.hwnd == window) return true;
  for (const QWidget* w = qobject_cast<const QWidget*>(entry.Target.data()); w; w = w->parentWidget())
    if (w == window) return true;
  return false;
}

// Filtering on WM_LBUTTONDOWN (0x201) to WM_MBUTTONDBLCLK (0x209) matches every button message. A
// message whose target has gone never matches.
bool Matches(const Entry& entry, HWND window, unsigned filterMin, unsigned filterMax) {
  if (entry.Quit) return true;
  if (entry.HasTarget && !entry.Target) return false;
  if (window && !IsFor(entry, window)) return false;
  return (filterMin == 0 && filterMax == 0) || (entry.Msg.message >= filterMin && entry.Msg.message <= filterMax);
}

// The column is added to the press number. For example, a right-button release gives
// WM_RBUTTONDOWN + 1, which is WM_RBUTTONUP. Other event types and buttons give WM_NULL.
unsigned ButtonMessage(const QMouseEvent& event) {
  const QEvent::Type type = event.type();
  const unsigned column = type == QEvent::MouseButtonPress      ? 0
                          : type == QEvent::MouseButtonRelease  ? 1
                          : type == QEvent::MouseButtonDblClick ? 2
                                                                : 3;
  if (column == 3) return WM_NULL;
  switch (event.button()) {
    case Qt::LeftButton:
      return WM_LBUTTONDOWN + column;
    case Qt::RightButton:
      return WM_RBUTTONDOWN + column;
    case Qt::MiddleButton:
      return WM_MBUTTONDOWN + column;
    default:
      return WM_NULL;
  }
}

// Uses buttons(), the buttons held down, rather than the one button that changed.
std::uintptr_t KeyFlags(const QMouseEvent& event) {
  std::uintptr_t flags = 0;
  if (event.buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (event.buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (event.buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (event.modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (event.modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// Gives the keyboard focus to the clicked widget, or the nearest one above it that takes it on a
// click, as a click from the window system does.
void FocusOnClick(QWidget* clicked) {
  // Disabled widgets are passed over, and the walk stops at the top-level widget.
  for (QWidget* w = clicked; w; w = w->parentWidget()) {
    if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
      w->setFocus(Qt::MouseFocusReason);
      return;
    }
    if (w->isWindow()) return;
  }
}

}  // namespace

// Returns the earliest matching entry. Without PM_REMOVE it stays queued and is still delivered.
bool PeekMessageA(TMsg& msg, HWND window, unsigned filterMin, unsigned filterMax, unsigned removeMsg) {
  Queue& queue = TheQueue();
  const QMutexLocker locker(&queue.Lock);
  const auto it = std::find_if(queue.Entries.begin(), queue.Entries.end(),
                               [&](const Entry& entry) { return Matches(entry, window, filterMin, filterMax); });
  if (it == queue.Entries.end()) return false;
  msg = it->Msg;
  if (removeMsg & PM_REMOVE) queue.Entries.erase(it);
  return true;
}

// The exit code travels in wParam, as on the platform.
void PostQuitMessage(int exitCode) {
  Entry entry;
  entry.Msg.message = WM_QUIT;
  entry.Msg.wParam = static_cast<std::uintptr_t>(exitCode);
  entry.Quit = true;
  entry.Deliver = [exitCode] { QCoreApplication::exit(exitCode); };
  if (QCoreApplication::instance()) {
    const QPoint cursor = QCursor::pos();
    entry.Msg.pt = {cursor.x(), cursor.y()};
  }
  (void)Enqueue(std::move(entry));
}

bool PostQueuedMessage(const TMsg& msg, QObject* target, std::function<void()> deliver) {
  Entry entry;
  entry.Msg = msg;
  entry.HasTarget = target != nullptr;
  entry.Target = target;
  entry.Deliver = std::move(deliver);
  return Enqueue(std::move(entry));
}

// Only entries whose hwnd equals window are dropped; pending quits always stay.
void DropQueuedMessages(HWND window) {
  Queue& queue = TheQueue();
  const QMutexLocker locker(&queue.Lock);
  std::erase_if(queue.Entries, [window](const Entry& entry) { return !entry.Quit && entry.Msg.hwnd == window; });
}

// Non-button events give WM_NULL, so no widget is looked up and false is returned.
bool PostMouseButton(const QMouseEvent& event) {
  const unsigned number = ButtonMessage(event);
  const QPoint global = event.globalPosition().toPoint();
  QWidget* under = number == WM_NULL ? nullptr : QApplication::widgetAt(global);
  QWidget* top = under ? under->window() : nullptr;
  QWindow* window = top ? top->windowHandle() : nullptr;
  if (!window) return false;
  // A press or double click on an inactive window activates and raises it, as the window system
  // would; a release does not.
  if (event.type() != QEvent::MouseButtonRelease && !top->isActiveWindow()) {
    top->activateWindow();
    top->raise();
  }
  // lParam packs the window-relative y in the high 16 bits and x in the low 16 bits. For example,
  // (30, 5) gives 0x0005001E.
  const QPoint local = window->mapFromGlobal(global);
  const TMsg msg{top,
                 number,
                 KeyFlags(event),
                 static_cast<std::intptr_t>((local.y() & 0xFFFF) << 16 | (local.x() & 0xFFFF)),
                 {global.x(), global.y()}};
  // The message is tied to the QWindow, so it is dropped if that window goes first. The clicked
  // widget is guarded, so a widget deleted before delivery simply gets no focus.
  const QPointer<QWidget> clicked(under);
  return PostQueuedMessage(msg, window,
                           [window, clicked, type = event.type(), local, global, button = event.button(),
                            buttons = event.buttons(), modifiers = event.modifiers()] {
                             if (clicked) FocusOnClick(clicked);
                             QMouseEvent press(type, local, local, global, button, buttons, modifiers);
                             QCoreApplication::sendEvent(window, &press);
                           });
}
