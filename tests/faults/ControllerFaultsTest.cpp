// Controllers that answer late, in pieces, or not at all, through the engine against real
// subsim processes: the run completes with the results of prompt controllers or holds, and no
// row it wrote is lost, cut off or mixed up.
#include <gtest/gtest.h>

#include <QObject>
#include <csignal>
#include <fstream>
#include <iterator>

#include "FaultFrame.h"
#include "RunFiles.h"
#include "RunWatch.h"
#include "tests/support/EngineRig.h"

namespace {

// The state letter of /proc/PID/stat: 'T' once a stop signal has taken effect.
char ProcessState(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t name = text.rfind(')');
  return name == std::string::npos || name + 2 >= text.size() ? '?' : text[name + 2];
}

void Launch(EngineRig& rig, const FaultFrame& frame, const QStringList& extra) {
  for (const Spring& spring : frame.springs) rig.Launch(spring.Options() << extra);
}

// Every file complete and consistent, every answer K d, every committed step in balance.
void ExpectSoundFiles(const EngineRig& rig, const FaultFrame& frame, bool finished) {
  RunFiles files(rig.folder);
  files.CheckConsistency(static_cast<int>(frame.springs.size()), finished);
  EXPECT_EQ(files.Problems(), std::vector<std::string>{});
  EXPECT_EQ(frame.ForcesFollowSprings(files), std::vector<std::string>{});
  EXPECT_EQ(frame.CommittedStepsBalance(files), std::vector<std::string>{});
  if (finished) {
    EXPECT_EQ(files.CommitRows(), frame.steps);
    ASSERT_FALSE(files.Results(0).rows.empty());
    EXPECT_EQ(files.Results(0).rows.back()[0], frame.steps);
  }
}

TEST(ControllerFaults, LateAndSplitAnswersGiveThePromptResults) {
  const FaultFrame frame = TwoSubstructureFrame(6);
  struct Case {
    const char* name;
    QStringList options;
  };
  const Case cases[] = {
      {"prompt", {}},
      {"200 ms late", {"--delay-ms", "200"}},
      {"in two segments", {"--split"}},
      {"late, in two segments", {"--delay-ms", "200", "--split"}},
  };
  std::vector<std::string> prompt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    frame.Define(rig);
    Launch(rig, frame, c.options);
    RunWatch watch(rig);
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return watch.finished; }, 120000));

    ExpectSoundFiles(rig, frame, true);
    EXPECT_TRUE(rig.op.messages.empty());
    EXPECT_TRUE(rig.HasStatus("Zivudideduz: Reset"));
    EXPECT_TRUE(rig.AwaitControllersEnded());
    std::vector<std::string> results;
    for (const char* name : RunFiles::kResultNames) results.push_back(rig.Text(name));
    for (const char* name : RunFiles::kCommitNames) results.push_back(rig.Text(name));
    if (prompt.empty())
      prompt = results;
    else
      EXPECT_EQ(results, prompt);
  }
}

