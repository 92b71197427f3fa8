#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>

#include "MonitorDemoTest.h"
#include "TwoStoreyDemo.h"
#include "execution/RunJournal.h"
#include "monitor/ResultFolder.h"
#include "monitor/RunSeries.h"
#include "ui/CModelDlg.h"
#include "ui/CMonitorDlg.h"
#include "ui/CUnitsDlg.h"
#include "ui/CommandLamp.h"
#include "ui/ComparisonPage.h"
#include "ui/PlotView.h"

// The Monitor through a whole demo test with real subsim controllers: the banner's state and
// reason, its Hold, Continue and Stop acting as the main window's, the limits and the tolerance
// drawn, the storey-2 loop against its deformation, and the project's units on the axes.

namespace fs = std::filesystem;

namespace {

class MonitorRunStateTest : public MonitorDemoTest {
 protected:
  bool BannerSays(const QString& text) {
    return WindowRig::RunUntil([&] { return Banner().startsWith(text); }, 20000);
  }
  QString Banner() const { return monitor_->Banner().text(); }
  QPushButton* Button(const QWidget& window, const char* name) const {
    return Child<QPushButton>(window, name);
  }
  // The monitor's Hold, Continue and Stop are enabled exactly as the main window's.
  void ExpectButtonsAsTheMainWindows() const {
    for (auto [ours, main] : {std::pair{"monitorHoldButton", "holdButton"},
                              std::pair{"monitorContinueButton", "continueButton"},
                              std::pair{"monitorStopButton", "stopButton"}})
      EXPECT_EQ(Button(*monitor_, ours)->isEnabled(), Button(*rig_.window, main)->isEnabled())
          << ours << " with " << Banner().toStdString();
  }
  bool StepsAtLeast(size_t steps) {
    const RunSeries& live = monitor_->Shown();
    return WindowRig::RunUntil([&] { return live.Count() >= steps; });
  }
};

TEST_F(MonitorRunStateTest, HoldContinueAndStopFromTheMonitorReachTheRigs) {
  // The evaluation just run is the current run; the folder holds no test results yet.
  EXPECT_TRUE(Banner().startsWith("COMPLETED the stiffness evaluation in "))
      << Banner().toStdString();
  two_storey::StartTest(rig_);
  ASSERT_TRUE(BannerSays("RUNNING"));
  ExpectButtonsAsTheMainWindows();
  ASSERT_TRUE(StepsAtLeast(20));

  Click(*monitor_, "monitorHoldButton");
  EXPECT_EQ(Banner(), "HELD by the operator");
  ExpectButtonsAsTheMainWindows();
  EXPECT_TRUE(Button(*rig_.window, "continueButton")->isEnabled());
  EXPECT_TRUE(Child<CommandLamp>(*rig_.window, "holdLamp")->Lit());
  EXPECT_EQ(rig_.op.statusLines.back(), "Zivudideduz: Hold");

  Click(*monitor_, "monitorContinueButton");
  EXPECT_EQ(Banner(), "RUNNING");
  EXPECT_EQ(rig_.op.statusLines.back(), "Zivudideduz: Continue");
  ASSERT_TRUE(StepsAtLeast(60));

  Click(*monitor_, "monitorStopButton");
  const RunSeries& live = monitor_->Shown();
  const int last = static_cast<int>(live.Step()[live.Count() - 1]);
  // The step it was on, one after the last committed, as the run record names it.
  EXPECT_EQ(Banner(), QString("STOPPED at step %1").arg(last + 1));
  EXPECT_EQ(rig_.engine->Journal().Current().step, last + 1);
  EXPECT_LT(last, 400);
  ExpectButtonsAsTheMainWindows();
  // Stop ends subsim with status 0: both rigs were told.
  for (auto& controller : rig_.controllers) {
    ASSERT_TRUE(WindowRig::RunUntil([&] { return controller->state() == QProcess::NotRunning; }));
    EXPECT_EQ(controller->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(controller->exitCode(), 0);
  }
}

TEST_F(MonitorRunStateTest, ALimitHoldIsNamedAndTheLimitIsDrawn) {
  rig_.model.limits.displacement.Set(2, 0.002);
  QString held;
  QObject::connect(rig_.engine.get(), &TestEngine::limitHeld,
                   [&held](const QString& reason) { held = reason; });
  two_storey::StartTest(rig_);
  ASSERT_TRUE(BannerSays("HELD at a limit"));
  ASSERT_TRUE(held.startsWith("Limit: ")) << held.toStdString();
  EXPECT_EQ(Banner(), "HELD at a limit: " + held.mid(7));
  ExpectButtonsAsTheMainWindows();

  monitor_->Redraw();
  const PlotFigure& roof = monitor_->HistoryPlot(Quantity::Displacement).Figure();
  ASSERT_EQ(roof.levels.size(), 2u);
  EXPECT_EQ(roof.levels[0].value, 0.002);
  EXPECT_EQ(roof.levels[1].value, -0.002);
  EXPECT_GE(roof.y.max, 0.002);
  EXPECT_LE(roof.y.min, -0.002);
  Click(*monitor_, "monitorStopButton");
}

TEST_F(MonitorRunStateTest, ALostControllerIsNamed) {
  two_storey::StartTest(rig_);
  ASSERT_TRUE(StepsAtLeast(20));
  rig_.controllers[1]->kill();
  ASSERT_TRUE(BannerSays("HELD, Sub-2 lost"));
  ExpectButtonsAsTheMainWindows();
  Click(*monitor_, "monitorStopButton");
  EXPECT_TRUE(Banner().startsWith("STOPPED at step ")) << Banner().toStdString();
}

// Lost while the operator holds the run: the banner tells the latest hold, the run record keeps
// the operator's as why the run stood.
TEST_F(MonitorRunStateTest, ALostControllerWhileHeldIsNamedAndTheRecordKeepsTheFirstHold) {
  two_storey::StartTest(rig_);
  ASSERT_TRUE(StepsAtLeast(20));
  Click(*monitor_, "monitorHoldButton");
  rig_.controllers[1]->kill();
  ASSERT_TRUE(BannerSays("HELD, Sub-2 lost"));
  EXPECT_EQ(rig_.engine->Journal().Current().state, "held");
  Click(*monitor_, "monitorStopButton");
  const RunJournal::Record& record = rig_.engine->Journal().Current();
  EXPECT_EQ(Banner(), QString("STOPPED at step %1").arg(record.step));
  EXPECT_EQ(record.state, "stopped");
  EXPECT_TRUE(record.ending.ends_with(": Held by the operator; then stopped by the operator"))
      << record.ending;
}

TEST_F(MonitorRunStateTest, ACompletedTestSaysHowLongItTookAndConvergedWithinTheTolerance) {
  two_storey::StartTest(rig_);
  ASSERT_TRUE(RunToEnd());
  ASSERT_TRUE(BannerSays("COMPLETED in "));
  const double seconds = Banner().mid(13).chopped(2).toDouble();
  EXPECT_GT(seconds, 0.0);
  ExpectButtonsAsTheMainWindows();

  // Each step's converged correction lies below the tolerance line; the last step ends after its
  // first exchange, converged or not.
  monitor_->Tabs().setCurrentIndex(2);
  monitor_->Redraw();
  const PlotFigure& corrections = monitor_->CorrectionsPlot().Figure();
  ASSERT_EQ(corrections.levels.size(), 1u);
  EXPECT_EQ(corrections.levels[0].value, std::log10(1e-6));
  ASSERT_EQ(corrections.curves.size(), 1u);
  for (const PlotPoint& p : corrections.curves[0].points) {
    if (p.x < 400) {
      EXPECT_LE(p.y, std::log10(1e-6)) << "step " << p.x;
    }
  }

  // Opened from its folder, the files give no corrections and no run state: both say so.
  ASSERT_TRUE(monitor_->OpenResults(folder_.string()));
  EXPECT_TRUE(Banner().startsWith("OPENED RESULTS")) << Banner().toStdString();
  EXPECT_TRUE(
      Banner().endsWith(QString("; the current run: COMPLETED in %1 s").arg(seconds, 0, 'f', 1)))
      << Banner().toStdString();
  monitor_->Redraw();
  EXPECT_EQ(monitor_->CorrectionsPlot().Figure().note,
            "The corrections are not recorded in the result files.");
}

TEST_F(MonitorRunStateTest, TheStoreyTwoLoopAgainstItsDeformationIsAStraightLine) {
  two_storey::StartTest(rig_);
  ASSERT_TRUE(RunToEnd());
  monitor_->Tabs().setCurrentIndex(1);
  monitor_->HysteresisList().setCurrentRow(1);  // Sub-1, DOF 2: storey 2 at the roof
  monitor_->Redraw();
  EXPECT_EQ(monitor_->LoopAxisBox().currentText(), "d2 - d1");
  const PlotFigure& loop = monitor_->HysteresisPlot().Figure();
  EXPECT_EQ(loop.xLabel, "Deformation d2 - d1");
  ASSERT_EQ(loop.curves.size(), 1u);
  const std::vector<PlotPoint>& points = loop.curves[0].points;
  ASSERT_GT(points.size(), 50u);
  // Every plotted point on the line through the origin with the storey's stiffness.
  double largest = 0.0;
  for (const PlotPoint& p : points) largest = std::max(largest, std::fabs(p.y));
  for (const PlotPoint& p : points) EXPECT_NEAR(p.y, 150000.0 * p.x, 1e-4 * largest);

  // Against the roof's displacement it is not; the choice is kept beside the project.
  const int roof = monitor_->LoopAxisBox().findText("d2");
  ASSERT_GE(roof, 0);
  monitor_->LoopAxisBox().setCurrentIndex(roof);
  emit monitor_->LoopAxisBox().activated(roof);
  monitor_->Redraw();
  EXPECT_EQ(monitor_->HysteresisPlot().Figure().xLabel, "Displacement d2");
  int off = 0;
  for (const PlotPoint& p : monitor_->HysteresisPlot().Figure().curves[0].points)
    if (std::fabs(p.y - 150000.0 * p.x) > 1e-2 * largest) ++off;
  EXPECT_GT(off, 10);
  EXPECT_NE(ReadBytes(folder_ / "two-storey.monitor").find("Sub-1.x = d2\n"), std::string::npos);
  monitor_->FollowCurrentTest();
  EXPECT_EQ(monitor_->LoopAxisBox().currentText(), "d2");
}

TEST_F(MonitorRunStateTest, UnitsSetOnTheModelPageAreOnEveryAxisAndInTheReport) {
  EXPECT_FALSE(fs::exists(folder_ / "two-storey.units"));
  // Typed as a user types them: "m" is not completed to the "mm" offered in the list.
  WhenModal<CUnitsDlg>([](CUnitsDlg& units) {
    for (auto [box, unit] : {std::pair{"lengthUnit", "m"}, std::pair{"forceUnit", "kN"}}) {
      QLineEdit* field = Child<QComboBox>(units, box)->lineEdit();
      QApplication::setActiveWindow(&units);
      field->setFocus();
      QTest::keyClicks(field, unit);
    }
    Click(units, "saveButton");
  });
  Click(rig_.window->ModelPage(), "unitsButton");
  const std::string units = ReadBytes(folder_ / "two-storey.units");
  EXPECT_EQ(units.substr(units.find("length")), "length = m\nforce = kN\n");
  two_storey::StartTest(rig_);
  ASSERT_TRUE(RunToEnd());
  monitor_->Redraw();
  const char* expected[] = {"Displacement (m)", "Velocity (m/s)", "Acceleration (m/s^2)",
                            "Restoring force (kN)"};
  for (Quantity q : {Quantity::Displacement, Quantity::Velocity, Quantity::Acceleration,
                     Quantity::RestoringForce}) {
    EXPECT_EQ(monitor_->HistoryPlot(q).Figure().xLabel, "Time (s)");
    EXPECT_EQ(monitor_->HistoryPlot(q).Figure().yLabel, expected[static_cast<int>(q)]);
  }
  monitor_->Tabs().setCurrentIndex(1);
  monitor_->Redraw();
  EXPECT_EQ(monitor_->HysteresisPlot().Figure().xLabel, "Deformation d2 - d1 (m)");
  EXPECT_EQ(monitor_->HysteresisPlot().Figure().yLabel, "Force of Sub-1 (kN)");
  // The run beside a copy of itself: the comparison's axes and table are in the units too.
  const fs::path copy = folder_ / "copy";
  fs::create_directory(copy);
  for (const std::string& name : ResultFolder::FileNames())
    fs::copy_file(folder_ / name, copy / name);
  rig_.chooser.answers = {copy.string()};
  Child<QAction>(*monitor_, "actionCompareResults")->trigger();
  monitor_->Redraw();
  const ComparisonPage& comparison = monitor_->Comparison();
  EXPECT_EQ(comparison.OverlayPlot().Figure().xLabel, "Time (s)");
  EXPECT_EQ(comparison.OverlayPlot().Figure().yLabel, "Displacement (m)");
  EXPECT_EQ(comparison.DifferencePlot().Figure().yLabel, "Difference (m)");
  EXPECT_EQ(comparison.Table().horizontalHeaderItem(1)->text(), "Largest difference (m)");

  const fs::path report = folder_ / "report.html";
  ASSERT_TRUE(monitor_->WriteReport(report.string()));
  const std::string page = ReadBytes(report);
  for (const char* text :
       {"<td>Units</td><td>length m, force kN</td>", "<th>|displacement| (m)</th>",
        "Initial stiffness K (kN/m):", "Displacement (m)</text>",
        "<th>Restoring force, largest difference (kN)</th>", "Difference (m)</text>"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
