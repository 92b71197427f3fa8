#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QObject>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "execution/PatternTable.h"
#include "tests/support/EngineRig.h"

namespace {

// Two springs in parallel on one boundary DOF; each controller answers F = K d + C v + M a.
struct Spring {
  double k, c, m;
};
// Together the two give K = 400, C = 3 and M = 1.5.
constexpr Spring kSub1{100.0, 2.0, 1.0};
constexpr Spring kSub2{300.0, 1.0, 0.5};
constexpr double kLoad = 10.0;
constexpr double kDt = 0.01;
constexpr int kSteps = 5;

QStringList Options(const Spring& s) {
  return {"--boundary", "--keep",
          "--k",        QString::number(s.k),
          "--c",        QString::number(s.c),
          "--m",        QString::number(s.m)};
}

// Writes values as the status lines show them, six decimals and a comma after each one, the last
// included: {50.0} gives "50.000000,".
std::string ValueString(const std::vector<double>& values) {
  std::string text;
  char field[64];
  for (double value : values) {
    std::snprintf(field, sizeof field, "%f,", value);
    text += field;
  }
  return text;
}

// A row that is too short throws from at(), while text that is no number reads as 0.
double Field(const std::vector<std::string>& row, size_t i) {
  return std::strtod(row.at(i).c_str(), nullptr);
}

struct Kinematics {
  double d, v, a;
};

// The converged state of every step: the acceleration for which the two forces balance the
// load, with d and v from the average-acceleration update.
std::vector<Kinematics> BalancedSteps(int steps) {
  const double K = kSub1.k + kSub2.k, C = kSub1.c + kSub2.c, M = kSub1.m + kSub2.m;
  // Putting d = dFree + dt^2/4 a and v = vFree + dt/2 a into K d + C v + M a = load leaves this
  // factor on a: 400 x 0.000025 + 3 x 0.005 + 1.5 = 1.525.
  const double tangent = K * kDt * kDt / 4.0 + C * kDt / 2.0 + M;
  std::vector<Kinematics> states;
  Kinematics x{0.0, 0.0, 0.0};
  for (int step = 1; step <= steps; ++step) {
    // The part of the new displacement and velocity already fixed by the last state. Both are zero
    // in step 1, so a = 10 / 1.525 = 6.557.
    const double dFree = x.d + kDt * x.v + kDt * kDt / 4.0 * x.a;
    const double vFree = x.v + kDt / 2.0 * x.a;
    const double a = (kLoad - K * dFree - C * vFree) / tangent;
    x = {dFree + kDt * kDt / 4.0 * a, vFree + kDt / 2.0 * a, a};
    states.push_back(x);
  }
  return states;
}

void DefineBoundarySprings(EngineRig& rig) {
  ProjectModel& model = rig.model;
  model.SetDofCount(1);
  model.SetExloadsTypes({{"ET-1", "Constants", Vector(1, kLoad)}});
  model.SetExloadsAssignment({"ET-1"});
  model.interval = kDt;
  model.steps = kSteps;
  model.SetIntegration({1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})});
  rig.engine->SetSubstructureCount(2);
  model.SetControlDofs(1, IndexVector(1, 1));
  model.SetControlDofs(2, IndexVector(1, 1));
}

// The lines that start with `prefix`, from the line `first` on. The evaluation also logs "Send to
// Sub-" lines, so the start marker keeps the phases apart.
std::vector<std::string> StatusFrom(const EngineRig& rig, const std::string& first,
                                    const std::string& prefix) {
  std::vector<std::string> lines;
  // A negative index starts the loop at the end: a missing marker gives an empty list, not the
  // lines of the whole run.
  const int start = rig.StatusIndex(first);
  for (size_t i = start < 0 ? rig.op.statusLines.size() : static_cast<size_t>(start);
       i < rig.op.statusLines.size(); ++i)
    if (rig.op.statusLines[i].rfind(prefix, 0) == 0) lines.push_back(rig.op.statusLines[i]);
  return lines;
}

// One spring on one DOF with the central difference: the evaluation's first exchange is a
// reference at rest, and its Keq carries the test.
TEST(BoundaryRun, EvaluationStartsWithAReferenceExchangeAndFeedsTheBoundaryTest) {
  EngineRig rig(Variant::Zivudideduz());
  ProjectModel& model = rig.model;
  model.SetDofCount(1);
  model.interval = kDt;
  model.steps = kSteps;
  model.SetIntegration({0, "CentralDifference", Vector()});
  model.SetExloadsTypes({{"push", "Constants", Vector(1, kLoad)}});
  model.SetExloadsAssignment({"push"});
  // No ground-motion check in this program, however short the record.
  model.groundMotionLoaded = 1;
  model.groundMotionPoints = 1;
  rig.engine->SetSubstructureCount(1);
  model.SetControlDofs(1, IndexVector(1, 1));
  PatternTable::StorePatterns(model, PatternTable::PatternsFromValues({1.0, 3.0}, 1), rig.op);
  rig.Launch(Options({100.0, 4.0, 2.0}));

  ASSERT_TRUE(rig.RunEvaluation());

  // Exchange 0 is the reference at rest; then (d, v, a) = (0, dt/2 e, e) for each pattern.
  EXPECT_EQ(StatusFrom(rig, "Zivudideduz: Start Stiffness Evaluation", "Send to Sub-1"),
            (std::vector<std::string>{
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.000000,0.000000,",
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.005000,1.000000,",
                "Send to Sub-1, Stiffness Evaluation, num: 3, data: 0.000000,0.015000,3.000000,"}));
  // F / e = M + C dt/2 for both patterns.
  EXPECT_EQ(model.equivalentStiffnessDefined, 1);
  EXPECT_NEAR(model.equivalentStiffness[0][0], 2.02, 1e-9);
  EXPECT_TRUE(rig.HasStatus("Zivudideduz: Compelete Stiffness Evaluation"));

  rig.op.statusLines.clear();
  ASSERT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));
  EXPECT_FALSE(rig.HasStatus("Start Without GroundMotion"));
  EXPECT_TRUE(rig.HasStatus("Zivudideduz: Start"));
  EXPECT_EQ(rig.op.statusLines.back(), "Zivudideduz: Reset");
  const auto rows = rig.Table("Displacemnet.txt");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows.back()[0], std::to_string(kSteps));
  EXPECT_TRUE(rig.op.messages.empty());
}

TEST(BoundaryRun, EquivalentStiffnessThenHybridTestAgainstTwoSprings) {
  EngineRig rig(Variant::Zivudideduz());
  DefineBoundarySprings(rig);
  Matrix patterns(2, 1);
  patterns[0][0] = 50.0;
  patterns[1][0] = 250.0;
  PatternTable::StorePatterns(rig.model, patterns, rig.op);
  rig.Launch(Options(kSub1));
  rig.Launch(Options(kSub2));
  ASSERT_EQ(rig.engine->RegisteredCount(), 2);

  ASSERT_TRUE(rig.RunEvaluation());
  const double keq =
      (kSub1.k + kSub2.k) * kDt * kDt / 4.0 + (kSub1.c + kSub2.c) * kDt / 2.0 + (kSub1.m + kSub2.m);
  ASSERT_EQ(rig.model.equivalentStiffnessDefined, 1);
  EXPECT_NEAR(rig.model.equivalentStiffness[0][0], keq, 5e-7);
  // Pattern 1 is applied as an acceleration of 50 with its displacement and velocity from rest.
  EXPECT_TRUE(rig.HasStatus("Send to Sub-2, Stiffness Evaluation, num: 3, data: " +
                            ValueString({50.0 * kDt * kDt / 4.0, 50.0 * kDt / 2.0, 50.0})));
  EXPECT_TRUE(rig.HasStatus("Rec from Sub-1, Stiffness Evaluation, num: 1, data: 50.625000,"));

  rig.engine->SelectHybridTest();
  ASSERT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));
  EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
  EXPECT_TRUE(rig.fatalErrors.empty());

  // Keq is the exact tangent of linear springs: one correction balances each step, the next
  // exchange confirms it. The last step ends the test after its first exchange.
  const std::vector<Kinematics> expected = BalancedSteps(kSteps);
  const auto displacements = rig.Table("Displacemnet.txt");
  const auto velocities = rig.Table("Velocity.txt");
  const auto accelerations = rig.Table("Acceleration.txt");
  const auto forces = rig.Table("RestoreForce.txt");
  ASSERT_EQ(displacements.size(), 1u + 2u * (kSteps - 1) + 1u);
  ASSERT_EQ(forces.size(), displacements.size());
  for (int step = 1; step <= kSteps; ++step) {
    const size_t last = step < kSteps ? 2 * step : displacements.size() - 1;
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(Field(displacements[last], 0), step);
    EXPECT_NEAR(Field(displacements[last], 3), expected[step - 1].d, 1e-6);
    EXPECT_NEAR(Field(velocities[last], 3), expected[step - 1].v, 1e-6);
    EXPECT_NEAR(Field(accelerations[last], 3), expected[step - 1].a, 1e-6);
    if (step < kSteps) {
      EXPECT_NEAR(Field(forces[last], 3), kLoad, 1e-6);
    }
  }

  // Targets carry (d, v, a); the first after the prediction of step 1 are zero.
  const std::vector<std::string> sent = StatusFrom(rig, "Zivudideduz: Start", "Send to Sub-");
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0], "Send to Sub-1, Step: 1 (1), num: 3, data: 0.000000,0.000000,0.000000,");
  EXPECT_EQ(sent[1], "Send to Sub-2, Step: 1 (1), num: 3, data: 0.000000,0.000000,0.000000,");
  EXPECT_EQ(sent[2], "Send to Sub-1, Step: 1 (2), num: 3, data: " +
                         ValueString({expected[0].d, expected[0].v, expected[0].a}));
  for (const std::string& line : sent) EXPECT_NE(line.find(", num: 3, data: "), std::string::npos);
  const std::vector<std::string> received = StatusFrom(rig, "Zivudideduz: Start", "Rec from Sub-");
  ASSERT_EQ(received.size(), 2 * (displacements.size() - 1));
  // The two answers of an exchange arrive in either order.
  EXPECT_THAT(
      (std::vector<std::string>{received[0], received[1]}),
      ::testing::UnorderedElementsAre("Rec from Sub-1, Step: 1 (1), num: 1, data: 0.000000,",
                                      "Rec from Sub-2, Step: 1 (1), num: 1, data: 0.000000,"));

  // The receive trace goes on from the evaluation: 3 exchanges there, then the test's.
  const auto trace = rig.Table("ReceiveForce.txt");
  ASSERT_EQ(trace.size(), 1u + 2u * 3u + received.size());
  EXPECT_EQ(trace[0], (std::vector<std::string>{"Sub", "Step", "Receivedata"}));
  EXPECT_EQ(trace.back()[1], std::to_string(kSteps));
  for (const char* name : {"SendData.txt", "CommitDisplacemnet.txt", "CommitVelocity.txt",
                           "CommitAcceleration.txt", "CommitRestoreForce.txt"})
    EXPECT_FALSE(std::filesystem::exists(rig.folder / name)) << name;

  char block[64];
  std::snprintf(block, sizeof block, "Equivalent K:\n%f\t\n", rig.model.equivalentStiffness[0][0]);
  const std::string parameters = rig.Text("StructualParameterss.txt");
  EXPECT_EQ(parameters.substr(parameters.size() - std::string(block).size()), block);
}

