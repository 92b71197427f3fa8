#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boundary/BoundaryAnalysisState.h"
#include "integration/AnalysisState.h"
#include "integration/IntegratorSet.h"
#include "integration/NonIterativeIntergrator.h"
#include "numerics/FatalError.h"
#include "project/IntegrationAlgorithm.h"
#include "tests/support/IntegrationFixture.h"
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

// The integrators of one target vector per step, on one DOF with M = 2, C = 4, K = 100 and
// dt = 0.1, from rest with a0 = 2 under a load of 5; then two steps whose measured force, load
// and solved acceleration are (0.4, 6, 1) and (2, 7, -1). Worked by hand.
struct OneTargetCase {
  const char* algorithm;
  std::vector<double> params;
  // After each prediction (the targets) and each correction: d, v, a and the restoring force.
  std::vector<Kinematics> kinematics;
  std::vector<std::string> restoringForces;
  // What each step solves.
  std::vector<std::string> rightHandSides;
};

void PrintTo(const OneTargetCase& c, std::ostream* os) { *os << c.algorithm; }

class OneTargetSequence : public testing::TestWithParam<OneTargetCase> {};

// alpha = -0.1: beta = 1.1^2 / 4 = 0.3025, gamma = 0.6, so dt^2 (1/2 - beta) = 0.001975,
// dt (1 - gamma) = 0.04 and beta dt^2 = 0.003025. The restoring force is corrected by
// beta dt^2 K a = 0.3025 a.
const OneTargetCase kAlphaOS = {
    "AlphaOS",
    {-0.1},
    {{"0.003950", "0.080000", "2.000000"},
     {"0.006975", "0.140000", "1.000000"},
     {"0.022950", "0.180000", "1.000000"},
     {"0.019925", "0.120000", "-1.000000"},
     {"0.029950", "0.080000", "-1.000000"}},
    {"0.000000", "0.702500", "0.702500", "1.697500", "1.697500"},
    // 0.9 x 6 + 0.1 x 5 - 0.9 x 0.4 - 0.1 x 0 - 0.9 x 4 x 0.08 + 0.1 x 0 x 4;
    // 0.9 x 7 + 0.1 x 6 - 0.9 x 2 - 0.1 x 0.7025 - 0.9 x 4 x 0.18 - 0.1 x 4 x 0.14
    {"5.252000", "4.325750"}};
// A = 2 / (2 + 0.05 x 4 + 0.0025 x 100) = 40/49: v+ = v + dt A a, d+ = d + dt v + dt^2 A a;
// the correction changes only the acceleration, and the force stays the measured one.
const OneTargetCase kChenRicles = {"ChenRicles",
                                   {},
                                   {{"0.016327", "0.163265", "2.000000"},
                                    {"0.016327", "0.163265", "1.000000"},
                                    {"0.040816", "0.244898", "1.000000"},
                                    {"0.040816", "0.244898", "-1.000000"},
                                    {"0.057143", "0.163265", "-1.000000"}},
                                   {"0.000000", "0.400000", "0.400000", "2.000000", "2.000000"},
                                   // 6 - 4 x 0.163265 - 0.4; 7 - 4 x 0.244898 - 2
                                   {"4.946939", "4.020408"}};

