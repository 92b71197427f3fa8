#pragma once

#include <string>

#include "Intergrator.h"

// An integrator that sends one target vector per step and never iterates on the specimen: the
// step's acceleration is solved once, through the inverse of the effective matrix, from the
// forces measured for the predicted targets, and the step is corrected linearly with the
// initial stiffness. There is no correction loop and no convergence test.
//
// A test drives it so: at rest the state's acceleration is solved from the load of step 0 and
// handed over with StartAtRest; then, for every step, Predict gives the targets, the measured
// forces are gathered into the state, RightHandSide gives what is solved for the step's
// acceleration, and Correct completes the step from it.
class NonIterativeIntergrator : public Intergrator {
 public:
  // d = v = 0, committed restoring force 0, the state's acceleration solved from `load`, f_0.
  virtual void StartAtRest(const Vector& load) = 0;
  // From the step's load f_{n+1} and the forces measured for its targets (the state's
  // restoringForce). Predict has been called for the step.
  virtual Vector RightHandSide(const Vector& load) = 0;
  // Why a test cannot start with the prepared state; empty when it can. The effective matrix is
  // checked by the caller.
  virtual std::string Refusal() const { return {}; }
};
