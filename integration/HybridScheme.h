#pragma once

#include <string>
#include <vector>

#include "TargetMeaning.h"
#include "numerics/Vector.h"

class AnalysisState;
class Operator;
class StateFields;

// The numerical side of a run, one per program: the engine drives it in a fixed order and asks
// it the few things in which the two programs' procedures differ.
class HybridScheme {
 public:
  virtual ~HybridScheme() = default;

  // Asked first when a test starts, before anything of it is set up: why the loaded record cannot
  // drive the test (shown as it is); empty when it can.
  virtual std::string RecordRefusal() const = 0;
  // What Start checks in the model before this program's test touches a file or a rig; empty
  // when it may start.
  virtual std::string ModelRefusal() const = 0;
  // The status line written before "Zivudideduz: Start" when a test starts; empty for none.
  virtual std::string StartNote() const = 0;

  // Start of a hybrid test: analysis state, integrator, effective matrix, result files and the
  // blocks appended to the structural-parameter file. Returns an empty text when the test may
  // start, otherwise the reason it must not (shown to the operator; nothing is sent).
  virtual std::string Prepare(Operator& op) = 0;
  // What Prepare derives (state, integrator, effective matrix and its checks) without touching a
  // file: the first part of Prepare, and all of it for a test that goes on from a checkpoint.
  virtual std::string PrepareNumerics() = 0;
  // What a checkpoint keeps of the state between exchanges, by name; reading walks the same
  // fields into a state PrepareNumerics has made.
  virtual void Fields(StateFields& fields) = 0;
  // Step 1 up to its first targets. False when the start had to be abandoned (the reason has
  // been reported to `op`): no targets may be sent then.
  virtual bool FirstStep(Operator& op) = 0;
  // Whether the step has converged with the last exchange, or needs another.
  enum class Convergence { Converged, NotConverged };

  // One completed exchange: correction, re-derivation, result rows.
  virtual Convergence Exchange(Operator& op) = 0;
  // False once an exchange's correction was not a finite number: the state is then left as it
  // was before that exchange, and the step can never converge.
  virtual bool CorrectionFinite() const = 0;
  // The converged step is committed (commit rows where the program has them), the next predicted.
  virtual void Advance(Operator& op) = 0;
  // Targets of substructure `sub` (1-based) for the current step.
  virtual Vector Targets(int sub) const = 0;
  // What each value of substructure `sub`'s targets moves, in their order, in a test or an
  // evaluation.
  virtual std::vector<TargetMeaning> Meanings(int sub) const = 0;
  virtual int Step() const = 0;
  virtual int CorrectionCount() const = 0;
  // The state the result rows are written from.
  virtual const AnalysisState& State() const = 0;

  // Stiffness evaluation: whether it begins with a reference exchange of zero targets, numbered 0,
  // whose forces each pattern's are measured from (otherwise from zero forces).
  virtual bool EvaluationReference() const = 0;
  // Targets of substructure `sub` for the global pattern vector `e` (one DOF
  // displaced, the others 0).
  virtual Vector EvaluationTargets(const Vector& e, int sub) const = 0;
  // After the last pattern: derive what the program derives from `stiffnessSum`.
  virtual void CompleteEvaluation(Operator& op) = 0;
};
