#pragma once

#include "integration/AnalysisState.h"

// The boundary coordinator's state: no M, C or K (0 x 0) and no ground motion. Its time is
// accumulated by the predictions, one counter counts every exchange (predictions and
// corrections alike), and Newmark-beta always corrects it with the average-acceleration form.
class BoundaryAnalysisState : public AnalysisState {
 public:
  void Prepare(ProjectModel& model) override;
  // The assigned loads at the accumulated time, whether or not the assignment is flagged.
  Vector ExternalForce() override;
  // Zero.
  Vector GroundForce() override;
  // F - R.
  Vector UnbalancedForce() override;
  void StepPredicted(double interval) override;
  bool FixesAverageAcceleration() const override { return true; }
};
