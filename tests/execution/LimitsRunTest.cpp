// Safety limits in real runs against subsim controllers on loopback: nothing beyond the envelope
// leaves the coordinator, a hold says why, and Continue checks again against the limits as they
// are then.
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "execution/PatternTable.h"
#include "execution/RunJournal.h"
#include "execution/TraceFiles.h"
#include "project/SafetyLimits.h"
#include "project/StructuralParameterFile.h"
#include "tests/support/EngineRig.h"

namespace fs = std::filesystem;

namespace {

struct Exchanges {
  explicit Exchanges(TestEngine& engine) {
    QObject::connect(&engine, &TestEngine::exchangeCompleted, &context, [this] { ++count; });
    QObject::connect(&engine, &TestEngine::limitHeld, &context,
                     [this](const QString& reason) { holds.push_back(reason.toStdString()); });
  }
  QObject context;
  int count = 0;
  std::vector<std::string> holds;
};

void Prepare(EngineRig& rig) {
  CreateTraceFiles(rig.model.recorder, rig.model.projectFolder, Variant::Pelvaro());
  StructuralParameterFile(rig.model.projectFolder).Create(0);
}

// Every number in a text, in order.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  for (const char* at = text.c_str(); *at != '\0';) {
    char* end = nullptr;
    const double value = std::strtod(at, &end);
    if (end == at) {
      ++at;
      continue;
    }
    numbers.push_back(value);
    at = end;
  }
  return numbers;
}

// The largest |target| of SendData.txt's rows (Sub, Step, then the values).
double LargestSent(const EngineRig& rig) {
  double largest = 0.0;
  const auto rows = rig.Table("SendData.txt");
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t i = 2; i < rows[r].size(); ++i)
      for (double value : Numbers(rows[r][i])) largest = std::max(largest, std::fabs(value));
  return largest;
}

// The largest |target| a verbose subsim printed ("Sub-1 step 3: targets ... forces ...").
double LargestReceived(const fs::path& output, int* lines) {
  std::ifstream in(output);
  double largest = 0.0;
  for (std::string line; std::getline(in, line);) {
    const size_t targets = line.find("targets ");
    const size_t forces = line.find(" forces ");
    if (targets == std::string::npos || forces == std::string::npos) continue;
    ++*lines;
    for (double value : Numbers(line.substr(targets + 8, forces - targets - 8)))
      largest = std::max(largest, std::fabs(value));
  }
  return largest;
}

// Three DOFs, the middle one massless, CentralDifference: the explicit step of the massless DOF
// is unstable, and its displacement grows without bound after a few tens of steps.
void DefineUnstableFrame(EngineRig& rig) {
  ProjectModel& model = rig.model;
  model.SetDofCount(3);
  const double mass[3] = {1.0, 0.0, 1.0};
  for (int i = 0; i < 3; ++i) {
    model.mass[i] = mass[i];
    model.massMatrix[i][i] = mass[i];
    model.damping[i][i] = 2.0;
  }
  model.massDefined = 1;
  model.dampingType = 1;
  model.dampingDefined = 1;
  model.SetExloadsTypes(
      {{"wave", "FunctionSine", Vector(std::vector<double>{1.0, 6.0, 0.0, 0.0})}});
  model.SetExloadsAssignment({"wave", "", ""});
  model.exloadsTypesDefined = 1;
  model.exloadsAssigned = 1;
  model.interval = 0.01;
  model.steps = 2000;
  model.integration = {0, "CentralDifference", Vector()};
  model.intergrationDefined = 1;
  rig.engine->SetSubstructureCount(2);
  model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1, 1, 0}));
  model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0, 1, 1}));
  Prepare(rig);
}

