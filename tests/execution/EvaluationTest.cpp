#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "execution/PatternTable.h"
#include "tests/support/EngineRig.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Lines of the structural-parameter file that start a block.
std::vector<std::string> BlockTitles(const std::string& text) {
  std::vector<std::string> titles;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == ':') titles.push_back(line);
    if (line.rfind("SE Steps:", 0) == 0) titles.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return titles;
}

TEST(StiffnessEvaluation, TwoDofFrameGivesTheAssembledStiffnessAndItsDynamics) {
  EngineRig rig;
  DefineTwoDofFrame(rig);
  PatternTable::StorePatterns(rig.model, PatternTable::DefaultPatterns(2), rig.op);
  rig.Launch({"--k", "300,-100;-100,100"});
  rig.Launch({"--k", "50"});
  ASSERT_TRUE(rig.RunEvaluation());

  const double K[2][2] = {{kSub1K[0][0], kSub1K[0][1]}, {kSub1K[1][0], kSub1K[1][1] + kSub2K}};
  const Matrix& initialK = rig.model.initialStiffness;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(initialK[i][j], K[i][j], 1e-6) << i << "," << j;

  // det(K - w^2 M) = 0 for diagonal M.
  const double a = K[0][0] / kMass[0], d = K[1][1] / kMass[1];
  const double b2 = K[0][1] * K[1][0] / (kMass[0] * kMass[1]);
  const double root = std::sqrt((a - d) * (a - d) + 4.0 * b2);
  const double w1 = std::sqrt((a + d - root) / 2.0), w2 = std::sqrt((a + d + root) / 2.0);
  ASSERT_EQ(rig.model.frequencyCount, 2);
  EXPECT_NEAR(rig.model.omega[0], w1, 1e-6);
  EXPECT_NEAR(rig.model.omega[1], w2, 1e-6);
  const Vector periods = rig.model.GetPeriods();
  EXPECT_NEAR(periods[0], 6.2831853071796 / w1, 1e-6);
  EXPECT_NEAR(periods[1], 6.2831853071796 / w2, 1e-6);

  // Rayleigh coefficients for the two damping ratios at the two frequencies.
  const double alpha = 2.0 * w1 * w2 * (kXi1 * w2 - kXi2 * w1) / (w2 * w2 - w1 * w1);
  const double beta = 2.0 * (kXi2 * w2 - kXi1 * w1) / (w2 * w2 - w1 * w1);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(rig.model.damping[i][j], alpha * (i == j ? kMass[i] : 0.0) + beta * K[i][j],
                  1e-9);

  const std::vector<std::string> expectedTitles = {
      "SE Steps:6",    "InitK Step-1:", "InitK Step-2:", "InitK Step-3:", "InitK Step-4:",
      "InitK Step-5:", "InitK Step-6:", "Mass:",         "MassD:",        "InitK:"};
  const std::vector<std::string> titles = BlockTitles(rig.Text("StructualParameterss.txt"));
  ASSERT_GE(titles.size(), expectedTitles.size());
  EXPECT_TRUE(std::equal(expectedTitles.begin(), expectedTitles.end(), titles.begin()));

  // Six patterns of two sub-steps, each sending to both substructures with step field 1, and
  // every answer traced with step 0.
  const Rows sent = rig.Table("SendData.txt");
  ASSERT_EQ(sent.size(), 1u + 6 * 2 * 2);
  for (size_t r = 1; r < sent.size(); ++r) EXPECT_EQ(sent[r][1], "1");
  const Rows received = rig.Table("ReceiveForce.txt");
  ASSERT_EQ(received.size(), 1u + 6 * 2 * 2);
  for (size_t r = 1; r < received.size(); ++r) EXPECT_EQ(received[r][1], "0");

  const int start = rig.StatusIndex("Zivudideduz: Start Stiffness Evaluation");
  const int complete = rig.StatusIndex("Zivudideduz: Compelete Stiffness Evaluation");
  const int reset = rig.StatusIndex("Zivudideduz: Reset");
  EXPECT_TRUE(start >= 0 && start < complete && complete < reset);

  const CommandControls& controls = rig.engine->Control().Controls();
  EXPECT_EQ(rig.engine->Control().Mode(), RunMode::HybridTest);
  EXPECT_TRUE(controls.hybridChecked);
  EXPECT_FALSE(controls.evaluationChecked);
  EXPECT_FALSE(controls.setup);
  EXPECT_TRUE(controls.start);
  EXPECT_FALSE(controls.hold || controls.resume || controls.stop);
  EXPECT_FALSE(rig.engine->RunActive());
  // Without --keep the controllers end on Reset.
  EXPECT_TRUE(rig.AwaitControllersEnded());
  EXPECT_TRUE(rig.op.messages.empty());
}

