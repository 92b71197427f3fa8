#include "HeadlessRun.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "execution/PatternLimits.h"
#include "execution/PatternTable.h"
#include "execution/TestEngine.h"
#include "monitor/ResultFolder.h"
#include "monitor/TestReport.h"
#include "numerics/FatalError.h"
#include "program/Coordinator.h"
#include "project/ControlAssignment.h"
#include "project/FatalEnd.h"
#include "project/Printed.h"
#include "project/ProjectFile.h"
#include "project/ProjectOutline.h"
#include "project/ProjectSession.h"
#include "project/SafetyLimits.h"
#include "project/ServerSettings.h"
#include "project/SidecarFile.h"
#include "project/StartChecks.h"

namespace fs = std::filesystem;

namespace {

// A rig that has not taken a few bytes within this time is not reading; the runner ends anyway.
constexpr int kDeliveryLimitMilliseconds = 1000;
// Longer waits than about 30 years are waits for ever; a timer is armed for a day at most.
constexpr double kLongestWait = 1e9;
constexpr std::chrono::milliseconds kWaitPart = std::chrono::hours(24);

// The comma depends on the text so far, so the list 1, 3 gives "1,3" with none in front.
std::string DofList(const std::vector<int>& dofs) {
  std::string text;
  for (int dof : dofs) text += (text.empty() ? "" : ",") + std::to_string(dof);
  return text;
}

}  // namespace

HeadlessRun::HeadlessRun(RunOptions options) : options_(std::move(options)) {
  // Fires once per part of the wait; OnWaitTimeout arms it again while the deadline is still
  // ahead.
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, &HeadlessRun::OnWaitTimeout);
  connect(&signals_, &SignalWatch::received, this, &HeadlessRun::OnSignal);
}

// Defined here because the header only forward-declares HybridScheme and TestEngine, and
// unique_ptr needs the complete types to delete them.
HeadlessRun::~HeadlessRun() = default;

std::optional<int> HeadlessRun::Begin() {
  if (const std::optional<int> status = ReadProject()) return status;
  if (const std::optional<int> status = ReadLimits()) return status;
  if (const std::optional<int> status = CheckControlDofs()) return status;
  // Known before any controller registers, so the targets can be checked against the limits.
  AssignControlDofs();
  if (const std::optional<int> status = ReadPatterns()) return status;
  // A test the project itself rules out is refused before any rig moves, also through an
  // evaluation first.
  if (!options_.evaluate.empty() && model_.dofCount < 1) {
    op_.ShowMessage("The model has no DOFs (*ControlDOFs): an evaluation has nothing to displace.");
    return kRunUsage;
  }
  if (options_.test) {
    std::string refusal;
    try {
      refusal = StartChecks::ProjectRefusal(model_, variant_.boundary);
    } catch (const FatalError& fatal) {
      EndOnFatalError(fatal, op_);
    }
    if (!refusal.empty()) {
      op_.ShowMessage(refusal + " The test was not started.");
      return kRunUsage;
    }
  }

  if (options_.port >= 0) {
    model_.port = options_.port;
  } else if (model_.port < 1 || model_.port > 65535) {
    op_.ShowMessage("The current port is not available!", Operator::Icon::Warning);
    return kRunUsage;
  }

  Coordinator coordinator = AssembleCoordinator(model_, variant_, op_);
  scheme_ = std::move(coordinator.scheme);
  engine_ = std::move(coordinator.engine);
  // Its own ends (a hold, a lost controller, a signal) are its Stop, not an operator's.
  engine_->NameOperator("pelvaro-run");
  if (const std::optional<int> status = CheckPatternLimits()) return status;
  // Known before any controller is waited for.
  if (options_.resume)
    if (const std::string refusal = engine_->ResumeRefusal(); !refusal.empty()) {
      op_.ShowMessage(refusal);
      return kRunUsage;
    }
  if (!options_.report.empty()) engine_->SetSnapshotSink(&series_);
  connect(engine_.get(), &TestEngine::substructureRegistered, this, &HeadlessRun::OnRegistered);
  connect(engine_.get(), &TestEngine::connectionLost, this, &HeadlessRun::OnConnectionLost);
  connect(engine_.get(), &TestEngine::substructureRejoined, this, &HeadlessRun::OnRejoined);
  rejoinTimer_.setSingleShot(true);
  connect(&rejoinTimer_, &QTimer::timeout, this, [this] {
    op_.ShowMessage(
        Printed("A lost controller did not rejoin within %g s.", options_.rejoinSeconds));
    Finish(kRunFailed);
  });
  connect(engine_.get(), &TestEngine::evaluationCompleted, this,
          &HeadlessRun::OnEvaluationCompleted);
  connect(engine_.get(), &TestEngine::exchangeCompleted, this,
          [this](int step, int) { OnExchange(step); });
  connect(engine_.get(), &TestEngine::hybridTestFinished, this, &HeadlessRun::OnTestFinished);
  connect(engine_.get(), &TestEngine::limitHeld, this, &HeadlessRun::OnLimitHeld);
  // Said on standard error too, where a script's operator looks for what went wrong.
  connect(engine_.get(), &TestEngine::targetsUnbounded, this,
          [this](const QString& line) { op_.ShowMessage(line.toStdString()); });
  // Results that cannot be recorded end the run: Stop to every substructure, failure status.
  connect(
      engine_.get(), &TestEngine::recordingFailed, this,
      [this] {
        if (finishing_ || !engine_->RunActive()) return;
        op_.ShowMessage("The results of the run cannot be recorded; it is stopped.");
        engine_->Stop();
      },
      Qt::QueuedConnection);
  connect(engine_.get(), &TestEngine::runStopped, this, [this] {
    stopSent_ = true;
    if (finishing_) return;
    op_.ShowMessage("The run was stopped before its end.");
    Finish(kRunFailed);
  });
  engine_->SetFatalHandler([this](const FatalError& error) {
    // The rigs are told before the program ends with the model error.
    engine_->SendStop();
    progress_.Clear();
    EndOnFatalError(error, op_);
  });

  if (!options_.allow.empty()) model_.allowedAddresses = options_.allow;
  if (!engine_->StartServer(model_.port)) return kRunUsage;
  if (!model_.allowedAddresses.empty())
    op_.AppendStatus("Only " + ServerSettings::AddressList(model_.allowedAddresses) +
                     " may register");
  op_.AppendStatus(Printed("Listening on port %d, waiting %g s for %d substructure controller(s)",
                           engine_->ListeningPort(), options_.waitSeconds, model_.subCount));
  // A timer holds at most about 24 days: long waits are served in parts up to the deadline.
  waitDeadline_ = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(std::min(options_.waitSeconds, kLongestWait)));
  ArmWaitTimer();
  return std::nullopt;
}