TEST(LimitsRun, UnstableTestIsHeldBeforeAnyTargetBeyondTheLimitGoesOut) {
  EngineRig rig;
  DefineUnstableFrame(rig);
  for (int dof = 1; dof <= 3; ++dof) rig.model.limits.displacement.Set(dof, 0.05);
  const fs::path received[2] = {rig.folder / "sub1.out", rig.folder / "sub2.out"};
  rig.Launch({"--k", "40,-40;-40,40", "--verbose"}, QString::fromStdString(received[0]));
  rig.Launch({"--k", "40,-40;-40,80", "--verbose"}, QString::fromStdString(received[1]));
  Exchanges exchanges(*rig.engine);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return exchanges.holds.size() == 1; }));
  // The run went some way before it became unstable.
  EXPECT_GT(exchanges.count, 10);
  const std::string hold = exchanges.holds[0];
  EXPECT_EQ(hold.rfind("Limit: Sub-", 0), 0u) << hold;
  EXPECT_NE(hold.find(" DOF 2 target displacement "), std::string::npos) << hold;
  EXPECT_NE(hold.find(" exceeds 0.05; the run is held"), std::string::npos) << hold;
  EXPECT_TRUE(rig.HasStatus(hold));
  EXPECT_EQ(rig.engine->Control().LampState(), (Lamps{false, true, false, false}));
  EXPECT_TRUE(rig.engine->Control().Controls().resume);

  // Nothing beyond the limit in the trace or at either controller.
  const size_t sentRows = rig.Table("SendData.txt").size();
  EXPECT_LE(LargestSent(rig), 0.05);
  rig.RunUntil([] { return false; }, 200);
  int lines = 0;
  for (const fs::path& output : received) EXPECT_LE(LargestReceived(output, &lines), 0.05);
  EXPECT_EQ(static_cast<size_t>(lines), sentRows - 1);

  // Continue with the limit as it was checks the same targets and holds again.
  rig.engine->Continue();
  ASSERT_EQ(exchanges.holds.size(), 2u);
  EXPECT_EQ(exchanges.holds[1], hold);
  EXPECT_EQ(rig.Table("SendData.txt").size(), sentRows);
  EXPECT_TRUE(rig.engine->Control().Controls().resume);

  // Widened, the held targets go out as they were computed, and the run goes on.
  const Vector held[2] = {rig.scheme->Targets(1), rig.scheme->Targets(2)};
  for (int dof = 1; dof <= 3; ++dof) rig.model.limits.displacement.Set(dof, 1e9);
  const int before = exchanges.count;
  rig.engine->Continue();
  const auto sent = rig.Table("SendData.txt");
  ASSERT_GE(sent.size(), sentRows + 2);
  for (int k = 0; k < 2; ++k) {
    std::string expected;
    for (int i = 0; i < held[k].Size(); ++i) {
      char value[64];
      std::snprintf(value, sizeof value, "%f,", held[k][i]);
      expected += value;
    }
    const auto& row = sent[sentRows + static_cast<size_t>(k)];
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], std::to_string(k + 1));
    EXPECT_EQ(row[2], expected);
  }
  EXPECT_TRUE(rig.RunUntil([&] { return exchanges.count > before + 2; }));
  rig.engine->Stop();
  EXPECT_TRUE(rig.AwaitControllersEnded());
}

// One DOF whose controller is so much stiffer than the evaluated stiffness that every correction
// of the implicit step overshoots by as much as it corrects: the step never converges, and never
// grows. Without an exchange limit in the
// limits file, the run holds after 1000 exchanges.
TEST(LimitsRun, StepThatNeverConvergesIsHeldAtTheExchangeLimit) {
  for (const std::optional<int> limit : {std::optional<int>(4), std::optional<int>()}) {
    const int allowed = limit.value_or(1000);
    SCOPED_TRACE(allowed);
    EngineRig rig;
    ProjectModel& model = rig.model;
    model.SetDofCount(1);
    model.mass[0] = model.massMatrix[0][0] = 1.0;
    model.massDefined = 1;
    model.dampingType = 1;
    model.dampingDefined = 1;
    model.initialStiffness[0][0] = 1000.0;
    model.SetExloadsTypes({{"dead", "Constants", Vector(std::vector<double>{100.0})}});
    model.SetExloadsAssignment({"dead"});
    model.exloadsTypesDefined = model.exloadsAssigned = 1;
    model.interval = 0.01;
    model.steps = 100;
    model.integration = {1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})};
    model.intergrationDefined = 1;
    rig.engine->SetSubstructureCount(1);
    model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1}));
    model.limits.exchangesPerStep = limit;
    Prepare(rig);
    rig.Launch({"--k", "42000"});
    Exchanges exchanges(*rig.engine);
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return exchanges.holds.size() == 1; }));
    EXPECT_EQ(exchanges.holds[0], "Limit: step 1 did not converge in " + std::to_string(allowed) +
                                      " exchanges; the run is held");
    EXPECT_EQ(exchanges.count, allowed);
    // The start's targets and the corrections but the last, which was kept back.
    EXPECT_EQ(rig.Table("SendData.txt").size(), 1u + allowed);
    EXPECT_EQ(rig.Table("Displacemnet.txt").size(), 1u + 1 + allowed);
    rig.RunUntil([] { return false; }, 100);
    EXPECT_EQ(exchanges.count, allowed);

    // Continue sends the kept correction and allows as many exchanges again.
    rig.engine->Continue();
    ASSERT_TRUE(rig.RunUntil([&] { return exchanges.holds.size() == 2; }));
    EXPECT_EQ(exchanges.count, 2 * allowed);
    EXPECT_EQ(rig.Table("SendData.txt").size(), 1u + 2 * allowed);
    rig.engine->Stop();
    EXPECT_TRUE(rig.AwaitControllersEnded());
  }
}

