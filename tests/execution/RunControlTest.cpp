/*
 * Checks the state table of RunControl alone, with no engine, server or controllers. Each case
 * applies a sequence of transitions to a new object and compares the mode, the controls and the
 * lamps it ends in. One parameterised body serves the whole table, and a case's name becomes part
 * of the test's name. Only the final state is compared, so a state passed on the way needs a row
 * of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "execution/RunControl.h"

namespace {

using Transition = void (RunControl::*)();

struct StateCase {
  std::string name;
  // Applied in order, because the path can matter as well as the last transition: NoMode leaves
  // setup enabled after EvaluationChosen and SetupClosed, but not after a stopped test.
  std::vector<Transition> transitions;
  RunMode mode;
  // A row names only the fields it expects to be on; the others keep the defaults of the struct.
  // C++ requires the named fields to follow their order of declaration.
  CommandControls controls;  // the enabled buttons and the checked radio, by name
  Lamps lamps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// The values stand in the order start, hold, continue, stop.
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
  RunControl run;
  // The parentheses around run.*t are needed, since a call binds more tightly than the .*
  // operator.
  for (Transition t : c.transitions) (run.*t)();
  EXPECT_EQ(run.Mode(), c.mode);
  const CommandControls& got = run.Controls();
  // Compared one by one, so that a failure names the control that differs.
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
// Some rows hold rules that are easy to break. Choosing a mode for a hybrid test leaves the lamps
// as they were, even the stop lamp. A finished test keeps Stop enabled beside Start, while a
// stopped run enables nothing until a mode is chosen. A completed evaluation moves to the hybrid
// test by itself, ready to start. HeldKeepsSetup holds without a run, so the order of the calls is
// left to the caller. The names must be unique and made of letters, digits or underscores, as
// GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    StateTable, RunControlStates,
    ::testing::Values(
        StateCase{"ProgramStart", {&R::NoMode}, kHT, {}, kDark},
        StateCase{"EvaluationChosenLightsEveryLamp",
                  {&R::NoMode, &R::EvaluationChosen},
                  kSE,
                  {.setup = true, .evaluationChecked = true},
                  kAllLit},
        StateCase{"NoModeKeepsSetupAndModeDarkensLamps",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::NoMode},
                  kSE,
                  {.setup = true},
                  kDark},
        StateCase{"NoModeAfterAStop",
                  {&R::HybridChosen, &R::HybridRunning, &R::Stopped, &R::NoMode},
                  kHT,
                  {},
                  kDark},
        StateCase{"SetupClosedEnablesStart",
                  {&R::EvaluationChosen, &R::SetupClosed},
                  kSE,
                  {.setup = true, .start = true, .evaluationChecked = true},
                  kAllLit},
        StateCase{"HybridChosenKeepsLamps",
                  {&R::EvaluationChosen, &R::HybridChosen},
                  kHT,
                  {.start = true, .hybridChecked = true},
                  kAllLit},
        StateCase{"EvaluationRunningLightsStart",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning},
                  kSE,
                  {.hold = true, .stop = true, .evaluationChecked = true},
                  kStartLit},
        StateCase{"HybridRunningLightsStart",
                  {&R::HybridChosen, &R::HybridRunning},
                  kHT,
                  {.hold = true, .stop = true, .hybridChecked = true},
                  kStartLit},
        StateCase{"HeldKeepsSetup",
                  {&R::EvaluationChosen, &R::Held},
                  kSE,
                  {.setup = true, .resume = true, .stop = true, .evaluationChecked = true},
                  kHoldLit},
        StateCase{"HeldHybridTest",
                  {&R::HybridChosen, &R::HybridRunning, &R::Held},
                  kHT,
                  {.resume = true, .stop = true, .hybridChecked = true},
                  kHoldLit},
        StateCase{"Continued",
                  {&R::HybridChosen, &R::HybridRunning, &R::Held, &R::Continued},
                  kHT,
                  {.hold = true, .stop = true, .hybridChecked = true},
                  kContinueLit},
        StateCase{"StoppedDisablesEveryButtonKeepsRadios",
                  {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning, &R::Stopped},
                  kSE,
                  {.evaluationChecked = true},
                  kStopLit},
        StateCase{"ModeChosenAgainAfterStop",
                  {&R::HybridChosen, &R::HybridRunning, &R::Stopped, &R::HybridChosen},
                  kHT,
                  {.start = true, .hybridChecked = true},
                  kStopLit},
        StateCase{
            "HybridFinishedKeepsStopDarkensLamps",
            {&R::HybridChosen, &R::HybridRunning, &R::Held, &R::Continued, &R::HybridFinished},
            kHT,
            {.start = true, .stop = true, .hybridChecked = true},
            kDark},
        StateCase{
            "EvaluationCompletedReadyForHybridTest",
            {&R::EvaluationChosen, &R::SetupClosed, &R::EvaluationRunning, &R::EvaluationCompleted},
            kHT,
            {.start = true, .hybridChecked = true},
            kDark}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

}  // namespace
