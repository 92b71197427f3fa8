#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "RunState.h"

class ProjectModel;

// What a hand-over needs to know of a run (a hybrid test, or the evaluation before it) besides
// its result files: when it started and ended, how it ended and why, the events between (holds,
// lost controllers, recording that stopped), the limits and tolerance in force and the program
// that ran it. Kept in RunRecord.log beside the result files and rewritten at each event, so the
// folder tells what happened even when the program ended with the run held. The one place that
// knows how the current run stands: its state is what the Monitor's banner shows.
class RunJournal {
 public:
  // "RunRecord.log", one of the run's files.
  static const char* const kFileName;

  // As the file holds it.
  struct Record {
    std::string program, version, project;
    std::string run;                  // "Hybrid test", or the evaluation's name
    std::string unit;                 // what the run counts: "step" or "pattern"
    std::string start, end;           // local time, "2027-01-01 01:50:12"; end empty while running
    double seconds = 0.0;             // from start to the last event
    int steps = 0;                    // the run's steps (patterns)
    int step = 0;                     // the step (pattern) of the last event
    std::string state;                // "running", "held", "completed", "stopped", from State()
    std::string ending;               // how it ended and why, one sentence
    std::vector<std::string> events;  // "01:50:14 step 12: Held by the operator"
    std::vector<std::string> limits;  // "dof1.displacement = 0.05", as NAME.limits holds them
    double tolerance = 0.0;
    int exchangesPerStep = 0;
  };

  // The project's version, as the build names it.
  static const char* ProgramVersion();

  // A run started in the model's project folder: `run` names it, `unit` is what it counts
  // ("step", "pattern") and `steps` how many of them it has.
  void Begin(const ProjectModel& model, const std::string& program, const std::string& run,
             const std::string& unit, int steps);
  // The run was held: `held` says why (by the operator, at a limit, a lost controller, rows not
  // recorded), its reason is the event's text. The first hold's reason is how the run ended, if
  // it ends held or is stopped while held; the state tells the latest.
  void Held(int step, RunState held);
  void Continued(int step);
  // The run's end: its last step done, or stopped by `by` ("the operator", "Sub-2").
  void Completed(int step);
  void Stopped(int step, const std::string& by);
  // No run since the project opened.
  void Clear();
  // The record as it stands, also where the folder could not take it.
  const Record& Current() const { return record_; }
  // How the run stands and why; `changed` is told at every change.
  const RunState& State() const { return state_; }
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

  // Reads the record of `folder`; false when it holds none (or it cannot be read).
  static bool Read(const std::string& folder, Record& record);

 private:
  void Enter(int step, RunState state);
  void Event(int step, const std::string& text);
  void End(int step, RunState state, const std::string& ending);
  void Write();

  bool active_ = false;
  std::string folder_;
  std::chrono::system_clock::time_point start_;
  Record record_;
  RunState state_;
  std::function<void()> changed_;
};
