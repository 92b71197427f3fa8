#include <gtest/gtest.h>

#include "boundary/BoundaryAnalysisState.h"
#include "integration/IntegratorSet.h"
#include "tests/support/IntegrationFixture.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(UnbalancedForce, TheBoundaryStateBalancesTheLoadAtItsAccumulatedTimeAgainstTheForces) {
  TempFolder folder;
  ProjectModel model;
  SetUpModel(model, folder.Path().string(), 1, 0.1, "CentralDifference", {});
  model.massMatrix = Diagonal({5.0});
  model.SetGroundMotion(Vector(std::vector<double>{1.0, 1.0, 1.0}));
  model.groundMotionDOFs = IndexVector(1, 1);
  model.AddExloadsType({"ramp", "FunctionLinear", Vector(std::vector<double>{10.0, 1.0})});
  model.exloadsAssignment = {"ramp"};  // not flagged as assigned: evaluated all the same
  BoundaryAnalysisState state;
  state.Prepare(model);
  IntegratorSet set;
  Intergrator& integrator = set.Create(model, state);
  integrator.Predict();
  integrator.Predict();
  model.interval = 0.5;  // the time is accumulated by the predictions, not step x interval
  model.StoreForces(1, 1, Vector(1, 0.5));
  // F(0.2) - R, no inertia and no ground motion
  EXPECT_EQ(Fixed(state.UnbalancedForce()[0]), "2.500000");
  EXPECT_EQ(Fixed(state.time), "0.200000");
  EXPECT_EQ(state.groundForce, Vector(1, 0.0));
  EXPECT_TRUE(state.M.Empty());
}

}  // namespace
