#pragma once

#include <string>

// What the first lines of a project file tell before it is read as a whole: which program wrote
// it (its first line), the integration algorithm and the test's steps.
struct ProjectOutline {
  int error = 0;  // errno when the file cannot be read; nothing else is then set
  bool boundary = false;
  std::string algorithm;  // its name, "Newmarkbeita"; empty when the file names none
  int steps = 0;          // 0 when the file names none

  static ProjectOutline Read(const std::string& path);
};
