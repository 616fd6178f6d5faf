/*
 * Keeps one process-wide registry that maps procedure handles to callables, widgets to their
 * chains of procedure handles, and the set of live utility windows. Handles are integers counted
 * up from the registry in steps of two, not addresses, so a handle whose procedure is gone finds
 * no entry and never reaches freed memory. A widget's chain is made on first use and erased with
 * the widget. Messages enter a chain at back(), CallWindowProcA runs any handle after following
 * released ones to a live procedure, and utility windows skip chains and run their one method.
 */
#include "WindowProc.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <algorithm>
#include <set>
#include <unordered_map>
#include <vector>

#include "MessageQueue.h"

namespace {

// Own marks the bottom procedure made by ChainOf, which FreeObjectInstance never frees; a Released
// entry has no Method and keeps only Forward.
struct Procedure {
  TWndMethod Method;
  bool Own = false;     // a window's own procedure
  WNDPROC Forward = 0;  // set once taken out of a chain: calls go on to this one
  bool Released = false;
};

struct WindowChain {
  std::vector<WNDPROC> Procs;  // [0] is the window's own procedure; back() is the current one
};

// A QObject so that DeallocateHWnd can defer its deletion with deleteLater; its own pointer is the
// HWND handed out.
class TUtilityWindow final : public QObject {
 public:
  explicit TUtilityWindow(TWndMethod method) : Method(std::move(method)) {}

  // Once DeallocateHWnd has cleared Method, a message still arriving leaves Result at 0.
  std::intptr_t Dispatch(TMessage& message) {
    // A copy: the procedure may deallocate its own window.
    const TWndMethod method = Method;
    if (method) method(message);
    return message.Result;
  }

  TWndMethod Method;
};

struct Registry {
  std::unordered_map<WNDPROC, Procedure> Procs;
  std::unordered_map<const QObject*, WindowChain> Windows;
  std::set<HWND> Utilities;
  std::function<void(HWND)> UtilityEnded;
  WNDPROC Next = 0x10001;
};

// A function-local static, built on first call, so no other static's initialisation order matters.
Registry& State() {
  static Registry registry;
  return registry;
}

// Widgets not derived from TWindowBase have no own handling: the message passes through unchanged
// and Result stays 0.
void ClassProc(QWidget* window, TMessage& message) {
  if (auto* own = dynamic_cast<TWindowBase*>(window)) own->ClassWndProc(message);
}

// Only looks; unlike ChainOf it never creates a chain.
WindowChain* FindChain(HWND window) {
  auto it = State().Windows.find(static_cast<const QObject*>(window));
  return it == State().Windows.end() ? nullptr : &it->second;
}

// The chain of a widget, made with its own procedure on first use.
WindowChain& ChainOf(QWidget* window) {
  Registry& state = State();
  auto [it, added] = state.Windows.try_emplace(window);
  if (added) {
    // Handles come from the same counter as MakeObjectInstance, so an own procedure and an object
    // instance never share a value.
    const WNDPROC own = state.Next += 2;
    state.Procs[own] = Procedure{[window](TMessage& message) { ClassProc(window, message); }, true, 0, false};
    it->second.Procs.push_back(own);
    // Erases only the chain and its own procedure; procedures pushed on top were made by
    // MakeObjectInstance and stay registered until freed.
    QObject::connect(window, &QObject::destroyed, [window, own] {
      State().Windows.erase(window);
      State().Procs.erase(own);
    });
  }
  return it->second;
}

// A released procedure stands for the one it forwards to.
WNDPROC Resolve(WNDPROC proc) {
  const Registry& state = State();
  for (auto it = state.Procs.find(proc); it != state.Procs.end() && it->second.Released; it = state.Procs.find(proc))
    proc = it->second.Forward;
  return proc;
}

// Set membership is checked before the cast, so a widget or a deallocated window is never treated
// as a utility window.
TUtilityWindow* FindUtility(HWND window) {
  return State().Utilities.contains(window) ? static_cast<TUtilityWindow*>(window) : nullptr;
}

// A live widget, found without touching the pointer.
bool IsWidget(HWND window) {
  if (FindChain(window)) return true;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QWidgetList widgets = QApplication::allWidgets();
  return std::find(widgets.begin(), widgets.end(), static_cast<QWidget*>(window)) != widgets.end();
}

}  // namespace

WNDPROC MakeObjectInstance(TWndMethod method) {
  Registry& state = State();
  const WNDPROC proc = state.Next += 2;
  state.Procs[proc] = Procedure{std::move(method), false, 0, false};
  return proc;
}

// Own and already-released handles are left alone. The bottom of a chain is never taken out; a
// handle in no chain is erased outright, so later calls with it find no procedure.
void FreeObjectInstance(WNDPROC proc) {
  Registry& state = State();
  auto it = state.Procs.find(proc);
  if (it == state.Procs.end() || it->second.Own || it->second.Released) return;
  for (auto& [window, chain] : state.Windows) {
    auto at = std::find(chain.Procs.begin(), chain.Procs.end(), proc);
    if (at == chain.Procs.end() || at == chain.Procs.begin()) continue;
    // Still held: whoever calls it reaches the procedure below it from now on.
    it->second = Procedure{{}, false, *(at - 1), true};
    chain.Procs.erase(at);
    return;
  }
  state.Procs.erase(it);
}

// Asking makes the widget's chain, so the handle returned stays valid for a later SetWindowLongA.
std::intptr_t GetWindowLongA(HWND window, int index) {
  if (index != GWL_WNDPROC || !window) return 0;
  if (const WindowChain* chain = FindChain(window)) return chain->Procs.back();
  if (!IsWidget(window)) return 0;
  return ChainOf(static_cast<QWidget*>(window)).Procs.back();
}

