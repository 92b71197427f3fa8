#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExchangeGate.h"
#include "ExchangeRecord.h"
#include "LimitChecks.h"
#include "RunControl.h"
#include "RunJournal.h"
#include "StiffnessEvaluation.h"
#include "numerics/Vector.h"
#include "project/Variant.h"

class FatalError;
class HybridScheme;
class Operator;
class ProjectModel;
class RunCheckpoint;
class SnapshotSink;
class StateFields;
class SubstructureServer;

// The coordinator's run, without widgets: the substructure server, the exchange gate and its
// record, the run control state, and the commands that drive the stiffness evaluation and the
// hybrid-test exchanges. Lives on the thread whose event loop serves the sockets; every command
// and signal is on that thread.
//
// The window (or the runner) reads its fields into the model before a command, calls a command
// only while its control is enabled, and shows Control() after controlsChanged. The numerics of a
// test are the scheme's, the walk through the patterns the evaluation's; the engine drives them
// in a fixed order and asks the scheme where the programs differ. The Variant goes only to the
// record of the exchanges, the run's journal and the Monitor's outline.
//
// A fatal model error thrown inside a command or an exchange ends the run and is handed to
// the fatal handler (by default EndOnFatalError: warning box, exit status -1); the command is
// abandoned. Errors never propagate into the event loop.
class TestEngine : public QObject {
  Q_OBJECT
 public:
  using FatalHandler = std::function<void(const FatalError&)>;

  TestEngine(ProjectModel& model, Variant variant, Operator& op, HybridScheme& scheme,
             QObject* parent = nullptr);
  ~TestEngine() override;

  // Server. Port 0 listens on a free port, ListeningPort tells which. In a folder with a test
  // that can be resumed, each controller that asks for its number is given it.
  bool StartServer(int port, bool loopbackOnly = false);
  int ListeningPort() const;
  // Another project, while no run is active: the server stops and forgets its controllers.
  // Returns whether there was a server or a connection to stop.
  bool StopServer();
  // Number of registered substructures, and whether Sub-number is connected now.
  int RegisteredCount() const;
  bool IsConnected(int number) const;
  // What the sockets still hold of the sent messages goes to the system, or is given up at the
  // deadline: for a program about to end.
  void DeliverSent(QDeadlineTimer deadline);

  // Commands of the "Command" group and the message box. A run mode is chosen only while no run
  // is active; otherwise a message box asks to stop the run first.
  void SelectStiffnessEvaluation();
  void SelectHybridTest();
  // The setup dialog closed, saved or cancelled.
  void SetupClosed();
  // Starts an evaluation or a hybrid test, by the run mode.
  void Start();
  // Why the hybrid test cannot go on from the project folder's checkpoint (none, of a finished
  // test, of another project, model or limits, or files shorter than it says); empty when it can.
  std::string ResumeRefusal() const;
  // No run is active and the project folder holds a checkpoint of an unfinished test of this
  // project: what enables the "Resume test" command.
  bool TestResumable() const;
  // The hybrid test goes on from the folder's checkpoint: the rows written after its step go to
  // the archive and are cut from the files, and the targets its state gives go out, the bytes
  // an uninterrupted test would have sent. Refused like Start, with a box.
  void ResumeTest();
  void Hold();
  // Also resumes what the coordinator's own hold kept back (targets, answers, the run's end), if
  // it passes the checks now.
  void Continue();
  // Holds the run as Hold does, with `reason` on the status box first: the coordinator's own
  // holds (targets it must not send, results it cannot record, answers it cannot use); `why`
  // is the state the run is then in.
  void HoldRun(const std::string& reason, RunState::Kind why);
  // Ends the run and sends Stop to every substructure.
  void Stop();
  // Only Stop to every substructure, nothing of the run's state: the last word to the rigs of a
  // program that a model error ends.
  void SendStop();
  // "Zivudideduz: %s" to every substructure and the status box.
  void SendText(const std::string& text);
  // Program start, new or opened project: ends any run, no mode, pattern 1 current. The
  // window empties its status and message boxes itself.
  void ResetMainWindow();
  // The Sub page's count change: refused with a message box while a run is active, because the
  // exchange gate reads the substructure records.
  bool SetSubstructureCount(int count);

