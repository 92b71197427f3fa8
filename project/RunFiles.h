#pragma once

// The four quantities of a hybrid test's state: one result file and one commit file each.
enum class Quantity { Displacement, Velocity, Acceleration, RestoringForce };

// One file a run writes into the project folder.
struct RunFile {
  enum class Kind { Result, Commit, Trace, EvaluationRecord, ParameterFile, RunRecord, Checkpoint };
  // What creates the file afresh; until the next such start every later run appends to it.
  enum class Start { Setup, Evaluation, Test };
  enum class Writer { BothPrograms, PelvaroOnly };

  const char* name;
  Kind kind;
  Start start;
  Writer writer;
  // The header line, or its fixed part before the per-DOF columns of a result file; the
  // parameter file's is followed by the pattern count.
  const char* header;
  // Result and commit files: the column name of a DOF before its number, and for the restoring
  // force the name of a substructure's share between "Sub-k" and the DOF's number.
  const char* column = nullptr;
  const char* subColumn = nullptr;
  Quantity quantity = Quantity::Displacement;
};

// Every file a run writes: writers and readers take names, headers and columns from here.
namespace RunFiles {
using K = RunFile::Kind;
using S = RunFile::Start;
using W = RunFile::Writer;

inline constexpr const char* kResultHeader = "Step\tTotalStep\tTime\t";

// In the order they are created and written.
inline constexpr RunFile kResults[] = {
    {"Displacemnet.txt", K::Result, S::Test, W::BothPrograms, kResultHeader, "Displacemnet-",
     nullptr, Quantity::Displacement},
    {"Velocity.txt", K::Result, S::Test, W::BothPrograms, kResultHeader, "Velocity-", nullptr,
     Quantity::Velocity},
    {"Acceleration.txt", K::Result, S::Test, W::BothPrograms, kResultHeader, "Acceleration-",
     nullptr, Quantity::Acceleration},
    {"RestoreForce.txt", K::Result, S::Test, W::BothPrograms, kResultHeader, "RestoreForce-",
     "-RF-", Quantity::RestoringForce},
};
inline constexpr RunFile kCommits[] = {
    {"CommitDisplacemnet.txt", K::Commit, S::Test, W::PelvaroOnly, kResultHeader,
     "CommitDisplacemnet-", nullptr, Quantity::Displacement},
    {"CommitVelocity.txt", K::Commit, S::Test, W::PelvaroOnly, kResultHeader, "CommitVelocity-",
     nullptr, Quantity::Velocity},
    {"CommitAcceleration.txt", K::Commit, S::Test, W::PelvaroOnly, kResultHeader,
     "CommitAcceleration-", nullptr, Quantity::Acceleration},
    {"CommitRestoreForce.txt", K::Commit, S::Test, W::PelvaroOnly, kResultHeader,
     "CommitRestoreForce-", "-CRF-", Quantity::RestoringForce},
};

// Every Forces received and every Targets sent.
inline constexpr RunFile kReceiveForce{"ReceiveForce.txt", K::Trace, S::Evaluation, W::BothPrograms,
                                       "Sub\tStep\tReceivedata\n"};
inline constexpr RunFile kSendData{"SendData.txt", K::Trace, S::Evaluation, W::PelvaroOnly,
                                   "Sub\tStep\tSenddata\n"};
// The acceleration solves of a hybrid test.
inline constexpr RunFile kIntermediateForce{"IntermediateForce.txt", K::Trace, S::Test,
                                            W::PelvaroOnly, "ExForce\tGMForce\tUnbalForce\n"};
// The pattern values read from a file, or the patterns scaled to the limits.
inline constexpr RunFile kApplyDis{"ApplyDis.txt", K::EvaluationRecord, S::Setup, W::PelvaroOnly,
                                   ""};
// The evaluated stiffness, the derived parameters and each test's effective matrix.
inline constexpr RunFile kStructuralParameters{"StructualParameterss.txt", K::ParameterFile,
                                               S::Setup, W::BothPrograms, "SE Steps:"};

// When and how the last evaluation or test ran and ended, rewritten at each of its events;
// its header is written as a comment line.
inline constexpr RunFile kRunRecord{"RunRecord.log", K::RunRecord, S::Evaluation, W::BothPrograms,
                                    "How the last run in this folder ran and ended."};

// Where a hybrid test stands after its last committed step: what a resumed test goes on from.
// It and the next are two slots, one for even steps and one for odd ones.
inline constexpr RunFile kCheckpoint{"Checkpoint.txt", K::Checkpoint, S::Test, W::BothPrograms,
                                     "Quelvra checkpoint"};
// The other slot: the newest whole checkpoint of the two is the test's, the other the one before.
inline constexpr RunFile kCheckpointBefore{"Checkpoint.txt.new", K::Checkpoint, S::Test,
                                           W::BothPrograms, "Quelvra checkpoint"};
// The matrices the test computes with (an evaluation's among them), written when it starts.
inline constexpr RunFile kCheckpointModel{"CheckpointModel.txt", K::Checkpoint, S::Test,
                                          W::BothPrograms, "Quelvra checkpoint model"};

inline constexpr const RunFile* kEveryFile[] = {
    &kResults[0],        &kResults[1],      &kResults[2],
    &kResults[3],        &kCommits[0],      &kCommits[1],
    &kCommits[2],        &kCommits[3],      &kStructuralParameters,
    &kIntermediateForce, &kSendData,        &kReceiveForce,
    &kApplyDis,          &kRunRecord,       &kCheckpoint,
    &kCheckpointBefore,  &kCheckpointModel,
};

constexpr bool WrittenBy(const RunFile& file, bool boundary) {
  return file.writer == W::BothPrograms || !boundary;
}

// Shown when the parameter file cannot be appended to.
inline constexpr const char* kParametersMissing = "Failed: StructualParameterss.txt does not exit";
}  // namespace RunFiles
