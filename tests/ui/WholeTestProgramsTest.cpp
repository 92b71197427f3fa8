#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "ModalDriver.h"
#include "WindowRig.h"
#include "program/Coordinator.h"
#include "tests/support/FreePort.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CCreateExloadsDlg.h"
#include "ui/CDampingDlg.h"
#include "ui/CEditExloadsDlg.h"
#include "ui/CExloadsManagerDlg.h"
#include "ui/CInitialKDlg.h"
#include "ui/CIntergrationDlg.h"
#include "ui/CMassDlg.h"
#include "ui/CModelDlg.h"
#include "ui/CNewProjectDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/CSelectCtrlDOFsDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CStartSessionDlg.h"
#include "ui/CStiffnessDlg.h"
#include "ui/CSubDlg.h"
#include "ui/DesktopOperator.h"

// A whole test as an operator runs it in each program: project, model, server, controllers, DOF
// assignment, evaluation, a hybrid test held and continued, save and reopen; then the headless
// runner repeats it on the saved project against the same controllers, and both leave the same
// result files.

namespace fs = std::filesystem;

namespace {

// Replaces the field's text by typing, as an operator selects it and types over it.
void Type(const QWidget& parent, const char* edit, const QString& text) {
  auto* field = Child<QLineEdit>(parent, edit);
  field->selectAll();
  QTest::keyClicks(field, text);
}

void Choose(const QWidget& parent, const char* box, const QString& entry) {
  auto* combo = Child<QComboBox>(parent, box);
  const int index = combo->findText(entry);
  ASSERT_GE(index, 0) << entry.toStdString();
  combo->setCurrentIndex(index);
}

// Clicks the list entries with the mouse, as a selection is made by hand.
void ClickEntries(const QWidget& parent, const char* list, const QStringList& entries) {
  auto* widget = Child<QListWidget>(parent, list);
  for (const QString& entry : entries) {
    const QList<QListWidgetItem*> found = widget->findItems(entry, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry.toStdString();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {},
                      widget->visualItemRect(found.front()).center());
  }
}

void SelectTab(CPelvaroDlg& window, int index) {
  auto* tabs = Child<QTabBar>(window, "pageTabs");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
  ASSERT_EQ(tabs->currentIndex(), index);
}

void Trigger(CPelvaroDlg& window, const char* action) { Child<QAction>(window, action)->trigger(); }

bool HasStatus(const WindowRig& rig, const std::string& line) {
  return std::find(rig.op.statusLines.begin(), rig.op.statusLines.end(), line) !=
         rig.op.statusLines.end();
}

// Creates a load in the External Loads Manager: create, name, type, coefficients, Save.
void CreateLoad(CExloadsManagerDlg& manager, const QString& name, const QString& type,
                const std::vector<std::pair<const char*, QString>>& coefficients) {
  WhenModal<CCreateExloadsDlg>([=](CCreateExloadsDlg& create) {
    Type(create, "nameEdit", name);
    ClickEntries(create, "typeList", {type});
    WhenModal<CEditExloadsDlg>([=](CEditExloadsDlg& edit) {
      for (const auto& [field, value] : coefficients) Type(edit, field, value);
      Click(edit, "saveButton");
    });
    Click(create, "continueButton");
  });
  Click(manager, "createButton");
}

void DefineIntegration(CModelDlg& page, int steps) {
  WhenModal<CIntergrationDlg>([steps](CIntergrationDlg& dialog) {
    Child<QRadioButton>(dialog, "implicitOption")->click();
    Choose(dialog, "algorithmList", "Newmarkbeita");
    Type(dialog, "betaField", "0.25");
    Type(dialog, "gammaField", "0.5");
    Type(dialog, "intervalField", "0.01");
    Type(dialog, "stepsField", QString::number(steps));
    EXPECT_EQ(Text(dialog, "loadTimeField"), QString::number(steps * 0.01));
    Click(dialog, "saveButton");
  });
  Click(page, "integrationButton");
  EXPECT_EQ(Text(page, "integrationState"), "Defined");
}

constexpr int kSteps = 20;

// Two storeys: masses, Rayleigh damping, a load per floor, a ground-motion record on both.
void DefineFrame(WindowRig& rig, const fs::path& data) {
  CModelDlg& page = rig.window->ModelPage();
  Enter(page, "dofField", "2");

  WhenModal<CMassDlg>([](CMassDlg& dialog) {
    Type(dialog, "mass1", "1200");
    Type(dialog, "mass2", "1000");
    Click(dialog, "saveButton");
  });
  Click(page, "massButton");
  EXPECT_EQ(Text(page, "massState"), "Defined");

  WhenModal<CDampingDlg>([](CDampingDlg& dialog) {
    Child<QRadioButton>(dialog, "rayleighOption")->click();
    Type(dialog, "xi1Field", "0.05");
    Type(dialog, "xi2Field", "0.05");
    Click(dialog, "saveButton");
  });
  Click(page, "dampingButton");
  EXPECT_EQ(Text(page, "dampingState"), "Defined");

  WhenModal<CExloadsManagerDlg>([](CExloadsManagerDlg& manager) {
    CreateLoad(manager, "Push", "FunctionLinear", {{"aEdit", "1000"}, {"bEdit", "0"}});
    CreateLoad(manager, "Roof-Sine", "FunctionSine",
               {{"aEdit", "500"}, {"bEdit", "9.424778"}, {"cEdit", "0"}, {"dEdit", "0"}});
    EXPECT_EQ(Rows(manager, "exloadsList"),
              (QStringList{"Push ; FunctionLinear", "Roof-Sine ; FunctionSine"}));
    Click(manager, "okButton");
  });
  Click(page, "exforceButton");

  WhenModal<CAssignExloadsDlg>([](CAssignExloadsDlg& dialog) {
    Choose(dialog, "load1", "Push");
    Choose(dialog, "load2", "Roof-Sine");
    Child<QCheckBox>(dialog, "gmAllCheck")->click();
    Click(dialog, "saveButton");
  });
  Click(page, "assignButton");
  EXPECT_EQ(Text(page, "assignState"), "Defined");

  // 2.0 e^(-0.5 t) sin(4 pi t), sampled at the time step, a few values beyond the last step.
  const std::string record = (data / "ground-motion.txt").string();
  {
    std::ofstream out(record);
    for (int i = 0; i < kSteps + 5; ++i) {
      const double t = i * 0.01;
      char line[32];
      std::snprintf(line, sizeof line, "%.6f\n",
                    2.0 * std::exp(-0.5 * t) * std::sin(12.566371 * t));
      out << line;
    }
  }
  rig.chooser.answers.push_back(record);
  Click(page, "gmOpenButton");
  EXPECT_EQ(Text(page, "gmFileField").toStdString(), record);
  Click(page, "gmLoadButton");
  EXPECT_TRUE(Child<QPushButton>(page, "gmPlotButton")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(page, "gmLoadButton")->isEnabled());

  DefineIntegration(page, kSteps);
}

// One boundary DOF pushed by a constant force.
void DefineBoundary(WindowRig& rig, const fs::path&) {
  CModelDlg& page = rig.window->ModelPage();
  Enter(page, "dofField", "1");
  WhenModal<CExloadsManagerDlg>([](CExloadsManagerDlg& manager) {
    CreateLoad(manager, "ET-1", "Constants", {{"fEdit", "10"}});
    Click(manager, "okButton");
  });
  Click(page, "exforceButton");
  WhenModal<CAssignExloadsDlg>([](CAssignExloadsDlg& dialog) {
    EXPECT_EQ(dialog.findChild<QCheckBox*>("gmAllCheck"), nullptr);
    Choose(dialog, "load1", "ET-1");
    Click(dialog, "saveButton");
  });
  Click(page, "assignButton");
  EXPECT_EQ(Text(page, "assignState"), "Defined");
  DefineIntegration(page, kSteps);
}

void DefaultPatterns(CSEvalDlg& dialog) {
  Click(dialog, "defaultButton");
  EXPECT_EQ(Text(dialog, "pattern_6_2"), "600.000000");
  Click(dialog, "saveButton");
}

// The boundary evaluation's table is typed; the runner reads the same values from a file.
void TypedPatterns(CSEvalDlg& dialog) {
  EXPECT_EQ(dialog.findChild<QPushButton*>("defaultButton"), nullptr);
  Type(dialog, "stepsField", "2");
  Type(dialog, "pattern_1_1", "0.5");
  Type(dialog, "pattern_2_1", "1");
  Click(dialog, "saveButton");
}

// The evaluated stiffness as the Model page shows it, cell by cell.
template <class D>
QStringList ShownMatrix(CModelDlg& page, const char* button, const char* grid, int n,
                        const char* close) {
  QStringList cells;
  WhenModal<D>([&](D& dialog) {
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c)
        cells << Text(dialog, QString("%1_%2_%3").arg(grid).arg(r).arg(c).toLatin1().constData());
    Click(dialog, close);
  });
  Click(page, button);
  return cells;
}

