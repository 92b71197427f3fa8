/*
 * Advances displacement, velocity and acceleration with constants stored by Initialise, which must
 * run first because Start binds the state. Predict extrapolates from the shifted values; Correct
 * then replaces that result using the acceleration held in the state.
 */
#include "Newmarkbeita.h"

void Newmarkbeita::Initialise(AnalysisState& state, double interval, double beta, double gamma) {
  Start(state, interval);
  beta_ = beta;
  gamma_ = gamma;
}

void Newmarkbeita::InitialiseFrom(AnalysisState& state, double interval, const Vector& params) {
  Initialise(state, interval, params[0], params[1]);
}

// The acceleration is carried over, for which beta and gamma cancel.
int Newmarkbeita::Predict() {
  Shift();
  dNext_ = (d_ + dt_ * v_) + ((dt_ * dt_) * 0.5) * a_;
  vNext_ = v_ + dt_ * a_;
  aNext_ = a_;
  FinishPredict();
  return 0;
}

// Works from d_, v_ and a_, never from the earlier dNext_ and vNext_, so a repeated correction
// replaces the last one instead of adding to it.
int Newmarkbeita::Correct() {
  aNext_ = state_->a;
  if (state_->FixesAverageAcceleration()) {
    dNext_ = (d_ + dt_ * v_) + ((dt_ * dt_) * 0.25) * (a_ + aNext_);
    vNext_ = v_ + (dt_ * 0.5) * (a_ + aNext_);
  } else {
    dNext_ =
        ((d_ + dt_ * v_) + (((0.5 - beta_) * dt_) * dt_) * a_) + ((dt_ * beta_) * dt_) * aNext_;
    vNext_ = (v_ + ((1.0 - gamma_) * dt_) * a_) + (gamma_ * dt_) * aNext_;
  }
  FinishCorrect();
  return 0;
}

Matrix Newmarkbeita::EffectiveMatrix() { return state_->M + ((beta_ * dt_) * dt_) * state_->K; }
