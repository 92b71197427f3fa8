#pragma once

#include "AnalysisState.h"
#include "numerics/Matrix.h"
#include "numerics/Vector.h"

class StateFields;

// One time-integration algorithm advancing an AnalysisState: a prediction per step, then a
// correction per exchange. Each algorithm has its own Initialise form; calling another form is a
// programming error (std::logic_error).
class Intergrator {
 public:
  virtual ~Intergrator() = default;
  virtual void Initialise(AnalysisState& state, double interval, double beta, double gamma);
  virtual void Initialise(AnalysisState& state, double interval, double gamma);
  virtual void Initialise(AnalysisState& state, double interval);
  // The form of this algorithm with the project's parameters, in the catalogue's order; the
  // factory gives every one of them.
  virtual void InitialiseFrom(AnalysisState& state, double interval, const Vector& params) = 0;
  // Begins the next step from the last one; always 0.
  virtual int Predict() = 0;
  // Re-derives the step from the state's corrected acceleration; always 0.
  virtual int Correct() = 0;
  virtual Matrix EffectiveMatrix() = 0;
  // The working state between exchanges; the constants are re-derived by Initialise.
  virtual void Fields(StateFields& fields);

 protected:
  // Stores the state and interval and sizes the working vectors to the state's DOF count.
  void Start(AnalysisState& state, double interval);
  // current <- next
  void Shift();
  // The end of every Predict: the step counter and whatever else the state counts per
  // prediction, then the commit.
  void FinishPredict();
  // The end of every Correct.
  void FinishCorrect();

  AnalysisState* state_ = nullptr;
  double dt_ = 0.0;
  Vector d_, v_, a_;              // at the start of the step being computed
  Vector dNext_, vNext_, aNext_;  // of that step
};
