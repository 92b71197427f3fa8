#pragma once

#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "integration/DynamicScheme.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "tests/project/TempFolder.h"

class TestEngine;

// What one hybrid test took.
struct TestRun {
  double seconds = 0.0;
  long exchanges = 0;
  // Open-append-close of a line in the trace, result and commit files and the acceleration trace.
  long appends = 0;
};

// A coordinator with s subsim controllers on loopback, each controlling all n DOFs of a
// unit-mass, undamped model under a constant push, integrated by CentralDifference; the engine,
// scheme and files are the desktop program's.
class HybridRig {
 public:
  HybridRig(int substructures, int dofs, int steps);
  ~HybridRig();
  HybridRig(const HybridRig&) = delete;
  HybridRig& operator=(const HybridRig&) = delete;

  TestRun RunTest();
  // Message-box texts seen so far (a failed append would make the figures meaningless).
  const std::vector<std::string>& Messages() const;

 private:
  class Console;

  TempFolder folder_;  // first member: removed after the controllers have ended
  ProjectModel model_;
  std::unique_ptr<Console> op_;
  std::unique_ptr<DynamicScheme> scheme_;
  std::unique_ptr<TestEngine> engine_;
  std::vector<std::unique_ptr<QProcess>> controllers_;
  long exchanges_ = 0;
};
