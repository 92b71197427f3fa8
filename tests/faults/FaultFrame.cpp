#include "FaultFrame.h"

#include <cmath>

#include "execution/TraceFiles.h"
#include "project/StructuralParameterFile.h"
#include "tests/support/EngineRig.h"

namespace {

constexpr double kInterval = 0.01;
constexpr double kDamping = 0.5;
constexpr double kSineAmplitude = 400.0;
constexpr double kSineFrequency = 12.0;
constexpr double kDeadLoad = 150.0;

double Mass(int dof) { return 1.0 + 0.5 * dof; }

// Must give the same load as the table entries in Define(), which state it a second time for the
// engine; a change to one alone makes the balance check fail. For DOF 1 at t = 0.01 it is 400
// sin(0.12), about 47.9.
double Load(int dof, double t) {
  return dof == 1 ? std::sin(kSineFrequency * t) * kSineAmplitude : kDeadLoad;
}

std::string Sub(int k) { return "Sub-" + std::to_string(k) + ": "; }

}  // namespace

QStringList Spring::Options() const {
  QString rows;
  for (size_t r = 0; r < k.size(); ++r) {
    if (r > 0) rows += ';';
    for (size_t c = 0; c < k[r].size(); ++c)
      rows += (c > 0 ? "," : "") + QString::number(k[r][c], 'g', 17);
  }
  return {"--k", rows};
}

int FaultFrame::Dofs() const {
  int n = 0;
  // Looking at the last entry is enough because the DOFs ascend; a spring without DOFs is not
  // allowed here.
  for (const Spring& spring : springs) n = std::max(n, spring.dofs.back());
  return n;
}

void FaultFrame::Define(EngineRig& rig) const {
  ProjectModel& model = rig.model;
  const int n = Dofs();
  model.SetDofCount(n);
  Matrix damping(n, n, 0.0);
  for (int i = 1; i <= n; ++i) {
    model.mass(i) = Mass(i);
    model.massMatrix(i, i) = Mass(i);
    damping(i, i) = kDamping;
  }
  model.massDefined = 1;
  model.dampingType = 1;
  model.SetDamping(damping);
  for (const Spring& spring : springs)
    for (size_t r = 0; r < spring.dofs.size(); ++r)
      for (size_t c = 0; c < spring.dofs.size(); ++c)
        model.initialStiffness(spring.dofs[r], spring.dofs[c]) += spring.k[r][c];
  model.stiffnessAvailable = 1;

  model.SetExloadsTypes({{"wave", "FunctionSine",
                          Vector(std::vector<double>{kSineAmplitude, kSineFrequency, 0.0, 0.0})},
                         {"dead", "Constants", Vector(std::vector<double>{kDeadLoad})}});
  std::vector<std::string> names(static_cast<size_t>(n), "dead");
  names[0] = "wave";
  model.SetExloadsAssignment(names);
  model.interval = kInterval;
  model.steps = steps;
  model.integration = {0, "CentralDifference", Vector()};
  model.intergrationDefined = 1;

  rig.engine->SetSubstructureCount(static_cast<int>(springs.size()));
  for (size_t k = 0; k < springs.size(); ++k) {
    IndexVector mask(n, 0);
    for (int dof : springs[k].dofs) mask(dof) = 1;
    model.SetControlDofs(static_cast<int>(k) + 1, mask);
  }
  CreateTraceFiles(model.recorder, model.projectFolder, Variant::Pelvaro());
  StructuralParameterFile(model.projectFolder).Create(0);
}

std::vector<std::string> FaultFrame::ForcesFollowSprings(const RunFiles& files) const {
  std::vector<std::string> problems;
  for (size_t s = 0; s < springs.size(); ++s) {
    const int k = static_cast<int>(s) + 1;
    const Spring& spring = springs[s];
    const std::vector<RunFiles::TraceLine> sent = files.Sent(k);
    const std::vector<RunFiles::TraceLine> received = files.Received(k);
    // Answer e belongs to target row e. The loop stops at the shorter list, since a run that was
    // held or stopped may leave its last targets unanswered.
    for (size_t e = 0; e < received.size() && e < sent.size(); ++e) {
      const std::vector<double>& d = sent[e].values;
      const std::vector<double>& f = received[e].values;
      // The sizes must match before the products below, which use them to index the stiffness.
      if (d.size() != spring.dofs.size() || f.size() != spring.dofs.size()) {
        problems.push_back(Sub(k) + "exchange " + std::to_string(e + 1) + " carries " +
                           std::to_string(d.size()) + " targets and " + std::to_string(f.size()) +
                           " forces");
        continue;
      }
      for (size_t r = 0; r < f.size(); ++r) {
        // The targets are read back with six decimals, so each may be off by 5e-7, and the
        // stiffness magnifies that. For the row 300, -100 the allowance is 400 * 5e-7 = 2e-4, plus
        // 1e-6 for the force itself.
        double expected = 0.0, printed = 0.0;
        for (size_t c = 0; c < d.size(); ++c) {
          expected += spring.k[r][c] * d[c];
          printed += std::abs(spring.k[r][c]) * 5e-7;
        }
        if (std::abs(f[r] - expected) > printed + 1e-6)
          problems.push_back(Sub(k) + "exchange " + std::to_string(e + 1) + " force " +
                             std::to_string(f[r]) + " for K d = " + std::to_string(expected));
      }
    }
  }
  return problems;
}

std::vector<std::string> FaultFrame::CommittedStepsBalance(const RunFiles& files) const {
  std::vector<std::string> problems;
  const int n = Dofs();
  const int subs = static_cast<int>(springs.size());
  for (int c = 1; c < files.CommitRows(); ++c) {
    const auto& d = files.Commits(0).rows[c];
    const auto& v = files.Commits(1).rows[c];
    const auto& a = files.Commits(2).rows[c];
    const auto& r = files.Commits(3).rows[c];
    const double t = d[0] * kInterval;
    for (int i = 1; i <= n; ++i) {
      // Columns: Step, TotalStep, Time, then per DOF one value (three files) or the total and
      // one per substructure (restoring force).
      const double restoring = r[3 + static_cast<size_t>((i - 1) * (1 + subs))];
      const double residual = Load(i, t) - Mass(i) * a[2 + i] - kDamping * v[2 + i] - restoring;
      // Six decimals of a, v and R, and a correction of at most 1e-6.
      if (std::abs(residual) > 1e-4)
        problems.push_back("committed step " + std::to_string(static_cast<int>(d[0])) + " DOF " +
                           std::to_string(i) + ": M a + C v + R misses F by " +
                           std::to_string(residual));
    }
  }
  return problems;
}

FaultFrame TwoSubstructureFrame(int steps) {
  return {{{{1, 2}, {{300.0, -100.0}, {-100.0, 100.0}}}, {{2}, {{50.0}}}}, steps};
}

FaultFrame OscillatorRow(int n, int steps) {
  FaultFrame frame{{}, steps};
  // Each stiffness is different, so an answer credited to the wrong substructure shows up as a
  // wrong force unless its target is zero.
  for (int k = 1; k <= n; ++k) frame.springs.push_back({{k}, {{100.0 * k}}});
  return frame;
}
