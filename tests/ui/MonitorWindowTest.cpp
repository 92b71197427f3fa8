#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "MonitorDemoTest.h"
#include "TwoStoreyDemo.h"
#include "monitor/RunSeries.h"
#include "ui/CMonitorDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/ComparisonPage.h"
#include "ui/PlotView.h"

// The monitor during the demo in Pelvaro's window: what it plots against the result files the
// run wrote, the elastic-plastic storey's loop, the same folder opened as results, and the
// report of the test.

namespace fs = std::filesystem;

namespace {

// Prints six decimals, the form the result files use, so 0.5 becomes "0.500000" and equal values
// can be compared as strings without a tolerance.
std::string Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Empty fields are dropped, so doubled or trailing tabs do not shift the columns: "1", tab, tab,
// "2", tab gives two fields.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t'))
    if (!field.empty()) fields.push_back(field);
  return fields;
}

// The data rows of a result file, split at the tabs.
std::vector<std::vector<std::string>> Rows(const fs::path& path) {
  // The first line is read and thrown away as the heading; rows[0] is the first line of data.
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line)) rows.push_back(Split(line));
  return rows;
}

// The rows that end a step: the next row has another step number, or there is none.
std::vector<std::vector<std::string>> LastRowOfEachStep(const fs::path& path) {
  // A step can take several rows, one per exchange, while the series keeps one point per step.
  // With step numbers 1, 1, 2 the second and third rows are kept. The end test stands first so
  // that rows[r + 1] is not read past the last row.
  const std::vector<std::vector<std::string>> rows = Rows(path);
  std::vector<std::vector<std::string>> last;
  for (size_t r = 0; r < rows.size(); ++r)
    if (r + 1 == rows.size() || rows[r + 1][0] != rows[r][0]) last.push_back(rows[r]);
  return last;
}

// Point j of the series as a result-file row of `file` prints it.
std::vector<std::string> SeriesRow(const RunSeries& series, const std::string& file, size_t j) {
  std::vector<std::string> row = {std::to_string(static_cast<int>(series.Step()[j])),
                                  std::to_string(static_cast<int>(series.TotalExchanges()[j])),
                                  Fixed(series.Time()[j])};
  const std::map<std::string, Quantity> quantities = {
      {"Displacemnet.txt", Quantity::Displacement},
      {"Velocity.txt", Quantity::Velocity},
      {"Acceleration.txt", Quantity::Acceleration},
      {"RestoreForce.txt", Quantity::RestoringForce}};
  const Quantity q = quantities.at(file);
  for (int i = 0; i < series.Outline().dofs; ++i) {
    row.push_back(Fixed(series.Values(q, i)[j]));
    if (q != Quantity::RestoringForce) continue;
    for (int k = 0; k < series.Outline().substructures; ++k)
      row.push_back(Fixed(series.SubForce(k, i)[j]));
  }
  return row;
}

class MonitorWindowTest : public MonitorDemoTest {
 protected:
  void SetUp() override {
    MonitorDemoTest::SetUp();
    if (!HasFatalFailure()) two_storey::StartTest(rig_);
  }
};

