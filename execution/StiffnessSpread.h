#pragma once

#include <string>
#include <vector>

#include "numerics/Matrix.h"

// The stiffness of each DOF (the diagonal of the pattern stiffnesses) over the patterns of one
// evaluation. A specimen that yields gives a smaller stiffness at the larger patterns, which the
// mean of the patterns would hide; the warning names the smallest and the largest.
class StiffnessSpread {
 public:
  // The largest and the smallest of a DOF may differ by this share of the larger magnitude.
  static constexpr double kTolerance = 0.05;

  void Clear(int dofCount);
  // One pattern's stiffness, with the values the pattern applied to each DOF (1-based).
  void Add(const Matrix& stiffness, const Vector& patternValues);
  // One text per DOF beyond the tolerance, in the order of the DOFs.
  std::vector<std::string> Warnings() const;

 private:
  struct Extreme {
    double stiffness = 0.0;
    double patternValue = 0.0;
    int pattern = 0;
  };
  struct Extremes {
    Extreme smallest;
    Extreme largest;
  };
  std::vector<Extremes> dofs_;
  int patterns_ = 0;
};
