#include <gtest/gtest.h>

#include <functional>

#include "numerics/FatalError.h"
#include "project/ProjectModel.h"

namespace {

// The vector holds one value whatever the DOF count, which is enough here because the tests look
// at names, counts and flags.
ExternalLoad Load(const std::string& name, double value) {
  return {name, "Constants", Vector(std::vector<double>{value})};
}

// Walks exloadsTypeCount instead of the container's size, so a count that is too low shows up as
// missing names.
std::vector<std::string> Names(const ProjectModel& model) {
  std::vector<std::string> names;
  for (int q = 0; q < model.exloadsTypeCount; ++q)
    names.push_back(model.exloadsTypes[static_cast<size_t>(q)].name);
  return names;
}

// Returns a marker text when nothing is thrown, so a missing error fails the comparison readably.
// Another exception type passes through and fails the test.
std::string FatalText(const std::function<void()>& action) {
  try {
    action();
  } catch (const FatalError& error) {
    return error.Text();
  }
  return "<no error>";
}

TEST(ProjectModelTest, FreshModelListensOn1630AndAssemblesNothing) {
  ProjectModel model;
  EXPECT_EQ(model.port, 1630);
  EXPECT_EQ(model.dofCount, 0);
  EXPECT_EQ(model.AssembleForces().Size(), 0);
}

TEST(ProjectModelTest, SameDofCountAgainZeroesValuesDropsLoadsKeepsFlags) {
  ProjectModel model;
  model.SetDofCount(3);
  model.mass = Vector(std::vector<double>{1, 2, 3});
  model.massMatrix(2, 2) = 2.0;
  model.damping(1, 3) = 4.0;
  // Matrix elements are addressed from 1: (3, 3) is the last cell of a 3 by 3 matrix.
  model.initialStiffness(3, 3) = 5.0;
  model.massDefined = 1;
  model.AddExloadsType(Load("ET-1", 1.0));
  model.SetExloadsAssignment({"ET-1", "", ""});
  model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 0});
  model.dampingRatio1 = 0.05;

  // The count is 3 both times, so the resets checked below come from the call itself, not from a
  // change of size.
  model.SetDofCount(3);

  EXPECT_EQ(model.mass, Vector(3, 0.0));
  EXPECT_EQ(model.massMatrix, Matrix(3, 3, 0.0));
  EXPECT_EQ(model.damping, Matrix(3, 3, 0.0));
  EXPECT_EQ(model.initialStiffness, Matrix(3, 3, 0.0));
  EXPECT_EQ(model.exloadsTypeCount, 0);
  // One empty name per DOF remains, so the assignment list keeps its length of three although no
  // load is assigned.
  EXPECT_EQ(model.exloadsAssignment, std::vector<std::string>(3));
  EXPECT_EQ(model.massDefined, 1);
  EXPECT_EQ(model.exloadsTypesDefined, 1);
  EXPECT_EQ(model.exloadsAssigned, 1);
  EXPECT_EQ(model.groundMotionDOFs.Size(), 2);  // kept until the Assign dialog runs
  EXPECT_EQ(model.dampingRatio1, 0.05);
}

TEST(ProjectModelTest, NegativeCountsMeanNone) {
  ProjectModel model;
  model.SetDofCount(-2);
  model.InitSubRecords(-1);
  EXPECT_EQ(model.dofCount, 0);
  EXPECT_EQ(model.subCount, 0);
  EXPECT_TRUE(model.subRecords.empty());
}

TEST(ProjectModelTest, DeletingDefinitions) {
  struct Case {
    int position;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {1, {"B", "C"}}, {3, {"A", "B"}}, {0, {"A", "B", "C"}},  // no row selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ProjectModel model;
    for (const char* name : {"A", "B", "C"}) model.AddExloadsType(Load(name, 1.0));
    model.DeleteExloadsType(c.position);
    EXPECT_EQ(Names(model), c.left);
    EXPECT_EQ(model.exloadsTypesDefined, 1);
  }
}

TEST(ProjectModelTest, DeletingTheLastDefinitionKeepsTheDefinedFlag) {
  ProjectModel model;
  model.AddExloadsType(Load("A", 1.0));
  model.DeleteExloadsType(1);
  EXPECT_EQ(model.exloadsTypeCount, 0);
  // The flag outlives the list it describes, so code that needs a definition has to look at the
  // count.
  EXPECT_EQ(model.exloadsTypesDefined, 1);
}

TEST(ProjectModelTest, PositionsBeyondTheListAreFatal) {
  ProjectModel model;
  for (const char* name : {"A", "B"}) model.AddExloadsType(Load(name, 1.0));
  EXPECT_EQ(FatalText([&] { model.DeleteExloadsType(3); }),
            "Error: Delete StiffnessType, exceed the maximum number");
  EXPECT_EQ(FatalText([&] { model.ReplaceExloadsType(Load("X", 2.0), 3); }),
            "Error: Delete ExloadsType, exceed the maximum number");
  // The two refused calls left both entries in place, so position 2 is still the last one and B
  // alone becomes X.
  model.ReplaceExloadsType(Load("X", 2.0), 2);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"A", "X"}));
}

TEST(ProjectModelTest, ListGrowsPastTenDefinitions) {
  ProjectModel model;
  model.SetDofCount(1);
  for (int q = 1; q <= 11; ++q) model.AddExloadsType(Load("L" + std::to_string(q), q));
  EXPECT_EQ(model.exloadsTypeCount, 11);
  EXPECT_EQ(model.exloadsTypes[10].name, "L11");
}

class AssembleForcesTest : public ::testing::Test {
 protected:
  // k counts from 1, so Sub(1, ...) fills subRecords[0]. There may be fewer values than ones in
  // the mask.
  void Sub(int k, std::vector<int32_t> mask, std::vector<double> values) {
    model.SetControlDofs(k, IndexVector(std::move(mask)));
    model.StoreForces(k, static_cast<int>(values.size()), Vector(std::move(values)));
  }
  ProjectModel model;
};

TEST_F(AssembleForcesTest, ValuesGoToTheMaskedDofsInAscendingOrder) {
  model.SetDofCount(6);
  model.InitSubRecords(1);
  Sub(1, {0, 1, 0, 0, 1, 0}, {7.0, -3.0});
  EXPECT_EQ(model.AssembleForces(), Vector(std::vector<double>{0, 7, 0, 0, -3, 0}));
  EXPECT_EQ(model.subRecords[0].answered, 1);
}

TEST_F(AssembleForcesTest, SubstructuresSharingADofAdd) {
  model.SetDofCount(2);
  model.InitSubRecords(2);
  Sub(1, {1, 1}, {1.5, 2.0});
  Sub(2, {0, 1}, {0.25});
  EXPECT_EQ(model.AssembleForces(), Vector(std::vector<double>{1.5, 2.25}));
  EXPECT_EQ(model.subRecords[1].answered, 2);
}

TEST_F(AssembleForcesTest, ValuesNotSentCountAsZero) {
  model.SetDofCount(3);
  model.InitSubRecords(1);
  Sub(1, {1, 1, 1}, {4.0});
  // The mask selects three DOFs but one value arrived, so DOFs 2 and 3 get zero.
  EXPECT_EQ(model.AssembleForces(), Vector(std::vector<double>{4.0, 0.0, 0.0}));
}

}  // namespace