// A spring on DOFs 1-2 and one on DOF 2 alone: each is moved by its own DOFs, so the evaluated
// Keq is the assembled tangent, symmetric like the springs.
TEST(BoundaryRun, AControllerOfFewerDofsIsMovedByItsOwnDofs) {
  EngineRig rig(Variant::Zivudideduz());
  DefineBoundarySprings(rig);
  rig.model.SetDofCount(2);
  rig.model.SetExloadsTypes({{"ET-1", "Constants", Vector(1, kLoad)}});
  rig.model.SetExloadsAssignment({"", "ET-1"});
  rig.engine->SetSubstructureCount(2);
  rig.model.SetControlDofs(1, IndexVector(2, 1));
  rig.model.SetControlDofs(2, IndexVector(std::vector<int32_t>{0, 1}));
  PatternTable::StorePatterns(rig.model, PatternTable::PatternsFromValues({40.0, 80.0}, 2), rig.op);
  rig.Launch({"--boundary", "--keep", "--k", "100,-50;-50,50", "--m", "1"});
  rig.Launch({"--boundary", "--keep", "--k", "200", "--m", "0.5"});
  ASSERT_TRUE(rig.RunEvaluation());

  const double h = kDt * kDt / 4.0;
  const double expected[2][2] = {{100.0 * h + 1.0, -50.0 * h}, {-50.0 * h, 250.0 * h + 1.5}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      EXPECT_NEAR(rig.model.equivalentStiffness[i][j], expected[i][j], 1e-9) << i << "," << j;
  // Pattern 1 on DOF 1 leaves Sub-2 at rest; on DOF 2 it moves it.
  const std::vector<std::string> sent =
      StatusFrom(rig, "Zivudideduz: Start Stiffness Evaluation", "Send to Sub-2, Stiffness");
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[1],
            "Send to Sub-2, Stiffness Evaluation, num: 3, data: 0.000000,0.000000,0.000000,");
  EXPECT_EQ(sent[2], "Send to Sub-2, Stiffness Evaluation, num: 3, data: " +
                         ValueString({40.0 * h, 40.0 * kDt / 2.0, 40.0}));

  rig.engine->SelectHybridTest();
  ASSERT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));
  EXPECT_EQ(rig.StatusIndex("Sub-1 controls DOFs 1,2"), rig.StatusIndex("Zivudideduz: Start") + 1);
  EXPECT_EQ(rig.StatusIndex("Sub-2 controls DOFs 2"), rig.StatusIndex("Zivudideduz: Start") + 2);
  EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages[0].text;
}

// Both controllers are connected, so the absent Keq is what stops the start. The refusal comes
// before any targets go out and before a result file is created.
TEST(BoundaryRun, TestWithoutEquivalentStiffnessIsRefusedAndNothingIsSent) {
  EngineRig rig(Variant::Zivudideduz());
  DefineBoundarySprings(rig);
  rig.Launch(Options(kSub1));
  rig.Launch(Options(kSub2));
  rig.engine->SelectHybridTest();
  rig.engine->Start();

  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_NE(rig.op.messages[0].text.find("Equivalent K is not defined"), std::string::npos);
  EXPECT_EQ(rig.op.messages[0].icon, Operator::Icon::Warning);
  EXPECT_FALSE(rig.engine->RunActive());
  EXPECT_TRUE(StatusFrom(rig, "Zivudideduz: Start", "Send to Sub-").empty());
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "Displacemnet.txt"));
}

}  // namespace
