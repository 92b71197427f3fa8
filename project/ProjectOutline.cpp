/*
 * Scans a project file line by line, keeping the previous line as the keyword, so a value is
 * recognised by the line above it. Reading stops at the steps, so an algorithm named after them is
 * not seen.
 */
#include "ProjectOutline.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "Variant.h"

ProjectOutline ProjectOutline::Read(const std::string& path) {
  ProjectOutline outline;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    outline.error = errno;
    return outline;
  }
  std::string line, keyword;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) outline.boundary = line == Variant::Zivudideduz().signature;
    first = false;
    if (keyword == "*IntergrationAlgorithm") {
      // "Explicit,NAME,parameters"
      const size_t comma = line.find(',');
      // Without a second comma the count stays huge and substr takes the rest.
      // "Explicit,Newmarkbeita,0.5" gives 21 - 8 - 1 = 12 characters.
      if (comma != std::string::npos)
        outline.algorithm = line.substr(comma + 1, line.find(',', comma + 1) - comma - 1);
    } else if (keyword == "*Steps") {
      outline.steps = std::atoi(line.c_str());
      break;
    }
    keyword = line;
  }
  return outline;
}
