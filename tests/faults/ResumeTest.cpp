// A runner killed with SIGKILL in the middle of a hybrid test and started again with --resume
// goes on from the checkpoint of its last committed step: the test ends with the very result and
// commit files of a run that nothing stopped, and every byte the killed run wrote is kept in the
// archive. A checkpoint that does not belong to the project, its model or its limits is refused
// before any controller is waited for.
#include <gtest/gtest.h>

#include <QProcess>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CuttingRelay.h"
#include "RunFiles.h"
#include "RunnerProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A project, the runner's options and each substructure's subsim options.
struct RunSetup {
  const char* example;
  QStringList options;
  std::vector<QStringList> controllers;
  bool commits = true;  // the boundary program writes no commit files
};

const RunSetup kLinear{
    "single-dof", {"--evaluate", "patterns.txt", "--test"}, {{"--k", "100000", "--keep"}}};
// Yields in the first cycles of the load: a trial sent again must be taken from the committed
// state, or the answers differ from the first run's.
const RunSetup kElasticPlastic{"single-dof",
                               {"--evaluate", "patterns.txt", "--test"},
                               {{"--model", "epp", "--k", "100000", "--fy", "600", "--keep"}}};
const RunSetup kBoundary{"boundary-springs",
                         {"--sub", "1=1", "--sub", "2=1", "--evaluate", "default", "--test"},
                         {{"--boundary", "--k", "100", "--c", "2", "--m", "1", "--keep"},
                          {"--boundary", "--k", "300", "--c", "1", "--m", "0.5", "--keep"}},
                         false};
const RunSetup kFrame{
    "two-storey",
    {"--sub", "1=1,2", "--sub", "2=1", "--evaluate", "default", "--test"},
    {{"--k", "150000,-150000;-150000,150000", "--keep"}, {"--k", "200000", "--keep"}}};

QStringList Runner(const RunSetup& setup, int port, const QStringList& more = {}) {
  return QStringList{PELVARO_RUN_PATH, QString(setup.example) + ".crd", "--port",
                     QString::number(port)} +
         setup.options + more;
}

QStringList Controller(const RunSetup& setup, size_t k, int port) {
  // Answers a little late, so that the kill falls inside an exchange as often as between two.
  return QStringList{SUBSIM_PATH} + setup.controllers[k] +
         QStringList{"--port", QString::number(port), "--retry", "60", "--delay-ms", "2"};
}

fs::path Copied(const RunSetup& setup, const fs::path& folder) {
  fs::copy(fs::path(QUELVRA_EXAMPLES) / setup.example, folder, fs::copy_options::recursive);
  return folder;
}

// The whole test, nothing stopping it.
int RunWhole(const RunSetup& setup, const fs::path& folder) {
  const int port = FreePort();
  RunnerProcess run(Copied(setup, folder), Runner(setup, port));
  EXPECT_GT(run.Port(), 0) << run.Out();
  for (size_t k = 0; k < setup.controllers.size(); ++k)
    EXPECT_TRUE(run.AddController(Controller(setup, k, port))) << run.Out();
  const int status = run.Finish();
  EXPECT_TRUE(run.ControllersEnded());
  return status;
}

// A checkpoint slot as written: its bytes up to its sum's line, and its step.
struct Slot {
  fs::path path;
  std::string bytes;
  int step = -1;
};
// The two checkpoint slots, the one of the higher step first.
std::array<Slot, 2> SlotsNewestFirst(const fs::path& folder) {
  std::array<Slot, 2> both{Slot{folder / "Checkpoint.txt", {}},
                           Slot{folder / "Checkpoint.txt.new", {}}};
  for (Slot& slot : both) {
    const std::string text = ReadBytes(slot.path.string());
    slot.bytes = text.substr(0, text.find('\n', text.find("\nend\n") + 5) + 1);
    if (const size_t at = slot.bytes.find("\nfield step = "); at != std::string::npos)
      slot.step = std::stoi(slot.bytes.substr(at + 14));
  }
  if (both[1].step > both[0].step) std::swap(both[0], both[1]);
  return both;
}

