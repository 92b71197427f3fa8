#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "integration/DynamicScheme.h"
#include "tests/support/IntegrationFixture.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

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
  EXPECT_EQ(rig.model.subRecords[0].answered, 0);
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
  const Case cases[] = {
      {"CentralDifference", {}}, {"ExplicitNewmark", {0.5}}, {"Newmarkbeita", {0.25, 0.5}}};
  const double peak = 2.0 * 10.0 / 50.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    const double coarse = LargestDeviation(c.algorithm, c.params, 100);
    const double fine = LargestDeviation(c.algorithm, c.params, 200);
    EXPECT_LE(coarse, 0.03 * peak);
    EXPECT_LE(fine, 0.6 * coarse);
  }
}

// The integrators of one target vector per step: every step one exchange, one row in every
// result file, the same row in its commit file, and no row for the state at rest. The trace
// holds the step's load terms and what it solved.
TEST(DynamicScheme, AStepOfOneTargetIsOneRowInTheResultAndTheCommitFiles) {
  struct Case {
    const char* algorithm;
    std::vector<double> params;
  };
  for (const Case& c : {Case{"AlphaOS", {-0.05}}, Case{"ChenRicles", {}}}) {
    SCOPED_TRACE(c.algorithm);
    Oscillator rig(c.algorithm, c.params);
    rig.model.steps = 3;
    DynamicScheme scheme(rig.model);
    EXPECT_EQ(rig.Run(scheme, [](const AnalysisState&) {}), 3);
    const std::vector<std::string> counters = {"1\t1", "2\t2", "3\t3"};
    for (const char* file :
         {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt"}) {
      EXPECT_EQ(rig.Counters(file), counters) << file;
      const std::string rows = ReadBytes(rig.folder / file);
      const std::string commits = ReadBytes(rig.folder / (std::string("Commit") + file));
      EXPECT_EQ(rows.substr(rows.find('\n')), commits.substr(commits.find('\n'))) << file;
    }
    std::istringstream trace(ReadBytes(rig.folder / "IntermediateForce.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ExForce\tGMForce\tUnbalForce");
    for (size_t i = 1; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].rfind("4.500000\t0.000000\t", 0), 0u) << lines[i];
    EXPECT_TRUE(rig.op.messages.empty());
  }
}

// One DOF, a linear spring and damping: with alpha = 0 AlphaOS integrates the spring exactly as
// average-acceleration Newmark does (beta 1/4, gamma 1/2), restated here in its plain form. The
// load vanishes at time 0, so both start from rest with no acceleration.
TEST(DynamicScheme, AlphaOSWithoutDissipationIsAverageAccelerationNewmark) {
  const double m = 2.0, c = 0.6, k = 50.0, dt = 0.05;
  Oscillator rig("AlphaOS", {0.0}, dt, m, k);
  rig.model.damping = Diagonal({c});
  rig.model.ReplaceExloadsType(
      {"load", "FunctionSine", Vector(std::vector<double>{4.0, 3.0, 0.0, 0.0})}, 1);
  rig.model.steps = 400;
  struct State {
    double d, v, a;
  };
  std::vector<State> newmark;
  State s{0.0, 0.0, 0.0};
  for (int n = 1; n <= rig.model.steps; ++n) {
    const double f = 4.0 * std::sin(3.0 * n * dt);
    const double a = (f - c * (s.v + dt / 2 * s.a) - k * (s.d + dt * s.v + dt * dt / 4 * s.a)) /
                     (m + dt / 2 * c + dt * dt / 4 * k);
    s = {s.d + dt * s.v + dt * dt / 4 * (s.a + a), s.v + dt / 2 * (s.a + a), a};
    newmark.push_back(s);
  }
  DynamicScheme scheme(rig.model);
  size_t compared = 0;
  rig.Run(scheme, [&](const AnalysisState& state) {
    const State& expected = newmark.at(static_cast<size_t>(state.step - 1));
    EXPECT_NEAR(state.d[0], expected.d, 1e-12) << state.step;
    EXPECT_NEAR(state.v[0], expected.v, 1e-11) << state.step;
    EXPECT_NEAR(state.a[0], expected.a, 1e-10) << state.step;
    ++compared;
  });
  EXPECT_EQ(compared, newmark.size());
}

// dt omega = 10 (m = 1, k = 100, dt = 1) under a suddenly applied load: far beyond the stability
// limit of central difference, whose displacement passes a million times the static one within
// 20 steps, while the integrators of one target per step stay within ten times it.
TEST(DynamicScheme, TheIntegratorsOfOneTargetStayBoundedWhereCentralDifferenceDiverges) {
  struct Case {
    const char* algorithm;
    std::vector<double> params;
    int steps;
    bool bounded;
  };
  const double f = 4.5, k = 100.0;
  const Case cases[] = {{"CentralDifference", {}, 20, false},
                        {"AlphaOS", {0.0}, 500, true},
                        {"AlphaOS", {-1.0 / 3.0}, 500, true},
                        {"ChenRicles", {}, 500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    Oscillator rig(c.algorithm, c.params, 1.0, 1.0, k, f);
    rig.model.steps = c.steps;
    DynamicScheme scheme(rig.model);
    double largest = 0.0;
    rig.Run(scheme, [&](const AnalysisState& state) {
      largest = std::max(largest, std::fabs(state.d[0]));
    });
    if (c.bounded)
      EXPECT_LE(largest, 10.0 * f / k);
    else
      EXPECT_GT(largest, 1e6 * f / k);
  }
}

// Neither may start where its solve has no inverse; nothing is written then.
TEST(DynamicScheme, AnIntegratorOfOneTargetRefusesWhatItCannotSolve) {
  struct Case {
    const char* algorithm;
    std::vector<double> params;
    double mass, stiffness;
    const char* refusal;
  };
  const Case cases[] = {
      // A massless DOF needs stiffness: M + (1 + alpha) beta dt^2 K = [0].
      {"AlphaOS", {-0.05}, 0.0, 0.0, "The effective matrix is singular"},
      // M + dt^2/4 K = 2 - 0.0625 x 32 = 0.
      {"ChenRicles",
       {},
       2.0,
       -32.0,
       "The matrix M + dt/2 C + dt^2/4 K of ChenRicles is singular or not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.algorithm);
    Oscillator rig(c.algorithm, c.params, 0.5, c.mass, c.stiffness);
    DynamicScheme scheme(rig.model);
    const std::string refusal = scheme.Prepare(rig.op);
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
    EXPECT_FALSE(std::filesystem::exists(rig.folder / "Displacemnet.txt"));
  }
}

}  // namespace
