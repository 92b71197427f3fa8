#pragma once

#include <string>
#include <vector>

#include "numerics/Vector.h"

// The catalogue of the time-integration algorithms, as the project file, the dialog, the
// integrator factory and the boundary evaluation know them. Each algorithm has its integrator
// class in integration/ and its line here.
struct IntegrationAlgorithm {
  // The displacement and velocity the algorithm gives one step from rest when the step's
  // acceleration is `e`, from the project's parameters (a missing one counts as 0.0). Both come
  // in as zeros of e's size; what the step leaves at rest stays exactly 0.0.
  using FromRest = void (*)(const Vector& e, double interval, const Vector& params,
                            Vector& displacement, Vector& velocity);

  const char* name;                      // the class name, exactly as the project file holds it
  int type;                              // 0 "Explicit", 1 "Implicit"
  std::vector<std::string> parameters;   // "beta", "gamma": in the order of the file
  FromRest fromRest;

  static const IntegrationAlgorithm kCentralDifference;
  static const IntegrationAlgorithm kExplicitNewmark;
  static const IntegrationAlgorithm kNewmarkbeita;

  // In the order the dialog offers them.
  static const std::vector<const IntegrationAlgorithm*>& All();
  // The algorithm of exactly this class name; nullptr for any other ("HHT", other spellings).
  static const IntegrationAlgorithm* Find(const std::string& name);
  // "Explicit" or "Implicit"; the type of any other number writes as "Explicit".
  static const char* TypeName(int type);
};
