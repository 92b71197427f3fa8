/*
 * Holds one fixed table of load types and looks keywords up in it. Labels and starting values run
 * in parallel, so an entry needs equally many of both.
 */
#include "ExloadsType.h"

const std::vector<ExloadsType>& ExloadsType::All() {
  // Built on the first call and kept until the program ends, so the pointers Find returns stay
  // valid.
  static const std::vector<ExloadsType> types = {
      {"Constants", "", {"f ="}, {0.0}},
      {"Connection", "", {}, {}},
      {"FunctionLinear", "f = at+b", {"a =", "b ="}, {100000.0, 0.0}},
      {"FunctionQuadratic", "f = at^2+bt+c", {"a =", "b =", "c ="}, {0.0, 0.0, 0.0}},
      {"FunctionCubic", "f = at^3+bt^2+ct+d", {"a =", "b =", "c =", "d ="}, {0.0, 0.0, 0.0, 0.0}},
      {"FunctionSine", "f = asin(bt+c)+d", {"a =", "b =", "c =", "d ="}, {0.0, 0.0, 0.0, 0.0}},
      {"FunctionCosine", "f = acos(bt+c)+d", {"a =", "b =", "c =", "d ="}, {0.0, 0.0, 0.0, 0.0}},
  };
  return types;
}

const ExloadsType* ExloadsType::Find(const std::string& keyword) {
  for (const ExloadsType& type : All())
    if (type.keyword == keyword) return &type;
  return nullptr;
}
