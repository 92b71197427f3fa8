#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "execution/RunJournal.h"
#include "tests/support/TempFolder.h"

// Copies a bundled example into a test's folder; the path of its project file.
inline std::filesystem::path CopyExample(const TempFolder& folder, const std::string& name) {
  namespace fs = std::filesystem;
  fs::copy(fs::path(QUELVRA_EXAMPLES) / name, folder.Path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return folder.Path() / (name + ".crd");
}

// The received-forces trace is written in the order the answers arrive, which differs between
// two runs against the same controllers: its lines are kept in order per substructure.
inline std::string ByArrivalWithinSubstructure(const std::string& trace) {
  std::map<std::string, std::string> bySub;
  size_t start = 0;
  while (start < trace.size()) {
    const size_t end = std::min(trace.find('\n', start), trace.size() - 1) + 1;
    const std::string line = trace.substr(start, end - start);
    bySub[line.substr(0, line.find('\t'))] += line;
    start = end;
  }
  std::string grouped;
  for (const auto& [sub, lines] : bySub) grouped += lines;
  return grouped;
}

// The files of two runs of the same project that are not the same, byte for byte: missing,
// extra or different. Empty when the coordinator saw the same run.
inline std::vector<std::string> DifferentRunFiles(const std::filesystem::path& expected,
                                                  const std::filesystem::path& actual) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files[2];
  for (int run = 0; run < 2; ++run)
    for (const auto& entry : fs::directory_iterator(run == 0 ? expected : actual))
      // The run record holds the clock times of the run, never the same twice; the checkpoint
      // measures the other files and differs where they do.
      if (entry.is_regular_file() && entry.path().filename() != RunJournal::kFileName &&
          !entry.path().filename().string().starts_with("Checkpoint"))
        files[run][entry.path().filename().string()] = ReadBytes(entry.path().string());
  std::vector<std::string> different;
  for (const auto& [name, bytes] : files[0]) {
    const auto other = files[1].find(name);
    const bool same = other != files[1].end() &&
                      (name == "ReceiveForce.txt" ? ByArrivalWithinSubstructure(other->second) ==
                                                        ByArrivalWithinSubstructure(bytes)
                                                  : other->second == bytes);
    if (!same) different.push_back(name);
  }
  for (const auto& [name, bytes] : files[1])
    if (!files[0].count(name)) different.push_back(name);
  return different;
}
