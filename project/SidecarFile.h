#pragma once

#include <string>
#include <vector>

class ProjectModel;

// A settings file beside the project file (NAME.limits, NAME.server, ...): `key = value` lines,
// blank lines and lines starting with '#' ignored. Settings the project file cannot hold live
// here, so the project file's format never changes.
class SidecarFile {
 public:
  struct Entry {
    std::string key;
    std::string value;
    int line = 0;  // 1-based line in the file it was read from; 0 for entries made in code
  };

  // The sidecar of the model's project with this extension ("limits" -> folder/NAME.limits).
  static std::string PathFor(const ProjectModel& model, const std::string& extension);

  // Reads every entry in file order (a byte-order mark at its start is skipped); a missing file
  // gives none. Returns an empty text when the file was read, otherwise what is wrong: the
  // system's reason, or the line that is not `key = value` ("NAME.limits line 3: ...").
  static std::string Read(const std::string& path, std::vector<Entry>& entries);

  // Writes the whole file at once: each line of `header` as a '#' comment, then the entries.
  // No entries removes the file, so a project without the settings has no sidecar. Returns an
  // empty text when written, otherwise the file and the system's reason.
  static std::string Write(const std::string& path, const std::string& header,
                           const std::vector<Entry>& entries);
};
