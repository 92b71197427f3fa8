#include "ResultFiles.h"

#include <filesystem>
#include <string>

#include "AnalysisState.h"
#include "TextFile.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {
enum class Quantity { Displacement, Velocity, Acceleration, RestoringForce };

struct ResultFile {
  const char* file;
  const char* column;     // per-DOF name, "%d" of the DOF
  const char* subColumn;  // restoring-force files: per substructure and DOF
  Quantity quantity;
};

constexpr ResultFile kResultFiles[] = {
    {"Displacemnet.txt", "Displacemnet-", nullptr, Quantity::Displacement},
    {"Velocity.txt", "Velocity-", nullptr, Quantity::Velocity},
    {"Acceleration.txt", "Acceleration-", nullptr, Quantity::Acceleration},
    {"RestoreForce.txt", "RestoreForce-", "-RF-", Quantity::RestoringForce},
};
constexpr ResultFile kCommitFiles[] = {
    {"CommitDisplacemnet.txt", "CommitDisplacemnet-", nullptr, Quantity::Displacement},
    {"CommitVelocity.txt", "CommitVelocity-", nullptr, Quantity::Velocity},
    {"CommitAcceleration.txt", "CommitAcceleration-", nullptr, Quantity::Acceleration},
    {"CommitRestoreForce.txt", "CommitRestoreForce-", "-CRF-", Quantity::RestoringForce},
};

std::filesystem::path PathOf(const AnalysisState& state, const ResultFile& file) {
  return std::filesystem::path(state.project->projectFolder) / file.file;
}

std::string Header(const AnalysisState& state, const ResultFile& file) {
  std::string line = "Step\tTotalStep\tTime\t";
  for (int i = 1; i <= state.n; ++i) {
    line += file.column + std::to_string(i) + "\t";
    if (file.subColumn == nullptr) continue;
    for (int k = 1; k <= state.m; ++k)
      line += "Sub-" + std::to_string(k) + file.subColumn + std::to_string(i) + "\t";
  }
  return line + "\n";
}

std::string Row(const AnalysisState& state, const ResultFile& file) {
  std::string line;
  TextFile::AddInteger(line, state.step, "\t");
  TextFile::AddInteger(line, state.correctionCount, "\t");
  TextFile::AddFixed(line, static_cast<double>(state.step) * state.project->interval, "\t");
  for (int i = 0; i < state.n; ++i) {
    switch (file.quantity) {
      case Quantity::Displacement: TextFile::AddFixed(line, state.d[i], "\t"); break;
      case Quantity::Velocity: TextFile::AddFixed(line, state.v[i], "\t"); break;
      case Quantity::Acceleration: TextFile::AddFixed(line, state.a[i], "\t"); break;
      case Quantity::RestoringForce:
        TextFile::AddFixed(line, state.restoringForce[i], "\t");
        for (int k = 0; k < state.m; ++k) {
          const bool held = i < state.subForces.Rows() && k < state.subForces.Cols();
          TextFile::AddFixed(line, held ? state.subForces[i][k] : 0.0, "\t");
        }
        break;
    }
  }
  return line + "\n";
}

void Report(Operator& op, const std::filesystem::path& path, int error) {
  if (error != 0) ReportFileError(op, path.string(), error);
}

template <size_t N>
void AppendRows(const AnalysisState& state, const ResultFile (&files)[N], Operator& op) {
  for (const ResultFile& file : files) {
    const std::filesystem::path path = PathOf(state, file);
    Report(op, path, TextFile::AppendExisting(path, Row(state, file)));
  }
}
}  // namespace

void ResultFiles::CreateResultFiles(const AnalysisState& state, Operator& op) {
  auto create = [&](const ResultFile& file) {
    const std::filesystem::path path = PathOf(state, file);
    Report(op, path, TextFile::Create(path, Header(state, file)));
  };
  for (const ResultFile& file : kResultFiles) create(file);
  if (state.boundary) return;
  for (const ResultFile& file : kCommitFiles) create(file);
}

void ResultFiles::WriteResultRows(const AnalysisState& state, Operator& op) {
  AppendRows(state, kResultFiles, op);
}

void ResultFiles::WriteCommitRows(const AnalysisState& state, Operator& op) {
  AppendRows(state, kCommitFiles, op);
}
