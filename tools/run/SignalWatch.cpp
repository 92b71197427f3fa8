#include "SignalWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace {

// Written by the handler, read on the event loop; -1 while no watch exists.
int pipeEnds[2] = {-1, -1};
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signalNumber) {
  const unsigned char number = static_cast<unsigned char>(signalNumber);
  // Only async-signal-safe calls here; a full pipe loses nothing that matters, one is enough.
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
}

}  // namespace

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &SignalWatch::Read);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kWatched) ::sigaction(number, &action, nullptr);
}

SignalWatch::~SignalWatch() {
  for (int number : kWatched) std::signal(number, SIG_DFL);
  notifier_.reset();
  for (int& end : pipeEnds) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void SignalWatch::Read() {
  unsigned char number = 0;
  while (::read(pipeEnds[0], &number, 1) == 1) emit received(number);
}
