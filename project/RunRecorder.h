#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TextFile.h"

// The result and trace rows of a run on their way to the files. A row that cannot be written is
// kept, and so is every later row of the same file, so a file never skips a row; Retry writes
// them in their order. While rows are kept the engine sends no further targets.
class RunRecorder {
 public:
  // Called for every failed write with the number of failed writes of that file in this run.
  using FailureHandler = std::function<void(const FileFailure& failure, int failures)>;

  // Appends `row` to the existing file, or keeps a copy of it.
  void Append(const std::string& path, std::string_view row);
  // Creates the file afresh with `header`, or keeps that for later like a row.
  void Create(const std::string& path, std::string_view header);

  // Writes the kept rows in order; a file whose row fails again keeps that row and the rest of
  // its rows. True when nothing is kept any more.
  bool Retry();
  // A new run: nothing kept, no failures counted.
  void Clear();

  bool Pending() const { return !kept_.empty(); }
  int KeptRows() const { return static_cast<int>(kept_.size()); }
  // The failure of the first kept row.
  const FileFailure& FirstFailure() const { return kept_.front().failure; }
  // Failed writes of the file in this run.
  int FailuresOf(const std::string& path) const;
  // The bytes written to the file in this run, its header included when it was created in it:
  // what the file grew by, known without asking the file system.
  uintmax_t Written(const std::string& path) const;

  void SetFailureHandler(FailureHandler handler) { failed_ = std::move(handler); }

 private:
  struct Kept {
    TextFile::Mode mode;
    std::string text;
    FileFailure failure;
  };
  void Write(const std::string& path, TextFile::Mode mode, std::string_view text);
  bool Holds(const std::string& path) const;
  void Failed(const FileFailure& failure);
  void Wrote(const std::string& path, TextFile::Mode mode, std::string_view text);

  std::vector<Kept> kept_;
  std::vector<std::pair<std::string, int>> failures_;  // failed writes per file in this run
  std::unordered_map<std::string, uintmax_t> written_;
  FailureHandler failed_;
};
