#pragma once

#include "CentralDifference.h"
#include "ExplicitNewmark.h"
#include "Newmarkbeita.h"

class AnalysisState;
class ProjectModel;
struct IntegrationAlgorithm;

// One instance of each integrator, kept for the life of the window; `current` is the one chosen
// for the running test.
class IntegratorSet {
 public:
  // Chooses the catalogue's algorithm of the exact class name of the project's integration
  // setting and initialises its integrator with the interval and the parameters (a missing
  // parameter counts as 0.0). Any other name, "HHT" and lower-case spellings included, throws a
  // silent FatalError.
  Intergrator& Create(ProjectModel& project, AnalysisState& state);

  Intergrator* current = nullptr;

 private:
  Intergrator& IntegratorOf(const IntegrationAlgorithm& algorithm);

  CentralDifference centralDifference_;
  ExplicitNewmark explicitNewmark_;
  Newmarkbeita newmarkbeita_;
};
