// Saves the screenshots of the user manual: each program's main window with an example project
// open, the Server and Sub pages with three connected subsim controllers, and the model's
// dialogs of the two-storey example: evaluation setup, damping after the evaluation, the
// ground-motion figure, the load assignment, its limits and a test held at one; the Monitor
// window during the demo (one storey elastic-plastic) and, where chromium is installed, its
// report as a browser shows it.
//
//   ui_screenshots OUTPUT_FOLDER      (scripts/screenshots.sh)

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <clocale>
#include <cstdio>
#include <filesystem>

#include "ModalDriver.h"
#include "TwoStoreyDemo.h"
#include "WindowRig.h"
#include "monitor/ResultFolder.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CDampingDlg.h"
#include "ui/CFigureDlg.h"
#include "ui/CLimitsDlg.h"
#include "ui/CModelDlg.h"
#include "ui/CMonitorDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/CSelectCtrlDOFsDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CSubDlg.h"
#include "ui/CUnitsDlg.h"
#include "ui/FieldGrid.h"

namespace fs = std::filesystem;

namespace {

QString output;

// The example's folder copied into the rig's start directory, opened with File > Open.
void OpenExample(WindowRig& rig, const char* example) {
  const fs::path source = fs::path(QUELVRA_SOURCE_DIR) / "examples" / example;
  const fs::path copy = rig.start.Path() / example;
  fs::copy(source, copy, fs::copy_options::recursive);
  rig.chooser.answers = {(copy / (std::string(example) + ".crd")).string()};
  rig.op.statusSink = [&rig](const std::string& line) { rig.window->AppendStatus(line); };
  rig.window->OnFileOpen();
  rig.window->resize(720, 600);
  rig.window->show();
}

// Lets the widget lay itself out and paint, then writes its picture.
void Save(QWidget& widget, const char* name) {
  WindowRig::RunUntil([] { return false; }, 100);
  const QString path = QDir(output).filePath(name);
  if (!widget.grab().save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  std::printf("%s\n", qPrintable(path));
}

void Save(WindowRig& rig, int page, const char* name) {
  Child<QTabBar>(*rig.window, "pageTabs")->setCurrentIndex(page);
  Save(*rig.window, name);
}

// A model dialog opened from the Model page, shown without its own event loop.
void Save(QDialog& dialog, const char* name) {
  dialog.show();
  Save(static_cast<QWidget&>(dialog), name);
  dialog.close();
}

// Selects the DOFs (0-based list items) of the substructure in `row` in its selection dialog.
void AssignDofs(const CSubDlg& page, int row, std::vector<int> items) {
  WhenModal<CSelectCtrlDOFsDlg>([items](CSelectCtrlDOFsDlg& dialog) {
    auto* list = Child<QListWidget>(dialog, "dofList");
    for (int item : items) list->item(item)->setSelected(true);
    Click(dialog, "saveButton");
  });
  Click(page, ("controlDof" + std::to_string(row)).c_str());
}

void DynamicCoordinator() {
  WindowRig rig(Variant::Pelvaro());
  OpenExample(rig, "two-storey");
  Save(rig, 0, "pelvaro-model.png");

  // Server on a free port, three controllers: the two storeys and a roof actuator.
  rig.StartServer();
  const CSubDlg& sub = rig.window->SubPage();
  Child<QLineEdit>(sub, "subCountField")->setText("3");
  rig.Launch({"--k", "150000,-150000;-150000,150000", "--keep"});
  rig.Launch({"--k", "200000", "--keep"});
  rig.Launch({"--k", "0", "--keep"});
  AssignDofs(sub, 1, {0, 1});
  AssignDofs(sub, 2, {0});
  AssignDofs(sub, 3, {1});
  const char* descriptions[] = {"storey 2 columns", "storey 1 columns", "roof actuator"};
  for (int r = 0; r < 3; ++r)
    Child<QLineEdit>(sub, ("description" + std::to_string(r + 1)).c_str())
        ->setText(descriptions[r]);
  Save(rig, 1, "pelvaro-server.png");
  // The next step of the session: the evaluation is chosen, which lights every lamp.
  Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
  Save(rig, 2, "pelvaro-sub.png");

  // The example's units, set from the Model page: the figure's axes say them.
  QWidget* modelPage = &rig.window->ModelPage();
  WhenModal<CUnitsDlg>([](CUnitsDlg& units) {
    for (auto [box, unit] : {std::pair{"lengthUnit", "m"}, std::pair{"forceUnit", "N"},
                             std::pair{"massUnit", "kg"}, std::pair{"timeUnit", "s"}})
      Child<QComboBox>(units, box)->setCurrentText(unit);
    Save(static_cast<QWidget&>(units), "pelvaro-units.png");
    Click(units, "saveButton");
  });
  Click(*modelPage, "unitsButton");
  CFigureDlg figure(rig.model, rig.op, modelPage);
  Click(figure, "plotButton");
  Save(figure, "pelvaro-figure.png");
  CAssignExloadsDlg assign(rig.model, rig.op, rig.variant, modelPage);
  Save(assign, "pelvaro-assign.png");

  // The evaluation with the "Default" patterns, then the damping derived from the ratios.
  WhenModal<CSEvalDlg>([](CSEvalDlg& setup) {
    Click(setup, "defaultButton");
    Save(static_cast<QWidget&>(setup), "pelvaro-setup.png");
    Click(setup, "saveButton");
  });
  Click(*rig.window, "setupButton");
  Click(*rig.window, "startButton");
  auto* hybrid = Child<QRadioButton>(*rig.window, "hybridRadio");
  if (!WindowRig::RunUntil([hybrid] { return hybrid->isChecked(); }))
    std::fprintf(stderr, "the stiffness evaluation did not complete\n");
  CDampingDlg damping(rig.model, rig.op, modelPage);
  Save(damping, "pelvaro-damping.png");

  // Limits for the test: the actuators' stroke and step, the storey load cells, 50 exchanges.
  WhenModal<CLimitsDlg>([](CLimitsDlg& limits) {
    const char* cells[2][5] = {{"0.05", "0.005", "400000", "300000", ""},
                               {"0.04", "0.004", "400000", "", "50000"}};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 5; ++c) limits.Grid()->Cell(r, c)->setText(cells[r][c]);
    Child<QLineEdit>(limits, "exchangesField")->setText("50");
    Child<QLineEdit>(limits, "toleranceField")->setText("1e-4");
    limits.resize(620, 330);
    Save(static_cast<QWidget&>(limits), "pelvaro-limits.png");
    Click(limits, "saveButton");
  });
  Click(*modelPage, "limitsButton");

  // A displacement limit below the test's response: the run is held before the target goes out.
  rig.model.limits.displacement.Set(2, 0.002);
  Click(*rig.window, "startButton");
  auto* resume = Child<QPushButton>(*rig.window, "continueButton");
  if (!WindowRig::RunUntil([resume] { return resume->isEnabled(); }))
    std::fprintf(stderr, "the test was not held at its limit\n");
  Save(rig, 0, "pelvaro-limit-held.png");
  Click(*rig.window, "stopButton");
}

// The demo's test followed in the Monitor window, in the example's units and with a roof stroke
// limit: held from the Monitor, the histories while it runs, storey 2's loop against its
// deformation, the yielding storey's loop and the convergence at its end; then its report in a
// browser, the test run again beside the first, and the folder opened again.
void MonitorDuringDemo() {
  WindowRig rig(Variant::Pelvaro());
  const fs::path folder = two_storey::Open(rig);
  if (!two_storey::ConnectAndEvaluate(rig, 6)) std::fprintf(stderr, "the evaluation failed\n");
  rig.model.units = {"m", "N", "kg", "s"};
  rig.model.limits.displacement.Set(2, 0.04);
  rig.window->OnMonitor();
  CMonitorDlg& monitor = rig.window->Monitor();
  monitor.resize(1000, 820);
  two_storey::StartTest(rig);
  WindowRig::RunUntil([&] { return monitor.Shown().Count() >= 120; }, 60000);
  Click(monitor, "monitorHoldButton");
  monitor.Redraw();
  Save(monitor, "monitor-held.png");
  Click(monitor, "monitorContinueButton");
  WindowRig::RunUntil([&] { return monitor.Shown().Count() >= 260; }, 60000);
  monitor.Redraw();
  Save(monitor, "monitor-histories.png");
  monitor.Tabs().setCurrentIndex(1);
  monitor.HysteresisList().setCurrentRow(1);
  monitor.Redraw();
  Save(monitor, "monitor-deformation.png");
  monitor.HysteresisList().setCurrentRow(monitor.HysteresisList().count() - 1);
  monitor.Redraw();
  Save(monitor, "monitor-hysteresis.png");
  WindowRig::RunUntil([&] { return !rig.engine->RunActive(); }, 60000);
  monitor.Tabs().setCurrentIndex(2);
  monitor.Redraw();
  Save(monitor, "monitor-convergence.png");

  const std::string report = (folder / "report.html").string();
  if (!monitor.WriteReport(report)) return;
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) return;
  const QString path = QDir(output).filePath("report.png");
  QProcess::execute(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                               "--window-size=1000,2400", "--screenshot=" + path,
                               "file://" + QString::fromStdString(report)});
  std::printf("%s\n", qPrintable(path));

  // The same test again on the same rigs, whose first storey has yielded: the first run's
  // results kept aside and compared with the second's. Without the stroke limit, which the
  // yielded frame's roof passes.
  rig.model.limits.ClearDofLimits();
  const fs::path earlier = folder / "first-run";
  fs::create_directory(earlier);
  for (const std::string& name : ResultFolder::FileNames())
    fs::copy_file(folder / name, earlier / name);
  two_storey::StartTest(rig);
  WindowRig::RunUntil([&] { return rig.engine->RunActive(); }, 5000);
  WindowRig::RunUntil([&] { return !rig.engine->RunActive(); }, 60000);
  rig.chooser.answers = {earlier.string()};
  Child<QAction>(monitor, "actionCompareResults")->trigger();
  monitor.Redraw();
  Save(monitor, "monitor-comparison.png");

  // Opened again from its folder: what the files cannot give is said, not drawn empty.
  monitor.OpenResults(folder.string());
  monitor.Tabs().setCurrentIndex(2);
  monitor.Redraw();
  Save(monitor, "monitor-opened.png");
}

void BoundaryCoordinator() {
  WindowRig rig(Variant::Zivudideduz());
  OpenExample(rig, "boundary-springs");
  Save(rig, 0, "zivudideduz-model.png");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/images");
  output = QDir(output).absolutePath();
  QDir().mkpath(output);
  DynamicCoordinator();
  MonitorDuringDemo();
  BoundaryCoordinator();
  return 0;
}