TEST_F(MonitorWindowTest, PlotsTheCommittedStepsTheResultFilesHold) {
  // Mid-run the roof's history ends at the last committed step.
  const RunSeries& live = monitor_->Shown();
  ASSERT_TRUE(WindowRig::RunUntil([&] { return live.Count() >= 100; }));
  ASSERT_TRUE(rig_.engine->RunActive());
  monitor_->Redraw();
  const PlotView& roof = monitor_->HistoryPlot(Quantity::Displacement);
  ASSERT_EQ(roof.Figure().curves.size(), 1u);
  EXPECT_EQ(roof.Figure().curves[0].name, "DOF 2");
  EXPECT_EQ(roof.Figure().curves[0].points.back().x, live.Time()[live.Count() - 1]);

  ASSERT_TRUE(RunToEnd());
  ASSERT_EQ(live.Count(), 400u);  // steps 1 to 399 committed, and the last exchange of step 400
  for (const char* file :
       {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt"}) {
    const auto rows = LastRowOfEachStep(folder_ / file);
    ASSERT_EQ(rows.size(), live.Count()) << file;
    for (size_t j = 0; j < rows.size(); ++j) ASSERT_EQ(SeriesRow(live, file, j), rows[j]) << file;
  }
  // The commit files hold the same steps after their start row, up to step 399.
  const auto commits = Rows(folder_ / "CommitDisplacemnet.txt");
  ASSERT_EQ(commits.size(), live.Count());
  for (size_t j = 0; j + 1 < live.Count(); ++j)
    ASSERT_EQ(SeriesRow(live, "Displacemnet.txt", j), commits[j + 1]);

  // Decimated, the roof's plot keeps exact points of the series and both of its peaks.
  monitor_->Redraw();
  const SeriesColumn& d2 = live.Values(Quantity::Displacement, 1);
  double low = 0.0, high = 0.0;
  for (const PlotPoint& p : roof.Figure().curves[0].points) {
    const size_t j = static_cast<size_t>(std::lround(p.x / 0.01)) - 1;
    ASSERT_EQ(p.y, d2[j]);
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  EXPECT_EQ(low, d2.Min());
  EXPECT_EQ(high, d2.Max());
}

TEST_F(MonitorWindowTest, ShowsTheYieldPlateauOfTheElasticPlasticStorey) {
  ASSERT_TRUE(RunToEnd());
  monitor_->Tabs().setCurrentIndex(1);
  QListWidget& choices = monitor_->HysteresisList();
  EXPECT_EQ(Rows(*monitor_, "hysteresisList"),
            QStringList({"Sub-1, DOF 1", "Sub-1, DOF 2", "Sub-2, DOF 1"}));
  // Row 2 is "Sub-2, DOF 1", the storey that yields.
  choices.setCurrentRow(2);
  monitor_->Redraw();
  const PlotFigure& loop = monitor_->HysteresisPlot().Figure();
  ASSERT_EQ(loop.curves.size(), 1u);
  // Counts points exactly at the positive and at the negative yield force. The force is capped at
  // that very value, so the comparison needs no tolerance.
  int onPlateau[2] = {0, 0};
  for (const PlotPoint& p : loop.curves[0].points) {
    EXPECT_LE(std::fabs(p.y), two_storey::kStoreyOneYield);
    if (p.y == two_storey::kStoreyOneYield) ++onPlateau[0];
    if (p.y == -two_storey::kStoreyOneYield) ++onPlateau[1];
  }
  // Yielding both ways, over a range of displacements at the same force.
  EXPECT_GE(onPlateau[0], 3);
  EXPECT_GE(onPlateau[1], 3);
  const RunSeries& live = monitor_->Shown();
  ASSERT_TRUE(loop.marker.has_value());
  // The marker sits on the newest point. The indices count from zero: SubForce(1, 0) is the second
  // substructure at the first DOF, matching the chosen row.
  EXPECT_EQ(loop.marker->x, live.Values(Quantity::Displacement, 0)[live.Count() - 1]);
  EXPECT_EQ(loop.marker->y, live.SubForce(1, 0)[live.Count() - 1]);
}

TEST_F(MonitorWindowTest, OpensTheFolderAsResultsAndWritesTheReport) {
  ASSERT_TRUE(RunToEnd());
  const RunSeries& live = monitor_->Shown();
  rig_.chooser.answers = {folder_.string()};
  Child<QAction>(*monitor_, "actionOpenResults")->trigger();
  ASSERT_FALSE(monitor_->FollowsCurrentTest());
  const RunSeries& read = monitor_->Shown();
  ASSERT_NE(&read, &live);
  ASSERT_EQ(read.Count(), live.Count());
  for (size_t j = 0; j < live.Count(); ++j) {
    ASSERT_EQ(SeriesRow(read, "RestoreForce.txt", j), SeriesRow(live, "RestoreForce.txt", j));
    ASSERT_EQ(read.StepExchanges()[j], live.StepExchanges()[j]) << "step " << live.Step()[j];
  }
  EXPECT_EQ(monitor_->StepLabel().text(), "Step 400 of 400");

  // The report holds the peaks over the result rows, as the demo prints them.
  const std::string report = (folder_ / "report.html").string();
  rig_.chooser.answers = {report};
  Child<QAction>(*rig_.window, "actionWriteReport")->trigger();
  std::ifstream in(report);
  std::stringstream html;
  html << in.rdbuf();
  const std::string page = html.str();
  for (const char* file : {"Displacemnet.txt", "RestoreForce.txt"}) {
    const auto rows = Rows(folder_ / file);
    for (int i = 0; i < 2; ++i) {
      const size_t column = std::string(file) == "Displacemnet.txt" ? 3 + i : 3 + i * 3;
      double peak = 0.0;
      for (const auto& row : rows) peak = std::max(peak, std::fabs(std::stod(row[column])));
      EXPECT_NE(page.find("<td>" + Fixed(peak) + "</td>"), std::string::npos) << file << i;
    }
  }
  size_t plots = 0;
  for (size_t at = page.find("<svg"); at != std::string::npos; at = page.find("<svg", at + 1))
    ++plots;
  EXPECT_EQ(plots, 4u + 3u + 2u);
  EXPECT_NE(page.find("Zivudideduz: Start"), std::string::npos);
  // Opened results are a hand-over too: the run record, the folder's project file and its
  // parameter file tell when and how it ran, the model and its stiffness.
  for (const char* row :
       {"<tr><td>How it ended</td><td>Hybrid test completed: all 400 steps</td></tr>",
        "<tr><td>Date</td><td>20", "<tr><td>Duration</td><td>", "<tr><td>Start</td><td>20",
        "<tr><td>Masses</td><td>1200, 1000</td></tr>",
        "<tr><td>DOF 1 load</td><td>no load</td></tr>",
        "<tr><td>DOF 2 load</td><td>Roof-Sine</td></tr>", "<p>Initial stiffness K:</p>",
        "<tr><th>Mode</th><th>Frequency (rad/s)</th><th>Period (s)</th></tr>"})
    EXPECT_NE(page.find(row), std::string::npos) << row;
  // The stiffness the evaluation wrote, its last "InitK:" block.
  const std::string parameters = ReadBytes((folder_ / "StructualParameterss.txt").string());
  const size_t k = parameters.rfind("InitK:\n");
  ASSERT_NE(k, std::string::npos);
  const std::vector<std::string> first =
      Split(parameters.substr(k + 7, parameters.find('\n', k + 7) - k - 7));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(page.find("<tr><td>" + first[0] + "</td><td>" + first[1] + "</td></tr>"),
            std::string::npos)
      << first[0] << " " << first[1];
}

// Two runs side by side: the results of the test, and a copy of them whose roof moved 0.5 further
// at step 200. The comparison shows both runs, the difference at every DOF, and the largest
// difference per DOF; the report includes it.
TEST_F(MonitorWindowTest, ComparesTwoRunsWithAKnownDifference) {
  ASSERT_TRUE(RunToEnd());
  const fs::path other = folder_.parent_path() / "other-run";
  fs::create_directory(other);
  for (const char* name : {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt",
                           "RestoreForce.txt", "two-storey.crd"})
    fs::copy_file(folder_ / name, other / name);
  {
    std::ifstream in(folder_ / "Displacemnet.txt");
    std::string text, line;
    std::getline(in, line);
    text = line + "\n";
    while (std::getline(in, line)) {
      std::vector<std::string> fields = Split(line);
      if (fields[0] == "200") fields[4] = Fixed(std::stod(fields[4]) + 0.5);
      for (const std::string& field : fields) text += field + "\t";
      text += "\n";
    }
    WriteBytes((other / "Displacemnet.txt").string(), text);
  }
  // The test's own files against the copy's, so nothing but the change differs.
  rig_.chooser.answers = {folder_.string()};
  Child<QAction>(*monitor_, "actionOpenResults")->trigger();
  rig_.chooser.answers = {other.string()};
  Child<QAction>(*monitor_, "actionCompareResults")->trigger();
  ComparisonPage& page = monitor_->Comparison();
  ASSERT_EQ(page.ComparedFolder(), other.string());
  EXPECT_EQ(monitor_->Tabs().currentWidget(), &page);
  monitor_->Redraw();
  const QTableWidget& table = page.Table();
  ASSERT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.item(0, 1)->text(), "0.000000");
  EXPECT_EQ(table.item(1, 1)->text(), "0.500000");
  EXPECT_EQ(table.item(1, 2)->text(), "200");
  // The roof of both runs, and the difference a single step of 0.5 at DOF 2.
  EXPECT_EQ(page.DofChoice().currentText(), "DOF 2");
  ASSERT_EQ(page.OverlayPlot().Figure().curves.size(), 2u);
  const PlotFigure& difference = page.DifferencePlot().Figure();
  ASSERT_EQ(difference.curves.size(), 2u);
  double largest = 0.0;
  for (const PlotPoint& p : difference.curves[1].points) largest = std::max(largest, p.y);
  EXPECT_DOUBLE_EQ(largest, 0.5);
  for (const PlotPoint& p : difference.curves[0].points) EXPECT_EQ(p.y, 0.0);
  // Another quantity: the velocities were not changed.
  page.QuantityChoice().setCurrentIndex(1);
  EXPECT_EQ(table.item(1, 1)->text(), "0.000000");

  const std::string report = (folder_ / "compared.html").string();
  rig_.chooser.answers = {report};
  Child<QAction>(*rig_.window, "actionWriteReport")->trigger();
  const std::string page_text = ReadBytes(report);
  EXPECT_NE(page_text.find("<h2>Comparison with another run</h2>"), std::string::npos);
  EXPECT_NE(page_text.find("<tr><td>2</td><td>0.500000</td><td>200</td>"), std::string::npos);
}

TEST_F(MonitorWindowTest, AHeldTestsPaceSaysSinceWhenNoStepCame) {
  const RunSeries& live = monitor_->Shown();
  ASSERT_TRUE(WindowRig::RunUntil([&] { return live.Count() >= 20; }));
  Click(*rig_.window, "holdButton");
  const QLabel& pace = monitor_->PaceLabel();
  ASSERT_TRUE(WindowRig::RunUntil([&] { return pace.text().contains("(no new step for "); }, 10000))
      << pace.text().toStdString();
  Click(*rig_.window, "continueButton");
  ASSERT_TRUE(RunToEnd());
  monitor_->Redraw();
  EXPECT_FALSE(pace.text().contains("no new step")) << pace.text().toStdString();
}

TEST_F(MonitorWindowTest, AnotherProjectShowsItsOwnFolderAndNotTheLastTest) {
  ASSERT_TRUE(RunToEnd());
  const SeriesColumn& roof = monitor_->Shown().Values(Quantity::Displacement, 1);
  // Kept as text before the other project is opened, because the series it comes from belongs to
  // the first test.
  const std::string roofPeak = Fixed(std::max(std::fabs(roof.Min()), std::fabs(roof.Max())));
  // The same example in another folder, never run there.
  const fs::path other = rig_.start.Path() / "other";
  // The copy brings the example's input files and no result of the first run, so an empty series
  // is the right answer for it.
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "two-storey", other, fs::copy_options::recursive);
  rig_.chooser.answers = {(other / "two-storey.crd").string()};
  rig_.window->OnFileOpen();
  monitor_->Redraw();
  EXPECT_EQ(monitor_->Shown().Count(), 0u);
  EXPECT_EQ(monitor_->StepLabel().text().toStdString(), "Step 0 of 0");
  EXPECT_EQ(Child<QLabel>(*monitor_, "monitorSource")->text().toStdString(),
            "Last results of the project: " + other.string());

  // Its report names no value of the other project's test.
  const std::string report = (other / "report.html").string();
  rig_.chooser.answers = {report};
  Child<QAction>(*rig_.window, "actionWriteReport")->trigger();
  std::ifstream in(report);
  std::stringstream html;
  html << in.rdbuf();
  // An empty or unwritten report would also lack the peak and pass the next check, so it is ruled
  // out first.
  ASSERT_FALSE(html.str().empty());
  EXPECT_EQ(html.str().find(roofPeak), std::string::npos) << roofPeak;
}

