#include "AnalysisState.h"

#include "numerics/Inverses.h"
#include "project/ProjectModel.h"

void AnalysisState::Prepare(ProjectModel& model, bool boundaryCoordinator) {
  project = &model;
  boundary = boundaryCoordinator;
  n = model.dofCount > 0 ? model.dofCount : 0;
  m = model.subCount > 0 ? model.subCount : 0;
  if (boundary) {
    M = C = K = Matrix();
  } else {
    M = model.massMatrix;
    C = model.damping;
    K = model.initialStiffness;
  }
  effectiveMatrix = Matrix();
  effectiveInverse = Matrix();
  for (Vector* x : {&externalForce, &groundForce, &restoringForce, &unbalancedForce, &d, &v, &a})
    *x = Vector(n, 0.0);
  subForces = Matrix(n, m, 0.0);
  step = 0;
  correctionCount = 0;
  time = 0.0;
  largestCorrection = 0.0;
}

Vector AnalysisState::ExternalForce() {
  if (boundary) {
    externalForce = project->ExternalLoads(time, true);
  } else {
    time = static_cast<double>(step) * project->interval;
    externalForce = project->ExternalLoads(time);
  }
  return externalForce;
}

Vector AnalysisState::GroundForce() {
  groundForce = boundary ? Vector(n, 0.0) : project->GroundMotionForce(step);
  return groundForce;
}

Vector AnalysisState::UnbalancedForce() {
  subForces = project->ForcesBySubstructure();
  restoringForce = Vector(n, 0.0);
  for (int k = 0; k < subForces.Cols(); ++k) restoringForce = restoringForce + subForces.Column(k);
  if (boundary) {
    unbalancedForce = ExternalForce() - restoringForce;
  } else {
    unbalancedForce = (((ExternalForce() + GroundForce()) - M * a) - C * v) - restoringForce;
  }
  return unbalancedForce;
}

const Matrix& AnalysisState::SetEffectiveMatrix(const Matrix& matrix) {
  effectiveMatrix = matrix;
  effectiveInverse = GaussJordanInverse(matrix);
  return effectiveInverse;
}

void AnalysisState::Commit(const Vector& dNext, const Vector& vNext, const Vector& aNext) {
  d = dNext;
  v = vNext;
  a = aNext;
}
