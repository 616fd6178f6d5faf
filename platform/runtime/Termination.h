#pragma once
// Requests from outside to end the program (SIGTERM, SIGINT, SIGHUP). While at least one watch
// exists, such a signal no longer ends the program at once: the request is remembered, and every
// watch's handler runs on the event loop of the thread that made the first watch, in the order
// the watches were made. The previous handling of the signals comes back when the last watch goes.

#include <functional>

class TTerminationWatch final {
 public:
  explicit TTerminationWatch(std::function<void()> onTermination);
  ~TTerminationWatch();
  TTerminationWatch(const TTerminationWatch&) = delete;
  TTerminationWatch& operator=(const TTerminationWatch&) = delete;

 private:
  unsigned long long Id;
};

// Whether such a signal has come while watches exist; forgotten when the last watch goes. It is
// known at once, even while no event loop runs.
[[nodiscard]] bool TerminationRequested();
// Notes a request to end that comes from inside the program (its display has gone) as a signal
// would, without running any watch's handler: TerminationRequested holds until the last watch goes.
void NoteTerminationRequest();

// A write to a pipe whose reader is gone fails (EPIPE) instead of ending the program. SIGPIPE is
// caught, not ignored, so that the programs this one starts get the default handling back.
void SurviveClosedPipes();
