#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "project/RunArchive.h"

class HybridScheme;
class LimitChecks;
class ProjectModel;
class RunRecorder;
class StateFields;

// Where a hybrid test stands after its last committed step, kept beside its results in two
// slots, Checkpoint.txt and Checkpoint.txt.new: what project, model and limits it belongs to, how
// long each result, commit and trace file then was, and every field of the state the next
// exchange goes on from, each number by its bits. Written whole after every committed step into
// the slot of its step's parity, in place, ending with a sum: the whole one of the higher step is
// the checkpoint, so a write torn by a kill leaves the one before. Nothing is forced to the disk:
// after a power cut the system may have kept an older checkpoint or shorter files, which a
// resume finds (a file shorter than its checkpoint says is refused).
class RunCheckpoint {
 public:
  // Visits the state: with a writer to keep it, with a reader to restore it.
  using Walk = std::function<void(StateFields&)>;

  RunCheckpoint() = default;
  ~RunCheckpoint();
  RunCheckpoint(const RunCheckpoint&) = delete;
  RunCheckpoint& operator=(const RunCheckpoint&) = delete;

  // The state a hybrid test's next exchange goes on from: the scheme's, what the limits'
  // increments are measured from, and the answers the next forces are gathered with.
  static void TestState(HybridScheme& scheme, LimitChecks& limits, ProjectModel& model,
                        StateFields& fields);

  // A test starts or resumes: what it belongs to and the files it measures are fixed for its
  // checkpoints, and the matrices it computes with are written to CheckpointModel.txt. Empty when
  // written, otherwise the file and the system's reason.
  std::string Begin(const ProjectModel& model);
  // The checkpoint of the state `walk` visits, `finished` once the test has run to its end.
  // Empty when written, otherwise the file and the system's reason.
  std::string Write(const Walk& walk, bool finished);

  // The folder's checkpoint, read and checked against the project as it is now.
  struct Found {
    // Why the test cannot go on from it; empty when it can.
    std::string refusal;
    // Refused because a file holds less than the checkpoint says.
    bool rowsMissing = false;
    // The slot it was read from.
    const RunFile* slot = nullptr;
    // The step the test goes on with: the one after the last committed.
    int step = 0;
    std::vector<RunArchive::Length> lengths;
    // The fields, in the order they were written: of the state, and of the model's matrices.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    Fields fields;
    Fields matrices;
  };
  static Found Read(const ProjectModel& model);
  // Whether the project folder holds a whole checkpoint of an unfinished test of this project
  // (which Read may still refuse for its model, limits or files).
  static bool Unfinished(const ProjectModel& model);
  // The fields of `found` into the state `walk` visits; empty when every field fitted,
  // otherwise which did not.
  static std::string Restore(const Found::Fields& fields, const Walk& walk);
  // The matrices of a test (mass, damping, stiffness, equivalent stiffness and whether it is
  // defined), walked into the
  // model as the test had them: the checkpoint's print of the model is taken with them.
  static void ModelMatrices(ProjectModel& model, StateFields& fields);

 private:
  void Close();
  // Through a kept descriptor of the folder, none of a file open for writing (that would keep
  // the file system from being remounted read-only): a path looked up again for every step
  // would cost more than the rest of the checkpoint.
  int folder_ = -1;
  // The first checkpoint of a test goes into both slots, in this order; every later one into
  // the slot of its step's parity.
  std::array<const RunFile*, 2> slots_{};
  bool first_ = true;
  // The identity lines, written at the head of every checkpoint of the test.
  std::string head_;
  // The result, commit and trace files of the program: each one's length is what it held when
  // the test began, less what the run's recorder had written to it then, plus what the recorder
  // has written to it since (the files are created before the test begins).
  struct Measured {
    const RunFile* file;
    std::string path;
    uintmax_t base;
  };
  std::vector<Measured> measured_;
  const RunRecorder* recorder_ = nullptr;
  std::string text_;
};
