#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A pelvaro-run process in a project folder and the subsim controllers it serves, started in the
// order they are to be numbered. Every wait is bounded.
class RunnerProcess {
 public:
  static constexpr int kLimitMs = 180000;

  // command: the program and its arguments, perhaps behind `ip netns exec`.
  RunnerProcess(const std::filesystem::path& folder, const QStringList& command);
  ~RunnerProcess();

  // The port it listens on, once it says so; -1 when it does not.
  int Port();
  // Starts a controller and waits until the runner has numbered it.
  bool AddController(const QStringList& command);
  // Waits until the runner has given a controller number `number`.
  bool AwaitNumbered(int number);
  // Starts a controller in place of lost Sub-number and waits until it has rejoined.
  bool RejoinController(const QStringList& command, int number);
  // Waits until lost Sub-number has taken its number back.
  bool AwaitRejoin(int number);
  // Waits until a file of the project folder has at least `lines` lines while the run goes on.
  bool AwaitLines(const std::string& file, int lines);
  bool Running() const { return process_.state() == QProcess::Running; }
  qint64 Pid() const { return process_.processId(); }
  // SIGKILL, as a crash would end it; whether the signal ended it.
  bool Kill();
  // Exit status, or -1 when it did not end in time or crashed.
  int Finish();
  bool ControllersEnded();
  // The controller started k-th (0-based).
  QProcess& Controller(size_t k) { return *controllers_.at(k); }
  const std::string& Out() const { return out_; }

 private:
  bool AwaitOutput(const std::string& text);
  void Launch(const QStringList& command);

  std::filesystem::path folder_;
  QProcess process_;
  std::string out_;
  std::vector<std::unique_ptr<QProcess>> controllers_;
};

int LineCount(const std::filesystem::path& file);

// A controller's command line with the coordinator's port in place of every "P".
QStringList WithPort(const QStringList& command, int port);
