#include "TestEngine.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>

#include "RunCheckpoint.h"
#include "RunSnapshot.h"
#include "comm/SubstructureServer.h"
#include "integration/AnalysisState.h"
#include "integration/HybridScheme.h"
#include "integration/StateFields.h"
#include "numerics/FatalError.h"
#include "project/FatalEnd.h"
#include "project/Operator.h"
#include "project/Printed.h"
#include "project/ProjectModel.h"
#include "project/RunArchive.h"
#include "project/RunFiles.h"
#include "project/RunRecorder.h"

TestEngine::TestEngine(ProjectModel& model, Variant variant, Operator& op, HybridScheme& scheme,
                       QObject* parent)
    : QObject(parent),
      model_(model),
      variant_(std::move(variant)),
      op_(op),
      scheme_(scheme),
      server_(std::make_unique<SubstructureServer>(model, op)),
      gate_(model),
      record_(model, op, variant_, gate_),
      fatal_([this](const FatalError& error) { EndOnFatalError(error, op_); }),
      evaluation_(model, scheme),
      checkpoint_(std::make_unique<RunCheckpoint>()) {
  model_.recorder.SetFailureHandler([this](const FileFailure& failure, int failures) {
    // Once per file and run; later failures of it are counted in the hold's line.
    if (failures > 1) return;
    op_.AppendStatus("Not recorded: " + failure.path + ": " + failure.Reason());
    journal_.Held(JournalStep(),
                  {.kind = RunState::Kind::HeldRecording,
                   .reason = "Recording stopped: " + failure.path + ": " + failure.Reason()});
    emit recordingFailed();
  });
  journal_.OnChange([this] { emit runStateChanged(); });
  connect(server_.get(), &SubstructureServer::substructureRegistered, this,
          &TestEngine::substructureRegistered);
  connect(server_.get(), &SubstructureServer::connectionLost, this, &TestEngine::OnConnectionLost);
  connect(server_.get(), &SubstructureServer::connectionLost, this, &TestEngine::connectionLost);
  connect(server_.get(), &SubstructureServer::substructureRejoined, this, &TestEngine::OnRejoined);
  connect(server_.get(), &SubstructureServer::forcesArrived, this, &TestEngine::OnForcesArrived);
  connect(server_.get(), &SubstructureServer::stopRequested, this, &TestEngine::OnStopRequested);
  connect(server_.get(), &SubstructureServer::messagesHandled, this, [this] {
    if (const std::optional<uint64_t> run = std::exchange(stepDue_, std::nullopt))
      OnStepMessage(*run);
  });
}

TestEngine::~TestEngine() {
  gate_.Close();
  // Closing the connections reports them lost while the rest of the engine still exists.
  server_.reset();
  model_.recorder.SetFailureHandler(nullptr);
}

template <typename Command>
void TestEngine::Guarded(Command&& command) {
  try {
    command();
  } catch (const FatalError& error) {
    // The run ends with the program; nothing more may be exchanged.
    gate_.Close();
    fatal_(error);
  }
}

bool TestEngine::StartServer(int port, bool loopbackOnly) {
  // The controllers of a stopped test come back asking for the numbers they had: a rig given
  // another's number would be sent another storey's targets.
  if (TestResumable()) server_->ExpectNumbers(model_.subCount);
  return server_->StartServer(port, loopbackOnly);
}

int TestEngine::ListeningPort() const { return server_->ListeningPort(); }

bool TestEngine::StopServer() { return server_->StopServer(); }

int TestEngine::RegisteredCount() const { return server_->RegisteredCount(); }

bool TestEngine::IsConnected(int number) const { return server_->IsConnected(number); }

void TestEngine::DeliverSent(QDeadlineTimer deadline) { server_->DeliverSent(deadline); }

void TestEngine::SelectStiffnessEvaluation() {
  if (ModeChangeRefused()) return;
  run_.EvaluationChosen();
  emit controlsChanged();
}

void TestEngine::SelectHybridTest() {
  if (ModeChangeRefused()) return;
  run_.HybridChosen();
  emit controlsChanged();
}

bool TestEngine::ModeChangeRefused() {
  // The step messages of a run go to the step of the current mode, and the run's Stop would be
  // disabled.
  if (!RunActive()) return false;
  op_.ShowMessage("Stop the run before choosing a run mode.", Operator::Icon::Warning);
  // The window shows the radio buttons as they were.
  emit controlsChanged();
  return true;
}

