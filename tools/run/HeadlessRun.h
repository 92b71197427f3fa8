#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "ConsoleOperator.h"
#include "ProgressBar.h"
#include "RunOptions.h"
#include "SignalWatch.h"
#include "monitor/RunSeries.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"

class HybridScheme;
class TestEngine;

// Exit statuses of the runner besides the fatal model error's 255.
// Ended by a signal: 128 + its number, as a shell reports it.
enum RunStatus {
  kRunDone = 0,
  // A run that started and did not finish.
  kRunFailed = 1,
  // Refused before the run: options, project, limits, patterns, port, Start, or controllers
  // that did not announce themselves.
  kRunUsage = 2,
  kRunLimit = 3,
  kSignalled = 128
};

// One headless run of a project: read it, listen, wait for the substructure controllers, give
// them their control DOFs, then the evaluation and/or the hybrid test with the desktop
// programs' engine. Lives on the thread of the application's event loop.
class HeadlessRun : public QObject {
  Q_OBJECT
 public:
  explicit HeadlessRun(RunOptions options);
  ~HeadlessRun() override;

  // Reads the project and starts listening. A status when the run cannot go on; otherwise the
  // event loop carries the run and ends with QCoreApplication::exit(status).
  std::optional<int> Begin();

 private:
  std::optional<int> ReadProject();
  // The project's limits, or those of --limits; a file that cannot be read refuses the run.
  std::optional<int> ReadLimits();
  void OnLimitHeld(const QString& reason);
  // Every substructure gets a DOF list that fits the model.
  std::optional<int> CheckControlDofs();
  // The values of an --evaluate file, read and checked.
  std::optional<int> ReadPatterns();
  // The patterns --evaluate names, one row per pattern.
  Matrix EvaluationPatterns() const;
  // Patterns beyond a safety limit refuse the run before any controller is waited for, unless
  // --scale-patterns asks for them scaled.
  std::optional<int> CheckPatternLimits();
  void OnRegistered();
  void ArmWaitTimer();
  void OnWaitTimeout();
  void OnSignal(int number);
  void AssignControlDofs();
  void StartEvaluation();
  void OnEvaluationCompleted();
  void StartTest();
  void OnExchange(int step);
  void OnTestFinished();
  void OnConnectionLost(int number);
  // Every lost controller is back: the run goes on as after the operator's Continue.
  void OnRejoined();
  void Finish(int status);
  // The report of the test so far; false when it could not be written (the reason is shown).
  bool WriteReport();

  RunOptions options_;
  ProgressBar progress_{stderr};
  ConsoleOperator op_{progress_};
  ProjectModel model_;
  Variant variant_ = Variant::Pelvaro();
  std::unique_ptr<HybridScheme> scheme_;
  std::unique_ptr<TestEngine> engine_;
  RunSeries series_;
  QTimer waitTimer_;
  // Runs while lost controllers may come back (--rejoin).
  QTimer rejoinTimer_;
  std::chrono::steady_clock::time_point waitDeadline_;
  SignalWatch signals_;
  // Stop went to every substructure (the engine's Stop or the runner's end).
  bool stopSent_ = false;
  std::vector<double> patternValues_;
  bool evaluated_ = false;
  bool testing_ = false;
  // The results of --compare, read before the run.
  RunSeries compared_;
  // An evaluation or a test began, so --report has a run to describe.
  bool runStarted_ = false;
  bool finishing_ = false;
  long exchanges_ = 0;
  std::chrono::steady_clock::time_point testStart_;
};
