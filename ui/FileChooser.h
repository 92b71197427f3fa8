#pragma once

#include <optional>
#include <string>
#include <vector>

// The standard choosers, behind an interface so tests can answer them. Paths are UTF-8;
// nothing is returned when the operator cancels.
class FileChooser {
 public:
  virtual ~FileChooser() = default;

  // A file to open. Filters in the form "TXT (*.txt)", the first one preselected.
  virtual std::optional<std::string> OpenFile(const std::vector<std::string>& filters,
                                              const std::string& startFolder) = 0;

  // A file to write, suggested by `startPath`; the chooser asks before replacing one.
  virtual std::optional<std::string> SaveFile(const std::vector<std::string>& filters,
                                              const std::string& startPath) = 0;

  // A folder, with the chooser's title.
  virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                  const std::string& startFolder = {}) = 0;
};
