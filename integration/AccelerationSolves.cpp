#include "AccelerationSolves.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "AnalysisState.h"
#include "TextFile.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {
constexpr double kConvergenceLimit = 1e-6;
constexpr const char* kTraceName = "IntermediateForce.txt";

std::filesystem::path TracePath(const AnalysisState& state) {
  return std::filesystem::path(state.project->projectFolder) / kTraceName;
}
}  // namespace

bool InitialAcceleration(AnalysisState& state, Operator& op) {
  const Vector ex = state.ExternalForce();
  const Vector g = state.GroundForce();
  const Vector f0 = ex + g;

  std::string text = "ExForce\tGMForce\tUnbalForce\n";
  for (int i = 0; i < state.n; ++i) {
    TextFile::AddFixed(text, ex[i], "\t");
    TextFile::AddFixed(text, g[i], "\t");
    TextFile::AddFixed(text, f0[i], "\n");
  }
  const std::filesystem::path path = TracePath(state);
  if (const int error = TextFile::Create(path, text); error != 0) {
    ReportFileError(op, path.string(), error);
    return false;
  }

  state.a = state.effectiveInverse * f0;
  return true;
}

int CorrectAcceleration(AnalysisState& state, Operator& op) {
  const Vector ma = state.MassTimesAcceleration();
  const Vector u = state.UnbalancedForce();

  std::string text;
  for (int i = 0; i < state.n; ++i) {
    TextFile::AddFixed(text, state.externalForce[i], "\t");
    TextFile::AddFixed(text, state.groundForce[i], "\t");
    TextFile::AddFixed(text, u[i], "\t");
    TextFile::AddFixed(text, ma[i], "\t");
    TextFile::AddFixed(text, state.restoringForce[i], "\n");
  }
  if (TextFile::AppendExisting(TracePath(state), text) != 0)
    op.ShowMessage("Failed: Can not create IntermediateForce.txt ");

  const Vector delta = state.effectiveInverse * u;
  state.a = state.a + delta;

  state.largestCorrection = 0.0;
  if (state.n == 0) return 0;  // nothing to correct
  double largest = std::fabs(delta[0]);
  for (int i = 1; i < state.n; ++i)
    if (std::fabs(delta[i]) > largest) largest = std::fabs(delta[i]);
  state.largestCorrection = largest;
  return largest > kConvergenceLimit ? 1 : 0;
}
