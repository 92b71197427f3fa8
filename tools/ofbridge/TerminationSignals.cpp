/*
 * Blocks two signals, then has one detached thread wait for the first and report it once.
 */
#include "TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

TerminationSignals::TerminationSignals(std::function<void(int)> ended) {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGTERM);
  sigaddset(&watched, SIGINT);
  // Blocked before the thread starts, so that it inherits the mask sigwait needs.
  pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  std::thread([watched, ended = std::move(ended)] {
    int number = 0;
    while (sigwait(&watched, &number) != 0) {
    }
    ended(number);
  }).detach();
}
