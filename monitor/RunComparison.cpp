/*
 * Compares two runs in one quantity, as numbers and as figures. The constructor walks both step
 * columns once and keeps the differences at shared steps, so DifferenceFigure no longer needs the
 * runs, while Overlay is static and draws from the runs themselves. Both figures settle the x
 * range first, because the curves are thinned to it, and fit y last, to the points that were kept.
 */
#include "RunComparison.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Decimation.h"

namespace {

std::string DofName(int dof) { return "DOF " + std::to_string(dof + 1); }

// y fitted to the curves' finite points.
PlotRange CurvesRange(const std::vector<PlotCurve>& curves) {
  // Starts reversed, so the first finite point sets both ends.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const PlotCurve& curve : curves)
    for (const PlotPoint& p : curve.points)
      if (std::isfinite(p.y)) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
      }
  return PaddedRange(low, high);
}

}  // namespace

RunComparison::RunComparison(const RunSeries& run, const RunSeries& other, Quantity quantity)
    : quantity_(quantity) {
  // A negative count is raised to 0 below, since the cast to size_t would turn it into a huge
  // size.
  const int dofs = std::min(run.Outline().dofs, other.Outline().dofs);
  differences_.resize(static_cast<size_t>(std::max(dofs, 0)));
  largest_.resize(differences_.size());
  // Both hold their steps in ascending order: walk them together.
  size_t i = 0, j = 0;
  // The run with the lower step moves on alone, so a step that only one run has is passed over: 1,
  // 2, 4 against 2, 3, 4 compares steps 2 and 4.
  while (i < run.Count() && j < other.Count()) {
    const double step = run.Step()[i];
    if (step < other.Step()[j]) {
      ++i;
      continue;
    }
    if (other.Step()[j] < step) {
      ++j;
      continue;
    }
    // One time per matched pair, taken from this run, keeps time_ as long as each difference
    // column.
    time_.Append(run.Time()[i]);
    for (int dof = 0; dof < dofs; ++dof) {
      const double difference = other.Values(quantity, dof)[j] - run.Values(quantity, dof)[i];
      differences_[static_cast<size_t>(dof)].Append(difference);
      Largest& largest = largest_[static_cast<size_t>(dof)];
      // Step 0 marks an entry not filled yet, so the first shared step is taken even if its
      // difference is 0. Magnitudes are compared but the sign is kept: -0.5 replaces 0.2, and a
      // later 0.5 does not replace -0.5.
      if (largest.step == 0 || std::fabs(difference) > std::fabs(largest.difference))
        largest = {difference, static_cast<int>(step)};
    }
    ++i;
    ++j;
  }
}

PlotFigure RunComparison::Overlay(const RunSeries& run, const RunSeries& other, Quantity quantity,
                                  int dof, const std::string& otherName, const FigureView& view,
                                  const ProjectUnits& units) {
  PlotFigure figure;
  figure.title = std::string(SeriesFigures::QuantityName(quantity)) + " of " + DofName(dof) +
                 ": this run and " + otherName;
  figure.xLabel = "Time" + ProjectUnits::After(units.Time());
  figure.yLabel = SeriesFigures::QuantityName(quantity) +
                  ProjectUnits::After(SeriesFigures::QuantityUnit(quantity, units));
  PlotRange x = PaddedRange(std::min(run.Time().Min(), other.Time().Min()),
                            std::max(run.Time().Max(), other.Time().Max()));
  // An empty column reports 1 and -1 as its extent. Mixed with times from 5 to 10, that would
  // start the axis at 1, so only the other run's extent is used.
  if (run.Count() == 0) x = PaddedRange(other.Time().Min(), other.Time().Max());
  if (other.Count() == 0) x = PaddedRange(run.Time().Min(), run.Time().Max());
  figure.x = view.x ? *view.x : x;
  int index = 0;
  for (const auto& [series, name] : {std::pair<const RunSeries*, std::string>{&run, "this run"},
                                     std::pair<const RunSeries*, std::string>{&other, otherName}}) {
    if (dof >= 0 && dof < series->Outline().dofs)
      figure.curves.push_back(
          {name, CurveColour(index),
           DecimateInOrder(series->Time(), series->Values(quantity, dof), figure.x, view.width)});
    // Advances even when a run lacks the DOF, so the other run keeps its colour.
    ++index;
  }
  figure.y = view.y ? *view.y : CurvesRange(figure.curves);
  return figure;
}

PlotFigure RunComparison::DifferenceFigure(const std::vector<int>& dofs,
                                           const std::string& otherName, const FigureView& view,
                                           const ProjectUnits& units) const {
  PlotFigure figure;
  figure.title =
      std::string(SeriesFigures::QuantityName(quantity_)) + ": " + otherName + " less this run";
  figure.xLabel = "Time" + ProjectUnits::After(units.Time());
  figure.yLabel = "Difference" + ProjectUnits::After(SeriesFigures::QuantityUnit(quantity_, units));
  figure.x = view.x ? *view.x : PaddedRange(time_.Min(), time_.Max());
  // The colour follows the DOF and not its place in the selection, so it stays the same when other
  // DOFs are chosen.
  for (int dof : dofs)
    if (dof >= 0 && dof < Dofs())
      figure.curves.push_back({DofName(dof), CurveColour(dof),
                               DecimateInOrder(time_, Difference(dof), figure.x, view.width)});
  figure.y = view.y ? *view.y : CurvesRange(figure.curves);
  return figure;
}
