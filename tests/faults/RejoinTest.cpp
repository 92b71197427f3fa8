// A controller lost in the middle of a runner's test (its process killed and started again, or
// its link cut while it keeps running) takes its number back within --rejoin, is sent the held
// exchange's targets, and the test ends with the very result and commit files of a run that
// nothing disturbed: with subsim, the adapters' C library and Python module, a yielding
// specimen, and the boundary program.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CuttingRelay.h"
#include "RunFiles.h"
#include "RunnerProcess.h"
#include "project/TextFile.h"
#include "tests/support/ExampleRuns.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

enum class Loss {
  None,
  Killed,
  // At whatever point the run has reached.
  LinkCut,
  // Right after the controller's next targets went through: its answer is lost.
  LinkCutInExchange,
};

// A project and the controllers of its substructures (P stands for the coordinator's port).
struct Rig {
  const char* name;
  const char* project;
  QStringList subs;
  std::vector<QStringList> controllers;
  // The dynamic program: commit files and a send trace; the boundary one names the targets it
  // sends in status lines.
  bool dynamic = true;
};

const QStringList kSubsim{SUBSIM_PATH, "--port", "P", "--retry", "20", "--keep"};
const QStringList kStorey2 =
    kSubsim + QStringList{"--k", "150000,-150000;-150000,150000", "--delay-ms", "5"};
const QStringList kStorey1 = kSubsim + QStringList{"--k", "200000"};
const QStringList kTwoStoreySubs{"--sub", "1=1,2", "--sub", "2=1"};

const Rig kLinear{"subsim", "two-storey", kTwoStoreySubs, {kStorey2, kStorey1}};
const Rig kCLibrary{
    "C library", "two-storey", kTwoStoreySubs, {kStorey2, {SPRING_ADAPTER_PATH, "P", "200000"}}};
const Rig kPythonModule{
    "Python module",
    "two-storey",
    kTwoStoreySubs,
    {{PYTHON3, QUELVRA_ADAPTER_EXAMPLES "/spring_adapter.py", "P", "150000,-150000;-150000,150000"},
     kStorey1}};
// Storey 1 yields about step 20 and is cut at about step 200: its plastic state must survive.
const Rig kYielding{"elastic-plastic subsim",
                    "two-storey",
                    kTwoStoreySubs,
                    {kStorey2, kSubsim + QStringList{"--model", "bilinear", "--k", "200000", "--fy",
                                                     "3000", "--alpha", "0.05"}}};
const Rig kBoundary{
    "boundary program",
    "boundary-springs",
    {"--sub", "1=1", "--sub", "2=1"},
    {kSubsim + QStringList{"--boundary", "--k", "100", "--c", "2", "--m", "1", "--delay-ms", "5"},
     kSubsim + QStringList{"--boundary", "--k", "300", "--c", "1", "--m", "0.5"}},
    false};

struct RunOutcome {
  int status = -1;
  std::string out;
};

// The rig's project evaluated and tested, the controllers of `lost` lost once the displacement
// file has `lostAfter` lines. Cut links are cut together and come back in the order `lost` names
// them: each waits at its relay until the one before it has rejoined.
RunOutcome RunRig(const TempFolder& folder, const Rig& rig, Loss loss, const std::vector<int>& lost,
                  int lostAfter) {
  const fs::path project = CopyExample(folder, rig.project);
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, project.filename().c_str(), "--port", "0",
                                "--evaluate", "default", "--test", "--rejoin", "20"} +
                        rig.subs);
  const int port = run.Port();
  EXPECT_GT(port, 0) << run.Out();
  std::map<int, std::unique_ptr<CuttingRelay>> relays;
  if (loss == Loss::LinkCut || loss == Loss::LinkCutInExchange)
    for (int k : lost) relays[k] = std::make_unique<CuttingRelay>(port);
  for (int k = 1; k <= static_cast<int>(rig.controllers.size()); ++k)
    EXPECT_TRUE(run.AddController(
        WithPort(rig.controllers[k - 1], relays.contains(k) ? relays[k]->Port() : port)))
        << run.Out();
  if (loss != Loss::None) {
    EXPECT_TRUE(run.AwaitLines("Displacemnet.txt", lostAfter)) << run.Out();
    if (loss == Loss::Killed) {
      run.Controller(lost[0] - 1).kill();
      EXPECT_TRUE(run.RejoinController(WithPort(rig.controllers[lost[0] - 1], port), lost[0]))
          << run.Out();
    } else {
      for (size_t i = 1; i < lost.size(); ++i) relays[lost[i]]->Hold();
      for (int k : lost)
        if (loss == Loss::LinkCut)
          relays[k]->Cut();
        else
          relays[k]->CutAfterNextTargets();
      for (size_t i = 0; i < lost.size(); ++i) {
        relays[lost[i]]->Release();
        EXPECT_TRUE(run.AwaitRejoin(lost[i])) << run.Out();
      }
    }
  }
  const int status = run.Finish();
  EXPECT_TRUE(run.ControllersEnded());
  return {status, run.Out()};
}