TEST_P(OneTargetSequence, MatchesTheHandWorkedSingleDofSteps) {
  const OneTargetCase& c = GetParam();
  TempFolder folder;
  ProjectModel model;
  SetUpModel(model, folder.Path().string(), 1, 0.1, c.algorithm, c.params);
  model.massMatrix = Diagonal({2.0});
  model.damping = Diagonal({4.0});
  model.initialStiffness = Diagonal({100.0});
  AnalysisState state;
  state.Prepare(model);
  IntegratorSet set;
  set.Create(model, state);
  NonIterativeIntergrator* integrator = set.NonIterative();
  ASSERT_NE(integrator, nullptr);
  EXPECT_EQ(integrator->Refusal(), "");

  std::vector<Kinematics> seen;
  std::vector<std::string> forces, rightHandSides;
  std::vector<int> steps, counts;
  auto record = [&] {
    seen.push_back({Fixed(state.d[0]), Fixed(state.v[0]), Fixed(state.a[0])});
    forces.push_back(Fixed(state.restoringForce[0]));
    steps.push_back(state.step);
    counts.push_back(state.correctionCount);
  };
  state.a = Vector(1, 2.0);
  integrator->StartAtRest(Vector(1, 5.0));
  EXPECT_EQ(integrator->Predict(), 0);
  record();
  struct Exchange {
    double measured, load, solved;
  };
  for (const Exchange& exchange : {Exchange{0.4, 6.0, 1.0}, Exchange{2.0, 7.0, -1.0}}) {
    state.restoringForce = Vector(1, exchange.measured);
    rightHandSides.push_back(Fixed(integrator->RightHandSide(Vector(1, exchange.load))[0]));
    state.a = Vector(1, exchange.solved);
    EXPECT_EQ(integrator->Correct(), 0);
    record();
    integrator->Predict();
    record();
  }

  ASSERT_EQ(seen.size(), c.kinematics.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].d, c.kinematics[i].d);
    EXPECT_EQ(seen[i].v, c.kinematics[i].v);
    EXPECT_EQ(seen[i].a, c.kinematics[i].a);
  }
  EXPECT_EQ(forces, c.restoringForces);
  EXPECT_EQ(rightHandSides, c.rightHandSides);
  // Step n is one prediction and one correction: TotalStep = Step once it is corrected.
  EXPECT_EQ(steps, (std::vector<int>{1, 1, 2, 2, 3}));
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2, 2}));
}

INSTANTIATE_TEST_SUITE_P(Algorithms, OneTargetSequence, testing::Values(kAlphaOS, kChenRicles),
                         [](const testing::TestParamInfo<OneTargetCase>& info) {
                           return std::string(info.param.algorithm);
                         });

struct EffectiveCase {
  const char* algorithm;
  std::vector<double> params;
  double interval, mass, damping, stiffness, expected;
};

TEST(EffectiveMatrix, CombinesMassWithDampingOrStiffnessByAlgorithm) {
  const EffectiveCase cases[] = {
      {"CentralDifference", {}, 0.01, 1.0, 0.0, 50.0, 1.0},
      {"CentralDifference", {}, 0.1, 2.0, 4.0, 100.0, 2.2},
      // dt x 0.5, not gamma x dt
      {"ExplicitNewmark", {0.9}, 0.1, 2.0, 4.0, 100.0, 2.2},
      // the damping does not enter
      {"Newmarkbeita", {0.25, 0.5}, 0.1, 2.0, 4.0, 100.0, 2.25},
      // 2 + 0.9 x 0.6 x 0.1 x 4 + 0.9 x 0.3025 x 0.01 x 100
      {"AlphaOS", {-0.1}, 0.1, 2.0, 4.0, 100.0, 2.48825},
      // the mass alone: the acceleration is M^-1 times the right-hand side
      {"ChenRicles", {}, 0.1, 2.0, 4.0, 100.0, 2.0},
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
// dialog, then end the program at Start. The boundary coordinator iterates on its boundary: an
// integrator of one target per step has no place in it, however its project came to name one.
TEST(IntegratorSet, EveryAlgorithmOfTheCatalogueHasItsIntegratorWhereItIsOffered) {
  for (const IntegrationAlgorithm* algorithm : IntegrationAlgorithm::All())
    for (const bool boundary : {false, true}) {
      SCOPED_TRACE(std::string(algorithm->name) + (boundary ? " boundary" : ""));
      TempFolder folder;
      ProjectModel model;
      SetUpModel(model, folder.Path().string(), 1, 0.1, algorithm->name, {});
      std::unique_ptr<AnalysisState> state;
      if (boundary)
        state = std::make_unique<BoundaryAnalysisState>();
      else
        state = std::make_unique<AnalysisState>();
      state->Prepare(model);
      IntegratorSet set;
      if (!algorithm->OfferedBy(boundary)) {
        EXPECT_THROW(set.Create(model, *state, boundary), FatalError);
        continue;
      }
      EXPECT_NO_THROW(set.Create(model, *state, boundary));
      EXPECT_NE(set.current, nullptr);
      // The scheme drives an integrator of one target per step without a correction loop.
      EXPECT_EQ(set.NonIterative() != nullptr, algorithm->oneTargetPerStep);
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