// Opened results are not what a new run shows: Start takes the monitor back to the test that runs.
TEST_F(MonitorWindowTest, StartLeavesTheOpenedResultsForTheNewTest) {
  ASSERT_TRUE(RunToEnd());
  const RunSeries* live = &monitor_->Shown();
  rig_.chooser.answers = {folder_.string()};
  Child<QAction>(*monitor_, "actionOpenResults")->trigger();
  ASSERT_FALSE(monitor_->FollowsCurrentTest());
  ASSERT_NE(&monitor_->Shown(), live);

  two_storey::StartTest(rig_);
  ASSERT_TRUE(rig_.engine->RunActive());
  EXPECT_TRUE(monitor_->FollowsCurrentTest());
  EXPECT_EQ(&monitor_->Shown(), live);
  ASSERT_TRUE(WindowRig::RunUntil([&] { return live->Count() >= 5 && live->Count() < 400; }));
  monitor_->Redraw();
  EXPECT_EQ(Child<QLabel>(*monitor_, "monitorSource")->text().toStdString(), "Current test");
  EXPECT_NE(monitor_->StepLabel().text().toStdString(), "Step 400 of 400");
  ASSERT_TRUE(RunToEnd());
}

// Wherever the main window stands, the monitor opens beside it where the screen has room, and
// never over the Command group.
TEST(MonitorPlacementTest, OpensBesideTheMainWindowAndLeavesTheCommandGroupClear) {
  WindowRig rig;
  rig.window->show();
  const QRect screen = rig.window->screen()->availableGeometry();
  const QWidget& commands = *Child<QWidget>(*rig.window, "commandGroup");
  const int mainWidth = rig.window->frameGeometry().width();
  for (int left : {screen.left(), screen.left() + (screen.width() - mainWidth) / 2,
                   screen.right() + 1 - mainWidth}) {
    rig.window->move(left, screen.top());
    Child<QAction>(*rig.window, "actionMonitor")->trigger();
    CMonitorDlg& monitor = rig.window->Monitor();
    const QRect shown = monitor.frameGeometry();
    const QRect clear(commands.mapToGlobal(QPoint(0, 0)), commands.size());
    EXPECT_FALSE(shown.intersects(clear)) << left;
    const QRect main = rig.window->frameGeometry();
    const int least = monitor.minimumSizeHint().width();
    if (screen.right() - main.right() >= least || main.left() - screen.left() >= least) {
      EXPECT_FALSE(shown.intersects(main)) << left;
      EXPECT_TRUE(screen.contains(shown)) << left;
    }
    monitor.close();
  }
}

