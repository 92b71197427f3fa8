/*
 * Runs a test in which an exchange turns the force imbalance into an acceleration correction
 * through the inverse of the equivalent stiffness. That stiffness comes from an earlier
 * evaluation, for which EvaluationTargets gives the motions and which CompleteEvaluation closes.
 * Prepare then readies state, integrator and files, FirstStep makes the first prediction, each
 * Exchange makes one correction and reports whether it was small enough, and Advance predicts the
 * next step. They share state_, from which Targets builds what a controller receives.
 */
#include "BoundaryScheme.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EquivalentStiffness.h"
#include "integration/ResultFiles.h"
#include "integration/StateFields.h"
#include "project/IntegrationAlgorithm.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/StartChecks.h"
#include "project/StructuralParameterFile.h"

namespace {
// Gives 3 for (-3, 2) and 0 for an empty vector. std::max keeps its first argument against a NaN,
// so a NaN past the first entry would go unseen; Exchange therefore calls CorrectionFinite first.
double LargestMagnitude(const Vector& x) {
  double largest = x.Size() > 0 ? std::fabs(x[0]) : 0.0;
  for (int i = 1; i < x.Size(); ++i) largest = std::max(largest, std::fabs(x[i]));
  return largest;
}
}  // namespace

std::string BoundaryScheme::ModelRefusal() const {
  return StartChecks::HybridTestRefusal(model_, true);
}

std::string BoundaryScheme::PrepareNumerics() {
  state_.Prepare(model_);
  integrators_.Create(model_, state_, true);
  // Emptied so that Fields does not report the correction of an earlier run.
  correction_ = Vector();
  const std::string refusal = EquivalentStiffness::Refusal(model_);
  if (!refusal.empty()) return refusal + " The test was not started.";
  // Keq stays as the evaluation left it for the whole test: one inverse serves every correction.
  state_.SetEffectiveMatrix(model_.equivalentStiffness);
  return {};
}

std::string BoundaryScheme::Prepare(Operator& op) {
  if (std::string refusal = PrepareNumerics(); !refusal.empty()) return refusal;

  // Reached only once PrepareNumerics has passed, so its refusal comes before any result file is
  // created.
  ResultFiles::CreateResultFiles(state_);
  StructuralParameterFile parameters(model_.projectFolder);
  if (!parameters.AppendMatrix("Equivalent K:\n", state_.effectiveMatrix))
    op.ShowMessage(RunFiles::kParametersMissing);

  model_.ClearAnswered();
  return {};
}

void BoundaryScheme::Fields(StateFields& fields) {
  state_.Fields(fields);
  integrators_.current->Fields(fields);
  fields.Field("correction", correction_);
}

bool BoundaryScheme::FirstStep(Operator& op) {
  for (int k = 1; k <= model_.subCount; ++k) {
    std::string dofs;
    for (const int dof : model_.ControlledDofs(k))
      dofs += (dofs.empty() ? " " : ",") + std::to_string(dof);
    op.AppendStatus("Sub-" + std::to_string(k) + " controls DOFs" +
                    (dofs.empty() ? " none" : dofs));
  }
  integrators_.current->Predict();
  return true;
}

HybridScheme::Convergence BoundaryScheme::Exchange(Operator&) {
  const Vector unbalanced = state_.UnbalancedForce();
  // If this is not finite, the return below comes before the acceleration, the result rows or
  // largestCorrection change.
  correction_ = state_.effectiveInverse * unbalanced;
  // NaN > 1e-6 is false: a non-finite correction would pass for converged.
  if (!CorrectionFinite()) return Convergence::NotConverged;
  state_.a = state_.a + correction_;
  integrators_.current->Correct();
  // Written after each finite correction, converged or not, so one step can write rows several
  // times.
  ResultFiles::WriteResultRows(state_);
  state_.largestCorrection = LargestMagnitude(correction_);
  // The comparison is strict: a correction equal to the tolerance counts as converged.
  return state_.largestCorrection > model_.limits.Tolerance() ? Convergence::NotConverged
                                                              : Convergence::Converged;
}

bool BoundaryScheme::CorrectionFinite() const {
  for (int i = 0; i < correction_.Size(); ++i)
    if (!std::isfinite(correction_[i])) return false;
  return true;
}

void BoundaryScheme::Advance(Operator&) { integrators_.current->Predict(); }

Vector BoundaryScheme::Targets(int sub) const { return Triples(state_.d, state_.v, state_.a, sub); }

std::vector<TargetMeaning> BoundaryScheme::Meanings(int sub) const {
  // Triples (d, v, a) of the controlled DOFs, as Triples sends them.
  std::vector<TargetMeaning> meanings;
  for (const int dof : model_.ControlledDofs(sub))
    for (const auto quantity :
         {TargetMeaning::Quantity::Displacement, TargetMeaning::Quantity::Velocity,
          TargetMeaning::Quantity::Acceleration})
      meanings.push_back({dof, quantity});
  return meanings;
}

// Here e is the acceleration to impose, and fromRest fills in the displacement and velocity that
// go with it. When the set algorithm is not found or has no fromRest, both stay zero.
Vector BoundaryScheme::EvaluationTargets(const Vector& e, int sub) const {
  const IntegrationSetting& setting = model_.integration;
  // No motion is exactly 0.0, not 0 x e (-0.0 for a pull, NaN for an infinite value).
  Vector displacement(e.Size(), 0.0);
  Vector velocity(e.Size(), 0.0);
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(setting.name);
  if (algorithm != nullptr && algorithm->fromRest != nullptr)
    algorithm->fromRest(e, model_.interval, setting.params, displacement, velocity);
  return Triples(displacement, velocity, e, sub);
}

void BoundaryScheme::CompleteEvaluation(Operator&) { EquivalentStiffness::FromEvaluation(model_); }

Vector BoundaryScheme::Triples(const Vector& d, const Vector& v, const Vector& a, int sub) const {
  // Controllers count from 1 and mask columns from 0; a number outside the mask gets no targets.
  if (sub < 1 || sub > static_cast<int>(model_.controlMask.size())) return Vector();
  const IndexVector& column = model_.controlMask[static_cast<size_t>(sub - 1)];
  // The shortest length bounds the loop, so a mask and vectors of different sizes are not read
  // past an end.
  const int n = std::min({column.Size(), d.Size(), v.Size(), a.Size()});
  // The motion of the DOFs it controls, in ascending order, as its forces are read back; the
  // model's first DOFs would drive a controller of DOF 2 alone with DOF 1's motion.
  std::vector<double> targets;
  // With column (1, 0, 1) the result is d[0], v[0], a[0], d[2], v[2], a[2], the order Meanings
  // describes.
  for (int i = 0; i < n; ++i) {
    if (column[i] != 1) continue;
    targets.push_back(d[i]);
    targets.push_back(v[i]);
    targets.push_back(a[i]);
  }
  return Vector(std::move(targets));
}