QStringList FrameStiffness(CModelDlg& page) {
  return ShownMatrix<CStiffnessDlg>(page, "stiffnessButton", "stiffness", 2, "okButton");
}

QStringList BoundaryStiffness(CModelDlg& page) {
  return ShownMatrix<CInitialKDlg>(page, "equKButton", "keq", 1, "dismissButton");
}

struct Program {
  Variant variant;
  int dofCount;
  std::function<void(WindowRig&, const fs::path&)> defineModel;
  std::function<void(CSEvalDlg&)> setUpEvaluation;
  // The runner's --evaluate: "default", or the name of a pattern file written with these lines.
  std::string evaluate;
  std::string patternLines;
  std::function<QStringList(CModelDlg&)> evaluatedStiffness;
  QStringList expectedStiffness;
  // subsim options per substructure, in the order they announce themselves, and their DOFs.
  std::vector<QStringList> controllers;
  std::vector<QStringList> controlDofs;
  std::vector<const char*> resultFiles;
};

const Program kPrograms[] = {
    {Variant::Pelvaro(),
     2,
     DefineFrame,
     DefaultPatterns,
     "default",
     "",
     FrameStiffness,
     // Storey 2 couples both floors, storey 1 holds floor 1: K = [k1+k2 -k2; -k2 k2].
     {"350000.000000", "-150000.000000", "-150000.000000", "150000.000000"},
     {{"--k", "150000,-150000;-150000,150000"}, {"--k", "200000"}},
     {{"1", "2"}, {"1"}},
     {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt",
      "CommitDisplacemnet.txt", "CommitVelocity.txt", "CommitAcceleration.txt",
      "CommitRestoreForce.txt"}},
    {Variant::Zivudideduz(),
     1,
     DefineBoundary,
     TypedPatterns,
     "patterns.txt",
     "0.5\n1\n",
     BoundaryStiffness,
     // Newmark-beta evaluation targets: Keq = (k1+k2) dt^2/4 + (c1+c2) dt/2 + (m1+m2).
     {"1.525000"},
     {{"--boundary", "--k", "100", "--c", "2", "--m", "1"},
      {"--boundary", "--k", "300", "--c", "1", "--m", "0.5"}},
     {{"1"}, {"1"}},
     {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt"}},
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.variant.program; }

// Each answer waits a little, as a rig does, so the operator can hold the test mid-way.
QStringList ControllerOptions(const QStringList& model) {
  return QStringList(model) << "--keep"
                            << "--delay-ms"
                            << "3";
}

std::string Lines(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first row where the two result files differ, or nothing.
std::string FirstDifference(const std::string& left, const std::string& right) {
  std::istringstream a(Lines(left)), b(Lines(right));
  std::string rowA, rowB;
  for (int row = 1;; ++row) {
    const bool moreA = static_cast<bool>(std::getline(a, rowA));
    const bool moreB = static_cast<bool>(std::getline(b, rowB));
    if (!moreA && !moreB) return row > 1 ? "" : "both files are empty";
    if (moreA != moreB || rowA != rowB)
      return "row " + std::to_string(row) + ":\n  desktop: " + (moreA ? rowA : "<end>") +
             "\n  runner:  " + (moreB ? rowB : "<end>");
  }
}

// pelvaro-run on a copy of the saved project against fresh controllers of the same models.
struct HeadlessRepeat {
  QProcess runner;
  std::vector<std::unique_ptr<QProcess>> controllers;
  QString output;

  ~HeadlessRepeat() {
    runner.kill();
    runner.waitForFinished(3000);
    for (auto& process : controllers) {
      if (!process->waitForFinished(3000)) process->kill();
      process->waitForFinished(3000);
    }
  }

  bool WaitForLine(const QString& start) {
    return WindowRig::RunUntil([&] {
             output += QString::fromLocal8Bit(runner.readAllStandardOutput());
             return output.contains("\n" + start) || output.startsWith(start) ||
                    runner.state() == QProcess::NotRunning;
           }) &&
           runner.state() != QProcess::NotRunning;
  }

  int Run(const Program& program, const fs::path& project) {
    QStringList arguments{QString::fromStdString(project.string()), "--port", "0", "--wait", "20"};
    for (size_t k = 0; k < program.controlDofs.size(); ++k)
      arguments << "--sub" << QString("%1=%2").arg(k + 1).arg(program.controlDofs[k].join(","));
    arguments << "--evaluate" << QString::fromStdString(program.evaluate) << "--test";
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Started in the project's folder, where a pattern file named on the command line lies.
    runner.setWorkingDirectory(QString::fromStdString(project.parent_path().string()));
    runner.start(QStringLiteral(PELVARO_RUN_PATH), arguments);
    if (!WaitForLine("Listening on port ")) return -1;
    const int at = output.indexOf("Listening on port ") + 18;
    const QString port = output.mid(at, output.indexOf(',', at) - at);
    for (size_t k = 0; k < program.controllers.size(); ++k) {
      auto process = std::make_unique<QProcess>();
      process->setStandardOutputFile(QProcess::nullDevice());
      process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      process->start(QStringLiteral(SUBSIM_PATH), QStringList{"--port", port, "--retry", "10"}
                                                      << ControllerOptions(program.controllers[k]));
      controllers.push_back(std::move(process));
      // Numbers follow the order of announcement.
      if (!WaitForLine(QString("Sub-%1,").arg(k + 1))) return -1;
    }
    if (!runner.waitForFinished(60000)) return -1;
    output += QString::fromLocal8Bit(runner.readAllStandardOutput());
    return runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
  }
};

class WholeTest : public ::testing::TestWithParam<Program> {};

TEST_P(WholeTest, FromANewProjectToTheResultFilesAndTheRunnerRepeatsThem) {
  const Program& program = GetParam();
  WindowRig rig(program.variant);
  CPelvaroDlg& window = *rig.window;
  rig.op.statusSink = [&window](const std::string& line) { window.AppendStatus(line); };
  window.show();
  const fs::path location = rig.start.Path() / "lab";
  fs::create_directory(location);

  // Start Session: "Create Project", named and placed in the New Project dialog.
  WhenModal<CStartSessionDlg>([&](CStartSessionDlg& session) {
    WhenModal<CNewProjectDlg>([&](CNewProjectDlg& dialog) {
      Type(dialog, "nameField", "Bay");
      Type(dialog, "locationField", QString::fromStdString(location.string()));
      Click(dialog, "okButton");
    });
    Click(session, "createProjectButton");
  });
  window.StartSession();
  const fs::path folder = location / "Bay";
  ASSERT_EQ(rig.model.projectFolder, folder.string());
  EXPECT_EQ(window.windowTitle().toStdString(), "Bay" + program.variant.titleSuffix);

  program.defineModel(rig, rig.start.Path());
  ASSERT_FALSE(HasFailure());

  // Server page: Local, a free port, Start Server.
  SelectTab(window, 1);
  CServerDlg& server = window.ServerPage();
  Child<QRadioButton>(server, "localRadio")->click();
  EXPECT_EQ(Text(server, "addressField"), "127.0.0.1");
  const int port = FreePort();
  Type(server, "portField", QString::number(port));
  Click(server, "startServerButton");
  ASSERT_EQ(rig.engine->ListeningPort(), port);
  ASSERT_FALSE(rig.op.messages.empty());
  EXPECT_EQ(rig.op.messages.back().text, "Success: Start server");

  // Sub page: the count, the controllers as they come in, their DOFs.
  SelectTab(window, 2);
  CSubDlg& sub = window.SubPage();
  const int subs = static_cast<int>(program.controllers.size());
  Type(sub, "subCountField", QString::number(subs));
  for (int k = 0; k < subs; ++k) {
    ASSERT_TRUE(rig.Launch(ControllerOptions(program.controllers[k]))) << "Sub-" << k + 1;
    EXPECT_EQ(Text(sub, "onlineField"), QString::number(k + 1));
    EXPECT_EQ(Text(sub, ("sub" + std::to_string(k + 1)).c_str()), QString::number(k + 1));
    EXPECT_EQ(Text(sub, ("ip" + std::to_string(k + 1)).c_str()), "127.0.0.1");
  }
  for (int k = 0; k < subs; ++k) {
    const QStringList dofs = program.controlDofs[k];
    WhenModal<CSelectCtrlDOFsDlg>([&](CSelectCtrlDOFsDlg& dialog) {
      EXPECT_EQ(Text(dialog, "subField"), QString("Sub-%1").arg(k + 1));
      ClickEntries(dialog, "dofList", dofs);
      Click(dialog, "saveButton");
    });
    const std::string button = "controlDof" + std::to_string(k + 1);
    Click(sub, button.c_str());
    EXPECT_EQ(Child<QPushButton>(sub, button.c_str())->text(), dofs.join(".") + ".");
  }

  // The evaluation, set up in its dialog; it leaves the program ready for the hybrid test.
  Child<QRadioButton>(window, "evaluationRadio")->click();
  WhenModal<CSEvalDlg>(program.setUpEvaluation);
  Click(window, "setupButton");
  Click(window, "startButton");
  ASSERT_TRUE(WindowRig::RunUntil(
      [&] { return HasStatus(rig, "Zivudideduz: Compelete Stiffness Evaluation"); }));
  ASSERT_TRUE(
      WindowRig::RunUntil([&] { return Child<QRadioButton>(window, "hybridRadio")->isChecked(); }));
  SelectTab(window, 0);
  EXPECT_EQ(program.evaluatedStiffness(window.ModelPage()), program.expectedStiffness);

  // The hybrid test, held once and continued, to its last step.
  Click(window, "startButton");
  ASSERT_TRUE(WindowRig::RunUntil([&] { return rig.scheme->Step() >= kSteps / 3; }));
  Click(window, "holdButton");
  EXPECT_TRUE(Child<QPushButton>(window, "continueButton")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(window, "holdButton")->isEnabled());
  const int held = rig.scheme->Step();
  WindowRig::RunUntil([] { return false; }, 100);
  // An answer already on its way may still complete its step; then nothing moves.
  EXPECT_LE(rig.scheme->Step(), held + 1);
  EXPECT_LT(rig.scheme->Step(), kSteps);
  Click(window, "continueButton");
  ASSERT_TRUE(WindowRig::RunUntil([&] {
    return HasStatus(rig, "Zivudideduz: Reset") &&
           Child<QPushButton>(window, "startButton")->isEnabled();
  }));
  for (const char* line : {"Zivudideduz: Start", "Zivudideduz: Hold", "Zivudideduz: Continue"})
    EXPECT_TRUE(HasStatus(rig, line)) << line;
  EXPECT_FALSE(HasStatus(rig, "Start Without GroundMotion"));
  EXPECT_EQ(rig.scheme->Step(), kSteps);
  for (const auto& message : rig.op.messages)
    EXPECT_EQ(message.text, "Success: Start server") << "unexpected message box";

  // Start again in the same folder: the first test's files go, byte for byte, to the archive the
  // status box names, and the second test of the same rig writes the same files afresh.
  std::map<std::string, std::string> first;
  for (const char* file : program.resultFiles) first[file] = ReadBytes((folder / file).string());
  const auto resets = [&] {
    return std::count(rig.op.statusLines.begin(), rig.op.statusLines.end(), "Zivudideduz: Reset");
  };
  const auto resetsBefore = resets();
  Click(window, "startButton");
  ASSERT_TRUE(WindowRig::RunUntil([&] {
    return resets() > resetsBefore && Child<QPushButton>(window, "startButton")->isEnabled();
  }));
  const std::vector<fs::path> archives = ArchiveFolders(folder);
  ASSERT_EQ(archives.size(), 1u);
  const std::string named =
      "Earlier run's files moved to archive/" + archives[0].filename().string();
  // The box shows its lines as the event loop gets to them.
  const auto* box = Child<QPlainTextEdit>(window, "statusBox");
  EXPECT_TRUE(WindowRig::RunUntil([&] {
    return box->toPlainText().toStdString().find(named) != std::string::npos;
  })) << named;
  for (const auto& [file, bytes] : first) {
    EXPECT_EQ(ReadBytes((archives[0] / file).string()), bytes) << file;
    EXPECT_EQ(ReadBytes((folder / file).string()), bytes) << file;
  }

  // Save, then reopen through File > Open: the pages show the saved model.
  Trigger(window, "actionSave");
  const fs::path projectFile = folder / "Bay.crd";
  ASSERT_TRUE(fs::exists(projectFile));
  EXPECT_EQ(Lines(projectFile.string()).substr(0, program.variant.signature.size()),
            program.variant.signature);
  rig.chooser.answers.push_back(projectFile.string());
  Trigger(window, "actionOpen");
  EXPECT_EQ(window.windowTitle().toStdString(), "Bay" + program.variant.titleSuffix);
  EXPECT_EQ(Text(window.ModelPage(), "dofField"), QString::number(program.dofCount));
  for (const char* state : {"integrationState", "assignState"})
    EXPECT_EQ(Text(window.ModelPage(), state), "Defined") << state;
  if (!program.variant.boundary) {
    for (const char* state : {"massState", "dampingState"})
      EXPECT_EQ(Text(window.ModelPage(), state), "Defined") << state;
    EXPECT_EQ(Text(window.ModelPage(), "gmFileField").toStdString(),
              (rig.start.Path() / "ground-motion.txt").string());
  }
  EXPECT_EQ(Text(window.ServerPage(), "portField"), QString::number(port));
  EXPECT_EQ(Text(window.SubPage(), "subCountField"), QString::number(subs));

  // The runner, on a copy of the saved project in a folder of its own.
  TempFolder repeat;
  const fs::path copy = repeat.Path() / "Bay.crd";
  fs::copy_file(projectFile, copy);
  if (!program.patternLines.empty())
    std::ofstream(repeat.Path() / program.evaluate) << program.patternLines;
  HeadlessRepeat run;
  ASSERT_EQ(run.Run(program, copy), 0) << run.output.toStdString();
  for (const char* file : program.resultFiles) {
    EXPECT_EQ(FirstDifference((folder / file).string(), (repeat.Path() / file).string()), "")
        << file;
  }
  if (program.variant.boundary) {
    EXPECT_FALSE(fs::exists(folder / "CommitDisplacemnet.txt"));
  }
}

// No box opens inside a running exchange. A test started in a folder where no evaluation has
// run makes its trace files; a result file removed during the run is named once in the status
// box and holds the run; Hold and Stop can be reached at every exchange.
TEST(WholeTestMessageBoxes, FileFailuresDuringATestGoToTheStatusBoxAndHoldTheRun) {
  TempFolder folder;
  std::filesystem::current_path(folder.Path());
  WriteBytes(folder / "Spring.crd",
             Crlf("*Pelvaro\n**Model\n*ControlDOFs\n1\n*Mass\n1;1000.000000\n"
                  "*ExternalloadsType\n1\nPush,Constants,1000.000000\n*Externalloads\n1;Push\n"
                  "**Intergration\n*IntergrationAlgorithm\nExplicit,CentralDifference,\n"
                  "*Interval\n0.010000\n*Steps\n100000\n**Server\n*Port\n1630\n**Sub\n"
                  "*SubNum\n1\n"));
  ProjectModel model;
  DesktopOperator op;
  ScriptedFileChooser chooser;
  Coordinator coordinator = AssembleCoordinator(model, Variant::Pelvaro(), op);
  TestEngine& engine = *coordinator.engine;
  CPelvaroDlg window(model, Variant::Pelvaro(), op, chooser, engine, coordinator.fatal);
  std::vector<std::string> status;
  op.SetParent(&window);
  op.SetStatusSink([&](const std::string& line) {
    status.push_back(line);
    window.AppendStatus(line);
  });
  window.show();
  BoxReplies boxes(BoxReplies::Reply::Return);

  chooser.answers.push_back(folder / "Spring.crd");
  WhenModal<CStartSessionDlg>(
      [](CStartSessionDlg& session) { Click(session, "openProjectButton"); });
  window.StartSession();
  SelectTab(window, 1);
  Child<QRadioButton>(window.ServerPage(), "localRadio")->click();
  Type(window.ServerPage(), "portField", QString::number(FreePort()));
  Click(window.ServerPage(), "startServerButton");
  ASSERT_GT(engine.ListeningPort(), 0);

  QProcess controller;
  controller.setStandardOutputFile(QProcess::nullDevice());
  controller.start(QStringLiteral(SUBSIM_PATH),
                   {"--port", QString::number(engine.ListeningPort()), "--k", "100000"});
  ASSERT_TRUE(WindowRig::RunUntil([&] { return engine.RegisteredCount() == 1; }));
  SelectTab(window, 2);
  WhenModal<CSelectCtrlDOFsDlg>([](CSelectCtrlDOFsDlg& dialog) {
    ClickEntries(dialog, "dofList", {"1"});
    Click(dialog, "saveButton");
  });
  Click(window.SubPage(), "controlDof1");

  // At every exchange: no box open, Hold and Stop enabled.
  int exchanges = 0;
  std::vector<std::string> unreachable;
  QObject context;
  QObject::connect(&engine, &TestEngine::exchangeCompleted, &context, [&] {
    ++exchanges;
    if (QApplication::activeModalWidget() != nullptr ||
        !Child<QPushButton>(window, "holdButton")->isEnabled() ||
        !Child<QPushButton>(window, "stopButton")->isEnabled())
      unreachable.push_back("exchange " + std::to_string(exchanges));
    if (exchanges == 40) std::filesystem::remove(folder / "Velocity.txt");
  });
  Child<QRadioButton>(window, "hybridRadio")->click();
  boxes.texts.clear();
  Click(window, "startButton");
  const auto held = [&] {
    return std::count_if(status.begin(), status.end(),
                         [](const std::string& line) { return line.rfind("Held: ", 0) == 0; });
  };
  ASSERT_TRUE(WindowRig::RunUntil([&] { return held() == 1; }));
  EXPECT_TRUE(Child<QPushButton>(window, "continueButton")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>(window, "stopButton")->isEnabled());

  // Continue tries the row again; the file is still gone, so the run holds again, and the file
  // is not named a second time: the hold's line counts the failures.
  Click(window, "continueButton");
  ASSERT_TRUE(WindowRig::RunUntil([&] { return held() == 2; }));
  const std::string velocity = folder / "Velocity.txt";
  EXPECT_EQ(std::count(status.begin(), status.end(),
                       "Not recorded: " + velocity + ": No such file or directory"),
            1)
      << ::testing::PrintToString(status);
  const auto lastHold = std::find_if(status.rbegin(), status.rend(), [](const std::string& line) {
    return line.rfind("Held: ", 0) == 0;
  });
  EXPECT_NE(lastHold->find("(2 failed write(s))"), std::string::npos) << *lastHold;
  Click(window, "stopButton");
  EXPECT_TRUE(controller.waitForFinished(5000));
  EXPECT_NE(std::find(status.begin(), status.end(), "Zivudideduz: Stop"), status.end());

  // The one box is Start's, before the first targets: the folder has no structural-parameter
  // file for the effective matrix.
  EXPECT_EQ(boxes.texts, QStringList{"Failed: StructualParameterss.txt does not exit"});
  EXPECT_EQ(unreachable, std::vector<std::string>{});
  EXPECT_GE(exchanges, 40);
  // The trace files were made at the test's start and hold every message.
  const std::string sent = Lines(folder / "SendData.txt");
  EXPECT_EQ(sent.rfind("Sub\tStep\tSenddata\n", 0), 0u) << sent;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\n'), exchanges + 1);
  const std::string received = Lines(folder / "ReceiveForce.txt");
  EXPECT_EQ(std::count(received.begin(), received.end(), '\n'), exchanges + 1);
}

INSTANTIATE_TEST_SUITE_P(Programs, WholeTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return info.param.variant.program; });

}  // namespace
