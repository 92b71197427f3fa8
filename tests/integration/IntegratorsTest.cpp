/*
 * Checks the arithmetic of the time integrators on one DOF, with numbers that can be worked by
 * hand. A fixed sequence of predictions and corrections runs for three algorithms, on the plain
 * analysis state and on the boundary one; the test assigns the acceleration itself instead of
 * solving for it. Further tests cover the effective matrix built from mass, damping and stiffness,
 * and the lookup of an integrator by algorithm name. The state is prepared from the model before
 * the set creates an integrator on both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/IntegrationFixture.h"
#include "boundary/BoundaryAnalysisState.h"
#include "integration/AnalysisState.h"
#include "integration/IntegratorSet.h"
#include "numerics/FatalError.h"
#include "project/IntegrationAlgorithm.h"
#include "tests/support/TempFolder.h"

namespace {

// Held as text with six decimals, so rounding in the last bits of a double does not fail a
// comparison.
struct Kinematics {
  std::string d, v, a;
};

struct SequenceCase {
  const char* algorithm;
  std::vector<double> params;
  bool boundary;
  // After: predict, correct with a = 2, predict, correct with a unchanged, correct with a = 1,
  // predict.
  std::vector<Kinematics> expected;
};

// With dt = 0.1 a prediction adds dt v + dt^2 a / 2 to d and dt a to v; a correction adds dt / 2
// times the change of a to v and leaves d alone. Third entry: d = 0.01 + 0.01 = 0.02, v = 0.1 +
// 0.2 = 0.3. Fifth: v = 0.3 + 0.05 x (1 - 2) = 0.25.
const std::vector<Kinematics> kCentralDifference = {
    {"0.000000", "0.000000", "0.000000"}, {"0.000000", "0.100000", "2.000000"},
    {"0.020000", "0.300000", "2.000000"}, {"0.020000", "0.300000", "2.000000"},
    {"0.020000", "0.250000", "1.000000"}, {"0.050000", "0.350000", "1.000000"}};
// Here gamma = 0.6 takes the place of the half in the correction: v = 0.6 x 0.1 x 2 = 0.12, which
// carries into the next d as 0.012 + 0.01 = 0.022.
const std::vector<Kinematics> kExplicitNewmark = {
    {"0.000000", "0.000000", "0.000000"}, {"0.000000", "0.120000", "2.000000"},
    {"0.022000", "0.320000", "2.000000"}, {"0.022000", "0.320000", "2.000000"},
    {"0.022000", "0.260000", "1.000000"}, {"0.053000", "0.360000", "1.000000"}};
// With beta = 0.3 a correction moves d too, by beta dt^2 times the change of a: first 0.3 x 0.01 x
// 2 = 0.006, later 0.028 - 0.003 = 0.025.
const std::vector<Kinematics> kNewmarkbeita = {
    {"0.000000", "0.000000", "0.000000"}, {"0.006000", "0.120000", "2.000000"},
    {"0.028000", "0.320000", "2.000000"}, {"0.028000", "0.320000", "2.000000"},
    {"0.025000", "0.260000", "1.000000"}, {"0.056000", "0.360000", "1.000000"}};
// The boundary coordinator corrects with beta 1/4 and gamma 1/2 whatever the project says.
const std::vector<Kinematics> kNewmarkbeitaBoundary = {
    {"0.000000", "0.000000", "0.000000"}, {"0.005000", "0.100000", "2.000000"},
    {"0.025000", "0.300000", "2.000000"}, {"0.025000", "0.300000", "2.000000"},
    {"0.022500", "0.250000", "1.000000"}, {"0.052500", "0.350000", "1.000000"}};

// GoogleTest finds this by argument-dependent lookup and prints the algorithm instead of the
// parameter's raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.algorithm; }

class IntegratorSequence : public testing::TestWithParam<SequenceCase> {};

TEST_P(IntegratorSequence, MatchesTheHandWorkedSingleDofSteps) {
  const SequenceCase& c = GetParam();
  TempFolder folder;
  ProjectModel model;
  SetUpModel(model, folder.Path().string(), 1, 0.1, c.algorithm, c.params);
  model.massMatrix = Diagonal({2.0});
  model.initialStiffness = Diagonal({100.0});
  std::unique_ptr<AnalysisState> program;
  if (c.boundary)
    program = std::make_unique<BoundaryAnalysisState>();
  else
    program = std::make_unique<AnalysisState>();
  AnalysisState& state = *program;
  state.Prepare(model);
  IntegratorSet set;
  Intergrator& integrator = set.Create(model, state);
  ASSERT_EQ(set.current, &integrator);

  std::vector<Kinematics> seen;
  std::vector<int> steps, counts;
  std::vector<std::string> times;
  auto record = [&] {
    seen.push_back({Fixed(state.d[0]), Fixed(state.v[0]), Fixed(state.a[0])});
    steps.push_back(state.step);
    counts.push_back(state.correctionCount);
    times.push_back(Fixed(state.time));
  };
  EXPECT_EQ(integrator.Predict(), 0);
  record();
  state.a = Vector(1, 2.0);
  EXPECT_EQ(integrator.Correct(), 0);
  record();
  integrator.Predict();
  record();
  // With a still 2 this must change neither d nor v, as a correction applies only the change of a.
  // Applying the whole of a again would take the central difference v from 0.3 to 0.4.
  integrator.Correct();
  record();
  state.a = Vector(1, 1.0);
  integrator.Correct();
  record();
  integrator.Predict();
  record();

  for (size_t i = 0; i < c.expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].d, c.expected[i].d);
    EXPECT_EQ(seen[i].v, c.expected[i].v);
    EXPECT_EQ(seen[i].a, c.expected[i].a);
  }
  // Only predictions advance the step, whichever state is used.
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 2, 2, 2, 3}));
  if (c.boundary) {
    // Every prediction is an exchange too, and the time is accumulated by the predictions.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(times, (std::vector<std::string>{"0.100000", "0.100000", "0.200000", "0.200000",
                                               "0.200000", "0.300000"}));
    // Empty although the model has a mass and a stiffness.
    EXPECT_TRUE(integrator.EffectiveMatrix().Empty());
  } else {
    // On the plain state only corrections are counted, and none of the six calls moves the time.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 3, 3}));
    EXPECT_EQ(times, std::vector<std::string>(6, "0.000000"));
  }
}

// The boundary runs get the same parameters as the plain ones. Only Newmarkbeita needs another
// table there; ExplicitNewmark keeps using its 0.6.
INSTANTIATE_TEST_SUITE_P(
    Algorithms, IntegratorSequence,
    testing::Values(SequenceCase{"CentralDifference", {}, false, kCentralDifference},
                    SequenceCase{"ExplicitNewmark", {0.6}, false, kExplicitNewmark},
                    SequenceCase{"Newmarkbeita", {0.3, 0.6}, false, kNewmarkbeita},
                    SequenceCase{"CentralDifference", {}, true, kCentralDifference},
                    SequenceCase{"ExplicitNewmark", {0.6}, true, kExplicitNewmark},
                    SequenceCase{"Newmarkbeita", {0.3, 0.6}, true, kNewmarkbeitaBoundary}),
    [](const testing::TestParamInfo<SequenceCase>& info) {
      // Test names must be unique within the suite, and each algorithm appears twice, so the
      // boundary runs get a suffix.
      return std::string(info.param.algorithm) + (info.param.boundary ? "Boundary" : "");
    });

struct EffectiveCase {
  const char* algorithm;
  std::vector<double> params;
  double interval, mass, damping, stiffness, expected;
};

TEST(EffectiveMatrix, CombinesMassWithDampingOrStiffnessByAlgorithm) {
  // The first two algorithms give M + dt C / 2, here 2 + 0.05 x 4 = 2.2; using gamma = 0.9 instead
  // of the half would give 2.36. Newmarkbeita gives M + beta dt^2 K = 2 + 0.25 x 0.01 x 100 =
  // 2.25.
  const EffectiveCase cases[] = {
      {"CentralDifference", {}, 0.01, 1.0, 0.0, 50.0, 1.0},
      {"CentralDifference", {}, 0.1, 2.0, 4.0, 100.0, 2.2},
      // dt x 0.5, not gamma x dt
      {"ExplicitNewmark", {0.9}, 0.1, 2.0, 4.0, 100.0, 2.2},
      // the damping does not enter
      {"Newmarkbeita", {0.25, 0.5}, 0.1, 2.0, 4.0, 100.0, 2.25},
  };
  for (const EffectiveCase& c : cases) {
    SCOPED_TRACE(c.algorithm);
    TempFolder folder;
    ProjectModel model;
    SetUpModel(model, folder.Path().string(), 1, c.interval, c.algorithm, c.params);
    model.massMatrix = Diagonal({c.mass});
    model.damping = Diagonal({c.damping});
    model.initialStiffness = Diagonal({c.stiffness});
    AnalysisState state;
    state.Prepare(model);
    IntegratorSet set;
    const Matrix meff = set.Create(model, state).EffectiveMatrix();
    ASSERT_EQ(meff.Rows(), 1);
    ASSERT_EQ(meff.Cols(), 1);
    EXPECT_DOUBLE_EQ(meff[0][0], c.expected);
  }
}

// A line added to the catalogue without its integrator would pass the project file and the
// dialog, then end the program at Start.
TEST(IntegratorSet, EveryAlgorithmOfTheCatalogueHasItsIntegrator) {
  for (const IntegrationAlgorithm* algorithm : IntegrationAlgorithm::All()) {
    SCOPED_TRACE(algorithm->name);
    TempFolder folder;
    ProjectModel model;
    // The parameters stay empty for every algorithm, since only the creation is checked here.
    SetUpModel(model, folder.Path().string(), 1, 0.1, algorithm->name, {});
    AnalysisState state;
    state.Prepare(model);
    IntegratorSet set;
    EXPECT_NO_THROW(set.Create(model, state));
    EXPECT_NE(set.current, nullptr);
  }
}

TEST(IntegratorSet, OnlyTheExactClassNamesAreKnown) {
  // Neither a different case, a trailing space nor the first part of a known name may match;
  // Create must throw a silent FatalError.
  for (const char* name : {"centralDifference", "CentralDifference ", "HHT", "Explicit", ""}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    ProjectModel model;
    SetUpModel(model, folder.Path().string(), 1, 0.1, name, {0.25, 0.5});
    AnalysisState state;
    state.Prepare(model);
    IntegratorSet set;
    try {
      set.Create(model, state);
      // Reached only if Create did not throw. It records the failure without leaving the loop, so
      // the remaining names are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
      EXPECT_TRUE(error.Silent());
    }
  }
}

}  // namespace
