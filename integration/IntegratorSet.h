#pragma once

#include "CentralDifference.h"
#include "ExplicitNewmark.h"
#include "Newmarkbeita.h"

class AnalysisState;
class ProjectModel;

// One instance of each integrator, kept for the life of the window; `current` is the one chosen
// for the running test.
class IntegratorSet {
 public:
  // Chooses by the exact class name of the project's integration setting and initialises it
  // with the interval and the parameters (a missing parameter counts as 0.0). Any other name,
  // "HHT" and lower-case spellings included, throws a silent FatalError.
  Intergrator& Create(ProjectModel& project, AnalysisState& state);

  Intergrator* current = nullptr;

 private:
  CentralDifference centralDifference_;
  ExplicitNewmark explicitNewmark_;
  Newmarkbeita newmarkbeita_;
};
