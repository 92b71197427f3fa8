/*
 * Defines the table of integration algorithms and looks them up by name. Each row pairs a name and
 * type with its parameters, the function for one step from rest where there is one, and two flags.
 * ParameterRefusal checks a project's values against a row's ranges, matching them by position.
 */
#include "IntegrationAlgorithm.h"

#include "Printed.h"

namespace {

double Param(const Vector& params, int i) { return i < params.Size() ? params[i] : 0.0; }

// No motion stays exactly 0.0, not 0 x e: that is -0.0 for a pull and NaN for an infinite value.

void CentralDifferenceFromRest(const Vector& e, double dt, const Vector&, Vector&, Vector& v) {
  v = (dt * 0.5) * e;
}

void ExplicitNewmarkFromRest(const Vector& e, double dt, const Vector& params, Vector&, Vector& v) {
  v = (Param(params, 0) * dt) * e;
}

// With the average-acceleration constants, whatever beta and gamma are set.
void NewmarkbeitaFromRest(const Vector& e, double dt, const Vector&, Vector& d, Vector& v) {
  // For e = 1 and dt = 0.02 this gives d = 0.0001 and v = 0.01.
  d = ((dt * dt) * 0.25) * e;
  v = (dt * 0.5) * e;
}

}  // namespace

// Rows are filled by position in the order of the struct's fields, so a field added in the middle
// shifts the values after it.
const IntegrationAlgorithm IntegrationAlgorithm::kCentralDifference = {
    "CentralDifference", 0, {}, CentralDifferenceFromRest};
const IntegrationAlgorithm IntegrationAlgorithm::kExplicitNewmark = {
    "ExplicitNewmark", 0, {{"gamma"}}, ExplicitNewmarkFromRest};
const IntegrationAlgorithm IntegrationAlgorithm::kNewmarkbeita = {
    "Newmarkbeita", 1, {{"beta"}, {"gamma"}}, NewmarkbeitaFromRest};
// Unconditionally stable and dissipative for linear and softening specimens only for alpha in
// [-1/3, 0].
const IntegrationAlgorithm IntegrationAlgorithm::kAlphaOS = {
    "AlphaOS", 0, {{"alpha", -1.0 / 3.0, 0.0, "between -1/3 and 0"}}, nullptr, true};
const IntegrationAlgorithm IntegrationAlgorithm::kChenRicles = {"ChenRicles", 0,    {},
                                                                nullptr,      true, true};

const std::vector<const IntegrationAlgorithm*>& IntegrationAlgorithm::All() {
  // The list holds the constants' addresses, so a pointer from Find can be compared with &kAlphaOS
  // and the like.
  static const std::vector<const IntegrationAlgorithm*> algorithms = {
      &kCentralDifference, &kExplicitNewmark, &kNewmarkbeita, &kAlphaOS, &kChenRicles};
  return algorithms;
}

const IntegrationAlgorithm* IntegrationAlgorithm::Find(const std::string& name) {
  for (const IntegrationAlgorithm* algorithm : All())
    if (name == algorithm->name) return algorithm;
  return nullptr;
}

const char* IntegrationAlgorithm::TypeName(int type) { return type == 1 ? "Implicit" : "Explicit"; }

std::string IntegrationAlgorithm::ParameterRefusal(const Vector& params) const {
  for (size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& parameter = parameters[i];
    const double value = Param(params, static_cast<int>(i));
    // Bounds are inclusive, and a NaN fails the comparisons, so it is refused where a range is
    // set. For AlphaOS a missing alpha counts as 0.0 and passes, while -0.5 is refused; beta and
    // gamma have no range and pass with any value.
    if (parameter.range.empty() || (value >= parameter.lowest && value <= parameter.highest))
      continue;
    return Printed("The %s parameter %s is %g: it must lie %s.", name, parameter.name.c_str(),
                   value, parameter.range.c_str());
  }
  return {};
}
