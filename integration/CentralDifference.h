#pragma once

#include "Intergrator.h"

// Explicit: the next displacement follows from the two before it and the current velocity, so
// the corrections of a step change only acceleration and velocity.
class CentralDifference : public Intergrator {
 public:
  using Intergrator::Initialise;
  void Initialise(AnalysisState& state, double interval) override;
  void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) override;
  int Predict() override;
  int Correct() override;
  // M + (dt x 0.5) C
  Matrix EffectiveMatrix() override;
  void Fields(StateFields& fields) override;

 private:
  Vector NextVelocity() const;
  Vector dPrev_;  // one step before the current one
};
