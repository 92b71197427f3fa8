// A 3000-step boundary test (the boundary-springs example, 2 substructures, 4 status lines per
// exchange) in the Zivudideduz window against the same test in pelvaro-run, taken in turns:
// the window's status box must not make the test much slower than the headless run.
//
//   status_bench [ROUNDS]      (default 3; offscreen unless QT_QPA_PLATFORM says otherwise)
//   xvfb-run -a -s '-screen 0 1400x1000x24' env QT_QPA_PLATFORM=xcb build/bench/status_bench
//
// Both times are the hybrid test alone, from Start to its last exchange, after an Equ-K
// evaluation with the "Default" patterns.

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Median.h"
#include "execution/PatternTable.h"
#include "execution/TestEngine.h"
#include "program/Coordinator.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"
#include "tests/support/RunEventsUntil.h"
#include "tests/support/TempFolder.h"
#include "ui/CModelDlg.h"
#include "ui/CPelvaroDlg.h"
#include "ui/CSubDlg.h"
#include "ui/QtFileChooser.h"
#include "ui/QtOperator.h"

namespace {

constexpr int kSteps = 3000;
const QStringList kControllers[] = {
    {"--boundary", "--k", "100", "--c", "2", "--m", "1", "--keep"},
    {"--boundary", "--k", "300", "--c", "1", "--m", "0.5", "--keep"}};

// Status lines to the window, message boxes to standard error: a box would stop the bench.
class BenchOperator : public QtOperator {
 public:
  using QtOperator::QtOperator;
  void ShowMessage(const std::string& text, Icon) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  bool Ask(const std::string&, Answer) override { return false; }
};

// The example with 3000 steps, in a folder of its own.
std::string WriteProject(const TempFolder& folder) {
  std::ifstream in(QUELVRA_EXAMPLES "/boundary-springs/boundary-springs.crd", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string project = text.str();
  const std::string steps = "*Steps\r\n100\r\n";
  const size_t at = project.find(steps);
  if (at == std::string::npos) throw std::runtime_error("the example has no *Steps 100");
  project.replace(at, steps.size(), "*Steps\r\n" + std::to_string(kSteps) + "\r\n");
  const std::string path = folder / "boundary-springs.crd";
  std::ofstream(path, std::ios::binary) << project;
  return path;
}

std::unique_ptr<QProcess> StartController(int port, const QStringList& options) {
  auto process = std::make_unique<QProcess>();
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process->start(QStringLiteral(SUBSIM),
                 QStringList{"--port", QString::number(port), "--retry", "10"} << options);
  return process;
}

void EndControllers(std::vector<std::unique_ptr<QProcess>>& controllers) {
  for (auto& process : controllers)
    if (!process->waitForFinished(5000)) process->kill();
}

// The test in the desktop window, built as the program builds it.
double WindowSeconds() {
  TempFolder folder;
  const std::string path = WriteProject(folder);
  const Variant variant = Variant::Zivudideduz();
  ProjectModel model;
  BenchOperator op;
  QtFileChooser chooser;
  Coordinator coordinator = AssembleCoordinator(model, variant, op);
  TestEngine& engine = *coordinator.engine;
  CPelvaroDlg window(model, variant, op, chooser, engine, coordinator.fatal);
  op.SetParent(&window);
  op.SetStatusSink([&window](const std::string& line) { window.AppendStatus(line); });
  SelectProjectFile(model, path);
  if (!ReadProjectFile(model, variant, op)) throw std::runtime_error("project not read");
  window.ModelPage().RefreshModelPage();
  window.SubPage().RebuildFromModel();
  window.ResetMainWindow();
  window.resize(900, 700);
  window.show();

  if (!engine.StartServer(0)) throw std::runtime_error("no server");
  std::vector<std::unique_ptr<QProcess>> controllers;
  for (const QStringList& options : kControllers) {
    const int registered = engine.RegisteredCount();
    controllers.push_back(StartController(engine.ListeningPort(), options));
    if (!RunEventsUntil([&] { return engine.RegisteredCount() > registered; }, 20000))
      throw std::runtime_error("a controller did not come");
  }
  for (int k = 1; k <= 2; ++k) model.SetControlDofs(k, IndexVector(1, 1));

  // The program's own event loop, as app.exec() runs it, until the engine says the run ended.
  const auto runUntil = [&](auto signal) {
    QEventLoop loop;
    QObject::connect(&engine, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, [&loop] { loop.exit(1); });
    return loop.exec() == 0;
  };
  window.OnBnClickedEvaluation();
  PatternTable::StorePatterns(model, PatternTable::DefaultPatterns(model.dofCount), op);
  engine.SetupClosed();
  QTimer::singleShot(0, &window, [&window] { window.OnBnClickedStart(); });
  if (!runUntil(&TestEngine::evaluationCompleted)) throw std::runtime_error("no evaluation");

  const auto start = std::chrono::steady_clock::now();
  QTimer::singleShot(0, &window, [&window] { window.OnBnClickedStart(); });
  if (!runUntil(&TestEngine::hybridTestFinished)) throw std::runtime_error("no test end");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  window.OnBnClickedStop();
  EndControllers(controllers);
  return seconds;
}

// The same test in pelvaro-run: the time it reports for the hybrid test.
double RunnerSeconds() {
  TempFolder folder;
  const std::string path = WriteProject(folder);
  QProcess runner;
  runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  runner.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
  runner.start(QStringLiteral(PELVARO_RUN),
               {QString::fromStdString(path), "--port", "0", "--sub", "1=1", "--sub", "2=1",
                "--evaluate", "default", "--test"});
  QString output;
  const auto waitFor = [&](const QString& text) {
    return RunEventsUntil(
               [&] {
                 output += QString::fromLocal8Bit(runner.readAllStandardOutput());
                 return output.contains(text) || runner.state() == QProcess::NotRunning;
               },
               120000) &&
           output.contains(text);
  };
  if (!waitFor("Listening on port ")) throw std::runtime_error("the runner does not listen");
  const int at = output.indexOf("Listening on port ") + 18;
  const int port = output.mid(at, output.indexOf(',', at) - at).toInt();
  std::vector<std::unique_ptr<QProcess>> controllers;
  for (int k = 0; k < 2; ++k) {
    controllers.push_back(StartController(port, kControllers[k]));
    // Numbered in the order they announce themselves.
    if (!waitFor(QString("Sub-%1,").arg(k + 1))) throw std::runtime_error("no controller");
  }
  if (!waitFor("Result files in")) throw std::runtime_error("the runner's test did not end");
  runner.waitForFinished(10000);
  EndControllers(controllers);
  const QRegularExpressionMatch match =
      QRegularExpression("exchanges in ([0-9.]+) s").match(output);
  if (!match.hasMatch()) throw std::runtime_error("no test time from the runner");
  return match.captured(1).toDouble();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<double> window, runner;
  try {
    for (int round = 0; round < rounds; ++round) {
      // Each round starts with the other one, so neither always runs first.
      if (round % 2 == 0) {
        window.push_back(WindowSeconds());
        runner.push_back(RunnerSeconds());
      } else {
        runner.push_back(RunnerSeconds());
        window.push_back(WindowSeconds());
      }
      std::printf("round %d: window %.3f s, pelvaro-run %.3f s\n", round + 1, window.back(),
                  runner.back());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "status_bench: %s\n", error.what());
    return 1;
  }
  const double w = Median(window), r = Median(runner);
  std::printf(
      "\n%d-step boundary test (%s), median of %d: window %.3f s, pelvaro-run %.3f s, "
      "window / runner %.2f\n",
      kSteps, qPrintable(QGuiApplication::platformName()), rounds, w, r, w / r);
  return 0;
}
