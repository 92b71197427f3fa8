// Results that cannot be recorded: the project folder fills up, or is remounted read-only, in the
// middle of a run. The run holds before its next targets with every row whole; once there is
// room again Continue writes what was kept, and the files end as an undisturbed run leaves them.
// The headless runner stops such a run and fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "FaultFrame.h"
#include "RunWatch.h"
#include "RunnerProcess.h"
#include "tests/support/EngineRig.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 300;
constexpr int kFaultAtExchange = 120;

// Mounts of this test stay in a namespace of its own (and of the processes it starts), so a
// failed test leaves none behind.
class RecordingFaults : public testing::Test {
 protected:
  void SetUp() override {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "mounting is not allowed here (" << std::strerror(errno)
                   << "): the full-disk and read-only runs need a tmpfs of their own";
  }
  static void MountTmpfs(const fs::path& folder, const char* size) {
    const std::string options = std::string("size=") + size;
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
        << std::strerror(errno);
  }
  // A read-only remount is refused while another process has a file open for writing, which the
  // runner does for a moment per row: it is tried again until it falls between two rows.
  static void Remount(const fs::path& folder, bool readOnly) {
    const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    int result = -1;
    for (int attempt = 0; attempt < 10000 && result != 0; ++attempt) {
      result = mount(nullptr, folder.c_str(), nullptr, flags, nullptr);
      if (result != 0 && errno != EBUSY) break;
    }
    ASSERT_EQ(result, 0) << std::strerror(errno);
  }
};

// Writes until the file system is full.
void Fill(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk(4096, 'x');
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

std::map<std::string, std::string> TextFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt")
      files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return files;
}

