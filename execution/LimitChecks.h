#pragma once

#include <string>
#include <vector>

#include "integration/TargetMeaning.h"
#include "numerics/Vector.h"
#include "project/SafetyLimits.h"

class HybridScheme;
class ProjectModel;
class StateFields;

// The one judge of what a run sends and takes: every exchange's targets before any of them is
// sent, every answer as it arrives, and the answered forces against the operator's safety limits
// before a step uses them. A refusal is the status line that says which substructure, DOF,
// quantity, value and limit; the engine holds the run.
class LimitChecks {
 public:
  // No force a lab's load cell reads comes near this in any unit; a larger answer is a failed
  // sensor or a diverged model, and is never used where the operator set no force limit.
  static constexpr double kImplausibleForce = 1e15;

  // The limits of a target quantity.
  static const SafetyLimits::PerDof& TargetLimits(const SafetyLimits& limits,
                                                  TargetMeaning::Quantity quantity);
  // The DOFs that receive targets and have no displacement limit, named for the operator at a
  // test's start ("No displacement limit on DOF 1, 2: targets are not bounded"); empty when
  // every such DOF has one.
  static std::string UnboundedTargets(const SafetyLimits& limits, const ProjectModel& model);

  // Substructure `number`'s answer as it arrives: a NaN or infinite force (a failed sensor or
  // model) would spread into every later target of every substructure, so it is not used.
  static std::string AnswerRefusal(int number, const std::vector<double>& values);

  // A new run: nothing sent yet, every rig at rest at 0.
  void NewRun() { sent_.clear(); }
  // targets[k - 1] are substructure k's.
  std::string TargetRefusal(const SafetyLimits& limits, const std::vector<Vector>& targets,
                            const HybridScheme& scheme) const;
  // The targets went out: the next increments are measured from them.
  void Sent(const std::vector<Vector>& targets) { sent_ = targets; }
  // What the increments are measured from, for a checkpoint.
  void Fields(StateFields& fields);
  // The forces of every substructure record, spread over the DOFs it controls.
  std::string ForceRefusal(const SafetyLimits& limits, const ProjectModel& model) const;

 private:
  double LastSent(size_t sub, int index) const;

  std::vector<Vector> sent_;
};