TEST(StiffnessEvaluation, MovesOneDofOfOnePatternAtATime) {
  EngineRig rig;
  DefineTwoDofFrame(rig);
  PatternTable::StorePatterns(rig.model, PatternTable::PatternsFromValues({1.0, 2.0}, 2), rig.op);
  rig.Launch({"--k", "300,-100;-100,100", "--keep"});
  rig.Launch({"--k", "50", "--keep"});
  ASSERT_TRUE(rig.RunEvaluation());

  // (pattern, DOF) = (1,1), (1,2), (2,1), (2,2); Sub-2 sees only DOF 2.
  const Rows expected = {{"Sub", "Step", "Senddata"}, {"1", "1", "1.000000,0.000000,"},
                         {"2", "1", "0.000000,"},     {"1", "1", "0.000000,1.000000,"},
                         {"2", "1", "1.000000,"},     {"1", "1", "2.000000,0.000000,"},
                         {"2", "1", "0.000000,"},     {"1", "1", "0.000000,2.000000,"},
                         {"2", "1", "2.000000,"}};
  EXPECT_EQ(rig.Table("SendData.txt"), expected);

  // Each pattern block holds that pattern's stiffness; pattern 2 applied twice the displacement.
  const std::string text = rig.Text("StructualParameterss.txt");
  const std::string block = "300.000000\t-100.000000\t\n-100.000000\t150.000000\t\n";
  EXPECT_EQ(text.rfind("SE Steps:2\nInitK Step-1:\n" + block + "InitK Step-2:\n" + block, 0), 0u);

  // A second evaluation starts again at pattern 1 with a fresh sum.
  ASSERT_TRUE(rig.RunEvaluation());
  EXPECT_EQ(rig.Table("SendData.txt"), expected);
  EXPECT_NEAR(rig.model.initialStiffness[1][1], 150.0, 1e-9);
}

// A pattern block that cannot be written holds the evaluation before the next pattern, or before
// its completion after the last one; once the file is back, Continue writes the block and the
// evaluation completes with nothing missing.
TEST(StiffnessEvaluation, APatternBlockThatCannotBeWrittenHoldsTheEvaluation) {
  const std::string block = "300.000000\t-100.000000\t\n-100.000000\t150.000000\t\n";
  struct Case {
    std::vector<double> patterns;
    std::string blocks;  // the file's pattern blocks at the end
  };
  const Case cases[] = {
      {{1.0, 2.0}, "SE Steps:2\nInitK Step-1:\n" + block + "InitK Step-2:\n" + block},
      {{1.0}, "SE Steps:1\nInitK Step-1:\n" + block},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patterns.size());
    EngineRig rig;
    DefineTwoDofFrame(rig);
    PatternTable::StorePatterns(rig.model, PatternTable::PatternsFromValues(c.patterns, 2), rig.op);
    const std::string parameters = (rig.folder / "StructualParameterss.txt").string();
    const std::string header = rig.Text("StructualParameterss.txt");
    std::filesystem::remove(parameters);
    rig.Launch({"--k", "300,-100;-100,100", "--keep"});
    rig.Launch({"--k", "50", "--keep"});
    bool completed = false;
    QObject context;
    QObject::connect(rig.engine.get(), &TestEngine::evaluationCompleted, &context,
                     [&] { completed = true; });
    rig.engine->SelectStiffnessEvaluation();
    rig.engine->SetupClosed();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.engine->Control().Controls().resume; }));
    EXPECT_TRUE(rig.HasStatus("Not recorded: " + parameters + ": No such file or directory"));
    EXPECT_TRUE(rig.op.messages.empty());
    // Held after pattern 1's two exchanges: nothing more has gone out, nothing completed.
    EXPECT_EQ(rig.Table("SendData.txt").size(), 1u + 2 * 2);
    EXPECT_FALSE(completed);

    std::ofstream(parameters) << header;
    rig.engine->Continue();
    ASSERT_TRUE(rig.RunUntil([&] { return completed; }));
    EXPECT_EQ(rig.Text("StructualParameterss.txt").rfind(c.blocks, 0), 0u);
    EXPECT_TRUE(rig.op.messages.empty());
  }
}