// What a power cut left of the files, and the step the resumed test goes on with.
// Nothing: the newest checkpoint is taken unless the kill cut its write off, not known here.
enum class Cut { None, RowsLost, NewestTorn, StaleTail };
int AfterCut(const fs::path& folder, Cut cut) {
  const std::array<Slot, 2> both = SlotsNewestFirst(folder);
  switch (cut) {
    case Cut::None:
      return -1;
    case Cut::RowsLost: {
      // Every file cut back to the length the checkpoint before the last names, as a power cut
      // leaves them when the system had not yet written the last step's rows.
      std::istringstream before(both[1].bytes);
      for (std::string line; std::getline(before, line);) {
        if (!line.starts_with("length ")) continue;
        const size_t is = line.find(" = ");
        fs::resize_file(folder / line.substr(7, is - 7), std::stoull(line.substr(is + 3)));
      }
      return both[1].step;
    }
    case Cut::NewestTorn: {
      // A page of the newest one did not reach the disk: a digit of its middle is another.
      std::string torn = both[0].bytes;
      char& digit = torn[torn.rfind("field ", torn.size() / 2) + 6];
      digit = digit == 'x' ? 'y' : 'x';
      std::ofstream(both[0].path, std::ios::binary | std::ios::trunc) << torn;
      return both[1].step;
    }
    case Cut::StaleTail:
      // The newest written over a longer one, whose end is left after its sum.
      std::ofstream(both[0].path, std::ios::binary | std::ios::trunc)
          << both[0].bytes << both[1].bytes.substr(both[1].bytes.size() / 2) << both[1].bytes;
      return both[0].step;
  }
  return -1;
}

// The runner killed once the displacement file has `killAfter` lines, then resumed with the
// same options. `keep`: the killed run's controllers connect again by themselves; otherwise they
// are ended with it and new ones are started in their order. `reversed`: each kept controller
// reaches the runner through a relay of its own, and they reach the resumed one in the reverse
// order of their numbers.
int RunKilledAndResumed(const RunSetup& setup, const fs::path& folder, int killAfter, bool keep,
                        Cut cut, bool reversed, std::string& out) {
  const int port = FreePort();
  std::vector<std::unique_ptr<CuttingRelay>> relays;
  if (reversed)
    for (size_t k = 0; k < setup.controllers.size(); ++k)
      relays.push_back(std::make_unique<CuttingRelay>(port));
  const auto controllerPort = [&](size_t k) { return reversed ? relays[k]->Port() : port; };
  RunnerProcess killed(Copied(setup, folder), Runner(setup, port));
  EXPECT_GT(killed.Port(), 0) << killed.Out();
  for (size_t k = 0; k < setup.controllers.size(); ++k)
    EXPECT_TRUE(killed.AddController(Controller(setup, k, controllerPort(k)))) << killed.Out();
  EXPECT_TRUE(killed.AwaitLines("Displacemnet.txt", killAfter)) << killed.Out();
  for (const std::unique_ptr<CuttingRelay>& relay : relays) relay->Hold();
  EXPECT_TRUE(killed.Kill());
  const int step = AfterCut(folder, cut);
  if (!keep) {
    for (size_t k = 0; k < setup.controllers.size(); ++k) {
      killed.Controller(k).kill();
      killed.Controller(k).waitForFinished(RunnerProcess::kLimitMs);
    }
  }
  RunnerProcess resumed(folder, Runner(setup, port, {"--resume"}));
  EXPECT_GT(resumed.Port(), 0) << resumed.Out();
  for (size_t k = relays.size(); k-- > 0;) {
    relays[k]->Release();
    EXPECT_TRUE(resumed.AwaitNumbered(static_cast<int>(k) + 1)) << resumed.Out();
  }
  if (!keep) {
    for (size_t k = 0; k < setup.controllers.size(); ++k)
      EXPECT_TRUE(resumed.AddController(Controller(setup, k, port))) << resumed.Out();
  }
  const int status = resumed.Finish();
  out = resumed.Out();
  EXPECT_NE(
      out.find("Zivudideduz: Resume at step " + (step < 0 ? "" : std::to_string(step) + "\n")),
      std::string::npos)
      << out;
  if (keep) {
    EXPECT_TRUE(killed.ControllersEnded());
  }
  EXPECT_TRUE(resumed.ControllersEnded());
  return status;
}

