#pragma once

#include <map>
#include <string>
#include <vector>

#include "LoopAxis.h"

class ProjectModel;
struct TestOutline;

// The axis each substructure's hysteresis loop is drawn against, kept in NAME.monitor beside the
// project file ("Sub-2.x = d2 - d1"). A substructure without an entry, or whose entry names a
// DOF it does not control, has the default.
class LoopChoices {
 public:
  // Substructure `sub` (1-based) on `dofs`, for its loop at `dof`.
  LoopAxis For(int sub, const std::vector<int>& dofs, int dof) const;
  // The loop of substructure `sub` at DOF `dof`, both 0-based as the plots count them.
  LoopAxis ForLoop(const TestOutline& outline, int sub, int dof) const;
  void Choose(int sub, const LoopAxis& axis);
  // The DOFs (1-based, ascending) substructure `sub` (0-based) controls in the outline.
  static std::vector<int> ControlledDofs(const TestOutline& outline, int sub);

  // A missing file gives no choices; otherwise an empty text when read, or the line and what
  // is wrong (no choices then).
  static std::string Read(const std::string& path, LoopChoices& choices);
  static std::string Write(const std::string& path, const LoopChoices& choices);
  // The model's NAME.monitor.
  static std::string PathFor(const ProjectModel& model);

 private:
  std::map<int, LoopAxis> chosen_;
};
