#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/IntegrationFixture.h"
#include "integration/DynamicScheme.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordingOperator.h"

namespace {

// One DOF with mass, stiffness and a constant load, one substructure controlling it, in a folder
// where a stiffness evaluation has left its parameter file.
struct Oscillator {
  Oscillator(const std::string& algorithm, std::vector<double> params, double interval = 0.1,
             double m = 2.0, double k = 100.0, double f = 4.5)
      : k(k) {
    SetUpModel(model, folder.Path().string(), 1, interval, algorithm, std::move(params));
    model.massMatrix = Diagonal({m});
    model.initialStiffness = Diagonal({k});
    model.AddExloadsType({"load", "Constants", Vector(1, f)});
    model.SetExloadsAssignment({"load"});
    WriteBytes(folder / "StructualParameterss.txt", "SE Steps:1\n");
  }

  // Drives the scheme as the engine does, the substructure answering as a linear spring;
  // `converged` sees the state of every converged exchange. Returns the number of exchanges.
  template <typename Converged>
  int Run(DynamicScheme& scheme, Converged converged) {
    EXPECT_EQ(scheme.Prepare(op), "");
    EXPECT_TRUE(scheme.FirstStep(op));
    int exchanges = 0;
    for (;;) {
      model.StoreForces(1, 1, k * scheme.Targets(1));
      const bool stepConverged = scheme.Exchange(op) == HybridScheme::Convergence::Converged;
      ++exchanges;
      if (stepConverged) converged(scheme.State());
      if (scheme.Step() >= model.steps) return exchanges;
      if (stepConverged) scheme.Advance(op);
    }
  }

  // The Step and TotalStep columns of a result file.
  std::vector<std::string> Counters(const std::string& name) const {
    std::istringstream lines(ReadBytes(folder / name));
    std::vector<std::string> counters;
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) {
      const size_t second = line.find('\t', line.find('\t') + 1);
      counters.push_back(line.substr(0, second));
    }
    return counters;
  }

  double k;
  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
};

TEST(DynamicScheme, PreparationAppendsTheEffectiveMatrixAndItsInverses) {
  Oscillator rig("Newmarkbeita", {0.25, 0.5});
  rig.model.StoreForces(1, 1, Vector(1, 3.0));
  DynamicScheme scheme(rig.model);
  EXPECT_EQ(scheme.Prepare(rig.op), "");
  EXPECT_EQ(ReadBytes(rig.folder / "StructualParameterss.txt"),
            "SE Steps:1\n"
            "Equivalent K:\n2.250000\t\n"
            "Inverse of Equivalent K:\n0.444444\t\n"
            "colInverse of Equivalent K:\n0.444444\t\n");
  EXPECT_EQ(rig.model.subRecords[0].answered.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(rig.folder / "CommitRestoreForce.txt"));
  EXPECT_TRUE(rig.op.messages.empty());
}

TEST(DynamicScheme, AMissingParameterFileIsReportedAndTheTestStillStarts) {
  Oscillator rig("CentralDifference", {});
  std::filesystem::remove(rig.folder / "StructualParameterss.txt");
  DynamicScheme scheme(rig.model);
  EXPECT_EQ(scheme.Prepare(rig.op), "");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "Failed: StructualParameterss.txt does not exit");
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "StructualParameterss.txt"));
  EXPECT_TRUE(scheme.FirstStep(rig.op));
}

TEST(DynamicScheme, ASingularEffectiveMatrixRefusesTheStartBeforeAnyFileIsTouched) {
  Oscillator rig("CentralDifference", {}, 0.1, 0.0);  // no mass, no damping: Meff = [0]
  DynamicScheme scheme(rig.model);
  const std::string refusal = scheme.Prepare(rig.op);
  EXPECT_NE(refusal.find("singular"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "Displacemnet.txt"));
  EXPECT_EQ(ReadBytes(rig.folder / "StructualParameterss.txt"), "SE Steps:1\n");
}

TEST(DynamicScheme, ANonFiniteEffectiveMatrixRefusesTheStart) {
  // An evaluation without patterns leaves the initial stiffness at 0/0.
  Oscillator rig("Newmarkbeita", {0.25, 0.5}, 0.1, 2.0, std::nan(""));
  DynamicScheme scheme(rig.model);
  const std::string refusal = scheme.Prepare(rig.op);
  EXPECT_NE(refusal.find("not finite"), std::string::npos) << refusal;
  EXPECT_FALSE(std::filesystem::exists(rig.folder / "Displacemnet.txt"));
}

