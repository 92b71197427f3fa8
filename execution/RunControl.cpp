/*
 * Maps each command or event of a run to the buttons, radio marks and lamps the window shows.
 * Every transition sets all four run buttons together through SetRunButtons, but touches the mode,
 * the setup button and the lamps only where it needs to, so the order of transitions matters.
 */
#include "RunControl.h"

void RunControl::SetRunButtons(bool start, bool hold, bool resume, bool stop) {
  controls_.start = start;
  controls_.hold = hold;
  controls_.resume = resume;
  controls_.stop = stop;
}

void RunControl::NoMode() {
  controls_.evaluationChecked = false;
  controls_.hybridChecked = false;
  SetRunButtons(false, false, false, false);
  // No run of this project has been started, held or stopped.
  lamps_ = {};
}

void RunControl::EvaluationChosen() {
  mode_ = RunMode::StiffnessEvaluation;
  controls_.evaluationChecked = true;
  controls_.hybridChecked = false;
  controls_.setup = true;
  // Start stays disabled until SetupClosed enables it.
  SetRunButtons(false, false, false, false);
  lamps_ = {true, true, true, true};
}

void RunControl::HybridChosen() {
  mode_ = RunMode::HybridTest;
  controls_.evaluationChecked = false;
  controls_.hybridChecked = true;
  controls_.setup = false;
  SetRunButtons(true, false, false, false);
}

void RunControl::SetupClosed() { SetRunButtons(true, false, false, false); }

void RunControl::EvaluationRunning() {
  controls_.setup = false;
  SetRunButtons(false, true, false, true);
  lamps_ = {true, false, false, false};
}

void RunControl::HybridRunning() {
  SetRunButtons(false, true, false, true);
  lamps_ = {true, false, false, false};
}

void RunControl::Held() {
  SetRunButtons(false, false, true, true);
  lamps_ = {false, true, false, false};
}

void RunControl::Continued() {
  SetRunButtons(false, true, false, true);
  lamps_ = {false, false, true, false};
}

void RunControl::Stopped() {
  controls_.setup = false;
  // Start is disabled as well: choosing a run mode again is the way back to it.
  SetRunButtons(false, false, false, false);
  lamps_ = {false, false, false, true};
}

// A run that ended by itself leaves no lamp saying it runs or is held.
void RunControl::HybridFinished() {
  // Stop stays enabled although the run is over, unlike after an evaluation.
  SetRunButtons(true, false, false, true);
  lamps_ = {};
}

void RunControl::EvaluationCompleted() {
  SetRunButtons(true, false, false, false);
  lamps_ = {};
  // HybridChosen leaves the lamps alone, so they stay dark as set above.
  HybridChosen();
}