bool HasStatusStarting(const EngineRig& rig, const std::string& start) {
  for (const std::string& line : rig.op.statusLines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

TEST_F(RecordingFaults, TheRunHoldsUntilItsRowsCanBeWrittenAndLosesNone) {
  const FaultFrame frame = OscillatorRow(1, kSteps);
  std::map<std::string, std::string> undisturbed;
  {
    EngineRig reference;
    frame.Define(reference);
    reference.Launch(frame.springs[0].Options());
    reference.engine->SelectHybridTest();
    ASSERT_TRUE(reference.StartUntil(&TestEngine::hybridTestFinished));
    undisturbed = TextFiles(reference.folder);
  }

  struct Case {
    const char* name;
    const char* reason;
    bool readOnly;  // else the disk fills up
    bool lastStep;  // the fault comes as the last step's targets go out: the end is held
  };
  const Case cases[] = {{"disk full", "No space left on device", false, false},
                        {"remounted read-only", "Read-only file system", true, false},
                        {"read-only at the last step", "Read-only file system", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineRig rig;
    MountTmpfs(rig.folder, "4m");
    frame.Define(rig);
    rig.Launch(frame.springs[0].Options());
    RunWatch watch(rig);
    int sent = 0;
    const fs::path filler = rig.folder / "filler";
    bool faulted = false;
    auto fault = [&] {
      faulted = true;
      if (c.readOnly)
        Remount(rig.folder, true);
      else
        Fill(filler);
    };
    QObject::connect(rig.engine.get(), &TestEngine::targetsSent, &watch.context, [&] {
      ++sent;
      if (c.lastStep && !faulted && rig.scheme->Step() == kSteps) fault();
    });
    QObject::connect(rig.engine.get(), &TestEngine::exchangeCompleted, &watch.context, [&] {
      if (!c.lastStep && watch.exchanges == kFaultAtExchange) fault();
    });
    rig.engine->SelectHybridTest();
    rig.engine->Start();
    ASSERT_TRUE(rig.RunUntil([&] { return HasStatusStarting(rig, "Held: "); }));

    EXPECT_TRUE(HasStatusStarting(rig, "Not recorded: " + (rig.folder / "").string()));
    for (const std::string& line : rig.op.statusLines)
      if (line.rfind("Held: ", 0) == 0) {
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
      }
    EXPECT_TRUE(rig.engine->Control().Controls().resume);
    // The run's state names the file that did not take the rows, for the Monitor's banner.
    const RunState& state = rig.engine->State();
    EXPECT_EQ(state.kind, RunState::Kind::HeldRecording);
    EXPECT_EQ(state.Text().rfind("HELD, recording stopped: ", 0), 0u) << state.Text();
    EXPECT_NE(state.Text().find(" row(s) not recorded, the first in "), std::string::npos);
    EXPECT_NE(state.Text().find((rig.folder / "").string()), std::string::npos) << state.Text();
    // Held before the next targets: the last exchange sent is the one just answered.
    rig.RunUntil([] { return false; }, 300);
    EXPECT_EQ(sent, watch.exchanges);
    // A read-only folder fails the next write: the exchange whose rows failed, or the one after it
    // when only its targets' line did. A full disk fails once a file needs another page.
    if (c.readOnly && !c.lastStep) {
      EXPECT_LE(watch.exchanges, kFaultAtExchange + 1);
    }
    EXPECT_FALSE(watch.finished);
    EXPECT_EQ(RunFiles::CutOffFiles(rig.folder), std::vector<std::string>{});

    // Continue while the folder still fails: held again, nothing sent.
    rig.engine->Continue();
    rig.RunUntil([] { return false; }, 200);
    EXPECT_EQ(sent, watch.exchanges);
    EXPECT_TRUE(rig.engine->Control().Controls().resume);

    if (c.readOnly)
      Remount(rig.folder, false);
    else
      fs::remove(filler);
    rig.engine->Continue();
    ASSERT_TRUE(rig.RunUntil([&] { return watch.finished; }));
    EXPECT_EQ(rig.engine->State().kind, RunState::Kind::Completed);
    EXPECT_EQ(TextFiles(rig.folder), undisturbed);
    EXPECT_TRUE(rig.op.messages.empty()) << rig.op.messages.front().text;
    umount2(rig.folder.c_str(), MNT_DETACH);
  }
}

std::string SpringProject(int steps) {
  return Crlf(
      "*Pelvaro\n**Model\n*ControlDOFs\n1\n*Mass\n1;1000.000000\n"
      "*ExternalloadsType\n1\nPush,Constants,1000.000000\n*Externalloads\n1;Push\n"
      "**Intergration\n*IntergrationAlgorithm\nExplicit,CentralDifference,\n"
      "*Interval\n0.010000\n*Steps\n" +
      std::to_string(steps) + "\n**Server\n*Port\n1630\n**Sub\n*SubNum\n1\n");
}

TEST_F(RecordingFaults, TheRunnerStopsARunItCannotRecordAndFails) {
  constexpr int kRunnerSteps = 100000;
  struct Case {
    const char* name;
    const char* reason;
    bool readOnly;  // else a small disk fills up
  };
  const Case cases[] = {{"disk full", "No space left on device", false},
                        {"remounted read-only", "Read-only file system", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    MountTmpfs(folder.Path(), c.readOnly ? "64m" : "1m");
    WriteBytes(folder / "Spring.crd", SpringProject(kRunnerSteps));
    // Where the run's own folder can take no more, the report still tells how it ended.
    TempFolder elsewhere;
    const std::string report = elsewhere / "report.html";
    {
      RunnerProcess run(folder.Path(), {PELVARO_RUN_PATH, "Spring.crd", "--port", "0", "--test",
                                        "--report", QString::fromStdString(report)});
      const int port = run.Port();
      ASSERT_GT(port, 0) << run.Out();
      ASSERT_TRUE(run.AddController(
          {SUBSIM_PATH, "--k", "100000", "--port", QString::number(port), "--retry", "20"}));
      if (c.readOnly) {
        ASSERT_TRUE(run.AwaitLines("Displacemnet.txt", 200)) << run.Out();
        Remount(folder.Path(), true);
      }
      EXPECT_EQ(run.Finish(), 1) << run.Out();
      EXPECT_NE(run.Out().find("Not recorded: "), std::string::npos) << run.Out();
      EXPECT_NE(run.Out().find(c.reason), std::string::npos) << run.Out();
      EXPECT_NE(run.Out().find("Zivudideduz: Stop"), std::string::npos) << run.Out();
      EXPECT_EQ(run.Out().find("Hybrid test finished"), std::string::npos) << run.Out();
      EXPECT_TRUE(run.ControllersEnded());
    }
    const std::string page = ReadBytes(report);
    const size_t ended = page.find("<tr><td>How it ended</td><td>Hybrid test held at step ");
    ASSERT_NE(ended, std::string::npos) << page.substr(0, 3000);
    const std::string ending = page.substr(ended, page.find("</tr>", ended) - ended);
    EXPECT_NE(ending.find("Recording stopped: "), std::string::npos) << ending;
    EXPECT_NE(ending.find(c.reason), std::string::npos) << ending;
    EXPECT_NE(ending.find("; then stopped by pelvaro-run"), std::string::npos) << ending;
    EXPECT_EQ(RunFiles::CutOffFiles(folder.Path()), std::vector<std::string>{});
    EXPECT_LT(LineCount(folder.Path() / "Displacemnet.txt"), kRunnerSteps);
    if (c.readOnly) Remount(folder.Path(), false);
    umount2(folder.Path().c_str(), MNT_DETACH);
  }
}

}  // namespace
