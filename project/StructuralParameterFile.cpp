/*
 * Keeps the evaluated stiffness and what is derived from it as labelled text sections, and reads
 * them back into a model. DeriveStructuralParameters averages the summed stiffness, then
 * DeriveFrequencies appends its sections and stores omega, which DeriveRayleighDamping needs, so
 * the order is fixed. Sections pile up in the file over time, and ReadBack therefore searches from
 * the end. Results pass between the steps through the model, and file errors through the bool
 * results and lastError_.
 */
#include "StructuralParameterFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "NumberFormat.h"
#include "Operator.h"
#include "ProjectModel.h"
#include "RunFiles.h"
#include "TextFile.h"
#include "numerics/StructuralParameters.h"

StructuralParameterFile::StructuralParameterFile(const std::string& folder)
    : path_(std::filesystem::path(folder) / RunFiles::kStructuralParameters.name) {}

bool StructuralParameterFile::Create(int patternCount) {
  std::string line = RunFiles::kStructuralParameters.header;
  NumberFormat::AppendInteger(line, patternCount);
  line += '\n';
  return Write(TextFile::Mode::Create, line);
}

namespace {

// The rows of numbers below a label line, up to the next line that is not one.
std::vector<std::vector<double>> RowsAfter(const std::vector<std::string>& lines, size_t label) {
  std::vector<std::vector<double>> rows;
  for (size_t i = label + 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::vector<double> row;
    for (std::string field; fields >> field;) {
      char* end = nullptr;
      const double value = std::strtod(field.c_str(), &end);
      // A field is a number only if strtod uses all of it, so "Period:" or "1.5x" ends the
      // section. The line it stands on is dropped whole, along with any numbers before it.
      if (end == field.c_str() || *end != '\0') return rows;
      row.push_back(value);
    }
    // A blank line ends the section too, so no returned row is ever empty.
    if (row.empty()) return rows;
    rows.push_back(std::move(row));
  }
  return rows;
}

// The number of rows sets the size. Missing elements stay 0 and surplus ones are dropped: rows (1,
// 2, 3) and (4) give the 2 x 2 matrix (1, 2), (4, 0).
Matrix SquareMatrix(const std::vector<std::vector<double>>& rows) {
  const int n = static_cast<int>(rows.size());
  Matrix m(n, n, 0.0);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n && c < static_cast<int>(rows[r].size()); ++c) m[r][c] = rows[r][c];
  return m;
}

// Takes the first number of each row. front() needs a row that is not empty, which RowsAfter
// guarantees.
Vector Column(const std::vector<std::vector<double>>& rows) {
  std::vector<double> values;
  for (const std::vector<double>& row : rows) values.push_back(row.front());
  return Vector(std::move(values));
}

}  // namespace

bool StructuralParameterFile::ReadBack(const std::string& folder, ProjectModel& model) {
  std::ifstream in(StructuralParameterFile(folder).Path(), std::ios::binary);
  if (!in) return false;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The file is read in binary, so a CRLF ending leaves a '\r' that would keep a label from
    // matching.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // A later preparation or evaluation appends: the last section is the one in force.
  auto last = [&lines](const std::string& label) {
    // Counts down to index 0 without wrapping the unsigned index. The whole line must equal the
    // label, so "InitK:" does not match "InitKS:". lines.size() stands for not found, which is
    // what the callers compare with.
    for (size_t i = lines.size(); i-- > 0;)
      if (lines[i] == label) return i;
    return lines.size();
  };
  bool found = false;
  if (const size_t k = last("InitK:"); k < lines.size()) {
    model.initialStiffness = SquareMatrix(RowsAfter(lines, k));
    model.stiffnessAvailable = 1;
    found = true;
    const size_t omega = last("Frequency:");
    const size_t periods = last("Period:");
    // Frequencies count only when they stand below the last stiffness. With "InitK:" at index 40
    // and the last "Frequency:" at 25, they belong to an earlier stiffness, and the model's omega
    // and periods stay as they were. The periods must follow the frequencies for the same reason.
    if (omega > k && omega < lines.size()) {
      model.omega = Column(RowsAfter(lines, omega));
      model.frequencyCount = model.omega.Size();
      if (periods > omega && periods < lines.size())
        model.periods = Column(RowsAfter(lines, periods));
    }
  }
  // Looked up independently of "InitK:": either section alone makes the result true, and both are
  // taken when both are there.
  if (const size_t keq = last("Equivalent K:"); keq < lines.size()) {
    model.equivalentStiffness = SquareMatrix(RowsAfter(lines, keq));
    model.equivalentStiffnessDefined = 1;
    found = true;
  }
  return found;
}

bool StructuralParameterFile::AppendMatrix(const std::string& label, const Matrix& m) {
  return Append(FormatMatrix(label, m));
}

bool StructuralParameterFile::AppendValues(const std::string& label, const Vector& v) {
  return Append(FormatValues(label, v));
}

