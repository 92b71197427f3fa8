#include "StructuralParameterFile.h"

#include <cerrno>
#include <cstdio>

#include "Operator.h"
#include "ProjectModel.h"
#include "numerics/StructuralParameters.h"

namespace {
void AppendNumber(std::string& text, double value) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, "%f", value);
  if (length < static_cast<int>(sizeof buffer)) {
    text.append(buffer, static_cast<size_t>(length));
    return;
  }
  // Large magnitudes print every integer digit.
  std::string wide(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(wide.data(), wide.size(), "%f", value);
  text.append(wide.data(), static_cast<size_t>(length));
}
}  // namespace

StructuralParameterFile::StructuralParameterFile(const std::string& folder)
    : path_(std::filesystem::path(folder) / kFileName) {}

bool StructuralParameterFile::Create(int patternCount) {
  char line[32];
  std::snprintf(line, sizeof line, "SE Steps:%d\n", patternCount);
  return Write("w", line, false);
}

bool StructuralParameterFile::AppendMatrix(const std::string& label, const Matrix& m) {
  return Append(FormatMatrix(label, m));
}

bool StructuralParameterFile::AppendValues(const std::string& label, const Vector& v) {
  return Append(FormatValues(label, v));
}

bool StructuralParameterFile::Append(const std::string& text) { return Write("r+", text, true); }

std::string StructuralParameterFile::FormatMatrix(const std::string& label, const Matrix& m) {
  std::string text = label;
  for (int i = 0; i < m.Rows(); ++i) {
    for (int j = 0; j < m.Cols(); ++j) {
      AppendNumber(text, m[i][j]);
      text += '\t';
    }
    text += '\n';
  }
  return text;
}

std::string StructuralParameterFile::FormatValues(const std::string& label, const Vector& v) {
  std::string text = label;
  for (int i = 0; i < v.Size(); ++i) {
    AppendNumber(text, v[i]);
    text += "\t\n";
  }
  return text;
}

bool StructuralParameterFile::Write(const char* mode, const std::string& text, bool toEnd) {
  errno = 0;
  std::FILE* file = std::fopen(path_.c_str(), mode);
  if (!file) {
    lastError_ = errno;
    return false;
  }
  bool ok = !toEnd || std::fseek(file, 0, SEEK_END) == 0;
  ok = ok && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (!ok) lastError_ = errno;
  if (std::fclose(file) != 0 && ok) {
    lastError_ = errno;
    ok = false;
  }
  return ok;
}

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
  model.omega = sp.omega;
  model.periods = sp.periods;
  model.frequencyCount = sp.omega.Size();
  return true;
}

void DeriveRayleighDamping(ProjectModel& model, Operator& op) {
  model.damping = StructuralParameters::RayleighDamping(model.massMatrix, model.initialStiffness,
                                                        model.omega, model.dampingRatio1,
                                                        model.dampingRatio2);
  model.dampingDefined = 1;
  StructuralParameterFile file(model.projectFolder);
  if (!file.AppendMatrix("Damping:\n", model.damping))
    op.ShowMessage("Failed: StructualParameterss.txt does not exit");
}
