#include "AlphaOS.h"

#include "StateFields.h"

// Scalar factors are formed first (dt^2 as dt x dt), then applied element by element; sums run
// left to right in the order the method's formulas are written.

void AlphaOS::Initialise(AnalysisState& state, double interval, double alpha) {
  Start(state, interval);
  alpha_ = alpha;
  beta_ = ((1.0 - alpha) * (1.0 - alpha)) * 0.25;
  gamma_ = (1.0 - 2.0 * alpha) * 0.5;
  for (Vector* x : {&dPredicted_, &vPredicted_, &f_, &r_, &fNext_, &rNext_})
    *x = Vector(state.n, 0.0);
}

void AlphaOS::InitialiseFrom(AnalysisState& state, double interval, const Vector& params) {
  Initialise(state, interval, params[0]);
}

void AlphaOS::StartAtRest(const Vector& load) {
  fNext_ = load;
  rNext_ = Vector(state_->n, 0.0);
  aNext_ = state_->a;
}

int AlphaOS::Predict() {
  Shift();
  f_ = fNext_;
  r_ = rNext_;
  dPredicted_ = (d_ + dt_ * v_) + ((dt_ * dt_) * (0.5 - beta_)) * a_;
  vPredicted_ = v_ + (dt_ * (1.0 - gamma_)) * a_;
  dNext_ = dPredicted_;
  vNext_ = vPredicted_;
  aNext_ = a_;
  FinishPredict();
  return 0;
}

// (1 + alpha) f+ - alpha f - (1 + alpha) r~ + alpha r - (1 + alpha) C v~ + alpha C v, each
// product of C taken before it is scaled.
Vector AlphaOS::RightHandSide(const Vector& load) {
  fNext_ = load;
  const double onePlusAlpha = 1.0 + alpha_;
  const Matrix& C = state_->C;
  return ((((onePlusAlpha * load - alpha_ * f_) - onePlusAlpha * state_->restoringForce) +
           alpha_ * r_) -
          onePlusAlpha * (C * vPredicted_)) +
         alpha_ * (C * v_);
}

int AlphaOS::Correct() {
  aNext_ = state_->a;
  const double betaDt2 = beta_ * (dt_ * dt_);
  dNext_ = dPredicted_ + betaDt2 * aNext_;
  vNext_ = vPredicted_ + (gamma_ * dt_) * aNext_;
  rNext_ = state_->restoringForce + betaDt2 * (state_->K * aNext_);
  state_->restoringForce = rNext_;
  FinishCorrect();
  return 0;
}

Matrix AlphaOS::EffectiveMatrix() {
  const double onePlusAlpha = 1.0 + alpha_;
  return (state_->M + ((onePlusAlpha * gamma_) * dt_) * state_->C) +
         ((onePlusAlpha * beta_) * (dt_ * dt_)) * state_->K;
}

void AlphaOS::Fields(StateFields& fields) {
  Intergrator::Fields(fields);
  fields.Field("integrator.dPredicted", dPredicted_);
  fields.Field("integrator.vPredicted", vPredicted_);
  fields.Field("integrator.f", f_);
  fields.Field("integrator.r", r_);
  fields.Field("integrator.fNext", fNext_);
  fields.Field("integrator.rNext", rNext_);
}