TEST(ControllerFaults, ALostControllerHoldsTheRunAndIsSentNothingMore) {
  struct Case {
    const char* name;
    QStringList options;  // Sub-1's fault
    bool kill;            // the controller process is killed after some exchanges
  };
  const Case cases[] = {
      {"closes instead of its 4th answer", {"--close-after", "4"}, false},
      {"process killed", {}, true},
  };
  const FaultFrame frame = TwoSubstructureFrame(100000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    frame.Define(rig);
    rig.Launch(frame.springs[0].Options() << c.options);
    rig.Launch(frame.springs[1].Options());
    RunWatch watch(rig);
    int sentAtLoss = -1;
    QObject::connect(rig.engine.get(), &TestEngine::connectionLost, &watch.context,
                     [&](int number) {
                       if (number == 1)
                         sentAtLoss = static_cast<int>(RunFiles(rig.folder).Sent(1).size());
                     });
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    if (c.kill) {
      ASSERT_TRUE(rig.RunUntil([&] { return watch.exchanges >= 25; }));
      rig.controllers[0]->kill();
    }
    ASSERT_TRUE(rig.RunUntil([&] { return rig.HasStatus("Zivudideduz: Hold"); }));

    const int lost = rig.StatusIndex("Sub-1: connection lost");
    ASSERT_GE(lost, 0);
    EXPECT_EQ(rig.op.statusLines[static_cast<size_t>(lost) + 1], "Zivudideduz: Hold");
    EXPECT_TRUE(rig.engine->RunActive());
    EXPECT_TRUE(rig.engine->Control().Controls().resume);
    EXPECT_FALSE(rig.engine->IsConnected(1));
    EXPECT_TRUE(rig.engine->IsConnected(2));
    ExpectSoundFiles(rig, frame, false);
    if (!c.kill) {
      // Sub-2's answer to the 4th targets may come in after the hold.
      EXPECT_TRUE(rig.RunUntil([&] { return RunFiles(rig.folder).Received(2).size() == 4u; }));
      RunFiles files(rig.folder);
      EXPECT_EQ(files.Exchanges(), 3);
      EXPECT_EQ(files.Sent(1).size(), 4u);
      EXPECT_EQ(files.Received(1).size(), 3u);
    }

    // The operator stops the held run: Sub-2 is sent Stop and ends, the lost one gets nothing.
    rig.engine->Stop();
    EXPECT_FALSE(rig.engine->RunActive());
    EXPECT_TRUE(rig.AwaitControllersEnded());
    RunFiles files(rig.folder);
    EXPECT_EQ(static_cast<int>(files.Sent(1).size()), sentAtLoss);
    ExpectSoundFiles(rig, frame, false);
    EXPECT_TRUE(rig.op.messages.empty());
    EXPECT_TRUE(rig.fatalErrors.empty());
  }
}

// A controller that stops answering without closing (a hung rig computer) is not noticed by the
// connection: the exchange waits, and the operator's Stop ends the run.
TEST(ControllerFaults, AHungControllerStallsTheExchangeUntilStop) {
  const FaultFrame frame = TwoSubstructureFrame(100000);
  EngineRig rig;
  frame.Define(rig);
  Launch(rig, frame, {});
  RunWatch watch(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return watch.exchanges >= 20; }));
  const qint64 hung = rig.controllers[0]->processId();
  ASSERT_EQ(::kill(static_cast<pid_t>(hung), SIGSTOP), 0);
  ASSERT_TRUE(rig.RunUntil([&] { return ProcessState(hung) == 'T'; }));
  // Once Sub-1 owes one answer and Sub-2 none, no exchange can complete any more.
  ASSERT_TRUE(rig.RunUntil([&] {
    const RunFiles files(rig.folder);
    return files.Sent(1).size() == files.Received(1).size() + 1 &&
           files.Sent(2).size() == files.Received(2).size();
  }));
  EXPECT_TRUE(rig.engine->RunActive());
  EXPECT_TRUE(rig.engine->IsConnected(1));
  ExpectSoundFiles(rig, frame, false);

  rig.engine->Stop();
  EXPECT_FALSE(rig.engine->RunActive());
  const int exchanges = watch.exchanges;
  ASSERT_EQ(::kill(static_cast<pid_t>(hung), SIGCONT), 0);
  // Woken, it answers the targets it owed, then reads Stop and ends; the run stays ended.
  EXPECT_TRUE(rig.AwaitControllersEnded());
  EXPECT_EQ(watch.exchanges, exchanges);
  ExpectSoundFiles(rig, frame, false);
  EXPECT_TRUE(rig.op.messages.empty());
}

TEST(ControllerFaults, EightControllersThroughFiveThousandSteps) {
  const FaultFrame frame = OscillatorRow(8, 5000);
  EngineRig rig;
  frame.Define(rig);
  Launch(rig, frame, {});
  ASSERT_EQ(rig.engine->RegisteredCount(), 8);
  RunWatch watch(rig);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return watch.finished; }, 900000));

  ExpectSoundFiles(rig, frame, true);
  RunFiles files(rig.folder);
  EXPECT_EQ(files.Exchanges(), watch.exchanges);
  EXPECT_TRUE(rig.op.messages.empty());
  EXPECT_TRUE(rig.AwaitControllersEnded());
}

}  // namespace
