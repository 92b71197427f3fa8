/*
 * Opens the chooser in the process's working directory and passes its answer on unchanged.
 */
#include "ChooseProjectFile.h"

#include <filesystem>

#include "FileChooser.h"

std::optional<std::string> ChooseProjectFile(FileChooser& chooser) {
  // With an error code, a failed directory lookup gives an empty start path instead of an
  // exception.
  std::error_code error;
  const std::string start = std::filesystem::current_path(error).string();
  return chooser.OpenFile({"Quelvra-CRD (*.crd)", "All Files (*)"}, start);
}
