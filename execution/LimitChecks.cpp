/*
 * Judges targets and forces, returning an empty string for a pass or the status line of the first
 * value that fails. TargetRefusal holds targets against their limits and against sent_, the
 * targets last given to Sent. Sent therefore belongs after a successful check and the sending
 * itself: called earlier, it would make every increment zero. NewRun empties that memory and
 * Fields hands it to a checkpoint. Answers are judged twice, by AnswerRefusal for finite numbers
 * and by ForceRefusal, from the model's records, for size.
 */
#include "LimitChecks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "integration/HybridScheme.h"
#include "integration/StateFields.h"
#include "project/NumberFormat.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"
#include "project/SafetyLimits.h"

const SafetyLimits::PerDof& LimitChecks::TargetLimits(const SafetyLimits& limits,
                                                      TargetMeaning::Quantity quantity) {
  switch (quantity) {
    case TargetMeaning::Quantity::Velocity:
      return limits.velocity;
    case TargetMeaning::Quantity::Acceleration:
      return limits.acceleration;
    case TargetMeaning::Quantity::Displacement:
      break;
  }
  // Displacement leaves the switch to end here, and so would a value outside the three cases.
  return limits.displacement;
}

std::string LimitChecks::UnboundedTargets(const SafetyLimits& limits, const ProjectModel& model) {
  std::string dofs;
  for (int i = 0; i < model.dofCount; ++i) {
    // One substructure that controls the DOF is enough. Mask columns count from 0, limits from DOF
    // 1, and an infinite limit means none is set. With DOFs 1 and 3 controlled and only 3 limited,
    // the text names DOF 1.
    const bool sent =
        std::any_of(model.controlMask.begin(), model.controlMask.end(),
                    [i](const IndexVector& column) { return i < column.Size() && column[i] == 1; });
    if (!sent || std::isfinite(limits.displacement.At(i + 1))) continue;
    dofs += (dofs.empty() ? "" : ", ") + std::to_string(i + 1);
  }
  if (dofs.empty()) return {};
  return "No displacement limit on DOF " + dofs + ": targets are not bounded";
}

std::string LimitChecks::AnswerRefusal(int number, const std::vector<double>& values) {
  // An answer without any values passes here.
  if (std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); }))
    return {};
  return "Warning: Sub-" + std::to_string(number) + " sent forces that are not finite numbers (" +
         NumberFormat::ValueString(values) + "); the answer is not used";
}

double LimitChecks::LastSent(size_t sub, int index) const {
  // A target not sent before counts as 0, so a first displacement target of 5 under an increment
  // limit of 2 is refused.
  if (sub >= sent_.size() || index >= sent_[sub].Size()) return 0.0;
  return sent_[sub][index];
}

std::string LimitChecks::TargetRefusal(const SafetyLimits& limits,
                                       const std::vector<Vector>& targets,
                                       const HybridScheme& scheme) const {
  // A value within the tightest limit of every quantity, and as close to its last target as the
  // tightest increment, passes whichever DOF it moves: only the others need their DOF looked up.
  const double tightest = std::min(
      {limits.displacement.Smallest(), limits.velocity.Smallest(), limits.acceleration.Smallest()});
  const double tightestIncrement = limits.increment.Smallest();
  // Without any limit no target is refused, not even a non-number (that is refused before).
  constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  if (tightest == kNoLimit && tightestIncrement == kNoLimit) return {};
  for (size_t k = 0; k < targets.size(); ++k) {
    const Vector& values = targets[k];
    const int sub = static_cast<int>(k) + 1;
    // Looked up once for the substructure, and only when a value needs its DOF.
    std::vector<TargetMeaning> meanings;
    for (int i = 0; i < values.Size(); ++i) {
      // Failing this shortcut refuses nothing. With displacement limits of 10 and 50 on two DOFs,
      // a target of 20 goes on to the lookup and passes if it belongs to the second.
      if (std::fabs(values[i]) <= tightest &&
          std::fabs(values[i] - LastSent(k, i)) <= tightestIncrement)
        continue;
      if (meanings.empty()) meanings = scheme.Meanings(sub);
      // A value beyond the scheme's list is judged by a default TargetMeaning rather than read
      // past the end.
      const TargetMeaning meaning = i < static_cast<int>(meanings.size())
                                        ? meanings[static_cast<size_t>(i)]
                                        : TargetMeaning{};
      const char* quantity = TargetMeaning::Name(meaning.quantity);
      const double value = values[i];
      const double limit = TargetLimits(limits, meaning.quantity).At(meaning.dof);
      if (std::fabs(value) > limit) {
        return Printed("Limit: Sub-%d DOF %d target %s %.6g exceeds %.6g; the run is held", sub,
                       meaning.dof, quantity, value, limit);
      }
      // Only displacements have an increment limit. The shortcut above tests the change of every
      // quantity, so a velocity that merely jumped gets this far and passes.
      if (meaning.quantity != TargetMeaning::Quantity::Displacement) continue;
      const double last = LastSent(k, i);
      const double increment = limits.increment.At(meaning.dof);
      if (std::fabs(value - last) > increment) {
        return Printed(
            "Limit: Sub-%d DOF %d target %s %.6g is %.6g from the last sent %.6g, "
            "more than the increment %.6g; the run is held",
            sub, meaning.dof, quantity, value, std::fabs(value - last), last, increment);
      }
    }
  }
  return {};
}

std::string LimitChecks::ForceRefusal(const SafetyLimits& limits, const ProjectModel& model) const {
  const int n = model.dofCount;
  for (size_t k = 0; k < model.subRecords.size() && k < model.controlMask.size(); ++k) {
    const Vector& values = model.subRecords[k].values;
    const IndexVector& column = model.controlMask[k];
    const int sub = static_cast<int>(k) + 1;
    // A force within the substructure's tightest limit and within any load cell passes at
    // whichever DOF it is: only the others need their limit looked up.
    const double tightest =
        std::min(k < limits.forces.size() ? limits.forces[k].Smallest() : kImplausibleForce,
                 kImplausibleForce);
    // Value j is the force at the j-th DOF the substructure controls, as the assembly spreads it.
    int next = 0;
    for (int i = 0; i < n && i < column.Size() && next < values.Size(); ++i) {
      if (column[i] != 1) continue;
      // The place moves on before the shortcut, so a force that passes still uses up its DOF. A
      // column of 1, 0, 1 with values 4 and 9 puts 4 at DOF 1 and 9 at DOF 3.
      const double force = values[next++];
      if (std::fabs(force) <= tightest) continue;
      const double limit = limits.Force(sub, i + 1);
      if (std::fabs(force) > limit) {
        return Printed("Limit: Sub-%d DOF %d force %.6g exceeds %.6g; the run is held", sub, i + 1,
                       force, limit);
      }
      // Applies only where no limit is set; a finite one stands alone, so 2e15 passes under a
      // limit of 5e15. An infinite force is caught here too, as it is not greater than an infinite
      // limit.
      if (std::isinf(limit) && std::fabs(force) > kImplausibleForce) {
        return Printed(
            "Limit: Sub-%d DOF %d force %.6g is beyond any load cell (more than %g); "
            "the run is held",
            sub, i + 1, force, kImplausibleForce);
      }
    }
  }
  return {};
}

void LimitChecks::Fields(StateFields& fields) {
  // The count goes first so that sent_ has its length before its vectors are visited; a negative
  // count leaves it empty.
  int count = static_cast<int>(sent_.size());
  fields.Field("sent", count);
  sent_.resize(static_cast<size_t>(std::max(count, 0)));
  for (Vector& targets : sent_) fields.Field("sent.targets", targets);
}
