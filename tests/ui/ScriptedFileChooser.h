/*
 * Stands in for the file and folder choosers in tests: a call records its arguments first, then
 * takes the front entry of the answer queue, so a test fills the queue beforehand and checks the
 * requests afterwards.
 */
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/FileChooser.h"

// Answers the choosers from a script, in order, and remembers what was asked. An exhausted
// script answers like a cancelled chooser.
class ScriptedFileChooser : public FileChooser {
 public:
  struct Request {
    std::vector<std::string> filters;
    std::string title;
    std::string startFolder;
  };

  std::optional<std::string> OpenFile(const std::vector<std::string>& filters,
                                      const std::string& startFolder) override {
    requests.push_back({filters, {}, startFolder});
    return Next();
  }
  std::optional<std::string> SaveFile(const std::vector<std::string>& filters,
                                      const std::string& startPath) override {
    requests.push_back({filters, {}, startPath});
    return Next();
  }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& startFolder = {}) override {
    requests.push_back({{}, title, startFolder});
    return Next();
  }

  // A std::nullopt entry scripts one cancel and uses up its place in the queue.
  std::deque<std::optional<std::string>> answers;
  std::vector<Request> requests;

 private:
  std::optional<std::string> Next() {
    // front() on an empty deque is undefined, so the exhausted script is caught first.
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
};