  // State for the window and the runner.
  const RunControl& Control() const { return run_; }
  bool RunActive() const { return gate_.Running(); }
  int CurrentPattern() const { return evaluation_.CurrentPattern(); }
  // How the current or last hybrid test ran and ended, as RunRecord.log holds it.
  const RunJournal& Journal() const { return journal_; }
  // How the run stands and why; changes are told by runStateChanged.
  const RunState& State() const { return journal_.State(); }

  void SetFatalHandler(FatalHandler handler) { fatal_ = std::move(handler); }
  // Who presses Stop, as the run record names them: "the operator", or a program standing in.
  void NameOperator(const std::string& name) { operatorName_ = name; }
  // Receives a copy of every committed step of a hybrid test; none when null.
  void SetSnapshotSink(SnapshotSink* sink) { snapshots_ = sink; }

 signals:
  // A substructure registered (after its Hello was accepted), or its connection closed or failed.
  void substructureRegistered(int number);
  void connectionLost(int number);
  // A lost substructure took its number back while the run was held for it.
  void substructureRejoined(int number);
  void controlsChanged();
  void runStateChanged();
  // The last pattern was evaluated and the structural parameters derived: show the Model page.
  void evaluationCompleted();
  // The last step of a hybrid test was exchanged and Reset sent.
  void hybridTestFinished();
  // The run was stopped by the operator or by a substructure.
  void runStopped();
  // A result or trace file of the run failed to take a row (once per file and run); the run
  // holds before its next targets.
  void recordingFailed();
  // One exchange of a hybrid test was handled.
  void exchangeCompleted(int step, int correctionCount);
  // Timing marks of an exchange: its targets went out; an answer was stored; its step message is
  // being handled.
  void targetsSent();
  void answerStored();
  void stepMessageArrived();
  // The run was held at a safety limit, or for a target, a correction or a rig's answers that
  // are not numbers; `reason` is the status line that says which.
  void limitHeld(const QString& reason);
  // A hybrid test started with DOFs whose targets no displacement limit bounds; `line` names
  // them, as the status box does.
  void targetsUnbounded(const QString& line);

 private:
  template <typename Command>
  void Guarded(Command&& command);
  bool ModeChangeRefused();
  // True, with a box ending in `notDone`, when the limits file could not be read.
  bool RefusedForUnreadableLimits(const char* notDone);

