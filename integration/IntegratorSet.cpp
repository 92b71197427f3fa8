/*
 * Owns one integrator per catalogue algorithm and picks the one a test uses. The constructor
 * builds them all from a table, Create finds the project's algorithm by name, initialises its
 * integrator and makes it `current`, and NonIterative tells callers which kind of step to run.
 */
#include "IntegratorSet.h"

#include <stdexcept>
#include <string>

#include "AlphaOS.h"
#include "AnalysisState.h"
#include "CentralDifference.h"
#include "ChenRicles.h"
#include "ExplicitNewmark.h"
#include "Newmarkbeita.h"
#include "numerics/FatalError.h"
#include "project/IntegrationAlgorithm.h"
#include "project/ProjectModel.h"

namespace {

template <typename Integrator>
std::unique_ptr<Intergrator> Make() {
  return std::make_unique<Integrator>();
}

// Each algorithm of the catalogue with the class that integrates it.
const std::pair<const IntegrationAlgorithm*, std::unique_ptr<Intergrator> (*)()> kIntegrators[] = {
    {&IntegrationAlgorithm::kCentralDifference, Make<CentralDifference>},
    {&IntegrationAlgorithm::kExplicitNewmark, Make<ExplicitNewmark>},
    {&IntegrationAlgorithm::kNewmarkbeita, Make<Newmarkbeita>},
    {&IntegrationAlgorithm::kAlphaOS, Make<AlphaOS>},
    {&IntegrationAlgorithm::kChenRicles, Make<ChenRicles>},
};

}  // namespace

IntegratorSet::IntegratorSet() {
  // The instances are reused from test to test, so InitialiseFrom has to reset whatever an
  // integrator carries over.
  for (const auto& [algorithm, make] : kIntegrators) integrators_.emplace_back(algorithm, make());
}

IntegratorSet::~IntegratorSet() = default;

Intergrator& IntegratorSet::Create(ProjectModel& project, AnalysisState& state, bool boundary) {
  const IntegrationSetting& setting = project.integration;
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
  if (algorithm == nullptr || !algorithm->OfferedBy(boundary)) throw FatalError();
  // Sized by the catalogue, not the setting: for two parameters, a setting of just 0.5 gives 0.5
  // and 0.0, and surplus values are ignored.
  Vector params(static_cast<int>(algorithm->parameters.size()), 0.0);
  for (int i = 0; i < params.Size() && i < setting.params.Size(); ++i)
    params[i] = setting.params[i];
  // Cleared so that an algorithm missing from kIntegrators ends in the logic_error below and not
  // with the previous test's integrator.
  current = nullptr;
  for (const auto& [known, integrator] : integrators_)
    if (known == algorithm) current = integrator.get();
  if (current == nullptr)
    throw std::logic_error(std::string("no integrator for ") + algorithm->name);
  current->InitialiseFrom(state, project.interval, params);
  return *current;
}

NonIterativeIntergrator* IntegratorSet::NonIterative() const {
  // A null `current` also gives nullptr, so the answer means something only after Create.
  return dynamic_cast<NonIterativeIntergrator*>(current);
}
