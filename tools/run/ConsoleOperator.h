#pragma once

#include "ProgressBar.h"
#include "project/Operator.h"

// The runner's operator: status lines on standard output, message-box texts on standard error,
// questions answered "No" (nothing is saved or overwritten without a person).
class ConsoleOperator : public Operator {
 public:
  explicit ConsoleOperator(ProgressBar& progress) : progress_(progress) {}

  void AppendStatus(const std::string& line) override;
  void ShowMessage(const std::string& text, Icon icon = Icon::None) override;
  bool Ask(const std::string& question) override;

 private:
  ProgressBar& progress_;
};