void TestEngine::SetupClosed() {
  run_.SetupClosed();
  emit controlsChanged();
}

bool TestEngine::RefusedForUnreadableLimits(const char* notDone) {
  // Never a run without the limits the operator believes are set.
  if (model_.limitsUnreadable.empty()) return false;
  op_.ShowMessage(
      model_.limitsUnreadable + "\nMend the limits file or save the limits again. " + notDone,
      Operator::Icon::Warning);
  return true;
}

void TestEngine::Start() {
  if (RefusedForUnreadableLimits("The run was not started.")) return;
  Guarded([this] {
    if (const std::string refusal = StartRefusal(); !refusal.empty()) {
      op_.ShowMessage(refusal, Operator::Icon::Warning);
      return;
    }
    if (run_.Mode() != RunMode::StiffnessEvaluation)
      StartHybridTest();
    else if (RunArchive::Keep(model_.projectFolder, RunFile::Start::Evaluation, op_) &&
             evaluation_.WithinLimits(op_))
      StartEvaluation();
  });
}

void TestEngine::Hold() {
  journal_.Held(JournalStep(),
                {.kind = RunState::Kind::HeldByOperator, .reason = "Held by the operator"});
  HoldGate();
}

void TestEngine::HoldGate() {
  gate_.Hold();
  op_.AppendStatus("Zivudideduz: Hold");
  run_.Held();
  emit controlsChanged();
}

void TestEngine::Continue() {
  gate_.Continue();
  // The operator decided to go on: a rig's refused answers count afresh.
  std::fill(refusedAnswers_.begin(), refusedAnswers_.end(), 0);
  op_.AppendStatus("Zivudideduz: Continue");
  journal_.Continued(JournalStep());
  run_.Continued();
  emit controlsChanged();
  // Rows a failed write kept go first; while they still fail, the run is held again.
  model_.recorder.Retry();
  if (resume_) Guarded(std::exchange(resume_, nullptr));
}

void TestEngine::HoldRun(const std::string& reason, RunState::Kind why) {
  op_.AppendStatus(reason);
  journal_.Held(JournalStep(), {.kind = why, .reason = reason});
  if (RunActive() && !gate_.IsHeld()) HoldGate();
}

void TestEngine::Stop() {
  resume_ = nullptr;
  CloseRejoin();
  StopSubstructures();
  if (model_.recorder.Pending() && !model_.recorder.Retry())
    op_.AppendStatus("Not recorded at Stop: " + RecordingShortfall());
  run_.Stopped();
  journal_.Stopped(JournalStep(),
                   stoppingSub_ > 0 ? "Sub-" + std::to_string(stoppingSub_) : operatorName_);
  emit controlsChanged();
  emit runStopped();
}

void TestEngine::SendStop() { server_->SendStopToAll(); }

void TestEngine::SendText(const std::string& text) { server_->SendOperatorText(text); }

void TestEngine::ResetMainWindow() {
  // With the run buttons disabled nothing could end the run any more.
  gate_.Close();
  resume_ = nullptr;
  run_.NoMode();
  evaluation_.Rewind();
  journal_.Clear();
  emit controlsChanged();
}

bool TestEngine::SetSubstructureCount(int count) {
  if (RunActive()) {
    op_.ShowMessage("Stop the run before changing the number of substructures.",
                    Operator::Icon::Warning);
    return false;
  }
  if (count > kMaxSubCount) {
    op_.ShowMessage(
        "The number of substructures is limited to " + std::to_string(kMaxSubCount) + ".",
        Operator::Icon::Warning);
    return false;
  }
  model_.InitSubRecords(count);
  return true;
}

std::string TestEngine::StartRefusal() const {
  // Started without them, a run waits for ever for answers nobody sends.
  if (server_->ListeningPort() == 0)
    return "No server is listening: start the server on the Server page first. Nothing was "
           "started.";
  for (int k = 1; k <= model_.subCount; ++k)
    if (!server_->IsConnected(k))
      return "Sub-" + std::to_string(k) +
             " is not online: every substructure must be connected before Start. Nothing was "
             "started.";
  const std::string uncontrolled =
      model_.limits.UncontrolledForceLimit(model_.subCount, [this](int sub, int dof) {
        const std::vector<IndexVector>& mask = model_.controlMask;
        return sub <= static_cast<int>(mask.size()) && dof <= mask[sub - 1].Size() &&
               mask[sub - 1](dof) == 1;
      });
  if (!uncontrolled.empty())
    return uncontrolled + " Correct the limit or the control DOFs. Nothing was started.";
  if (run_.Mode() != RunMode::StiffnessEvaluation) return {};
  return evaluation_.Refusal();
}

