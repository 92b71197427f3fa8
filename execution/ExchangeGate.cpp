/*
 * Decides when an exchange of a run is complete. Open, Continue and each stored answer all lead to
 * CompleteIfAnswered, which acts only while the gate is open, not held, and no substructure's
 * answer is missing.
 */
#include "ExchangeGate.h"

#include "project/ProjectModel.h"

ExchangeGate::ExchangeGate(ProjectModel& model) : model_(model) {}

void ExchangeGate::Open(int32_t firstCount, std::function<void()> post) {
  post_ = std::move(post);
  stepCount_ = firstCount;
  subCount_ = model_.subCount > 0 ? model_.subCount : 0;
  running_ = true;
  held_ = false;
  // Answers already marked complete the first exchange right here, so all state is set before.
  CompleteIfAnswered();
}

void ExchangeGate::Close() {
  running_ = false;
  held_ = false;
}

void ExchangeGate::Hold() {
  if (running_) held_ = true;
}

void ExchangeGate::Continue() {
  if (!running_) return;
  held_ = false;
  CompleteIfAnswered();
}

void ExchangeGate::CompleteIfAnswered() {
  // Without substructures there is no answer to wait for, and so no exchange.
  if (!running_ || held_ || subCount_ == 0) return;
  for (int k = 0; k < subCount_; ++k)
    if (model_.subRecords[static_cast<size_t>(k)].answered == 0) return;
  model_.ClearAnswered();
  ++stepCount_;
  post_();
}
