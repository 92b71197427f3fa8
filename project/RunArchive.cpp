#include "RunArchive.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "Operator.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kArchiveFolder = "archive";
// Each test start appends its effective matrix to the parameter file under this label.
constexpr const char* kTestSections = "Equivalent K:\n";

// The parameter file and the exchange traces are cut back by their content; of the others the
// first line tells whether they hold more than a header.
std::string ReadNeeded(const RunFile& file, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (&file == &RunFiles::kStructuralParameters || &file == &RunFiles::kReceiveForce ||
      &file == &RunFiles::kSendData || &file == &RunFiles::kRunRecord)
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string line;
  if (std::getline(in, line) && !in.eof()) line += '\n';
  return line;
}

size_t LineEnd(const std::string& text, size_t from) {
  const size_t end = text.find('\n', from);
  return end == std::string::npos ? std::string::npos : end + 1;
}

// The header and the leading whole lines of the evaluation's received forces: step field 0.
size_t EvaluationLines(const std::string& text, int& lines) {
  lines = 0;
  size_t kept = LineEnd(text, 0);
  if (kept == std::string::npos) return 0;
  while (true) {
    const size_t end = LineEnd(text, kept);
    const size_t tab = text.find('\t', kept);
    if (end == std::string::npos || tab == std::string::npos || tab + 2 >= end ||
        text.compare(tab + 1, 2, "0\t") != 0)
      return kept;
    kept = end;
    ++lines;
  }
}

// The header and the first `lines` whole lines: the targets of those exchanges.
size_t FirstLines(const std::string& text, int lines) {
  size_t kept = LineEnd(text, 0);
  for (int i = 0; kept != std::string::npos && i < lines; ++i) {
    const size_t end = LineEnd(text, kept);
    if (end == std::string::npos) break;
    kept = end;
  }
  return kept == std::string::npos ? 0 : kept;
}

struct Found {
  const RunFile* file;
  fs::path path;
  uintmax_t size;
  std::string text;  // what ReadNeeded reads
  fs::file_time_type written;
  size_t carried = 0;  // bytes the new run goes on from; 0: the file is moved
};

// A result, commit or trace file that holds no more than its header line holds nothing of a run.
bool HeaderOnly(const Found& f) {
  if (f.file->kind == RunFile::Kind::EvaluationRecord ||
      f.file->kind == RunFile::Kind::ParameterFile || f.file->kind == RunFile::Kind::RunRecord ||
      f.file->kind == RunFile::Kind::Checkpoint)
    return false;
  const size_t header = LineEnd(f.text, 0);
  return header == std::string::npos ? f.size == 0 : header == f.size;
}

// What the new run goes on from, per file; the rest of a file is the earlier run's alone.
void MeasureCarried(std::vector<Found>& found, RunFile::Start start) {
  if (start == RunFile::Start::Setup) return;
  int evaluationExchanges = 0;
  for (Found& f : found) {
    if (f.file == &RunFiles::kApplyDis) f.carried = f.size;
    if (f.file == &RunFiles::kStructuralParameters) {
      const size_t setupLine = LineEnd(f.text, 0);
      size_t end = setupLine == std::string::npos ? 0 : setupLine;
      if (start == RunFile::Start::Test) {
        const size_t test =
            f.text.starts_with(kTestSections) ? 0 : f.text.find(std::string("\n") + kTestSections);
        end = test == std::string::npos ? f.text.size() : (test == 0 ? 0 : test + 1);
      }
      f.carried = end;
    }
    // A test goes on from the evaluation's record, whose events its own record carries on.
    if (start == RunFile::Start::Test && f.file == &RunFiles::kRunRecord &&
        f.text.find("\nunit = pattern\n") != std::string::npos)
      f.carried = f.size;
    if (start == RunFile::Start::Test && f.file == &RunFiles::kReceiveForce)
      f.carried = EvaluationLines(f.text, evaluationExchanges);
  }
  for (Found& f : found)
    if (start == RunFile::Start::Test && f.file == &RunFiles::kSendData)
      f.carried = FirstLines(f.text, evaluationExchanges);
}

std::string LocalTime(fs::file_time_type written) {
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written)));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", std::localtime(&t));
  return text;
}

std::string Reason(const std::error_code& error) { return error.message(); }

// "archive/<time the earlier run last wrote>", with a suffix when taken; made empty.
fs::path MakeFolder(const fs::path& root, fs::file_time_type lastWritten,
                    RunArchive::Outcome& outcome) {
  const std::string stem = std::string(kArchiveFolder) + "/" + LocalTime(lastWritten);
  std::error_code error;
  for (int suffix = 1;; ++suffix) {
    outcome.folder = suffix == 1 ? stem : stem + "-" + std::to_string(suffix);
    if (!fs::exists(root / outcome.folder, error) && !error) break;
    if (error) {
      outcome.failure = outcome.folder + ": " + Reason(error);
      return {};
    }
  }
  const fs::path target = root / outcome.folder;
  if (fs::create_directories(target, error); error)
    outcome.failure = outcome.folder + ": " + Reason(error);
  return target;
}

