/*
 * Checks the state table behind the run commands: which buttons are enabled, which mode is chosen
 * and which lamps are lit after a sequence of transitions. Each row names the calls made in order
 * on a fresh RunControl and the state expected at the end. The order matters, because a transition
 * changes only part of the state and the rest carries over from the calls before it. No engine,
 * server or controller takes part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "execution/RunControl.h"

namespace {

using Transition = void (RunControl::*)();

// One row of the table. The brace lists for controls and lamps are positional, so their values
// must keep the order given beside the fields: a swapped pair would still compile and test the
// wrong button.
struct StateCase {
  std::string name;
  std::vector<Transition> transitions;
  RunMode mode;
  // setup, start, hold, continue, stop, evaluation radio checked, hybrid radio checked
  CommandControls controls;
  // start, hold, continue, stop
  Lamps lamps;
};

// GoogleTest finds this overload by argument type and prints the row's name in its reports.
// Without it the parameter would appear as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Named lamp patterns in the order start, hold, continue, stop, so a row shows at a glance which
// lamp it expects.
constexpr Lamps kAllLit{true, true, true, true};
constexpr Lamps kStartLit{true, false, false, false};
constexpr Lamps kHoldLit{false, true, false, false};
constexpr Lamps kContinueLit{false, false, true, false};
constexpr Lamps kStopLit{false, false, false, true};
constexpr Lamps kDark{};

const RunMode kSE = RunMode::StiffnessEvaluation;
const RunMode kHT = RunMode::HybridTest;

class RunControlStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(RunControlStates, ControlsAndLampsAfterTheCommands) {
  const StateCase& c = GetParam();
  // A new object for each row, so no state passes from one row to the next. Only the state after
  // the last transition is checked.
  RunControl run;
  for (Transition t : c.transitions) (run.*t)();
  EXPECT_EQ(run.Mode(), c.mode);
  const CommandControls& got = run.Controls();
  // Compared field by field, not as a whole, so that a failure names the button or radio that
  // differs.
  EXPECT_EQ(got.setup, c.controls.setup);
  EXPECT_EQ(got.start, c.controls.start);
  EXPECT_EQ(got.hold, c.controls.hold);
  EXPECT_EQ(got.resume, c.controls.resume);
  EXPECT_EQ(got.stop, c.controls.stop);
  EXPECT_EQ(got.evaluationChecked, c.controls.evaluationChecked);
  EXPECT_EQ(got.hybridChecked, c.controls.hybridChecked);
  EXPECT_EQ(run.LampState(), c.lamps);
}

using R = RunControl;
// Several rows pin down what a transition leaves alone. HybridChosen does not touch the lamps:
// they stay all lit after EvaluationChosen and show stop after Stopped. NoMode darkens the lamps
// and clears the radios but keeps the mode and the setup button. HybridFinished leaves stop
// enabled, whereas EvaluationCompleted disables it and moves the mode on to the hybrid test with
// start enabled. The last argument turns the row name into the test name, so names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    StateTable, RunControlStates,
    ::testing::Values(
        StateCase{"ProgramStart", {&R::NoMode}, kHT, {}, kDark},
        StateCase{"EvaluationChosenLightsEveryLamp",
                  {&R::NoMode, &R::EvaluationChosen},
                  kSE,
                  {true, false, false, false, false, true, false},
                  kAllLit},
        StateCase{"NoModeKeepsSetupAndModeDarkensLamps",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::NoMode},
                  kSE,
                  {true, false, false, false, false, false, false},
                  kDark},
        StateCase{"NoModeAfterAStop",
                  {&R::HybridChosen, &R::HybridRunning, &R::Stopped, &R::NoMode},
                  kHT,
                  {},
                  kDark},
        StateCase{"SetupClosedEnablesStart",
                  {&R::EvaluationChosen, &R::SetupClosed},
                  kSE,
                  {true, true, false, false, false, true, false},
                  kAllLit},
        StateCase{"HybridChosenKeepsLamps",
                  {&R::EvaluationChosen, &R::HybridChosen},
                  kHT,
                  {false, true, false, false, false, false, true},
                  kAllLit},
        StateCase{"EvaluationRunningLightsStart",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning},
                  kSE,
                  {false, false, true, false, true, true, false},
                  kStartLit},
        StateCase{"HybridRunningLightsStart",
                  {&R::HybridChosen, &R::HybridRunning},
                  kHT,
                  {false, false, true, false, true, false, true},
                  kStartLit},
        StateCase{"HeldKeepsSetup",
                  {&R::EvaluationChosen, &R::Held},
                  kSE,
                  {true, false, false, true, true, true, false},
                  kHoldLit},
        StateCase{"HeldHybridTest",
                  {&R::HybridChosen, &R::HybridRunning, &R::Held},
                  kHT,
                  {false, false, false, true, true, false, true},
                  kHoldLit},
        StateCase{"Continued",
                  {&R::HybridChosen, &R::HybridRunning, &R::Held, &R::Continued},
                  kHT,
                  {false, false, true, false, true, false, true},
                  kContinueLit},
        StateCase{"StoppedDisablesEveryButtonKeepsRadios",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning, &R::Stopped},
                  kSE,
                  {false, false, false, false, false, true, false},
                  kStopLit},
        StateCase{"ModeChosenAgainAfterStop",
                  {&R::HybridChosen, &R::HybridRunning, &R::Stopped, &R::HybridChosen},
                  kHT,
                  {false, true, false, false, false, false, true},
                  kStopLit},
        StateCase{
            "HybridFinishedKeepsStopDarkensLamps",
            {&R::HybridChosen, &R::HybridRunning, &R::Held, &R::Continued, &R::HybridFinished},
            kHT,
            {false, true, false, false, true, false, true},
            kDark},
        StateCase{
            "EvaluationCompletedReadyForHybridTest",
            {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning, &R::EvaluationCompleted},
            kHT,
            {false, true, false, false, false, false, true},
            kDark}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace
