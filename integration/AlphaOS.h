#pragma once

#include "NonIterativeIntergrator.h"

// The alpha operator-splitting method of Combescure and Pegon: an explicit predictor is sent,
// and the measured force is corrected linearly with the initial stiffness K. Unconditionally
// stable for linear and softening specimens with alpha in [-1/3, 0]; beta = (1 - alpha)^2 / 4,
// gamma = (1 - 2 alpha) / 2. A massless DOF is allowed: the effective matrix is regular when K
// is. With alpha = 0 a linear specimen follows average-acceleration Newmark.
class AlphaOS : public NonIterativeIntergrator {
 public:
  using Intergrator::Initialise;
  void Initialise(AnalysisState& state, double interval, double alpha) override;
  void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) override;
  void StartAtRest(const Vector& load) override;
  // d~ = d + dt v + dt^2 (1/2 - beta) a, v~ = v + dt (1 - gamma) a: the step's only targets.
  int Predict() override;
  Vector RightHandSide(const Vector& load) override;
  // d = d~ + beta dt^2 a+, v = v~ + gamma dt a+, and the committed restoring force
  // r = r~ + beta dt^2 K a+ in the state's restoringForce.
  int Correct() override;
  // M + (1 + alpha) gamma dt C + (1 + alpha) beta dt^2 K
  Matrix EffectiveMatrix() override;
  void Fields(StateFields& fields) override;

 private:
  double alpha_ = 0.0;
  double beta_ = 0.0;
  double gamma_ = 0.0;
  Vector dPredicted_, vPredicted_;
  // Load and committed restoring force at the start of the step being computed, and of that
  // step.
  Vector f_, r_, fNext_, rNext_;
};