// The files a run goes on from, copied whole with their times.
bool CopyCarried(const std::vector<Found>& found, const fs::path& target,
                 RunArchive::Outcome& outcome) {
  std::error_code error;
  for (const Found& f : found) {
    if (f.carried == 0) continue;
    const fs::path copy = target / f.file->name;
    if (fs::copy_file(f.path, copy, error); error) {
      outcome.failure = std::string(f.file->name) + ": " + Reason(error);
      return false;
    }
    fs::last_write_time(copy, f.written, error);
  }
  return true;
}

// The files the run does not go on from, moved whole.
bool MoveTheRest(const std::vector<Found>& found, const fs::path& target,
                 RunArchive::Outcome& outcome) {
  std::error_code error;
  for (const Found& f : found) {
    if (f.carried != 0) continue;
    if (fs::rename(f.path, target / f.file->name, error); error) {
      outcome.failure = std::string(f.file->name) + ": " + Reason(error);
      return false;
    }
  }
  return true;
}

// Each of them cut back to the part the run goes on from, once every copy is kept.
void CutCarried(const std::vector<Found>& found, RunArchive::Outcome& outcome) {
  std::error_code error;
  for (const Found& f : found) {
    if (f.carried == 0 || f.carried == f.size) continue;
    if (fs::resize_file(f.path, f.carried, error); error) {
      outcome.failure = std::string(f.file->name) + ": " + Reason(error);
      return;
    }
  }
}

}  // namespace

RunArchive::Outcome RunArchive::KeepEarlierRun(const std::string& projectFolder,
                                               RunFile::Start start) {
  const fs::path root(projectFolder);
  std::vector<Found> found;
  for (const RunFile* file : RunFiles::kEveryFile) {
    std::error_code error;
    const fs::path path = root / file->name;
    if (!fs::is_regular_file(path, error)) continue;
    found.push_back({file, path, fs::file_size(path, error), ReadNeeded(*file, path),
                     fs::last_write_time(path, error)});
  }
  // A setup only replaces another setup's files; anything beyond them is a run's.
  std::vector<Found> measured = found;
  MeasureCarried(measured, start == RunFile::Start::Setup ? RunFile::Start::Evaluation : start);
  fs::file_time_type lastWritten = fs::file_time_type::min();
  for (const Found& f : measured)
    if (f.carried < f.size && !HeaderOnly(f)) lastWritten = std::max(lastWritten, f.written);
  if (lastWritten == fs::file_time_type::min()) return {};
  if (start != RunFile::Start::Setup) found = std::move(measured);

  Outcome outcome;
  const fs::path target = MakeFolder(root, lastWritten, outcome);
  if (!outcome.failure.empty()) return outcome;
  // Copies first: until every file is kept, the folder is as the earlier run left it.
  if (CopyCarried(found, target, outcome) && MoveTheRest(found, target, outcome))
    CutCarried(found, outcome);
  return outcome;
}

RunArchive::Outcome RunArchive::KeepBeyond(const std::string& projectFolder,
                                           const std::vector<Length>& lengths) {
  const fs::path root(projectFolder);
  std::vector<Found> found;
  fs::file_time_type lastWritten = fs::file_time_type::min();
  for (const Length& length : lengths) {
    std::error_code error;
    const fs::path path = root / length.file->name;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size <= length.bytes) continue;
    found.push_back({length.file, path, size, {}, fs::last_write_time(path, error), length.bytes});
    lastWritten = std::max(lastWritten, found.back().written);
  }
  if (found.empty()) return {};
  Outcome outcome;
  const fs::path target = MakeFolder(root, lastWritten, outcome);
  if (outcome.failure.empty() && CopyCarried(found, target, outcome) &&
      MoveTheRest(found, target, outcome))
    CutCarried(found, outcome);
  return outcome;
}

bool RunArchive::Keep(const std::string& projectFolder, RunFile::Start start, Operator& op) {
  const Outcome kept = KeepEarlierRun(projectFolder, start);
  if (!kept.failure.empty()) {
    op.ShowMessage("The files of an earlier run in the project folder could not be moved to " +
                       std::string(kArchiveFolder) + " (" + kept.failure +
                       "). Nothing was started and nothing overwritten.",
                   Operator::Icon::Warning);
    return false;
  }
  if (!kept.folder.empty()) op.AppendStatus("Earlier run's files moved to " + kept.folder);
  return true;
}
