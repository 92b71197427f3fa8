#pragma once

#include <optional>
#include <string>
#include <vector>

#include "StiffnessSpread.h"
#include "numerics/Matrix.h"
#include "numerics/Vector.h"

class HybridScheme;
class Operator;
class ProjectModel;

// The stiffness evaluation's walk through the patterns: one exchange per DOF of a pattern, with
// only that DOF displaced; after a pattern's last DOF its stiffness columns (the forces measured
// against the reference, per unit of the pattern's value), their sum and spread, and its block
// of the structural-parameter file. The engine sends the targets and takes the answers; the
// scheme gives the targets of a pattern vector and derives what its program derives.
class StiffnessEvaluation {
 public:
  // A pattern and the DOF it displaces; pattern 0 is the reference exchange of zero targets.
  struct Position {
    int pattern = 1;
    int dof = 1;
  };

  StiffnessEvaluation(ProjectModel& model, HybridScheme& scheme);

  // Why the model's patterns cannot be evaluated; empty when they can.
  std::string Refusal() const;
  // Patterns beyond a safety limit are offered scaled to the limits before the evaluation
  // starts; false when the operator keeps them, and nothing starts.
  bool WithinLimits(Operator& op);

  // An evaluation starts: the sums and the forces of the reference emptied, pattern 1 current.
  void Begin();
  // Program start, a new or opened project.
  void Rewind() { pattern_ = 1; }
  int CurrentPattern() const { return pattern_; }
  Position First() const;
  // Past the last pattern: the evaluation is complete.
  bool Done(const Position& at) const;
  // The targets of every substructure, substructure k's at position k - 1.
  std::vector<Vector> Targets(const Position& at) const;
  // The answers of exchange `count` (the gate's count) are taken: where the walk goes on, or
  // none when the count lies beyond the current pattern.
  std::optional<Position> Take(int count);
  // After the last pattern: what the scheme derives, and the warnings of the spread on the
  // status box.
  void Complete(Operator& op);

 private:
  // The evaluation's patterns, one row per pattern and one column per DOF.
  Matrix Patterns() const;
  double PatternValue(int pattern, int dof) const;
  void AppendPatternStiffness();

  ProjectModel& model_;
  HybridScheme& scheme_;
  int pattern_ = 1;
  // Forces of the boundary program's reference exchange; zeros otherwise.
  Vector referenceForces_;
  StiffnessSpread spread_;
};
