#pragma once

#include <string>
#include <vector>

#include "PlotFigure.h"
#include "RunSeries.h"
#include "SeriesFigures.h"

// Two runs of a test side by side, one quantity at a time: the other run's value less this
// run's at every step both committed (matched by step number), per DOF, and where that
// difference is largest. Runs of different DOF counts are compared over the DOFs both have.
class RunComparison {
 public:
  struct Largest {
    double difference = 0.0;  // other - this, the value of largest magnitude
    int step = 0;             // where it is; 0 when no step was compared
  };

  RunComparison(const RunSeries& run, const RunSeries& other, Quantity quantity);

  int Dofs() const { return static_cast<int>(differences_.size()); }
  // Steps both runs committed.
  size_t Steps() const { return time_.Size(); }
  const Largest& LargestAt(int dof) const { return largest_[static_cast<size_t>(dof)]; }
  const SeriesColumn& Difference(int dof) const { return differences_[static_cast<size_t>(dof)]; }

  // The quantity of one DOF (0-based) of both runs against time, this run first; the axes in
  // `units`.
  static PlotFigure Overlay(const RunSeries& run, const RunSeries& other, Quantity quantity,
                            int dof, const std::string& otherName, const FigureView& view,
                            const ProjectUnits& units);
  // The difference (other - this) of the chosen DOFs against time.
  PlotFigure DifferenceFigure(const std::vector<int>& dofs, const std::string& otherName,
                              const FigureView& view, const ProjectUnits& units) const;

 private:
  Quantity quantity_;
  SeriesColumn time_;
  std::vector<SeriesColumn> differences_;
  std::vector<Largest> largest_;
};
