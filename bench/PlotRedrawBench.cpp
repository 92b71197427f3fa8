// The cost of one redraw of a plot of 100 000 committed steps, as the monitor redraws while a
// test runs (one more step each time): our QPainter plot, and Qt Charts' line series where Qt
// Charts is installed (qt6-charts-dev), which decided against the latter. Then our plot of the
// worst series a rig can give, as a history and as a hysteresis loop: flat to the last digit,
// jumping between -1e300 and 1e300, not a number every other step, and noise that leaves no
// two points a pixel apart.
//
//   plot_redraw_bench

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "monitor/RunSeries.h"
#include "monitor/SeriesFigures.h"
#include "project/Operator.h"
#include "ui/PlotView.h"
#include "ui/QtFileChooser.h"

#ifdef QUELVRA_HAVE_QT_CHARTS
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#endif

namespace {

constexpr int kPoints = 100000;
constexpr int kRedraws = 40;
constexpr int kWidth = 900;
constexpr int kHeight = 400;

// A slow wave of about 2094 steps carries a ripple of about 9. With 100000 points across 900
// pixels, some 111 points share a column, so whole ripples fall within one.
double Value(int i) { return 10.0 * std::sin(i * 0.003) + std::sin(i * 0.7); }

using Series = double (*)(int);
struct Worst {
  const char* name;
  Series value;
};
const Worst kWorst[] = {
    {"flat to the last digit", [](int i) { return i % 2 ? 10.0 : std::nextafter(10.0, 0.0); }},
    {"-1e300 and 1e300", [](int i) { return i % 2 ? 1e300 : -1e300; }},
    {"NaN every other step", [](int i) { return i % 2 ? std::nan("") : Value(i); }},
    {"noise",
     [](int i) {
       return std::sin(i * 12.9898) * 43758.5453 - std::floor(std::sin(i * 12.9898) * 43758.5453);
     }},
};

class Silent : public Operator {
 public:
  void AppendStatus(const std::string&) override {}
  void ShowMessage(const std::string&, Icon) override {}
  bool Ask(const std::string&, Answer) override { return false; }
};

RunSnapshot Step(int i, Series value = Value) {
  RunSnapshot snapshot;
  snapshot.run = 1;
  snapshot.step = i + 1;
  snapshot.time = (i + 1) * 0.01;
  // The displacement runs as the demo's, so a hysteresis loop has a width.
  snapshot.d = Vector(1, Value(i));
  snapshot.v = snapshot.a = snapshot.restoringForce = Vector(1, value(i));
  snapshot.subForces = Matrix(1, 1, value(i));
  return snapshot;
}

double OurPlot(Series value = Value, bool hysteresis = false) {
  RunSeries series;
  series.TestStarted({1, false, 1, 1, kPoints + kRedraws, 0.01, {{true}}});
  for (int i = 0; i < kPoints; ++i) series.StepCommitted(Step(i, value));
  QtFileChooser chooser;
  Silent op;
  PlotView view(chooser, op);
  view.resize(kWidth, kHeight);
  view.SetBuilder([&](const FigureView& figure) {
    return hysteresis ? SeriesFigures::Hysteresis(series, 0, 0, {1, 0}, figure)
                      : SeriesFigures::History(series, Quantity::RestoringForce, {0}, figure);
  });
  view.show();
  QElapsedTimer timer;
  timer.start();
  for (int r = 0; r < kRedraws; ++r) {
    series.StepCommitted(Step(kPoints + r, value));
    view.Refresh();
    view.grab();  // painted for certain: offscreen, a repaint() may draw nothing
  }
  return static_cast<double>(timer.nsecsElapsed()) / kRedraws / 1e6;
}

#ifdef QUELVRA_HAVE_QT_CHARTS
double QtCharts() {
  auto* chart = new QChart;
  auto* line = new QLineSeries;
  QList<QPointF> points;
  for (int i = 0; i < kPoints; ++i) points.append(QPointF((i + 1) * 0.01, Value(i)));
  line->replace(points);
  chart->addSeries(line);
  chart->createDefaultAxes();
  QChartView view(chart);
  view.resize(kWidth, kHeight);
  view.show();
  QElapsedTimer timer;
  timer.start();
  for (int r = 0; r < kRedraws; ++r) {
    line->append(QPointF((kPoints + r + 1) * 0.01, Value(kPoints + r)));
    chart->axes(Qt::Horizontal).first()->setRange(0.0, (kPoints + r + 1) * 0.01);
    view.grab();
  }
  return static_cast<double>(timer.nsecsElapsed()) / kRedraws / 1e6;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::printf("One redraw of a %d x %d plot of %d steps, one step more each time (mean of %d)\n",
              kWidth, kHeight, kPoints, kRedraws);
  std::printf("  QPainter, reduced to the pixels: %8.2f ms\n", OurPlot());
#ifdef QUELVRA_HAVE_QT_CHARTS
  std::printf("  Qt Charts QLineSeries:           %8.2f ms\n", QtCharts());
#else
  std::printf("  Qt Charts: not installed (qt6-charts-dev)\n");
#endif
  std::printf("The worst series, history and hysteresis:\n");
  for (const Worst& worst : kWorst)
    std::printf("  %-24s %8.2f ms %8.2f ms\n", worst.name, OurPlot(worst.value),
                OurPlot(worst.value, true));
  std::printf(
      "At 20 redraws a second a redraw has 50 ms, on the thread that runs the exchanges.\n");
  return 0;
}