std::vector<std::string> KeptFiles(const RunSetup& setup) {
  std::vector<std::string> names(std::begin(RunFiles::kResultNames),
                                 std::end(RunFiles::kResultNames));
  if (setup.commits)
    names.insert(names.end(), std::begin(RunFiles::kCommitNames), std::end(RunFiles::kCommitNames));
  return names;
}

TEST(Resume, AKilledRunnerGoesOnFromItsCheckpointAsIfNeverStopped) {
  struct Case {
    const char* name;
    const RunSetup& setup;
    bool keep;
    std::vector<int> killAfter;  // displacement rows before the kill
    Cut cut = Cut::None;
    bool reversed = false;
  };
  const Case cases[] = {
      {"linear subsim --keep", kLinear, true, {3, 170, 555, 1000}},
      {"elastic-plastic subsim --keep", kElasticPlastic, true, {95, 420, 871}},
      {"boundary program, controllers started again", kBoundary, false, {40, 133}},
      // The last checkpoint names rows the files lost: the test goes on from the one before.
      {"the last step's rows lost as in a power cut", kLinear, true, {420}, Cut::RowsLost},
      {"the newest checkpoint torn by a power cut", kLinear, true, {420}, Cut::NewestTorn},
      {"a longer checkpoint's end after the newest", kFrame, true, {300}, Cut::StaleTail},
      // Storey 1's rig reaches the resumed runner first: it must not be given Sub-1's targets.
      {"two subsim --keep back in the reverse order", kFrame, true, {150, 700}, Cut::None, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder whole;
    ASSERT_EQ(RunWhole(c.setup, whole.Path()), 0);
    for (const int killAfter : c.killAfter) {
      SCOPED_TRACE("killed after " + std::to_string(killAfter) + " rows");
      TempFolder folder;
      std::string out;
      ASSERT_EQ(
          RunKilledAndResumed(c.setup, folder.Path(), killAfter, c.keep, c.cut, c.reversed, out), 0)
          << out;
      for (const std::string& name : KeptFiles(c.setup)) {
        const std::string resumed = ReadBytes((folder.Path() / name).string());
        EXPECT_EQ(resumed, ReadBytes((whole.Path() / name).string())) << name;
        // What the killed run wrote is kept whole, and is what the uninterrupted run wrote; a kill
        // right after a checkpoint leaves nothing of the file to keep.
        int archived = 0;
        std::error_code none;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(folder.Path() / "archive", none))
          if (fs::exists(entry.path() / name)) {
            const std::string kept = ReadBytes((entry.path() / name).string());
            EXPECT_EQ(kept, resumed.substr(0, kept.size())) << entry.path() / name;
            ++archived;
          }
        EXPECT_LE(archived, 1) << name;
      }
      // The stopped run's record, which the resumed test's starts afresh.
      int records = 0;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path() / "archive"))
        records += fs::exists(entry.path() / "RunRecord.log") ? 1 : 0;
      EXPECT_EQ(records, 1);
    }
  }
}

// The runner's exit status and standard error.
struct Refusal {
  int status = -1;
  std::string error;
};

Refusal RunResume(const RunSetup& setup, const fs::path& folder, const QStringList& more = {}) {
  QProcess run;
  run.setWorkingDirectory(QString::fromStdString(folder.string()));
  const QStringList command = Runner(setup, FreePort(), QStringList{"--resume"} + more);
  run.start(command.first(), command.mid(1));
  if (!run.waitForFinished(RunnerProcess::kLimitMs)) return {};
  return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1,
          run.readAllStandardError().toStdString()};
}

