/*
 * Supplies what a plot needs around its curves: a colour for each curve, labelled axis ticks at
 * round values, and a range that leaves room beside the data. The functions keep no state between
 * calls.
 */
#include "PlotFigure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

uint32_t CurveColour(int index) {
  static constexpr uint32_t kColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0x9467bd,
                                          0xff7f0e, 0x17becf, 0x8c564b, 0xe377c2};
  // The index wraps, so curve 8 has the colour of curve 0; the unsigned cast keeps a negative
  // index within the table.
  return kColours[static_cast<unsigned>(index) % (sizeof kColours / sizeof kColours[0])];
}

namespace {

// value with four significant digits in exponent form, without the mantissa's trailing zeros
// (4e-04, 1.25e-04), so a label fits beside the axis.
std::string ShortExponentForm(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3e", value);
  const std::string label = text;
  const size_t exponent = label.find('e');
  // For 4.000e-04 the end moves back over the zeros and then the point, leaving 4 to be joined
  // with e-04.
  size_t end = exponent;
  while (label[end - 1] == '0') --end;
  if (label[end - 1] == '.') --end;
  return label.substr(0, end) + label.substr(exponent);
}

}  // namespace

std::vector<AxisTick> AxisTicks(const PlotRange& range, int count, bool log) {
  std::vector<AxisTick> ticks;
  const double span = range.Span();
  if (!(span > 0.0) || !std::isfinite(span) || count < 1) return ticks;
  const double raw = span / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  // Rounds the raw spacing up to a round step: a span of 7 with count 5 gives raw 1.4 and
  // magnitude 1, so the step becomes 2.
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  // A logarithmic axis is ticked at whole decades, which its labels 1eN name exactly.
  if (log) step = std::max(std::ceil(step), 1.0);
  // Decimals that tell neighbouring ticks apart.
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) +
                                      (std::fmod(step / magnitude, 1.0) != 0.0 ? 1 : 0),
                                  0, 12);
  // Starts at the first multiple of step inside the range; the small allowance keeps a last tick
  // that rounding has pushed just past the maximum.
  for (double t = std::ceil(range.min / step) * step; t <= range.max + step * 1e-9; t += step) {
    // Repeated addition can leave a tiny remainder where the zero tick belongs, which would
    // otherwise get an exponent label.
    const double value = std::fabs(t) < step * 1e-9 ? 0.0 : t;
    char text[48];
    const double size = std::fabs(value);
    if (log)
      std::snprintf(text, sizeof text, "1e%g", std::round(value));
    else if (size != 0.0 && (size >= 1e6 || size < 1e-3))
      std::snprintf(text, sizeof text, "%s", ShortExponentForm(value).c_str());
    else if (size == 0.0 && step < 1e-3)
      std::snprintf(text, sizeof text, "0");  // among exponent labels
    else
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
    ticks.push_back({value, text});
  }
  return ticks;
}

PlotRange PaddedRange(double low, double high) {
  // Reversed limits fail this comparison, and so does NaN in either one; both cases give the range
  // 0 to 1.
  if (!(low <= high)) return {0.0, 1.0};
  if (low == high) {
    // Equal limits would have no span, so 50 becomes 45 to 55, and 0, where a tenth would still be
    // nothing, becomes -1 to 1.
    const double half = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
    return {low - half, high + half};
  }
  // A twentieth of the span is added at each end: 0 to 10 becomes -0.5 to 10.5.
  const double room = (high - low) * 0.05;
  return {low - room, high + room};
}
