#pragma once

#include <filesystem>
#include <string>

#include "TextFile.h"
#include "numerics/Matrix.h"
#include "numerics/Vector.h"

class Operator;
class ProjectModel;

// The structural-parameter file of a project folder. The stiffness evaluation's setup creates
// it; the pattern blocks, the derived parameters and every hybrid-test preparation append to it.
class StructuralParameterFile {
 public:
  explicit StructuralParameterFile(const std::string& folder);
  std::string Path() const { return path_.string(); }
  // errno of the last failed operation.
  int LastError() const { return lastError_; }

  // Creates or truncates the file with its "SE Steps:%d" line.
  bool Create(int patternCount);
  // Labels are written as given: they carry their own line break ("InitKD:" carries none).
  // Appending needs an existing file; it is never created here.
  bool AppendMatrix(const std::string& label, const Matrix& m);
  bool AppendValues(const std::string& label, const Vector& v);
  // Appends text built by the formatters below in one open, so a group of sections is written
  // whole or not at all.
  bool Append(const std::string& text);

  // The evaluated stiffness a folder's file holds, into the model, for a report: the last
  // "InitK:" with its "Frequency:" and "Period:", or the last "Equivalent K:". False when the
  // file holds neither (or cannot be read).
  static bool ReadBack(const std::string& folder, ProjectModel& model);

  // Label, then one line per row of "%f\t" elements.
  static std::string FormatMatrix(const std::string& label, const Matrix& m);
  // Label, then one "%f\t\n" line per value.
  static std::string FormatValues(const std::string& label, const Vector& v);

 private:
  bool Write(TextFile::Mode mode, const std::string& text);

  std::filesystem::path path_;
  int lastError_ = 0;
};

// Initial stiffness, frequencies, periods and (for Rayleigh damping) the damping matrix from the
// evaluated stiffness, stored in the model and appended to the structural-parameter file.
void DeriveStructuralParameters(ProjectModel& model, Operator& op);
// The sections "Mass:" to "Period:" from the model's initial stiffness and masses; omega and
// frequencyCount are stored only once they are written. False (and the file error reported)
// when the file cannot be opened.
bool DeriveFrequencies(ProjectModel& model, Operator& op);
// The Rayleigh damping matrix from the stored frequencies; stored even when its "Damping:"
// section cannot be written.
void DeriveRayleighDamping(ProjectModel& model, Operator& op);
