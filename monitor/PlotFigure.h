#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
};

struct PlotRange {
  double min = 0.0;
  double max = 1.0;
  double Span() const { return max - min; }
};

struct PlotCurve {
  std::string name;
  uint32_t rgb = 0;  // 0xRRGGBB
  std::vector<PlotPoint> points;  // already reduced to what the plot area can show
};

// One plot as both the monitor's widget and the report's SVG draw it: the same frame, ticks,
// curves and marker, so a saved picture is what the window showed.
struct PlotFigure {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  PlotRange x, y;
  std::vector<PlotCurve> curves;
  std::optional<PlotPoint> marker;  // the current point
  bool logY = false;                // y holds log10 of the values

  // Margins of the plot area inside the picture, in pixels.
  static constexpr int kLeft = 72;
  static constexpr int kRight = 14;
  static constexpr int kTop = 26;
  static constexpr int kBottom = 40;
};

// Curve colours by index, distinguishable on white.
uint32_t CurveColour(int index);

struct AxisTick {
  double value;
  std::string label;
};
// Round values covering the range, about `count` of them, labelled with the digits their spacing
// needs (exponent form for very large or small values); `log` labels v as 10^v.
std::vector<AxisTick> AxisTicks(const PlotRange& range, int count, bool log = false);

// A range holding [low, high] with a little room; a flat or empty one gets a span of its own.
PlotRange PaddedRange(double low, double high);
