#pragma once

#include <optional>
#include <string>
#include <vector>

#include "SubsimOptions.h"

// The numerical substructure: restoring forces for target displacements (with velocities and
// accelerations in boundary mode). Yielding springs keep a committed state per DOF and try each
// Targets from it; a new step field commits the last trial.
class SubstructureModel {
 public:
  explicit SubstructureModel(const SubsimOptions& options);

  // One force per DOF; throws std::invalid_argument when the targets do not fit the model.
  std::vector<double> Answer(int step, const std::vector<double>& targets);
  // Reset from the coordinator: the uncommitted trial is dropped.
  void DiscardTrial();

 private:
  struct Spring {
    double committedD = 0.0;
    double committedF = 0.0;
    double trialD = 0.0;
    double trialF = 0.0;
  };
  double SpringForce(int i, Spring& spring, double d) const;

  SubsimOptions options_;
  std::vector<Spring> springs_;
  std::optional<int> trialStep_;
};