int TestEngine::JournalStep() const {
  return run_.Mode() == RunMode::StiffnessEvaluation ? evaluation_.CurrentPattern()
                                                     : scheme_.Step();
}

void TestEngine::OnStopRequested(int number) {
  stoppingSub_ = number;
  Stop();
  stoppingSub_ = 0;
}

ExchangeRecord::Stamp TestEngine::Stamp() const {
  return {run_.Mode() == RunMode::StiffnessEvaluation, scheme_.Step(), scheme_.CorrectionCount()};
}

void TestEngine::StartWorkers() {
  resume_ = nullptr;
  CloseRejoin();
  limitedExchanges_ = 0;
  limitChecks_.NewRun();
  server_->NewRun();
  const uint64_t run = ++runNumber_;
  // The boundary program numbers its reference exchange 0.
  gate_.Open(scheme_.EvaluationReference() ? -1 : 0, [this, run] {
    // Completed by an answer: the step follows as soon as the rest of that answer's read has
    // been handled, without a round through the event loop. Completed by Start or Continue: the
    // step follows the operator's command.
    if (storingAnswer_) {
      stepDue_ = run;
      return;
    }
    QMetaObject::invokeMethod(
        this, [this, run] { OnStepMessage(run); }, Qt::QueuedConnection);
  });
}

void TestEngine::OnStepMessage(uint64_t run) {
  // A message queued before its run was stopped belongs to no exchange any more.
  if (run != runNumber_ || !gate_.Running()) return;
  // A box shown inside a step runs the event loop, where the next exchange may complete: its
  // step follows once this one has ended.
  if (stepRunning_) {
    deferredSteps_.push_back(run);
    return;
  }
  stepRunning_ = true;
  emit stepMessageArrived();
  Guarded([this] { UseAnswers(); });
  stepRunning_ = false;
  for (const uint64_t deferred : std::exchange(deferredSteps_, {}))
    QMetaObject::invokeMethod(
        this, [this, deferred] { OnStepMessage(deferred); }, Qt::QueuedConnection);
}

void TestEngine::UseAnswers() {
  const std::string refusal = limitChecks_.ForceRefusal(model_.limits, model_);
  if (!refusal.empty()) {
    resume_ = [this] { UseAnswers(); };
    HoldAtLimit(refusal);
    return;
  }
  if (run_.Mode() == RunMode::StiffnessEvaluation)
    EvaluationStep();
  else
    HybridStep();
}

// Stiffness evaluation

void TestEngine::StartEvaluation() {
  op_.AppendStatus("Zivudideduz: Start Stiffness Evaluation");
  model_.recorder.Clear();
  record_.CreateFiles();
  evaluation_.Begin();
  journal_.Begin(model_, variant_.program, variant_.evaluationName, "pattern", model_.patternCount);
  StartWorkers();
  // Shown before the first targets: an evaluation without patterns completes at once.
  run_.EvaluationRunning();
  emit controlsChanged();
  SendPatternStep(evaluation_.First());
}

void TestEngine::SendPatternStep(StiffnessEvaluation::Position at) {
  if (evaluation_.Done(at)) {
    if (HeldForRecording([this, at] { SendPatternStep(at); })) return;
    gate_.Close();
    CompleteEvaluation();
    return;
  }
  SendExchange({1, evaluation_.Targets(at)});
}

void TestEngine::EvaluationStep() {
  if (const std::optional<StiffnessEvaluation::Position> next = evaluation_.Take(gate_.StepCount()))
    SendPatternStep(*next);
  else
    op_.ShowMessage("Error: SE Step");
}

void TestEngine::CompleteEvaluation() {
  op_.AppendStatus("Zivudideduz: Compelete Stiffness Evaluation");
  ResetSubstructures();
  evaluation_.Complete(op_);
  run_.EvaluationCompleted();
  journal_.Completed(model_.patternCount);
  emit evaluationCompleted();
  emit controlsChanged();
}

