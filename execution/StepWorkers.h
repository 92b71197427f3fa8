#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "StepSignals.h"

class ProjectModel;

// The receive and execute threads of a run. The receive thread waits until every substructure
// record is answered, clears the marks and signals; the execute thread counts the exchange and
// posts the step message. Hold closes a gate both threads wait on, so no exchange completes
// while held.
class StepWorkers {
 public:
  explicit StepWorkers(ProjectModel& model);
  ~StepWorkers();
  StepWorkers(const StepWorkers&) = delete;
  StepWorkers& operator=(const StepWorkers&) = delete;

  // Ends any workers still present, sets stepCount to firstCount and starts the receive thread,
  // then the execute thread. `post` runs on the execute thread once per completed exchange, after
  // stepCount was incremented; it must only queue the step message.
  void StartWorkers(int32_t firstCount, std::function<void()> post);
  // Signals the end, releases a hold, and joins the receive thread and the execute thread in that
  // order.
  void StopWorkers();
  // Only while the workers exist.
  void Hold();
  void Continue();

  bool Running() const;
  bool IsHeld() const;
  int32_t StepCount() const;
  // Called on the window thread after an answer was stored.
  void NotifyAnswer();

 private:
  void Receive(int subCount);
  void Execute();
  // Waits for record k's answer; false when the workers must end.
  bool AwaitAnswer(int k);

  ProjectModel& model_;
  StepSignals signals_;
  std::function<void()> post_;
  std::thread receive_;
  std::thread execute_;
};
