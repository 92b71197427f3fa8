// The "Resume test" command of both programs' windows, through the real widgets offscreen: a
// runner killed in the middle of a test leaves a checkpoint; the window that opens the project
// offers the command, and with the controllers connected and their DOFs assigned it takes the
// test to its end with the result files of a test that never stopped.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "WindowRig.h"
#include "ui/CSelectCtrlDOFsDlg.h"
#include "ui/CSubDlg.h"

namespace fs = std::filesystem;

namespace {

struct Program {
  Variant variant;
  const char* example;
  QStringList runnerOptions;
  // subsim options per substructure, in their number order, and their DOFs.
  std::vector<QStringList> controllers;
  // The texts of the list items to select, matched exactly in the selection dialog.
  std::vector<QStringList> controlDofs;
  // Compared byte for byte between the uninterrupted and the resumed test.
  std::vector<const char*> resultFiles;
};

const Program kPrograms[] = {
    {Variant::Pelvaro(),
     "single-dof",
     {"--evaluate", "patterns.txt", "--test"},
     {{"--model", "epp", "--k", "100000", "--fy", "600"}},
     {{"1"}},
     {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt",
      "CommitDisplacemnet.txt", "CommitVelocity.txt", "CommitAcceleration.txt",
      "CommitRestoreForce.txt"}},
    {Variant::Zivudideduz(),
     "boundary-springs",
     {"--sub", "1=1", "--sub", "2=1", "--evaluate", "default", "--test"},
     {{"--boundary", "--k", "100", "--c", "2", "--m", "1"},
      {"--boundary", "--k", "300", "--c", "1", "--m", "0.5"}},
     {{"1"}, {"1"}},
     {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt"}},
};

// GoogleTest finds this by argument-dependent lookup and names the program in failure output
// instead of dumping the struct's bytes.
void PrintTo(const Program& program, std::ostream* out) { *out << program.variant.program; }

// Used for the runner's controllers only; those for the window are started by the rig with their
// own options.
QStringList Controller(const QStringList& model, int port) {
  return QStringList{"--port", QString::number(port), "--retry", "10",
                     "--keep", "--delay-ms",          "2"} +
         model;
}

// pelvaro-run on a copy of the example with fresh controllers; killed with them once the
// displacement file has `killAfter` lines, or run to its end when it is 0.
struct RunnerRun {
  QProcess runner;
  std::vector<std::unique_ptr<QProcess>> controllers;
  // Everything the runner has printed so far; it is never cleared, and the test prints it when a
  // run fails.
  QString output;

  // Runs on every way out, early failures included, so no process outlives its run. In the test
  // the folders are declared outside the run's scope, so the processes are stopped before the
  // files are read.
  ~RunnerRun() {
    runner.kill();
    runner.waitForFinished(3000);
    for (auto& process : controllers) {
      process->kill();
      process->waitForFinished(3000);
    }
  }

  // Searches all output gathered so far, so text that arrived before the call counts too. A runner
  // that exits ends the wait early, and the final check then tells whether the text came or the
  // wait merely ended.
  bool WaitFor(const QString& line) {
    return WindowRig::RunUntil([&] {
             output += QString::fromLocal8Bit(runner.readAllStandardOutput());
             return output.contains(line) || runner.state() == QProcess::NotRunning;
           }) &&
           output.contains(line);
  }

  // Returns true only if the run ended in the way asked for: exit code 0 for killAfter 0,
  // otherwise a kill that hit a runner still working.
  bool Run(const Program& program, const fs::path& folder, int killAfter) {
    fs::copy(fs::path(QUELVRA_EXAMPLES) / program.example, folder, fs::copy_options::recursive);
    const int port = FreePort();
    runner.setWorkingDirectory(QString::fromStdString(folder.string()));
    runner.start(QStringLiteral(PELVARO_RUN_PATH),
                 QStringList{QString(program.example) + ".crd", "--port", QString::number(port)} +
                     program.runnerOptions);
    if (!WaitFor("Listening on port ")) return false;
    for (size_t k = 0; k < program.controllers.size(); ++k) {
      controllers.push_back(std::make_unique<QProcess>());
      // Nobody reads the controllers' output, so it is discarded rather than collected in QProcess
      // buffers.
      controllers.back()->setStandardOutputFile(QProcess::nullDevice());
      controllers.back()->start(QStringLiteral(SUBSIM_PATH),
                                Controller(program.controllers[k], port));
      // The next controller starts only after this one is announced, which keeps the numbering in
      // vector order. The comma keeps "Sub-1," from matching "Sub-10,".
      if (!WaitFor(QString("Sub-%1,").arg(k + 1))) return false;
    }
    if (killAfter == 0) return runner.waitForFinished(60000) && runner.exitCode() == 0;
    const fs::path rows = folder / "Displacemnet.txt";
    const bool reached = WindowRig::RunUntil([&] {
      // The file is reopened and counted afresh at each poll. One that does not exist yet counts
      // as 0 lines, and the wait goes on.
      std::ifstream in(rows);
      int lines = 0;
      for (std::string line; std::getline(in, line);) ++lines;
      return lines >= killAfter;
    });
    runner.kill();
    // A runner that finished by itself before the kill reports a normal exit and fails here, since
    // it would leave no interrupted test to resume.
    return reached && runner.waitForFinished(3000) && runner.exitStatus() == QProcess::CrashExit;
  }
};

void SelectTab(CPelvaroDlg& window, int index) {
  auto* tabs = Child<QTabBar>(window, "pageTabs");
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
}

void AssignDofs(CSubDlg& sub, int k, const QStringList& dofs) {
  // The handler must be set up before the click at the end, because the click does not return
  // until the modal dialog has closed.
  WhenModal<CSelectCtrlDOFsDlg>([&](CSelectCtrlDOFsDlg& dialog) {
    auto* list = Child<QListWidget>(dialog, "dofList");
    for (const QString& dof : dofs) {
      const QList<QListWidgetItem*> found = list->findItems(dof, Qt::MatchExactly);
      // A failure here leaves only this lambda, not the test, and the selection is then not saved.
      ASSERT_EQ(found.size(), 1) << dof.toStdString();
      // The item's rectangle is in viewport coordinates, so the click goes to the viewport and not
      // to the list widget.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(found.front()).center());
    }
    Click(dialog, "saveButton");
  });
  Click(sub, ("controlDof" + std::to_string(k)).c_str());
}

class ResumeCommand : public ::testing::TestWithParam<Program> {};

// The first runner goes to the end and supplies the reference files. The second is killed once its
// displacement file has at least 60 lines, and the window then finishes that folder's test.
TEST_P(ResumeCommand, TakesAKilledRunnersTestToItsEndAsIfItNeverStopped) {
  const Program& program = GetParam();
  TempFolder whole;
  {
    RunnerRun run;
    ASSERT_TRUE(run.Run(program, whole.Path(), 0)) << run.output.toStdString();
  }
  TempFolder killed;
  {
    RunnerRun run;
    ASSERT_TRUE(run.Run(program, killed.Path(), 60)) << run.output.toStdString();
  }

  WindowRig rig(program.variant);
  CPelvaroDlg& window = *rig.window;
  auto* resume = Child<QPushButton>(window, "resumeTestButton");
  EXPECT_FALSE(resume->isEnabled()) << "no project open";
  // The answer has to be in place before Open is triggered, which takes the project's path from
  // the chooser.
  rig.chooser.answers = {(killed.Path() / (std::string(program.example) + ".crd")).string()};
  Child<QAction>(window, "actionOpen")->trigger();
  ASSERT_EQ(rig.model.projectFolder, killed.Path().string());
  EXPECT_TRUE(resume->isEnabled());

  // Pressed before the controllers are back: refused as Start is, nothing cut.
  const std::string before = ReadBytes((killed.Path() / "Displacemnet.txt").string());
  // Opening the project may have left messages; clearing them makes sure the last one comes from
  // this press.
  rig.op.messages.clear();
  Click(window, "resumeTestButton");
  ASSERT_FALSE(rig.op.messages.empty());
  EXPECT_NE(rig.op.messages.back().text.find("No server is listening"), std::string::npos)
      << rig.op.messages.back().text;
  EXPECT_FALSE(rig.engine->RunActive());
  EXPECT_EQ(ReadBytes((killed.Path() / "Displacemnet.txt").string()), before);

  // The server must be listening before the controllers are launched, and each DOF assignment
  // needs its substructure connected.
  SelectTab(window, 1);
  rig.StartServer();
  SelectTab(window, 2);
  for (size_t k = 0; k < program.controllers.size(); ++k) {
    ASSERT_TRUE(rig.Launch(QStringList{"--keep"} + program.controllers[k])) << "Sub-" << k + 1;
    AssignDofs(window.SubPage(), static_cast<int>(k + 1), program.controlDofs[k]);
  }
  Click(window, "resumeTestButton");
  ASSERT_TRUE(rig.engine->RunActive());
  EXPECT_FALSE(resume->isEnabled()) << "while the test runs";
  // Waits for both the engine and the window: the run must be over and Start enabled again before
  // the results are looked at.
  ASSERT_TRUE(WindowRig::RunUntil([&] {
    return Child<QPushButton>(window, "startButton")->isEnabled() && !rig.engine->RunActive();
  }));
  const auto has = [&](const std::string& start) {
    for (const std::string& line : rig.op.statusLines)
      if (line.starts_with(start)) return true;
    return false;
  };
  // Both programs are expected to use this same prefix, so the check does not depend on the
  // variant.
  EXPECT_TRUE(has("Zivudideduz: Resume at step "));
  EXPECT_TRUE(has("Zivudideduz: Reset"));
  // The resumed run must reach the last step of the whole test, not just do as many steps as were
  // left.
  EXPECT_EQ(rig.scheme->Step(), rig.model.steps);
  EXPECT_FALSE(resume->isEnabled()) << "the test ran to its end";
  // Equal bytes cover the rows from before the kill, those written after it and the seam between
  // them: a step repeated or lost at the checkpoint would show.
  for (const char* file : program.resultFiles)
    EXPECT_EQ(ReadBytes((killed.Path() / file).string()), ReadBytes((whole.Path() / file).string()))
        << file;
}

INSTANTIATE_TEST_SUITE_P(Programs, ResumeCommand, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           // GoogleTest accepts only unique names of letters, digits and
                           // underscores here, so a program's name has to fit that.
                           return info.param.variant.program;
                         });

}  // namespace
