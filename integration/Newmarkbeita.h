#pragma once

#include "Intergrator.h"

// Newmark with beta and gamma: the displacement depends on the step's acceleration, so every
// correction also changes the targets. A state that fixes the average-acceleration constants is
// corrected with their trapezoidal form (beta 1/4, gamma 1/2).
class Newmarkbeita : public Intergrator {
 public:
  using Intergrator::Initialise;
  void Initialise(AnalysisState& state, double interval, double beta, double gamma) override;
  void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) override;
  int Predict() override;
  int Correct() override;
  // M + ((beta x dt) x dt) K; the damping does not enter
  Matrix EffectiveMatrix() override;

 private:
  double beta_ = 0.0;
  double gamma_ = 0.0;
};