  // Why Start must not begin a run: the server, the substructures, an evaluation's model and
  // patterns. Empty when it may.
  std::string StartRefusal() const;
  void StartEvaluation();
  void StartHybridTest();
  void StartWorkers();
  void OnStepMessage(uint64_t run);
  // The answers of a completed exchange, checked against the force limits before the step of
  // the run mode uses them.
  void UseAnswers();
  void EvaluationStep();
  void HybridStep();
  void SendPatternStep(StiffnessEvaluation::Position at);
  void CompleteEvaluation();
  void SendHybridTargets();
  // The targets of one exchange, substructure k's at position k - 1, with their step field.
  struct ExchangeTargets {
    int step = 0;
    std::vector<Vector> targets;
  };
  ExchangeTargets HybridTargets() const;
  // Every exchange's targets go out here: all of them, or none while SendRefusal gives a
  // reason; then the run is held with them to go out on Continue.
  void SendExchange(ExchangeTargets exchange);
  std::string SendRefusal(const ExchangeTargets& exchange) const;
  // The held exchange's targets to these substructures, traced once all went out.
  void SendTo(const std::vector<int>& subs);
  void FinishHybridTest();
  // The state the next exchange goes on from, for a checkpoint to keep or restore.
  void CheckpointFields(StateFields& fields);
  // After a committed step whose rows are all recorded; a checkpoint that cannot be written is
  // told once per test and the test goes on.
  void KeepCheckpoint(bool finished);
  void BeginCheckpoints();
  void ReportCheckpointFailure(const std::string& failure);
  // The part of Start a resumed test shares: what is started and shown up to its first targets.
  void BeginTestExchanges();
  // The end of a run with rows not yet recorded: held, and `end` runs again on Continue.
  bool HeldForRecording(std::function<void()> end);
  // How many rows are kept, where the first failed and why.
  std::string RecordingShortfall() const;
  void PublishTestStart();
  void PublishStep();
  void HoldAtLimit(const std::string& reason);
  // Where the run stands for its journal: the pattern of an evaluation, the step of a test.
  int JournalStep() const;
  // Hold's gate, status line and controls, after the journal was told why.
  void HoldGate();
  void ResetSubstructures();
  void StopSubstructures();
  void OnConnectionLost(int number);
  void OnRejoined(int number);
  // Continue after a lost connection: the held exchange's targets go to each substructure that
  // has not answered it and whose connection never had them (a rejoined one); while one is
  // still lost, the run stays held.
  void ResendHeldExchange();
  // No lost number is given back outside a run held for it.
  void CloseRejoin();
  // Sub-number sent Stop: the Stop command runs as if the operator pressed it.
  void OnStopRequested(int number);
  void OnForcesArrived(int number, const std::vector<double>& values);
  void OnForcesRefused(int number);
  // Where the run is, for the trace lines.
  ExchangeRecord::Stamp Stamp() const;

  ProjectModel& model_;
  Variant variant_;
  Operator& op_;
  HybridScheme& scheme_;
  std::unique_ptr<SubstructureServer> server_;
  ExchangeGate gate_;
  ExchangeRecord record_;
  RunControl run_;
  FatalHandler fatal_;
  StiffnessEvaluation evaluation_;
  // What Continue resumes: set by every hold of the coordinator's own (targets kept back,
  // answers a limit held from their step, a run's end with rows not recorded), run by Continue
  // and cleared by Stop. Empty after the operator's Hold: Continue only lets the gate go on.
  std::function<void()> resume_;
  // Answers to the current exchange refused, by substructure (position k - 1). A rig that
  // answers once per targets sends nothing after its refused answer: the run holds when no
  // usable answer has followed within the wait.
  static constexpr int kRefusedAnswersBeforeHold = 3;
  static constexpr int kRefusedAnswerWaitMs = 5000;
  std::vector<int> refusedAnswers_;
  // The targets that went out last, and by substructure whether its present connection had
  // them: what a rejoined one is sent on Continue.
  ExchangeTargets sentExchange_;
  std::vector<bool> sentOnConnection_;
  // Counts the exchanges sent, so a wait started for one exchange knows it is over.
  uint64_t sentExchanges_ = 0;
  LimitChecks limitChecks_;
  // Exchanges of the current step counted against the exchanges allowed: since the step began
  // or since the operator let it go on.
  int limitedExchanges_ = 0;
  // Numbers the runs, so a step message queued before a Stop is not handled by a later run.
  uint64_t runNumber_ = 0;
  // An answer is being stored, and the run whose exchange an answer completed, whose step is due
  // once the messages of that answer's read have been handled.
  bool storingAnswer_ = false;
  std::optional<uint64_t> stepDue_;
  // A step handler is on the stack, and the step messages that arrived meanwhile.
  bool stepRunning_ = false;
  std::vector<uint64_t> deferredSteps_;
  SnapshotSink* snapshots_ = nullptr;
  std::unique_ptr<RunCheckpoint> checkpoint_;
  bool checkpointFailed_ = false;
  int stepExchanges_ = 0;
  // The last exchange's correction, the converged one once the step is committed.
  double stepCorrection_ = 0.0;
  std::chrono::steady_clock::time_point testStart_;
  RunJournal journal_;
  // The substructure whose Stop is being run; 0 for the operator's.
  int stoppingSub_ = 0;
  std::string operatorName_ = "the operator";
};