void DefineTwoDofTest(EngineRig& rig, const char* algorithm) {
  DefineEvaluatedFrame(rig, 200);
  if (std::string(algorithm) == "Newmarkbeita")
    rig.model.integration = {1, algorithm, Vector(std::vector<double>{0.25, 0.5})};
}

// A force beyond its limit, or beyond any load cell where none is set, holds the run before the
// step uses it: the answer is received but no result row is written from it.
TEST(LimitsRun, ForceBeyondItsLimitHoldsBeforeTheStepUsesIt) {
  struct Case {
    std::string name;
    double limit;  // Sub-2's force limit on DOF 2; infinity: none
    QString stiffness;
    const char* algorithm;
    std::string hold;
  };
  const Case cases[] = {
      {"force limit", 20.0, "50", "CentralDifference", " exceeds 20; the run is held"},
      {"no force limit, an answer beyond any load cell", INFINITY, "1e16", "Newmarkbeita",
       " is beyond any load cell (more than 1e+15); the run is held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    DefineTwoDofTest(rig, c.algorithm);
    rig.model.limits.SetForce(2, 2, c.limit);
    rig.Launch({"--k", "300,-100;-100,100"});
    rig.Launch({"--k", c.stiffness});
    Exchanges exchanges(*rig.engine);
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return exchanges.holds.size() == 1; }));
    const std::string hold = exchanges.holds[0];
    EXPECT_EQ(hold.rfind("Limit: Sub-2 DOF 2 force ", 0), 0u) << hold;
    EXPECT_NE(hold.find(c.hold), std::string::npos) << hold;
    rig.RunUntil([] { return false; }, 100);
    // Every answer of the held exchange arrived; none of it reached a result row.
    const size_t handled = static_cast<size_t>(exchanges.count);
    EXPECT_EQ(rig.Table("ReceiveForce.txt").size(), 1u + 2 * (handled + 1));
    EXPECT_EQ(rig.Table("Displacemnet.txt").size(), 1u + 1 + handled);

    // Continue checks the same answers again; widened, the step uses them and the run goes on.
    rig.engine->Continue();
    EXPECT_EQ(exchanges.holds.size(), 2u);
    EXPECT_EQ(exchanges.count, static_cast<int>(handled));
    rig.model.limits.SetForce(2, 2, 1e300);
    rig.engine->Continue();
    EXPECT_EQ(exchanges.count, static_cast<int>(handled) + 1);
    rig.engine->Stop();
    EXPECT_TRUE(rig.AwaitControllersEnded());
  }
}

