#include "ResultFiles.h"

#include <string>

#include "AnalysisState.h"
#include "project/NumberFormat.h"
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

void AddInteger(std::string& line, int value) {
  NumberFormat::AppendInteger(line, value);
  line += '\t';
}

void AddFixed(std::string& line, double value) {
  NumberFormat::AppendFixed(line, value);
  line += '\t';
}

std::string Row(const AnalysisState& state, const RunFile& file) {
  std::string line;
  const int perDof = file.quantity == Quantity::RestoringForce ? 1 + state.m : 1;
  line.reserve(NumberFormat::kUsualWidth * static_cast<size_t>(3 + state.n * perDof));
  AddInteger(line, state.step);
  AddInteger(line, state.correctionCount);
  AddFixed(line, static_cast<double>(state.step) * state.project->interval);
  for (int i = 0; i < state.n; ++i) {
    switch (file.quantity) {
      case Quantity::Displacement: AddFixed(line, state.d[i]); break;
      case Quantity::Velocity: AddFixed(line, state.v[i]); break;
      case Quantity::Acceleration: AddFixed(line, state.a[i]); break;
      case Quantity::RestoringForce:
        AddFixed(line, state.restoringForce[i]);
        for (int k = 0; k < state.m; ++k) {
          const bool held = i < state.subForces.Rows() && k < state.subForces.Cols();
          AddFixed(line, held ? state.subForces[i][k] : 0.0);
        }
        break;
    }
  }
  line += '\n';
  return line;
}

RunRecorder& RecorderOf(const AnalysisState& state) { return state.project->recorder; }

template <size_t N>
void CreateFiles(const AnalysisState& state, const RunFile (&files)[N]) {
  for (const RunFile& file : files)
    RecorderOf(state).Create(PathOf(state, file), Header(state, file));
}

template <size_t N>
void AppendRows(const AnalysisState& state, const RunFile (&files)[N]) {
  for (const RunFile& file : files) RecorderOf(state).Append(PathOf(state, file), Row(state, file));
}
}  // namespace

void ResultFiles::CreateResultFiles(const AnalysisState& state) {
  CreateFiles(state, RunFiles::kResults);
}

void ResultFiles::CreateCommitFiles(const AnalysisState& state) {
  CreateFiles(state, RunFiles::kCommits);
}

void ResultFiles::WriteResultRows(const AnalysisState& state) {
  AppendRows(state, RunFiles::kResults);
}

void ResultFiles::WriteCommitRows(const AnalysisState& state) {
  AppendRows(state, RunFiles::kCommits);
}
