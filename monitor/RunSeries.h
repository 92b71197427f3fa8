#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "execution/RunSnapshot.h"
#include "project/RunFiles.h"

// One column of a series: its values in step order and their extent. Stored in blocks, so a long
// test grows without copying what it holds.
class SeriesColumn {
 public:
  void Append(double value);
  size_t Size() const { return values_.size(); }
  double operator[](size_t i) const { return values_[i]; }
  const std::deque<double>& Values() const { return values_; }
  // Over the finite values; min > max while there is none.
  double Min() const { return min_; }
  double Max() const { return max_; }

 private:
  std::deque<double> values_;
  double min_ = 1.0;
  double max_ = -1.0;
};

// The committed steps of one hybrid test, column by column: what the monitor plots, what the
// results viewer reads back from the result files, and what the report summarises. Fed by the
// engine's snapshots on the window thread (the store only copies), or by ResultFolder.
class RunSeries : public SnapshotSink {
 public:
  // Empties the store for a new test.
  void TestStarted(const TestOutline& outline) override;
  // Appends one step; a snapshot of another test than the outline's is not taken.
  void StepCommitted(const RunSnapshot& snapshot) override;

  const TestOutline& Outline() const { return outline_; }
  size_t Count() const { return step_.Size(); }
  // Changes with every append and every new test, so a view redraws only when needed.
  uint64_t Revision() const { return revision_; }
  // Whether the snapshots carried the correction and the wall-clock time (the result files hold
  // neither).
  bool HasCorrections() const { return hasCorrections_; }
  // Whether the test's algorithm sends one target vector per step, so no step is corrected.
  bool OneTargetPerStep() const;

  const SeriesColumn& Step() const { return step_; }
  const SeriesColumn& Time() const { return time_; }
  const SeriesColumn& Elapsed() const { return elapsed_; }
  const SeriesColumn& TotalExchanges() const { return totalExchanges_; }
  const SeriesColumn& StepExchanges() const { return stepExchanges_; }
  const SeriesColumn& Correction() const { return correction_; }
  // dof and sub 0-based.
  const SeriesColumn& Values(Quantity quantity, int dof) const;
  const SeriesColumn& SubForce(int sub, int dof) const;

  // A results reader clears it after TestStarted.
  void SetHasCorrections(bool has) { hasCorrections_ = has; }

 private:
  TestOutline outline_;
  SeriesColumn step_, time_, elapsed_, totalExchanges_, stepExchanges_, correction_;
  std::vector<SeriesColumn> quantities_[4];  // [quantity][dof]
  std::vector<SeriesColumn> subForces_;      // [sub * dofs + dof]
  uint64_t revision_ = 0;
  bool hasCorrections_ = true;
};
