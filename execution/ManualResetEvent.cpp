/*
 * Keeps one flag under a mutex and announces both of its changes on one condition variable, which
 * the waiters for set and for reset share.
 */
#include "ManualResetEvent.h"

void ManualResetEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
  }
  changed_.notify_all();
}

void ManualResetEvent::Reset() {
  {
    std::lock_guard lock(mutex_);
    signalled_ = false;
  }
  // WaitResetFor sleeps on this condition variable too; without the notification it could sleep
  // until its timeout.
  changed_.notify_all();
}

bool ManualResetEvent::IsSet() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void ManualResetEvent::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return signalled_; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return signalled_; });
}

bool ManualResetEvent::WaitResetFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return !signalled_; });
}
