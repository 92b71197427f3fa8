#pragma once

#include "Intergrator.h"

// Newmark with beta = 0: the displacement of a step is fixed by the prediction; the corrections
// change acceleration and velocity only.
class ExplicitNewmark : public Intergrator {
 public:
  using Intergrator::Initialise;
  void Initialise(AnalysisState& state, double interval, double gamma) override;
  void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) override;
  int Predict() override;
  int Correct() override;
  // M + (dt x 0.5) C, whatever gamma is
  Matrix EffectiveMatrix() override;

 private:
  Vector NextVelocity() const;
  double gamma_ = 0.0;
};
