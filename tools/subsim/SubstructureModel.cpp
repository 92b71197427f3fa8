/*
 * Computes one force per DOF from the targets, using either a linear stiffness or one yielding
 * spring per DOF, plus damping and mass terms in boundary mode. Each spring has a committed and a
 * trial state. Answer commits the earlier trials when the step number changes, and SpringForce
 * starts from the committed state, so corrections within a step do not build on each other.
 */
#include "SubstructureModel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

void Require(const char* option, const CoefficientList& list, int n) {
  if (!list.Fits(n))
    throw std::invalid_argument("targets for " + std::to_string(n) + " DOFs, " + option +
                                " gives " + std::to_string(list.DofCount()));
}

}  // namespace

SubstructureModel::SubstructureModel(const SubsimOptions& options) : options_(options) {}

// Also forgets the step, so the next Answer has nothing to commit, whatever its step number.
void SubstructureModel::DiscardTrial() {
  for (Spring& spring : springs_) {
    spring.trialD = spring.committedD;
    spring.trialF = spring.committedF;
  }
  trialStep_.reset();
}

double SubstructureModel::SpringForce(int i, Spring& spring, double d) const {
  const double k = options_.k.At(i, i);
  const double fy = options_.fy.At(i, i);
  const double alpha = options_.alpha;
  // With k = 100, fy = 10 and alpha = 0.1, moving from rest to d = 0.2 gives a trial of 20 and
  // bounds of 11 and -7, so the force is 11. Once that is committed, going back to 0.15 gives 11 -
  // 5 = 6, which lies within the bounds and is kept.
  const double trial = spring.committedF + k * (d - spring.committedD);
  const double upper = alpha * k * d + (1.0 - alpha) * fy;
  const double lower = alpha * k * d - (1.0 - alpha) * fy;
  spring.trialD = d;
  spring.trialF = std::clamp(trial, lower, upper);
  return spring.trialF;
}

std::vector<double> SubstructureModel::Answer(int step, const std::vector<double>& targets) {
  const int perDof = options_.boundary ? 3 : 1;
  const int count = static_cast<int>(targets.size());
  if (count % perDof != 0)
    throw std::invalid_argument("boundary targets carry d, v, a per DOF, got " +
                                std::to_string(count) + " values");
  const int n = count / perDof;
  const bool yielding = options_.model == SpringModel::Bilinear;
  // These checks come before any change to the springs, so refused targets leave their state as it
  // was.
  Require("--k", options_.k, n);
  if (yielding) Require("--fy", options_.fy, n);
  if (options_.boundary) {
    Require("--c", options_.c, n);
    Require("--m", options_.m, n);
  }
  // Boundary targets are interleaved by DOF: of six values, value(1, 2) reads index 5, the
  // acceleration of the second DOF.
  auto value = [&](int dof, int part) { return targets[static_cast<size_t>(dof * perDof + part)]; };

  // Also true for the first targets, when there are no springs yet. Clearing the step keeps the
  // fresh springs from being committed below.
  if (static_cast<int>(springs_.size()) != n) {
    springs_.assign(static_cast<size_t>(n), Spring{});
    trialStep_.reset();
  }
  if (trialStep_ && *trialStep_ != step) {
    for (Spring& spring : springs_) {
      spring.committedD = spring.trialD;
      spring.committedF = spring.trialF;
    }
  }
  trialStep_ = step;

  // With finite targets the zeros off a diagonal stiffness add nothing to the sum of a row, so
  // only the DOF's own term is taken; starting from 0.0 keeps the sign of a zero force.
  const bool ownTermOnly =
      !yielding && options_.k.Diagonal() &&
      std::all_of(targets.begin(), targets.end(), [](double t) { return std::isfinite(t); });
  std::vector<double> forces(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double force = 0.0;
    if (yielding) {
      force = SpringForce(i, springs_[static_cast<size_t>(i)], value(i, 0));
    } else if (ownTermOnly) {
      force += options_.k.At(i, i) * value(i, 0);
    } else {
      for (int j = 0; j < n; ++j) force += options_.k.At(i, j) * value(j, 0);
    }
    if (options_.boundary) {
      for (int j = 0; j < n; ++j) force += options_.c.At(i, j) * value(j, 1);
      for (int j = 0; j < n; ++j) force += options_.m.At(i, j) * value(j, 2);
    }
    forces[static_cast<size_t>(i)] = force;
  }
  return forces;
}
