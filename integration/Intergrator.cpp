/*
 * Common base of the integrators: it holds the current and next motion and hands results to the
 * state. A derived Predict calls Shift, fills the next vectors and ends with FinishPredict;
 * Correct refills them and ends with FinishCorrect.
 */
#include "Intergrator.h"

#include <stdexcept>

#include "StateFields.h"

// An integrator overrides the overload it supports; calling another one ends in these exceptions.
void Intergrator::Initialise(AnalysisState&, double, double, double) {
  throw std::logic_error("this integrator takes no beta and gamma");
}

void Intergrator::Initialise(AnalysisState&, double, double) {
  throw std::logic_error("this integrator takes no single gamma");
}

void Intergrator::Initialise(AnalysisState&, double) {
  throw std::logic_error("this integrator needs its parameters");
}

void Intergrator::Start(AnalysisState& state, double interval) {
  state_ = &state;
  dt_ = interval;
  for (Vector* x : {&d_, &v_, &a_, &dNext_, &vNext_, &aNext_}) *x = Vector(state.n, 0.0);
}

// Belongs to predictions only: repeated corrections of a step must all start from the same d_, v_
// and a_.
void Intergrator::Shift() {
  d_ = dNext_;
  v_ = vNext_;
  a_ = aNext_;
}

void Intergrator::FinishPredict() {
  // Counted first, so that StepPredicted already sees the new step.
  state_->step += 1;
  state_->StepPredicted(dt_);
  state_->Commit(dNext_, vNext_, aNext_);
}

void Intergrator::FinishCorrect() {
  state_->correctionCount += 1;
  state_->Commit(dNext_, vNext_, aNext_);
}

void Intergrator::Fields(StateFields& fields) {
  fields.Field("integrator.d", d_);
  fields.Field("integrator.v", v_);
  fields.Field("integrator.a", a_);
  fields.Field("integrator.dNext", dNext_);
  fields.Field("integrator.vNext", vNext_);
  fields.Field("integrator.aNext", aNext_);
}