std::optional<int> HeadlessRun::ReadProject() {
  std::error_code error;
  const fs::path file = fs::absolute(options_.projectFile, error).lexically_normal();
  if (file.extension() != ".crd") {
    op_.ShowMessage("The project file must end in .crd: " + options_.projectFile);
    return kRunUsage;
  }
  const ProjectOutline outline = ProjectOutline::Read(file.string());
  if (outline.error != 0) {
    op_.ShowMessage("Cannot read the project file " + file.string() + ": " +
                    std::strerror(outline.error));
    return kRunUsage;
  }
  // The reader refuses any other first line with the program's own message.
  variant_ = outline.boundary ? Variant::Zivudideduz() : Variant::Pelvaro();

  // A pattern file and the report are named relative to where the runner was started, not the
  // project folder.
  if (!options_.evaluate.empty() && options_.evaluate != "default")
    options_.evaluate = fs::absolute(options_.evaluate, error).lexically_normal().string();
  if (!options_.report.empty())
    options_.report = fs::absolute(options_.report, error).lexically_normal().string();
  if (!options_.compare.empty()) {
    options_.compare = fs::absolute(options_.compare, error).lexically_normal().string();
    // Read before any rig moves: a comparison that cannot be made is known at once.
    if (const std::string problem = ResultFolder::Read(options_.compare, compared_);
        !problem.empty()) {
      op_.ShowMessage("--compare: " + problem);
      return kRunUsage;
    }
  }

  try {
    if (!OpenProject(model_, file.string(), variant_, op_)) return kRunUsage;
  } catch (const FatalError& fatal) {
    progress_.Clear();
    EndOnFatalError(fatal, op_);
  }
  op_.AppendStatus(variant_.program + " project " + file.string());
  return std::nullopt;
}

