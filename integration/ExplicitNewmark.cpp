/*
 * Moves the displacement by a second-order step from the last velocity and acceleration, then
 * weights old and new acceleration by gamma for the velocity; Correct repeats only the velocity
 * part with the solved acceleration.
 */
#include "ExplicitNewmark.h"

void ExplicitNewmark::Initialise(AnalysisState& state, double interval, double gamma) {
  Start(state, interval);
  gamma_ = gamma;
}

void ExplicitNewmark::InitialiseFrom(AnalysisState& state, double interval, const Vector& params) {
  Initialise(state, interval, params[0]);
}

Vector ExplicitNewmark::NextVelocity() const {
  return (v_ + ((1.0 - gamma_) * dt_) * a_) + (gamma_ * dt_) * aNext_;
}

int ExplicitNewmark::Predict() {
  Shift();
  dNext_ = (d_ + dt_ * v_) + ((dt_ * dt_) * 0.5) * a_;
  // With the acceleration carried over gamma cancels, so the predicted velocity is v + dt a.
  aNext_ = a_;
  vNext_ = NextVelocity();
  FinishPredict();
  return 0;
}

int ExplicitNewmark::Correct() {
  aNext_ = state_->a;
  vNext_ = NextVelocity();
  FinishCorrect();
  return 0;
}

Matrix ExplicitNewmark::EffectiveMatrix() { return state_->M + (dt_ * 0.5) * state_->C; }
