/*
 * Supplies the boundary exchange with its unbalanced force, gathering the restoring force before
 * subtracting it from the loads at the current time.
 */
#include "BoundaryAnalysisState.h"

#include "project/ProjectModel.h"

void BoundaryAnalysisState::Prepare(ProjectModel& model) {
  AnalysisState::Prepare(model);
  // Must follow the base call, so that nothing it sets up in these matrices remains.
  M = C = K = Matrix();
}

Vector BoundaryAnalysisState::ExternalForce() {
  externalForce = project->ExternalLoads(time, true);
  return externalForce;
}

Vector BoundaryAnalysisState::GroundForce() {
  groundForce = Vector(n, 0.0);
  return groundForce;
}

Vector BoundaryAnalysisState::UnbalancedForce() {
  GatherRestoringForce();
  unbalancedForce = ExternalForce() - restoringForce;
  return unbalancedForce;
}

void BoundaryAnalysisState::StepPredicted(double interval) {
  correctionCount += 1;
  time += interval;
}
