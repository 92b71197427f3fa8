/*
 * Keeps unit labels as plain text and builds compound labels from them. One table ties each file
 * key to its member, so Read and Write share the same names; Load and Save add the model's path
 * and turn a returned error text into a warning. An empty string means no unit in a field and
 * success in a result.
 */
#include "ProjectUnits.h"

#include <filesystem>
#include <vector>

#include "Operator.h"
#include "ProjectModel.h"
#include "SidecarFile.h"

namespace {
constexpr const char* kExtension = "units";

struct Key {
  const char* name;
  std::string ProjectUnits::*unit;
};
constexpr Key kKeys[] = {{"length", &ProjectUnits::length},
                         {"force", &ProjectUnits::force},
                         {"mass", &ProjectUnits::mass},
                         {"time", &ProjectUnits::time}};
}  // namespace

// Tests the time field itself, since Time() falls back to "s" and is never empty.
bool ProjectUnits::Any() const {
  return !length.empty() || !force.empty() || !mass.empty() || !time.empty();
}

std::string ProjectUnits::Time() const { return time.empty() ? "s" : time; }

std::string ProjectUnits::Velocity() const {
  return length.empty() ? std::string() : length + "/" + Time();
}

// Length "mm" with no time unit gives "mm/s^2"; without a length the result is empty even when a
// time unit is set.
std::string ProjectUnits::Acceleration() const {
  return length.empty() ? std::string() : length + "/" + Time() + "^2";
}

std::string ProjectUnits::Stiffness() const {
  return force.empty() || length.empty() ? std::string() : force + "/" + length;
}

std::string ProjectUnits::After(const std::string& unit) {
  return unit.empty() ? std::string() : " (" + unit + ")";
}

std::string ProjectUnits::Read(const std::string& path, ProjectUnits& units) {
  units = ProjectUnits();
  std::vector<SidecarFile::Entry> entries;
  if (std::string error = SidecarFile::Read(path, entries); !error.empty()) return error;
  for (const SidecarFile::Entry& entry : entries) {
    const Key* key = nullptr;
    for (const Key& candidate : kKeys)
      if (entry.key == candidate.name) key = &candidate;
    if (key == nullptr) {
      // Entries before the unknown key are already stored; clearing them keeps a rejected file
      // from leaving half a set.
      units = ProjectUnits();
      return std::filesystem::path(path).filename().string() + " line " +
             std::to_string(entry.line) + ": \"" + entry.key +
             "\" is not a unit (length, force, mass or time)";
    }
    // If entries repeat a key, the later value replaces the earlier one.
    units.*key->unit = entry.value;
  }
  return {};
}

std::string ProjectUnits::Write(const std::string& path, const ProjectUnits& units) {
  std::vector<SidecarFile::Entry> entries;
  for (const Key& key : kKeys)
    if (!(units.*key.unit).empty()) entries.push_back({key.name, units.*key.unit});
  return SidecarFile::Write(path,
                            "Units of the project, printed on the axes, tables and the report.\n"
                            "No value is converted.",
                            entries);
}

// Read clears model.units first, so units held before do not survive a failed load.
void ProjectUnits::Load(ProjectModel& model, Operator& op) {
  if (const std::string error = Read(SidecarFile::PathFor(model, kExtension), model.units);
      !error.empty())
    op.ShowMessage(error + "\nThe units are not shown.", Operator::Icon::Warning);
}

void ProjectUnits::Save(const ProjectModel& model, Operator& op) {
  if (const std::string error = Write(SidecarFile::PathFor(model, kExtension), model.units);
      !error.empty())
    op.ShowMessage("The units were not saved: " + error, Operator::Icon::Warning);
}