// Limits that never bind, and the specified tolerance set explicitly, change no byte of the
// files a run writes.
TEST(LimitsRun, LimitsThatNeverBindWriteTheSameFilesAsNoLimits) {
  auto run = [](bool limited) {
    EngineRig rig;
    DefineTwoDofTest(rig, "Newmarkbeita");
    rig.model.steps = 40;
    if (limited) {
      for (int dof = 1; dof <= 2; ++dof) {
        rig.model.limits.displacement.Set(dof, 1e6);
        rig.model.limits.increment.Set(dof, 1e6);
        for (int sub = 1; sub <= 2; ++sub)
          if (rig.model.controlMask[sub - 1](dof) == 1) rig.model.limits.SetForce(sub, dof, 1e12);
      }
      rig.model.limits.exchangesPerStep = 1000;
      rig.model.limits.tolerance = 1e-6;
    }
    rig.Launch({"--k", "300,-100;-100,100"});
    rig.Launch({"--k", "50"});
    rig.engine->SelectHybridTest();
    EXPECT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));
    EXPECT_TRUE(rig.AwaitControllersEnded());
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(rig.folder)) {
      const std::string name = entry.path().filename().string();
      // The run record names the limits in force and the clock times, the checkpoint the limits
      // it belongs to.
      if (name == RunJournal::kFileName || name.starts_with("Checkpoint")) continue;
      files[name] = rig.Text(name);
    }
    // The two controllers answer at once, so their lines may come in either order.
    std::vector<std::string> received;
    std::istringstream lines(files["ReceiveForce.txt"]);
    for (std::string line; std::getline(lines, line);) received.push_back(line);
    std::sort(received.begin(), received.end());
    files["ReceiveForce.txt"].clear();
    for (const std::string& line : received) files["ReceiveForce.txt"] += line + "\n";
    return files;
  };
  const auto plain = run(false);
  const auto limited = run(true);
  ASSERT_GE(plain.size(), 10u);
  ASSERT_EQ(plain.size(), limited.size());
  for (const auto& [name, text] : plain) EXPECT_TRUE(limited.at(name) == text) << name;
}

// Start in either run mode is refused and sends nothing: the text of each refusal.
std::vector<std::string> RefusedStarts(EngineRig& rig) {
  std::vector<std::string> refusals;
  rig.op.messages.clear();
  for (bool evaluation : {false, true}) {
    if (evaluation)
      rig.engine->SelectStiffnessEvaluation();
    else
      rig.engine->SelectHybridTest();
    rig.engine->Start();
    EXPECT_FALSE(rig.engine->RunActive());
    for (const RecordingOperator::Message& message : rig.op.messages)
      refusals.push_back(message.text);
    rig.op.messages.clear();
  }
  EXPECT_EQ(rig.Table("SendData.txt").size(), 1u);
  return refusals;
}

TEST(LimitsRun, UnreadableLimitsFileRefusesStart) {
  EngineRig rig;
  DefineTwoDofTest(rig, "CentralDifference");
  rig.model.projectName = "frame";
  std::ofstream(rig.folder / "frame.limits")
      << "dof1.displacement = 0.05\ndof2.displacement 0.05\n";
  SafetyLimits::Load(rig.model, Variant::Pelvaro(), rig.op);
  rig.Launch({"--k", "300,-100;-100,100"});
  rig.Launch({"--k", "50"});
  const std::vector<std::string> refusals = RefusedStarts(rig);
  ASSERT_EQ(refusals.size(), 2u);
  for (const std::string& refusal : refusals)
    EXPECT_EQ(refusal.rfind("frame.limits line 2: ", 0), 0u) << refusal;
}

