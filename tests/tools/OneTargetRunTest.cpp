// The integrators of one target vector per step end to end: pelvaro-run against real subsim
// controllers on a frame whose middle DOF has no mass, the files checked against a plain
// re-statement of the method.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/RunFiles.h"
#include "tests/faults/RunnerProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 2000;
constexpr double kInterval = 0.01;
constexpr double kAlpha = -0.05;

// Three DOFs with masses 1, 0 and 1, damping 2 on each, sin(6 t + 0.5) on DOF 1. Sub-1 is a
// spring of 40 between DOFs 1 and 2, Sub-2 one of 40 between DOFs 2 and 3 with 40 more on DOF 3.
std::string FrameProject(const std::string& algorithmLine) {
  return Crlf(
      "*Pelvaro\n**Model\n*ControlDOFs\n3\n*Mass\n1;1.000000\n2;0.000000\n3;1.000000\n"
      "*DampingType\nConstants\n*Damping\n2.000000,0.000000,0.000000,\n"
      "0.000000,2.000000,0.000000,\n0.000000,0.000000,2.000000,\n*ExternalloadsType\n1\n"
      "wave,FunctionSine,1.000000,6.000000,0.500000,0.000000\n*Externalloads\n1;wave\n2;\n3;\n"
      "**Intergration\n*IntergrationAlgorithm\n" +
      algorithmLine + "\n*Interval\n0.010000\n*Steps\n" + std::to_string(kSteps) +
      "\n**Server\n*Port\n1630\n**Sub\n*SubNum\n2\n");
}

const char* const kSub1 = "40,-40;-40,40";
const char* const kSub2 = "40,-40;-40,80";
constexpr double kK1[2][2] = {{40.0, -40.0}, {-40.0, 40.0}};  // DOFs 1, 2
constexpr double kK2[2][2] = {{40.0, -40.0}, {-40.0, 80.0}};  // DOFs 2, 3

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 Times(const Mat3& A, const Vec3& x) {
  Vec3 y{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) y[i] += A[i][j] * x[j];
  return y;
}

// Gaussian elimination with partial pivoting.
Vec3 Solve(Mat3 A, Vec3 b) {
  for (int c = 0; c < 3; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 3; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[pivot][c])) pivot = r;
    std::swap(A[c], A[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < 3; ++r) {
      const double factor = A[r][c] / A[c][c];
      for (int k = c; k < 3; ++k) A[r][k] -= factor * A[c][k];
      b[r] -= factor * b[c];
    }
  }
  Vec3 x{};
  for (int r = 2; r >= 0; --r) {
    double sum = b[r];
    for (int k = r + 1; k < 3; ++k) sum -= A[r][k] * x[k];
    x[r] = sum / A[r][r];
  }
  return x;
}

// One step as the files must show it.
struct Step {
  Vec3 targets, d, v, a, r;
  double sub1[2], sub2[2];  // the measured forces of Sub-1 at DOFs 1, 2 and of Sub-2 at 2, 3
};

