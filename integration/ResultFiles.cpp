/*
 * Formats an analysis state as tab-separated text and hands it to the project's run recorder.
 * Creating a file passes on only its header; RowsOf later formats one row per result file, and the
 * write calls pair those rows with result or commit files by index. Both catalogues must therefore
 * share one order, and Header and Row must lay out their columns alike.
 */
#include "ResultFiles.h"

#include <span>
#include <string>

#include "AnalysisState.h"
#include "project/NumberFormat.h"
#include "project/NumberRow.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/RunRecorder.h"
#include "project/TextFile.h"

namespace {
std::string PathOf(const AnalysisState& state, const RunFile& file) {
  return TextFile::InFolder(state.project->projectFolder, file.name);
}

std::string Header(const AnalysisState& state, const RunFile& file) {
  std::string line = file.header;
  auto name = [&line](const char* prefix, int number, const char* suffix) {
    line += prefix;
    NumberFormat::AppendInteger(line, number);
    line += suffix;
  };
  // With n = 2, m = 1 and a subColumn, the order is DOF 1, Sub-1 at DOF 1, DOF 2, Sub-1 at DOF 2,
  // which is the order in which Row writes its forces.
  for (int i = 1; i <= state.n; ++i) {
    name(file.column, i, "\t");
    if (file.subColumn == nullptr) continue;
    for (int k = 1; k <= state.m; ++k) {
      name("Sub-", k, file.subColumn);
      name("", i, "\t");
    }
  }
  return line + "\n";
}

std::string Row(const AnalysisState& state, const RunFile& file) {
  // Three leading fields, then those of the DOFs: n = 3 and m = 2 give 3 + 3 * 3 = 12 for
  // restoring forces and 6 for the other quantities.
  const int perDof = file.quantity == Quantity::RestoringForce ? 1 + state.m : 1;
  NumberRow line(static_cast<size_t>(3 + state.n * perDof));
  line.Integer(state.step, '\t');
  line.Integer(state.correctionCount, '\t');
  line.Fixed(static_cast<double>(state.step) * state.project->interval, '\t');
  const auto n = static_cast<size_t>(state.n);
  switch (file.quantity) {
    case Quantity::Displacement:
      line.Fixed(std::span(state.d.Values()).first(n), '\t');
      break;
    case Quantity::Velocity:
      line.Fixed(std::span(state.v.Values()).first(n), '\t');
      break;
    case Quantity::Acceleration:
      line.Fixed(std::span(state.a.Values()).first(n), '\t');
      break;
    case Quantity::RestoringForce:
      for (int i = 0; i < state.n; ++i) {
        line.Fixed(state.restoringForce[i], '\t');
        for (int k = 0; k < state.m; ++k) {
          // subForces may be smaller than n x m; the zero written instead keeps the later columns
          // under their headings.
          const bool held = i < state.subForces.Rows() && k < state.subForces.Cols();
          line.Fixed(held ? state.subForces[i][k] : 0.0, '\t');
        }
      }
      break;
  }
  line.EndLine();
  return std::move(line).Text();
}

RunRecorder& RecorderOf(const AnalysisState& state) { return state.project->recorder; }

template <size_t N>
void CreateFiles(const AnalysisState& state, const RunFile (&files)[N]) {
  for (const RunFile& file : files)
    RecorderOf(state).Create(PathOf(state, file), Header(state, file));
}

// A commit file takes the row of the result file in its place.
static_assert([] {
  // A shorter kCommits also stops the build here, because reading past its end is not a constant
  // expression.
  for (size_t i = 0; i < std::size(RunFiles::kResults); ++i)
    if (RunFiles::kCommits[i].quantity != RunFiles::kResults[i].quantity) return false;
  return std::size(RunFiles::kCommits) == std::size(RunFiles::kResults);
}());

// The array reference admits only a catalogue of exactly four files, the size of Rows, so files[i]
// stays in bounds.
void AppendRows(const AnalysisState& state, const RunFile (&files)[4],
                const ResultFiles::Rows& rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    RecorderOf(state).Append(PathOf(state, files[i]), rows[i]);
}
}  // namespace

void ResultFiles::CreateResultFiles(const AnalysisState& state) {
  CreateFiles(state, RunFiles::kResults);
}

void ResultFiles::CreateCommitFiles(const AnalysisState& state) {
  CreateFiles(state, RunFiles::kCommits);
}

ResultFiles::Rows ResultFiles::RowsOf(const AnalysisState& state) {
  Rows rows;
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = Row(state, RunFiles::kResults[i]);
  return rows;
}

void ResultFiles::WriteResultRows(const AnalysisState& state, const Rows& rows) {
  AppendRows(state, RunFiles::kResults, rows);
}

void ResultFiles::WriteCommitRows(const AnalysisState& state, const Rows& rows) {
  AppendRows(state, RunFiles::kCommits, rows);
}
