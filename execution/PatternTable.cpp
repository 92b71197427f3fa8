/*
 * Builds, reads, checks and stores the displacement patterns of an evaluation. A table comes from
 * DefaultPatterns, or from ReadPatternFile through PatternsFromValues; the two refusal functions
 * tell whether its values can be used. StorePatterns puts it into the model and must come before
 * WriteApplyDis, because it moves an earlier run's files to the archive first.
 */
#include "PatternTable.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "project/NumberFormat.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/RunArchive.h"
#include "project/RunFiles.h"
#include "project/StructuralParameterFile.h"
#include "project/TextFile.h"

namespace PatternTable {

namespace {
constexpr int kDefaultPatternCount = 6;
constexpr double kDefaultStep = 100.0;
}  // namespace

Matrix DefaultPatterns(int dofCount) {
  Matrix patterns(kDefaultPatternCount, dofCount);
  for (int r = 1; r <= kDefaultPatternCount; ++r)
    for (int i = 1; i <= dofCount; ++i) patterns(r, i) = kDefaultStep * r;
  return patterns;
}

// An empty file gives an empty list, not nullopt, which is left for a failed open. Text without a
// number becomes 0 and 1e999 becomes infinity; both are values PatternValuesRefusal turns down.
std::optional<std::vector<double>> ReadPatternFile(const std::string& path, Operator& op) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // errno is passed on at once, before another library call can change it.
    ReportFileError(op, path, errno);
    return std::nullopt;
  }
  std::vector<double> values;
  std::string line;
  // getline yields the last line also without a line break, and no extra line after a final one.
  while (std::getline(in, line)) values.push_back(std::strtod(line.c_str(), nullptr));
  return values;
}

namespace {
// The stiffness of a pattern divides the measured forces by its value.
std::string ValueRefusal(int pattern, int dof, double value) {
  // DOF 0 stands for "no DOF to name", giving "pattern 3" instead of "pattern 3, DOF 2".
  const std::string where =
      "pattern " + std::to_string(pattern) + (dof > 0 ? ", DOF " + std::to_string(dof) : "");
  if (value == 0.0) return where + " is 0: a zero displacement measures no stiffness";
  char text[160];
  std::snprintf(text, sizeof text, "%s is %g: a displacement must be a finite number",
                where.c_str(), value);
  return text;
}

// Zero needs its own test because it is finite; isfinite rules out NaN and both infinities.
bool Measures(double value) { return value != 0.0 && std::isfinite(value); }

constexpr const char* kNoPatterns = "no displacement patterns: an evaluation needs at least one";
}  // namespace

std::string PatternRefusal(const Matrix& patterns) {
  if (patterns.Rows() < 1 || patterns.Cols() < 1) return kNoPatterns;
  // Goes row by row, so the first refusal is of the lowest pattern, then the lowest DOF. A table
  // with one column names no DOF.
  for (int r = 1; r <= patterns.Rows(); ++r)
    for (int i = 1; i <= patterns.Cols(); ++i)
      if (!Measures(patterns(r, i)))
        return ValueRefusal(r, patterns.Cols() > 1 ? i : 0, patterns(r, i));
  return {};
}

std::string PatternValuesRefusal(const std::vector<double>& values) {
  if (values.empty()) return kNoPatterns;
  // Values count from 0 but patterns from 1, so the number reported is also the line number in the
  // file.
  for (size_t r = 0; r < values.size(); ++r)
    if (!Measures(values[r])) return ValueRefusal(static_cast<int>(r) + 1, 0, values[r]);
  return {};
}

// The values 50 and 80 with three DOFs give the rows 50 50 50 and 80 80 80.
Matrix PatternsFromValues(const std::vector<double>& values, int dofCount) {
  const int count = static_cast<int>(values.size());
  Matrix patterns(count, dofCount);
  for (int r = 1; r <= count; ++r)
    for (int i = 1; i <= dofCount; ++i) patterns(r, i) = values[static_cast<size_t>(r - 1)];
  return patterns;
}

// The model takes the patterns first, so it holds them on a false return too. A
// structural-parameter file that cannot be created is reported to the operator, and the result is
// still true.
bool StorePatterns(ProjectModel& model, const Matrix& patterns, Operator& op) {
  model.sePatterns = patterns;
  model.patternCount = patterns.Rows();
  // Must precede Create, which starts the file afresh in the same folder where an earlier run's
  // may still lie.
  if (!RunArchive::Keep(model.projectFolder, RunFile::Start::Setup, op)) return false;
  StructuralParameterFile file(model.projectFolder);
  if (!file.Create(model.patternCount)) ReportFileError(op, file.Path(), file.LastError());
  return true;
}

namespace {
void CreateApplyDis(const std::string& folder, const std::string& text, Operator& op) {
  if (const FileFailure failure =
          TextFile::Create(TextFile::InFolder(folder, RunFiles::kApplyDis.name), text))
    ReportFileError(op, failure);
}
}  // namespace

void WriteApplyDis(const std::string& folder, const std::vector<double>& values, Operator& op) {
  std::string text;
  for (double value : values) {
    NumberFormat::AppendFixed(text, value);
    text += '\n';
  }
  CreateApplyDis(folder, text, op);
}

void WriteApplyDis(const std::string& folder, const Matrix& patterns, Operator& op) {
  std::string text;
  for (int r = 1; r <= patterns.Rows(); ++r) {
    for (int i = 1; i <= patterns.Cols(); ++i) {
      // The tab goes between values only, so a single column has none.
      if (i > 1) text += '\t';
      NumberFormat::AppendFixed(text, patterns(r, i));
    }
    text += '\n';
  }
  CreateApplyDis(folder, text, op);
}

}  // namespace PatternTable
