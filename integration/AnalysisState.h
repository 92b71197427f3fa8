#pragma once

#include "numerics/Matrix.h"
#include "numerics/SparseMatrix.h"
#include "numerics/Vector.h"

class ProjectModel;
class StateFields;

// The numerical state of a running hybrid test, re-prepared for every test: the dynamic
// coordinator's, with mass, damping and ground motion, its time following from the step. A
// program whose test keeps its state differently (its own clock, counter or forces) derives
// from it.
class AnalysisState {
 public:
  virtual ~AnalysisState() = default;

  ProjectModel* project = nullptr;

  int n = 0;
  int m = 0;
  Matrix M, C, K;
  // Set by SetEffectiveMatrix once the integrator is chosen.
  Matrix effectiveMatrix;
  Matrix effectiveInverse;

  Vector externalForce;
  Vector groundForce;
  Matrix subForces;  // n x m, column k-1 = substructure k's forces spread over the DOFs
  Vector restoringForce;
  Vector massTimesAcceleration;  // M a of the last unbalanced force
  Vector unbalancedForce;

  int step = 0;
  int correctionCount = 0;
  double time = 0.0;
  Vector d, v, a;  // last committed
  // Largest |component| of the last exchange's correction.
  double largestCorrection = 0.0;

  // Copies the model's dimensions and matrices and zeroes everything else.
  virtual void Prepare(ProjectModel& model);

  // The external load vector at the step's time, time = step x interval.
  virtual Vector ExternalForce();
  // The ground-motion force of record index `step`.
  virtual Vector GroundForce();
  // Refreshes subForces and restoringForce from the substructure records, then
  // (((F + G) - M a) - C v) - R, keeping M a.
  virtual Vector UnbalancedForce();
  // The end of every prediction, once the step counter has moved on.
  virtual void StepPredicted(double /*interval*/) {}
  // Newmark-beta corrects with the average-acceleration constants (beta 1/4, gamma 1/2) in
  // their trapezoidal form, whatever the project sets.
  virtual bool FixesAverageAcceleration() const { return false; }

  // The matrix does not change during a test, so its Gauss-Jordan inverse is taken once here and
  // every acceleration solve of the test uses it. Returns the inverse (empty when singular).
  const Matrix& SetEffectiveMatrix(const Matrix& matrix);
  // effectiveInverse x.
  Vector InverseTimes(const Vector& x) const { return inverseRows_.Times(x); }

  void Commit(const Vector& dNext, const Vector& vNext, const Vector& aNext);

  // subForces and restoringForce from the substructure records.
  void GatherRestoringForce();

  // Everything above that changes during a test; the matrices are the model's and re-derived.
  void Fields(StateFields& fields);

 private:
  // M, C and the effective inverse as the products of every exchange use them, taken with them.
  SparseMatrix massRows_, dampingRows_, inverseRows_;
};
