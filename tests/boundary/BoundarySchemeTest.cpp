/*
 * Drives BoundaryScheme without controllers or an engine: the tests store forces in the model by
 * hand and look at the acceleration correction, the resulting state, the targets and the files on
 * disk. The expected call order is Prepare, which returns an empty string or the reason for
 * refusing, then FirstStep for the prediction, then Exchange once forces are stored, and Advance
 * after convergence. The scheme and the fixture share one ProjectModel, so a change to the model
 * between calls is seen by the next call. Separate groups cover the evaluation side, where
 * patterns become targets and the summed stiffness becomes Keq.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "boundary/BoundaryScheme.h"
#include "boundary/EquivalentStiffness.h"
#include "numerics/FatalError.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

Vector Values(std::vector<double> values) { return Vector(std::move(values)); }

// Builds a matrix from nested lists. The column count comes from the first row, so at least one
// row is needed and the others must be as long as the first.
Matrix Rows(std::vector<std::vector<double>> rows) {
  Matrix m(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int i = 0; i < m.Rows(); ++i)
    for (int j = 0; j < m.Cols(); ++j)
      m[i][j] = rows[static_cast<size_t>(i)][static_cast<size_t>(j)];
  return m;
}

// Spelled exactly as the scheme names the files on disk; tidying the spelling here would break the
// existence checks.
const std::vector<std::string> kResultNames = {"Displacemnet.txt", "Velocity.txt",
                                               "Acceleration.txt", "RestoreForce.txt"};
// These are only checked for absence, so a name that drifted from the real one would let the check
// pass without testing anything.
const std::vector<std::string> kCommitNames = {"CommitDisplacemnet.txt", "CommitVelocity.txt",
                                               "CommitAcceleration.txt", "CommitRestoreForce.txt"};

// A boundary model of n DOFs; substructure 1 controls every DOF, Keq = `keq`, every DOF carries
// the load "ET-1".
class BoundarySchemeTest : public testing::Test {
 protected:
  // The time step of 0.1 gives the round factors used throughout: 0.1 x 0.1 / 4 = 0.0025 for
  // displacement and 0.1 / 2 = 0.05 for velocity. The default parameters 0.3 and 0.6 differ on
  // purpose from 0.25 and 0.5, so a scheme that read them would miss the expected values.
  void SetUpModel(int n, const Matrix& keq,
                  const ExternalLoad& load = {"ET-1", "Constants", Values({0.0})},
                  const std::string& algorithm = "Newmarkbeita",
                  std::vector<double> params = {0.3, 0.6}) {
    model.projectFolder = folder.Path().string();
    model.SetDofCount(n);
    model.interval = 0.1;
    model.steps = 10;
    model.SetIntegration({1, algorithm, Values(std::move(params))});
    model.AddExloadsType(load);
    model.SetExloadsAssignment(std::vector<std::string>(static_cast<size_t>(n), "ET-1"));
    model.InitSubRecords(1);
    model.SetControlDofs(1, IndexVector(n, 1));
    // Storing also marks Keq as defined. A test that wants it undefined has to reset the flag
    // after this call.
    EquivalentStiffness::Store(model, keq);
  }
  void Answer(int sub, std::vector<double> forces) {
    model.StoreForces(sub, static_cast<int>(forces.size()), Values(std::move(forces)));
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder / name); }

  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
  // Must stay declared after model: members are initialised in declaration order, and the scheme
  // is bound to the model here, before SetUpModel has filled it.
  BoundaryScheme scheme{model};
};

// One exchange with a single DOF: `correction` is (load - force) / 200, and `repeats` says whether
// the step has to be exchanged again.
struct CorrectionCase {
  const char* name;
  ExternalLoad load;
  bool loadsAssigned;
  double force;
  double correction;
  bool repeats;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

class BoundaryCorrectionTest : public BoundarySchemeTest,
                               public testing::WithParamInterface<CorrectionCase> {};

// One DOF, Keq = [200]: the first exchange of step 1 after the predicted (zero) targets.
TEST_P(BoundaryCorrectionTest, CorrectsTheAccelerationThroughTheInverseOfKeq) {
  const CorrectionCase& c = GetParam();
  SetUpModel(1, Rows({{200.0}}), c.load);
  // Set after SetUpModel so that the case has the last word on the flag.
  model.exloadsAssigned = c.loadsAssigned ? 1 : 0;
  ASSERT_EQ(scheme.Prepare(op), "");
  ASSERT_TRUE(scheme.FirstStep(op));
  Answer(1, {c.force});

  EXPECT_EQ(scheme.Exchange(op) == HybridScheme::Convergence::NotConverged, c.repeats);
  ASSERT_EQ(scheme.LastCorrection().Size(), 1);
  EXPECT_NEAR(scheme.LastCorrection()[0], c.correction, 1e-15);
  const AnalysisState& state = scheme.State();
  // The correction is applied to the state even when it is small enough to end the step, so this
  // holds for converged cases too.
  EXPECT_NEAR(state.a[0], c.correction, 1e-15);
  // The fixed average-acceleration form, not the project's beta 0.3 and gamma 0.6.
  EXPECT_NEAR(state.d[0], 0.0025 * c.correction, 1e-15);
  EXPECT_NEAR(state.v[0], 0.05 * c.correction, 1e-15);
  EXPECT_EQ(scheme.Step(), 1);
  EXPECT_EQ(scheme.CorrectionCount(), 2);  // the prediction and this correction
}

// Worked through: (0 - 0.5) / 200 = -0.0025 repeats the step, while (0 - 0.0001) / 200 = -5e-7
// ends it. A load of 10 against no force gives 10 / 200 = 0.05, and the ramp gives (10 - 4) / 200
// = 0.03.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundaryCorrectionTest,
    testing::Values(
        CorrectionCase{
            "ForceRepeatsTheStep", {"ET-1", "Constants", Values({0.0})}, true, 0.5, -0.0025, true},
        CorrectionCase{"SmallForceEndsTheStep",
                       {"ET-1", "Constants", Values({0.0})},
                       true,
                       0.0001,
                       -5e-7,
                       false},
        CorrectionCase{"LoadCountsWithoutTheAssignedFlag",
                       {"ET-1", "Constants", Values({10.0})},
                       false,
                       0.0,
                       0.05,
                       true},
        // Step 1 is at the accumulated time 0.1: 100 x 0.1 = 10.
        CorrectionCase{"LoadAtTheAccumulatedTime",
                       {"ET-1", "FunctionLinear", Values({100.0, 0.0})},
                       true,
                       4.0,
                       0.03,
                       true}),
    [](const testing::TestParamInfo<CorrectionCase>& info) { return info.param.name; });

// Uses a Keq with off-diagonal terms, so that a force on one DOF has to correct both, and a
// negative correction has to count by its magnitude.
TEST_F(BoundarySchemeTest, CoupledKeqCorrectsEveryDof) {
  // inverse of [[300, -100], [-100, 200]] is [[200, 100], [100, 300]] / 50000
  SetUpModel(2, Rows({{300.0, -100.0}, {-100.0, 200.0}}), {"ET-1", "Constants", Values({10.0})});
  ASSERT_EQ(scheme.Prepare(op), "");
  scheme.FirstStep(op);
  Answer(1, {10.0, 10.0});
  // Balanced: nothing to correct.
  EXPECT_EQ(scheme.Exchange(op), HybridScheme::Convergence::Converged);
  // Without Advance the scheme stays in step 1 even after converging, so new forces simply give
  // another correction at the same load.
  Answer(1, {0.0, 0.0});
  EXPECT_EQ(scheme.Exchange(op), HybridScheme::Convergence::NotConverged);
  // The unbalanced force is (10, 10): (200 x 10 + 100 x 10) / 50000 = 0.06 and (100 x 10 + 300 x
  // 10) / 50000 = 0.08.
  EXPECT_NEAR(scheme.LastCorrection()[0], 0.06, 1e-15);
  EXPECT_NEAR(scheme.LastCorrection()[1], 0.08, 1e-15);
  // Both corrections negative and above the threshold in magnitude.
  Answer(1, {10.5, 10.0});
  EXPECT_EQ(scheme.Exchange(op), HybridScheme::Convergence::NotConverged);
  // The unbalanced force is (-0.5, 0), so DOF 2 is corrected only through the coupling: 200 x -0.5
  // / 50000 = -0.002 and 100 x -0.5 / 50000 = -0.001.
  EXPECT_NEAR(scheme.LastCorrection()[0], -0.002, 1e-15);
  EXPECT_NEAR(scheme.LastCorrection()[1], -0.001, 1e-15);
  // One for the prediction plus one for each of the three exchanges; the count goes on across
  // steps and does not restart.
  EXPECT_EQ(scheme.CorrectionCount(), 4);

  // A converged step moves on: the step and the exchange count advance together.
  scheme.Advance(op);
  EXPECT_EQ(scheme.Step(), 2);
  EXPECT_EQ(scheme.CorrectionCount(), 5);
  EXPECT_DOUBLE_EQ(scheme.State().time, 0.2);
}

TEST_F(BoundarySchemeTest, PrepareAppendsKeqAndCreatesOnlyTheFourResultFiles) {
  SetUpModel(2, Rows({{300.0, -100.0}, {-100.0, 200.5}}));
  WriteBytes(folder / "StructualParameterss.txt", "SE Steps:1\n");
  // Pretends an answer is left over from earlier, which Prepare has to clear before the new test
  // waits for answers.
  model.subRecords[0].answered = 1;

  ASSERT_EQ(scheme.Prepare(op), "");
  // The existing text must survive: the Keq block is appended, with six decimals and a tab after
  // every value, including the last of a row.
  EXPECT_EQ(ReadBytes(folder / "StructualParameterss.txt"),
            "SE Steps:1\nEquivalent K:\n300.000000\t-100.000000\t\n-100.000000\t200.500000\t\n");
  for (const std::string& name : kResultNames) EXPECT_TRUE(Exists(name)) << name;
  for (const std::string& name : kCommitNames) EXPECT_FALSE(Exists(name)) << name;
  EXPECT_EQ(model.subRecords[0].answered, 0);
  EXPECT_TRUE(op.messages.empty());

  // The first step only predicts: zero targets, no rows yet.
  ASSERT_TRUE(scheme.FirstStep(op));
  // Three values (d, v, a) for each of the two controlled DOFs.
  EXPECT_EQ(scheme.Targets(1), Vector(6, 0.0));
  EXPECT_EQ(ReadBytes(folder / "Displacemnet.txt"),
            "Step\tTotalStep\tTime\tDisplacemnet-1\tDisplacemnet-2\t\n");
  Answer(1, {0.0, 0.0});
  scheme.Exchange(op);
  // The first row already has TotalStep 2, because the prediction counted as 1 without writing a
  // row.
  EXPECT_EQ(ReadBytes(folder / "Displacemnet.txt"),
            "Step\tTotalStep\tTime\tDisplacemnet-1\tDisplacemnet-2\t\n"
            "1\t2\t0.100000\t0.000000\t0.000000\t\n");
}

// The missing file is not a reason to refuse: Prepare reports it to the operator, does not create
// it, and still opens the result files.
TEST_F(BoundarySchemeTest, MissingParameterFileIsReportedAndTheTestStillStarts) {
  SetUpModel(1, Rows({{200.0}}));
  EXPECT_EQ(scheme.Prepare(op), "");
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Failed: StructualParameterss.txt does not exit");
  EXPECT_FALSE(Exists("StructualParameterss.txt"));
  EXPECT_TRUE(Exists("Displacemnet.txt"));
}

// A Keq that must stop the start; `reason` is a fragment that the returned text has to contain,
// not the whole message.
struct RefusalCase {
  const char* name;
  int defined;
  Matrix keq;
  const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class BoundaryRefusalTest : public BoundarySchemeTest,
                            public testing::WithParamInterface<RefusalCase> {};

TEST_P(BoundaryRefusalTest, RefusesTheStartBeforeAnyFileIsTouched) {
  const RefusalCase& c = GetParam();
  SetUpModel(2, c.keq);
  // Overrides the flag that SetUpModel has set by storing Keq, which is what makes the
  // NeverDefined case possible with an otherwise usable matrix.
  model.equivalentStiffnessDefined = c.defined;
  WriteBytes(folder / "StructualParameterss.txt", "SE Steps:1\n");

  const std::string reason = scheme.Prepare(op);
  EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  // An unchanged parameter file shows that Keq is checked before anything is appended, so a
  // refused start leaves no trace in the folder.
  EXPECT_EQ(ReadBytes(folder / "StructualParameterss.txt"), "SE Steps:1\n");
  for (const std::string& name : kResultNames) EXPECT_FALSE(Exists(name)) << name;
  EXPECT_TRUE(op.messages.empty());
}

// The model has two DOFs, so the 1 x 1 matrix counts as not defined despite its flag. The singular
// case has determinant 1 x 4 - 2 x 2 = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundaryRefusalTest,
    testing::Values(
        RefusalCase{"NeverDefined", 0, Rows({{200.0, 0.0}, {0.0, 200.0}}), "not defined"},
        RefusalCase{"OtherDimensions", 1, Rows({{200.0}}), "not defined"},
        RefusalCase{"Singular", 1, Rows({{1.0, 2.0}, {2.0, 4.0}}), "singular"},
        RefusalCase{"Zero", 1, Matrix(2, 2), "singular"},
        RefusalCase{"NotANumber", 1, Rows({{std::nan(""), 0.0}, {0.0, 200.0}}), "not finite"},
        RefusalCase{"Infinite", 1, Rows({{HUGE_VAL, 0.0}, {0.0, 200.0}}), "not finite"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Unlike an unusable Keq, an algorithm the scheme does not know is raised as an exception and not
// returned as a reason.
TEST_F(BoundarySchemeTest, UnknownAlgorithmEndsTheProgram) {
  SetUpModel(1, Rows({{200.0}}), {"ET-1", "Constants", Values({0.0})}, "HHT", {0.3, 0.6, 0.1});
  EXPECT_THROW(scheme.Prepare(op), FatalError);
}

TEST_F(BoundarySchemeTest, EvaluationAveragesThePatternStiffnessesIntoKeq) {
  SetUpModel(1, Rows({{5.0}}));  // saved from the dialog, replaced by the evaluation
  // The model holds the sum over the patterns, not the mean: 400 over 2 patterns gives the
  // expected 200.
  model.stiffnessSum = Rows({{100.0 + 300.0}});
  model.patternCount = 2;
  scheme.CompleteEvaluation(op);
  EXPECT_EQ(model.equivalentStiffness, Rows({{200.0}}));
  EXPECT_EQ(model.equivalentStiffnessDefined, 1);
  EXPECT_EQ(scheme.Prepare(op), "");

  // An evaluation without patterns measured nothing: the test is refused, not run on 0/0.
  model.patternCount = 0;
  // Completing with no patterns also withdraws the Keq that the first evaluation had defined, so
  // an old value cannot carry a new test.
  scheme.CompleteEvaluation(op);
  EXPECT_EQ(model.equivalentStiffnessDefined, 0);
  EXPECT_NE(scheme.Prepare(op), "");
}

// `targets` is the whole vector for two DOFs: entries 0 to 2 belong to DOF 1, which the pattern
// leaves at rest, and 3 to 5 to DOF 2.
struct EvaluationCase {
  const char* algorithm;
  std::vector<double> params;
  std::vector<double> targets;  // (d, v, a) of DOF 1, then of DOF 2
};

void PrintTo(const EvaluationCase& c, std::ostream* os) { *os << c.algorithm; }

class BoundaryEvaluationTargetsTest : public BoundarySchemeTest,
                                      public testing::WithParamInterface<EvaluationCase> {};

// Delta t = 0.1, DOF 2 moved by 200.
TEST_P(BoundaryEvaluationTargetsTest, ApplyThePatternAsAnAccelerationFromRest) {
  const EvaluationCase& c = GetParam();
  SetUpModel(2, Rows({{1.0, 0.0}, {0.0, 1.0}}), {"ET-1", "Constants", Values({0.0})}, c.algorithm,
             c.params);
  const Vector targets = scheme.EvaluationTargets(Values({0.0, 200.0}), 1);
  ASSERT_EQ(targets.Size(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(targets[i], c.targets[static_cast<size_t>(i)], 1e-12) << i;
  EXPECT_EQ(scheme.EvaluationTargets(Vector(2, 0.0), 1), Vector(6, 0.0));  // the reference exchange

  // A pull instead of a push: what the algorithm gives no motion for goes out as 0.0, never as
  // the -0.0 of 0 x (-200); an infinite pattern value leaves it 0.0 as well, not NaN.
  const double inf = std::numeric_limits<double>::infinity();
  for (double value : {-200.0, inf}) {
    const Vector pulled = scheme.EvaluationTargets(Values({0.0, value}), 1);
    ASSERT_EQ(pulled.Size(), 6);
    // Only d and v of DOF 2 are looked at; entry 5 is the acceleration, which carries the pattern
    // value itself.
    for (int i = 3; i < 5; ++i) {
      // Where the algorithm does produce motion, the entry follows the pattern value and is
      // rightly not zero.
      if (c.targets[static_cast<size_t>(i)] != 0.0) continue;
      EXPECT_EQ(pulled[i], 0.0) << value << " at " << i;
      // Needed beside the comparison above, because -0.0 == 0.0 is true and would hide the sign.
      EXPECT_FALSE(std::signbit(pulled[i])) << value << " at " << i;
    }
  }
}

// For the 200 on DOF 2, the velocity is 0.1 / 2 x 200 = 10, or 0.1 x 0.6 x 200 = 12 where gamma is
// used, and the displacement is 0.0025 x 200 = 0.5. An unrecognised name passes on the
// acceleration alone; here it is not an error as it is in Prepare.
INSTANTIATE_TEST_SUITE_P(
    Algorithms, BoundaryEvaluationTargetsTest,
    testing::Values(EvaluationCase{"CentralDifference", {}, {0, 0, 0, 0, 10, 200}},
                    EvaluationCase{"ExplicitNewmark", {0.6}, {0, 0, 0, 0, 12, 200}},
                    // beta 0.3 and gamma 0.6 are not used: 0.1 x 0.1 x 0.25 and 0.1 x 0.5
                    EvaluationCase{"Newmarkbeita", {0.3, 0.6}, {0, 0, 0, 0.5, 10, 200}},
                    EvaluationCase{"Other", {}, {0, 0, 0, 0, 0, 200}}),
    [](const testing::TestParamInfo<EvaluationCase>& info) { return info.param.algorithm; });

// A controller receives the motion of the DOFs it controls, in ascending order, as its forces
// are read back: the model's first DOFs would drive a controller of DOF 3 with DOF 1's motion.
TEST_F(BoundarySchemeTest, TargetsAreTheMotionOfTheControlledDofs) {
  SetUpModel(3, Rows({{100.0, 0.0, 0.0}, {0.0, 200.0, 0.0}, {0.0, 0.0, 400.0}}),
             {"ET-1", "Constants", Values({10.0})});
  // SetUpModel made a record for one substructure only, so three are laid out before their control
  // DOFs are set.
  model.InitSubRecords(3);
  model.SetControlDofs(1, IndexVector(3, 1));
  model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0, 0, 1}));  // DOF 3 only
  model.SetControlDofs(3, IndexVector(std::vector<int32_t>{0, 1, 1}));
  ASSERT_EQ(scheme.Prepare(op), "");
  scheme.FirstStep(op);
  EXPECT_EQ(op.statusLines,
            (std::vector<std::string>{"Sub-1 controls DOFs 1,2,3", "Sub-2 controls DOFs 3",
                                      "Sub-3 controls DOFs 2,3"}));
  Answer(1, {0.0, 0.0, 0.0});
  Answer(2, {0.0});
  Answer(3, {0.0, 0.0});
  scheme.Exchange(op);
  const AnalysisState& s = scheme.State();
  // The different diagonal terms of Keq make the DOFs move differently: 10 / 100 = 0.1 against 10
  // / 400 = 0.025 in acceleration. With equal motion, a mix-up of DOFs would go unnoticed below.
  ASSERT_NE(s.d[0], s.d[2]);

  EXPECT_EQ(scheme.Targets(1),
            Values({s.d[0], s.v[0], s.a[0], s.d[1], s.v[1], s.a[1], s.d[2], s.v[2], s.a[2]}));
  EXPECT_EQ(scheme.Targets(2), Values({s.d[2], s.v[2], s.a[2]}));
  EXPECT_EQ(scheme.Targets(3), Values({s.d[1], s.v[1], s.a[1], s.d[2], s.v[2], s.a[2]}));
  // Pattern 300 on DOF 3 as an acceleration, with Newmark-beta's motion from rest at dt 0.1.
  const Vector moved = scheme.EvaluationTargets(Values({0.0, 0.0, 300.0}), 2);
  ASSERT_EQ(moved.Size(), 3);
  // 0.0025 x 300 = 0.75, and the velocity is 0.05 x 300 = 15. Only DOF 3 is sent, so the pattern's
  // first two entries do not appear.
  EXPECT_DOUBLE_EQ(moved[0], 0.75);
  EXPECT_DOUBLE_EQ(moved[1], 15.0);
  EXPECT_EQ(moved[2], 300.0);
  EXPECT_EQ(scheme.EvaluationTargets(Values({300.0, 0.0, 0.0}), 2), Values({0.0, 0.0, 0.0}));
  // The meanings run parallel to the targets. Index 4 of Sub-3 lies in its second group of three,
  // hence DOF 3, and is the second value there, the velocity. DOF numbers are the model's, counted
  // from 1, not positions within the substructure.
  for (const auto& [sub, index, dof, quantity] :
       {std::tuple{2, 0, 3, TargetMeaning::Quantity::Displacement},
        std::tuple{3, 4, 3, TargetMeaning::Quantity::Velocity},
        std::tuple{3, 2, 2, TargetMeaning::Quantity::Acceleration}}) {
    const TargetMeaning meaning = scheme.Meanings(sub).at(static_cast<size_t>(index));
    EXPECT_EQ(meaning.dof, dof) << sub << " " << index;
    EXPECT_EQ(meaning.quantity, quantity) << sub << " " << index;
  }
  // An unknown substructure gets nothing.
  EXPECT_EQ(scheme.Targets(4).Size(), 0);
  // Substructures are numbered from 1, so 0 is as unknown as 4.
  EXPECT_EQ(scheme.Targets(0).Size(), 0);
}

}  // namespace
