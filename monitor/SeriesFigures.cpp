#include "SeriesFigures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Decimation.h"

namespace {

PlotRange ColumnRange(const SeriesColumn& column) {
  return PaddedRange(column.Min(), column.Max());
}

// y fitted to the points shown, unless the view fixes it.
void FitY(PlotFigure& figure, const FigureView& view) {
  if (view.y) {
    figure.y = *view.y;
    return;
  }
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const PlotCurve& curve : figure.curves)
    for (const PlotPoint& p : curve.points) {
      if (!std::isfinite(p.y)) continue;
      low = std::min(low, p.y);
      high = std::max(high, p.y);
    }
  figure.y = PaddedRange(low, high);
}

double Log10OfPositive(double value) {
  return value > 0.0 ? std::log10(value) : std::numeric_limits<double>::quiet_NaN();
}

std::string DofName(int dof) { return "DOF " + std::to_string(dof + 1); }

}  // namespace

const char* SeriesFigures::QuantityName(Quantity quantity) {
  switch (quantity) {
    case Quantity::Displacement: return "Displacement";
    case Quantity::Velocity: return "Velocity";
    case Quantity::Acceleration: return "Acceleration";
    case Quantity::RestoringForce: return "Restoring force";
  }
  return "";
}

PlotFigure SeriesFigures::History(const RunSeries& series, Quantity quantity,
                                  const std::vector<int>& dofs, const FigureView& view) {
  PlotFigure figure;
  figure.title = QuantityName(quantity);
  figure.xLabel = "Time (s)";
  figure.yLabel = QuantityName(quantity);
  figure.x = view.x ? *view.x : ColumnRange(series.Time());
  const int n = series.Outline().dofs;
  for (int dof : dofs) {
    if (dof < 0 || dof >= n) continue;
    figure.curves.push_back({DofName(dof), CurveColour(dof),
                             DecimateInOrder(series.Time(), series.Values(quantity, dof),
                                             figure.x, view.width)});
  }
  FitY(figure, view);
  return figure;
}

PlotFigure SeriesFigures::Hysteresis(const RunSeries& series, int sub, int dof,
                                     const FigureView& view) {
  PlotFigure figure;
  figure.title = "Sub-" + std::to_string(sub + 1) + " at " + DofName(dof) +
                 ": restoring force against displacement";
  figure.xLabel = "Displacement, " + DofName(dof);
  figure.yLabel = "Force of Sub-" + std::to_string(sub + 1);
  if (dof < 0 || dof >= series.Outline().dofs || sub < 0 ||
      sub >= series.Outline().substructures)
    return figure;
  const SeriesColumn& d = series.Values(Quantity::Displacement, dof);
  const SeriesColumn& f = series.SubForce(sub, dof);
  figure.x = view.x ? *view.x : ColumnRange(d);
  figure.y = view.y ? *view.y : ColumnRange(f);
  figure.curves.push_back({"Sub-" + std::to_string(sub + 1), CurveColour(sub),
                           DecimateAnyOrder(d, f, figure.x, figure.y, view.width, view.height)});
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
  figure.curves.push_back({"Exchanges", CurveColour(0),
                           DecimateInOrder(series.Step(), series.StepExchanges(), figure.x,
                                           view.width)});
  FitY(figure, view);
  if (!view.y) figure.y.min = std::min(figure.y.min, 0.0);
  return figure;
}

PlotFigure SeriesFigures::Corrections(const RunSeries& series, const FigureView& view) {
  PlotFigure figure;
  figure.title = "Largest correction of each step";
  figure.xLabel = "Step";
  figure.yLabel = "|correction|";
  figure.yTicks = TickKind::Decade;
  figure.x = view.x ? *view.x : ColumnRange(series.Step());
  if (series.OneTargetPerStep())
    figure.title = "No corrections: " + series.Outline().algorithm + " sends one target vector per step";
  else if (series.HasCorrections())
    figure.curves.push_back({"Largest correction", CurveColour(1),
                             DecimateInOrder(series.Step(), series.LargestCorrection(), figure.x,
                                             view.width, Log10OfPositive)});
  FitY(figure, view);
  return figure;
}
