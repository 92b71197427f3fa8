/*
 * Tries out the targets of an evaluation on paper and shrinks the patterns that would break a
 * limit. Find does the measuring: it replays the evaluation's targets in sending order and returns
 * one Excess per DOF beyond a limit. The constructor calls it first on the patterns as given, then
 * again on each scaled table until nothing is beyond. Description and ScaledLines turn the first
 * findings into text, and ApplyScaled hands the scaled table to the model, the patterns-applied
 * file and the status box.
 */
#include "PatternLimits.h"

#include <algorithm>
#include <cmath>

#include "LimitChecks.h"
#include "PatternTable.h"
#include "integration/HybridScheme.h"
#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/SafetyLimits.h"

namespace {

// The scaled values a description lists per DOF; a longer table is cut after them.
constexpr int kValuesShown = 12;
// Rounding can leave a scaled target an ulp beyond its limit: the factor is lowered by an ulp
// and the table checked again, this many times at most.
constexpr int kFitAttempts = 8;

}  // namespace

PatternLimits::PatternLimits(const Matrix& patterns, const SafetyLimits& limits,
                             const HybridScheme& scheme, int subCount)
    : excesses_(Find(patterns, limits, scheme, subCount)), scaled_(patterns) {
  // Indexed by the 1-based DOF number, so slot 0 stays unused; a DOF that never exceeds a limit
  // keeps the factor 1.
  std::vector<double> factors(static_cast<size_t>(patterns.Cols() + 1), 1.0);
  std::vector<Excess> beyond = excesses_;
  for (int attempt = 0; attempt < kFitAttempts && !beyond.empty(); ++attempt) {
    // A target of 200 against a limit of 50 gives the factor 0.25, so a pattern of 200 becomes 50.
    // If that still measures beyond by rounding, the new factor may round back to the old one;
    // nextafter then forces it at least one ulp lower, so each pass makes progress.
    for (const Excess& excess : beyond) {
      double& factor = factors[static_cast<size_t>(excess.dof)];
      factor = std::min(factor * excess.factor, std::nextafter(factor, 0.0));
      // Scales the original values by the accumulated factor, not the already scaled ones, so
      // rounding does not build up over the attempts.
      for (int p = 1; p <= patterns.Rows(); ++p)
        scaled_(p, excess.dof) = patterns(p, excess.dof) * factor;
    }
    // The whole table is measured again, since an increment depends on the targets sent before it
    // as well as on its own.
    beyond = Find(scaled_, limits, scheme, subCount);
  }
}

std::vector<PatternLimits::Excess> PatternLimits::Find(const Matrix& patterns,
                                                       const SafetyLimits& limits,
                                                       const HybridScheme& scheme, int subCount) {
  const int n = patterns.Cols();
  // Per DOF the largest target relative to its limit, and the excess it makes.
  std::vector<double> worst(static_cast<size_t>(n + 1), 1.0);
  std::vector<Excess> found(static_cast<size_t>(n + 1));
  std::vector<std::vector<TargetMeaning>> meanings;
  for (int k = 1; k <= subCount; ++k) meanings.push_back(scheme.Meanings(k));
  // The rigs start at rest; each substructure's increments are measured from its last targets.
  std::vector<Vector> last(static_cast<size_t>(subCount));
  // Keeps an excess only when its ratio beats the DOF's worst so far. As worst starts at 1, a
  // value exactly at its limit is no excess; the negated comparison also drops a NaN ratio, such
  // as 0 / 0. Of equal ratios the first one met stays.
  const auto weigh = [&](int dof, double measured, double limit, const Excess& excess) {
    const double ratio = std::fabs(measured) / limit;
    if (!(ratio > worst[static_cast<size_t>(dof)])) return;
    worst[static_cast<size_t>(dof)] = ratio;
    found[static_cast<size_t>(dof)] = excess;
  };
  // The nesting is the sending order: pattern by pattern, within it one DOF displaced at a time,
  // the others at 0. Increments depend on it: where targets equal pattern values, two DOFs with
  // patterns 100 and 200 send DOF 1 to 100, 0, 200, so its largest move is 200, not 100.
  for (int p = 1; p <= patterns.Rows(); ++p) {
    for (int j = 1; j <= n; ++j) {
      Vector e(n, 0.0);
      e(j) = patterns(p, j);
      for (int k = 1; k <= subCount; ++k) {
        const Vector targets = scheme.EvaluationTargets(e, k);
        const std::vector<TargetMeaning>& meaning = meanings[static_cast<size_t>(k - 1)];
        Vector& before = last[static_cast<size_t>(k - 1)];
        for (int i = 0; i < targets.Size() && i < static_cast<int>(meaning.size()); ++i) {
          const TargetMeaning& what = meaning[static_cast<size_t>(i)];
          // The DOF indexes worst and found, so a value that moves none of the table's DOFs must
          // be passed over here.
          if (what.dof < 1 || what.dof > n) continue;
          const double limit = LimitChecks::TargetLimits(limits, what.quantity).At(what.dof);
          weigh(what.dof, targets[i], limit,
                {what.dof, 0.0, what.quantity, targets[i], false, limit});
          if (what.quantity != TargetMeaning::Quantity::Displacement) continue;
          // Before a substructure's first targets its vector is empty, which counts as a start
          // from 0.
          const double move = targets[i] - (i < before.Size() ? before[i] : 0.0);
          const double increment = limits.increment.At(what.dof);
          weigh(what.dof, move, increment, {what.dof, 0.0, what.quantity, move, true, increment});
        }
        // Replaced only after every value has been compared, or the moves would be measured
        // against the new targets.
        before = targets;
      }
    }
  }
  std::vector<Excess> excesses;
  for (int dof = 1; dof <= n; ++dof) {
    if (!(worst[static_cast<size_t>(dof)] > 1.0)) continue;
    Excess excess = found[static_cast<size_t>(dof)];
    // Compares magnitudes but keeps the sign, so -300 wins over 200 and is reported as -300.
    for (int p = 1; p <= patterns.Rows(); ++p)
      if (std::fabs(patterns(p, dof)) > std::fabs(excess.largestPattern))
        excess.largestPattern = patterns(p, dof);
    excess.factor = 1.0 / worst[static_cast<size_t>(dof)];
    excesses.push_back(excess);
  }
  return excesses;
}

