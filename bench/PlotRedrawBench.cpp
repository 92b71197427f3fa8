// The cost of one redraw of a plot of 100 000 committed steps, as the monitor redraws while a
// test runs (one more step each time): our QPainter plot, and Qt Charts' line series where Qt
// Charts is installed (qt6-charts-dev), which decided against the latter.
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

double Value(int i) { return 10.0 * std::sin(i * 0.003) + std::sin(i * 0.7); }

class Silent : public Operator {
 public:
  void AppendStatus(const std::string&) override {}
  void ShowMessage(const std::string&, Icon) override {}
  bool Ask(const std::string&, Answer) override { return false; }
};

RunSnapshot Step(int i) {
  RunSnapshot snapshot;
  snapshot.run = 1;
  snapshot.step = i + 1;
  snapshot.time = (i + 1) * 0.01;
  snapshot.d = snapshot.v = snapshot.a = snapshot.restoringForce = Vector(1, Value(i));
  snapshot.subForces = Matrix(1, 1, Value(i));
  return snapshot;
}

double OurPlot() {
  RunSeries series;
  series.TestStarted({1, false, 1, 1, kPoints + kRedraws, 0.01, {{true}}});
  for (int i = 0; i < kPoints; ++i) series.StepCommitted(Step(i));
  QtFileChooser chooser;
  Silent op;
  PlotView view(chooser, op);
  view.resize(kWidth, kHeight);
  view.SetBuilder([&](const FigureView& figure) {
    return SeriesFigures::History(series, Quantity::Displacement, {0}, figure);
  });
  view.show();
  QElapsedTimer timer;
  timer.start();
  for (int r = 0; r < kRedraws; ++r) {
    series.StepCommitted(Step(kPoints + r));
    view.Refresh();
    view.repaint();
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
    view.repaint();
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
  std::printf("At 20 redraws a second a redraw has 50 ms, on the thread that runs the exchanges.\n");
  return 0;
}
