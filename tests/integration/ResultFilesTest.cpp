/*
 * Checks the text of the result and commit files byte by byte: headers, rows, and what happens
 * when the folder cannot take them. A shared fixture fills one model and state, and each test
 * calls Prepare first, then creates files, then writes rows. The writing calls receive only the
 * state, so folder, interval and substructure count reach them through the model it was prepared
 * with. Failed writes end up in the model's recorder, which keeps the rows until a retry succeeds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "integration/AnalysisState.h"
#include "integration/ResultFiles.h"
#include "tests/support/IntegrationFixture.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

const std::vector<std::string> kResultNames = {"Displacemnet.txt", "Velocity.txt",
                                               "Acceleration.txt", "RestoreForce.txt"};
const std::vector<std::string> kCommitNames = {"CommitDisplacemnet.txt", "CommitVelocity.txt",
                                               "CommitAcceleration.txt", "CommitRestoreForce.txt"};

// Two DOFs, three substructures; state at step 3 after 5 corrections.
class ResultFilesTest : public testing::Test {
 protected:
  // The model is sized before state.Prepare, so that the element writes into subForces below find
  // two rows of three columns.
  void Prepare() {
    model.projectFolder = folder.Path().string();
    model.SetDofCount(2);
    model.interval = 0.01;
    model.InitSubRecords(3);
    state.Prepare(model);
    state.step = 3;
    state.correctionCount = 5;
    state.d = Vector(std::vector<double>{0.5, -1.25});
    state.v = Vector(std::vector<double>{2.0, 3.0});
    state.a = Vector(std::vector<double>{-4.0, 0.125});
    state.restoringForce = Vector(std::vector<double>{6.0, 60.0});
    // The first index is the DOF and the second the substructure. Each row adds up to the
    // restoring force of its DOF: 1 + 2 + 3 = 6 and 10 + 0 + 50 = 60.
    state.subForces[0][0] = 1.0, state.subForces[0][1] = 2.0, state.subForces[0][2] = 3.0;
    state.subForces[1][0] = 10.0, state.subForces[1][1] = 0.0, state.subForces[1][2] = 50.0;
  }
  std::string File(const std::string& name) const { return ReadBytes(folder / name); }

  TempFolder folder;
  ProjectModel model;
  AnalysisState state;
  RecordingOperator op;
};

TEST_F(ResultFilesTest, HeadersNameEveryDofAndEverySubstructure) {
  Prepare();
  ResultFiles::CreateResultFiles(state);
  ResultFiles::CreateCommitFiles(state);
  EXPECT_EQ(File("Displacemnet.txt"), "Step\tTotalStep\tTime\tDisplacemnet-1\tDisplacemnet-2\t\n");
  EXPECT_EQ(File("CommitVelocity.txt"),
            "Step\tTotalStep\tTime\tCommitVelocity-1\tCommitVelocity-2\t\n");
  EXPECT_EQ(File("RestoreForce.txt"),
            "Step\tTotalStep\tTime\t"
            "RestoreForce-1\tSub-1-RF-1\tSub-2-RF-1\tSub-3-RF-1\t"
            "RestoreForce-2\tSub-1-RF-2\tSub-2-RF-2\tSub-3-RF-2\t\n");
  EXPECT_EQ(File("CommitRestoreForce.txt"),
            "Step\tTotalStep\tTime\t"
            "CommitRestoreForce-1\tSub-1-CRF-1\tSub-2-CRF-1\tSub-3-CRF-1\t"
            "CommitRestoreForce-2\tSub-1-CRF-2\tSub-2-CRF-2\tSub-3-CRF-2\t\n");
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(ResultFilesTest, RowsCarryStepCorrectionsTimeAndValues) {
  Prepare();
  ResultFiles::CreateResultFiles(state);
  ResultFiles::CreateCommitFiles(state);
  ResultFiles::WriteResultRows(state);
  // The second call with an unchanged state must append an equal row, not replace the first.
  ResultFiles::WriteResultRows(state);
  ResultFiles::WriteCommitRows(state, ResultFiles::RowsOf(state));
  // Step 3 at an interval of 0.01 gives the time 0.030000; the 5 is the correction count.
  const std::string prefix = "3\t5\t0.030000\t";
  const std::string displacement = prefix + "0.500000\t-1.250000\t\n";
  const std::string velocity = prefix + "2.000000\t3.000000\t\n";
  const std::string acceleration = prefix + "-4.000000\t0.125000\t\n";
  // Each DOF writes its total first, then its share from each substructure, in the order of the
  // header.
  const std::string force = prefix +
                            "6.000000\t1.000000\t2.000000\t3.000000\t"
                            "60.000000\t10.000000\t0.000000\t50.000000\t\n";
  const std::string rows[] = {displacement, velocity, acceleration, force};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kResultNames[i]);
    const std::string result = File(kResultNames[i]);
    const std::string commit = File(kCommitNames[i]);
    // Cuts off the header line. Without any line break npos + 1 wraps to 0, so the whole text is
    // compared and the check fails instead of throwing.
    EXPECT_EQ(result.substr(result.find('\n') + 1), rows[i] + rows[i]);
    EXPECT_EQ(commit.substr(commit.find('\n') + 1), rows[i]);
  }
  EXPECT_TRUE(op.messages.empty());
}

// The boundary coordinator keeps no commit files: they are created on their own.
TEST_F(ResultFilesTest, TheCommitFilesAreCreatedApart) {
  Prepare();
  ResultFiles::CreateResultFiles(state);
  for (const std::string& name : kResultNames) EXPECT_TRUE(std::filesystem::exists(folder / name));
  for (const std::string& name : kCommitNames) EXPECT_FALSE(std::filesystem::exists(folder / name));
  ResultFiles::CreateCommitFiles(state);
  for (const std::string& name : kCommitNames) EXPECT_TRUE(std::filesystem::exists(folder / name));
}

// A folder that is gone takes no file; what could not be written is kept in order and goes in
// once the folder is back, header first.
TEST_F(ResultFilesTest, FilesThatCannotBeWrittenKeepTheirRowsInOrderUntilTheyCan) {
  Prepare();
  const std::filesystem::path missing = folder.Path() / "missing";
  // Changed after Prepare, yet the files must go here: the folder is looked up in the model when
  // files are created.
  model.projectFolder = missing.string();
  std::vector<std::string> failed;
  // Records file name and failure count, such as "Velocity.txt 1".
  model.recorder.SetFailureHandler([&](const FileFailure& failure, int failures) {
    failed.push_back(std::filesystem::path(failure.path).filename().string() + " " +
                     std::to_string(failures));
  });
  ResultFiles::CreateResultFiles(state);
  ResultFiles::CreateCommitFiles(state);
  ResultFiles::WriteResultRows(state);
  // Going back from step 3 to 2 makes the two kept rows differ and shows that they stay in order
  // of writing, not sorted by step.
  state.step = 2;
  ResultFiles::WriteResultRows(state);
  // One report for each of the eight files: the rows that follow a failed header are kept without
  // another report.
  ASSERT_EQ(failed.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(failed[i], kResultNames[i] + " 1");
    EXPECT_EQ(failed[4 + i], kCommitNames[i] + " 1");
  }
  // Eight headers plus two rows for each of the four result files.
  EXPECT_EQ(model.recorder.KeptRows(), 16);
  EXPECT_EQ(model.recorder.FirstFailure().error, ENOENT);
  EXPECT_TRUE(op.messages.empty());

  EXPECT_FALSE(model.recorder.Retry());
  // The retry tries every file once more, so eight reports join the first eight, now with a count
  // of 2.
  EXPECT_EQ(failed.size(), 16u);
  EXPECT_EQ(failed.back(), "CommitRestoreForce.txt 2");

  std::filesystem::create_directory(missing);
  EXPECT_TRUE(model.recorder.Retry());
  EXPECT_EQ(File("missing/Displacemnet.txt"),
            "Step\tTotalStep\tTime\tDisplacemnet-1\tDisplacemnet-2\t\n"
            "3\t5\t0.030000\t0.500000\t-1.250000\t\n"
            "2\t5\t0.020000\t0.500000\t-1.250000\t\n");
  // No commit row was written, so only the header was waiting for this file.
  EXPECT_EQ(File("missing/CommitVelocity.txt"),
            "Step\tTotalStep\tTime\tCommitVelocity-1\tCommitVelocity-2\t\n");
}

}  // namespace