// Hybrid test

void TestEngine::StartHybridTest() {
  if (const std::string refusal = scheme_.RecordRefusal(); !refusal.empty()) {
    op_.ShowMessage(refusal);
    return;
  }
  run_.SetMode(RunMode::HybridTest);
  model_.recorder.Clear();
  std::string refusal = scheme_.ModelRefusal();
  if (!refusal.empty()) refusal += " The test was not started.";
  if (refusal.empty() && !RunArchive::Keep(model_.projectFolder, RunFile::Start::Test, op_)) return;
  if (refusal.empty()) refusal = scheme_.Prepare(op_);
  if (!refusal.empty()) {
    op_.ShowMessage(refusal, Operator::Icon::Warning);
    return;
  }
  // Written only for a test that starts.
  if (const std::string note = scheme_.StartNote(); !note.empty()) op_.AppendStatus(note);
  op_.AppendStatus("Zivudideduz: Start");
  // A test in a folder without an evaluation's trace files starts them.
  record_.CreateMissingFiles();
  model_.ClearAnswered();
  StartWorkers();
  if (!scheme_.FirstStep(op_)) {
    gate_.Close();
    return;
  }
  BeginCheckpoints();
  KeepCheckpoint(false);
  BeginTestExchanges();
}

void TestEngine::BeginTestExchanges() {
  if (const std::string open = LimitChecks::UnboundedTargets(model_.limits, model_);
      !open.empty()) {
    op_.AppendStatus(open);
    emit targetsUnbounded(QString::fromStdString(open));
  }
  PublishTestStart();
  // Running before the first targets, so a hold of the first exchange is shown as held.
  run_.HybridRunning();
  emit controlsChanged();
  SendHybridTargets();
}

std::string TestEngine::ResumeRefusal() const { return RunCheckpoint::Read(model_).refusal; }

bool TestEngine::TestResumable() const {
  return !RunActive() && !model_.projectFolder.empty() && RunCheckpoint::Unfinished(model_);
}

void TestEngine::ResumeTest() {
  if (RefusedForUnreadableLimits("The test was not resumed.")) return;
  if (ModeChangeRefused()) return;
  Guarded([this] {
    run_.SetMode(RunMode::HybridTest);
    // The server and the controllers first: the control DOFs the checkpoint is checked with
    // are assigned once they are online.
    std::string refusal = StartRefusal();
    const RunCheckpoint::Found found = RunCheckpoint::Read(model_);
    if (refusal.empty()) refusal = found.refusal;
    // The matrices the test computed with: an evaluation's as it derived them, not as its file
    // prints them.
    if (refusal.empty())
      refusal = RunCheckpoint::Restore(found.matrices, [this](StateFields& fields) {
        RunCheckpoint::ModelMatrices(model_, fields);
      });
    // The model's own checks were passed when the test started; the checkpoint holds the same
    // model, with what the evaluation derived that a reopened project may not have again.
    if (refusal.empty()) refusal = scheme_.RecordRefusal();
    if (refusal.empty()) refusal = scheme_.PrepareNumerics();
    if (!refusal.empty()) {
      op_.ShowMessage(refusal, Operator::Icon::Warning);
      return;
    }
    model_.recorder.Clear();
    model_.ClearAnswered();
    StartWorkers();
    refusal = RunCheckpoint::Restore(found.fields,
                                     [this](StateFields& fields) { CheckpointFields(fields); });
    RunArchive::Outcome kept;
    if (refusal.empty()) {
      // The stopped run's record goes along whole: the resumed test's record starts afresh.
      std::vector<RunArchive::Length> lengths = found.lengths;
      lengths.push_back({&RunFiles::kRunRecord, 0});
      kept = RunArchive::KeepBeyond(model_.projectFolder, lengths);
      if (!kept.failure.empty())
        refusal = "The rows written after the checkpoint could not be moved to the archive (" +
                  kept.failure + "). The test was not resumed and nothing was cut.";
    }
    if (!refusal.empty()) {
      gate_.Close();
      op_.ShowMessage(refusal, Operator::Icon::Warning);
      return;
    }
    if (!kept.folder.empty())
      op_.AppendStatus("Rows of step " + std::to_string(found.step) + " and later moved to " +
                       kept.folder);
    op_.AppendStatus("Zivudideduz: Resume at step " + std::to_string(scheme_.Step()));
    BeginCheckpoints();
    BeginTestExchanges();
  });
}