std::optional<int> HeadlessRun::ReadLimits() {
  std::string path = SidecarFile::PathFor(model_, "limits");
  if (!options_.limitsFile.empty()) {
    std::error_code error;
    path = fs::absolute(options_.limitsFile, error).lexically_normal().string();
    if (!fs::is_regular_file(path, error)) {
      op_.ShowMessage("--limits: no limits file " + path);
      return kRunUsage;
    }
    if (!model_.limitsUnreadable.empty())
      op_.AppendStatus("The project's own limits are replaced by --limits " + path);
    model_.limitsUnreadable =
        SafetyLimits::Read(path, variant_, model_.dofCount, model_.subCount, model_.limits);
    if (!model_.limitsUnreadable.empty()) op_.ShowMessage(model_.limitsUnreadable);
  }
  // Never a run without the limits the operator believes are set.
  if (!model_.limitsUnreadable.empty()) return kRunUsage;
  if (model_.limits.Active()) op_.AppendStatus("Safety limits from " + path);
  return std::nullopt;
}

std::optional<int> HeadlessRun::CheckControlDofs() {
  const int n = model_.dofCount;
  const int s = model_.subCount;
  auto refuse = [this](const std::string& text) {
    op_.ShowMessage(text);
    return std::optional<int>(kRunUsage);
  };
  if (s < 1) return refuse("The project expects no substructure controller (*SubNum).");
  for (const auto& [sub, dofs] : options_.controlDofs) {
    if (sub > s)
      return refuse("--sub " + std::to_string(sub) + ": the project has " + std::to_string(s) +
                    " substructure(s)");
    for (int dof : dofs)
      if (dof > n)
        return refuse("--sub " + std::to_string(sub) + ": DOF " + std::to_string(dof) +
                      " is beyond the model's " + std::to_string(n) + " DOF(s)");
  }
  // Without --sub, the assignment kept with the project, when it fits the model.
  if (options_.controlDofs.empty()) {
    if (!model_.assignmentUnfit.empty()) op_.ShowMessage(model_.assignmentUnfit);
    for (int sub = 1; sub <= s; ++sub)
      if (std::vector<int> dofs = model_.ControlledDofs(sub); !dofs.empty())
        options_.controlDofs[sub] = std::move(dofs);
    if (!options_.controlDofs.empty())
      op_.AppendStatus("Control DOFs from " +
                       SidecarFile::PathFor(model_, ControlAssignment::kExtension));
  }
  if (s == 1 && options_.controlDofs.empty()) {
    std::vector<int> every;
    for (int dof = 1; dof <= n; ++dof) every.push_back(dof);
    options_.controlDofs[1] = every;
  }
  for (int sub = 1; sub <= s; ++sub)
    if (!options_.controlDofs.count(sub))
      return refuse("Substructure " + std::to_string(sub) + " has no control DOFs: give --sub " +
                    std::to_string(sub) + "=LIST or assign them on the Sub page");
  // Known before the controllers are waited for; Start would refuse it after they came.
  const std::string uncontrolled =
      model_.limits.UncontrolledForceLimit(s, [this](int sub, int dof) {
        const std::vector<int>& dofs = options_.controlDofs.at(sub);
        return std::find(dofs.begin(), dofs.end(), dof) != dofs.end();
      });
  if (!uncontrolled.empty()) return refuse(uncontrolled + " Correct the limit or --sub.");
  return std::nullopt;
}

void HeadlessRun::OnRegistered() {
  // A resumed test's controllers may take their numbers in any order.
  if (engine_->RegisteredCount() < model_.subCount) return;
  waitTimer_.stop();
  // The registration is counted once its handlers have returned.
  QTimer::singleShot(0, this, [this] {
    if (!options_.evaluate.empty() && !options_.resume)
      StartEvaluation();
    else
      StartTest();
  });
}

// A wait of 30 hours is armed as 24 hours and then 6. A deadline already passed gives 0, which
// fires at the next turn of the event loop.
void HeadlessRun::ArmWaitTimer() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      waitDeadline_ - std::chrono::steady_clock::now());
  waitTimer_.start(std::clamp(left, std::chrono::milliseconds(0), kWaitPart));
}

void HeadlessRun::OnWaitTimeout() {
  if (std::chrono::steady_clock::now() < waitDeadline_) return ArmWaitTimer();
  op_.ShowMessage(
      Printed("Time-out: %d of %d substructure controller(s) announced themselves within %g s.",
              engine_->RegisteredCount(), model_.subCount, options_.waitSeconds));
  Finish(kRunUsage);
}

