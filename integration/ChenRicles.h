#pragma once

#include "NonIterativeIntergrator.h"

// The explicit method of Chen and Ricles (2008): displacement and velocity of a step follow from
// the last one through A = (M + dt/2 C + dt^2/4 K)^-1 M, with the initial stiffness K, so the
// targets are known before the step's force is measured; the acceleration is then solved
// through M alone. Unconditionally stable for linear and softening specimens; every DOF needs
// mass.
class ChenRicles : public NonIterativeIntergrator {
 public:
  using Intergrator::Initialise;
  // Also forms A from the state's M, C and K.
  void Initialise(AnalysisState& state, double interval) override;
  void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) override;
  void StartAtRest(const Vector& load) override;
  // v+ = v + dt A a, d+ = d + dt v + dt^2 A a: the step's only targets.
  int Predict() override;
  // f+ - C v+ - r+
  Vector RightHandSide(const Vector& load) override;
  int Correct() override;
  // M: the acceleration is M^-1 times the right-hand side.
  Matrix EffectiveMatrix() override;
  // A cannot be formed when M + dt/2 C + dt^2/4 K is singular or not finite.
  std::string Refusal() const override;

 private:
  Matrix A_;
};