// A value already in the chain drops everything above it: chain [O, A, B] set to A becomes [O, A]
// and returns B. An unregistered value changes nothing and returns 0.
std::intptr_t SetWindowLongA(HWND window, int index, std::intptr_t value) {
  value = Resolve(value);
  if (index != GWL_WNDPROC || !window || !State().Procs.contains(value)) return 0;
  if (!IsWidget(window)) return 0;
  WindowChain& chain = ChainOf(static_cast<QWidget*>(window));
  const WNDPROC previous = chain.Procs.back();
  if (auto at = std::find(chain.Procs.begin(), chain.Procs.end(), value); at != chain.Procs.end())
    chain.Procs.erase(at + 1, chain.Procs.end());
  else
    chain.Procs.push_back(value);
  return previous;
}

// An unknown handle falls back to the widget's own handling, so passing on a stale previous
// procedure still reaches the class.
std::intptr_t CallWindowProcA(WNDPROC proc, HWND window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  TMessage message{msg, wParam, lParam, 0};
  Registry& state = State();
  const auto it = state.Procs.find(Resolve(proc));
  if (it == state.Procs.end()) return IsWidget(window) ? DefWindowProcA(window, msg, wParam, lParam) : 0;
  const TWndMethod method = it->second.Method;  // the procedure may be freed while it runs
  method(message);
  return message.Result;
}

// Utility windows are looked up first, since they are not widgets and have no chain.
std::intptr_t SendMessageA(HWND window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (TUtilityWindow* utility = FindUtility(window)) {
    TMessage message{msg, wParam, lParam, 0};
    return utility->Dispatch(message);
  }
  return window && IsWidget(window) ? PerformMessage(static_cast<QWidget*>(window), msg, wParam, lParam) : 0;
}

std::intptr_t PerformMessage(QWidget* window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  const WindowChain* chain = FindChain(window);
  // No chain, or the own procedure alone, runs the class handling directly without a registry
  // lookup.
  if (!chain || chain->Procs.size() == 1) {
    TMessage message{msg, wParam, lParam, 0};
    ClassProc(window, message);
    return message.Result;
  }
  return CallWindowProcA(chain->Procs.back(), window, msg, wParam, lParam);
}

bool WindowSubclassed(HWND window) {
  const WindowChain* chain = FindChain(window);
  return chain && chain->Procs.size() > 1;
}

std::intptr_t DefWindowProcA(HWND window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  TMessage message{msg, wParam, lParam, 0};
  // A utility window has no class handling here, so it returns 0.
  if (window && !FindUtility(window) && IsWidget(window)) ClassProc(static_cast<QWidget*>(window), message);
  return message.Result;
}

bool PostMessageA(HWND window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  if (!window || !QCoreApplication::instance()) return false;
  const QPoint cursor = QCursor::pos();
  // The cursor position is taken when the message is posted, not when it is delivered.
  const TMsg queued{window, msg, wParam, lParam, {cursor.x(), cursor.y()}};
  if (TUtilityWindow* utility = FindUtility(window))
    return PostQueuedMessage(queued, utility, [window, msg, wParam, lParam] {
      TMessage message{msg, wParam, lParam, 0};
      if (TUtilityWindow* live = FindUtility(window)) live->Dispatch(message);
    });
  if (!IsWidget(window)) return false;
  auto* widget = static_cast<QWidget*>(window);
  return PostQueuedMessage(queued, widget,
                           [widget, msg, wParam, lParam] { PerformMessage(widget, msg, wParam, lParam); });
}

HWND AllocateHWnd(TWndMethod method) {
  auto* window = new TUtilityWindow(std::move(method));
  State().Utilities.insert(window);
  return window;
}

// Leaving the set first makes messages sent from here on miss it; pending posts are dropped and
// the listener runs before Method is cleared.
void DeallocateHWnd(HWND window) {
  TUtilityWindow* utility = FindUtility(window);
  if (!utility) return;
  State().Utilities.erase(window);
  DropQueuedMessages(window);
  if (const std::function<void(HWND)> ended = State().UtilityEnded) ended(window);
  utility->Method = nullptr;
  // Deferred: the window may be deallocated from inside its own procedure.
  if (QCoreApplication::instance())
    utility->deleteLater();
  else
    delete utility;
}

QObject* UtilityWindowObject(HWND window) {
  return FindUtility(window);
}

void SetUtilityWindowEndListener(std::function<void(HWND)> listener) {
  State().UtilityEnded = std::move(listener);
}

bool HandleAllocated(const QWidget* window) {
  return window && window->testAttribute(Qt::WA_WState_Created);
}

// Creates the top-level window's native window first; the widget itself gets one only if that did
// not already create it.
void HandleNeeded(QWidget* window) {
  if (!window || HandleAllocated(window)) return;
  window->window()->winId();
  if (!HandleAllocated(window)) window->winId();
}

void NativeWindowDestroyed(QWidget* window) {
  if (!FindChain(window)) return;
  PerformMessage(window, WM_DESTROY, 0, 0);
  // Found again because WM_DESTROY handlers may have destroyed the widget and erased its chain;
  // resize(1) keeps only the own procedure.
  if (WindowChain* chain = FindChain(window)) chain->Procs.resize(1);
}

std::intptr_t TWindowBase::Perform(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  return PerformMessage(this, msg, wParam, lParam);
}

void TWindowBase::PostMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  PostMessageA(static_cast<QWidget*>(this), msg, wParam, lParam);
}

bool TWindowBase::event(QEvent* event) {
  // A native window id that turns 0 means the native window went, so the chain is reset.
  if (event->type() == QEvent::WinIdChange && internalWinId() == 0) NativeWindowDestroyed(this);
  return QWidget::event(event);
}
