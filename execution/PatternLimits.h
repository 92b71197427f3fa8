#pragma once

#include <string>
#include <vector>

#include "integration/TargetMeaning.h"
#include "numerics/Matrix.h"

class HybridScheme;
class Operator;
class ProjectModel;
class SafetyLimits;

// How the displacement patterns of an evaluation meet the safety limits, found before its first
// target goes out: every target of the evaluation, in the order it is sent, against the limits
// the run checks (its quantity's limit and, for a displacement, the increment from the target
// sent before). A DOF's targets are its pattern values times what the program makes of them, so
// scaling the DOF's patterns scales them all.
class PatternLimits {
 public:
  // The DOF's target furthest beyond its limit, relative to that limit.
  struct Excess {
    int dof = 0;
    // The DOF's pattern value of largest magnitude.
    double largestPattern = 0.0;
    TargetMeaning::Quantity quantity = TargetMeaning::Quantity::Displacement;
    // The target, or its move from the target sent before for the increment.
    double target = 0.0;
    bool increment = false;
    double limit = 0.0;
    // Multiplies the DOF's patterns so that every one of its targets fits.
    double factor = 1.0;
  };

  // patterns: one row per pattern, one column per DOF. The scheme gives the targets of each of
  // the `subCount` substructures and what each value moves.
  PatternLimits(const Matrix& patterns, const SafetyLimits& limits, const HybridScheme& scheme,
                int subCount);

  bool Within() const { return excesses_.empty(); }
  // A heading line, then one line per DOF beyond a limit: the DOF, its largest pattern value and
  // the limit.
  std::string Description() const;
  // The scaled patterns, one line per scaled DOF: its factor and its scaled values.
  std::vector<std::string> ScaledLines() const;
  // The scaled patterns become the model's patterns, recorded in the patterns-applied file and on
  // the status box.
  void ApplyScaled(ProjectModel& model, Operator& op) const;

 private:
  static std::vector<Excess> Find(const Matrix& patterns, const SafetyLimits& limits,
                                  const HybridScheme& scheme, int subCount);

  std::vector<Excess> excesses_;
  // Each DOF beyond a limit multiplied by its factor, checked to fit.
  Matrix scaled_;
};