std::string PatternLimits::Description() const {
  std::string text = "The displacement patterns exceed the safety limits:\n";
  for (const Excess& excess : excesses_) {
    const char* quantity = TargetMeaning::Name(excess.quantity);
    text += "DOF " + std::to_string(excess.dof) + ": ";
    // A move is shown by its size, because a return towards 0 is negative. The displacement
    // wording that follows is for a target equal to the pattern value itself; other targets are
    // named beside the pattern they come from.
    if (excess.increment) {
      text += "the patterns (largest value " + NumberFormat::General(excess.largestPattern) +
              ") move the target " + quantity + " by " +
              NumberFormat::General(std::fabs(excess.target)) +
              " in one exchange, beyond the increment limit " + NumberFormat::General(excess.limit);
    } else if (excess.quantity == TargetMeaning::Quantity::Displacement &&
               excess.target == excess.largestPattern) {
      text += "the largest pattern value " + NumberFormat::General(excess.largestPattern) +
              " exceeds the displacement limit " + NumberFormat::General(excess.limit);
    } else {
      text += "the largest pattern value " + NumberFormat::General(excess.largestPattern) +
              " gives the target " + quantity + " " + NumberFormat::General(excess.target) +
              ", beyond the " + quantity + " limit " + NumberFormat::General(excess.limit);
    }
    text += "\n";
  }
  return text;
}

std::vector<std::string> PatternLimits::ScaledLines() const {
  const Matrix& scaled = scaled_;
  std::vector<std::string> lines;
  for (const Excess& excess : excesses_) {
    std::string line =
        "DOF " + std::to_string(excess.dof) + " x " + NumberFormat::General(excess.factor) + ":";
    for (int p = 1; p <= scaled.Rows(); ++p) {
      // With 20 patterns the line ends after 12 values with "... (20 patterns)"; a table of
      // exactly 12 is shown whole.
      if (p > kValuesShown) {
        line += " ... (" + std::to_string(scaled.Rows()) + " patterns)";
        break;
      }
      line += (p > 1 ? ", " : " ") + NumberFormat::Fixed(scaled(p, excess.dof));
    }
    lines.push_back(line);
  }
  return lines;
}

void PatternLimits::ApplyScaled(ProjectModel& model, Operator& op) const {
  // Scaling leaves the number of rows as it was, so the pattern count agrees with the table the
  // limits were checked for.
  model.sePatterns = scaled_;
  model.patternCount = model.sePatterns.Rows();
  PatternTable::WriteApplyDis(model.projectFolder, model.sePatterns, op);
  op.AppendStatus(std::string("Patterns scaled to the safety limits, written to ") +
                  RunFiles::kApplyDis.name + " as the patterns applied:");
  for (const std::string& line : ScaledLines()) op.AppendStatus(line);
}
