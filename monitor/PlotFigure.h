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

// How an axis is ticked: at round values, at whole numbers (counts), or at whole decades of an
// axis that holds log10 of the values (labelled 1eN).
enum class TickKind { Decimal, Whole, Decade };

struct PlotCurve {
  std::string name;
  uint32_t rgb = 0;               // 0xRRGGBB
  std::vector<PlotPoint> points;  // already reduced to what the plot area can show
};

// A limit or a tolerance drawn across the plot as a dashed line: at y = value, or at x = value
// when `vertical`.
struct PlotLevel {
  double value = 0.0;
  bool vertical = false;
  std::string name;
  uint32_t rgb = 0xc00000;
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
  TickKind yTicks = TickKind::Decimal;
  std::vector<PlotLevel> levels;
  // Said instead of an empty frame when the data cannot give the plot (what the files lack).
  std::string note;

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
// Round values covering the range, at most `count` + 1 of them, labelled with the digits their
// spacing needs (exponent form for very large or small values). A range whose ticks would not be
// distinct doubles gets none.
std::vector<AxisTick> AxisTicks(const PlotRange& range, int count,
                                TickKind kind = TickKind::Decimal);

// The least of 1, 2, 2.5 and 5 times a power of ten that is not below `raw` (> 0).
double RoundStep(double raw);

// A range holding [low, high] with a little room; a flat or empty one gets a span of its own, and
// so does one too narrow against its magnitude to tell its ticks apart (10 +- 1e-15). Values
// beyond +-1e307 are cut off, so the span stays finite.
PlotRange PaddedRange(double low, double high);

// A range made by zooming or panning, held where a plot can draw and tick it: finite, and at
// least a billionth of its magnitude wide (widened about its centre).
PlotRange DrawableRange(const PlotRange& range);

// A pixel coordinate held where a raster engine or an SVG viewer still copes with it
// (+-1e6 pixels; NaN at the low end).
double HeldOnSurface(double pixel);
