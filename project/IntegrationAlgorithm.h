#pragma once

#include <limits>
#include <string>
#include <vector>

#include "numerics/Vector.h"

// The catalogue of the time-integration algorithms, as the project file, the dialog, the
// integrator factory, the start checks, the monitor and the boundary evaluation know them. Each
// algorithm has its integrator class in integration/ and its line here.
struct IntegrationAlgorithm {
  // The displacement and velocity the algorithm gives one step from rest when the step's
  // acceleration is `e`, from the project's parameters (a missing one counts as 0.0). Both come
  // in as zeros of e's size; what the step leaves at rest stays exactly 0.0.
  using FromRest = void (*)(const Vector& e, double interval, const Vector& params,
                            Vector& displacement, Vector& velocity);

  struct Parameter {
    std::string name;  // "alpha", "beta", "gamma"
    // The values a test may start with; `range` says them to the operator, empty when any
    // number will do.
    double lowest = -std::numeric_limits<double>::infinity();
    double highest = std::numeric_limits<double>::infinity();
    std::string range = {};
  };

  const char* name;                   // the class name, exactly as the project file holds it
  int type;                           // 0 "Explicit", 1 "Implicit"
  std::vector<Parameter> parameters;  // in the order of the file
  // nullptr for an algorithm the boundary coordinator does not offer.
  FromRest fromRest;
  // One target vector per step, corrected once with the initial stiffness: no correction loop
  // on the specimen, and no row for the start of step 1 in the result files. The boundary
  // coordinator iterates on its boundary and does not offer these.
  bool oneTargetPerStep = false;
  // The step's acceleration is solved through the mass matrix alone.
  bool needsMassOnEveryDof = false;

  static const IntegrationAlgorithm kCentralDifference;
  static const IntegrationAlgorithm kExplicitNewmark;
  static const IntegrationAlgorithm kNewmarkbeita;
  static const IntegrationAlgorithm kAlphaOS;
  static const IntegrationAlgorithm kChenRicles;

  // In the order the dialog offers them.
  static const std::vector<const IntegrationAlgorithm*>& All();
  // The algorithm of exactly this class name; nullptr for any other ("HHT", other spellings).
  static const IntegrationAlgorithm* Find(const std::string& name);
  // "Explicit" or "Implicit"; the type of any other number writes as "Explicit".
  static const char* TypeName(int type);

  // Whether the program (the boundary coordinator or the dynamic one) offers it.
  bool OfferedBy(bool boundary) const { return !boundary || !oneTargetPerStep; }
  // Why a test cannot run with these parameters (a missing one counts as 0.0): the first one
  // outside its range, named; empty when all are inside.
  std::string ParameterRefusal(const Vector& params) const;
};
