/*
 * Carries the substructures' control DOFs between the model and a text file beside the project. On
 * loading, the entries are parsed and checked against the model's counts into separate masks, and
 * the model receives them only when every entry fits; otherwise it receives a reason. Saving turns
 * the model's assignment back into lists in the same form that loading parses.
 */
#include "ControlAssignment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "ProjectFile.h"
#include "ProjectModel.h"
#include "SidecarFile.h"

namespace {

constexpr const char* kKeyPrefix = "sub.";

// A whole positive number, nothing around it.
int Number(const std::string& text) {
  // Returns 0 for text that is no such number, which callers can tell apart because substructures
  // and DOFs count from 1; signs and blanks are refused too, while "007" gives 7.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  // strtol reports overflow through errno and never resets it, so it is cleared first; the cap at
  // 1000000 keeps the cast to int in range.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return errno == ERANGE || value > 1000000 ? 0 : static_cast<int>(value);
}

// Why the entries do not fit the model; empty when they do, and then `masks` holds them.
std::string Fit(const ProjectModel& model, const std::vector<SidecarFile::Entry>& entries,
                std::vector<IndexVector>& masks) {
  const std::string name = model.projectName + "." + ControlAssignment::kExtension;
  const int n = model.dofCount;
  const int s = model.subCount;
  masks.assign(static_cast<size_t>(s > 0 ? s : 0), IndexVector(n > 0 ? n : 0, 0));
  for (const SidecarFile::Entry& entry : entries) {
    const std::string where = name + " line " + std::to_string(entry.line) + ": ";
    const int sub = entry.key.rfind(kKeyPrefix, 0) == 0
                        ? Number(entry.key.substr(std::string(kKeyPrefix).size()))
                        : 0;
    if (sub < 1) return where + "unknown setting \"" + entry.key + "\"";
    if (sub > s)
      return where + "Sub-" + std::to_string(sub) + " is beyond the project's " +
             std::to_string(s) + " substructure(s)";
    std::string spaced = entry.value;
    for (char& c : spaced)
      if (c == ',') c = ' ';
    std::istringstream items(spaced);
    int count = 0;
    for (std::string item; items >> item; ++count) {
      const int dof = Number(item);
      if (dof < 1) return where + "\"" + item + "\" is not a DOF number";
      if (dof > n)
        return where + "DOF " + item + " is beyond the model's " + std::to_string(n) + " DOF(s)";
      // Setting a flag makes repeats harmless: "1, 1, 2" marks DOFs 1 and 2 once, and a second
      // entry for the same substructure adds to its mask.
      masks[static_cast<size_t>(sub - 1)](dof) = 1;
    }
    if (count == 0) return where + "Sub-" + std::to_string(sub) + " controls no DOF";
  }
  return {};
}

}  // namespace

void ControlAssignment::Load(ProjectModel& model) {
  model.assignmentUnfit.clear();
  std::vector<SidecarFile::Entry> entries;
  if (const std::string error = SidecarFile::Read(SidecarFile::PathFor(model, kExtension), entries);
      !error.empty()) {
    model.assignmentUnfit = error;
  } else if (!entries.empty()) {
    std::vector<IndexVector> masks;
    model.assignmentUnfit = Fit(model, entries, masks);
    if (model.assignmentUnfit.empty())
      for (int k = 1; k <= static_cast<int>(masks.size()); ++k)
        model.SetControlDofs(k, masks[static_cast<size_t>(k - 1)]);
  }
  if (!model.assignmentUnfit.empty())
    model.assignmentUnfit += "; the control DOFs were not assigned from it";
}

std::string ControlAssignment::Save(const ProjectModel& model) {
  // A project without its file (the default project) has nothing to keep it beside.
  std::error_code error;
  // With the error code, a failing file query counts as no file instead of throwing.
  if (!std::filesystem::is_regular_file(ProjectFilePath(model), error)) return {};
  std::vector<SidecarFile::Entry> entries;
  for (int k = 1; k <= static_cast<int>(model.controlMask.size()); ++k) {
    std::string dofs;
    for (int dof : model.ControlledDofs(k))
      dofs += (dofs.empty() ? "" : ", ") + std::to_string(dof);
    // A substructure without DOFs is left out, since Fit refuses an empty list and with it the
    // whole file.
    if (!dofs.empty()) entries.push_back({kKeyPrefix + std::to_string(k), dofs, 0});
  }
  return SidecarFile::Write(SidecarFile::PathFor(model, kExtension),
                            "Control DOFs of " + model.projectName +
                                ".crd: the DOFs each substructure controller drives.",
                            entries);
}