// Targets the test sent Sub-sub.
size_t TargetsSent(const Rig& rig, const fs::path& folder, const std::string& out, int sub) {
  if (rig.dynamic) return RunFiles(folder).Sent(sub).size();
  const std::string line = "Send to Sub-" + std::to_string(sub) + ", Step: ";
  size_t count = 0;
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
  return count;
}

TEST(Rejoin, ALostControllerRejoinsAndTheTestEndsAsIfUndisturbed) {
  // The Python example finds its module as a lab's script does.
  qputenv("PYTHONPATH", QUELVRA_PYTHON_MODULE_DIR);
  qputenv("PYTHONDONTWRITEBYTECODE", "1");
  struct Case {
    const char* name;
    const Rig& rig;
    Loss loss;
    std::vector<int> lost;  // in the order they come back
    int lostAfter;
  };
  const Case cases[] = {
      {"process killed, a new one started", kLinear, Loss::Killed, {1}, 150},
      {"link cut, subsim --keep connects again", kLinear, Loss::LinkCut, {1}, 250},
      // Storey 1's rig reaches the coordinator first: it must not be given Sub-1's targets.
      {"both links cut, the two subsim --keep come back in the reverse order",
       kLinear,
       Loss::LinkCut,
       {2, 1},
       250},
      {"link cut in the exchange, the C library connects again",
       kCLibrary,
       Loss::LinkCutInExchange,
       {2},
       300},
      {"link cut in the exchange, the Python module connects again",
       kPythonModule,
       Loss::LinkCutInExchange,
       {1},
       300},
      {"both links cut, the C library and subsim come back in the reverse order",
       kCLibrary,
       Loss::LinkCut,
       {2, 1},
       300},
      {"link cut in the exchange, a yielding subsim --keep keeps its plastic state",
       kYielding,
       Loss::LinkCutInExchange,
       {2},
       400},
      {"link cut in the exchange, the boundary program sends the held targets again",
       kBoundary,
       Loss::LinkCutInExchange,
       {1},
       100},
  };
  // One run that nothing disturbed per rig.
  struct Undisturbed {
    TempFolder folder;
    RunOutcome run;
  };
  std::map<const Rig*, std::unique_ptr<Undisturbed>> undisturbed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Undisturbed>& reference = undisturbed[&c.rig];
    if (!reference) {
      reference = std::make_unique<Undisturbed>();
      reference->run = RunRig(reference->folder, c.rig, Loss::None, {}, 0);
      ASSERT_EQ(reference->run.status, 0) << c.rig.name << reference->run.out;
    }
    const fs::path expected = reference->folder.Path();
    TempFolder folder;
    const RunOutcome run = RunRig(folder, c.rig, c.loss, c.lost, c.lostAfter);
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<const char* const*> compared{RunFiles::kResultNames};
    if (c.rig.dynamic) compared.push_back(RunFiles::kCommitNames);
    for (const char* const* names : compared)
      for (int q = 0; q < 4; ++q)
        EXPECT_TRUE(ReadBytes((folder.Path() / names[q]).string()) ==
                    ReadBytes((expected / names[q]).string()))
            << names[q] << " differs";
    // Each exchange was answered once. The held exchange's targets went to the lost controller
    // again unless it had answered before it was lost; after a cut in the exchange it had not.
    const RunFiles files(folder.Path());
    const RunFiles undisturbedFiles(expected);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_EQ(files.Received(k).size(), undisturbedFiles.Received(k).size()) << k;
      const size_t sent = TargetsSent(c.rig, folder.Path(), run.out, k);
      const size_t undisturbedSent = TargetsSent(c.rig, expected, reference->run.out, k);
      if (std::find(c.lost.begin(), c.lost.end(), k) == c.lost.end())
        EXPECT_EQ(sent, undisturbedSent) << k;
      else if (c.loss == Loss::LinkCutInExchange)
        EXPECT_EQ(sent, undisturbedSent + 1) << k;
      else
        EXPECT_TRUE(sent == undisturbedSent || sent == undisturbedSent + 1) << sent;
    }
  }
}

}  // namespace
