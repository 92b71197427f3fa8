/*
 * Keeps the chosen axes by 1-based substructure number and moves them to and from a sidecar file.
 * Read and Choose store an axis without knowing the DOFs; For checks it against the controlled
 * ones at every lookup and falls back to the default. ForLoop connects this to the plots, taking
 * the controlled DOFs from the test outline and shifting the 0-based indices by one.
 */
#include "LoopChoices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "execution/RunSnapshot.h"
#include "project/SidecarFile.h"

LoopAxis LoopChoices::For(int sub, const std::vector<int>& dofs, int dof) const {
  const auto chosen = chosen_.find(sub);
  const auto controls = [&dofs](int d) {
    return std::find(dofs.begin(), dofs.end(), d) != dofs.end();
  };
  // A minus of 0 means a plain displacement, so only dof has to be controlled; for d3 - d1 both 3
  // and 1 must be.
  if (chosen != chosen_.end() && controls(chosen->second.dof) &&
      (chosen->second.minus == 0 || controls(chosen->second.minus)))
    return chosen->second;
  return LoopAxis::Default(dofs, dof);
}

LoopAxis LoopChoices::ForLoop(const TestOutline& outline, int sub, int dof) const {
  return For(sub + 1, ControlledDofs(outline, sub), dof + 1);
}

std::vector<int> LoopChoices::ControlledDofs(const TestOutline& outline, int sub) {
  std::vector<int> dofs;
  if (sub < 0 || sub >= static_cast<int>(outline.controls.size())) return dofs;
  for (size_t i = 0; i < outline.controls[sub].size(); ++i)
    if (outline.controls[sub][i]) dofs.push_back(static_cast<int>(i) + 1);
  return dofs;
}

void LoopChoices::Choose(int sub, const LoopAxis& axis) { chosen_[sub] = axis; }

std::string LoopChoices::Read(const std::string& path, LoopChoices& choices) {
  // Cleared first, so a failed read does not leave earlier choices in place.
  choices = LoopChoices();
  std::vector<SidecarFile::Entry> entries;
  if (std::string error = SidecarFile::Read(path, entries); !error.empty()) return error;
  for (const SidecarFile::Entry& entry : entries) {
    int sub = 0, used = 0;
    const std::optional<LoopAxis> axis = LoopAxis::Parse(entry.value);
    // sscanf returns 1 once the number is read, even when ".x" is missing; used then stays 0 and
    // the length comparison refuses a key such as "Sub-2".
    if (std::sscanf(entry.key.c_str(), "Sub-%d.x%n", &sub, &used) != 1 ||
        used != static_cast<int>(entry.key.size()) || sub < 1 || !axis) {
      choices = LoopChoices();
      return std::filesystem::path(path).filename().string() + " line " +
             std::to_string(entry.line) + ": \"" + entry.key + " = " + entry.value +
             "\" is not Sub-k.x = dI or dI - dJ";
    }
    choices.Choose(sub, *axis);
  }
  return {};
}

std::string LoopChoices::PathFor(const ProjectModel& model) {
  return SidecarFile::PathFor(model, "monitor");
}

std::string LoopChoices::Write(const std::string& path, const LoopChoices& choices) {
  std::vector<SidecarFile::Entry> entries;
  for (const auto& [sub, axis] : choices.chosen_)
    entries.push_back({"Sub-" + std::to_string(sub) + ".x", axis.Name()});
  return SidecarFile::Write(
      path,
      "What each substructure's hysteresis loop is drawn against in the "
      "Monitor:\na DOF's displacement (d2) or the difference of two (d2 - d1).",
      entries);
}
