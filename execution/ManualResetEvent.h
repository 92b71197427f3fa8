#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that stays signalled until it is reset; every waiter is released by Set.
class ManualResetEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // Blocks until the event is signalled.
  void Wait();
  // Blocks until the event is signalled or the timeout ends; returns whether it is signalled.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Blocks until the event is reset or the timeout ends; returns whether it is reset.
  bool WaitResetFor(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool signalled_ = false;
};
