/*
 * Keeps, per DOF, the smallest and largest diagonal stiffness met across the patterns, each with
 * its applied value and pattern number, and words a warning where the two lie too far apart. Clear
 * sizes the list and must come before Add, which ignores DOFs beyond it; Warnings only reads what
 * Add gathered.
 */
#include "StiffnessSpread.h"

#include <algorithm>
#include <cmath>

#include "numerics/Vector.h"
#include "project/NumberFormat.h"

void StiffnessSpread::Clear(int dofCount) {
  dofs_.assign(static_cast<size_t>(std::max(dofCount, 0)), {});
  patterns_ = 0;
}

void StiffnessSpread::Add(const Matrix& stiffness, const Vector& patternValues) {
  ++patterns_;
  for (int i = 0; i < static_cast<int>(dofs_.size()); ++i) {
    if (i >= stiffness.Rows() || i >= stiffness.Cols() || i >= patternValues.Size()) break;
    const Extreme value{stiffness[i][i], patternValues[i], patterns_};
    // Not a number: nothing to compare.
    if (std::isnan(value.stiffness)) continue;
    Extremes& extremes = dofs_[static_cast<size_t>(i)];
    // Pattern 0 marks an empty extreme, as Add counts from 1, so the first number fills both.
    // Strict comparisons keep the earlier pattern on a tie.
    if (extremes.smallest.pattern == 0 || value.stiffness < extremes.smallest.stiffness)
      extremes.smallest = value;
    if (extremes.largest.pattern == 0 || value.stiffness > extremes.largest.stiffness)
      extremes.largest = value;
  }
}

std::vector<std::string> StiffnessSpread::Warnings() const {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < dofs_.size(); ++i) {
    const Extremes& extremes = dofs_[i];
    if (extremes.smallest.pattern == 0) continue;
    const double difference = extremes.largest.stiffness - extremes.smallest.stiffness;
    const double scale =
        std::max(std::fabs(extremes.largest.stiffness), std::fabs(extremes.smallest.stiffness));
    // With 100 and 94 the difference of 6 exceeds 5 and warns; with 100 and 96 it does not. One
    // pattern alone never warns, and the negated test also skips a difference that is not a
    // number.
    if (!(difference > kTolerance * scale)) continue;
    // In the order of their patterns: how the stiffness went as the patterns were applied.
    const bool smallestFirst = extremes.smallest.pattern < extremes.largest.pattern;
    const Extreme& first = smallestFirst ? extremes.smallest : extremes.largest;
    const Extreme& second = smallestFirst ? extremes.largest : extremes.smallest;
    warnings.push_back(
        "the stiffness of DOF " + std::to_string(i + 1) +
        " changes with the pattern: " + NumberFormat::General(first.stiffness) + " at " +
        NumberFormat::General(first.patternValue) + ", " + NumberFormat::General(second.stiffness) +
        " at " + NumberFormat::General(second.patternValue) + "; the specimen may have yielded");
  }
  return warnings;
}
