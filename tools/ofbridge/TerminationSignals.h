#pragma once

#include <functional>

// SIGTERM and SIGINT taken by a thread of their own instead of ending the process where it
// stands, so the bridge can still send its site DIE: a site server whose client vanishes spins
// in its receive loop.
class TerminationSignals {
 public:
  // Blocks both signals in the calling thread and the threads it starts later; `ended` runs on
  // the watching thread with the signal's number and must end the process.
  explicit TerminationSignals(std::function<void(int)> ended);
};
