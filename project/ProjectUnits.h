#pragma once

#include <string>

class Operator;
class ProjectModel;

// The units the lab works in, kept in NAME.units beside the project file. They are only
// printed (axes, table headers, the report); no value is converted. A unit not set is not
// printed, so a project without the file shows what it always did.
struct ProjectUnits {
  std::string length, force, mass, time;

  bool Any() const;
  bool operator==(const ProjectUnits&) const = default;
  // The units of the quantities the program shows; empty where their parts are not set. Time is
  // read as seconds while no time unit is set, as the interval always was.
  std::string Time() const;
  std::string Velocity() const;      // length/time
  std::string Acceleration() const;  // length/time^2
  std::string Stiffness() const;     // force/length
  // " (unit)" after a label, or nothing for no unit.
  static std::string After(const std::string& unit);

  // Reads the model's NAME.units into model.units (none without the file); a file that cannot
  // be read leaves no units and is told to `op`.
  static void Load(ProjectModel& model, Operator& op);
  // Writes model.units to NAME.units; no unit set removes the file.
  static void Save(const ProjectModel& model, Operator& op);

  static std::string Read(const std::string& path, ProjectUnits& units);
  static std::string Write(const std::string& path, const ProjectUnits& units);
};
