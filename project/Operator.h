#pragma once

#include <string>

struct FileFailure;

// The person at the console: status lines, message boxes and yes/no questions. The programs show
// widgets, the runner prints, tests record.
class Operator {
 public:
  enum class Icon { None, Warning, Information };
  // The answer a question gives when the operator only confirms it (Return, or Space on the
  // button with the focus): No wherever Yes discards or overwrites something.
  enum class Answer { No, Yes };
  enum class Reply { Yes, No, Cancel };
  virtual ~Operator() = default;
  virtual void AppendStatus(const std::string& line) = 0;
  virtual void ShowMessage(const std::string& text, Icon icon = Icon::None) = 0;
  virtual bool Ask(const std::string& question, Answer preset) = 0;
  // A question whose Cancel abandons the command that asked. Where the operator cannot cancel,
  // it is the Yes/No question.
  virtual Reply AskOrCancel(const std::string& question, Answer preset) {
    return Ask(question, preset) ? Reply::Yes : Reply::No;
  }
};

// The report of a failed file operation: names the file and the system's reason.
void ReportFileError(Operator& op, const std::string& path, int error);
void ReportFileError(Operator& op, const FileFailure& failure);
