/*
 * Steps explicitly from the displacement before the current one. Predict fixes the new
 * displacement, and Correct only takes the newly solved acceleration from the state and forms the
 * velocity again.
 */
#include "CentralDifference.h"

#include "StateFields.h"

void CentralDifference::Initialise(AnalysisState& state, double interval) {
  Start(state, interval);
  dPrev_ = Vector(state.n, 0.0);
}

void CentralDifference::InitialiseFrom(AnalysisState& state, double interval, const Vector&) {
  Initialise(state, interval);
}

// ((d- / dt - d / dt) + 2.0 v) + (dt x 0.5) a+, the long form of (d+ - d) / dt + (dt / 2) a+.
Vector CentralDifference::NextVelocity() const {
  return ((dPrev_ / dt_ - d_ / dt_) + 2.0 * v_) + (dt_ * 0.5) * aNext_;
}

int CentralDifference::Predict() {
  // Must precede Shift, which overwrites d_. With d_ 1, dNext_ 1.2, velocity 15 and dt 0.01, the
  // new dNext_ is 1 + 0.02 x 15 = 1.3.
  dPrev_ = d_;
  Shift();
  dNext_ = dPrev_ + (2.0 * dt_) * v_;
  aNext_ = a_;
  vNext_ = NextVelocity();
  FinishPredict();
  return 0;
}

int CentralDifference::Correct() {
  aNext_ = state_->a;
  vNext_ = NextVelocity();
  FinishCorrect();
  return 0;
}

Matrix CentralDifference::EffectiveMatrix() { return state_->M + (dt_ * 0.5) * state_->C; }

void CentralDifference::Fields(StateFields& fields) {
  Intergrator::Fields(fields);
  fields.Field("integrator.dPrev", dPrev_);
}
