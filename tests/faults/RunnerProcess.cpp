/*
 * Drives a run process and its controllers from a test, following the run by its standard output
 * and by the growth of its files. AwaitOutput gathers the output in out_, which is not cleared, so
 * a text seen once satisfies later waits for it at once. Port comes first, since WithPort needs
 * its result to build the controllers' command lines.
 */
#include "RunnerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>
#include <fstream>

// A file that cannot be opened counts 0 lines, so AwaitLines can start before it exists. A last
// line without a line break is counted too.
int LineCount(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

QStringList WithPort(const QStringList& command, int port) {
  QStringList arguments;
  for (const QString& argument : command)
    arguments << (argument == "P" ? QString::number(port) : argument);
  return arguments;
}

RunnerProcess::RunnerProcess(const std::filesystem::path& folder, const QStringList& command)
    : folder_(folder) {
  process_.setWorkingDirectory(QString::fromStdString(folder.string()));
  process_.setStandardErrorFile(QProcess::nullDevice());
  process_.start(command.first(), command.mid(1));
}

// The runner goes first; each controller then has 3 seconds to end by itself before it is killed.
RunnerProcess::~RunnerProcess() {
  if (Running()) Kill();
  for (auto& controller : controllers_) {
    if (!controller->waitForFinished(3000)) {
      controller->kill();
      controller->waitForFinished(kLimitMs);
    }
  }
}

bool RunnerProcess::AwaitOutput(const std::string& text) {
  QDeadlineTimer deadline(kLimitMs);
  while (out_.find(text) == std::string::npos) {
    // A wait of one second without output is no failure while the process runs; only its end or
    // the deadline gives up.
    if (deadline.hasExpired() || (!process_.waitForReadyRead(1000) && !Running())) return false;
    out_ += process_.readAllStandardOutput().toStdString();
  }
  return true;
}

int RunnerProcess::Port() {
  if (!AwaitOutput(" substructure controller(s)")) return -1;
  // Matching waits for the later text, since a port number read from a partial output could lack
  // digits.
  const QRegularExpressionMatch match =
      QRegularExpression("Listening on port (\\d+)").match(QString::fromStdString(out_));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void RunnerProcess::Launch(const QStringList& command) {
  controllers_.push_back(std::make_unique<QProcess>());
  controllers_.back()->setStandardOutputFile(QProcess::nullDevice());
  controllers_.back()->start(command.first(), command.mid(1));
}

bool RunnerProcess::AddController(const QStringList& command) {
  Launch(command);
  // Rejoined controllers are counted here too, so all additions must come before the first rejoin:
  // after two additions and a rejoin this would wait for Sub-4.
  return AwaitNumbered(static_cast<int>(controllers_.size()));
}

bool RunnerProcess::AwaitNumbered(int number) {
  // "Sub-%d,%s(%d) come in" once it is numbered.
  return AwaitOutput("Sub-" + std::to_string(number) + ",");
}

bool RunnerProcess::RejoinController(const QStringList& command, int number) {
  Launch(command);
  return AwaitRejoin(number);
}

bool RunnerProcess::AwaitRejoin(int number) {
  return AwaitOutput("Sub-" + std::to_string(number) + " rejoined from ");
}

bool RunnerProcess::AwaitLines(const std::string& file, int lines) {
  QDeadlineTimer deadline(kLimitMs);
  while (LineCount(folder_ / file) < lines) {
    if (deadline.hasExpired() || !Running()) return false;
    QThread::usleep(200);
  }
  return true;
}

bool RunnerProcess::Kill() {
  process_.kill();
  return process_.waitForFinished(kLimitMs) && process_.exitStatus() == QProcess::CrashExit;
}

int RunnerProcess::Finish() {
  // It may have ended while the test's event loop ran, and a wait for an ended process fails.
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kLimitMs)) return -1;
  // Output that no wait has read yet is collected here, so that Out() holds the last lines too.
  out_ += process_.readAllStandardOutput().toStdString();
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

bool RunnerProcess::ControllersEnded() {
  for (auto& controller : controllers_)
    if (!controller->waitForFinished(kLimitMs)) return false;
  return true;
}