// The alpha operator-splitting method for the frame, from rest with the load of time 0.
std::vector<Step> AlphaOSReference() {
  const double beta = (1.0 - kAlpha) * (1.0 - kAlpha) / 4.0;
  const double gamma = (1.0 - 2.0 * kAlpha) / 2.0;
  const double dt = kInterval;
  const Mat3 M = {{{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}};
  const Mat3 C = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  Mat3 K{};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      K[i][j] += kK1[i][j];
      K[i + 1][j + 1] += kK2[i][j];
    }
  Mat3 Meff{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      Meff[i][j] =
          M[i][j] + (1 + kAlpha) * gamma * dt * C[i][j] + (1 + kAlpha) * beta * dt * dt * K[i][j];
  auto load = [&](int step) { return Vec3{std::sin(6.0 * step * dt + 0.5), 0.0, 0.0}; };

  Vec3 f = load(0), d{}, v{}, r{};
  Vec3 a = Solve(Meff, f);
  std::vector<Step> steps;
  for (int n = 1; n <= kSteps; ++n) {
    Step s{};
    Vec3 vPredicted;
    for (int i = 0; i < 3; ++i) {
      s.targets[i] = d[i] + dt * v[i] + dt * dt * (0.5 - beta) * a[i];
      vPredicted[i] = v[i] + dt * (1 - gamma) * a[i];
    }
    for (int i = 0; i < 2; ++i) {
      s.sub1[i] = kK1[i][0] * s.targets[0] + kK1[i][1] * s.targets[1];
      s.sub2[i] = kK2[i][0] * s.targets[1] + kK2[i][1] * s.targets[2];
    }
    const Vec3 measured = {s.sub1[0], s.sub1[1] + s.sub2[0], s.sub2[1]};
    const Vec3 fNext = load(n);
    const Vec3 cPredicted = Times(C, vPredicted), cv = Times(C, v);
    Vec3 rhs;
    for (int i = 0; i < 3; ++i)
      rhs[i] = (1 + kAlpha) * fNext[i] - kAlpha * f[i] - (1 + kAlpha) * measured[i] +
               kAlpha * r[i] - (1 + kAlpha) * cPredicted[i] + kAlpha * cv[i];
    a = Solve(Meff, rhs);
    const Vec3 Ka = Times(K, a);
    for (int i = 0; i < 3; ++i) {
      d[i] = s.targets[i] + beta * dt * dt * a[i];
      v[i] = vPredicted[i] + gamma * dt * a[i];
      r[i] = measured[i] + beta * dt * dt * Ka[i];
    }
    f = fNext;
    s.d = d;
    s.v = v;
    s.a = a;
    s.r = r;
    steps.push_back(s);
  }
  return steps;
}

// Six decimals are printed; the rest is rounding of a differently ordered computation.
double Printed(double value) { return 2e-6 + 1e-9 * std::fabs(value); }

struct RunnerEnd {
  int status = -1;
  std::string out;
};

// Evaluates the stiffness with displacements of 0.01 and 0.02, inside the limits, then tests.
RunnerEnd RunFrame(const TempFolder& folder, const std::string& algorithmLine) {
  WriteBytes(folder / "frame.crd", FrameProject(algorithmLine));
  WriteBytes(folder / "patterns.txt", "0.01\n0.02\n");
  // The actuators' stroke: far beyond anything the frame does when it is integrated stably.
  WriteBytes(folder / "frame.limits",
             "dof1.displacement = 0.1\ndof2.displacement = 0.1\ndof3.displacement = 0.1\n");
  RunnerProcess runner(folder.Path(),
                       {PELVARO_RUN_PATH, "frame.crd", "--port", "0", "--sub", "1=1,2", "--sub",
                        "2=2,3", "--evaluate", "patterns.txt", "--test"});
  const QString port = QString::number(runner.Port());
  RunnerEnd run;
  if (!runner.AddController({SUBSIM_PATH, "--port", port, "--k", kSub1, "--keep"}) ||
      !runner.AddController({SUBSIM_PATH, "--port", port, "--k", kSub2, "--keep"}))
    return run;
  run.status = runner.Finish();
  run.out = runner.Out();
  return run;
}

TEST(OneTargetRun, AlphaOSRunsTheMasslessFrameWhereCentralDifferenceIsHeld) {
  {
    TempFolder folder;
    const RunnerEnd run = RunFrame(folder, "Explicit,CentralDifference,");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("Limit: Sub-"), std::string::npos) << run.out;
  }

  TempFolder folder;
  const RunnerEnd run = RunFrame(folder, "Explicit,AlphaOS,-0.050000");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("Limit"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Hybrid test finished: 2000 steps, 2000 exchanges"), std::string::npos)
      << run.out;

  // Exactly one Targets per step and substructure: after the evaluation's two patterns of three
  // sub-steps each, two lines per step.
  EXPECT_EQ(LineCount(folder / "SendData.txt"), 1 + 2 * 3 * 2 + 2 * kSteps);
  EXPECT_EQ(LineCount(folder / "ReceiveForce.txt"), 1 + 2 * 3 * 2 + 2 * kSteps);

  const RunFiles files(folder.Path());
  ASSERT_TRUE(files.Problems().empty()) << files.Problems()[0];
  const std::vector<Step> expected = AlphaOSReference();
  const std::vector<RunFiles::TraceLine> sent[2] = {files.Sent(1), files.Sent(2)};
  const std::vector<RunFiles::TraceLine> received[2] = {files.Received(1), files.Received(2)};
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(sent[k].size(), static_cast<size_t>(kSteps));
    ASSERT_EQ(received[k].size(), static_cast<size_t>(kSteps));
  }
  for (int q = 0; q < 4; ++q) {
    ASSERT_EQ(files.Commits(q).rows.size(), static_cast<size_t>(kSteps)) << q;
    // No start row and no correction: every step is the same row in both files.
    EXPECT_EQ(files.Results(q).rows, files.Commits(q).rows) << q;
  }

  for (int n = 1; n <= kSteps; ++n) {
    SCOPED_TRACE("step " + std::to_string(n));
    const Step& s = expected[static_cast<size_t>(n - 1)];
    const size_t row = static_cast<size_t>(n - 1);
    for (int k = 0; k < 2; ++k) {
      const RunFiles::TraceLine& line = sent[k][row];
      EXPECT_EQ(line.step, n);
      ASSERT_EQ(line.values.size(), 2u);
      for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(line.values[i], s.targets[k + i], Printed(s.targets[k + i]));
    }
    const Vec3* quantities[3] = {&s.d, &s.v, &s.a};
    for (int q = 0; q < 3; ++q) {
      const std::vector<double>& fields = files.Commits(q).rows[row];
      ASSERT_EQ(fields.size(), 6u);
      EXPECT_EQ(fields[0], n);
      EXPECT_EQ(fields[1], n);
      EXPECT_NEAR(fields[2], n * kInterval, 1e-6);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fields[3 + i], (*quantities[q])[i], Printed((*quantities[q])[i])) << q;
    }
    // Per DOF: the corrected total, then Sub-1's and Sub-2's measured force.
    const std::vector<double>& forces = files.Commits(3).rows[row];
    ASSERT_EQ(forces.size(), 12u);
    const double bySub[3][2] = {{s.sub1[0], 0.0}, {s.sub1[1], s.sub2[0]}, {0.0, s.sub2[1]}};
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(forces[3 + 3 * i], s.r[i], Printed(s.r[i]));
      for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(forces[4 + 3 * i + k], bySub[i][k], Printed(bySub[i][k]));
    }
    if (HasFailure()) return;
  }
}

}  // namespace
