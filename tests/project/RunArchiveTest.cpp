#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "project/RunArchive.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;

// A two-pattern evaluation of one DOF, its setup's pattern record included.
const Files kEvaluation = {
    {"StructualParameterss.txt", "SE Steps:2\nInitK Step-1:\n100.000000\t\nInitK:\n100.000000\t\n"},
    {"ApplyDis.txt", "1.000000\n2.000000\n"},
    {"SendData.txt", "Sub\tStep\tSenddata\n1\t1\t1.000000,\n1\t1\t2.000000,\n"},
    {"ReceiveForce.txt", "Sub\tStep\tReceivedata\n1\t0\t100.000000,\n1\t0\t200.000000,\n"},
};

// What a test after it appends, and the files it makes.
Files AfterTest() {
  Files files = kEvaluation;
  files["StructualParameterss.txt"] += "Equivalent K:\n5.000000\t\nInverse of Equivalent K:\n";
  files["SendData.txt"] += "1\t1\t0.000000,\n1\t2\t0.100000,\n";
  files["ReceiveForce.txt"] += "1\t1\t0.000000,\n1\t2\t10.0";  // cut by a kill
  files["Displacemnet.txt"] = "Step\tTotalStep\tTime\tDisplacemnet-1\t\n1\t0\t0.010000\t0.0\t\n";
  files["IntermediateForce.txt"] = "ExForce\tGMForce\tUnbalForce\n1.000000\t0.000000\t1.000000\n";
  return files;
}

// 14 March 2026, 15:09:26.5 local time.
fs::file_time_type LocalTime() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 14;
  local.tm_hour = 15;
  local.tm_min = 9;
  local.tm_sec = 26;
  local.tm_isdst = -1;
  return std::chrono::file_clock::from_sys(
      std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(500));
}
const fs::file_time_type kWritten = LocalTime();
constexpr const char* kArchive = "archive/2026-03-14_15-09-26";

void WriteFiles(const fs::path& folder, const Files& files) {
  for (const auto& [name, bytes] : files) {
    WriteBytes((folder / name).string(), bytes);
    fs::last_write_time(folder / name, kWritten);
  }
}

Files Read(const fs::path& folder) {
  Files files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

}  // namespace

// What each start finds of an earlier run, what it keeps in place and what goes to the archive.
TEST(RunArchive, EachStartKeepsWhatItGoesOnFromAndArchivesTheEarlierRunWhole) {
  using S = RunFile::Start;
  struct Case {
    const char* name;
    Files before;
    S start;
    bool archived;
    Files after;  // in the project folder
  } cases[] = {
      {"fresh folder", {}, S::Test, false, {}},
      {"a test after its evaluation goes on from every file", kEvaluation, S::Test, false,
       kEvaluation},
      {"a test after a test", AfterTest(), S::Test, true, kEvaluation},
      {"an evaluation after an evaluation keeps its setup",
       kEvaluation,
       S::Evaluation,
       true,
       {{"StructualParameterss.txt", "SE Steps:2\n"}, {"ApplyDis.txt", "1.000000\n2.000000\n"}}},
      {"a setup after a setup",
       {{"StructualParameterss.txt", "SE Steps:6\n"},
        {"SendData.txt", "Sub\tStep\tSenddata\n"},
        {"ReceiveForce.txt", "Sub\tStep\tReceivedata\n"}},
       S::Setup,
       false,
       {{"StructualParameterss.txt", "SE Steps:6\n"},
        {"SendData.txt", "Sub\tStep\tSenddata\n"},
        {"ReceiveForce.txt", "Sub\tStep\tReceivedata\n"}}},
      {"a setup after a test moves all", AfterTest(), S::Setup, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFiles(folder.Path(), c.before);
    const RunArchive::Outcome outcome = RunArchive::KeepEarlierRun(folder.Path().string(), c.start);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(Read(folder.Path()), c.after);
    if (!c.archived) {
      EXPECT_EQ(outcome.folder, "");
      EXPECT_FALSE(fs::exists(folder.Path() / "archive"));
      continue;
    }
    EXPECT_EQ(outcome.folder, kArchive);
    EXPECT_EQ(Read(folder.Path() / outcome.folder), c.before);
  }
}

// A second archive of the same second gets a suffix; an archive that cannot be made refuses the
// start before any file is touched, with the reason.
TEST(RunArchive, ATakenNameGetsASuffixAndAFailedMoveRefusesTheStart) {
  TempFolder folder;
  WriteFiles(folder.Path(), AfterTest());
  const std::string stamp = kArchive;
  fs::create_directories(folder.Path() / stamp);
  EXPECT_EQ(RunArchive::KeepEarlierRun(folder.Path().string(), RunFile::Start::Test).folder,
            stamp + "-2");
  WriteFiles(folder.Path(), AfterTest());
  EXPECT_EQ(RunArchive::KeepEarlierRun(folder.Path().string(), RunFile::Start::Test).folder,
            stamp + "-3");

  TempFolder blocked;
  WriteFiles(blocked.Path(), AfterTest());
  WriteBytes((blocked.Path() / "archive").string(), "");  // a file: no folder can be made in it
  RecordingOperator op;
  EXPECT_FALSE(RunArchive::Keep(blocked.Path().string(), RunFile::Start::Test, op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text,
            "The files of an earlier run in the project folder could not be moved to archive (" +
                stamp + ": Not a directory). Nothing was started and nothing overwritten.");
  Files expected = AfterTest();
  expected["archive"] = "";
  EXPECT_EQ(Read(blocked.Path()), expected);

  RecordingOperator named;
  WriteFiles(folder.Path(), AfterTest());
  EXPECT_TRUE(RunArchive::Keep(folder.Path().string(), RunFile::Start::Test, named));
  EXPECT_EQ(named.statusLines,
            std::vector<std::string>{"Earlier run's files moved to " + stamp + "-4"});
}
