// A hybrid test over links with a round trip of tens of milliseconds, in network namespaces of
// the test's own: it completes with the results of a loopback run, only more slowly. The
// exchange rate of each link is printed.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "DelayedNetwork.h"
#include "RunFiles.h"
#include "RunnerProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 40;

struct Link {
  const char* name;
  bool namespaces;
  int delayMs;  // each way, on the coordinator's link
};

struct Outcome {
  std::vector<std::string> results;  // the result and commit files
  double exchangesPerSecond = 0;
};

// The two-storey example, shortened to kSteps, evaluated with the default patterns and tested.
Outcome RunTwoStorey(const Link& link) {
  TempFolder folder;
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "two-storey", folder.Path(), fs::copy_options::recursive);
  std::string project = ReadBytes(folder / "two-storey.crd");
  const size_t steps = project.find("*Steps\r\n");
  project.replace(steps, project.find("\r\n", steps + 8) - steps,
                  "*Steps\r\n" + std::to_string(kSteps));
  WriteBytes(folder / "two-storey.crd", project);

  std::unique_ptr<DelayedNetwork> network;
  if (link.namespaces) {
    network = std::make_unique<DelayedNetwork>(2, link.delayMs);
    EXPECT_EQ(network->Errors(), std::vector<std::string>{});
  }
  const QStringList runnerArguments{"two-storey.crd", "--port", "0",          "--sub",   "1=1,2",
                                    "--sub",          "2=1",    "--evaluate", "default", "--test"};
  RunnerProcess run(folder.Path(), network ? network->Coordinator(PELVARO_RUN_PATH, runnerArguments)
                                           : QStringList{PELVARO_RUN_PATH} + runnerArguments);
  const int port = run.Port();
  EXPECT_GT(port, 0) << run.Out();
  const QStringList springs[] = {{"--k", "150000,-150000;-150000,150000", "--keep"},
                                 {"--k", "200000", "--keep"}};
  for (int k = 1; k <= 2; ++k) {
    const QStringList arguments =
        springs[k - 1] +
        QStringList{"--host",  network ? DelayedNetwork::kCoordinatorAddress : "127.0.0.1",
                    "--port",  QString::number(port),
                    "--retry", "20"};
    EXPECT_TRUE(run.AddController(network ? network->Controller(k, SUBSIM_PATH, arguments)
                                          : QStringList{SUBSIM_PATH} + arguments))
        << run.Out();
  }
  EXPECT_EQ(run.Finish(), 0) << run.Out();
  EXPECT_TRUE(run.ControllersEnded());

  RunFiles files(folder.Path());
  files.CheckConsistency(2, true);
  EXPECT_EQ(files.Problems(), std::vector<std::string>{});
  EXPECT_EQ(files.CommitRows(), kSteps);
  Outcome outcome;
  for (const char* name : RunFiles::kResultNames)
    outcome.results.push_back(ReadBytes(folder / name));
  for (const char* name : RunFiles::kCommitNames)
    outcome.results.push_back(ReadBytes(folder / name));
  const QRegularExpressionMatch rate =
      QRegularExpression("\\(([0-9]+) exchanges/s\\)").match(QString::fromStdString(run.Out()));
  EXPECT_TRUE(rate.hasMatch()) << run.Out();
  outcome.exchangesPerSecond = rate.captured(1).toDouble();
  return outcome;
}

TEST(SlowNetwork, ATestOverADelayedLinkCompletesWithTheLoopbackResults) {
  if (const std::string missing = DelayedNetwork::Unavailable(); !missing.empty())
    GTEST_SKIP() << "no delayed network: " << missing;
  const Link links[] = {
      {"loopback", false, 0},
      {"namespaces, no delay", true, 0},
      {"namespaces, 5 ms each way", true, 5},
      {"namespaces, 20 ms each way", true, 20},
  };
  std::vector<std::string> loopback;
  std::printf("%-28s %14s %16s\n", "link", "round trip", "exchanges/s");
  for (const Link& link : links) {
    SCOPED_TRACE(link.name);
    const Outcome outcome = RunTwoStorey(link);
    if (loopback.empty())
      loopback = outcome.results;
    else
      EXPECT_EQ(outcome.results, loopback);
    std::printf("%-28s %11d ms %16.0f\n", link.name, 2 * link.delayMs, outcome.exchangesPerSecond);
  }
}

}  // namespace
