#include "PlotFigure.h"

#include <cmath>
#include <cstdio>

uint32_t CurveColour(int index) {
  static constexpr uint32_t kColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0x9467bd,
                                          0xff7f0e, 0x17becf, 0x8c564b, 0xe377c2};
  return kColours[static_cast<unsigned>(index) % (sizeof kColours / sizeof kColours[0])];
}

std::vector<double> NiceTicks(const PlotRange& range, int count) {
  std::vector<double> ticks;
  const double span = range.Span();
  if (!(span > 0.0) || !std::isfinite(span) || count < 1) return ticks;
  const double raw = span / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  for (double t = std::ceil(range.min / step) * step; t <= range.max + step * 1e-9; t += step)
    ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
  return ticks;
}

std::string TickLabel(double value, bool logY) {
  char text[32];
  if (logY) {
    std::snprintf(text, sizeof text, "1e%g", std::round(value));
  } else {
    const double magnitude = std::fabs(value);
    if (magnitude != 0.0 && (magnitude >= 1e6 || magnitude < 1e-3))
      std::snprintf(text, sizeof text, "%.3g", value);
    else
      std::snprintf(text, sizeof text, "%.6g", value);
  }
  return text;
}

PlotRange PaddedRange(double low, double high) {
  if (!(low <= high)) return {0.0, 1.0};
  if (low == high) {
    const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    return {low - half, high + half};
  }
  const double room = (high - low) * 0.05;
  return {low - room, high + room};
}
