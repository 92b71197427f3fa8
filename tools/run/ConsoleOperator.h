#pragma once

#include <map>
#include <string>
#include <vector>

#include "ProgressBar.h"
#include "project/Operator.h"

// The runner's operator: status lines on standard output, message-box texts on standard error,
// questions answered "No" (nothing is saved or overwritten without a person). A message box that
// comes once per exchange (a missing trace file) would flood the terminal: each text is shown a
// few times, then counted.
class ConsoleOperator : public Operator {
 public:
  explicit ConsoleOperator(ProgressBar& progress) : progress_(progress) {}

  void AppendStatus(const std::string& line) override;
  void ShowMessage(const std::string& text, Icon icon = Icon::None) override;
  bool Ask(const std::string& question, Answer preset) override;

  static constexpr int kRepeatsShown = 3;

  // Everything said, in order, for the report; repeats are kept as shown.
  const std::vector<std::string>& StatusLines() const { return statusLines_; }
  const std::vector<std::string>& Messages() const { return messages_; }

 private:
  ProgressBar& progress_;
  std::map<std::string, int> shown_;
  std::vector<std::string> statusLines_;
  std::vector<std::string> messages_;
};
