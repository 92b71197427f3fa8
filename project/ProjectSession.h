#pragma once

#include <string>

#include "Operator.h"
#include "ProjectModel.h"
#include "Variant.h"

// Choosing, creating and saving projects, without the dialogs that ask for the names.

// A project name is one folder name: not empty, not "." or "..", no path separator, and not
// ".crd" alone.
bool IsProjectName(const std::string& name);

// Makes the folder location/name and the empty project file name.crd in it, then makes that
// folder the project and the current directory. Fails (returning false, the model unchanged) when
// the name is no project name, the folder exists or cannot be made, or the file cannot be made; a
// folder made before the file failed stays. Status flags are the caller's business: Save as keeps
// them.
bool CreateProject(ProjectModel& model, const std::string& name, const std::string& location);

// The project used when the operator chooses none: the folder "DefaultProject" in
// startDirectory, made if missing, without a project file; fromFile and every status flag 0.
void SetUpDefaultProject(ProjectModel& model, const std::string& startDirectory);

// A project file chosen to open: its name without extension and its folder become the project,
// the folder the current directory, fromFile 1. The file read is then always name.crd.
void SelectProjectFile(ProjectModel& model, const std::string& chosenPath);

// Opens the project of a chosen file: the model starts from a new project's state and is
// filled from the file, the project and current directory become the file's (SelectProjectFile).
// When the open is abandoned (a record the file names cannot be read) the model, its project
// and the current directory stay as they were and false is returned. A chosen file whose name is
// no project name (".crd") gets "Invalid project name or file ". A bad file throws FatalError.
bool OpenProject(ProjectModel& model, const std::string& chosenPath, const Variant& variant,
                 Operator& op);

// Save as: a ground-motion record named relative to the project folder goes with the project,
// copied from fromFolder into the new project folder, so that the new project opens with its
// record. A copy that fails is reported as a failed file operation.
void CopyRecordIntoProject(const ProjectModel& model, const std::string& fromFolder, Operator& op);

// The save prompt: on "Yes" the project file is written.
void AskSave(const ProjectModel& model, const Variant& variant, Operator& op);

// The save prompt on leaving the program, which also offers Cancel. Returns false when the
// operator cancels: nothing is written and the program stays open.
bool AskSaveBeforeExit(const ProjectModel& model, const Variant& variant, Operator& op);
