/*
 * Keeps a test as parallel columns that each grow by one value per committed step, so one index
 * addresses the same step in all of them. TestStarted has to come first: it sizes the columns per
 * DOF and substructure and sets the run number that StepCommitted matches snapshots against.
 */
#include "RunSeries.h"

#include <cmath>

#include "project/IntegrationAlgorithm.h"

void SeriesColumn::Append(double value) {
  values_.push_back(value);
  // A value that is not finite keeps its place, so the columns stay aligned, but leaves the extent
  // alone.
  if (!std::isfinite(value)) return;
  if (min_ > max_) {
    min_ = max_ = value;
  } else if (value < min_) {
    min_ = value;
  } else if (value > max_) {
    max_ = value;
  }
}

void RunSeries::TestStarted(const TestOutline& outline) {
  outline_ = outline;
  step_ = time_ = elapsed_ = totalExchanges_ = stepExchanges_ = correction_ = {};
  const size_t n = static_cast<size_t>(std::max(outline.dofs, 0));
  const size_t m = static_cast<size_t>(std::max(outline.substructures, 0));
  for (std::vector<SeriesColumn>& columns : quantities_) columns.assign(n, {});
  subForces_.assign(n * m, {});
  hasCorrections_ = true;
  ++revision_;
}

void RunSeries::StepCommitted(const RunSnapshot& snapshot) {
  if (snapshot.run != outline_.run) return;
  step_.Append(snapshot.step);
  time_.Append(snapshot.time);
  elapsed_.Append(snapshot.elapsed);
  totalExchanges_.Append(snapshot.totalExchanges);
  stepExchanges_.Append(snapshot.stepExchanges);
  correction_.Append(snapshot.correction);
  const Vector* values[4] = {&snapshot.d, &snapshot.v, &snapshot.a, &snapshot.restoringForce};
  // The sizes come from the columns, not from the snapshot. Values the snapshot lacks are stored
  // as 0, so no column falls behind.
  const int n = static_cast<int>(quantities_[0].size());
  const int m = n > 0 ? static_cast<int>(subForces_.size()) / n : 0;
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i < n; ++i)
      quantities_[q][i].Append(i < values[q]->Size() ? (*values[q])[i] : 0.0);
  for (int k = 0; k < m; ++k)
    for (int i = 0; i < n; ++i) {
      const bool held = i < snapshot.subForces.Rows() && k < snapshot.subForces.Cols();
      subForces_[static_cast<size_t>(k * n + i)].Append(held ? snapshot.subForces[i][k] : 0.0);
    }
  ++revision_;
}

const SeriesColumn& RunSeries::Values(Quantity quantity, int dof) const {
  return quantities_[static_cast<int>(quantity)].at(static_cast<size_t>(dof));
}

// The index is flat: with n = 3, substructure 1 and DOF 2 are at 5. The caller keeps dof below n,
// as at() tests only the combined index.
const SeriesColumn& RunSeries::SubForce(int sub, int dof) const {
  const size_t n = quantities_[0].size();
  return subForces_.at(static_cast<size_t>(sub) * n + static_cast<size_t>(dof));
}

bool RunSeries::OneTargetPerStep() const {
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(outline_.algorithm);
  return algorithm != nullptr && algorithm->oneTargetPerStep;
}
