#pragma once

#include <string>

// How the current run stands and why, as the operator must read it at a glance: the run's last
// event as its journal keeps it, which the buttons' state cannot tell (an operator's hold from a
// limit's or a lost rig's).
struct RunState {
  enum class Kind {
    None,  // no run since the project opened
    Running,
    HeldByOperator,
    HeldAtLimit,    // reason: the limit's status line
    HeldSubLost,    // sub: the substructure whose connection was lost
    HeldRecording,  // reason: the rows kept and the file that did not take them
    Stopped,        // step: the step (or pattern) the run was on
    Completed,      // seconds: from Start to the last step
  };

  Kind kind = Kind::None;
  std::string reason = {};
  int sub = 0;
  // The step (or pattern) and the seconds since Start of the event that set the state.
  int step = 0;
  double seconds = 0.0;
  bool evaluation = false;  // a stiffness evaluation, whose steps are patterns

  bool Held() const;
  // "RUNNING", "HELD by the operator", "HELD at a limit: ...", "HELD, Sub-2 lost",
  // "HELD, recording stopped: ...", "STOPPED at step 373", "COMPLETED in 20.4 s"; empty for None.
  // The reason's own "Limit: " or "Held: " is left out; an evaluation says so ("RUNNING the
  // stiffness evaluation", "STOPPED at pattern 3").
  std::string Text() const;
};