TEST(StiffnessEvaluation, ThreeAnswersInAnyOrderCompleteOneExchange) {
  EngineRig rig;
  ProjectModel& model = rig.model;
  model.SetDofCount(1);
  model.mass[0] = model.massMatrix[0][0] = 1.0;
  model.massDefined = 1;
  rig.engine->SetSubstructureCount(3);
  for (int k = 1; k <= 3; ++k) model.SetControlDofs(k, IndexVector(std::vector<int32_t>{1}));
  PatternTable::StorePatterns(model, PatternTable::PatternsFromValues({2.0}, 1), rig.op);
  // The answers come apart in time, most likely Sub-3, Sub-1, Sub-2; the order is not relied on.
  rig.Launch({"--k", "10", "--delay-ms", "150"});
  rig.Launch({"--k", "20", "--delay-ms", "300"});
  rig.Launch({"--k", "30"});
  ASSERT_TRUE(rig.RunEvaluation());

  const Rows received = rig.Table("ReceiveForce.txt");
  ASSERT_EQ(received.size(), 4u);
  std::vector<std::string> answered;
  for (size_t r = 1; r < received.size(); ++r) answered.push_back(received[r][0]);
  std::sort(answered.begin(), answered.end());
  EXPECT_EQ(answered, (std::vector<std::string>{"1", "2", "3"}));
  // The one exchange was numbered 1: it completed the only pattern.
  EXPECT_NEAR(model.initialStiffness[0][0], 60.0, 1e-9);
  EXPECT_EQ(rig.Table("SendData.txt").size(), 4u);
  EXPECT_TRUE(rig.op.messages.empty());
}

// Targets and forces of no value at all (9 bytes each) still make up the substructure's share of
// every exchange.
TEST(StiffnessEvaluation, ASubstructureWithoutControlDofsAnswersEveryExchange) {
  EngineRig rig;
  ProjectModel& model = rig.model;
  model.SetDofCount(1);
  model.mass[0] = model.massMatrix[0][0] = 1.0;
  model.massDefined = 1;
  rig.engine->SetSubstructureCount(2);
  model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1}));
  model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0}));
  PatternTable::StorePatterns(model, PatternTable::PatternsFromValues({2.0, 4.0}, 1), rig.op);
  rig.Launch({"--k", "100"});
  rig.Launch({"--k", "7"});
  ASSERT_TRUE(rig.RunEvaluation());

  const Rows expected = {{"Sub", "Step", "Senddata"},
                         {"1", "1", "2.000000,"},
                         {"2", "1"},
                         {"1", "1", "4.000000,"},
                         {"2", "1"}};
  EXPECT_EQ(rig.Table("SendData.txt"), expected);
  // Exchange by exchange, the two answers in either order.
  const Rows received = rig.Table("ReceiveForce.txt");
  ASSERT_EQ(received.size(), 5u);
  for (int exchange = 0; exchange < 2; ++exchange) {
    Rows answers(received.begin() + 1 + 2 * exchange, received.begin() + 3 + 2 * exchange);
    std::sort(answers.begin(), answers.end());
    const std::string force = exchange == 0 ? "200.000000," : "400.000000,";
    EXPECT_EQ(answers, (Rows{{"1", "0", force}, {"2", "0"}}));
  }
  EXPECT_NEAR(model.initialStiffness[0][0], 100.0, 1e-9);
  // No substructure sent fewer forces than it controls.
  for (const std::string& line : rig.op.statusLines)
    EXPECT_EQ(line.rfind("Warning", 0), std::string::npos) << line;
  EXPECT_TRUE(rig.op.messages.empty());
}

