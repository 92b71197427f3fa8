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

// value in exponent form with the digits that tell it from a neighbour `step` away, at least four
// significant, without the mantissa's trailing zeros (4e-04, 1.25e-04), so a label fits beside
// the axis.
std::string ShortExponentForm(double value, double step, bool fractional) {
  const double digits = std::floor(std::log10(std::fabs(value))) - std::floor(std::log10(step)) +
                        (fractional ? 1 : 0);
  char text[48];
  std::snprintf(text, sizeof text, "%.*e", static_cast<int>(std::clamp(digits, 3.0, 16.0)), value);
  const std::string label = text;
  const size_t exponent = label.find('e');
  size_t end = exponent;
  while (label[end - 1] == '0') --end;
  if (label[end - 1] == '.') --end;
  return label.substr(0, end) + label.substr(exponent);
}

}  // namespace

double RoundStep(double raw) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  for (double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  return step;
}

std::vector<AxisTick> AxisTicks(const PlotRange& range, int count, TickKind kind) {
  std::vector<AxisTick> ticks;
  const double span = range.Span();
  if (!(span > 0.0) || !std::isfinite(span) || count < 1) return ticks;
  const double raw = span / count;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = RoundStep(raw);
  // Counts are ticked at whole numbers, a logarithmic axis at whole decades, which its labels
  // 1eN name exactly.
  if (kind != TickKind::Decimal) step = std::max(std::ceil(step), 1.0);
  // Decimals that tell neighbouring ticks apart.
  const bool fractional = std::fmod(step / magnitude, 1.0) != 0.0;  // 2.5 x 10^n
  const int decimals = std::clamp(
      static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) + (fractional ? 1 : 0), 0, 12);
  // Ticks by their index: a step below the spacing of the range's doubles could not advance a
  // sum, and there are at most count + 1 of them.
  const double first = std::ceil(range.min / step);
  const double last = std::floor((range.max + step * 1e-9) / step);
  if (!(last >= first && last - first <= count + 1) || !((first + 1.0) * step > first * step))
    return ticks;
  const int n = static_cast<int>(last - first) + 1;
  for (int i = 0; i < n; ++i) {
    const double t = (first + i) * step;
    const double value = std::fabs(t) < step * 1e-9 ? 0.0 : t;
    char text[48];
    const double size = std::fabs(value);
    if (kind == TickKind::Decade)
      std::snprintf(text, sizeof text, "1e%g", std::round(value));
    else if (size != 0.0 && (size >= 1e6 || size < 1e-3))
      std::snprintf(text, sizeof text, "%s", ShortExponentForm(value, step, fractional).c_str());
    else if (size == 0.0 && step < 1e-3)
      std::snprintf(text, sizeof text, "0");  // among exponent labels
    else
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
    ticks.push_back({value, text});
  }
  return ticks;
}

namespace {

// Beyond this a plot's span could overflow.
constexpr double kLargest = 1e307;
// Narrower than this part of its magnitude, or than kSmallest, a range's ticks would not be
// distinct doubles.
constexpr double kNarrowest = 1e-9;
constexpr double kSmallest = 1e-300;

bool TooNarrow(double low, double high) {
  const double magnitude = std::max(std::fabs(low), std::fabs(high));
  return !(high - low >= magnitude * kNarrowest) || !(high - low >= kSmallest);
}

}  // namespace

PlotRange PaddedRange(double low, double high) {
  if (!(low <= high)) return {0.0, 1.0};
  low = std::clamp(low, -kLargest, kLargest);
  high = std::clamp(high, -kLargest, kLargest);
  if (TooNarrow(low, high)) {
    // Flat to within rounding: shown as a flat series, its value in the middle.
    const double centre = low / 2 + high / 2;
    double half = std::fabs(centre) * 0.1;
    if (!(half >= kSmallest)) half = 1.0;
    return {centre - half, centre + half};
  }
  const double room = (high - low) * 0.05;
  return {low - room, high + room};
}

PlotRange DrawableRange(const PlotRange& range) {
  if (!(range.min <= range.max)) return {0.0, 1.0};
  PlotRange held{std::clamp(range.min, -kLargest, kLargest),
                 std::clamp(range.max, -kLargest, kLargest)};
  if (!TooNarrow(held.min, held.max)) return held;
  const double centre = held.min / 2 + held.max / 2;
  const double half = std::max(std::fabs(centre) * kNarrowest, kSmallest);
  return {centre - half, centre + half};
}

double HeldOnSurface(double pixel) {
  constexpr double kLimit = 1.0e6;
  if (!(pixel > -kLimit)) return -kLimit;
  if (!(pixel < kLimit)) return kLimit;
  return pixel;
}
