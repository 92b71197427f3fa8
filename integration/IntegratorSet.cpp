/*
 * Turns the algorithm name in the project's settings into a ready integrator: the name finds a
 * catalogue entry, the entry's address selects one of the member integrators, and that one is
 * initialised on the test's state.
 */
#include "IntegratorSet.h"

#include <stdexcept>
#include <utility>

#include "AnalysisState.h"
#include "numerics/FatalError.h"
#include "project/IntegrationAlgorithm.h"
#include "project/ProjectModel.h"

Intergrator& IntegratorSet::Create(ProjectModel& project, AnalysisState& state) {
  const IntegrationSetting& setting = project.integration;
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
  if (algorithm == nullptr) throw FatalError();
  Vector params(static_cast<int>(algorithm->parameters.size()), 0.0);
  // Stops at the shorter list: with two parameters expected and one given, the second stays 0.0,
  // and surplus values are dropped.
  for (int i = 0; i < params.Size() && i < setting.params.Size(); ++i) params[i] = setting.params[i];
  current = &IntegratorOf(*algorithm);
  current->InitialiseFrom(state, project.interval, params);
  return *current;
}

Intergrator& IntegratorSet::IntegratorOf(const IntegrationAlgorithm& algorithm) {
  const std::pair<const IntegrationAlgorithm*, Intergrator*> integrators[] = {
      {&IntegrationAlgorithm::kCentralDifference, &centralDifference_},
      {&IntegrationAlgorithm::kExplicitNewmark, &explicitNewmark_},
      {&IntegrationAlgorithm::kNewmarkbeita, &newmarkbeita_},
  };
  // Entries are compared by address, so `algorithm` has to be the catalogue's own object; a copy
  // would end in the throw below.
  for (const auto& [known, integrator] : integrators)
    if (known == &algorithm) return *integrator;
  throw std::logic_error(std::string("no integrator for ") + algorithm.name);
}