void Append(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::app | std::ios::binary) << text;
}

TEST(Resume, ACheckpointOfAnotherProjectModelOrLimitsIsRefused) {
  // A run of the frame killed in its test: the checkpoint every case but the first starts from.
  TempFolder killed;
  {
    const int port = FreePort();
    RunnerProcess run(Copied(kFrame, killed.Path()), Runner(kFrame, port));
    ASSERT_GT(run.Port(), 0) << run.Out();
    for (size_t k = 0; k < kFrame.controllers.size(); ++k)
      ASSERT_TRUE(run.AddController(Controller(kFrame, k, port))) << run.Out();
    ASSERT_TRUE(run.AwaitLines("Displacemnet.txt", 120)) << run.Out();
    ASSERT_TRUE(run.Kill());
  }
  struct Case {
    const char* name;
    // Changes the copied folder; the runner's options in place of the run's.
    std::function<void(const fs::path&)> change;
    QStringList options;
    const char* said;
  };
  const Case cases[] = {
      {"no checkpoint",
       [](const fs::path& folder) {
         fs::remove(folder / "Checkpoint.txt");
         fs::remove(folder / "Checkpoint.txt.new");
       },
       {},
       "No checkpoint of a hybrid test in "},
      {"the project file changed",
       [](const fs::path& folder) { Append(folder / "two-storey.crd", "\r\n"); },
       {},
       "two-storey.crd has changed since its test wrote the checkpoint"},
      {"another project in the folder",
       [](const fs::path& folder) { fs::rename(folder / "two-storey.crd", folder / "other.crd"); },
       {},
       "is of project two-storey, not of other"},
      {"another model: the ground motion changed",
       [](const fs::path& folder) { Append(folder / "ground-motion.txt", "0.5\n"); },
       {},
       "is not the one the checkpoint's test ran with"},
      {"another model: other control DOFs",
       [](const fs::path&) {},
       {"--sub", "1=1", "--sub", "2=1,2", "--evaluate", "default", "--test"},
       "is not the one the checkpoint's test ran with"},
      {"other limits",
       [](const fs::path& folder) {
         std::ofstream(folder / "other.limits") << "dof1.displacement = 0.5\n";
       },
       kFrame.options + QStringList{"--limits", "other.limits"},
       "The limits are not the ones the checkpoint's test ran with"},
      {"rows of committed steps missing",
       [](const fs::path& folder) { fs::resize_file(folder / "CommitVelocity.txt", 200); },
       {},
       "CommitVelocity.txt holds 200 bytes, less than the "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::copy(killed.Path(), folder.Path(), fs::copy_options::recursive);
    c.change(folder.Path());
    const std::string before = ReadBytes((folder.Path() / "Displacemnet.txt").string());
    RunSetup setup = kFrame;
    if (fs::exists(folder.Path() / "other.crd")) setup.example = "other";
    if (!c.options.empty()) setup.options = c.options;
    const Refusal refusal = RunResume(setup, folder.Path());
    EXPECT_EQ(refusal.status, 2) << refusal.error;
    EXPECT_NE(refusal.error.find(c.said), std::string::npos) << refusal.error;
    // Refused before anything was cut or moved.
    EXPECT_EQ(ReadBytes((folder.Path() / "Displacemnet.txt").string()), before);
    EXPECT_FALSE(fs::exists(folder.Path() / "archive"));
  }

  SCOPED_TRACE("a test that ran to its end");
  TempFolder finished;
  ASSERT_EQ(RunWhole(kFrame, finished.Path()), 0);
  const Refusal refusal = RunResume(kFrame, finished.Path());
  EXPECT_EQ(refusal.status, 2) << refusal.error;
  EXPECT_NE(refusal.error.find("ran to its end: there is no test to resume"), std::string::npos)
      << refusal.error;
}

}  // namespace
