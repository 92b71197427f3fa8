#pragma once

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "execution/TestEngine.h"
#include "integration/HybridScheme.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"

// One coordinator under test: a project folder of its own, the engine listening on an ephemeral
// loopback port, and the subsim controllers it has launched.
class EngineRig {
 public:
  explicit EngineRig(Variant variant = Variant::Pelvaro());
  ~EngineRig();

  // Starts a subsim with these options and waits until it has registered as the next number. Its
  // standard output goes to `outputFile` when one is named (with --verbose: what it received).
  void Launch(const QStringList& options, const QString& outputFile = {});
  // Runs the event loop until `done` holds; false when the time limit ran out first.
  bool RunUntil(const std::function<bool()>& done, int limitMs = 30000);
  // Starts a run in the chosen mode and runs the event loop until the engine emits `signal`.
  bool StartUntil(void (TestEngine::*signal)(), int limitMs = 30000);
  // Chooses the evaluation, closes its setup and runs it to its end.
  bool RunEvaluation();
  // Waits for every launched subsim to end.
  bool AwaitControllersEnded(int limitMs = 10000);

  // Lines of a file in the project folder, split at tabs; a trailing tab adds no field.
  std::vector<std::vector<std::string>> Table(const std::string& name) const;
  std::string Text(const std::string& name) const;
  bool HasStatus(const std::string& line) const;
  // Position of a status line, or -1.
  int StatusIndex(const std::string& line) const;

  std::filesystem::path folder;
  ProjectModel model;
  RecordingOperator op;
  std::unique_ptr<HybridScheme> scheme;
  std::unique_ptr<TestEngine> engine;
  std::vector<std::unique_ptr<QProcess>> controllers;
  // FatalErrors handed to the engine's fatal handler.
  std::vector<std::string> fatalErrors;
};

// Two DOFs, masses 2 and 1, Rayleigh damping, a sine load on DOF 1 and a constant one on DOF 2,
// two substructures: Sub-1 controls DOFs 1 and 2, Sub-2 controls DOF 2.
void DefineTwoDofFrame(EngineRig& rig);
// That frame with the stiffness and damping an evaluation would leave, the trace files and the
// structural-parameter file, so a hybrid test of `steps` steps can start at once.
void DefineEvaluatedFrame(EngineRig& rig, int steps);

// The linear springs of that frame: Sub-1's full matrix and Sub-2's single spring.
inline constexpr double kSub1K[2][2] = {{300.0, -100.0}, {-100.0, 100.0}};
inline constexpr double kSub2K = 50.0;
inline constexpr double kMass[2] = {2.0, 1.0};
inline constexpr double kXi1 = 0.05;
inline constexpr double kXi2 = 0.02;
