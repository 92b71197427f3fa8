#include "ChenRicles.h"

#include "numerics/Inverses.h"

// Scalar factors are formed first (dt^2 as dt x dt), then applied element by element; sums run
// left to right in the order the method's formulas are written. A a is formed once per step.

void ChenRicles::Initialise(AnalysisState& state, double interval) {
  Start(state, interval);
  const Matrix integrated =
      (state.M + (interval * 0.5) * state.C) + ((interval * interval) * 0.25) * state.K;
  A_ = GaussJordanInverse(integrated) * state.M;
}

void ChenRicles::InitialiseFrom(AnalysisState& state, double interval, const Vector&) {
  Initialise(state, interval);
}

void ChenRicles::StartAtRest(const Vector&) { aNext_ = state_->a; }

int ChenRicles::Predict() {
  Shift();
  const Vector Aa = A_ * a_;
  vNext_ = v_ + dt_ * Aa;
  dNext_ = (d_ + dt_ * v_) + (dt_ * dt_) * Aa;
  aNext_ = a_;
  FinishPredict();
  return 0;
}

Vector ChenRicles::RightHandSide(const Vector& load) {
  return (load - state_->C * vNext_) - state_->restoringForce;
}

int ChenRicles::Correct() {
  aNext_ = state_->a;
  FinishCorrect();
  return 0;
}

Matrix ChenRicles::EffectiveMatrix() { return state_->M; }

std::string ChenRicles::Refusal() const {
  if (state_->n > 0 && (A_.Empty() || !AllFinite(A_)))
    return "The matrix M + dt/2 C + dt^2/4 K of ChenRicles is singular or not finite: check "
           "mass, damping and stiffness. The test was not started.";
  return {};
}
