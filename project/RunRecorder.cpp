/*
 * Writes a run's rows straight to their files and queues those that cannot be written. Append and
 * Create both go through Write, which tries the file unless the queue already holds something for
 * that path. Retry walks the queue again; Wrote keeps the byte count per file, and Failed keeps
 * the failure count and passes it to the handler. Queue and counts last until Clear.
 */
#include "RunRecorder.h"

#include <algorithm>

void RunRecorder::Append(const std::string& path, std::string_view row) {
  Write(path, TextFile::Mode::Append, row);
}

void RunRecorder::Create(const std::string& path, std::string_view header) {
  Write(path, TextFile::Mode::Create, header);
}

void RunRecorder::Write(const std::string& path, TextFile::Mode mode, std::string_view text) {
  // Behind a kept row of its file: written after it, never before.
  if (Holds(path)) {
    // No attempt is made here, so the failure carries just the path, and neither the failure count
    // nor the handler is touched.
    kept_.push_back({mode, std::string(text), FileFailure{path}});
    return;
  }
  FileFailure failure = TextFile::Write(path, mode, text);
  if (!failure) return Wrote(path, mode, text);
  Failed(failure);
  kept_.push_back({mode, std::string(text), std::move(failure)});
}

bool RunRecorder::Retry() {
  std::vector<Kept> still;
  std::vector<std::string> blocked;
  for (Kept& kept : kept_) {
    const std::string& name = kept.failure.path;
    // One failure blocks the rest of that file for this pass, while other files go on: with kept
    // rows A1, B1, A2 and file A failing, B1 is written and A1, A2 stay in that order.
    if (std::find(blocked.begin(), blocked.end(), name) == blocked.end()) {
      FileFailure failure = TextFile::Write(name, kept.mode, kept.text);
      if (!failure) {
        Wrote(name, kept.mode, kept.text);
        continue;
      }
      Failed(failure);
      kept.failure = std::move(failure);
      blocked.push_back(name);
    }
    still.push_back(std::move(kept));
  }
  kept_ = std::move(still);
  return kept_.empty();
}

void RunRecorder::Clear() {
  kept_.clear();
  failures_.clear();
  written_.clear();
}

int RunRecorder::FailuresOf(const std::string& path) const {
  for (const auto& [name, failures] : failures_)
    if (name == path) return failures;
  return 0;
}

uintmax_t RunRecorder::Written(const std::string& path) const {
  const auto counted = written_.find(path);
  return counted == written_.end() ? 0 : counted->second;
}

void RunRecorder::Wrote(const std::string& path, TextFile::Mode mode, std::string_view text) {
  uintmax_t& bytes = written_[path];
  // A file created afresh holds only what this run wrote into it.
  bytes = (mode == TextFile::Mode::Append ? bytes : 0) + text.size();
}

bool RunRecorder::Holds(const std::string& path) const {
  return std::any_of(kept_.begin(), kept_.end(),
                     [&](const Kept& kept) { return kept.failure.path == path; });
}

void RunRecorder::Failed(const FileFailure& failure) {
  auto counted = std::find_if(failures_.begin(), failures_.end(),
                              [&](const auto& entry) { return entry.first == failure.path; });
  // The insertion may move the vector's storage, so the search result is replaced by the iterator
  // insert returns.
  if (counted == failures_.end()) counted = failures_.insert(failures_.end(), {failure.path, 0});
  ++counted->second;
  if (failed_) failed_(failure, counted->second);
}
