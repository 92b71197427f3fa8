#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The main window's status box. A burst of lines (the boundary program writes four per
// exchange) is shown in one repaint at most every kRepaintMs, so showing them does not slow the
// exchanges; a single line after a quiet spell shows at once. The box keeps the last kKeptLines
// lines. Every line also goes, with the time it came, to "StatusLog.txt" in the project folder,
// written with the repaint that shows it.
class StatusBox : public QPlainTextEdit {
 public:
  static constexpr int kRepaintMs = 250;
  static constexpr size_t kKeptLines = 1000;
  static constexpr const char* kLogName = "StatusLog.txt";

  explicit StatusBox(QWidget* parent = nullptr);
  ~StatusBox() override;

  void Append(const std::string& line);
  // Empties the box; lines not yet shown are still logged.
  void Clear();
  // The log of a project: lines from now on are appended to "StatusLog.txt" in that folder
  // (made with the first line). An empty folder logs nothing.
  void SetLogFolder(const std::string& folder);
  // Shows and logs the lines that wait for the next repaint now.
  void ShowPending();

 private:
  void Stamp(const std::string& line);
  void WriteLog();

  std::vector<std::string> pending_;
  std::string pendingLog_;
  QTimer repaint_;
  QElapsedTimer sinceShown_;
  std::filesystem::path log_;
  // The date and time to the second of the last line, formatted once per second.
  std::time_t stampSecond_ = 0;
  char stamp_[32] = {};
};
