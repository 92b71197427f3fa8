/*
 * A fixed table of integration algorithms, each entry pairing the name, type and parameter names
 * with a function for one step from rest. Find searches the list that All returns, so an algorithm
 * missing from that list cannot be found by name.
 */
#include "IntegrationAlgorithm.h"

namespace {

double Param(const Vector& params, int i) { return i < params.Size() ? params[i] : 0.0; }

// No motion stays exactly 0.0, not 0 x e: that is -0.0 for a pull and NaN for an infinite value.

void CentralDifferenceFromRest(const Vector& e, double dt, const Vector&, Vector&, Vector& v) {
  // Only the velocity is set; the displacement keeps the zeros it came in with.
  v = (dt * 0.5) * e;
}

void ExplicitNewmarkFromRest(const Vector& e, double dt, const Vector& params, Vector&,
                             Vector& v) {
  // With gamma 0.5 and dt 0.02, an acceleration of 2 gives a velocity of 0.02.
  v = (Param(params, 0) * dt) * e;
}

// With the average-acceleration constants, whatever beta and gamma are set.
void NewmarkbeitaFromRest(const Vector& e, double dt, const Vector&, Vector& d, Vector& v) {
  // With dt 0.02 the factors are 0.0001 for the displacement and 0.01 for the velocity.
  d = ((dt * dt) * 0.25) * e;
  v = (dt * 0.5) * e;
}

}  // namespace

const IntegrationAlgorithm IntegrationAlgorithm::kCentralDifference = {
    "CentralDifference", 0, {}, CentralDifferenceFromRest};
const IntegrationAlgorithm IntegrationAlgorithm::kExplicitNewmark = {
    "ExplicitNewmark", 0, {"gamma"}, ExplicitNewmarkFromRest};
const IntegrationAlgorithm IntegrationAlgorithm::kNewmarkbeita = {
    "Newmarkbeita", 1, {"beta", "gamma"}, NewmarkbeitaFromRest};

const std::vector<const IntegrationAlgorithm*>& IntegrationAlgorithm::All() {
  static const std::vector<const IntegrationAlgorithm*> algorithms = {
      &kCentralDifference, &kExplicitNewmark, &kNewmarkbeita};
  return algorithms;
}

const IntegrationAlgorithm* IntegrationAlgorithm::Find(const std::string& name) {
  for (const IntegrationAlgorithm* algorithm : All())
    if (name == algorithm->name) return algorithm;
  return nullptr;
}

const char* IntegrationAlgorithm::TypeName(int type) { return type == 1 ? "Implicit" : "Explicit"; }
