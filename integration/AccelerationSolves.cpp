/*
 * Solves for the acceleration of an AnalysisState by applying its InverseTimes to a force vector,
 * and keeps the forces behind the solves in a trace file in the project folder.
 * InitialAcceleration or RestAcceleration comes first, since they create that file;
 * StepAcceleration and CorrectAcceleration only append to it through the project's recorder. A
 * call that reports failure leaves state.a as it was.
 */
#include "AccelerationSolves.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "AnalysisState.h"
#include "project/NumberRow.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/TextFile.h"

namespace {
// One "%f" per value, tabs between them, a line break after the last.
void AddLine(NumberRow& text, std::initializer_list<double> values) {
  // Three values give two tabs and one line break; an empty list writes nothing, not even the
  // break.
  for (const double* value = values.begin(); value != values.end(); ++value)
    text.Fixed(*value, value + 1 == values.end() ? '\n' : '\t');
}

std::string TracePath(const AnalysisState& state) {
  return TextFile::InFolder(state.project->projectFolder, RunFiles::kIntermediateForce.name);
}

// The trace file afresh with its header and `lines`; false (reported) when it cannot be made.
bool CreateTrace(const AnalysisState& state, const std::string& lines, Operator& op) {
  if (const FileFailure failure =
          TextFile::Create(TracePath(state), RunFiles::kIntermediateForce.header + lines)) {
    ReportFileError(op, failure);
    return false;
  }
  return true;
}

bool AllFinite(const Vector& x) {
  for (int i = 0; i < x.Size(); ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}
}  // namespace

bool InitialAcceleration(AnalysisState& state, Operator& op) {
  const Vector ex = state.ExternalForce();
  const Vector g = state.GroundForce();
  const Vector f0 = ex + g;

  NumberRow text(3 * static_cast<size_t>(state.n));
  for (int i = 0; i < state.n; ++i) AddLine(text, {ex[i], g[i], f0[i]});
  if (!CreateTrace(state, std::move(text).Text(), op)) return false;

  state.a = state.InverseTimes(f0);
  return true;
}

// The load is not traced: the file starts with its header alone.
bool RestAcceleration(AnalysisState& state, const Vector& load, Operator& op) {
  if (!CreateTrace(state, {}, op)) return false;
  state.a = state.InverseTimes(load);
  return true;
}

bool StepAcceleration(AnalysisState& state, const Vector& rhs) {
  const Vector a = state.InverseTimes(rhs);
  // Checked before the append, so a rejected step leaves neither rows nor a new acceleration.
  if (!AllFinite(a)) return false;
  NumberRow text(3 * static_cast<size_t>(state.n));
  for (int i = 0; i < state.n; ++i)
    AddLine(text, {state.externalForce[i], state.groundForce[i], rhs[i]});
  state.project->recorder.Append(TracePath(state), text.Written());
  state.a = a;
  return true;
}

// Returns 1 while another correction is needed and 0 once converged; the correction is added to
// state.a in both cases. With a tolerance of 1e-6, corrections {2e-7, -3e-6} give a largest of
// 3e-6 and return 1. A non-finite correction also leaves largestCorrection at its earlier value.
int CorrectAcceleration(AnalysisState& state) {
  const Vector u = state.UnbalancedForce();
  const Vector& ma = state.massTimesAcceleration;
  const Vector delta = state.InverseTimes(u);
  // NaN > 1e-6 is false: a non-finite correction would pass for converged.
  if (!AllFinite(delta)) return kCorrectionNotFinite;

  NumberRow text(5 * static_cast<size_t>(state.n));
  for (int i = 0; i < state.n; ++i)
    AddLine(text,
            {state.externalForce[i], state.groundForce[i], u[i], ma[i], state.restoringForce[i]});
  state.project->recorder.Append(TracePath(state), text.Written());

  state.a = state.a + delta;

  // Set before the size test, so an empty system reports zero and delta[0] is never read.
  state.largestCorrection = 0.0;
  if (state.n == 0) return 0;  // nothing to correct
  double largest = std::fabs(delta[0]);
  for (int i = 1; i < state.n; ++i)
    if (std::fabs(delta[i]) > largest) largest = std::fabs(delta[i]);
  state.largestCorrection = largest;
  return largest > state.project->limits.Tolerance() ? 1 : 0;
}
