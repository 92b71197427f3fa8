#pragma once

#include <string>

class ProjectModel;

// The DOFs each substructure controls, kept beside the project file in NAME.assign
// (`sub.1 = 1, 2`), so a reopened project drives its rigs as they were assigned. The project
// file's format never changes for it.
class ControlAssignment {
 public:
  static constexpr const char* kExtension = "assign";

  // Reads NAME.assign into the model's control DOFs. An assignment that does not fit the model
  // (a substructure or DOF beyond its counts, a substructure without DOFs, a line that is not a
  // list of DOF numbers) is not applied at all: the masks stay empty and the reason is kept in
  // model.assignmentUnfit for the caller to tell. A missing file assigns nothing.
  static void Load(ProjectModel& model);
  // Writes every substructure's DOFs as the model holds them; a model where no substructure
  // controls any DOF removes the file, and a project without its file writes none. Returns an empty
  // text when written, otherwise the file and the system's reason.
  static std::string Save(const ProjectModel& model);
};
