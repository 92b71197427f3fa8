/*
 * Drives a test engine through the operator's commands and checks what follows in its controls,
 * lamps, status lines, message boxes and trace files. Typically a test builds a rig, defines the
 * frame, launches a controller for each substructure, chooses a mode and calls Start; an
 * evaluation also has its setup closed first. Exchanges complete in the event loop, so progress is
 * awaited through RunUntil, while the effect of a command is read straight after the call. The
 * refusal tests run through tables of damaged models and give each case a fresh rig, so that no
 * state passes from one case to the next.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "execution/PatternTable.h"
#include "execution/RunJournal.h"
#include "integration/DynamicScheme.h"
#include "tests/support/EngineRig.h"
#include "tests/support/TempFolder.h"

namespace {

// Counts the hybrid-test exchanges the engine handled.
struct ExchangeCounter {
  // The context object is the receiver of the connection, so Qt drops the connection when the
  // counter is destroyed and the lambda cannot run on a dead `this`. Exchanges completed before
  // construction are not counted.
  explicit ExchangeCounter(TestEngine& engine) {
    QObject::connect(&engine, &TestEngine::exchangeCompleted, &context, [this] { ++count; });
  }
  // A QObject cannot be copied, so neither can the counter; the `this` captured by the lambda
  // therefore stays the address of the object that is read.
  QObject context;
  int count = 0;
};

// The order of the launches matters, as the tests expect the first controller to be Sub-1 and the
// second Sub-2. Their stiffnesses meet at DOF 2, where an evaluation finds 100 + 50 = 150. The
// extra arguments go to both controllers.
void LaunchFrameControllers(EngineRig& rig, const QStringList& extra = {}) {
  rig.Launch(QStringList{"--k", "300,-100;-100,100"} << extra);
  rig.Launch(QStringList{"--k", "50"} << extra);
}

// Start with the run chosen, refused: nothing runs, the commands stay as they were, no targets go
// out and the start line, which belongs to a run that starts, is not written. The messages of
// the refusal are left in rig.op.messages.
void StartRefused(EngineRig& rig) {
  // This has to be a copy: a reference to the engine's controls would follow any change made by
  // Start, and the comparison below would then compare the controls with themselves.
  const CommandControls before = rig.engine->Control().Controls();
  // Choosing the mode or preparing the model may have left messages; clearing them here makes
  // those the caller finds come from this Start alone.
  rig.op.messages.clear();
  rig.engine->Start();
  EXPECT_FALSE(rig.engine->RunActive());
  EXPECT_EQ(rig.engine->Control().Controls(), before);
  // The single row is the table's header.
  EXPECT_EQ(rig.Table("SendData.txt").size(), 1u);
  // With position 0, rfind can match only at the beginning of the line, so this is a prefix test.
  // It covers the start line of either mode, since the mode's name comes after the prefix.
  for (const std::string& line : rig.op.statusLines)
    EXPECT_EQ(line.rfind("Zivudideduz: Start", 0), std::string::npos) << line;
}

TEST(RunCommands, CommandsWithoutARunOnlyWriteTheirLine) {
  EngineRig rig;
  struct Step {
    std::function<void(TestEngine&)> command;
    // The whole history of status lines expected after the command, not just the line it adds. A
    // command that should write nothing repeats the list of the step before it, so a stray line
    // fails at the step that wrote it.
    std::vector<std::string> status;
  };
  const Step steps[] = {
      {[](TestEngine& e) { e.SelectStiffnessEvaluation(); }, {}},
      {[](TestEngine& e) { e.SetupClosed(); }, {}},
      {[](TestEngine& e) { e.Hold(); }, {"Zivudideduz: Hold"}},
      {[](TestEngine& e) { e.Continue(); }, {"Zivudideduz: Hold", "Zivudideduz: Continue"}},
      {[](TestEngine& e) { e.Stop(); },
       {"Zivudideduz: Hold", "Zivudideduz: Continue", "Zivudideduz: Stop"}},
      {[](TestEngine& e) { e.ResetMainWindow(); },
       {"Zivudideduz: Hold", "Zivudideduz: Continue", "Zivudideduz: Stop"}},
  };
  int changes = 0;
  QObject::connect(rig.engine.get(), &TestEngine::controlsChanged, [&] { ++changes; });
  for (const Step& step : steps) {
    step.command(*rig.engine);
    EXPECT_EQ(rig.op.statusLines, step.status);
    EXPECT_FALSE(rig.engine->RunActive());
  }
  // The total matches the six commands, of which three write no status line, so controlsChanged is
  // not tied to the status output.
  EXPECT_EQ(changes, 6);
  EXPECT_EQ(rig.engine->CurrentPattern(), 1);
  // The reset leaves no lamp of the stopped run.
  EXPECT_EQ(rig.engine->Control().LampState(), Lamps{});
  EXPECT_TRUE(rig.op.messages.empty());
}

// The accepted count of 2 comes first, so that a refusal can be told from a reset: after 5000 is
// refused the model must still hold 2.
TEST(RunCommands, ASubstructureCountBeyondTheLimitIsRefused) {
  EngineRig rig;
  ASSERT_TRUE(rig.engine->SetSubstructureCount(2));
  EXPECT_FALSE(rig.engine->SetSubstructureCount(5000));
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "The number of substructures is limited to 1024.");
  EXPECT_EQ(rig.model.subCount, 2);
}

TEST(RunCommands, HoldStopsTheExchangesContinueResumesStopWhileHeldEndsTheRun) {
  EngineRig rig;
  // Far more steps than the exchanges awaited below, so the run does not reach its own end and
  // each change of state comes from a command.
  DefineEvaluatedFrame(rig, 1000000);
  LaunchFrameControllers(rig);
  ExchangeCounter exchanges(*rig.engine);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return exchanges.count >= 20; }));

  rig.engine->Hold();
  const int atHold = exchanges.count;
  EXPECT_TRUE(rig.engine->RunActive());
  // The lamps stand in the order start, hold, continue, stop.
  EXPECT_EQ(rig.engine->Control().LampState(), (Lamps{false, true, false, false}));
  // An exchange already posted is still handled; no further one completes while held.
  QElapsedTimer held;
  held.start();
  // The condition becomes true by time alone, so this keeps the event loop going for 200 ms, in
  // which an exchange that ignores the hold would show up in the count.
  rig.RunUntil([&] { return held.elapsed() > 200; });
  EXPECT_LE(exchanges.count, atHold + 1);

  // The substructure records stay in place while the run stores answers in them.
  EXPECT_FALSE(rig.engine->SetSubstructureCount(3));
  EXPECT_EQ(rig.model.subCount, 2);
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].icon, Operator::Icon::Warning);

  rig.engine->Continue();
  EXPECT_EQ(rig.engine->Control().LampState(), (Lamps{false, false, true, false}));
  // Counted afresh, because an exchange already posted at the hold may have raised the count
  // since; it must not pass for progress made after Continue.
  const int resumedFrom = exchanges.count;
  ASSERT_TRUE(rig.RunUntil([&] { return exchanges.count >= resumedFrom + 20; }));

  rig.engine->Hold();
  rig.engine->Stop();
  EXPECT_FALSE(rig.engine->RunActive());
  EXPECT_EQ(rig.op.statusLines.back(), "Zivudideduz: Stop");
  const CommandControls& controls = rig.engine->Control().Controls();
  EXPECT_FALSE(controls.setup || controls.start || controls.hold || controls.resume ||
               controls.stop);
  EXPECT_EQ(rig.engine->Control().LampState(), (Lamps{false, false, false, true}));
  // Stop ends the controllers; nothing is handled after it.
  const int atStop = exchanges.count;
  // Waiting for the controllers before comparing the counts gives a late exchange the time to
  // appear. Compared directly after Stop, the two counts would be equal in any case.
  EXPECT_TRUE(rig.AwaitControllersEnded());
  EXPECT_EQ(exchanges.count, atStop);
  // The same count was refused during the hold, so it is the end of the run that makes it
  // acceptable.
  EXPECT_TRUE(rig.engine->SetSubstructureCount(3));

  // The folder's run record: each hold and Continue, and why the run ended.
  RunJournal::Record record;
  ASSERT_TRUE(RunJournal::Read(rig.folder.string(), record));
  EXPECT_EQ(record.state, "stopped");
  // The step at which the hold falls depends on timing, so only the text around the number is
  // compared.
  EXPECT_TRUE(record.ending.starts_with("Hybrid test held at step ")) << record.ending;
  EXPECT_TRUE(record.ending.ends_with(": Held by the operator; then stopped by the operator"))
      << record.ending;
  std::vector<std::string> events;
  // Drops what stands before the first ": " of an event. Cutting at the first one keeps the ending
  // whole, which has a ": " of its own after the step number. An event without the separator would
  // lose its first character, as npos + 2 wraps to 1, and so fail the comparison.
  for (const std::string& event : record.events)
    events.push_back(event.substr(event.find(": ") + 2));
  EXPECT_EQ(events, (std::vector<std::string>{"Started", "Held by the operator",
                                              "Continued by the operator", "Held by the operator",
                                              record.ending}));
  EXPECT_FALSE(record.end.empty());
}

// The request comes from the third controller, launched with --stop-after 3; the test itself never
// calls Stop. The status lines must show the request first and the engine's own stop directly
// after it.
TEST(RunCommands, StopFromASubstructureStopsTheRun) {
  EngineRig rig;
  DefineEvaluatedFrame(rig, 1000);
  rig.engine->SetSubstructureCount(3);
  // The frame is otherwise used with two controllers, so once the count is raised to 3 every
  // substructure is given its control DOFs here, the same for all, to go with the equal stiffness
  // of the three controllers.
  for (int k = 1; k <= 3; ++k) rig.model.SetControlDofs(k, IndexVector(std::vector<int32_t>{1, 1}));
  bool stopped = false;
  QObject::connect(rig.engine.get(), &TestEngine::runStopped, [&] { stopped = true; });
  rig.Launch({"--k", "100"});
  rig.Launch({"--k", "100"});
  rig.Launch({"--k", "100", "--stop-after", "3"});
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return stopped; }));

  const int request = rig.StatusIndex("Sub-3: Stop");
  // A missing line has to end the test here: an index of -1, cast to size_t and raised by 1, wraps
  // to 0, and the check below would read the first status line instead.
  ASSERT_GE(request, 0);
  EXPECT_EQ(rig.op.statusLines[static_cast<size_t>(request) + 1], "Zivudideduz: Stop");
  EXPECT_FALSE(rig.engine->RunActive());
  const CommandControls& controls = rig.engine->Control().Controls();
  EXPECT_FALSE(controls.setup || controls.start || controls.hold || controls.resume ||
               controls.stop);
  // Every substructure, the requester included, was sent Stop.
  EXPECT_TRUE(rig.AwaitControllersEnded());
}

// A test killed in the middle of a trace line leaves part of it. The next test keeps that trace
// whole in the archive and goes on from the evaluation's lines, never joined to the cut line.
TEST(RunCommands, ATestStartArchivesAKilledTestsTraceAndGoesOnFromTheEvaluations) {
  EngineRig rig;
  DefineEvaluatedFrame(rig, 2);
  const std::string trace = (rig.folder / "ReceiveForce.txt").string();
  const std::string evaluation = "Sub\tStep\tReceivedata\n1\t0\t30.000000,-10.000000,\n";
  // One whole line and one cut line of the killed test follow the evaluation's line at step 0.
  // Their step 7 lies beyond the two steps of the test started here, so a 7 found in the new trace
  // can only be left over from the killed one.
  const std::string killed = evaluation + "1\t7\t0.250000,-0.500000,\n2\t7\t0.1";
  WriteBytes(trace, killed);
  bool finished = false;
  QObject::connect(rig.engine.get(), &TestEngine::hybridTestFinished, [&] { finished = true; });
  LaunchFrameControllers(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return finished; }));

  const std::vector<std::filesystem::path> archives = ArchiveFolders(rig.folder);
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(ReadBytes((archives[0] / "ReceiveForce.txt").string()), killed);
  const std::string text = ReadBytes(trace);
  // The evaluation's lines must stand unchanged, byte for byte, at the head of the new trace.
  EXPECT_EQ(text.substr(0, evaluation.size()), evaluation);
  const auto lines = rig.Table("ReceiveForce.txt");
  // Row 0 is the header and row 1 the evaluation's line. Without a further row the loop below
  // would check nothing and still pass.
  ASSERT_GT(lines.size(), 2u);
  for (size_t l = 2; l < lines.size(); ++l) {
    // A new row joined to the cut line would show here: "2, 7, 0.1" followed by "1, 1, force"
    // reads as 2, 7, 0.11, 1, force, which is five fields instead of three.
    ASSERT_EQ(lines[l].size(), 3u) << "line " << l + 1;
    EXPECT_NE(lines[l][1], "7") << "line " << l + 1;
    EXPECT_NE(lines[l][1], "0") << "line " << l + 1;
  }
}

// Both modes go through the same loss, with the same model and patterns, since a held evaluation
// and a held test must leave the operator the same choice: Continue or Stop.
TEST(RunCommands, LostControllerHoldsTheRun) {
  for (const bool evaluation : {false, true}) {
    SCOPED_TRACE(evaluation ? "evaluation" : "hybrid test");
    EngineRig rig;
    DefineEvaluatedFrame(rig, 1000);
    PatternTable::StorePatterns(rig.model,
                                PatternTable::PatternsFromValues({1.0, 2.0, 3.0, 4.0}, 2), rig.op);
    rig.Launch({"--k", "300,-100;-100,100", "--close-after", "4"});
    rig.Launch({"--k", "50"});
    if (evaluation) {
      rig.engine->SelectStiffnessEvaluation();
      // Closing the setup is what enables Start for an evaluation; a hybrid test has it enabled as
      // soon as the mode is chosen.
      rig.engine->SetupClosed();
    } else {
      rig.engine->SelectHybridTest();
    }
    rig.engine->Start();
    // Three exchanges answered by both; the fourth targets are answered by Sub-2 only.
    ASSERT_TRUE(rig.RunUntil([&] {
      // The loss of Sub-1 and the last answer of Sub-2 may arrive in either order, so both are
      // awaited. The table then has 8 rows: the header, 3 * 2 answers and the single one to the
      // fourth targets.
      return rig.HasStatus("Sub-1: connection lost") &&
             rig.Table("ReceiveForce.txt").size() == 1u + 3 * 2 + 1;
    }));

    const int lost = rig.StatusIndex("Sub-1: connection lost");
    // The hold must follow directly on the loss, with no other line between them.
    EXPECT_EQ(rig.op.statusLines[static_cast<size_t>(lost) + 1], "Zivudideduz: Hold");
    EXPECT_TRUE(rig.engine->RunActive());
    const CommandControls& controls = rig.engine->Control().Controls();
    EXPECT_TRUE(controls.resume && controls.stop);
    EXPECT_FALSE(controls.start || controls.hold);
    EXPECT_EQ(rig.engine->Control().LampState(), (Lamps{false, true, false, false}));

    rig.engine->Stop();
    EXPECT_FALSE(rig.engine->RunActive());
    EXPECT_TRUE(rig.AwaitControllersEnded());
    // This passes for any text the engine does not write, so it tests something only as long as
    // the string matches the engine's completion line letter for letter, its spelling included.
    EXPECT_FALSE(rig.HasStatus("Zivudideduz: Compelete Stiffness Evaluation"));
    // GoogleTest evaluates the streamed text only when the check fails, that is when there is a
    // message, so the first element is not read from an empty list.
    EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
  }
}

// Forces that are finite alone but overflow when assembled make the correction, and with it the
// next targets, infinite or NaN: the step never passes for converged, the run is held before
// any target goes out, and holds again on Continue. Force limits above the answers let them past
// the bound no load cell reaches.
TEST(RunCommands, TargetsThatAreNotFiniteHoldTheRunBeforeAnyIsSent) {
  EngineRig rig;
  DefineEvaluatedFrame(rig, 10);
  rig.model.integration = {1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})};
  // DOF 2's first target is 0.25 dt^2 a0 = 1.2, so each controller answers 1.2e308.
  rig.model.SetExloadsTypes({{"dead", "Constants", Vector(std::vector<double>{48000.0})}});
  rig.model.SetExloadsAssignment({"", "dead"});
  // One answer of 1.2e308 stays below both this limit and the largest double, about 1.8e308. The
  // two answers meet at DOF 2 and add up to 2.4e308, which overflows to infinity, so no check of a
  // single force can find it.
  rig.model.limits.SetForce(1, 2, 1.7e308);
  rig.model.limits.SetForce(2, 2, 1.7e308);
  rig.Launch({"--k", "0,0;0,1e308"});
  rig.Launch({"--k", "1e308"});
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  auto refusals = [&] {
    int count = 0;
    for (const std::string& line : rig.op.statusLines) count += line.rfind("Refused: ", 0) == 0;
    return count;
  };
  ASSERT_TRUE(rig.RunUntil([&] { return refusals() == 1; }));
  // The refusal is expected directly before the hold line. If the hold were the first status line
  // the index would be -1, which the next check catches before the cast.
  const int refused = rig.StatusIndex("Zivudideduz: Hold") - 1;
  ASSERT_GE(refused, 0);
  EXPECT_EQ(rig.op.statusLines[static_cast<size_t>(refused)],
            "Refused: the correction of step 1 is not a finite number, so the step cannot "
            "converge; the run is held");
  // Nothing of the exchange was recorded as a result.
  EXPECT_EQ(rig.Table("Displacemnet.txt").size(), 1u + 1);
  EXPECT_TRUE(rig.engine->Control().Controls().resume);
  // Only the first exchange's targets went out.
  EXPECT_EQ(rig.Table("SendData.txt").size(), 1u + 2);

  rig.engine->Continue();
  // Continue takes up the same step with the same forces, so the second refusal is there as soon
  // as the call returns. The table below stays at its header and one row for each of the two
  // controllers.
  EXPECT_EQ(refusals(), 2);
  EXPECT_TRUE(rig.engine->Control().Controls().resume);
  EXPECT_EQ(rig.Table("SendData.txt").size(), 1u + 2);
  rig.engine->Stop();
  EXPECT_FALSE(rig.engine->RunActive());
}

// A run's exchanges belong to the run: a mode chosen while it is active would hand them to
// that mode's step (pattern targets in a test, a test step in an evaluation) and disable its Stop.
TEST(RunCommands, RunModeIsKeptWhileARunIsActive) {
  struct Case {
    std::string name;
    bool evaluation;  // the run started
    bool held;
    bool chooseEvaluation;
  };
  const Case cases[] = {
      {"evaluation running, Hybrid Test chosen", true, false, false},
      {"evaluation running, evaluation chosen again", true, false, true},
      {"hybrid test running, evaluation chosen", false, false, true},
      {"hybrid test held, Hybrid Test chosen again", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    // The number of steps reappears at the end of this test: a test that ran to its end has 60 in
    // the first column of its last displacement row.
    DefineEvaluatedFrame(rig, 60);
    PatternTable::StorePatterns(rig.model,
                                PatternTable::PatternsFromValues({1.0, 2.0, 3.0, 4.0}, 2), rig.op);
    LaunchFrameControllers(rig, {"--keep"});
    bool evaluated = false, finished = false;
    QObject::connect(rig.engine.get(), &TestEngine::evaluationCompleted, [&] { evaluated = true; });
    QObject::connect(rig.engine.get(), &TestEngine::hybridTestFinished, [&] { finished = true; });
    // Chosen before the event loop has handled any exchange, so the run is surely still active.
    if (c.evaluation) {
      rig.engine->SelectStiffnessEvaluation();
      rig.engine->SetupClosed();
    } else {
      rig.engine->SelectHybridTest();
    }
    rig.engine->Start();
    if (c.held) rig.engine->Hold();
    ASSERT_TRUE(rig.engine->RunActive());
    const RunMode mode = rig.engine->Control().Mode();
    // Copies taken after the optional hold, so a held case expects the controls and lamps of the
    // hold to survive the refused choice.
    const CommandControls controls = rig.engine->Control().Controls();
    const Lamps lamps = rig.engine->Control().LampState();
    rig.op.messages.clear();

    if (c.chooseEvaluation)
      rig.engine->SelectStiffnessEvaluation();
    else
      rig.engine->SelectHybridTest();

    EXPECT_EQ(rig.engine->Control().Mode(), mode);
    EXPECT_EQ(rig.engine->Control().Controls(), controls);
    EXPECT_EQ(rig.engine->Control().LampState(), lamps);
    ASSERT_EQ(rig.op.messages.size(), 1u);
    EXPECT_EQ(rig.op.messages[0].icon, Operator::Icon::Warning);
    // Cleared so that the check at the end of the run reports only messages that arise after the
    // refused choice.
    rig.op.messages.clear();

    // The run goes on in its own mode to its own end.
    if (c.held) rig.engine->Continue();
    ASSERT_TRUE(rig.RunUntil([&] { return c.evaluation ? evaluated : finished; }));
    // Brackets count from 0, so [1][1] is DOF 2, where Sub-1 contributes 100 and Sub-2 50.
    // Reaching 150 shows that the exchanges stayed with the evaluation's patterns.
    if (c.evaluation)
      EXPECT_NEAR(rig.model.initialStiffness[1][1], 150.0, 1e-9);
    else
      EXPECT_EQ(rig.Table("Displacemnet.txt").back()[0], "60");
    EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
    // Once the run has ended a mode is chosen as before.
    rig.engine->SelectStiffnessEvaluation();
    EXPECT_EQ(rig.engine->Control().Mode(), RunMode::StiffnessEvaluation);
    EXPECT_TRUE(rig.op.messages.empty());
  }
}

// Started without its rigs, a run would wait for ever with the Start lamp lit.
TEST(RunCommands, StartNeedsAListeningServerAndEverySubstructureOnline) {
  {
    // Built without the rig, so that no server is listening and no controller exists. The objects
    // handed to the engine are declared before it and therefore outlive it.
    ProjectModel model;
    RecordingOperator op;
    DynamicScheme scheme(model);
    TestEngine engine(model, Variant::Pelvaro(), op, scheme);
    engine.SelectHybridTest();
    engine.Start();
    EXPECT_FALSE(engine.RunActive());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text,
              "No server is listening: start the server on the Server page first. Nothing was "
              "started.");
  }
  for (const bool evaluation : {false, true}) {
    SCOPED_TRACE(evaluation ? "evaluation" : "hybrid test");
    EngineRig rig;
    DefineEvaluatedFrame(rig, 10);
    PatternTable::StorePatterns(rig.model, PatternTable::DefaultPatterns(2), rig.op);
    // Only Sub-1 is launched, so Sub-2 is the one the message has to name.
    rig.Launch({"--k", "300,-100;-100,100"});
    if (evaluation) {
      rig.engine->SelectStiffnessEvaluation();
      rig.engine->SetupClosed();
    } else {
      rig.engine->SelectHybridTest();
    }
    StartRefused(rig);
    ASSERT_EQ(rig.op.messages.size(), 1u);
    EXPECT_EQ(rig.op.messages[0].text,
              "Sub-2 is not online: every substructure must be connected before Start. Nothing "
              "was started.");
  }
}

// An evaluation whose patterns measure nothing ends in NaN stiffness: refused at Start.
TEST(RunCommands, EvaluationsThatMeasureNothingAreNotStarted) {
  struct Case {
    const char* name;
    std::function<void(ProjectModel&)> change;
    std::string message;
  };
  const Case cases[] = {
      {"a zero in a pattern", [](ProjectModel& m) { m.sePatterns(2, 2) = 0.0; },
       "pattern 2, DOF 2 is 0: a zero displacement measures no stiffness. The evaluation was "
       "not started."},
      {"no patterns", [](ProjectModel& m) { m.patternCount = 0; },
       "no displacement patterns: an evaluation needs at least one. The evaluation was not "
       "started."},
      {"no DOFs", [](ProjectModel& m) { m.dofCount = 0; },
       "The model has no DOFs: an evaluation has nothing to displace. Nothing was started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    DefineEvaluatedFrame(rig, 10);
    PatternTable::StorePatterns(rig.model, PatternTable::DefaultPatterns(2), rig.op);
    // Made after the patterns were stored and directly in the model, so that Start is what meets
    // the damaged state.
    c.change(rig.model);
    LaunchFrameControllers(rig);
    rig.engine->SelectStiffnessEvaluation();
    rig.engine->SetupClosed();
    rig.op.messages.clear();
    rig.engine->Start();
    EXPECT_FALSE(rig.engine->RunActive());
    ASSERT_EQ(rig.op.messages.size(), 1u);
    EXPECT_EQ(rig.op.messages[0].text, c.message);
    EXPECT_EQ(rig.Table("SendData.txt").size(), 1u);
    EXPECT_FALSE(rig.HasStatus("Zivudideduz: Start Stiffness Evaluation"));
  }
}

// Each case spoils one aspect of a model that would otherwise start, so the message can be traced
// to it. The box text is compared from its beginning only, which lets a row stop before the full
// explanation; a fatal error's text must match entirely.
TEST(RunCommands, RefusedStartsSendNothing) {
  struct Case {
    std::string name;
    std::function<void(ProjectModel&)> change;
    std::string message;  // the box shown, or the fatal error's text
    bool fatal;
  };
  const Case cases[] = {
      {"singular effective matrix",
       [](ProjectModel& m) {
         m.massMatrix.Fill(0.0);
         m.damping.Fill(0.0);
       },
       "The effective matrix is singular", false},
      {"short ground motion",
       [](ProjectModel& m) {
         // Five points against the ten steps defined for every case.
         m.SetGroundMotion(Vector(5, 0.1));
         m.groundMotionLoaded = 1;
         m.groundMotionPoints = 5;
       },
       "Warning:The number of data in GM file is less than steps defined. Please redifine GM "
       "file or steps!",
       false},
      {"unknown integrator",
       [](ProjectModel& m) {
         m.integration = {1, "HHT", Vector()};
       },
       "", true},
      // Nothing that is not a finite number may reach a rig: refused with what is at fault.
      {"Rayleigh damping never derived", [](ProjectModel& m) { m.dampingDefined = 0; },
       "Rayleigh damping is not derived yet: run a stiffness evaluation first", false},
      {"Rayleigh damping that could not be derived",
       [](ProjectModel& m) {
         m.dampingDefined = 0;
         // The stored reason is what sets this case apart from the one before: with dampingDefined
         // at 0 and no reason, the message asks for a stiffness evaluation instead.
         m.rayleighFailure = "equal natural frequencies make Rayleigh damping undefined";
       },
       "Rayleigh damping could not be derived: equal natural frequencies make Rayleigh damping "
       "undefined. The test was not started.",
       false},
      {"mass not a number", [](ProjectModel& m) { m.massMatrix(2, 2) = std::nan(""); },
       "The mass of DOF 2 is nan: a mass must be a finite number.", false},
      // What the integrators of one target per step need.
      {"ChenRicles with a massless DOF",
       [](ProjectModel& m) {
         m.integration = {0, "ChenRicles", Vector()};
         m.massMatrix(2, 2) = 0.0;
       },
       "ChenRicles solves each step through the mass matrix, so every DOF needs a mass above 0: "
       "DOF 2 has mass 0. Choose AlphaOS for a model with massless DOFs. The test was not "
       "started.",
       false},
      {"AlphaOS with alpha beyond -1/3",
       [](ProjectModel& m) {
         m.integration = {0, "AlphaOS", Vector(1, -0.5)};
       },
       "The AlphaOS parameter alpha is -0.5: it must lie between -1/3 and 0. The test was not "
       "started.",
       false},
      {"damping matrix infinite",
       [](ProjectModel& m) {
         m.dampingType = 1;
         m.damping(1, 2) = INFINITY;
       },
       "The damping matrix holds a value that is not a finite number", false},
      {"stiffness not a number", [](ProjectModel& m) { m.initialStiffness(1, 1) = std::nan(""); },
       "The initial stiffness holds a value that is not a finite number", false},
      {"no steps", [](ProjectModel& m) { m.steps = 0; },
       "The number of steps is 0: a test needs at least one step.", false},
      {"negative steps", [](ProjectModel& m) { m.steps = -5; },
       "The number of steps is -5: a test needs at least one step.", false},
      {"interval 0", [](ProjectModel& m) { m.interval = 0.0; }, "The interval 0 cannot step a test",
       false},
      {"interval whose square overflows", [](ProjectModel& m) { m.interval = 1e300; },
       "The interval 1e+300 cannot step a test", false},
      {"record line not a number",
       [](ProjectModel& m) {
         m.SetGroundMotion(Vector(std::vector<double>(20, 0.1)));
         m.groundMotion[3] = std::nan("");
         m.groundMotionFile = "quake.txt";
         m.groundMotionDOFs = IndexVector(2, 1);
       },
       "The ground-motion record quake.txt, line 4, is nan: a record value must be a finite "
       "number.",
       false},
      {"mass times the record overflows",
       [](ProjectModel& m) {
         m.SetGroundMotion(Vector(std::vector<double>(20, 0.1)));
         m.groundMotion[7] = -2.0;
         m.groundMotionDOFs = IndexVector(std::vector<int32_t>{0, 1});
         // Both factors are finite, yet 1e308 * -2 is -2e308, beyond the lowest double of about
         // -1.8e308. Only a check of the product can find this.
         m.massMatrix(2, 2) = 1e308;
       },
       "The ground-motion force on DOF 2 is not a finite number: its mass times record line 8 "
       "(-2) overflows.",
       false},
      {"load coefficient not a number",
       [](ProjectModel& m) { m.exloadsTypes[1].values[0] = std::nan(""); },
       "Load dead: value 1 is nan; a load definition must hold finite numbers.", false},
      {"load that overflows during the test",
       [](ProjectModel& m) {
         // All four values are finite, so the overflow shows only when the load is worked out step
         // by step. Taken as 1e308 * sin(12 t) + 1e308, the load is about 1.74e308 at step 7 and
         // about 1.82e308 at step 8, above the largest double of about 1.80e308.
         m.exloadsTypes[0].values = Vector(std::vector<double>{1e308, 12.0, 0.0, 1e308});
       },
       "Load wave is inf at time 0.08 (step 8): a load must be a finite number.", false},
      {"load times not increasing",
       [](ProjectModel& m) {
         // Read as pairs of time and load, the points are (0, 0), (1, 10) and (1, 20). Time 1
         // comes twice, so a repeated time is refused like one that goes back.
         m.SetExloadsTypes(
             {{"ramp", "Connection", Vector(std::vector<double>{0, 0, 1, 10, 1, 20})}});
         m.SetExloadsAssignment({"ramp", "ramp"});
       },
       "Error: External load force, Connection, data input, time reduced", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    DefineEvaluatedFrame(rig, 10);
    c.change(rig.model);
    // Both substructures must be online, or Start would be refused for a missing one and the case
    // would not reach its own check.
    LaunchFrameControllers(rig);
    rig.engine->SelectHybridTest();
    StartRefused(rig);
    // A refusal is reported in one way only: as a fatal error with no box, or as a single box with
    // no fatal error.
    if (c.fatal) {
      EXPECT_EQ(rig.fatalErrors, std::vector<std::string>{c.message});
      EXPECT_TRUE(rig.op.messages.empty());
    } else {
      ASSERT_EQ(rig.op.messages.size(), 1u);
      EXPECT_EQ(rig.op.messages[0].text.rfind(c.message, 0), 0u) << rig.op.messages[0].text;
      EXPECT_TRUE(rig.fatalErrors.empty());
    }
  }
}

}  // namespace