void HeadlessRun::AssignControlDofs() {
  for (const auto& [sub, dofs] : options_.controlDofs) {
    // One entry per model DOF: with 4 DOFs, the list 2,4 sets mask(2) and mask(4) to 1 and leaves
    // the others 0. CheckControlDofs has already refused a DOF beyond dofCount, which would fall
    // outside the mask.
    IndexVector mask(model_.dofCount, 0);
    for (int dof : dofs) mask(dof) = 1;
    model_.SetControlDofs(sub, mask);
    op_.AppendStatus("Sub-" + std::to_string(sub) + " controls DOF " + DofList(dofs));
  }
}

std::optional<int> HeadlessRun::ReadPatterns() {
  // A resumed test does not run its evaluation again.
  if (options_.evaluate.empty() || options_.evaluate == "default" || options_.resume)
    return std::nullopt;
  // Checked before the controllers are waited for: a file that measures nothing ends here.
  std::optional<std::vector<double>> values = PatternTable::ReadPatternFile(options_.evaluate, op_);
  if (!values) return kRunUsage;
  if (const std::string refusal = PatternTable::PatternValuesRefusal(*values); !refusal.empty()) {
    op_.ShowMessage(options_.evaluate + ": " + refusal);
    return kRunUsage;
  }
  patternValues_ = std::move(*values);
  return std::nullopt;
}

Matrix HeadlessRun::EvaluationPatterns() const {
  if (options_.evaluate == "default") return PatternTable::DefaultPatterns(model_.dofCount);
  return PatternTable::PatternsFromValues(patternValues_, model_.dofCount);
}

std::optional<int> HeadlessRun::CheckPatternLimits() {
  if (options_.evaluate.empty() || options_.scalePatterns || options_.resume) return std::nullopt;
  const PatternLimits check(EvaluationPatterns(), model_.limits, *scheme_, model_.subCount);
  if (check.Within()) return std::nullopt;
  op_.ShowMessage(check.Description() +
                  "The evaluation was not started; --scale-patterns applies the patterns scaled "
                  "to the limits.");
  return kRunUsage;
}

void HeadlessRun::StartEvaluation() {
  if (options_.evaluate != "default")
    op_.ShowMessage("SEStep = " + std::to_string(patternValues_.size()));
  // An earlier run's files that cannot be moved aside: the reason has been shown.
  if (!PatternTable::StorePatterns(model_, EvaluationPatterns(), op_)) return Finish(kRunUsage);
  // The boundary program's setup has no "ReadFile", so it keeps no record of the values.
  if (options_.evaluate != "default" && !variant_.boundary)
    PatternTable::WriteApplyDis(model_.projectFolder, patternValues_, op_);
  if (options_.scalePatterns) {
    const PatternLimits check(model_.sePatterns, model_.limits, *scheme_, model_.subCount);
    if (!check.Within()) check.ApplyScaled(model_, op_);
  }
  engine_->SelectStiffnessEvaluation();
  engine_->SetupClosed();
  engine_->Start();
  runStarted_ = engine_->RunActive();
  // Refused: the reason has been shown.
  if (!engine_->RunActive() && !finishing_) Finish(kRunUsage);
}

void HeadlessRun::OnEvaluationCompleted() {
  // Remembered for OnConnectionLost, whose hint about the Reset makes sense only after an
  // evaluation.
  evaluated_ = true;
  if (!options_.test) return Finish(kRunDone);
  // Leave the engine's handler before the test starts.
  QTimer::singleShot(0, this, &HeadlessRun::StartTest);
}

void HeadlessRun::StartTest() {
  for (int sub = 1; sub <= model_.subCount; ++sub) {
    if (!engine_->IsConnected(sub)) {
      op_.ShowMessage("Sub-" + std::to_string(sub) +
                      " is no longer connected; a controller must stay connected after the "
                      "evaluation's Reset (subsim --keep).");
      return Finish(kRunFailed);
    }
  }
  testing_ = true;
  exchanges_ = 0;
  testStart_ = std::chrono::steady_clock::now();
  if (options_.resume) {
    engine_->ResumeTest();
  } else {
    engine_->SelectHybridTest();
    engine_->Start();
  }
  runStarted_ = runStarted_ || engine_->RunActive();
  // Refused (the reason has been shown) or abandoned at its first step: after an evaluation, a
  // run that did not finish.
  if (!engine_->RunActive() && !finishing_) Finish(evaluated_ ? kRunFailed : kRunUsage);
}

void HeadlessRun::OnExchange(int step) {
  ++exchanges_;
  progress_.Update(step, model_.steps, exchanges_);
}

