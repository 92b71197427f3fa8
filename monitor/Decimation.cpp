#include "Decimation.h"

#include <algorithm>
#include <cmath>

std::vector<PlotPoint> DecimateInOrder(const SeriesColumn& x, const SeriesColumn& y,
                                       const PlotRange& xRange, int width,
                                       double (*transform)(double)) {
  std::vector<PlotPoint> out;
  const size_t count = std::min(x.Size(), y.Size());
  if (count == 0 || width < 1 || !(xRange.Span() > 0.0)) return out;
  const std::deque<double>& xs = x.Values();
  const auto first = std::lower_bound(xs.begin(), xs.begin() + count, xRange.min);
  const auto last = std::upper_bound(first, xs.begin() + count, xRange.max);
  size_t begin = static_cast<size_t>(first - xs.begin());
  size_t end = static_cast<size_t>(last - xs.begin());
  // One point beyond each end, so the curve runs to the frame.
  if (begin > 0) --begin;
  if (end < count) ++end;

  auto valueAt = [&](size_t i) { return transform ? transform(y[i]) : y[i]; };
  const double scale = width / xRange.Span();
  // Columns as doubles: a point far beyond the range has no column a long could hold.
  auto columnOf = [&](size_t i) { return std::floor((xs[i] - xRange.min) * scale); };
  size_t i = begin;
  while (i < end) {
    const double column = columnOf(i);
    size_t lowest = i, highest = i, j = i;
    size_t lastFinite = i;
    // Every pass takes point i at least, whatever its column (NaN equals nothing).
    for (; j < end && (j == i || columnOf(j) == column); ++j) {
      const double value = valueAt(j);
      if (!std::isfinite(value)) continue;
      if (!std::isfinite(valueAt(lowest)) || value < valueAt(lowest)) lowest = j;
      if (!std::isfinite(valueAt(highest)) || value > valueAt(highest)) highest = j;
      lastFinite = j;
    }
    size_t keep[4] = {i, lowest, highest, lastFinite};
    std::sort(keep, keep + 4);
    for (size_t k = 0; k < 4; ++k) {
      if (k > 0 && keep[k] == keep[k - 1]) continue;
      const double value = valueAt(keep[k]);
      if (std::isfinite(value)) out.push_back({xs[keep[k]], value});
    }
    i = j;
  }
  return out;
}

std::vector<PlotPoint> DecimateAnyOrder(const SeriesColumn& x, const SeriesColumn& y,
                                        const PlotRange& xRange, const PlotRange& yRange, int width,
                                        int height) {
  std::vector<PlotPoint> out;
  const size_t count = std::min(x.Size(), y.Size());
  if (count == 0 || !(xRange.Span() > 0.0) || !(yRange.Span() > 0.0)) return out;
  const double sx = std::max(width, 1) / xRange.Span();
  const double sy = std::max(height, 1) / yRange.Span();
  double lastX = 0.0, lastY = 0.0;
  for (size_t i = 0; i < count; ++i) {
    // A value that is not a number or infinite has no place on the plot.
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
    const double px = x[i] * sx, py = y[i] * sy;
    if (!out.empty() && i + 1 < count && std::fabs(px - lastX) < 1.0 && std::fabs(py - lastY) < 1.0)
      continue;
    out.push_back({x[i], y[i]});
    lastX = px;
    lastY = py;
  }
  // A loop that jumps across the plot at every step keeps every point, each a long line to draw:
  // beyond kMostLoopPoints the kept points are thinned evenly, the last one kept.
  if (out.size() > kMostLoopPoints) {
    const size_t every = (out.size() + kMostLoopPoints - 1) / kMostLoopPoints;
    std::vector<PlotPoint> thinned;
    thinned.reserve(kMostLoopPoints + 1);
    for (size_t i = 0; i < out.size(); i += every) thinned.push_back(out[i]);
    if ((out.size() - 1) % every != 0) thinned.push_back(out.back());
    out = std::move(thinned);
  }
  return out;
}
