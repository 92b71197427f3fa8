/*
 * Decides whether a hybrid test may start, by looking for values in the model that would make its
 * arithmetic fail. HybridTestRefusal is the full check: it runs ProjectRefusal and then, for the
 * dynamic coordinator, Matrices. The first text that is not empty is the answer, so one problem is
 * reported at a time. The `boundary` flag leaves out ground motion, integration and matrices. The
 * model is only read, and no state is kept between calls.
 */
#include "StartChecks.h"

#include <cmath>
#include <vector>

#include "IntegrationAlgorithm.h"
#include "Printed.h"
#include "ProjectModel.h"

namespace StartChecks {

namespace {

// The definition ExternalLoads uses for a DOF's name: the first one of that name; -1 for none.
int DefinitionOf(const ProjectModel& model, const std::string& name) {
  // Both the count and the list's size bound the search, so a count larger than the list reads
  // nothing past its end.
  for (int q = 0; q < model.exloadsTypeCount && q < static_cast<int>(model.exloadsTypes.size());
       ++q)
    if (model.exloadsTypes[static_cast<size_t>(q)].name == name) return q;
  return -1;
}

}  // namespace

// Matrices comes last because its messages ask for a stiffness evaluation, which is of use only
// once the project's own values pass.
std::string HybridTestRefusal(const ProjectModel& model, bool boundary) {
  if (std::string refusal = ProjectRefusal(model, boundary); !refusal.empty()) return refusal;
  return boundary ? std::string() : Matrices(model);
}

std::string ProjectRefusal(const ProjectModel& model, bool boundary) {
  // The braced list calls the checks before the loop looks at the first result. A check therefore
  // runs even when an earlier one refuses, and must cope with such a model; the order only decides
  // whose message is returned.
  for (const std::string& refusal : {StepsAndInterval(model), Loads(model, boundary),
                                     boundary ? std::string() : GroundMotion(model),
                                     boundary ? std::string() : Integration(model)})
    if (!refusal.empty()) return refusal;
  return {};
}

std::string StepsAndInterval(const ProjectModel& model) {
  if (model.steps < 1)
    return Printed("The number of steps is %d: a test needs at least one step.", model.steps);
  const double dt = model.interval;
  // The integrators divide by the interval and multiply by its square.
  const double square = dt * dt;
  // The negated comparisons also refuse NaN, for which every ordering test is false. The square
  // and its inverse are tested apart from dt: 1e200 squares to infinity, 1e-200 squares to 0, and
  // 1e-160 has a square above 0 whose inverse overflows.
  if (!(dt > 0.0) || !std::isfinite(square) || !(square > 0.0) || !std::isfinite(1.0 / square))
    return Printed(
        "The interval %g cannot step a test: it must be a number above 0 whose "
        "square is a finite number above 0.",
        dt);
  return {};
}

std::string Loads(const ProjectModel& model, bool boundary) {
  // The dynamic coordinator applies loads only once they are assigned.
  if (!boundary && model.exloadsAssigned != 1) return {};
  // Marks definitions, not DOFs: with "A", "B", "A" assigned to three DOFs, the values and times
  // of A are gone through once.
  std::vector<bool> checked(model.exloadsTypes.size(), false);
  for (int i = 0; i < model.dofCount && i < static_cast<int>(model.exloadsAssignment.size()); ++i) {
    const int q = DefinitionOf(model, model.exloadsAssignment[static_cast<size_t>(i)]);
    // A DOF whose name matches no definition is passed over, not refused.
    if (q < 0 || checked[static_cast<size_t>(q)]) continue;
    checked[static_cast<size_t>(q)] = true;
    const ExternalLoad& load = model.exloadsTypes[static_cast<size_t>(q)];
    // The stored values come before the times, so the message can point at the entry at fault,
    // counted from 1, and not just at a time it affects.
    for (int v = 0; v < load.values.Size(); ++v)
      if (!std::isfinite(load.values[v]))
        return Printed("Load %s: value %d is %g; a load definition must hold finite numbers.",
                       load.name.c_str(), v + 1, load.values[v]);
    // Every time of the test, step 0 included.
    for (int step = 0; step <= model.steps; ++step) {
      // The time is a product, not a running sum, so rounding does not build up over the steps.
      // 100 steps of 0.01 check 101 times, from 0 to 1.
      const double t = static_cast<double>(step) * model.interval;
      const double value = load.ValueAt(t);
      if (!std::isfinite(value))
        return Printed("Load %s is %g at time %g (step %d): a load must be a finite number.",
                       load.name.c_str(), value, t, step);
    }
  }
  return {};
}

std::string GroundMotion(const ProjectModel& model) {
  if (model.groundMotionLoaded != 1) return {};
  const Vector& record = model.groundMotion;
  // The index is kept rather than the value, so the overflow message below can name the record
  // line. Of equal magnitudes the first stays.
  int largest = -1;
  for (int k = 0; k < record.Size(); ++k) {
    if (!std::isfinite(record[k]))
      return Printed(
          "The ground-motion record %s, line %d, is %g: a record value must be a "
          "finite number.",
          model.groundMotionFile.c_str(), k + 1, record[k]);
    if (largest < 0 || std::fabs(record[k]) > std::fabs(record[largest])) largest = k;
  }
  // An empty record gives no force and passes.
  if (largest < 0) return {};
  // The force is -M r a_g: its largest magnitude comes from the largest mass on a moved DOF.
  const int n = model.dofCount;
  for (int i = 0; i < n && i < model.groundMotionDOFs.Size(); ++i) {
    if (model.groundMotionDOFs[i] == 0 || i >= model.massMatrix.Rows()) continue;
    double share = 0.0;
    // The share is the DOF's mass row times the factors of the moved DOFs: row (2, 0.5) with
    // factors (1, 1) gives 2.5. If its product with the record's largest magnitude is finite, the
    // products with the smaller values are too, so one test per DOF covers the whole record.
    for (int j = 0; j < n && j < model.groundMotionDOFs.Size(); ++j)
      share += model.massMatrix[i][j] * model.groundMotionDOFs[j];
    if (!std::isfinite(share * record[largest]))
      return Printed(
          "The ground-motion force on DOF %d is not a finite number: its mass times "
          "record line %d (%g) overflows.",
          i + 1, largest + 1, record[largest]);
  }
  return {};
}

std::string Matrices(const ProjectModel& model) {
  const int n = model.dofCount;
  for (int i = 0; i < n && i < model.massMatrix.Rows(); ++i)
    if (!std::isfinite(model.massMatrix[i][i]))
      return Printed("The mass of DOF %d is %g: a mass must be a finite number.", i + 1,
                     model.massMatrix[i][i]);
  // DeriveRayleighDamping clears dampingDefined and leaves its reason in rayleighFailure when it
  // fails. A reason here thus means that it was tried in vain; an empty one, that it has yet to
  // run.
  if (model.dampingType == 0 && model.rayleighDefined == 1 && model.dampingDefined != 1) {
    if (!model.rayleighFailure.empty())
      return "Rayleigh damping could not be derived: " + model.rayleighFailure + ".";
    return "Rayleigh damping is not derived yet: run a stiffness evaluation first, or the test "
           "would run undamped.";
  }
  if (!AllFinite(model.damping))
    return "The damping matrix holds a value that is not a finite number: check its values.";
  if (!AllFinite(model.initialStiffness))
    return "The initial stiffness holds a value that is not a finite number: run the stiffness "
           "evaluation again.";
  return {};
}

std::string Integration(const ProjectModel& model) {
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(model.integration.name);
  // An algorithm name that is not found passes here without a message.
  if (algorithm == nullptr) return {};
  if (std::string refusal = algorithm->ParameterRefusal(model.integration.params); !refusal.empty())
    return refusal;
  if (!algorithm->needsMassOnEveryDof) return {};
  for (int i = 0; i < model.dofCount; ++i) {
    // A DOF beyond the mass matrix counts as massless and is refused like one with mass 0; the
    // negated test below also catches NaN.
    const double mass = i < model.massMatrix.Rows() ? model.massMatrix[i][i] : 0.0;
    if (!(mass > 0.0))
      return Printed(
          "%s solves each step through the mass matrix, so every DOF needs a mass "
          "above 0: DOF %d has mass %g. Choose AlphaOS for a model with massless "
          "DOFs.",
          algorithm->name, i + 1, mass);
  }
  return {};
}

}  // namespace StartChecks
