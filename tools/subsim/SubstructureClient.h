#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "SubsimOptions.h"
#include "SubstructureLink.h"
#include "SubstructureModel.h"

// The controller's side of the protocol: connects (retrying until the time limit), announces
// itself, answers Targets from the model and ends with the program's status.
class SubstructureClient {
 public:
  explicit SubstructureClient(const SubsimOptions& options);
  // Until the coordinator ends the run; returns the exit status.
  int Run();

 private:
  using Clock = std::chrono::steady_clock;

  // The status to end with, or none to go on.
  std::optional<int> Handle(const quelvra::CoordinatorMessage& message);
  std::optional<int> AnswerTargets(const quelvra::CoordinatorMessage& targets);
  // A connection lost during a run (--keep): connects again, retrying as at the start, and
  // keeps the model's state, so the held run takes it back under its number.
  std::optional<int> Reconnect();
  // An answer sent later (--delay-ms, the second segment of --split), unless the run ends first.
  void Schedule(std::string bytes, int delayMs, bool whole);
  void SendDue();
  int Fail(const std::string& error);

  SubsimOptions options_;
  SubstructureModel model_;
  std::optional<quelvra::SubstructureLink> link_;
  struct PendingWrite {
    std::string bytes;
    Clock::time_point due;
    bool whole;  // still to be split when --split
  };
  std::optional<PendingWrite> pending_;
  int targetsReceived_ = 0;
};
