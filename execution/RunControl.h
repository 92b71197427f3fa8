#pragma once

// Which kind of run "Start" begins.
enum class RunMode { HybridTest = 0, StiffnessEvaluation = 1 };

// The enabled state of the "Command" group's buttons and the checked state of its two radio
// buttons.
struct CommandControls {
  bool setup = false;  // "Setup SE" ("Setup EKE")
  bool start = false;
  bool hold = false;
  bool resume = false;  // "Continue"
  bool stop = false;
  bool evaluationChecked = false;  // radio "Stiffness Evaluation" ("Equ-K Evaluation")
  bool hybridChecked = false;      // radio "Hybrid Test"
  bool operator==(const CommandControls&) const = default;
};

// The four lamps beside Start, Hold, Continue and Stop; lit ones are painted green, yellow, blue
// and red, the others white.
struct Lamps {
  bool start = false;
  bool hold = false;
  bool resume = false;
  bool stop = false;
  bool operator==(const Lamps&) const = default;
};

// The run mode, the command controls and the lamps, moved by the run's commands and events. The
// main window only shows this state. Each transition changes exactly what it names; the rest is
// left as it was. The lamps say whether a run is going, held or stopped: dark when there is none
// (a new project, a run that ended by itself), all four lit when the evaluation is chosen.
class RunControl {
 public:
  RunMode Mode() const { return mode_; }
  const CommandControls& Controls() const { return controls_; }
  const Lamps& LampState() const { return lamps_; }

  void SetMode(RunMode mode) { mode_ = mode; }

  // Program start, new or opened project: both radios unchecked, the four run buttons disabled.
  void NoMode();
  // Radio "Stiffness Evaluation" or "Hybrid Test".
  void EvaluationChosen();
  void HybridChosen();
  // The setup dialog closed, saved or cancelled.
  void SetupClosed();
  void EvaluationRunning();
  void HybridRunning();
  void Held();
  void Continued();
  void Stopped();
  // Last step of a hybrid test reached.
  void HybridFinished();
  // Last pattern of an evaluation done: left in hybrid-test mode, ready to start.
  void EvaluationCompleted();

 private:
  void SetRunButtons(bool start, bool hold, bool resume, bool stop);

  RunMode mode_ = RunMode::HybridTest;
  CommandControls controls_;
  Lamps lamps_;
};
