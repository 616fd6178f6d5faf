/*
 * Turns SIGTERM, SIGINT and SIGHUP into work on the Qt event loop through a pipe. The signal
 * handler only sets a flag and writes one byte to the pipe, and a QSocketNotifier on the pipe's
 * read end calls RunHandlers. The first TTerminationWatch creates the notifier and installs the
 * handlers, and the destructor of the last one puts back the previous handlers. All watches share
 * the one TWatches object.
 */
#include "Termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the signal handler and read by TerminationRequested, hence sig_atomic_t.
volatile std::sig_atomic_t Requested = 0;
int WakePipe[2] = {-1, -1};

void OnSignal(int) {
  // errno is saved because write may change it, and the interrupted code may be about to read
  // errno.
  const int saved = errno;
  Requested = 1;
  const char byte = 1;
  // The result is ignored: if the pipe is full it already holds a wake-up byte, and the
  // non-blocking end makes write fail instead of blocking.
  [[maybe_unused]] const ssize_t written = ::write(WakePipe[1], &byte, 1);
  errno = saved;
}

struct TWatches {
  // Watch ids paired with their handlers, in the order the watches were made; id 0 is never handed
  // out, so it can mark a watch that failed to start.
  std::vector<std::pair<unsigned long long, std::function<void()>>> Handlers;
  unsigned long long NextId = 1;
  // The handling each signal had before watching began, put back by StopWatching.
  struct sigaction Previous[std::size(kSignals)] = {};
  std::unique_ptr<QSocketNotifier> Notifier;
};

TWatches& Watches() {
  static TWatches watches;
  return watches;
}

// Runs every handler once per wake-up; a handler may end watches, its own included.
void RunHandlers() {
  char bytes[16];
  // Draining the pipe keeps the notifier from firing again for bytes already seen, so several
  // signals fold into one run.
  while (::read(WakePipe[0], bytes, sizeof bytes) > 0) {
  }
  // The ids are copied first and each one is looked up again, because a handler may destroy
  // watches and so change the vector.
  std::vector<unsigned long long> ids;
  for (const auto& handler : Watches().Handlers) ids.push_back(handler.first);
  for (const unsigned long long id : ids) {
    auto& handlers = Watches().Handlers;
    const auto it = std::find_if(handlers.begin(), handlers.end(), [id](const auto& h) { return h.first == id; });
    if (it == handlers.end() || !it->second) continue;
    const std::function<void()> handler = it->second;  // the watch may go while it runs
    handler();
  }
}

bool StartWatching() {
  TWatches& watches = Watches();
  // The pipe is made once and kept for later rounds of watching; O_NONBLOCK lets the drain loops
  // and the signal handler's write return at once.
  if (WakePipe[0] < 0 && ::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // A request noted before the first watch is forgotten.
  Requested = 0;
  watches.Notifier = std::make_unique<QSocketNotifier>(WakePipe[0], QSocketNotifier::Read);
  // The notifier is also the connection's context, so the connection ends when the notifier is
  // reset.
  QObject::connect(watches.Notifier.get(), &QSocketNotifier::activated, watches.Notifier.get(), RunHandlers);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &watches.Previous[i]);
  return true;
}

void StopWatching() {
  TWatches& watches = Watches();
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &watches.Previous[i], nullptr);
  watches.Notifier.reset();
  char bytes[16];
  // Bytes still unread are drained so that the next round of watching does not wake up at once.
  while (::read(WakePipe[0], bytes, sizeof bytes) > 0) {
  }
  Requested = 0;
}

}  // namespace

// The id is drawn before it is known whether watching can start; on failure it becomes 0, which
// the destructor treats as never registered.
TTerminationWatch::TTerminationWatch(std::function<void()> onTermination) : Id(Watches().NextId++) {
  TWatches& watches = Watches();
  if (watches.Handlers.empty() && !StartWatching()) {
    Id = 0;
    return;
  }
  watches.Handlers.emplace_back(Id, std::move(onTermination));
}

TTerminationWatch::~TTerminationWatch() {
  if (Id == 0) return;
  auto& handlers = Watches().Handlers;
  std::erase_if(handlers, [this](const auto& h) { return h.first == Id; });
  // The last watch gone, the signals get their earlier handling back.
  if (handlers.empty()) StopWatching();
}

bool TerminationRequested() {
  return Requested != 0;
}

void NoteTerminationRequest() {
  Requested = 1;
}

void SurviveClosedPipes() {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}
