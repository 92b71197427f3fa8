#include "StructuralParameterFile.h"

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

bool StructuralParameterFile::AppendMatrix(const std::string& label, const Matrix& m) {
  return Append(FormatMatrix(label, m));
}

bool StructuralParameterFile::AppendValues(const std::string& label, const Vector& v) {
  return Append(FormatValues(label, v));
}

bool StructuralParameterFile::Append(const std::string& text) {
  return Write(TextFile::Mode::Append, text);
}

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
  if (failure) lastError_ = failure.error;
  return !failure;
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
  if (!sp.noFrequencies.empty())
    op.AppendStatus("Frequencies could not be derived: " + sp.noFrequencies);
  model.omega = sp.omega;
  model.periods = sp.periods;
  model.frequencyCount = sp.omega.Size();
  return true;
}

void DeriveRayleighDamping(ProjectModel& model, Operator& op) {
  std::string problem = StructuralParameters::RayleighProblem(model.omega);
  const Matrix damping =
      problem.empty() ? StructuralParameters::RayleighDamping(model.massMatrix,
                                                              model.initialStiffness, model.omega,
                                                              model.dampingRatio1,
                                                              model.dampingRatio2)
                      : Matrix();
  if (problem.empty() && !AllFinite(damping))
    problem = "the Rayleigh coefficients are not finite numbers";
  if (!problem.empty()) {
    // A test would run undamped, or with non-numbers, without a word: it is refused at Start.
    model.damping = Matrix(model.dofCount, model.dofCount, 0.0);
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