// A storey whose pattern stiffness changes by more than 5 % is named with its smallest and largest
// stiffness and their pattern values, in the status box and in the model for the pages and the
// report, in both programs; the parameter file keeps its bytes. subsim's epp spring probes every
// evaluation target from its virgin state: F = min(k d, fy).
TEST(StiffnessEvaluation, AStiffnessThatChangesWithThePatternIsWarnedAbout) {
  struct Case {
    const char* name;
    Variant variant;
    QStringList controller;
    std::vector<std::string> warnings;
  };
  const std::string yielded = "; the specimen may have yielded";
  const Case cases[] = {
      {"linear", Variant::Pelvaro(), {"--k", "350000"}, {}},
      // Yields at 150: k up to there, fy / d beyond.
      {"yielding",
       Variant::Pelvaro(),
       {"--model", "epp", "--k", "350000", "--fy", "52500000"},
       {"the stiffness of DOF 1 changes with the pattern: 350000 at 100, 87500 at 600" + yielded}},
      // Only the last pattern yields: 576 / 600 = 4 % below k, within the tolerance; 6 % is not.
      {"4 %", Variant::Pelvaro(), {"--model", "epp", "--k", "1000", "--fy", "576000"}, {}},
      {"6 %",
       Variant::Pelvaro(),
       {"--model", "epp", "--k", "1000", "--fy", "564000"},
       {"the stiffness of DOF 1 changes with the pattern: 1000 at 100, 940 at 600" + yielded}},
      // The boundary program's patterns are accelerations from rest: Newmark-beta's d = dt^2/4 a
      // moves the spring by 0.0025 per 100, so F / a = k dt^2/4 + m = 101 until fy = 15000
      // caps the spring, and (15000 + 600) / 600 = 26 at 600.
      {"boundary",
       Variant::Zivudideduz(),
       {"--boundary", "--model", "epp", "--k", "4000000", "--fy", "15000", "--m", "1"},
       {"the stiffness of DOF 1 changes with the pattern: 101 at 100, 26 at 600" + yielded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig(c.variant);
    ProjectModel& model = rig.model;
    model.SetDofCount(1);
    model.mass[0] = model.massMatrix[0][0] = 1000.0;
    model.massDefined = 1;
    model.interval = 0.01;
    model.integration = {1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})};
    rig.engine->SetSubstructureCount(1);
    model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1}));
    PatternTable::StorePatterns(model, PatternTable::DefaultPatterns(1), rig.op);
    rig.Launch(c.controller);
    ASSERT_TRUE(rig.RunEvaluation());

    EXPECT_EQ(model.evaluationWarnings, c.warnings);
    std::vector<std::string> warned;
    for (const std::string& line : rig.op.statusLines)
      if (line.rfind("Warning: ", 0) == 0) warned.push_back(line.substr(9));
    EXPECT_EQ(warned, c.warnings);
    // After the evaluation's own lines, before the program is left ready for a test.
    if (!c.warnings.empty()) {
      EXPECT_GT(rig.StatusIndex("Warning: " + c.warnings[0]),
                rig.StatusIndex("Zivudideduz: Compelete Stiffness Evaluation"));
    }
    EXPECT_EQ(rig.Text("StructualParameterss.txt").find("stiffness of DOF"), std::string::npos);
    EXPECT_TRUE(rig.op.messages.empty());
  }
}

}  // namespace
