// A controller lost in the middle of a runner's test (its process killed and started again, or
// its link cut while it keeps running) takes its number back within --rejoin, is sent the held
// exchange's targets, and the test ends with the very result and commit files of a run that
// nothing disturbed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CuttingRelay.h"
#include "RunFiles.h"
#include "RunnerProcess.h"
#include "project/TextFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

enum class Loss { None, Killed, LinkCut };

const QStringList kStorey2{"--k", "150000,-150000;-150000,150000", "--keep", "--delay-ms", "5"};
const QStringList kStorey1{"--k", "200000", "--keep"};

// The two-storey example evaluated and tested, Sub-1 lost after `lostAfter` result rows; returns
// the runner's exit status.
int RunTwoStorey(const fs::path& folder, Loss loss, int lostAfter) {
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "two-storey", folder, fs::copy_options::recursive);
  RunnerProcess run(
      folder, QStringList{PELVARO_RUN_PATH, "two-storey.crd", "--port", "0", "--sub", "1=1,2",
                          "--sub", "2=1", "--evaluate", "default", "--test", "--rejoin", "20"});
  const int port = run.Port();
  EXPECT_GT(port, 0) << run.Out();
  std::unique_ptr<CuttingRelay> relay;
  if (loss == Loss::LinkCut) relay = std::make_unique<CuttingRelay>(port);
  const auto at = [](int p) { return QStringList{"--port", QString::number(p), "--retry", "20"}; };
  EXPECT_TRUE(
      run.AddController(QStringList{SUBSIM_PATH} + kStorey2 + at(relay ? relay->Port() : port)))
      << run.Out();
  EXPECT_TRUE(run.AddController(QStringList{SUBSIM_PATH} + kStorey1 + at(port))) << run.Out();
  if (loss != Loss::None) {
    EXPECT_TRUE(run.AwaitLines("Displacemnet.txt", lostAfter)) << run.Out();
    if (loss == Loss::Killed) {
      run.Controller(0).kill();
      EXPECT_TRUE(run.RejoinController(QStringList{SUBSIM_PATH} + kStorey2 + at(port), 1))
          << run.Out();
    } else {
      relay->Cut();
      EXPECT_TRUE(run.AwaitRejoin(1)) << run.Out();
    }
  }
  const int status = run.Finish();
  EXPECT_TRUE(run.ControllersEnded());
  return status;
}

TEST(Rejoin, ALostControllerRejoinsAndTheTestEndsAsIfUndisturbed) {
  TempFolder undisturbed;
  ASSERT_EQ(RunTwoStorey(undisturbed.Path(), Loss::None, 0), 0);
  struct Case {
    const char* name;
    Loss loss;
    int lostAfter;
  };
  const Case cases[] = {
      {"process killed, a new one started", Loss::Killed, 150},
      {"link cut, subsim --keep connects again", Loss::LinkCut, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    EXPECT_EQ(RunTwoStorey(folder.Path(), c.loss, c.lostAfter), 0);
    for (const char* const* names : {RunFiles::kResultNames, RunFiles::kCommitNames})
      for (int q = 0; q < 4; ++q)
        EXPECT_EQ(ReadBytes((folder.Path() / names[q]).string()),
                  ReadBytes((undisturbed.Path() / names[q]).string()))
            << names[q];
    // Each exchange was answered once; the held exchange's targets went to Sub-1 again unless
    // it had answered before it was lost.
    const RunFiles files(folder.Path());
    const RunFiles reference(undisturbed.Path());
    EXPECT_EQ(files.CommitRows(), 400);
    EXPECT_EQ(files.Received(1).size(), reference.Received(1).size());
    EXPECT_EQ(files.Received(2).size(), reference.Received(2).size());
    EXPECT_GE(files.Sent(1).size(), reference.Sent(1).size());
    EXPECT_LE(files.Sent(1).size(), reference.Sent(1).size() + 1);
    EXPECT_EQ(files.Sent(2).size(), reference.Sent(2).size());
  }
}

}  // namespace
