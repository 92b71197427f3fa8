/*
 * Keeps the loads, forces and motion that the integrators and the acceleration solves share during
 * a test. Prepare must run first, then SetEffectiveMatrix, because InverseTimes reads the inverse
 * made there; after that each prediction or correction ends in Commit. The force methods store
 * their result as well as returning it, so a later reader finds the values last evaluated.
 */
#include "AnalysisState.h"

#include <algorithm>

#include "StateFields.h"
#include "numerics/Inverses.h"
#include "project/ProjectModel.h"

void AnalysisState::Prepare(ProjectModel& model) {
  project = &model;
  n = model.dofCount > 0 ? model.dofCount : 0;
  m = model.subCount > 0 ? model.subCount : 0;
  M = model.massMatrix;
  C = model.damping;
  K = model.initialStiffness;
  massRows_ = SparseMatrix(M);
  dampingRows_ = SparseMatrix(C);
  effectiveMatrix = Matrix();
  // Dropped so that no solve can use the inverse of the previous test.
  effectiveInverse = Matrix();
  inverseRows_ = SparseMatrix();
  for (Vector* x : {&externalForce, &groundForce, &restoringForce, &massTimesAcceleration,
                    &unbalancedForce, &d, &v, &a})
    *x = Vector(n, 0.0);
  subForces = Matrix(n, m, 0.0);
  step = 0;
  correctionCount = 0;
  time = 0.0;
  largestCorrection = 0.0;
}

Vector AnalysisState::ExternalForce() {
  // Multiplied out from the step instead of summed, so rounding does not build up: step 250 at
  // interval 0.02 gives 5.
  time = static_cast<double>(step) * project->interval;
  externalForce = project->ExternalLoads(time);
  return externalForce;
}

Vector AnalysisState::GroundForce() {
  groundForce = project->GroundMotionForce(step);
  return groundForce;
}

void AnalysisState::GatherRestoringForce() {
  subForces = project->ForcesBySubstructure();
  restoringForce = Vector(n, 0.0);
  // Each DOF's forces added substructure by substructure, in place: the sum of the columns.
  const int rows = std::min(n, subForces.Rows());
  // A DOF without a row in subForces keeps 0; a row of 3 and -1 gives 2.
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < subForces.Cols(); ++k) restoringForce[i] += subForces[i][k];
}

Vector AnalysisState::UnbalancedForce() {
  GatherRestoringForce();
  massTimesAcceleration = massRows_.Times(a);
  unbalancedForce =
      (((ExternalForce() + GroundForce()) - massTimesAcceleration) - dampingRows_.Times(v)) -
      restoringForce;
  return unbalancedForce;
}

const Matrix& AnalysisState::SetEffectiveMatrix(const Matrix& matrix) {
  effectiveMatrix = matrix;
  effectiveInverse = GaussJordanInverse(matrix);
  // InverseTimes reads only these rows, so they must be renewed together with effectiveInverse.
  inverseRows_ = SparseMatrix(effectiveInverse);
  return effectiveInverse;
}

// Leaves step and correctionCount alone; the integrator's FinishPredict and FinishCorrect count
// them.
void AnalysisState::Commit(const Vector& dNext, const Vector& vNext, const Vector& aNext) {
  d = dNext;
  v = vNext;
  a = aNext;
}

void AnalysisState::Fields(StateFields& fields) {
  fields.Field("step", step);
  fields.Field("correctionCount", correctionCount);
  fields.Field("time", time);
  fields.Field("largestCorrection", largestCorrection);
  fields.Field("d", d);
  fields.Field("v", v);
  fields.Field("a", a);
  fields.Field("externalForce", externalForce);
  fields.Field("groundForce", groundForce);
  fields.Field("subForces", subForces);
  fields.Field("restoringForce", restoringForce);
  fields.Field("massTimesAcceleration", massTimesAcceleration);
  fields.Field("unbalancedForce", unbalancedForce);
}
