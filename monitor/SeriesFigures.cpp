/*
 * Turns the columns of a RunSeries into figure data: texts, axis ranges, curves, limit lines and
 * notes, with no drawing. In the plots over time or step the x range is settled first, because the
 * curves are thinned to it, and y is fitted last to the curves and limit lines. Hysteresis thins
 * by both ranges, so there the limit lines and both ranges come before the curve. A range fixed by
 * the view replaces the fitted one.
 */
#include "SeriesFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Decimation.h"
#include "project/SafetyLimits.h"

namespace {

PlotRange ColumnRange(const SeriesColumn& column) {
  return PaddedRange(column.Min(), column.Max());
}

// Widened to hold the figure's levels along one axis, so a limit is in sight when fitted.
void HoldLevels(const PlotFigure& figure, bool vertical, double& low, double& high) {
  for (const PlotLevel& level : figure.levels)
    if (level.vertical == vertical) {
      low = std::min(low, level.value);
      high = std::max(high, level.value);
    }
}

PlotRange FittedRange(const SeriesColumn& column, const PlotFigure& figure, bool vertical) {
  double low = column.Min(), high = column.Max();
  // The extent of a column without finite values is a placeholder. Infinities give way to whatever
  // level comes: a lone level at 3 gives 3 to 3, where the placeholder would have pulled the low
  // end to 1.
  if (low > high) {
    low = std::numeric_limits<double>::infinity();
    high = -low;
  }
  HoldLevels(figure, vertical, low, high);
  return PaddedRange(low, high);
}

// y fitted to the points shown and the levels, unless the view fixes it.
void FitY(PlotFigure& figure, const FigureView& view) {
  if (view.y) {
    figure.y = *view.y;
    return;
  }
  // Reads the points of the curves and not the series' columns, as only the points hold the values
  // as plotted, such as the logarithms in Corrections.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const PlotCurve& curve : figure.curves)
    for (const PlotPoint& p : curve.points) {
      if (!std::isfinite(p.y)) continue;
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
  HoldLevels(figure, false, low, high);
  figure.y = PaddedRange(low, high);
}

// A limit of plus and minus `limit`, where one is set.
void AddLimit(PlotFigure& figure, double limit, bool vertical, const std::string& name,
              uint32_t rgb) {
  // Leaving out a limit that is not finite also keeps it from stretching a fitted axis to
  // infinity.
  if (!std::isfinite(limit)) return;
  // Only the positive line carries the name, so the label appears once per pair.
  figure.levels.push_back({limit, vertical, name, rgb});
  figure.levels.push_back({-limit, vertical, "", rgb});
}

// The result points into `limits`, which has to outlive its use. Restoring force has no limit per
// DOF alone, as Hysteresis asks for force limits by substructure and DOF, so History draws none
// for it.
const SafetyLimits::PerDof* TargetLimits(const SafetyLimits& limits, Quantity quantity) {
  switch (quantity) {
    case Quantity::Displacement:
      return &limits.displacement;
    case Quantity::Velocity:
      return &limits.velocity;
    case Quantity::Acceleration:
      return &limits.acceleration;
    case Quantity::RestoringForce:
      return nullptr;
  }
  return nullptr;
}

// x - minus, value by value.
SeriesColumn Difference(const SeriesColumn& x, const SeriesColumn& minus) {
  SeriesColumn difference;
  // Ends with the shorter column, so each result has both of its operands.
  for (size_t j = 0; j < x.Size() && j < minus.Size(); ++j) difference.Append(x[j] - minus[j]);
  return difference;
}

// Zero and negative values have no place on a logarithmic axis. As NaN they are passed over by
// FitY, whereas the minus infinity of log10(0) marks no usable point either: 0.001 gives -3, 0
// gives NaN.
double Log10OfPositive(double value) {
  return value > 0.0 ? std::log10(value) : std::numeric_limits<double>::quiet_NaN();
}

std::string DofName(int dof) { return "DOF " + std::to_string(dof + 1); }

}  // namespace

const char* SeriesFigures::QuantityName(Quantity quantity) {
  switch (quantity) {
    case Quantity::Displacement:
      return "Displacement";
    case Quantity::Velocity:
      return "Velocity";
    case Quantity::Acceleration:
      return "Acceleration";
    case Quantity::RestoringForce:
      return "Restoring force";
  }
  return "";
}

std::string SeriesFigures::QuantityUnit(Quantity quantity, const ProjectUnits& units) {
  switch (quantity) {
    case Quantity::Displacement:
      return units.length;
    case Quantity::Velocity:
      return units.Velocity();
    case Quantity::Acceleration:
      return units.Acceleration();
    case Quantity::RestoringForce:
      return units.force;
  }
  return {};
}

PlotFigure SeriesFigures::History(const RunSeries& series, Quantity quantity,
                                  const std::vector<int>& dofs, const FigureView& view,
                                  const FigureSettings& settings) {
  PlotFigure figure;
  figure.title = QuantityName(quantity);
  figure.xLabel = "Time" + ProjectUnits::After(settings.units.Time());
  figure.yLabel =
      QuantityName(quantity) + ProjectUnits::After(QuantityUnit(quantity, settings.units));
  figure.x = view.x ? *view.x : ColumnRange(series.Time());
  const int n = series.Outline().dofs;
  const SafetyLimits::PerDof* limits =
      settings.limits ? TargetLimits(*settings.limits, quantity) : nullptr;
  for (int dof : dofs) {
    // Has to come before Values, which throws for a DOF the series does not hold.
    if (dof < 0 || dof >= n) continue;
    figure.curves.push_back(
        {DofName(dof), CurveColour(dof),
         DecimateInOrder(series.Time(), series.Values(quantity, dof), figure.x, view.width)});
    // At counts DOFs from 1, the indices here from 0.
    if (limits)
      AddLimit(figure, limits->At(dof + 1), false, DofName(dof) + " limit", CurveColour(dof));
  }
  FitY(figure, view);
  return figure;
}

PlotFigure SeriesFigures::Hysteresis(const RunSeries& series, int sub, int dof,
                                     const LoopAxis& axis, const FigureView& view,
                                     const FigureSettings& settings) {
  PlotFigure figure;
  // axis.dof and axis.minus count from 1, unlike sub and dof, and a minus of 0 means a plain
  // displacement. With dof 2 and minus 1 the axis shows the displacement at index 1 less that at
  // index 0.
  const bool deformation = axis.minus > 0;
  figure.title = "Sub-" + std::to_string(sub + 1) + " at " + DofName(dof) +
                 ": restoring force against " + (deformation ? "deformation " : "displacement ") +
                 axis.Name();
  figure.xLabel = (deformation ? "Deformation " : "Displacement ") + axis.Name() +
                  ProjectUnits::After(settings.units.length);
  figure.yLabel =
      "Force of Sub-" + std::to_string(sub + 1) + ProjectUnits::After(settings.units.force);
  const int n = series.Outline().dofs;
  // Indices out of range end here, before the column lookups that would throw, with a figure that
  // has its title and labels but no curve.
  if (dof < 0 || dof >= n || sub < 0 || sub >= series.Outline().substructures || axis.dof < 1 ||
      axis.dof > n || axis.minus > n)
    return figure;
  const SeriesColumn& displacement = series.Values(Quantity::Displacement, axis.dof - 1);
  const SeriesColumn difference =
      deformation ? Difference(displacement, series.Values(Quantity::Displacement, axis.minus - 1))
                  : SeriesColumn();
  // Refers to the local difference or to the series' own column, so a plain displacement is not
  // copied.
  const SeriesColumn& d = deformation ? difference : displacement;
  const SeriesColumn& f = series.SubForce(sub, dof);
  if (settings.limits) {
    AddLimit(figure, settings.limits->Force(sub + 1, dof + 1), false, "force limit", 0xc00000);
    // The limit applies to the displacement of one DOF, so it says nothing about a difference of
    // two.
    if (!deformation)
      AddLimit(figure, settings.limits->displacement.At(axis.dof), true, "limit", 0xc00000);
  }
  // The limit lines are already in the figure, so both fitted ranges take them in.
  figure.x = view.x ? *view.x : FittedRange(d, figure, true);
  figure.y = view.y ? *view.y : FittedRange(f, figure, false);
  // A loop runs back and forth along x, so the thinning for ascending x used by the other figures
  // does not suit it.
  figure.curves.push_back({"Sub-" + std::to_string(sub + 1), CurveColour(sub),
                           DecimateAnyOrder(d, f, figure.x, figure.y, view.width, view.height)});
  // Size is tested before the last index is formed, since 0 - 1 would wrap around. A last value
  // that is not finite gives no marker.
  if (d.Size() > 0 && f.Size() > 0 && std::isfinite(d[d.Size() - 1]) &&
      std::isfinite(f[f.Size() - 1]))
    figure.marker = PlotPoint{d[d.Size() - 1], f[f.Size() - 1]};
  return figure;
}

PlotFigure SeriesFigures::ExchangesPerStep(const RunSeries& series, const FigureView& view) {
  PlotFigure figure;
  figure.title = "Exchanges per step";
  figure.xLabel = "Step";
  figure.yLabel = "Exchanges";
  figure.yTicks = TickKind::Whole;
  figure.x = view.x ? *view.x : ColumnRange(series.Step());
  figure.curves.push_back(
      {"Exchanges", CurveColour(0),
       DecimateInOrder(series.Step(), series.StepExchanges(), figure.x, view.width)});
  FitY(figure, view);
  // A fitted axis reaches down to 0 so that the counts compare by their height; a range the view
  // fixed is left alone.
  if (!view.y) figure.y.min = std::min(figure.y.min, 0.0);
  return figure;
}

PlotFigure SeriesFigures::Corrections(const RunSeries& series, const FigureView& view,
                                      const FigureSettings& settings) {
  PlotFigure figure;
  figure.title = "Converged correction of each step";
  figure.xLabel = "Step";
  figure.yLabel = "|correction|";
  figure.yTicks = TickKind::Decade;
  figure.x = view.x ? *view.x : ColumnRange(series.Step());
  // Tested before HasCorrections, as a series read from result files can meet both conditions, and
  // here there was no correction to record in the first place.
  if (series.OneTargetPerStep()) {
    figure.title =
        "No corrections: " + series.Outline().algorithm + " sends one target vector per step";
    figure.note = "No step is corrected, so there is no correction to plot.";
    return figure;
  }
  if (!series.HasCorrections()) {
    figure.note = "The corrections are not recorded in the result files.";
    return figure;
  }
  figure.curves.push_back(
      {"Converged correction", CurveColour(1),
       DecimateInOrder(series.Step(), series.Correction(), figure.x, view.width, Log10OfPositive)});
  // Without project limits the default tolerance is drawn.
  const double tolerance =
      settings.limits ? settings.limits->Tolerance() : SafetyLimits::kDefaultTolerance;
  char name[48];
  std::snprintf(name, sizeof name, "tolerance %g", tolerance);
  // The curve holds logarithms, so the line has to be placed at the logarithm too: a tolerance of
  // 0.001 lies at -3, while its label shows the plain value.
  figure.levels.push_back({std::log10(tolerance), false, name, 0x2ca02c});
  FitY(figure, view);
  return figure;
}