// A boundary test whose two springs balance the load to the last digit: the restoring force of
// steps 1 and 2 is 10 to within a unit of the last place. The monitor draws every step on its
// Histories page while the rigs answer at their pace, and the test runs to its end.
TEST(BoundaryMonitorTest, AForceConstantToTheLastDigitDoesNotStopTheTest) {
  // A drawing that grows without end fails here, short of the machine's memory.
  const rlimit memory{8ull << 30, 8ull << 30};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &memory), 0);
  WindowRig rig(Variant::Zivudideduz());
  const fs::path copy = rig.start.Path() / "boundary-springs";
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "boundary-springs", copy, fs::copy_options::recursive);
  rig.chooser.answers = {(copy / "boundary-springs.crd").string()};
  rig.window->OnFileOpen();
  rig.window->show();
  rig.StartServer();
  ASSERT_TRUE(rig.Launch(
      {"--boundary", "--k", "100", "--c", "2", "--m", "1", "--keep", "--delay-ms", "5"}));
  ASSERT_TRUE(rig.Launch(
      {"--boundary", "--k", "300", "--c", "1", "--m", "0.5", "--keep", "--delay-ms", "5"}));
  rig.model.SetControlDofs(1, IndexVector(1, 1));
  rig.model.SetControlDofs(2, IndexVector(1, 1));

  Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
  WhenModal<CSEvalDlg>([](CSEvalDlg& setup) {
    SetText(setup, "stepsField", "3");
    for (const char* pattern : {"1", "2", "3"})
      SetText(setup, (std::string("pattern_") + pattern + "_1").c_str(), pattern);
    Click(setup, "saveButton");
  });
  Click(*rig.window, "setupButton");
  Click(*rig.window, "startButton");
  auto* hybrid = Child<QRadioButton>(*rig.window, "hybridRadio");
  ASSERT_TRUE(WindowRig::RunUntil([hybrid] { return hybrid->isChecked(); }));

  Child<QAction>(*rig.window, "actionMonitor")->trigger();
  CMonitorDlg& monitor = rig.window->Monitor();
  ASSERT_EQ(monitor.Tabs().currentIndex(), 0);
  Click(*rig.window, "startButton");
  ASSERT_TRUE(rig.engine->RunActive());
  const RunSeries& live = monitor.Shown();
  size_t drawn = 0;
  std::vector<double> drawnSpans;
  ASSERT_TRUE(WindowRig::RunUntil(
      [&] {
        if (live.Count() != drawn) {
          drawn = live.Count();
          monitor.Redraw();
          drawnSpans.push_back(monitor.HistoryPlot(Quantity::RestoringForce).Figure().y.Span());
        }
        return !rig.engine->RunActive();
      },
      60000));

  ASSERT_EQ(live.Count(), 100u);
  const SeriesColumn& force = live.Values(Quantity::RestoringForce, 0);
  EXPECT_LE(std::fabs(force[0] - 10.0), 2e-15);
  EXPECT_LE(std::fabs(force[1] - 10.0), 2e-15);
  // The flat start was drawn, as a flat line at 10 +- 1.
  ASSERT_GE(drawnSpans.size(), 2u);
  EXPECT_DOUBLE_EQ(drawnSpans[0], 2.0);
  EXPECT_DOUBLE_EQ(drawnSpans[1], 2.0);
}

}  // namespace
