/*
 * Runs a linear two-DOF frame against two subsim controllers, once per integrator, and compares
 * the files the engine writes with a reference computed here. Simulate repeats the whole run in
 * memory and returns the rows and targets it expects, in order. The test then reads the engine's
 * tables back as text, and ExpectRows matches them row by row within the printed precision. The
 * stiffness evaluation has to succeed before the integrator loop, and the three tests share one
 * rig, so the trace rows it leaves are counted first and skipped later.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "execution/PatternTable.h"
#include "tests/support/EngineRig.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// One row of the result files: the state after an exchange (or after the first step's solve).
struct StateRow {
  int step;
  // Running count over the whole run: a new step does not reset it, and the first row already has
  // 1.
  int corrections;
  double d[2], v[2], a[2];
  double restoring[2];
  double bySub[2][2];  // [DOF][substructure]
};

struct SentTargets {
  int step;
  double d[2];
};

// With E exchanges, results holds E + 1 rows (the first solve, then one per exchange) and sent
// holds E sets of targets, because nothing is sent after the last exchange.
struct ReferenceRun {
  std::vector<StateRow> results;
  std::vector<StateRow> commits;
  std::vector<SentTargets> sent;
};

struct Algorithm {
  std::string name;
  std::vector<double> params;
};

// The coordinator's step formulas restated for the linear two-DOF frame, with a closed-form 2x2
// inverse, the loads of DefineTwoDofFrame and forces K d from each substructure.
ReferenceRun Simulate(const Algorithm& algorithm, const double M[2][2], const double C[2][2],
                      const double K[2][2], double dt, int steps) {
  const bool central = algorithm.name == "CentralDifference";
  const bool newmark = algorithm.name == "Newmarkbeita";
  const double beta = newmark ? algorithm.params[0] : 0.0;
  // Newmarkbeita lists beta then gamma, ExplicitNewmark gamma alone, hence the different index.
  const double gamma = newmark ? algorithm.params[1] : central ? 0.5 : algorithm.params[0];

  double meff[2][2];
  // The Newmark matrix has no damping term, so with damping present one correction does not cancel
  // the whole imbalance and the step iterates. The explicit matrix includes the damping that
  // follows from a velocity change of dt / 2 times the correction.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      meff[i][j] = newmark ? M[i][j] + beta * dt * dt * K[i][j] : M[i][j] + dt * 0.5 * C[i][j];
  const double det = meff[0][0] * meff[1][1] - meff[0][1] * meff[1][0];
  // f and x must be different arrays: x[0] is written before f[0] is read for x[1].
  auto solve = [&](const double f[2], double x[2]) {
    x[0] = (meff[1][1] * f[0] - meff[0][1] * f[1]) / det;
    x[1] = (meff[0][0] * f[1] - meff[1][0] * f[0]) / det;
  };
  auto load = [&](int step, double f[2]) {
    const double t = step * dt;
    f[0] = std::sin(12.0 * t) * 4000.0;
    f[1] = 1500.0;
  };

  // Integrator vectors: previous displacement, current step, step being computed.
  double dPrev[2] = {}, d[2] = {}, v[2] = {}, a[2] = {}, dN[2] = {}, vN[2] = {}, aN[2] = {};
  ReferenceRun run;
  StateRow state{};
  auto commit = [&] {
    for (int i = 0; i < 2; ++i) {
      state.d[i] = dN[i];
      state.v[i] = vN[i];
      state.a[i] = aN[i];
    }
  };
  auto velocity = [&](int i) {
    return central ? (dPrev[i] - d[i]) / dt + 2.0 * v[i] + dt * 0.5 * aN[i]
                   : v[i] + (1.0 - gamma) * dt * a[i] + gamma * dt * aN[i];
  };
  // Moves the computed step into the current one before extrapolating. The order matters: dPrev
  // must take d before d is overwritten, and aN must be set before velocity(i) reads it.
  auto predict = [&] {
    for (int i = 0; i < 2; ++i) {
      dPrev[i] = d[i];
      d[i] = dN[i];
      v[i] = vN[i];
      a[i] = aN[i];
    }
    for (int i = 0; i < 2; ++i) {
      dN[i] = central ? dPrev[i] + 2.0 * dt * v[i] : d[i] + dt * v[i] + dt * dt * 0.5 * a[i];
      aN[i] = a[i];
      vN[i] = newmark ? v[i] + dt * a[i] : velocity(i);
    }
    ++state.step;
    commit();
  };
  // Expects the new acceleration in state.a. Only Newmark recomputes the displacement; the
  // explicit schemes keep the predicted one, so a repeated exchange within a step sends the same
  // targets again.
  auto correct = [&] {
    for (int i = 0; i < 2; ++i) {
      aN[i] = state.a[i];
      if (newmark)
        dN[i] = d[i] + dt * v[i] + (0.5 - beta) * dt * dt * a[i] + dt * beta * dt * aN[i];
      vN[i] = velocity(i);
    }
    ++state.corrections;
    commit();
  };
  auto send = [&] { run.sent.push_back({state.step, {state.d[0], state.d[1]}}); };

  predict();
  double f[2], acc[2];
  load(state.step, f);
  // The frame starts at rest, so the load of step 1 alone gives the first acceleration, with no
  // restoring or damping force.
  solve(f, acc);
  state.a[0] = acc[0];
  state.a[1] = acc[1];
  correct();
  run.results.push_back(state);
  run.commits.push_back(state);
  send();
  for (;;) {
    // Points into the vector's last element, so it is fetched anew in each pass: the send() at the
    // end may reallocate the storage.
    const double* sent = run.sent.back().d;
    for (int i = 0; i < 2; ++i) {
      state.bySub[i][0] = kSub1K[i][0] * sent[0] + kSub1K[i][1] * sent[1];
      state.bySub[i][1] = i == 1 ? kSub2K * sent[1] : 0.0;
      state.restoring[i] = state.bySub[i][0] + state.bySub[i][1];
    }
    load(state.step, f);
    double unbalanced[2], delta[2];
    for (int i = 0; i < 2; ++i)
      unbalanced[i] = f[i] - (M[i][0] * state.a[0] + M[i][1] * state.a[1]) -
                      (C[i][0] * state.v[0] + C[i][1] * state.v[1]) - state.restoring[i];
    solve(unbalanced, delta);
    state.a[0] += delta[0];
    state.a[1] += delta[1];
    // The larger of the two corrections decides; one of exactly 1e-6 counts as converged.
    const bool notConverged = std::max(std::abs(delta[0]), std::abs(delta[1])) > 1e-6;
    correct();
    run.results.push_back(state);
    // Leaves before the commit, so the last step appears in results but not in commits, and it
    // gets a single exchange whether or not it converged.
    if (state.step >= steps) break;
    // A converged step is committed and the next step's prediction goes out; otherwise the
    // corrected displacements of the same step do.
    if (!notConverged) {
      run.commits.push_back(state);
      predict();
    }
    send();
  }
  return run;
}

double Number(const std::string& field) { return std::strtod(field.c_str(), nullptr); }

// "%f," per value.
std::vector<double> Values(const std::string& text) {
  std::vector<double> values;
  // Only text ended by a comma counts: "0.5,1.5," gives two values, while "0.5" without a comma
  // gives none.
  for (size_t start = 0, comma; (comma = text.find(',', start)) != std::string::npos;
       start = comma + 1)
    values.push_back(Number(text.substr(start, comma - start)));
  return values;
}

// Six decimals are printed; the rest is rounding of a differently ordered but equal computation.
constexpr double kPrinted = 2e-6;

// quantity selects the columns: 0 displacement, 1 velocity, 2 acceleration, 3 restoring force. The
// first three have one column per DOF after step, corrections and time. Restoring force has three
// per DOF (total, Sub-1, Sub-2), so DOF 2 starts at field 3 + 3 * 1 = 6 and a row has 9 fields.
void ExpectRows(const Rows& file, const std::vector<StateRow>& rows, double dt, int quantity,
                const std::string& name) {
  // The extra row is the header. A failed ASSERT leaves only this function, so the caller still
  // checks the remaining files.
  ASSERT_EQ(file.size(), rows.size() + 1) << name;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::vector<std::string>& fields = file[r + 1];
    const StateRow& row = rows[r];
    SCOPED_TRACE(name + " row " + std::to_string(r + 1));
    ASSERT_EQ(fields.size(), quantity == 3 ? 9u : 5u);
    EXPECT_EQ(fields[0], std::to_string(row.step));
    EXPECT_EQ(fields[1], std::to_string(row.corrections));
    EXPECT_NEAR(Number(fields[2]), row.step * dt, kPrinted);
    for (int i = 0; i < 2; ++i) {
      switch (quantity) {
        case 0:
          EXPECT_NEAR(Number(fields[3 + i]), row.d[i], kPrinted);
          break;
        case 1:
          EXPECT_NEAR(Number(fields[3 + i]), row.v[i], kPrinted);
          break;
        case 2:
          EXPECT_NEAR(Number(fields[3 + i]), row.a[i], kPrinted);
          break;
        default:
          EXPECT_NEAR(Number(fields[3 + 3 * i]), row.restoring[i], kPrinted);
          EXPECT_NEAR(Number(fields[4 + 3 * i]), row.bySub[i][0], kPrinted);
          EXPECT_NEAR(Number(fields[5 + 3 * i]), row.bySub[i][1], kPrinted);
      }
    }
  }
}

TEST(HybridRun, EachIntegratorAfterAnEvaluationAgreesWithTheStepFormulas) {
  EngineRig rig;
  DefineTwoDofFrame(rig);
  PatternTable::StorePatterns(rig.model, PatternTable::PatternsFromValues({1.0, 2.0}, 2), rig.op);
  // These stiffnesses must equal kSub1K and kSub2K, from which the reference computes its forces.
  rig.Launch({"--k", "300,-100;-100,100", "--keep"});
  rig.Launch({"--k", "50", "--keep"});

  ASSERT_TRUE(rig.RunEvaluation());

  const double M[2][2] = {{kMass[0], 0.0}, {0.0, kMass[1]}};
  double C[2][2], K[2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      C[i][j] = rig.model.damping[i][j];
      K[i][j] = kSub1K[i][j] + (i == 1 && j == 1 ? kSub2K : 0.0);
    }
  const double dt = rig.model.interval;
  const int steps = rig.model.steps;

  const Algorithm algorithms[] = {
      {"CentralDifference", {}}, {"ExplicitNewmark", {0.5}}, {"Newmarkbeita", {0.25, 0.5}}};
  // Includes the header row, so it is also the index of a test's first row: with 5 rows before,
  // the second set of targets (s = 1) is at rows 7 and 8.
  const size_t sentBefore = rig.Table("SendData.txt").size();
  for (const Algorithm& algorithm : algorithms) {
    SCOPED_TRACE(algorithm.name);
    rig.model.integration = {algorithm.name == "Newmarkbeita" ? 1 : 0, algorithm.name,
                             Vector(algorithm.params)};
    // The status list is compared as a whole below, so lines of the preceding run must be gone.
    rig.op.statusLines.clear();
    ASSERT_TRUE(rig.StartUntil(&TestEngine::hybridTestFinished));

    const ReferenceRun expected = Simulate(algorithm, M, C, K, dt, steps);
    // The first step's row before any force, then one per committed step 1 ... N-1.
    ASSERT_EQ(expected.commits.size(), static_cast<size_t>(steps));
    ExpectRows(rig.Table("Displacemnet.txt"), expected.results, dt, 0, "Displacemnet");
    ExpectRows(rig.Table("Velocity.txt"), expected.results, dt, 1, "Velocity");
    ExpectRows(rig.Table("Acceleration.txt"), expected.results, dt, 2, "Acceleration");
    ExpectRows(rig.Table("RestoreForce.txt"), expected.results, dt, 3, "RestoreForce");
    ExpectRows(rig.Table("CommitDisplacemnet.txt"), expected.commits, dt, 0, "CommitDisp");
    ExpectRows(rig.Table("CommitVelocity.txt"), expected.commits, dt, 1, "CommitVelocity");
    ExpectRows(rig.Table("CommitAcceleration.txt"), expected.commits, dt, 2, "CommitAcc");
    ExpectRows(rig.Table("CommitRestoreForce.txt"), expected.commits, dt, 3, "CommitRF");

    // The test appends to the evaluation's trace: Sub-1 then Sub-2 for every set of targets. A
    // later test goes on from the evaluation's lines, its predecessor's are in the archive.
    const Rows sent = rig.Table("SendData.txt");
    ASSERT_EQ(sent.size(), sentBefore + 2 * expected.sent.size());
    for (size_t s = 0; s < expected.sent.size(); ++s) {
      const std::vector<std::string>& sub1 = sent[sentBefore + 2 * s];
      const std::vector<std::string>& sub2 = sent[sentBefore + 2 * s + 1];
      EXPECT_EQ(sub1[0], "1");
      EXPECT_EQ(sub2[0], "2");
      EXPECT_EQ(sub1[1], std::to_string(expected.sent[s].step));
      const std::vector<double> targets1 = Values(sub1[2]), targets2 = Values(sub2[2]);
      ASSERT_EQ(targets1.size(), 2u);
      ASSERT_EQ(targets2.size(), 1u);
      EXPECT_NEAR(targets1[0], expected.sent[s].d[0], kPrinted);
      EXPECT_NEAR(targets1[1], expected.sent[s].d[1], kPrinted);
      EXPECT_NEAR(targets2[0], expected.sent[s].d[1], kPrinted);
    }

    std::vector<std::string> status = rig.op.statusLines;
    // The first integrator has no earlier test to archive. For the others the archive line is
    // checked by its prefix only, then removed so that the rest can be compared exactly.
    if (&algorithm != &algorithms[0]) {
      ASSERT_FALSE(status.empty());
      EXPECT_EQ(status[0].rfind("Earlier run's files moved to archive/", 0), 0u) << status[0];
      status.erase(status.begin());
    }
    EXPECT_EQ(status, (std::vector<std::string>{"Start Without GroundMotion", "Zivudideduz: Start",
                                                "No displacement limit on DOF 1, 2: targets are "
                                                "not bounded",
                                                "Zivudideduz: Reset"}));
    const CommandControls& controls = rig.engine->Control().Controls();
    EXPECT_TRUE(controls.start && controls.stop);
    EXPECT_FALSE(controls.hold || controls.resume);
    EXPECT_EQ(rig.engine->Control().LampState(), Lamps{});
    EXPECT_FALSE(rig.engine->RunActive());
  }
  // Covers the evaluation and all three tests, since the messages are not cleared in between.
  EXPECT_TRUE(rig.op.messages.empty());
}

}  // namespace
