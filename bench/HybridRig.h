#pragma once

#include <QProcess>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "IdealCoordinator.h"
#include "integration/DynamicScheme.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "tests/support/TempFolder.h"

class TestCertificates;
class TestEngine;

// Page faults and preemptions of a thread so far.
struct ThreadUsage {
  long faults = 0;
  long preemptions = 0;
};

// Where one exchange's time went, in seconds, from the engine's timing marks: the targets going
// out, each answer stored, the step message arriving, the step handled.
struct ExchangeTiming {
  double total = 0.0;    // targets out to the next targets out
  double network = 0.0;  // targets out to the last answer stored (loopback, subsim, receive)
  // Last answer stored to the step message on the window thread: that answer's
  // receive trace line, then the way to the step.
  double handOff = 0.0;
  double step = 0.0;  // the step message handled up to the next targets out
  // What the system did to the window thread meanwhile: page faults, and preemptions (the
  // scheduler gave its processor to another thread while it could go on).
  long faults = 0;
  long preemptions = 0;
};

// What one hybrid test took.
struct TestRun {
  double seconds = 0.0;
  long exchanges = 0;
  // Open-append-close of a line in the trace, result and commit files and the acceleration trace.
  long appends = 0;
  // Numbers formatted into those lines, and their bytes.
  long numbers = 0;
  long bytes = 0;
  std::vector<ExchangeTiming> timings;
};

// A coordinator with s subsim controllers on loopback (plain TCP or TLS), each controlling all n
// DOFs of a unit-mass, undamped model under a constant push, integrated by CentralDifference; the
// engine, scheme and files are the desktop program's.
class HybridRig {
 public:
  // With `tls`, every link is TLS: the coordinator's and the controllers' certificates are made
  // by openssl, the controllers pin the coordinator's.
  HybridRig(int substructures, int dofs, int steps, bool tls = false);
  ~HybridRig();
  HybridRig(const HybridRig&) = delete;
  HybridRig& operator=(const HybridRig&) = delete;

  TestRun RunTest();
  // What the exchange of `step` of the last test appended (of the trace files, their last lines
  // of that step).
  ExchangeLines LinesOf(int step) const;
  TestEngine& Engine() { return *engine_; }
  ProjectModel& Model() { return model_; }
  HybridScheme& Scheme() { return *scheme_; }
  Operator& Op();
  // Message-box texts seen so far (a failed append would make the figures meaningless).
  const std::vector<std::string>& Messages() const;

 private:
  class Console;

  TempFolder folder_;  // first member: removed after the controllers have ended
  std::unique_ptr<TestCertificates> certificates_;
  ProjectModel model_;
  std::unique_ptr<Console> op_;
  std::unique_ptr<DynamicScheme> scheme_;
  std::unique_ptr<TestEngine> engine_;
  std::vector<std::unique_ptr<QProcess>> controllers_;
  long exchanges_ = 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point sent_, lastStored_, arrived_;
  ThreadUsage usage_;
  std::vector<ExchangeTiming> timings_;
};
