#include "StepWorkers.h"

#include "project/ProjectModel.h"

namespace {
// The longest a waiting thread takes to notice that it must end.
constexpr std::chrono::milliseconds kPollPeriod{10};
}  // namespace

StepWorkers::StepWorkers(ProjectModel& model) : model_(model) { signals_.gate.Set(); }

StepWorkers::~StepWorkers() { StopWorkers(); }

void StepWorkers::StartWorkers(int32_t firstCount, std::function<void()> post) {
  StopWorkers();
  post_ = std::move(post);
  signals_.stepCount.store(firstCount);
  signals_.stepEvent.Reset();
  signals_.quitEvent.Reset();
  signals_.gate.Set();
  const int subCount = model_.subCount > 0 ? model_.subCount : 0;
  receive_ = std::thread([this, subCount] { Receive(subCount); });
  execute_ = std::thread([this] { Execute(); });
}

void StepWorkers::StopWorkers() {
  // The end is signalled before a hold is released, so a thread leaving the gate sees it.
  signals_.quitEvent.Set();
  signals_.gate.Set();
  if (receive_.joinable()) {
    NotifyAnswer();
    receive_.join();
  }
  if (execute_.joinable()) {
    signals_.stepEvent.Set();
    execute_.join();
  }
}

void StepWorkers::Hold() {
  if (Running()) signals_.gate.Reset();
}

void StepWorkers::Continue() {
  if (Running()) signals_.gate.Set();
}

bool StepWorkers::Running() const { return receive_.joinable() && execute_.joinable(); }

bool StepWorkers::IsHeld() const { return Running() && !signals_.gate.IsSet(); }

int32_t StepWorkers::StepCount() const { return signals_.stepCount.load(); }

void StepWorkers::NotifyAnswer() {
  // Taking the lock orders this notification after a waiter's check of the answered mark.
  { std::lock_guard lock(signals_.answerMutex); }
  signals_.answerStored.notify_all();
}

bool StepWorkers::AwaitAnswer(int k) {
  const std::atomic<int32_t>& answered = model_.subRecords[static_cast<size_t>(k)].answered;
  while (answered.load() == 0) {
    {
      std::unique_lock lock(signals_.answerMutex);
      signals_.answerStored.wait_for(
          lock, kPollPeriod, [&] { return answered.load() != 0 || signals_.quitEvent.IsSet(); });
    }
    if (signals_.quitEvent.IsSet()) return false;
  }
  return true;
}

void StepWorkers::Receive(int subCount) {
  for (;;) {
    if (signals_.quitEvent.IsSet()) return;
    for (int k = 0; k < subCount; ++k)
      if (!AwaitAnswer(k)) return;
    signals_.gate.Wait();
    if (signals_.quitEvent.IsSet()) return;
    // Cleared before the step message is posted, so an answer to the next targets counts for
    // the next exchange.
    model_.ClearAnswered();
    signals_.stepEvent.Set();
    // One exchange at a time: look at the marks again only once the execute thread took it.
    while (!signals_.stepEvent.WaitResetFor(kPollPeriod))
      if (signals_.quitEvent.IsSet()) return;
  }
}

void StepWorkers::Execute() {
  for (;;) {
    signals_.stepEvent.Wait();
    if (signals_.quitEvent.IsSet()) return;
    signals_.gate.Wait();
    if (signals_.quitEvent.IsSet()) return;
    signals_.stepCount.fetch_add(1);
    post_();
    signals_.stepEvent.Reset();
  }
}
