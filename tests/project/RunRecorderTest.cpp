// What the recorder says it wrote to a file is what the file grew by: a checkpoint names the
// files' lengths from it instead of asking the file system after every step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/RunRecorder.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct GrowthCase {
  const char* name;
  // Whether the file exists (with an earlier run's bytes) before the recorder writes to it.
  bool existsBefore;
  bool createdAfresh;
};

class RunRecorderGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(RunRecorderGrowth, WrittenIsWhatTheFileGrewBy) {
  const GrowthCase& c = GetParam();
  TempFolder folder;
  const std::string path = folder / "Displacemnet.txt";
  const std::string earlier = "Step\tTotalStep\n1\t1\n";
  if (c.existsBefore) WriteBytes(path, earlier);
  RunRecorder recorder;
  if (c.createdAfresh) recorder.Create(path, "Step\tTotalStep\n");
  // A row into a file that is not there fails and is kept: nothing written, nothing counted.
  recorder.Append(path, "2\t2\n");
  if (!c.existsBefore && !c.createdAfresh) {
    EXPECT_TRUE(recorder.Pending());
    EXPECT_EQ(recorder.Written(path), 0u);
    WriteBytes(path, earlier);
    EXPECT_TRUE(recorder.Retry());
  }
  recorder.Append(path, "3\t3\n");
  const uintmax_t before = c.createdAfresh ? 0 : earlier.size();
  EXPECT_EQ(fs::file_size(path) - before, recorder.Written(path));
  EXPECT_EQ(recorder.Written(folder / "Velocity.txt"), 0u);
  recorder.Clear();
  EXPECT_EQ(recorder.Written(path), 0u) << "a new run counts afresh";
}

INSTANTIATE_TEST_SUITE_P(Files, RunRecorderGrowth,
                         ::testing::Values(GrowthCase{"AppendedTo", true, false},
                                           GrowthCase{"CreatedOverAnEarlierRun", true, true},
                                           GrowthCase{"CreatedNew", false, true},
                                           GrowthCase{"MissingThenRetried", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