TestEngine::ExchangeTargets TestEngine::HybridTargets() const {
  ExchangeTargets exchange{scheme_.Step(), {}};
  for (int k = 1; k <= model_.subCount; ++k) exchange.targets.push_back(scheme_.Targets(k));
  return exchange;
}

void TestEngine::SendHybridTargets() { SendExchange(HybridTargets()); }

void TestEngine::SendExchange(ExchangeTargets exchange) {
  const std::string refusal = SendRefusal(exchange);
  if (!refusal.empty()) {
    resume_ = [this, exchange = std::move(exchange)]() mutable {
      SendExchange(std::move(exchange));
    };
    // Rows not recorded hold as a recording failure; every other refusal is a safety limit.
    if (model_.recorder.Pending())
      HoldRun(refusal, RunState::Kind::HeldRecording);
    else
      HoldAtLimit(refusal);
    return;
  }
  refusedAnswers_.assign(exchange.targets.size(), 0);
  ++sentExchanges_;
  const uint64_t run = runNumber_;
  const auto ended = [&] { return run != runNumber_ || !gate_.Running(); };
  sentExchange_ = std::move(exchange);
  sentOnConnection_.assign(sentExchange_.targets.size(), false);
  std::vector<int> all(sentExchange_.targets.size());
  std::iota(all.begin(), all.end(), 1);
  SendTo(all);
  if (ended()) return;
  limitChecks_.Sent(sentExchange_.targets);
  emit targetsSent();
}

void TestEngine::SendTo(const std::vector<int>& subs) {
  const uint64_t run = runNumber_;
  const auto ended = [&] { return run != runNumber_ || !gate_.Running(); };
  std::vector<int> sent;
  for (const int k : subs) {
    // The run ended while the targets went out (a rig lost on the way ends a pelvaro-run run):
    // nothing more is sent.
    if (ended()) break;
    if (server_->SendTargets(sentExchange_.step, sentExchange_.targets[static_cast<size_t>(k - 1)],
                             k)) {
      sentOnConnection_[static_cast<size_t>(k - 1)] = true;
      sent.push_back(k);
    }
  }
  // Every rig has its targets and starts moving before the first trace line is written.
  for (const int k : sent)
    record_.TraceTargets(k, sentExchange_.step, sentExchange_.targets[static_cast<size_t>(k - 1)],
                         Stamp());
}

void TestEngine::OnForcesArrived(int number, const std::vector<double>& values) {
  // An answer that completes an exchange has its step taken once the rest of its read is handled.
  storingAnswer_ = true;
  const bool used = record_.Answer(number, values, Stamp());
  storingAnswer_ = false;
  if (used)
    emit answerStored();
  else
    OnForcesRefused(number);
}

void TestEngine::OnForcesRefused(int number) {
  if (!RunActive() || number < 1 || number > static_cast<int>(refusedAnswers_.size())) return;
  const size_t k = static_cast<size_t>(number - 1);
  if (++refusedAnswers_[k] == 1) {
    QTimer::singleShot(
        kRefusedAnswerWaitMs, this, [this, number, k, run = runNumber_, exchange = sentExchanges_] {
          const bool waiting = run == runNumber_ && exchange == sentExchanges_ && RunActive() &&
                               !gate_.IsHeld() && k < refusedAnswers_.size() &&
                               refusedAnswers_[k] > 0 && model_.subRecords[k].answered == 0;
          if (!waiting) return;
          const std::string line = Printed(
              "Sub-%d answered this exchange with forces that are not "
              "finite numbers and sent nothing usable within %d s; the "
              "run is held",
              number, kRefusedAnswerWaitMs / 1000);
          HoldAtLimit(line);
        });
  }
  // A rig that keeps answering non-numbers would keep the exchange waiting for ever.
  if (refusedAnswers_[k] != kRefusedAnswersBeforeHold) return;
  const std::string line = Printed(
      "Sub-%d answered this exchange %d times with forces that are not finite numbers; "
      "the run is held",
      number, kRefusedAnswersBeforeHold);
  HoldAtLimit(line);
}

void TestEngine::HoldAtLimit(const std::string& reason) {
  HoldRun(reason, RunState::Kind::HeldAtLimit);
  emit limitHeld(QString::fromStdString(reason));
}