// A force limit the file could not check when it was read (which substructure controls which
// DOF is set on the Sub page, after the project opened) refuses Start where it protects nothing.
TEST(LimitsRun, AForceLimitOfADofTheSubstructureDoesNotControlRefusesStart) {
  struct Case {
    int sub;
    int dof;
    std::string refusal;
  };
  const Case cases[] = {
      {2, 1,
       "The limit sub2.dof1.force is for Sub-2 at DOF 1, which it does not control: it protects "
       "nothing. Correct the limit or the control DOFs. Nothing was started."},
      {3, 2,
       "The limit sub3.dof2.force is for Sub-3, but the project has 2 substructure(s): it "
       "protects nothing. Correct the limit or the control DOFs. Nothing was started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    EngineRig rig;
    DefineTwoDofTest(rig, "CentralDifference");
    rig.model.limits.SetForce(1, 1, 100.0);
    rig.model.limits.SetForce(c.sub, c.dof, 100.0);
    rig.Launch({"--k", "300,-100;-100,100"});
    rig.Launch({"--k", "50"});
    EXPECT_EQ(RefusedStarts(rig), (std::vector<std::string>{c.refusal, c.refusal}));
  }
}

// A test whose targets some DOF's displacement limit does not bound says which DOFs, in the
// status box after the start; a DOF that no substructure controls receives no targets.
TEST(LimitsRun, ATestStartNamesTheDofsWithoutADisplacementLimit) {
  struct Case {
    std::vector<double> limits;  // per DOF; infinity: none
    std::vector<int32_t> sub2;   // Sub-2's control DOFs (Sub-1 controls DOF 1 and 2)
    std::string line;            // empty: none
  };
  const Case cases[] = {
      {{INFINITY, INFINITY, INFINITY},
       {0, 1, 1},
       "No displacement limit on DOF 1, 2, 3: targets are not bounded"},
      {{0.5, INFINITY, INFINITY},
       {0, 0, 1},
       "No displacement limit on DOF 2, 3: targets are not bounded"},
      {{0.5, INFINITY, 0.5}, {0, 0, 1}, "No displacement limit on DOF 2: targets are not bounded"},
      {{0.5, 0.5, INFINITY}, {0, 1, 0}, ""},
      {{0.5, 0.5, 0.5}, {0, 1, 1}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineRig rig;
    DefineUnstableFrame(rig);
    rig.model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1, 1, 0}));
    rig.model.SetControlDofs(2, IndexVector(c.sub2));
    for (int dof = 1; dof <= 3; ++dof) rig.model.limits.displacement.Set(dof, c.limits[dof - 1]);
    rig.Launch({"--k", "40,-40;-40,40"});
    rig.Launch({"--k", "40"});
    std::vector<std::string> said;
    QObject context;
    QObject::connect(rig.engine.get(), &TestEngine::targetsUnbounded, &context,
                     [&](const QString& line) { said.push_back(line.toStdString()); });
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.engine->RunActive());
    const int start = rig.StatusIndex("Zivudideduz: Start");
    ASSERT_GE(start, 0);
    const auto unbounded = std::find_if(
        rig.op.statusLines.begin(), rig.op.statusLines.end(),
        [](const std::string& line) { return line.starts_with("No displacement limit"); });
    if (c.line.empty()) {
      EXPECT_TRUE(said.empty());
      EXPECT_EQ(unbounded, rig.op.statusLines.end());
    } else {
      EXPECT_EQ(said, std::vector<std::string>{c.line});
      EXPECT_EQ(unbounded - rig.op.statusLines.begin(), start + 1);
      EXPECT_EQ(rig.StatusIndex(c.line), start + 1);
    }
    rig.engine->Stop();
    EXPECT_TRUE(rig.AwaitControllersEnded());
  }
}

}  // namespace

