/*
 * Rebuilds a RunSeries from the four tab-separated result files of a folder, each with three
 * leading columns before its values. Read loads the files as tables, derives the DOF and
 * substructure counts from the header widths, checks the rows against their headers, and then
 * replays them into the series: TestStarted once, then one StepCommitted per step. The series is
 * not touched before these checks have passed, so a returned error text leaves it as it was.
 * Signature condenses the state of the same files into one number.
 */
#include "ResultFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunSeries.h"
#include "project/IntegrationAlgorithm.h"
#include "project/ProjectOutline.h"
#include "project/RunFiles.h"

namespace fs = std::filesystem;

namespace {

struct Table {
  std::vector<std::string> header;
  std::vector<std::vector<double>> rows;
};

// Empty fields are dropped, so a doubled or trailing tab adds no column. Headers and rows are
// split by the same rule, which keeps their counts comparable.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < line.size()) {
    const size_t tab = line.find('\t', start);
    const size_t end = tab == std::string::npos ? line.size() : tab;
    if (end > start) fields.push_back(line.substr(start, end - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return fields;
}

// Whole lines only: a row being appended has no line break yet.
std::string ReadTable(const fs::path& path, Table& table) {
  // Binary mode leaves the line ends as they are in the file, which is why a carriage return is
  // taken off by hand below.
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path.string();
  std::ostringstream text;
  text << in.rdbuf();
  const std::string content = text.str();
  size_t start = 0;
  bool header = true;
  while (true) {
    const size_t end = content.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (header) {
      table.header = Fields(line);
      header = false;
      continue;
    }
    std::vector<double> row;
    for (const std::string& field : Fields(line)) {
      char* stop = nullptr;
      const double value = std::strtod(field.c_str(), &stop);
      // strtod stops at the first character it cannot use. The field is a number only if something
      // was consumed and nothing is left over: 1.5x stops at the x and is refused.
      if (stop == field.c_str() || *stop != '\0')
        return path.filename().string() + " holds a value that is not a number: " + field;
      row.push_back(value);
    }
    table.rows.push_back(std::move(row));
  }
  // Still true when the file holds no complete line, be it empty or with a header that has no line
  // break yet.
  if (header) return path.filename().string() + " has no header line";
  return {};
}

// The project file in the folder tells the program (its first line), the algorithm and the
// steps.
void ReadProjectOutline(const fs::path& folder, TestOutline& outline) {
  std::error_code error;
  // With the error code given, a folder that cannot be opened yields no entries instead of an
  // exception, and the outline keeps the values it came with. The first .crd entry met decides.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().extension() != ".crd") continue;
    const ProjectOutline project = ProjectOutline::Read(entry.path().string());
    outline.boundary = project.boundary;
    outline.algorithm = project.algorithm;
    outline.steps = project.steps;
    return;
  }
}

}  // namespace

const std::vector<std::string>& ResultFolder::FileNames() {
  // Built on the first call and kept, so the returned reference stays valid. Read relies on the
  // positions: 0 to 2 go to d, v and a, and 3 holds the forces.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> result;
    for (const RunFile& file : RunFiles::kResults) result.emplace_back(file.name);
    return result;
  }();
  return names;
}

uintmax_t ResultFolder::Signature(const std::string& folder) {
  // Multiplying before each addition makes the order count: sizes 10 and 20 alone give 10000050,
  // exchanged they give 20000070. Overflow just wraps, the type being unsigned. A file that cannot
  // be queried adds nothing.
  uintmax_t signature = 0;
  for (const std::string& name : FileNames()) {
    std::error_code error;
    const fs::path path = fs::path(folder) / name;
    const uintmax_t size = fs::file_size(path, error);
    if (!error) signature = signature * 1000003u + size;
    const auto time = fs::last_write_time(path, error);
    if (!error)
      signature = signature * 1000003u + static_cast<uintmax_t>(time.time_since_epoch().count());
  }
  return signature;
}

