/*
 * Checks the two solves that advance the acceleration: the one that starts a test from the
 * external and ground-motion forces, and the one that corrects it after each exchange of restoring
 * forces. Both take their model through the prepared state, so a test can still change the model
 * after setup. The calls run in a fixed order: prepare, create the integrator, set its effective
 * matrix, predict, solve the start, then correct, store the measured forces and solve again. The
 * fixture runs this as far as the prediction, while the last two tests build their own models.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integration/AccelerationSolves.h"
#include "integration/AnalysisState.h"
#include "integration/IntegratorSet.h"
#include "tests/support/IntegrationFixture.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

// Two DOFs, masses 2 and 4, no damping, central difference: Meff = diag(2, 4).
class TwoDofStart : public testing::Test {
 protected:
  // Stops just after the prediction, which moves the state to step 1. The start therefore takes
  // the second ground-motion value, 0.5, and with both DOFs excited G = -(2, 4) x 0.5 = (-1, -2).
  void SetUp() override {
    SetUpModel(model, folder.Path().string(), 2, 0.01, "CentralDifference", {});
    model.massMatrix = Diagonal({2.0, 4.0});
    model.AddExloadsType({"push", "Constants", Vector(1, 1.5)});
    model.AddExloadsType({"pull", "Constants", Vector(1, -2.0)});
    model.SetExloadsAssignment({"push", "pull"});
    model.SetGroundMotion(Vector(std::vector<double>{0.0, 0.5, 0.25}));
    model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 1});
    state.Prepare(model);
    integrator = &set.Create(model, state);
    state.SetEffectiveMatrix(integrator->EffectiveMatrix());
    integrator->Predict();
  }

  std::string Trace() const { return ReadBytes(folder / "IntermediateForce.txt"); }

  // Declared first, so the folder is destroyed last and outlives the model that writes into it.
  TempFolder folder;
  ProjectModel model;
  AnalysisState state;
  IntegratorSet set;
  Intergrator* integrator = nullptr;
  RecordingOperator op;
};

TEST_F(TwoDofStart, TracesTheStartAndEveryCorrection) {
  // F0 = Ex + G with G = -M r ag(step 1) = (-1, -2)
  ASSERT_TRUE(InitialAcceleration(state, op));
  // F0 = (1.5 - 1, -2 - 2) = (0.5, -4), divided by the masses 2 and 4.
  EXPECT_EQ(Fixed(state.a[0]), "0.250000");
  EXPECT_EQ(Fixed(state.a[1]), "-1.000000");
  const std::string start =
      "ExForce\tGMForce\tUnbalForce\n"
      "1.500000\t-1.000000\t0.500000\n"
      "-2.000000\t-2.000000\t-4.000000\n";
  EXPECT_EQ(Trace(), start);

  integrator->Correct();
  model.StoreForces(1, 2, Vector(std::vector<double>{0.25, 1.0}));
  // U = ((F + G) - M a) - C v - R = -R, Ma = (0.5, -4)
  EXPECT_EQ(CorrectAcceleration(state), 1);
  // The columns are Ex, G, U, Ma and R; Ma still uses the acceleration from before this
  // correction.
  const std::string firstCorrection =
      "1.500000\t-1.000000\t-0.250000\t0.500000\t0.250000\n"
      "-2.000000\t-2.000000\t-1.000000\t-4.000000\t1.000000\n";
  EXPECT_EQ(Trace(), start + firstCorrection);
  // The correction is U / Meff = (-0.25 / 2, -1 / 4), added to (0.25, -1).
  EXPECT_EQ(Fixed(state.a[0]), "0.125000");
  EXPECT_EQ(Fixed(state.a[1]), "-1.250000");
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(TwoDofStart, AFolderWithoutTheTraceAbandonsTheStart) {
  // The folder does not exist, so the trace cannot be created and the acceleration must stay at
  // zero.
  model.projectFolder = (folder.Path() / "missing").string();
  EXPECT_FALSE(InitialAcceleration(state, op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_NE(op.messages[0].text.find("IntermediateForce.txt"), std::string::npos);
  EXPECT_EQ(state.a, Vector(2, 0.0));
}

TEST_F(TwoDofStart, ACorrectionWithoutTheTraceIsKeptForLaterAndStillApplied) {
  ASSERT_TRUE(InitialAcceleration(state, op));
  integrator->Correct();
  std::filesystem::remove(folder / "IntermediateForce.txt");
  model.StoreForces(1, 2, Vector(std::vector<double>{0.25, 1.0}));
  // The 1 reports a correction above the tolerance, not the failed write.
  EXPECT_EQ(CorrectAcceleration(state), 1);
  EXPECT_TRUE(op.messages.empty());
  ASSERT_EQ(model.recorder.KeptRows(), 1);
  EXPECT_EQ(model.recorder.FirstFailure().path, folder / "IntermediateForce.txt");
  // ENOENT shows that a correction only appends to an existing trace and does not create a new
  // one.
  EXPECT_EQ(model.recorder.FirstFailure().error, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(folder / "IntermediateForce.txt"));
  EXPECT_EQ(Fixed(state.a[0]), "0.125000");
}

TEST(CorrectAcceleration, ConvergesOnceTheLargestCorrectionIsAtMostOneMillionth) {
  struct Case {
    double r1, r2;  // restoring forces; with M = I and nothing else, the correction is -R
    int notConverged;
  };
  // The limit itself converges, either sign and either DOF counts, and one DOF above it is enough
  // to fail.
  const Case cases[] = {
      {-1e-6, 0.0, 0},   {0.0, 1e-6, 0},  {-1.0000001e-6, 0.0, 1}, {0.0, 1.0000001e-6, 1},
      {-1e-7, -2e-6, 1}, {3e-6, 4e-6, 1}, {0.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r1 << ", " << c.r2);
    TempFolder folder;
    ProjectModel model;
    SetUpModel(model, folder.Path().string(), 2, 0.01, "CentralDifference", {});
    model.massMatrix = Diagonal({1.0, 1.0});
    AnalysisState state;
    state.Prepare(model);
    IntegratorSet set;
    Intergrator& integrator = set.Create(model, state);
    state.SetEffectiveMatrix(integrator.EffectiveMatrix());
    RecordingOperator op;
    integrator.Predict();
    ASSERT_TRUE(InitialAcceleration(state, op));
    integrator.Correct();
    model.StoreForces(1, 2, Vector(std::vector<double>{c.r1, c.r2}));
    EXPECT_EQ(CorrectAcceleration(state), c.notConverged);
    // Without loads the start acceleration is zero, so the result is exactly -R; the correction is
    // applied even when it counts as converged.
    EXPECT_EQ(state.a[0], -c.r1);
    EXPECT_EQ(state.a[1], -c.r2);
  }
}

TEST(CorrectAcceleration, AnUncontrolledDofStillFeelsItsInertiaAndDamping) {
  TempFolder folder;
  ProjectModel model;
  SetUpModel(model, folder.Path().string(), 2, 0.1, "ExplicitNewmark", {0.5});
  model.massMatrix = Diagonal({1.0, 2.0});
  model.damping = Diagonal({0.0, 4.0});
  model.SetControlDofs(1, IndexVector(std::vector<int32_t>{1, 0}));
  AnalysisState state;
  state.Prepare(model);
  IntegratorSet set;
  Intergrator& integrator = set.Create(model, state);
  state.SetEffectiveMatrix(integrator.EffectiveMatrix());  // diag(1, 2.2)
  RecordingOperator op;
  integrator.Predict();
  ASSERT_TRUE(InitialAcceleration(state, op));
  // Set after the start solve, which would overwrite it, and before Correct, which derives v = 0.5
  // x 0.1 x 1 = 0.05 from it.
  state.a = Vector(std::vector<double>{0.0, 1.0});
  integrator.Correct();  // v = (0, 0.05)
  model.StoreForces(1, 1, Vector(1, 7.0));
  CorrectAcceleration(state);
  // The substructure controls the first DOF only, so its single force lands there and the second
  // gets zero.
  EXPECT_EQ(state.restoringForce, Vector(std::vector<double>{7.0, 0.0}));
  // U2 = -M a - C v = -2 - 0.2
  EXPECT_EQ(Fixed(state.unbalancedForce[1]), "-2.200000");
  EXPECT_EQ(Fixed(state.unbalancedForce[0]), "-7.000000");
}

}  // namespace
