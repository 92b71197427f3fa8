#pragma once

#include <cstdint>
#include <functional>

class ProjectModel;

// Completes an exchange once every substructure has answered: clears the answered marks, counts
// the exchange and posts the step message, in that order, so an answer to the next targets counts
// for the next exchange and the step handler of the k-th exchange sees k. Everything runs on the
// window thread, where the answers are stored: the last answer posts the step message itself,
// without waking another thread. While held, no exchange completes; Continue completes the one
// answered meanwhile.
class ExchangeGate {
 public:
  explicit ExchangeGate(ProjectModel& model);
  ExchangeGate(const ExchangeGate&) = delete;
  ExchangeGate& operator=(const ExchangeGate&) = delete;

  // Starts a run's exchanges: stepCount = firstCount, for the model's current substructures.
  // `post` runs once per completed exchange, after stepCount was incremented; it must not take the
  // step itself, only queue it or mark it due.
  void Open(int32_t firstCount, std::function<void()> post);
  // Ends the run's exchanges: none completes any more, held or not.
  void Close();
  // Only while a run is open.
  void Hold();
  void Continue();

  bool Running() const { return running_; }
  bool IsHeld() const { return running_ && held_; }
  int32_t StepCount() const { return stepCount_; }
  // Called after an answer was stored.
  void NotifyAnswer() { CompleteIfAnswered(); }

 private:
  void CompleteIfAnswered();

  ProjectModel& model_;
  std::function<void()> post_;
  bool running_ = false;
  bool held_ = false;
  // Read once at the start: the records are not reallocated while a run is open.
  int subCount_ = 0;
  int32_t stepCount_ = 0;
};
