#pragma once

#include <string>
#include <vector>

#include "project/Operator.h"

// An operator that answers questions with a fixed reply and remembers everything it was shown.
class RecordingOperator : public Operator {
 public:
  struct Message {
    std::string text;
    Icon icon;
    size_t statusLinesBefore;  // how many status lines were shown when it came
  };

  explicit RecordingOperator(bool answer = true) : answer(answer) {}

  void AppendStatus(const std::string& line) override { statusLines.push_back(line); }
  void ShowMessage(const std::string& text, Icon icon = Icon::None) override {
    messages.push_back({text, icon, statusLines.size()});
  }
  bool Ask(const std::string& question, Answer preset) override {
    questions.push_back(question);
    presets.push_back(preset);
    return answer;
  }

  bool answer;
  std::vector<std::string> statusLines;
  std::vector<Message> messages;
  std::vector<std::string> questions;
  // The answer each question offered as its default, in the order asked.
  std::vector<Answer> presets;
};