std::string TestEngine::SendRefusal(const ExchangeTargets& exchange) const {
  // The state the targets come from holds non-numbers: no later exchange can mend it.
  if (!scheme_.CorrectionFinite()) {
    const std::string line = Printed(
        "Refused: the correction of step %d is not a finite number, so the step "
        "cannot converge; the run is held",
        scheme_.Step());
    return line;
  }
  if (model_.recorder.Pending()) return "Held: " + RecordingShortfall();
  for (int k = 1; k <= static_cast<int>(exchange.targets.size()); ++k) {
    const Vector& targets = exchange.targets[static_cast<size_t>(k - 1)];
    for (int i = 0; i < targets.Size(); ++i) {
      if (std::isfinite(targets[i])) continue;
      // A rig cannot be moved to a non-number: nothing of this exchange goes out.
      const std::vector<TargetMeaning> meanings = scheme_.Meanings(k);
      const TargetMeaning meaning = i < static_cast<int>(meanings.size())
                                        ? meanings[static_cast<size_t>(i)]
                                        : TargetMeaning{};
      const std::string line =
          Printed("Refused: Sub-%d DOF %d target %s %f is not a finite number; the run is held", k,
                  meaning.dof, TargetMeaning::Name(meaning.quantity), targets[i]);
      return line;
    }
  }
  return limitChecks_.TargetRefusal(model_.limits, exchange.targets, scheme_);
}

void TestEngine::HybridStep() {
  const bool converged = scheme_.Exchange(op_) == HybridScheme::Convergence::Converged;
  ++stepExchanges_;
  stepCorrection_ = scheme_.State().largestCorrection;
  emit exchangeCompleted(scheme_.Step(), scheme_.CorrectionCount());
  // A correction that is not finite never ends the step, the last one neither.
  const bool last = scheme_.CorrectionFinite() && scheme_.Step() >= model_.steps;
  if (converged || last) PublishStep();
  if (last) {
    FinishHybridTest();
    return;
  }
  if (converged) {
    scheme_.Advance(op_);
    limitedExchanges_ = 0;
    // Written before any target of the next step leaves: a rig that commits a step when
    // the next one's targets come is never a step ahead of the checkpoint.
    KeepCheckpoint(false);
  } else if (++limitedExchanges_ >= model_.limits.ExchangesPerStep()) {
    // Held instead of sending the next correction; Continue sends it and allows as many again.
    limitedExchanges_ = 0;
    const std::string line =
        Printed("Limit: step %d did not converge in %d exchanges; the run is held", scheme_.Step(),
                model_.limits.ExchangesPerStep());
    resume_ = [this, exchange = HybridTargets()]() mutable { SendExchange(std::move(exchange)); };
    HoldAtLimit(line);
    return;
  }
  SendHybridTargets();
}

void TestEngine::FinishHybridTest() {
  if (HeldForRecording([this] { FinishHybridTest(); })) return;
  ResetSubstructures();
  KeepCheckpoint(true);
  run_.HybridFinished();
  journal_.Completed(scheme_.Step());
  emit hybridTestFinished();
  emit controlsChanged();
}

void TestEngine::CheckpointFields(StateFields& fields) {
  RunCheckpoint::TestState(scheme_, limitChecks_, model_, fields);
}

void TestEngine::BeginCheckpoints() {
  checkpointFailed_ = false;
  ReportCheckpointFailure(checkpoint_->Begin(model_));
}

void TestEngine::KeepCheckpoint(bool finished) {
  // Rows still to be written would be missing from the lengths it keeps: the last one stands.
  if (model_.recorder.Pending()) return;
  ReportCheckpointFailure(
      checkpoint_->Write([this](StateFields& fields) { CheckpointFields(fields); }, finished));
}

void TestEngine::ReportCheckpointFailure(const std::string& failure) {
  if (failure.empty() || std::exchange(checkpointFailed_, true)) return;
  op_.AppendStatus("Checkpoint not written: " + failure +
                   "; the test goes on, but cannot be "
                   "resumed from a later step");
}

// Rows not recorded

bool TestEngine::HeldForRecording(std::function<void()> end) {
  if (!model_.recorder.Pending()) return false;
  resume_ = std::move(end);
  HoldRun("Held: " + RecordingShortfall(), RunState::Kind::HeldRecording);
  return true;
}

