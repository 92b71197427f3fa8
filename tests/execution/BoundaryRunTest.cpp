#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/EngineRig.h"
#include "execution/PatternTable.h"

namespace {

// The boundary coordinator on one DOF against a boundary subsim answering F = K d + C v + M a.
TEST(BoundaryRun, EvaluationStartsWithAReferenceExchangeAndFeedsTheBoundaryTest) {
  EngineRig rig(Variant::Zivudideduz());
  ProjectModel& model = rig.model;
  model.SetDofCount(1);
  model.interval = 0.01;
  model.steps = 5;
  model.integration = {0, "CentralDifference", Vector()};
  model.SetExloadsTypes({{"push", "Constants", Vector(1, 10.0)}});
  model.exloadsAssignment = {"push"};
  // No ground-motion check in this program, however short the record.
  model.groundMotionLoaded = 1;
  model.groundMotionPoints = 1;
  rig.engine->SetSubstructureCount(1);
  model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1}));
  PatternTable::StorePatterns(model, PatternTable::PatternsFromValues({1.0, 3.0}, 1), rig.op);
  rig.Launch({"--boundary", "--k", "100", "--c", "4", "--m", "2", "--keep"});

  ASSERT_TRUE(rig.RunEvaluation());

  // Exchange 0 is the reference at rest; then (d, v, a) = (0, dt/2 e, e) for each pattern.
  std::vector<std::string> sent;
  for (const std::string& line : rig.op.statusLines)
    if (line.rfind("Send to Sub-1", 0) == 0) sent.push_back(line);
  EXPECT_EQ(sent,
            (std::vector<std::string>{
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.000000,0.000000,",
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.005000,1.000000,",
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.015000,3.000000,"}));
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "SendData.txt"));
  // F / e = M + C dt/2 for both patterns.
  EXPECT_EQ(model.equivalentStiffnessDefined, 1);
  EXPECT_NEAR(model.equivalentStiffness[0][0], 2.02, 1e-9);
  EXPECT_TRUE(rig.HasStatus("Zivudideduz: Compelete Stiffness Evaluation"));

  rig.op.statusLines.clear();
  ASSERT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));
  EXPECT_FALSE(rig.HasStatus("Start Without GroundMotion"));
  EXPECT_TRUE(rig.HasStatus("Zivudideduz: Start"));
  EXPECT_EQ(rig.op.statusLines.back(), "Zivudideduz: Reset");
  // Result rows only, the last one at step 5; no commit files in this program.
  const auto rows = rig.Table("Displacemnet.txt");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back()[0], "5");
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "CommitDisplacemnet.txt"));
  EXPECT_TRUE(rig.op.messages.empty());
}

}  // namespace
