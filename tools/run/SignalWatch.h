#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP turned into a signal on the event loop's thread (through a pipe the
// handler writes to), so the runner can tell the rigs before it ends. One watch per process.
class SignalWatch : public QObject {
  Q_OBJECT
 public:
  explicit SignalWatch(QObject* parent = nullptr);
  ~SignalWatch() override;

 signals:
  void received(int signalNumber);

 private:
  void Read();

  std::unique_ptr<QSocketNotifier> notifier_;
};