std::string TestEngine::RecordingShortfall() const {
  const RunRecorder& recorder = model_.recorder;
  const FileFailure& failure = recorder.FirstFailure();
  return std::to_string(recorder.KeptRows()) + " row(s) not recorded, the first in " +
         failure.path + ": " + failure.Reason() + " (" +
         std::to_string(recorder.FailuresOf(failure.path)) +
         " failed write(s)); Continue writes them first";
}

void TestEngine::PublishTestStart() {
  stepExchanges_ = 0;
  stepCorrection_ = 0.0;
  testStart_ = std::chrono::steady_clock::now();
  journal_.Begin(model_, variant_.program, "Hybrid test", "step", model_.steps);
  if (snapshots_ == nullptr) return;
  TestOutline outline{runNumber_,
                      variant_.boundary,
                      model_.dofCount,
                      model_.subCount,
                      model_.steps,
                      model_.interval,
                      {}};
  for (const IndexVector& mask : model_.controlMask) {
    std::vector<bool> controls(static_cast<size_t>(std::max(model_.dofCount, 0)), false);
    for (int i = 0; i < mask.Size() && i < model_.dofCount; ++i) controls[i] = mask[i] == 1;
    outline.controls.push_back(std::move(controls));
  }
  outline.algorithm = model_.integration.name;
  snapshots_->TestStarted(outline);
}

void TestEngine::PublishStep() {
  if (snapshots_ != nullptr) {
    const AnalysisState& state = scheme_.State();
    RunSnapshot snapshot;
    snapshot.run = runNumber_;
    snapshot.step = state.step;
    snapshot.totalExchanges = state.correctionCount;
    snapshot.stepExchanges = stepExchanges_;
    snapshot.time = static_cast<double>(state.step) * model_.interval;
    snapshot.elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - testStart_).count();
    snapshot.correction = stepCorrection_;
    snapshot.d = state.d;
    snapshot.v = state.v;
    snapshot.a = state.a;
    snapshot.restoringForce = state.restoringForce;
    snapshot.subForces = state.subForces;
    snapshots_->StepCommitted(snapshot);
  }
  stepExchanges_ = 0;
  stepCorrection_ = 0.0;
}

// Ends of a run towards the substructures: its exchanges end before anything is sent.

void TestEngine::ResetSubstructures() {
  gate_.Close();
  CloseRejoin();
  server_->SendResetToAll();
  op_.AppendStatus("Zivudideduz: Reset");
}

void TestEngine::StopSubstructures() {
  gate_.Close();
  server_->SendStopToAll();
  op_.AppendStatus("Zivudideduz: Stop");
}

void TestEngine::OnConnectionLost(int number) {
  if (!RunActive()) return;
  const std::string line = Printed("Sub-%d: connection lost", number);
  op_.AppendStatus(line);
  journal_.Held(JournalStep(),
                {.kind = RunState::Kind::HeldSubLost, .reason = line, .sub = number});
  // The run cannot complete an exchange without it; the operator decides how to go on. Its
  // number waits for it to come back; the held exchange's targets go to it on Continue.
  server_->KeepLostNumbers(true);
  if (!resume_) resume_ = [this] { ResendHeldExchange(); };
  if (!gate_.IsHeld()) HoldGate();
}

void TestEngine::OnRejoined(int number) {
  if (number <= static_cast<int>(sentOnConnection_.size()))
    sentOnConnection_[static_cast<size_t>(number - 1)] = false;
  emit substructureRejoined(number);
}

void TestEngine::ResendHeldExchange() {
  for (int k = 1; k <= static_cast<int>(sentOnConnection_.size()); ++k)
    if (!server_->IsConnected(k)) {
      resume_ = [this] { ResendHeldExchange(); };
      HoldRun(Printed("Sub-%d: connection lost", k), RunState::Kind::HeldSubLost);
      return;
    }
  std::vector<int> due;
  for (int k = 1; k <= static_cast<int>(sentOnConnection_.size()); ++k)
    if (!sentOnConnection_[static_cast<size_t>(k - 1)] &&
        model_.subRecords[static_cast<size_t>(k - 1)].answered == 0)
      due.push_back(k);
  SendTo(due);
}

void TestEngine::CloseRejoin() { server_->KeepLostNumbers(false); }
