#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/Matrix.h"
#include "numerics/Vector.h"

// What a hybrid test is about to run, handed over once at its start.
struct TestOutline {
  uint64_t run = 0;
  bool boundary = false;
  int dofs = 0;
  int substructures = 0;
  int steps = 0;
  double interval = 0.0;
  // controls[k][i]: substructure k+1 controls DOF i+1.
  std::vector<std::vector<bool>> controls;
  // The integration algorithm's class name; empty when not known.
  std::string algorithm = {};
};

// A copy of one step of a hybrid test as the result files hold it: the state after the last
// exchange of the step (the converged one, or the test's final exchange).
struct RunSnapshot {
  uint64_t run = 0;
  int step = 0;
  int totalExchanges = 0;   // the "TotalStep" column
  int stepExchanges = 0;    // exchanges this step needed
  double time = 0.0;        // step x interval, as in the files
  double elapsed = 0.0;     // seconds since the test's start
  double correction = 0.0;  // largest |correction| of the step's last (converged) exchange
  Vector d, v, a, restoringForce;
  Matrix subForces;  // n x m
};

// Where the engine hands its snapshots. Called on the engine's thread inside the exchange path:
// an implementation only copies and returns.
class SnapshotSink {
 public:
  virtual ~SnapshotSink() = default;
  virtual void TestStarted(const TestOutline& outline) = 0;
  virtual void StepCommitted(const RunSnapshot& snapshot) = 0;
};