std::string ResultFolder::Read(const std::string& folder, RunSeries& series) {
  const fs::path root(folder);
  if (!fs::exists(root / FileNames()[0]))
    return "No hybrid-test results in " + folder + ": " + FileNames()[0] + " is missing.";
  Table tables[4];
  for (int q = 0; q < 4; ++q)
    if (std::string error = ReadTable(root / FileNames()[q], tables[q]); !error.empty())
      return error;

  // The fourth file holds one total and m substructure values per DOF, so n * (m + 1) columns
  // after the leading three. Headers of 5 and 9 columns give n = 2, forceColumns = 6 and m = 6 / 2
  // - 1 = 2. Casting before the subtraction lets a short header come out negative and be refused.
  const int n = static_cast<int>(tables[0].header.size()) - 3;
  const int forceColumns = static_cast<int>(tables[3].header.size()) - 3;
  if (n < 1 || forceColumns < n || forceColumns % n != 0)
    return "The result files in " + folder + " do not match each other's columns.";
  const int m = forceColumns / n - 1;
  for (int q = 1; q < 3; ++q)
    if (static_cast<int>(tables[q].header.size()) != n + 3)
      return FileNames()[q] + " has another number of DOFs than " + FileNames()[0] + ".";

  TestOutline outline;
  outline.run = 1;
  outline.dofs = n;
  outline.substructures = m;
  ReadProjectOutline(root, outline);
  // The shortest table sets the length: of 10, 10, 9 and 9 rows, nine are used.
  size_t rows = tables[0].rows.size();
  for (const Table& table : tables) rows = std::min(rows, table.rows.size());
  auto rowOf = [&](int q, size_t r) -> const std::vector<double>& { return tables[q].rows[r]; };
  // The loops further down index rows by column without a test, so the widths have to be checked
  // first.
  for (size_t r = 0; r < rows; ++r)
    for (int q = 0; q < 4; ++q)
      if (rowOf(q, r).size() != tables[q].header.size())
        return FileNames()[q] + " row " + std::to_string(r + 1) + " has " +
               std::to_string(rowOf(q, r).size()) + " values, its header names " +
               std::to_string(tables[q].header.size()) + ".";

  // A substructure is taken to control the DOFs where it ever exerted a force.
  outline.controls.assign(static_cast<size_t>(m), std::vector<bool>(static_cast<size_t>(n)));
  // The index skips the leading columns, i whole groups and the group's total: with m = 2, DOF 1
  // and substructure 0 are in column 3 + 3 + 1 = 7.
  for (size_t r = 0; r < rows; ++r)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < m; ++k)
        if (rowOf(3, r)[3 + i * (m + 1) + 1 + k] != 0.0) outline.controls[k][i] = true;
  // Without a step count from the project, the step number of the last row stands in.
  if (outline.dofs > 0 && outline.steps == 0 && rows > 0)
    outline.steps = static_cast<int>(rowOf(0, rows - 1)[0]);
  // TestStarted sizes the columns and sets the corrections flag to true, so it has to come before
  // the flag is cleared and before any step.
  series.TestStarted(outline);
  series.SetHasCorrections(false);

  // The dynamic coordinator writes the start of step 1 to the result and commit files before
  // any force is measured; it is no exchange. An algorithm of one target vector per step writes
  // every step to both, and no start.
  size_t first = 0;
  const IntegrationAlgorithm* algorithm = IntegrationAlgorithm::Find(outline.algorithm);
  std::ifstream commit(root / RunFiles::kCommits[0].name, std::ios::binary);
  std::ifstream result(root / FileNames()[0], std::ios::binary);
  std::string commitLine, resultLine;
  // The second getline on each file replaces the header with the first data row. Only if both rows
  // are the same text is that row skipped; without a commit file the reading starts at row 0.
  if ((algorithm == nullptr || !algorithm->oneTargetPerStep) && commit &&
      std::getline(commit, commitLine) && std::getline(commit, commitLine) &&
      std::getline(result, resultLine) && std::getline(result, resultLine) &&
      commitLine == resultLine)
    first = 1;

  // Counts the rows of the current step, and only the step's last row becomes a snapshot. Steps 1,
  // 1, 1, 2 give step 1 with 3 exchanges and step 2 with 1.
  int exchanges = 0;
  for (size_t r = first; r < rows; ++r) {
    ++exchanges;
    const double step = rowOf(0, r)[0];
    if (r + 1 < rows && rowOf(0, r + 1)[0] == step) continue;
    RunSnapshot snapshot;
    // Has to equal outline.run above, or StepCommitted drops the snapshot.
    snapshot.run = 1;
    snapshot.step = static_cast<int>(step);
    snapshot.totalExchanges = static_cast<int>(rowOf(0, r)[1]);
    snapshot.stepExchanges = exchanges;
    snapshot.time = rowOf(0, r)[2];
    snapshot.elapsed = 0.0;
    Vector* vectors[3] = {&snapshot.d, &snapshot.v, &snapshot.a};
    for (int q = 0; q < 3; ++q)
      *vectors[q] = Vector(std::vector<double>(rowOf(q, r).begin() + 3, rowOf(q, r).end()));
    snapshot.restoringForce = Vector(n, 0.0);
    snapshot.subForces = Matrix(n, m, 0.0);
    for (int i = 0; i < n; ++i) {
      const double* group = rowOf(3, r).data() + 3 + i * (m + 1);
      snapshot.restoringForce[i] = group[0];
      for (int k = 0; k < m; ++k) snapshot.subForces[i][k] = group[1 + k];
    }
    series.StepCommitted(snapshot);
    exchanges = 0;
  }
  return {};
}
