#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "MatrixFixtures.h"
#include "numerics/FatalError.h"
#include "project/ProjectModel.h"

namespace {

// A one-DOF project carrying the single load given.
ProjectModel WithLoad(const std::string& type, std::initializer_list<double> values) {
  ProjectModel model;
  model.SetDofCount(1);
  model.SetExloadsTypes({ExternalLoad{"L", type, Values(values)}});
  model.SetExloadsAssignment({"L"});
  return model;
}

TEST(ExternalLoadsTest, ValuesOfEveryType) {
  struct Case {
    const char* type;
    std::initializer_list<double> values;
    double t;
    double expected;
  } cases[] = {
      {"Constants", {4.5}, 9.0, 4.5},
      {"FunctionLinear", {2, 1}, 3.0, 7.0},
      // a x t is rounded to 1 before b is added: exactly 0, not the -2^-54 of a fused form
      {"FunctionLinear", {1.0 + 0x1p-27, -1.0}, 1.0 - 0x1p-27, 0.0},
      {"FunctionQuadratic", {1, 2, 3}, 2.0, 11.0},
      {"FunctionCubic", {1, 2, 3, 4}, 2.0, 26.0},
      {"FunctionSine", {2, std::numbers::pi, 0, 1}, 0.5, 3.0},
      {"FunctionCosine", {2, std::numbers::pi, 0, 1}, 1.0, -1.0},
      {"Connection", {0, 0, 1, 10}, 0.5, 5.0},
      {"Connection", {0, 0, 1, 10}, 2.0, 20.0},    // extended beyond the last point
      {"Connection", {0, 0, 1, 10}, -1.0, -10.0},  // and before the first
      {"Connection", {0, 0, 1, 10, 3, 30}, 1.0, 10.0},
      {"Connection", {0, 0, 1, 10, 3, 40}, 2.0, 25.0},
      {"Connection", {2, 7.5}, 100.0, 7.5},  // a single point is a constant
      {"Connection", {}, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    ProjectModel model = WithLoad(c.type, c.values);
    const Vector f = model.ExternalLoads(c.t);
    ASSERT_EQ(f.Size(), 1);
    EXPECT_EQ(f[0], c.expected) << c.type << " at t = " << c.t;
    EXPECT_EQ(model.externalLoadVector, f);
  }
}

TEST(ExternalLoadsTest, NotANumberTimeOrPointStaysWithinThePoints) {
  // "nan" reads as a number in a point cell or an interval; no time is below it, so the segment
  // search must end at the last point instead of walking past the values.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::initializer_list<double> values;
    double t;
  } cases[] = {
      {{0, 0, 1, 10}, nan},
      {{0, 0, 1, 10, 3, 30}, nan},
      {{0, 0, 1, 10, nan, 20}, 2.0},
  };
  for (const Case& c : cases) {
    ProjectModel model = WithLoad("Connection", c.values);
    EXPECT_TRUE(std::isnan(model.ExternalLoads(c.t)[0])) << "at t = " << c.t;
  }
}

TEST(ExternalLoadsTest, ModelErrorsAreFatal) {
  struct Case {
    const char* type;
    std::initializer_list<double> values;
    const char* text;
  } cases[] = {
      {"Connection",
       {0, 0, 1, 10, 1, 20},
       "Error: External load force, Connection, data input, time reduced"},
      {"Connection",
       {0, 0, 2, 10, 1, 20},
       "Error: External load force, Connection, data input, time reduced"},
      {"constants", {1}, "Error: External load force, the input type does not exist"},
  };
  for (const Case& c : cases) {
    ProjectModel model = WithLoad(c.type, c.values);
    try {
      model.ExternalLoads(0.5);
      ADD_FAILURE() << c.type << " did not fail";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.Text(), c.text);
    }
  }
}

TEST(ExternalLoadsTest, AssignmentDecidesWhatEachDofGets) {
  ProjectModel model;
  model.SetDofCount(3);
  model.SetExloadsTypes({ExternalLoad{"wind", "FunctionLinear", Values({2, 0})},
                         ExternalLoad{"dead", "Constants", Values({-1})}});
  // No stored assignment: nothing acts, whatever is defined.
  EXPECT_EQ(model.ExternalLoads(1.5), Vector(3, 0.0));
  model.exloadsAssignment = {"wind", "gone", "wind"};
  // The boundary coordinator evaluates the assigned loads regardless of the flag.
  EXPECT_EQ(model.ExternalLoads(1.5, true), Values({3, 0, 3}));
  model.SetExloadsAssignment({"wind", "dead", "Wind"});
  EXPECT_EQ(model.ExternalLoads(1.5), Values({3, -1, 0}));
}

TEST(GroundMotionForceTest, MassTimesFlagsTimesAcceleration) {
  ProjectModel model;
  model.SetDofCount(2);
  model.massMatrix = FromRows({{2, 0}, {0, 3}});
  model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 0});
  EXPECT_EQ(model.GroundMotionForce(1), Vector(2, 0.0));  // no record loaded

  model.SetGroundMotion(Values({9.0, 0.5, -2.0}));
  const Vector f = model.GroundMotionForce(1);
  EXPECT_EQ(f[0], -1.0);
  EXPECT_EQ(f[1], 0.0);  // -0.0 compares equal
  EXPECT_EQ(model.groundMotionForce, f);
  EXPECT_EQ(model.GroundMotionForce(2), Values({4.0, 0.0}));
  // A step past the end of the record has no ground acceleration.
  EXPECT_EQ(model.GroundMotionForce(3), Vector(2, 0.0));
}

}  // namespace
