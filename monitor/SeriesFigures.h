#pragma once

#include <optional>
#include <vector>

#include "PlotFigure.h"
#include "RunSeries.h"

// The part of a figure a view shows: ranges the user zoomed to (none: fit the data) and the size
// of its plot area in pixels, which bounds the points kept.
struct FigureView {
  std::optional<PlotRange> x, y;
  int width = 600;
  int height = 300;
};

// The monitor's plots of a series, for the window and for the report alike.
namespace SeriesFigures {
// Committed values of the chosen DOFs (0-based) against time.
PlotFigure History(const RunSeries& series, Quantity quantity, const std::vector<int>& dofs,
                   const FigureView& view);
// Substructure `sub`'s force at DOF `dof` (both 0-based) against the DOF's displacement, the
// last committed point marked.
PlotFigure Hysteresis(const RunSeries& series, int sub, int dof, const FigureView& view);
// Exchanges each committed step needed.
PlotFigure ExchangesPerStep(const RunSeries& series, const FigureView& view);
// The largest correction of each step, on a logarithmic axis; empty where the series holds none
// or the algorithm corrects no step (its title says so).
PlotFigure Corrections(const RunSeries& series, const FigureView& view);

const char* QuantityName(Quantity quantity);
}  // namespace SeriesFigures
