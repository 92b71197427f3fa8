#include "StatusBox.h"

#include <QScrollBar>
#include <chrono>
#include <cstdio>

#include "project/TextFile.h"

StatusBox::StatusBox(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  // Lines beyond these are in the log; the widget's cost stays bounded in a long test.
  setMaximumBlockCount(static_cast<int>(kKeptLines));
  repaint_.setSingleShot(true);
  connect(&repaint_, &QTimer::timeout, this, [this] { ShowPending(); });
}

StatusBox::~StatusBox() { WriteLog(); }

void StatusBox::Append(const std::string& line) {
  Stamp(line);
  pending_.push_back(line);
  if (repaint_.isActive()) return;
  if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kRepaintMs)
    ShowPending();
  else
    repaint_.start(static_cast<int>(kRepaintMs - sinceShown_.elapsed()));
}

void StatusBox::ShowPending() {
  repaint_.stop();
  sinceShown_.start();
  WriteLog();
  if (pending_.empty()) return;
  // Lines that the kept ones would push out at once are not laid out at all.
  const size_t first = pending_.size() > kKeptLines ? pending_.size() - kKeptLines : 0;
  std::string text;
  for (size_t k = first; k < pending_.size(); ++k)
    text.append(k > first ? "\n" : "").append(pending_[k]);
  pending_.clear();
  appendPlainText(QString::fromStdString(text));
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void StatusBox::Clear() {
  WriteLog();
  pending_.clear();
  repaint_.stop();
  clear();
}

void StatusBox::SetLogFolder(const std::string& folder) {
  WriteLog();
  log_.clear();
  if (!folder.empty()) log_ = std::filesystem::path(folder) / kLogName;
}

void StatusBox::Stamp(const std::string& line) {
  if (log_.empty()) return;
  const auto now = std::chrono::system_clock::now();
  const std::time_t second = std::chrono::system_clock::to_time_t(now);
  if (second != stampSecond_) {
    std::tm local{};
    localtime_r(&second, &local);
    std::strftime(stamp_, sizeof stamp_, "%Y-%m-%d %H:%M:%S", &local);
    stampSecond_ = second;
  }
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d\t", static_cast<int>(millis));
  pendingLog_.append(stamp_).append(fraction).append(line).append("\n");
}

void StatusBox::WriteLog() {
  if (pendingLog_.empty() || log_.empty()) return;
  // Appended to across sessions; made with its first line, so a folder without status lines
  // gets none.
  std::error_code missing;
  const FileFailure failure = std::filesystem::exists(log_, missing)
                                  ? TextFile::Append(log_, pendingLog_)
                                  : TextFile::Write(log_, TextFile::Mode::CreateNew, pendingLog_);
  pendingLog_.clear();
  if (!failure) return;
  // Said once in the box, not at every line.
  log_.clear();
  Append(std::string("Failed: ") + kLogName + ": " + failure.Reason() +
         "; the status lines are not logged");
}
