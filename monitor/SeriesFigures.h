#pragma once

#include <optional>
#include <vector>

#include "LoopAxis.h"
#include "PlotFigure.h"
#include "RunSeries.h"
#include "project/ProjectUnits.h"

class SafetyLimits;

// The part of a figure a view shows: ranges the user zoomed to (none: fit the data) and the size
// of its plot area in pixels, which bounds the points kept.
struct FigureView {
  std::optional<PlotRange> x, y;
  int width = 600;
  int height = 300;
};

// What a figure says besides the series: the project's units on its axes, and the limits in
// force as lines (none for results that are not the current project's).
struct FigureSettings {
  ProjectUnits units;
  const SafetyLimits* limits = nullptr;
};

// The monitor's plots of a series, for the window and for the report alike.
namespace SeriesFigures {
// Committed values of the chosen DOFs (0-based) against time.
// The displacement, velocity and acceleration limits of the DOFs are drawn.
PlotFigure History(const RunSeries& series, Quantity quantity, const std::vector<int>& dofs,
                   const FigureView& view, const FigureSettings& settings = {});
// Substructure `sub`'s force at DOF `dof` (both 0-based) against `axis` (a DOF's displacement
// or a deformation), the last committed point marked; the force limit and, against a single
// DOF, its displacement limit drawn.
PlotFigure Hysteresis(const RunSeries& series, int sub, int dof, const LoopAxis& axis,
                      const FigureView& view, const FigureSettings& settings = {});
// Exchanges each committed step needed.
PlotFigure ExchangesPerStep(const RunSeries& series, const FigureView& view);
// The converged (last) correction of each step against the tolerance in force, on a
// logarithmic axis; where the series holds none (result files) or the algorithm corrects no
// step, the figure says so.
PlotFigure Corrections(const RunSeries& series, const FigureView& view,
                       const FigureSettings& settings = {});
// The unit of a quantity in `units`; empty when not set.
std::string QuantityUnit(Quantity quantity, const ProjectUnits& units);

const char* QuantityName(Quantity quantity);
}  // namespace SeriesFigures
