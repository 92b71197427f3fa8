#include "IntegratorSet.h"

#include "AnalysisState.h"
#include "numerics/FatalError.h"
#include "project/ProjectModel.h"

Intergrator& IntegratorSet::Create(ProjectModel& project, AnalysisState& state) {
  const IntegrationSetting& setting = project.integration;
  auto param = [&](int i) { return i < setting.params.Size() ? setting.params[i] : 0.0; };
  if (setting.name == "CentralDifference") {
    centralDifference_.Initialise(state, project.interval);
    current = &centralDifference_;
  } else if (setting.name == "ExplicitNewmark") {
    explicitNewmark_.Initialise(state, project.interval, param(0));
    current = &explicitNewmark_;
  } else if (setting.name == "Newmarkbeita") {
    newmarkbeita_.Initialise(state, project.interval, param(0), param(1));
    current = &newmarkbeita_;
  } else {
    throw FatalError();
  }
  return *current;
}
