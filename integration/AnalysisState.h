#pragma once

#include "numerics/Matrix.h"
#include "numerics/Vector.h"

class ProjectModel;

// The numerical state of a running hybrid test, re-prepared for every test. In the boundary
// coordinator it has no M, C or K (0 x 0), no ground motion, its time is accumulated by Predict
// and correctionCount counts every exchange (predictions and corrections alike).
class AnalysisState {
 public:
  ProjectModel* project = nullptr;
  bool boundary = false;

  int n = 0;
  int m = 0;
  Matrix M, C, K;
  // Set by SetEffectiveMatrix once the integrator is chosen (in the boundary coordinator: Keq).
  Matrix effectiveMatrix;
  Matrix effectiveInverse;

  Vector externalForce;
  Vector groundForce;
  Matrix subForces;  // n x m, column k-1 = substructure k's forces spread over the DOFs
  Vector restoringForce;
  Vector unbalancedForce;

  int step = 0;
  int correctionCount = 0;
  double time = 0.0;
  Vector d, v, a;  // last committed
  // Largest |component| of the last exchange's correction.
  double largestCorrection = 0.0;

  // Copies the model's dimensions and matrices and zeroes everything else; `boundary` selects
  // the boundary coordinator's state.
  void Prepare(ProjectModel& model, bool boundary = false);

  // The external load vector at the step's time (time = step x interval, except in the boundary
  // coordinator, whose time is accumulated).
  Vector ExternalForce();
  // The ground-motion force of record index `step`; zero in the boundary coordinator.
  Vector GroundForce();
  // Refreshes subForces and restoringForce from the substructure records, then
  // (((F + G) - M a) - C v) - R, or F - R in the boundary coordinator.
  Vector UnbalancedForce();

  // The matrix does not change during a test, so its Gauss-Jordan inverse is taken once here and
  // every acceleration solve of the test uses it. Returns the inverse (empty when singular).
  const Matrix& SetEffectiveMatrix(const Matrix& matrix);

  void Commit(const Vector& dNext, const Vector& vNext, const Vector& aNext);

  Vector MassTimesAcceleration() const { return M * a; }
  Vector DampingTimesVelocity() const { return C * v; }
};
