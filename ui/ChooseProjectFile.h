#pragma once

#include <optional>
#include <string>

class FileChooser;

// The chooser of a project file to open, starting in the current directory, offering project
// files first and then every file.
std::optional<std::string> ChooseProjectFile(FileChooser& chooser);