bool StructuralParameterFile::Append(const std::string& text) {
  return Write(TextFile::Mode::Append, text);
}

// The label runs straight into the first element, so a label without a line break shares its line
// with the first row. Each element, the last included, is followed by a tab; RowsAfter splits at
// any whitespace and does not mind.
std::string StructuralParameterFile::FormatMatrix(const std::string& label, const Matrix& m) {
  std::string text = label;
  for (int i = 0; i < m.Rows(); ++i) {
    for (int j = 0; j < m.Cols(); ++j) {
      NumberFormat::AppendFixed(text, m[i][j]);
      text += '\t';
    }
    text += '\n';
  }
  return text;
}

std::string StructuralParameterFile::FormatValues(const std::string& label, const Vector& v) {
  std::string text = label;
  for (int i = 0; i < v.Size(); ++i) {
    NumberFormat::AppendFixed(text, v[i]);
    text += "\t\n";
  }
  return text;
}

bool StructuralParameterFile::Write(TextFile::Mode mode, const std::string& text) {
  const FileFailure failure = TextFile::Write(path_, mode, text);
  // Set only on failure and not reset by a later success, so LastError means something only right
  // after a call returned false.
  if (failure) lastError_ = failure.error;
  return !failure;
}

// Needs the stiffness sum and pattern count of a finished evaluation. The stiffness is stored
// before anything is written, so it stays available when the file fails; the damping is then not
// derived, since omega was not updated.
void DeriveStructuralParameters(ProjectModel& model, Operator& op) {
  model.initialStiffness =
      StructuralParameters::AverageStiffness(model.stiffnessSum, model.patternCount);
  model.stiffnessAvailable = 1;
  if (DeriveFrequencies(model, op) && model.dampingType == 0) DeriveRayleighDamping(model, op);
}

bool DeriveFrequencies(ProjectModel& model, Operator& op) {
  const StructuralParameters sp =
      StructuralParameters::Frequencies(model.massMatrix, model.initialStiffness);
  using F = StructuralParameterFile;
  // Built as one text for a single Append, so a failure does not leave the file with half of the
  // sections.
  const std::string sections =
      F::FormatMatrix("Mass:\n", model.massMatrix) + F::FormatMatrix("MassD:\n", sp.massD) +
      F::FormatMatrix("InitK:\n", model.initialStiffness) + F::FormatMatrix("InitKD:", sp.KD) +
      F::FormatMatrix("InitKDS:\n", sp.KDS) + F::FormatMatrix("InitKSD:\n", sp.KSD) +
      F::FormatMatrix("InitKS:\n", sp.KS) + F::FormatMatrix("IMK:\n", sp.IMK) +
      F::FormatValues("D:\n", sp.eigenvalues) + F::FormatValues("Frequency:\n", sp.omega) +
      F::FormatValues("Period:\n", sp.periods);
  StructuralParameterFile file(model.projectFolder);
  if (!file.Append(sections)) {
    ReportFileError(op, file.Path(), file.LastError());
    return false;
  }
  // Having no frequencies is reported but is not a failure here: the sections are written, the
  // model is updated and the result is true. DeriveRayleighDamping then judges by omega whether it
  // can go on.
  if (!sp.noFrequencies.empty())
    op.AppendStatus("Frequencies could not be derived: " + sp.noFrequencies);
  model.omega = sp.omega;
  model.periods = sp.periods;
  model.frequencyCount = sp.omega.Size();
  return true;
}

void DeriveRayleighDamping(ProjectModel& model, Operator& op) {
  // An empty text means the frequencies can be used. The empty matrix below only fills the other
  // branch and is never stored.
  std::string problem = StructuralParameters::RayleighProblem(model.omega);
  const Matrix damping = problem.empty()
                             ? StructuralParameters::RayleighDamping(
                                   model.massMatrix, model.initialStiffness, model.omega,
                                   model.dampingRatio1, model.dampingRatio2)
                             : Matrix();
  // Usable frequencies can still give a damping that is not finite, so the finished matrix is
  // tested as well and takes the same failure path.
  if (problem.empty() && !AllFinite(damping))
    problem = "the Rayleigh coefficients are not finite numbers";
  if (!problem.empty()) {
    // A test would run undamped, or with non-numbers, without a word: it is refused at Start.
    model.damping = Matrix(model.dofCount, model.dofCount, 0.0);
    // The cleared flag and the reason belong together: StartChecks::Matrices refuses on the flag
    // and quotes the reason. Success sets the flag and clears the reason, so an old failure does
    // not linger.
    model.dampingDefined = 0;
    model.rayleighFailure = problem;
    op.AppendStatus("Rayleigh damping could not be derived: " + problem);
    return;
  }
  model.damping = damping;
  model.dampingDefined = 1;
  model.rayleighFailure.clear();
  StructuralParameterFile file(model.projectFolder);
  if (!file.AppendMatrix("Damping:\n", model.damping)) op.ShowMessage(RunFiles::kParametersMissing);
}
