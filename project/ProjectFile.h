#pragma once

#include <optional>
#include <string>

#include "Operator.h"
#include "ProjectModel.h"
#include "Variant.h"
#include "numerics/Vector.h"

// The project file "<projectFolder>/<projectName>.crd": keyword lines, CR LF line ends.

// Replaces the whole content of the existing project file with the model. A missing file is not
// created: the operator is told to create a new project and nothing is written.
void WriteProjectFile(const ProjectModel& model, const Variant& variant, Operator& op);

// Fills the model from its project file without clearing it first. A bad file throws FatalError
// (empty text for the silent ends). Returns false when the ground-motion record named in the file
// could not be read: the failure has been reported to the operator and the open is abandoned
// there, the model filled as far as the file was read.
bool ReadProjectFile(ProjectModel& model, const Variant& variant, Operator& op);
// The model as the project file describes it, for a report of a results folder: nothing is
// written, the ground-motion record is only named, the files beside the project are not read.
// False when the file cannot be read; a bad file throws FatalError.
bool DescribeProjectFile(ProjectModel& model, const Variant& variant, Operator& op);

// Reads a ground-motion record, one value per line (an empty line is 0), and writes its copy
// "GroundMotion.txt" into folder. A file that cannot be read or written is reported and gives
// nothing.
std::optional<Vector> ReadGroundMotionRecord(const std::string& path, const std::string& folder,
                                             Operator& op);

// The path of the model's project file.
std::string ProjectFilePath(const ProjectModel& model);