void HeadlessRun::OnTestFinished() {
  progress_.Finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - testStart_).count();
  op_.AppendStatus(Printed(
      "Hybrid test finished: %d steps, %ld exchanges in %.2f s (%.0f exchanges/s)", model_.steps,
      exchanges_, seconds, seconds > 0.0 ? static_cast<double>(exchanges_) / seconds : 0.0));
  op_.AppendStatus("Result files in " + model_.projectFolder);
  Finish(kRunDone);
}

void HeadlessRun::OnConnectionLost(int number) {
  if (finishing_ || !engine_->RunActive()) return;
  std::string text = "Sub-" + std::to_string(number) + " closed its connection during the run.";
  if (options_.rejoinSeconds > 0.0) {
    op_.AppendStatus(text + Printed(" Waiting %g s for it to rejoin.", options_.rejoinSeconds));
    if (!rejoinTimer_.isActive())
      rejoinTimer_.start(static_cast<int>(options_.rejoinSeconds * 1000.0));
    return;
  }
  // One that answered the test's targets stayed through the Reset: it had --keep.
  if (evaluated_ && testing_ && exchanges_ == 0)
    text +=
        " A controller must stay connected after the evaluation's Reset (subsim --keep);"
        " an ofbridge also closes when its site server was not started again for the test.";
  op_.ShowMessage(text);
  Finish(kRunFailed);
}

void HeadlessRun::OnRejoined() {
  for (int k = 1; k <= model_.subCount; ++k)
    if (!engine_->IsConnected(k)) return;
  rejoinTimer_.stop();
  // After the Hello reply has gone out.
  QTimer::singleShot(0, this, [this] {
    if (!finishing_ && engine_->RunActive() && engine_->State().kind == RunState::Kind::HeldSubLost)
      engine_->Continue();
  });
}

bool HeadlessRun::WriteReport() {
  ReportSources sources;
  sources.program = variant_.program;
  sources.model = &model_;
  sources.folder = model_.projectFolder;
  sources.statusLines = op_.StatusLines();
  sources.messages = op_.Messages();
  // As the engine knows it: a folder that took no more rows took no record either.
  sources.record = &engine_->Journal().Current();
  if (!options_.compare.empty()) {
    sources.compared = &compared_;
    sources.comparedFolder = options_.compare;
  }
  sources.figures = {model_.units, &model_.limits};
  // Loops drawn as the project's Monitor draws them; an unreadable choice leaves the defaults.
  LoopChoices::Read(LoopChoices::PathFor(model_), sources.loops);
  const std::string error = TestReport::Write(options_.report, series_, sources);
  if (!error.empty()) {
    op_.ShowMessage("The report could not be written: " + error);
    return false;
  }
  op_.AppendStatus("Report written to " + options_.report);
  return true;
}

void HeadlessRun::OnSignal(int number) {
  const char* name = number == SIGINT ? "SIGINT" : number == SIGTERM ? "SIGTERM" : "SIGHUP";
  op_.ShowMessage(std::string("Ended by ") + name + ".");
  // SIGINT, number 2, ends with status 130, and SIGTERM, number 15, with 143.
  Finish(kSignalled + number);
}

void HeadlessRun::OnLimitHeld(const QString& reason) {
  if (finishing_) return;
  progress_.Clear();
  // Shown at once, while the end waits for the timer below. If another ending comes in between,
  // Finish keeps that one's status and ignores kRunLimit.
  op_.ShowMessage(reason.toStdString());
  // Out of the engine's exchange first; the end sends Stop to every substructure.
  QTimer::singleShot(0, this, [this] { Finish(kRunLimit); });
}

void HeadlessRun::Finish(int status) {
  if (finishing_) return;
  finishing_ = true;
  waitTimer_.stop();
  progress_.Clear();
  // Every end that is not the run's own tells the rigs, so none waits for targets that never
  // come: Stop to every registered substructure.
  if (status != kRunDone && engine_ && !stopSent_) {
    engine_->Stop();
    op_.AppendStatus("Stop sent to every substructure");
  }
  // A run that ended early is reported too, also one held in its evaluation: what it ran is
  // what the engineer must judge.
  if (runStarted_ && !options_.report.empty() && !WriteReport() && status == kRunDone)
    status = kRunFailed;
  // The last Reset or Stop has gone to the system, which delivers it after the sockets close;
  // only a rig whose buffers are full leaves some in a socket's own, and is waited for to read.
  if (engine_) engine_->DeliverSent(QDeadlineTimer(kDeliveryLimitMilliseconds));
  QTimer::singleShot(0, qApp, [status] { QCoreApplication::exit(status); });
}
