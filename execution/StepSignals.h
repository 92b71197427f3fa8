#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "ManualResetEvent.h"

// Shared by the window thread and the two worker threads of a run.
struct StepSignals {
  // Exchanges completed since the workers started; written only by the execute thread.
  std::atomic<int32_t> stepCount{0};
  // Every substructure has answered; set by the receive thread, reset by the execute thread.
  ManualResetEvent stepEvent;
  // The workers must end.
  ManualResetEvent quitEvent;
  // Open while the run is not held; both threads wait on it before an exchange completes.
  ManualResetEvent gate;
  // Notified when a substructure's answer is stored, so the receive thread need not poll.
  std::mutex answerMutex;
  std::condition_variable answerStored;
};
