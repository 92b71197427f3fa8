#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Intergrator.h"

class AnalysisState;
class NonIterativeIntergrator;
class ProjectModel;
struct IntegrationAlgorithm;

// One instance of each integrator, kept for the life of the window; `current` is the one chosen
// for the running test.
class IntegratorSet {
 public:
  IntegratorSet();
  ~IntegratorSet();

  // Chooses the catalogue's algorithm of the exact class name of the project's integration
  // setting and initialises its integrator with the interval and the parameters (a missing
  // parameter counts as 0.0). Any other name, "HHT" and lower-case spellings included, and an
  // algorithm the program does not offer, throws a silent FatalError.
  Intergrator& Create(ProjectModel& project, AnalysisState& state, bool boundary = false);
  // The current integrator when it sends one target vector per step, else nullptr.
  NonIterativeIntergrator* NonIterative() const;

  Intergrator* current = nullptr;

 private:
  std::vector<std::pair<const IntegrationAlgorithm*, std::unique_ptr<Intergrator>>> integrators_;
};