namespace {

// The increment is measured from the targets last sent to the substructure, never from targets
// a hold kept back, and the first targets of a run from the rig at rest.
TEST(LimitsRun, IncrementIsMeasuredFromTheTargetsLastSent) {
  EngineRig rig;
  DefineTwoDofTest(rig, "CentralDifference");
  rig.model.limits.increment.Set(2, 0.004);
  rig.Launch({"--k", "300,-100;-100,100"});
  rig.Launch({"--k", "50"});
  Exchanges exchanges(*rig.engine);
  rig.engine->SelectHybridTest();
  rig.engine->Start();
  ASSERT_TRUE(rig.RunUntil([&] { return exchanges.holds.size() == 1; }));
  const std::string hold = exchanges.holds[0];
  EXPECT_EQ(hold.rfind("Limit: Sub-1 DOF 2 target displacement ", 0), 0u) << hold;
  EXPECT_NE(hold.find(", more than the increment 0.004; the run is held"), std::string::npos)
      << hold;
  // Every step of DOF 2 that went out stayed within the increment.
  const auto sent = rig.Table("SendData.txt");
  double last = 0.0;
  for (size_t r = 1; r < sent.size(); ++r) {
    if (sent[r][0] != "2") continue;
    const double value = Numbers(sent[r][2]).at(0);
    EXPECT_LE(std::fabs(value - last), 0.004 + 1e-6) << "row " << r;
    last = value;
  }
  // Continue compares the kept targets with the same last sent ones: the same hold.
  rig.engine->Continue();
  ASSERT_EQ(exchanges.holds.size(), 2u);
  EXPECT_EQ(exchanges.holds[1], hold);
  rig.model.limits.increment.Set(2, 1.0);
  const int before = exchanges.count;
  rig.engine->Continue();
  EXPECT_TRUE(rig.RunUntil([&] { return exchanges.count > before + 2; }));
  rig.engine->Stop();
  EXPECT_TRUE(rig.AwaitControllersEnded());
}

// Patterns beyond a limit are named before the first target and offered scaled to the limits:
// No leaves everything as it was and sends nothing; Yes sends the scaled patterns, records them
// in ApplyDis.txt, and measures the same stiffness without a hold. Each DOF of the frame moves
// from 0 and back, so its increments are its pattern values.
TEST(LimitsRun, PatternsBeyondALimitAreOfferedScaledBeforeTheFirstTarget) {
  const std::string question =
      "The displacement patterns exceed the safety limits:\n"
      "DOF 1: the largest pattern value 600 exceeds the displacement limit 50\n"
      "DOF 2: the patterns (largest value 600) move the target displacement by 600 in one "
      "exchange, beyond the increment limit 30\n"
      "\nScaled to the limits, each DOF's patterns multiplied so that the largest fits its limit, "
      "they are:\n"
      "DOF 1 x 0.0833333: 8.333333, 16.666667, 25.000000, 33.333333, 41.666667, 50.000000\n"
      "DOF 2 x 0.05: 5.000000, 10.000000, 15.000000, 20.000000, 25.000000, 30.000000\n"
      "and they go into ApplyDis.txt as the patterns applied.\n\nStart the evaluation with the "
      "scaled patterns? No leaves the patterns as they are and does not start it.";
  for (const bool scale : {false, true}) {
    SCOPED_TRACE(scale ? "Yes" : "No");
    EngineRig rig;
    DefineTwoDofFrame(rig);
    rig.model.limits.displacement.Set(1, 50.0);
    rig.model.limits.increment.Set(2, 30.0);
    PatternTable::StorePatterns(rig.model, PatternTable::DefaultPatterns(2), rig.op);
    rig.Launch({"--k", "300,-100;-100,100"});
    rig.Launch({"--k", "50"});
    rig.op.answer = scale;
    Exchanges exchanges(*rig.engine);
    rig.engine->SelectStiffnessEvaluation();
    rig.engine->SetupClosed();
    if (!scale) {
      rig.engine->Start();
      EXPECT_EQ(rig.op.questions, std::vector<std::string>{question});
      // A stray Return moves no rig.
      EXPECT_EQ(rig.op.presets, std::vector<Operator::Answer>{Operator::Answer::No});
      EXPECT_FALSE(rig.engine->RunActive());
      EXPECT_EQ(rig.model.sePatterns, PatternTable::DefaultPatterns(2));
      EXPECT_FALSE(fs::exists(rig.folder / "SendData.txt"));
      EXPECT_FALSE(fs::exists(rig.folder / "ApplyDis.txt"));
      EXPECT_TRUE(
          rig.HasStatus("The evaluation was not started: its patterns exceed the safety limits"));
      continue;
    }
    ASSERT_TRUE(rig.StartUntil(&TestEngine::evaluationCompleted));
    EXPECT_EQ(rig.op.questions, std::vector<std::string>{question});
    EXPECT_TRUE(exchanges.holds.empty());
    // Pattern p moves DOF 1 by 50 p / 6, then DOF 2 by 5 p; Sub-2 sees DOF 2 alone.
    const char* dof1[] = {"8.333333",  "16.666667", "25.000000",
                          "33.333333", "41.666667", "50.000000"};
    const char* dof2[] = {"5.000000",  "10.000000", "15.000000",
                          "20.000000", "25.000000", "30.000000"};
    std::vector<std::vector<std::string>> expected = {{"Sub", "Step", "Senddata"}};
    std::string applied;
    for (int p = 0; p < 6; ++p) {
      expected.push_back({"1", "1", std::string(dof1[p]) + ",0.000000,"});
      expected.push_back({"2", "1", "0.000000,"});
      expected.push_back({"1", "1", "0.000000," + std::string(dof2[p]) + ","});
      expected.push_back({"2", "1", std::string(dof2[p]) + ","});
      applied += std::string(dof1[p]) + "\t" + dof2[p] + "\n";
    }
    EXPECT_EQ(rig.Table("SendData.txt"), expected);
    EXPECT_EQ(rig.Text("ApplyDis.txt"), applied);
    EXPECT_TRUE(rig.HasStatus(
        "Patterns scaled to the safety limits, written to ApplyDis.txt as the patterns applied:"));
    const double K[2][2] = {{300.0, -100.0}, {-100.0, 150.0}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(rig.model.initialStiffness[i][j], K[i][j], 1e-6);
  }
}

}  // namespace
