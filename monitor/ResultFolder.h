#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RunSeries;

// The result files of a hybrid test in a folder, read back into a series: one point per step,
// the step's last exchange (what the engine's snapshots hold), whichever program wrote them. A
// folder still being written is read up to the last whole row that every file holds.
class ResultFolder {
 public:
  // An empty text when the series holds the folder's test, otherwise what is wrong with it.
  static std::string Read(const std::string& folder, RunSeries& series);
  // Sizes and times of the files, so a view can re-read only when they changed.
  static uintmax_t Signature(const std::string& folder);
  // The files a series is read from, in their order.
  static const std::vector<std::string>& FileNames();
};
