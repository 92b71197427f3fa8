#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "monitor/Decimation.h"
#include "monitor/PlotFigure.h"
#include "monitor/ResultFolder.h"
#include "monitor/RunComparison.h"
#include "monitor/RunSeries.h"
#include "monitor/SeriesFigures.h"
#include "monitor/SvgPlot.h"
#include "monitor/TestReport.h"
#include "project/ProjectModel.h"
#include "tests/support/TempFolder.h"

namespace {

// One result row per exchange of a one-DOF, one-substructure test: step, TotalStep, value.
struct Exchange {
  int step;
  int total;
  double value;
};

std::string Rows(const std::vector<Exchange>& exchanges, int valuesPerRow) {
  std::string text;
  for (const Exchange& e : exchanges) {
    char row[96];
    std::snprintf(row, sizeof row, "%d\t%d\t%f\t", e.step, e.total, e.step * 0.01);
    text += row;
    for (int v = 0; v < valuesPerRow; ++v) {
      std::snprintf(row, sizeof row, "%f\t", e.value * (v + 1));
      text += row;
    }
    text += "\n";
  }
  return text;
}

// The four result files; `partial` is appended without a line break, as a row being written.
void WriteResults(const TempFolder& folder, const std::vector<Exchange>& exchanges,
                  const std::string& partial = {}) {
  const char* names[] = {"Displacemnet", "Velocity", "Acceleration"};
  for (const char* name : names)
    WriteBytes(
        folder / (std::string(name) + ".txt"),
        "Step\tTotalStep\tTime\t" + std::string(name) + "-1\t\n" + Rows(exchanges, 1) + partial);
  WriteBytes(folder / "RestoreForce.txt",
             "Step\tTotalStep\tTime\tRestoreForce-1\tSub-1-RF-1\t\n" + Rows(exchanges, 2));
}

TEST(ResultFolderTest, TakesTheLastExchangeOfEachStepWithoutTheDynamicStartRow) {
  TempFolder folder;
  // The dynamic coordinator: the start of step 1 in the result and commit files, two exchanges
  // of step 1, one of step 2, and step 3 being written.
  const std::vector<Exchange> exchanges = {{1, 1, 0.0}, {1, 2, 0.5}, {1, 3, 0.25}, {2, 4, 1.0}};
  WriteResults(folder, exchanges, "3\t5\t0.030000\t2.0");
  WriteBytes(folder / "CommitDisplacemnet.txt",
             "Step\tTotalStep\tTime\tCommitDisplacemnet-1\t\n" + Rows({{1, 1, 0.0}}, 1));
  WriteBytes(folder / "frame.crd", "*Pelvaro\r\n**Intergration\r\n*Steps\r\n3\r\n");

  RunSeries series;
  ASSERT_EQ(ResultFolder::Read(folder.Path().string(), series), "");
  EXPECT_FALSE(series.Outline().boundary);
  EXPECT_EQ(series.Outline().steps, 3);
  ASSERT_EQ(series.Count(), 2u);
  EXPECT_EQ(series.Step()[0], 1.0);
  EXPECT_EQ(series.StepExchanges()[0], 2.0);
  EXPECT_EQ(series.TotalExchanges()[0], 3.0);
  EXPECT_EQ(series.Values(Quantity::Displacement, 0)[0], 0.25);
  EXPECT_EQ(series.Step()[1], 2.0);
  EXPECT_EQ(series.StepExchanges()[1], 1.0);
  EXPECT_EQ(series.Values(Quantity::RestoringForce, 0)[1], 1.0);
  EXPECT_EQ(series.SubForce(0, 0)[1], 2.0);
  EXPECT_FALSE(series.HasCorrections());
}

// AlphaOS writes every step once, the same row to the result and the commit files, and no
// start: no row is a start row, no step was corrected, and the figures and the report say so.
TEST(ResultFolderTest, KeepsEveryStepOfAnAlgorithmOfOneTargetPerStep) {
  TempFolder folder;
  const std::vector<Exchange> steps = {{1, 1, 0.5}, {2, 2, 1.0}, {3, 3, 0.75}};
  WriteResults(folder, steps);
  WriteBytes(folder / "CommitDisplacemnet.txt",
             "Step\tTotalStep\tTime\tCommitDisplacemnet-1\t\n" + Rows(steps, 1));
  WriteBytes(
      folder / "frame.crd",
      "*Pelvaro\r\n**Intergration\r\n*IntergrationAlgorithm\r\nExplicit,AlphaOS,-0.050000\r\n"
      "*Interval\r\n0.010000\r\n*Steps\r\n3\r\n");

  RunSeries series;
  ASSERT_EQ(ResultFolder::Read(folder.Path().string(), series), "");
  EXPECT_EQ(series.Outline().algorithm, "AlphaOS");
  EXPECT_EQ(series.Outline().steps, 3);
  EXPECT_TRUE(series.OneTargetPerStep());
  ASSERT_EQ(series.Count(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(series.Step()[i], static_cast<double>(i + 1));
    EXPECT_EQ(series.StepExchanges()[i], 1.0);
  }
  EXPECT_EQ(series.Values(Quantity::Displacement, 0)[0], 0.5);

  const PlotFigure corrections = SeriesFigures::Corrections(series, FigureView{});
  EXPECT_EQ(corrections.title, "No corrections: AlphaOS sends one target vector per step");
  EXPECT_TRUE(corrections.curves.empty());
  ProjectModel model;
  model.SetIntegration({0, "AlphaOS", Vector(1, -0.05)});
  const std::string report =
      TestReport::Html(series, {"Pelvaro", &model, folder.Path().string(), {}, {}});
  EXPECT_NE(report.find("<td>AlphaOS (-0.05), one target vector per step</td>"), std::string::npos);
  EXPECT_NE(report.find("AlphaOS sends one target vector per step: no step was corrected."),
            std::string::npos);
}

TEST(ResultFolderTest, CountsEveryRowOfTheBoundaryCoordinator) {
  TempFolder folder;
  // No commit files, and a predict counted in TotalStep before each step's first exchange.
  WriteResults(folder, {{1, 2, 0.5}, {1, 3, 0.25}, {2, 5, 1.0}});
  WriteBytes(folder / "springs.crd", "*Zivudideduz\r\n*Steps\r\n10\r\n");

  RunSeries series;
  ASSERT_EQ(ResultFolder::Read(folder.Path().string(), series), "");
  EXPECT_TRUE(series.Outline().boundary);
  EXPECT_EQ(series.Outline().steps, 10);
  ASSERT_EQ(series.Count(), 2u);
  EXPECT_EQ(series.StepExchanges()[0], 2.0);
  EXPECT_EQ(series.StepExchanges()[1], 1.0);
  EXPECT_EQ(series.Values(Quantity::Velocity, 0)[0], 0.25);
}

TEST(ResultFolderTest, SaysWhatIsWrongWithAFolder) {
  TempFolder folder;
  RunSeries series;
  EXPECT_NE(ResultFolder::Read(folder.Path().string(), series).find("Displacemnet.txt is missing"),
            std::string::npos);
  WriteResults(folder, {{1, 1, 0.0}});
  WriteBytes(folder / "Velocity.txt", "Step\tTotalStep\tTime\tVelocity-1\t\n1\t1\tx\t0.0\t\n");
  EXPECT_NE(ResultFolder::Read(folder.Path().string(), series).find("Velocity.txt"),
            std::string::npos);
}

// 100 000 committed steps at zero with one spike up and one down.
struct Spikes {
  SeriesColumn x, y;
  Spikes() {
    for (int i = 0; i < 100000; ++i) {
      x.Append(i);
      y.Append(i == 54321 ? 7.0 : i == 77777 ? -3.0 : 0.0);
    }
  }
};

bool Holds(const std::vector<PlotPoint>& points, double x, double y) {
  for (const PlotPoint& p : points)
    if (p.x == x && p.y == y) return true;
  return false;
}

// Two runs are compared at the steps both committed, matched by step number: a run that stopped
// early and one read from a folder that lacks a step are compared where they meet, and the
// largest difference keeps its sign and step.
TEST(RunComparisonTest, ComparesTheStepsBothRunsCommitted) {
  TempFolder first, second;
  WriteResults(first, {{1, 1, 1.0}, {2, 2, 2.0}, {3, 3, 3.0}, {4, 4, 4.0}});
  // Step 2 missing, step 3 lower by 2.5, step 4 higher by 0.5, and no step 5 in the first.
  WriteResults(second, {{1, 1, 1.0}, {3, 2, 0.5}, {4, 3, 4.5}, {5, 4, 9.0}});
  RunSeries run, other;
  ASSERT_EQ(ResultFolder::Read(first.Path().string(), run), "");
  ASSERT_EQ(ResultFolder::Read(second.Path().string(), other), "");
  const RunComparison comparison(run, other, Quantity::Displacement);
  ASSERT_EQ(comparison.Dofs(), 1);
  EXPECT_EQ(comparison.Steps(), 3u);
  EXPECT_EQ(comparison.LargestAt(0).difference, -2.5);
  EXPECT_EQ(comparison.LargestAt(0).step, 3);
  const std::vector<double> differences(comparison.Difference(0).Values().begin(),
                                        comparison.Difference(0).Values().end());
  EXPECT_EQ(differences, (std::vector<double>{0.0, -2.5, 0.5}));
  // The restoring force file holds the force as written, twice the value for the substructure.
  EXPECT_EQ(RunComparison(run, other, Quantity::RestoringForce).LargestAt(0).difference, -2.5);

  const RunSeries none;
  const RunComparison nothing(run, none, Quantity::Displacement);
  EXPECT_EQ(nothing.Dofs(), 0);
  EXPECT_EQ(nothing.Steps(), 0u);
}

TEST(DecimationTest, KeepsEveryPeakWithAFewPointsPerPixelColumn) {
  const Spikes data;
  struct Case {
    PlotRange range;
    bool up, down;
  };
  for (const Case& c : {Case{{0, 99999}, true, true}, Case{{50000, 60000}, true, false}}) {
    const std::vector<PlotPoint> points = DecimateInOrder(data.x, data.y, c.range, 100);
    EXPECT_LE(points.size(), 4u * 101 + 2);
    EXPECT_EQ(Holds(points, 54321, 7.0), c.up);
    EXPECT_EQ(Holds(points, 77777, -3.0), c.down);
    // The curve reaches both edges of the range.
    EXPECT_LE(points.front().x, c.range.min);
    EXPECT_GE(points.back().x, c.range.max);
  }
}

TEST(DecimationTest, ThinsALoopToWhatThePixelsShowAndKeepsItsEnd) {
  SeriesColumn x, y;
  for (int i = 0; i <= 100000; ++i) {
    x.Append(std::cos(i * 1e-3));
    y.Append(std::sin(i * 1e-3));
  }
  const std::vector<PlotPoint> points = DecimateAnyOrder(x, y, {-1, 1}, {-1, 1}, 300, 300);
  // Sixteen turns of a circle of about 940 pixels around.
  EXPECT_LT(points.size(), 16u * 1000);
  EXPECT_GT(points.size(), 16u * 300);
  EXPECT_EQ(points.back().x, x[100000]);
  EXPECT_EQ(points.back().y, y[100000]);
}

// A loop that jumps across the whole plot at every step is thinned to a bounded number of
// points, its end kept.
TEST(DecimationTest, ThinsALoopThatJumpsAtEveryStepToABoundedCount) {
  for (int steps : {20001, 100000, 200003}) {
    SeriesColumn x, y;
    for (int i = 0; i < steps; ++i) {
      x.Append(std::sin(i * 1e-3));
      y.Append(i % 2 ? 1e300 : -1e300);
    }
    const std::vector<PlotPoint> points =
        DecimateAnyOrder(x, y, {-1, 1}, {-1.1e300, 1.1e300}, 800, 330);
    EXPECT_LE(points.size(), kMostLoopPoints + 1) << steps;
    EXPECT_GE(points.size(), kMostLoopPoints / 2) << steps;
    EXPECT_EQ(points.back().x, x[steps - 1]) << steps;
    EXPECT_EQ(points.back().y, y[steps - 1]) << steps;
  }
}

// Neighbouring ticks never read the same, and each label reads back as its value.
TEST(AxisTicksTest, LabelsTellNeighbouringTicksApart) {
  for (const PlotRange& range :
       {PlotRange{0.3 - 1e-8, 0.3 + 1e-8}, PlotRange{0.0, 1.0}, PlotRange{-2625.0, 2625.0},
        PlotRange{1e-7, 3e-7}, PlotRange{-0.0331, 0.0294}}) {
    const std::vector<AxisTick> ticks = AxisTicks(range, 6);
    ASSERT_GE(ticks.size(), 3u) << range.min;
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (i > 0) {
        EXPECT_NE(ticks[i].label, ticks[i - 1].label) << range.min;
      }
      EXPECT_NEAR(std::stod(ticks[i].label), ticks[i].value, range.Span() * 1e-6) << ticks[i].label;
    }
  }
}

// Small and large values in short exponent form, so the labels fit beside the axis title.
TEST(AxisTicksTest, ExponentLabelsAreShort) {
  const std::pair<PlotRange, std::vector<std::string>> cases[] = {
      {{-3.3e-4, 4.5e-4}, {"-2e-04", "0", "2e-04", "4e-04"}},
      {{1e-7, 3e-7}, {"1e-07", "1.5e-07", "2e-07", "2.5e-07", "3e-07"}},
      {{0.0, 2.4e7}, {"0", "5e+06", "1e+07", "1.5e+07", "2e+07"}},
  };
  for (const auto& [range, labels] : cases) {
    std::vector<std::string> shown;
    for (const AxisTick& tick : AxisTicks(range, 6)) shown.push_back(tick.label);
    EXPECT_EQ(shown, labels) << range.min;
  }
}

// A logarithmic axis (the corrections) is ticked at whole decades only: a label 1eN sits at N.
TEST(AxisTicksTest, LogarithmicTicksSitOnTheDecadesTheyName) {
  for (const PlotRange& range :
       {PlotRange{-3.2, 0.1}, PlotRange{-13.6, 0.4}, PlotRange{-16.0, 1.0}, PlotRange{-0.4, 0.3}}) {
    const std::vector<AxisTick> ticks = AxisTicks(range, 6, TickKind::Decade);
    ASSERT_GE(ticks.size(), 1u) << range.min;
    for (const AxisTick& tick : ticks) {
      EXPECT_EQ(tick.value, std::round(tick.value)) << range.min << " " << tick.label;
      EXPECT_DOUBLE_EQ(std::pow(10.0, tick.value), std::stod(tick.label))
          << range.min << " " << tick.label;
    }
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The extents of the worst series a rig can give: constant to within rounding, one point, not a
// number, infinite, the largest and smallest doubles, nothing at all (min > max).
struct Extent {
  const char* name;
  double low, high;
};
const Extent kExtents[] = {
    {"constant to 1 ulp", 10.0, std::nextafter(10.0, 11.0)},
    {"10 +- 1e-15", 10.0 - 1e-15, 10.0 + 1e-15},
    {"one point", 0.025, 0.025},
    {"zero", 0.0, 0.0},
    {"1e17 + 16", 1e17, 1e17 + 16},
    {"1e300", 1e300, 1e300},
    {"-1e300 to 1e300", -1e300, 1e300},
    {"largest doubles", -DBL_MAX, DBL_MAX},
    {"denormals", 5e-324, 1e-320},
    {"NaN", kNaN, kNaN},
    {"infinite", -kInfinity, kInfinity},
    {"empty", 1.0, -1.0},
};

// Between 2 and count + 1 ticks inside the range, rising, no two labels alike.
void ExpectDistinctTicks(const PlotRange& range, const std::string& name) {
  const std::vector<AxisTick> ticks = AxisTicks(range, 6);
  ASSERT_GE(ticks.size(), 2u) << name;
  ASSERT_LE(ticks.size(), 7u) << name;
  for (size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i].value, range.min - range.Span() * 1e-9) << name;
    EXPECT_LE(ticks[i].value, range.max + range.Span() * 1e-9) << name;
    if (i == 0) continue;
    EXPECT_GT(ticks[i].value, ticks[i - 1].value) << name;
    EXPECT_NE(ticks[i].label, ticks[i - 1].label) << name;
  }
}

// A step below the spacing of the range's doubles once made the tick loop run for ever.
TEST(AxisTicksTest, NoRangeGivesMoreTicksThanAsked) {
  for (const Extent& e : kExtents)
    for (TickKind kind : {TickKind::Decimal, TickKind::Whole, TickKind::Decade})
      EXPECT_LE(AxisTicks({e.low, e.high}, 6, kind).size(), 7u) << e.name;
}

// Fitted to a series, zoomed or panned, every range can be drawn and ticked: finite, wide enough
// for distinct ticks, and a fitted one holds the values (up to the cut-off at 1e307).
TEST(PaddedRangeTest, EveryRangeCanBeDrawnAndTicked) {
  for (const Extent& e : kExtents) {
    const PlotRange fitted = PaddedRange(e.low, e.high);
    const PlotRange zoomed = DrawableRange({e.low, e.high});
    for (const PlotRange& range : {fitted, zoomed}) {
      ASSERT_TRUE(std::isfinite(range.Span()) && range.Span() > 0.0) << e.name;
      ExpectDistinctTicks(range, e.name);
    }
    if (e.low <= e.high && std::fabs(e.low) <= 1e307 && std::fabs(e.high) <= 1e307) {
      EXPECT_LE(fitted.min, e.low) << e.name;
      EXPECT_GE(fitted.max, e.high) << e.name;
    }
  }
  // A range wide enough is kept as it is zoomed.
  EXPECT_EQ(DrawableRange({-2.5, 7.0}).min, -2.5);
  EXPECT_EQ(DrawableRange({-2.5, 7.0}).max, 7.0);
}

// A one-DOF, one-substructure test whose every column (but the exchanges) takes value(i) at
// step i + 1.
RunSeries SeriesOf(int steps, const std::function<double(int)>& value) {
  RunSeries series;
  series.TestStarted({1, true, 1, 1, steps, 0.01, {{true}}});
  for (int i = 0; i < steps; ++i) {
    RunSnapshot snapshot;
    snapshot.run = 1;
    snapshot.step = i + 1;
    snapshot.totalExchanges = 2 * (i + 1);
    snapshot.stepExchanges = 2;
    snapshot.time = (i + 1) * 0.01;
    snapshot.correction = value(i);
    snapshot.d = snapshot.v = snapshot.a = snapshot.restoringForce = Vector(1, value(i));
    snapshot.subForces = Matrix(1, 1, value(i));
    series.StepCommitted(snapshot);
  }
  return series;
}

void ExpectDrawable(const PlotFigure& figure, const std::string& name) {
  for (const PlotRange& range : {figure.x, figure.y})
    ASSERT_TRUE(std::isfinite(range.Span()) && range.Span() > 0.0) << name;
  EXPECT_LE(AxisTicks(figure.x, 8).size(), 9u) << name;
  EXPECT_LE(AxisTicks(figure.y, 6, figure.yTicks).size(), 7u) << name;
  for (const PlotCurve& curve : figure.curves)
    for (const PlotPoint& p : curve.points)
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << name;
  if (figure.marker) {
    EXPECT_TRUE(std::isfinite(figure.marker->x) && std::isfinite(figure.marker->y)) << name;
  }
  const std::string svg = SvgPlot(figure, 700, 380);
  EXPECT_LT(svg.size(), 100000u) << name;
  EXPECT_EQ(svg.find("nan"), std::string::npos) << name;
  EXPECT_EQ(svg.find("inf"), std::string::npos) << name;
}

// Every figure the monitor and the report build from such a series can be drawn, in bounded
// size, and the report is written.
TEST(SeriesFiguresTest, TheWorstSeriesGiveFiguresThatCanBeDrawn) {
  const double below = std::nextafter(10.0, 0.0);
  const struct {
    const char* name;
    int steps;
    std::function<double(int)> value;
  } cases[] = {
      {"constant to 1 ulp", 100, [&](int i) { return i % 2 ? 10.0 : below; }},
      {"10 +- 1e-15", 100, [](int i) { return i % 2 ? 10.0 + 1e-15 : 10.0 - 1e-15; }},
      {"NaN after the first step", 100, [](int i) { return i ? kNaN : 1.0; }},
      {"NaN only", 100, [](int) { return kNaN; }},
      {"infinite among finite", 100,
       [](int i) { return i % 3   ? 1.0 + i
                          : i % 2 ? kInfinity
                                  : -kInfinity; }},
      {"1e300", 100, [](int) { return 1e300; }},
      {"-1e300 and 1e300", 100, [](int i) { return i % 2 ? 1e300 : -1e300; }},
      {"largest doubles", 100, [](int i) { return i % 2 ? DBL_MAX : -DBL_MAX; }},
      {"one step", 1, [](int) { return 0.025; }},
      {"no step", 0, [](int) { return 0.0; }},
  };
  for (const auto& c : cases) {
    const RunSeries series = SeriesOf(c.steps, c.value);
    const FigureView view;
    ExpectDrawable(SeriesFigures::History(series, Quantity::RestoringForce, {0}, view), c.name);
    ExpectDrawable(SeriesFigures::Hysteresis(series, 0, 0, {1, 0}, view), c.name);
    ExpectDrawable(SeriesFigures::ExchangesPerStep(series, view), c.name);
    ExpectDrawable(SeriesFigures::Corrections(series, view), c.name);
    // Zoomed far into the series and out again.
    FigureView zoomed = view;
    zoomed.x = DrawableRange({0.5, std::nextafter(0.5, 1.0)});
    zoomed.y = DrawableRange({-DBL_MAX, DBL_MAX});
    ExpectDrawable(SeriesFigures::History(series, Quantity::Displacement, {0}, zoomed), c.name);
    ExpectDrawable(SeriesFigures::Hysteresis(series, 0, 0, {1, 0}, zoomed), c.name);
    ReportSources sources;
    sources.program = "Zivudideduz";
    const std::string html = TestReport::Html(series, sources);
    EXPECT_NE(html.find("</html>"), std::string::npos) << c.name;
  }
}

// The exchanges a step needed are counted: their axis has whole numbers only.
TEST(SeriesFiguresTest, ExchangesAreTickedAtWholeNumbers) {
  for (int most : {1, 2, 3, 7, 13, 40, 1000}) {
    RunSeries series = SeriesOf(0, [](int) { return 0.0; });
    for (int i = 0; i < 50; ++i) {
      RunSnapshot snapshot;
      snapshot.run = 1;
      snapshot.step = i + 1;
      snapshot.stepExchanges = 1 + i * (most - 1) / 49;
      snapshot.d = snapshot.v = snapshot.a = snapshot.restoringForce = Vector(1, 0.0);
      snapshot.subForces = Matrix(1, 1, 0.0);
      series.StepCommitted(snapshot);
    }
    const PlotFigure figure = SeriesFigures::ExchangesPerStep(series, FigureView{});
    const std::vector<AxisTick> ticks = AxisTicks(figure.y, 6, figure.yTicks);
    ASSERT_GE(ticks.size(), 2u) << most;
    for (const AxisTick& tick : ticks) {
      EXPECT_EQ(tick.value, std::round(tick.value)) << most;
      EXPECT_EQ(tick.label.find('.'), std::string::npos) << most << " " << tick.label;
    }
  }
}

}  // namespace