TEST(DynamicScheme, FirstTargetsFollowTheStepOrder) {
  struct Case {
    const char* algorithm;
    std::vector<double> params;
    double mass;
    const char* target;
  };
  // a0 = 4.5 / Meff = 2 for all three; only Newmark-beta's correction moves the displacement,
  // to beta dt^2 a0.
  const Case cases[] = {{"CentralDifference", {}, 2.25, "0.000000"},
                        {"ExplicitNewmark", {0.5}, 2.25, "0.000000"},
                        {"Newmarkbeita", {0.25, 0.5}, 2.0, "0.005000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    Oscillator rig(c.algorithm, c.params, 0.1, c.mass);
    DynamicScheme scheme(rig.model);
    ASSERT_EQ(scheme.Prepare(rig.op), "");
    ASSERT_TRUE(scheme.FirstStep(rig.op));
    EXPECT_EQ(scheme.Step(), 1);
    EXPECT_EQ(scheme.CorrectionCount(), 1);
    EXPECT_EQ(Fixed(scheme.State().a[0]), "2.000000");
    ASSERT_EQ(scheme.Targets(1).Size(), 1);
    EXPECT_EQ(Fixed(scheme.Targets(1)[0]), c.target);
  }
}

TEST(DynamicScheme, AStartWhoseTraceCannotBeCreatedSendsNothing) {
  Oscillator rig("CentralDifference", {});
  DynamicScheme scheme(rig.model);
  ASSERT_EQ(scheme.Prepare(rig.op), "");
  std::filesystem::create_directory(rig.folder / "IntermediateForce.txt");
  EXPECT_FALSE(scheme.FirstStep(rig.op));
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_NE(rig.op.messages[0].text.find("IntermediateForce.txt"), std::string::npos);
  EXPECT_TRUE(rig.Counters("Displacemnet.txt").empty());
  EXPECT_TRUE(rig.Counters("CommitDisplacemnet.txt").empty());
}

TEST(DynamicScheme, EveryExchangeIsARowAndEveryCommittedStepACommitRow) {
  Oscillator rig("CentralDifference", {});
  rig.model.steps = 3;
  DynamicScheme scheme(rig.model);
  rig.Run(scheme, [](const AnalysisState&) {});
  // Step 1 starts in equilibrium (d = 0, a = F / m); the later steps need a second exchange.
  // The last step ends after its first exchange, uncommitted.
  EXPECT_EQ(rig.Counters("Displacemnet.txt"),
            (std::vector<std::string>{"1\t1", "1\t2", "2\t3", "2\t4", "3\t5"}));
  EXPECT_EQ(rig.Counters("CommitRestoreForce.txt"),
            (std::vector<std::string>{"1\t1", "1\t2", "2\t4"}));
  EXPECT_TRUE(rig.op.messages.empty());
}

// The largest deviation from (F/k)(1 - cos wt), t = step x interval, over five periods of a
// linear undamped oscillator under a suddenly applied constant load.
double LargestDeviation(const std::string& algorithm, std::vector<double> params,
                        int stepsPerPeriod) {
  const double m = 2.0, k = 50.0, f = 10.0;
  const double omega = std::sqrt(k / m);
  const double period = 2.0 * M_PI / omega;
  Oscillator rig(algorithm, std::move(params), period / stepsPerPeriod, m, k, f);
  rig.model.steps = 5 * stepsPerPeriod;
  DynamicScheme scheme(rig.model);
  double largest = 0.0;
  const int exchanges = rig.Run(scheme, [&](const AnalysisState& state) {
    const double exact = (f / k) * (1.0 - std::cos(omega * state.step * rig.model.interval));
    largest = std::max(largest, std::fabs(state.d[0] - exact));
  });
  // One correction per exchange plus the start's: the count is never reset by a prediction.
  EXPECT_EQ(scheme.CorrectionCount(), exchanges + 1);
  EXPECT_TRUE(rig.op.messages.empty());
  return largest;
}

TEST(DynamicScheme, FollowsTheSuddenlyLoadedOscillatorAndConvergesWithTheStep) {
  struct Case {
    const char* algorithm;
    std::vector<double> params;
  };
  const Case cases[] = {{"CentralDifference", {}},
                        {"ExplicitNewmark", {0.5}},
                        {"Newmarkbeita", {0.25, 0.5}}};
  const double peak = 2.0 * 10.0 / 50.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const double coarse = LargestDeviation(c.algorithm, c.params, 100);
    const double fine = LargestDeviation(c.algorithm, c.params, 200);
    EXPECT_LE(coarse, 0.03 * peak);
    EXPECT_LE(fine, 0.6 * coarse);
  }
}

}  // namespace
