/*
 * Walks through the patterns one DOF at a time and turns the measured forces into stiffness
 * columns. Begin empties the results, First and Targets give what to send, and Take stores an
 * exchange's forces and names the next position until Done holds. When a pattern's last DOF is
 * answered, its stiffness is added to the sum, handed to the spread and appended to the
 * structural-parameter file; Complete then lets the scheme derive its results and reports the
 * warnings. Take relies on pattern_ and the exchange count advancing together, so Begin must
 * precede the first exchange.
 */
#include "StiffnessEvaluation.h"

#include "PatternLimits.h"
#include "PatternTable.h"
#include "integration/HybridScheme.h"
#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/RunRecorder.h"
#include "project/StructuralParameterFile.h"

StiffnessEvaluation::StiffnessEvaluation(ProjectModel& model, HybridScheme& scheme)
    : model_(model), scheme_(scheme) {}

std::string StiffnessEvaluation::Refusal() const {
  if (model_.dofCount < 1)
    return "The model has no DOFs: an evaluation has nothing to displace. Nothing was started.";
  if (const std::string refusal = PatternTable::PatternRefusal(Patterns()); !refusal.empty())
    return refusal + ". The evaluation was not started.";
  return {};
}

// Sized by patternCount and dofCount whatever the size of the stored table, so places the table
// lacks are checked as 0.
Matrix StiffnessEvaluation::Patterns() const {
  Matrix patterns(model_.patternCount, model_.dofCount);
  for (int r = 1; r <= patterns.Rows(); ++r)
    for (int i = 1; i <= patterns.Cols(); ++i) patterns(r, i) = PatternValue(r, i);
  return patterns;
}

double StiffnessEvaluation::PatternValue(int pattern, int dof) const {
  const Matrix& patterns = model_.sePatterns;
  if (pattern < 1 || pattern > patterns.Rows() || dof < 1 || dof > patterns.Cols()) return 0.0;
  return patterns(pattern, dof);
}

bool StiffnessEvaluation::WithinLimits(Operator& op) {
  // Asked before the first target, so the operator learns it before a rig is held at a limit.
  const PatternLimits check(Patterns(), model_.limits, scheme_, model_.subCount);
  if (check.Within()) return true;
  std::string question = check.Description() +
                         "\nScaled to the limits, each DOF's patterns multiplied so that the "
                         "largest fits its limit, they are:\n";
  for (const std::string& line : check.ScaledLines()) question += line + "\n";
  question += std::string("and they go into ") + RunFiles::kApplyDis.name +
              " as the patterns applied.\n\nStart the evaluation with the scaled patterns? No "
              "leaves the patterns as they are and does not start it.";
  // Yes moves the rigs and replaces the record of the patterns applied.
  if (!op.Ask(question, Operator::Answer::No)) {
    op.AppendStatus("The evaluation was not started: its patterns exceed the safety limits");
    return false;
  }
  check.ApplyScaled(model_, op);
  return true;
}

void StiffnessEvaluation::Begin() {
  const int n = model_.dofCount;
  pattern_ = 1;
  // The sum must start from zero because each pattern is added to it; patternStiffness needs no
  // fill, as its entries are all overwritten for each pattern.
  model_.stiffnessSum.Resize(n, n);
  model_.stiffnessSum.Fill(0.0);
  model_.seForces.Resize(n, n);
  model_.patternStiffness.Resize(n, n);
  referenceForces_ = Vector(n, 0.0);
  spread_.Clear(n);
  model_.evaluationWarnings.clear();
}

StiffnessEvaluation::Position StiffnessEvaluation::First() const {
  return {scheme_.EvaluationReference() ? 0 : 1, 1};
}

// Without a reference exchange and with no patterns, the start at pattern 1 is already past the
// end.
bool StiffnessEvaluation::Done(const Position& at) const {
  return at.pattern > model_.patternCount;
}

std::vector<Vector> StiffnessEvaluation::Targets(const Position& at) const {
  Vector e(model_.dofCount, 0.0);
  if (at.pattern >= 1 && at.dof >= 1 && at.dof <= e.Size())
    e(at.dof) = PatternValue(at.pattern, at.dof);
  std::vector<Vector> targets;
  for (int k = 1; k <= model_.subCount; ++k) targets.push_back(scheme_.EvaluationTargets(e, k));
  return targets;
}

std::optional<StiffnessEvaluation::Position> StiffnessEvaluation::Take(int count) {
  const int n = model_.dofCount;
  if (count == 0) referenceForces_ = model_.AssembleForces();
  // With 3 DOFs, pattern 2 owns counts 4 to 6: count 5 gives subStep 2, fills row 1 of seForces
  // and leads to pattern 2, DOF 3; count 6 closes the pattern and leads to pattern 3, DOF 1. Count
  // 0 stores only the reference and leads to pattern 1, DOF 1.
  const int subStep = count - (pattern_ - 1) * n;
  if (subStep >= 1 && subStep <= n) {
    const Vector forces = model_.AssembleForces();
    for (int r = 0; r < n && r < forces.Size(); ++r) model_.seForces[subStep - 1][r] = forces[r];
  }
  if (count == pattern_ * n) {
    // Must run before pattern_ moves on, as the pattern's values and title are looked up with it.
    AppendPatternStiffness();
    ++pattern_;
    return Position{pattern_, 1};
  }
  if (count > pattern_ * n) return std::nullopt;
  return Position{pattern_, subStep + 1};
}

void StiffnessEvaluation::AppendPatternStiffness() {
  const int n = model_.dofCount;
  Matrix& stiffness = model_.patternStiffness;
  for (int i = 0; i < n; ++i) {
    const double applied = PatternValue(pattern_, i + 1);
    // Row i of seForces holds the forces with only DOF i + 1 displaced, so it becomes column i
    // here. A force of 12 over a reference of 2 at a value of 5 gives 2; the value must not be
    // zero.
    for (int r = 0; r < n; ++r)
      stiffness[r][i] = (model_.seForces[i][r] - referenceForces_[r]) / applied;
  }
  model_.stiffnessSum = model_.stiffnessSum + stiffness;
  Vector patternValues(n, 0.0);
  for (int i = 1; i <= n; ++i) patternValues(i) = PatternValue(pattern_, i);
  spread_.Add(stiffness, patternValues);

  std::string title = "InitK Step-";
  NumberFormat::AppendInteger(title, pattern_);
  title += ":\n";
  // Kept and held for like a result row, not a box in the middle of the evaluation.
  model_.recorder.Append(StructuralParameterFile(model_.projectFolder).Path(),
                         StructuralParameterFile::FormatMatrix(title, stiffness));
}

void StiffnessEvaluation::Complete(Operator& op) {
  scheme_.CompleteEvaluation(op);
  // The derived parameters come from the mean of the patterns, which a yielded specimen makes
  // softer than its initial stiffness.
  model_.evaluationWarnings = spread_.Warnings();
  for (const std::string& warning : model_.evaluationWarnings)
    op.AppendStatus("Warning: " + warning);
}
