// Hybrid tests over the links labs have between them: each controller in a network namespace of
// its own behind a link with a round trip of 100 ms, jitter and lost frames. The test completes
// with the results of a loopback run, only more slowly; so it does when a link goes silent for
// 10 s, waited for by TCP or, with a silence limit on both ends, lost, held and rejoined. The round
// trip and loss of every link are measured first, and the exchange rate over them is printed.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <set>

#include "DelayedNetwork.h"
#include "RunFiles.h"
#include "RunnerProcess.h"
#include "Wiretap.h"
#include "protocol/LittleEndian.h"
#include "protocol/WireMessage.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 100;
constexpr int kPings = 500;
// A wide-area link between two labs.
constexpr DelayedNetwork::Link kWideArea{.delayMs = 50, .jitterMs = 10, .lossPercent = 1};
constexpr int kOutageSeconds = 10;

struct Outcome {
  std::vector<std::string> results;  // the result and commit files
  double exchangesPerSecond = 0;
  std::vector<double> exchangeMs;  // between the coordinator's Targets to Sub-1
  std::string out;                 // the runner's status lines
  // What a wiretap on the coordinator's link read of Sub-1's link: the bytes the coordinator
  // sent, and the Targets they hold in the clear.
  std::string wire;
  std::vector<protocol::Message> wireTargets;
};

// The trace's Targets to Sub-1 that the wiretap read, value for value to the trace's six
// decimals.
size_t TracedTargetsOnTheWire(const std::vector<RunFiles::TraceLine>& sent,
                              const std::vector<protocol::Message>& wire) {
  size_t found = 0;
  auto next = wire.begin();
  for (const RunFiles::TraceLine& line : sent) {
    next = std::find_if(next, wire.end(), [&](const protocol::Message& targets) {
      return targets.field == line.step && targets.values.size() == line.values.size() &&
             std::equal(line.values.begin(), line.values.end(), targets.values.begin(),
                        [](double traced, double sent) { return std::abs(traced - sent) <= 1e-6; });
    });
    if (next == wire.end()) break;
    ++found;
    ++next;
  }
  return found;
}

// How a run's controllers reach the coordinator.
struct Links {
  DelayedNetwork* network = nullptr;  // none: the loopback
  bool tls = false;
  int cutAfter = 0;        // result rows after which Sub-1's link is silent for a while; 0: never
  int silenceSeconds = 0;  // the coordinator's and the controllers' silence limit; 0: none
};

// Certificates for the coordinator and both controllers, made as a lab makes them, and the
// project's TLS settings accepting the controllers'.
struct TlsSetup {
  explicit TlsSetup(const TempFolder& project) {
    for (const char* name : {"coordinator", "rig-1", "rig-2"}) certificates.SelfSigned(name);
    WriteBytes(project / "two-storey.server", certificates.ServerLines({"rig-1", "rig-2"}));
  }
  QStringList ControllerOptions(int k) const {
    return certificates.ControllerOptions("rig-" + std::to_string(k));
  }
  TestCertificates certificates;
};

// The eight bytes of each of the targets' values other than 0.
std::set<std::string> ValueBytes(const std::vector<protocol::Message>& targets) {
  std::set<std::string> values;
  for (const protocol::Message& message : targets)
    for (double value : message.values) {
      std::string bytes;
      protocol::AppendFloat64(bytes, value);
      if (value != 0) values.insert(bytes);
    }
  return values;
}

size_t SeenOnTheWire(const std::set<std::string>& values, const std::string& wire) {
  return std::count_if(values.begin(), values.end(), [&](const std::string& bytes) {
    return wire.find(bytes) != std::string::npos;
  });
}

// The two-storey example, shortened to kSteps, evaluated with the default patterns and tested.
Outcome RunTwoStorey(const Links& links) {
  DelayedNetwork* const network = links.network;
  TempFolder folder;
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "two-storey", folder.Path(), fs::copy_options::recursive);
  std::string project = ReadBytes(folder / "two-storey.crd");
  const size_t steps = project.find("*Steps\r\n");
  project.replace(steps, project.find("\r\n", steps + 8) - steps,
                  "*Steps\r\n" + std::to_string(kSteps));
  WriteBytes(folder / "two-storey.crd", project);
  std::unique_ptr<TlsSetup> tls;
  if (links.tls) tls = std::make_unique<TlsSetup>(folder);
  if (links.silenceSeconds > 0) {
    const fs::path settings = folder / "two-storey.server";
    WriteBytes(settings, (fs::exists(settings) ? ReadBytes(settings) : std::string()) +
                             "silence = " + std::to_string(links.silenceSeconds) + "\n");
  }

  std::unique_ptr<Wiretap> tap;
  if (network) {
    tap = std::make_unique<Wiretap>(
        network->Coordinator("tcpdump", Wiretap::Arguments(folder / "link.pcap")),
        folder / "link.pcap");
    EXPECT_TRUE(tap->Listening()) << tap->Said();
  }
  const QStringList runnerArguments{"two-storey.crd", "--port", "0",        "--sub",
                                    "1=1,2",          "--sub",  "2=1",      "--evaluate",
                                    "default",        "--test", "--rejoin", "60"};
  RunnerProcess run(folder.Path(), network ? network->Coordinator(PELVARO_RUN_PATH, runnerArguments)
                                           : QStringList{PELVARO_RUN_PATH} + runnerArguments);
  const int port = run.Port();
  EXPECT_GT(port, 0) << run.Out();
  const QStringList springs[] = {{"--k", "150000,-150000;-150000,150000", "--keep"},
                                 {"--k", "200000", "--keep"}};
  const QStringList silence = links.silenceSeconds > 0
                                  ? QStringList{"--silence", QString::number(links.silenceSeconds)}
                                  : QStringList{};
  for (int k = 1; k <= 2; ++k) {
    const QStringList arguments =
        springs[k - 1] + silence +
        QStringList{"--host",  network ? DelayedNetwork::kCoordinatorAddress : "127.0.0.1",
                    "--port",  QString::number(port),
                    "--retry", "20"} +
        (tls ? tls->ControllerOptions(k) : QStringList{});
    EXPECT_TRUE(run.AddController(network ? network->Controller(k, SUBSIM_PATH, arguments)
                                          : QStringList{SUBSIM_PATH} + arguments))
        << run.Out();
  }
  if (links.cutAfter > 0) {
    EXPECT_TRUE(run.AwaitLines("Displacemnet.txt", links.cutAfter)) << run.Out();
    network->Cut(1);
    const auto cut = std::chrono::steady_clock::now();
    const int rowsAtCut = LineCount(folder.Path() / "Displacemnet.txt");
    QThread::sleep(kOutageSeconds);
    const int rows = LineCount(folder.Path() / "Displacemnet.txt");
    network->Mend(1);
    // The silent link held the test: only an exchange whose answer had passed could complete.
    EXPECT_LE(rows, rowsAtCut + 1);
    // With a limit the silence lost the link and held the run; the controller came back.
    if (links.silenceSeconds > 0) {
      EXPECT_TRUE(run.AwaitRejoin(1)) << run.Out();
      EXPECT_NE(run.Out().find("Sub-1: connection lost"), std::string::npos) << run.Out();
    }
    EXPECT_TRUE(run.AwaitLines("Displacemnet.txt", rows + 1)) << run.Out();
    std::printf(
        "Sub-1's link silent after %d rows for %d s; the test went on %.1f s after the "
        "link went silent\n",
        rowsAtCut, kOutageSeconds,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - cut).count());
  }
  EXPECT_EQ(run.Finish(), 0) << run.Out();
  EXPECT_TRUE(run.ControllersEnded());

  RunFiles files(folder.Path());
  // A rejoin sends the held targets again: Sub-1's trace holds the targets it never answered.
  const bool rejoined = links.cutAfter > 0 && links.silenceSeconds > 0;
  files.CheckConsistency(2, !rejoined);
  EXPECT_EQ(files.Problems(), std::vector<std::string>{});
  if (rejoined) {
    EXPECT_EQ(files.Sent(1).size(), files.Received(1).size() + 1);
  }
  EXPECT_EQ(files.CommitRows(), kSteps);
  Outcome outcome;
  outcome.out = run.Out();
  for (const char* const* names : {RunFiles::kResultNames, RunFiles::kCommitNames})
    for (int q = 0; q < 4; ++q) outcome.results.push_back(ReadBytes(folder / names[q]));
  const QRegularExpressionMatch rate =
      QRegularExpression("\\(([0-9]+) exchanges/s\\)").match(QString::fromStdString(run.Out()));
  EXPECT_TRUE(rate.hasMatch()) << run.Out();
  outcome.exchangesPerSecond = rate.captured(1).toDouble();
  if (tap) {
    // Retransmitted segments repeat a sequence number already seen.
    std::set<std::uint32_t> seen;
    double last = -1;
    for (const Wiretap::Segment& segment : tap->Stop()) {
      if (segment.from != DelayedNetwork::kCoordinatorAddress ||
          segment.to != DelayedNetwork::ControllerAddress(1) ||
          !seen.insert(segment.sequence).second)
        continue;
      if (last >= 0) outcome.exchangeMs.push_back(1000 * (segment.seconds - last));
      last = segment.seconds;
      outcome.wire += segment.payload;
      const std::optional<protocol::Message> message =
          protocol::DecodeMessage(protocol::Sender::Coordinator, segment.payload);
      if (message && message->type == protocol::MessageType::Targets)
        outcome.wireTargets.push_back(*message);
    }
    // A check of the check: without TLS the wiretap reads every target the trace holds.
    EXPECT_EQ(TracedTargetsOnTheWire(files.Sent(1), outcome.wireTargets),
              links.tls ? 0 : files.Sent(1).size());
  }
  return outcome;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Both links round trip as their faults say, each way: pings from both controllers at once.
void CheckLinks(DelayedNetwork& network, const DelayedNetwork::Link& link) {
  int k = 0;
  for (const DelayedNetwork::RoundTrip& trip : network.Ping(kPings)) {
    ++k;
    std::printf("Sub-%d ping: %d of %d answered, round trip min/mean/max %.1f/%.1f/%.1f ms\n", k,
                trip.received, trip.sent, trip.minMs, trip.meanMs, trip.maxMs);
    EXPECT_EQ(trip.sent, kPings);
    // Both ways delayed: even the quickest round trip took longer than one way at its slowest.
    // Yet by no more than the jitter allows and some time to forward on a busy machine.
    if (link.delayMs > 0) {
      EXPECT_GT(trip.minMs, link.delayMs + link.jitterMs);
    }
    EXPECT_LE(trip.meanMs, 2 * (link.delayMs + link.jitterMs) + 30);
    // Frames lost both ways, but not many more than the link's share: of 500 round trips about
    // 10 are lost at 1 % each way, and fewer than 1 or more than 40 lost would be a fault.
    if (link.lossPercent > 0) {
      EXPECT_LT(trip.received, trip.sent);
      EXPECT_GE(trip.received, trip.sent - 4 * 2 * link.lossPercent * trip.sent / 100);
    } else {
      EXPECT_EQ(trip.received, trip.sent);
    }
  }
}

TEST(SlowNetwork, ATestOverALossyLinkCompletesWithTheLoopbackResults) {
  if (const std::string missing = DelayedNetwork::Unavailable(); !missing.empty())
    GTEST_SKIP() << "no network namespaces: " << missing;
  struct Case {
    const char* name;
    DelayedNetwork::Link link;
  };
  const Case cases[] = {
      {"namespaces, a clean link", {}},
      {"50 ms +- 10 ms, 1 % loss", kWideArea},
  };
  const Outcome loopback = RunTwoStorey({});
  std::printf("%-36s %12s %25s\n", "link", "exchanges/s", "exchange time mean, p99");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelayedNetwork network(2, c.link);
    ASSERT_EQ(network.Errors(), std::vector<std::string>{});
    CheckLinks(network, c.link);
    std::set<std::string> plainValues;
    for (const bool tls : {false, true}) {
      SCOPED_TRACE(tls ? "TLS" : "plain TCP");
      const Outcome outcome = RunTwoStorey({.network = &network, .tls = tls});
      EXPECT_EQ(outcome.results, loopback.results);
      // The targets a wiretap reads on the plain link, every one of them, are nowhere on the
      // TLS link.
      if (!tls) plainValues = ValueBytes(outcome.wireTargets);
      ASSERT_FALSE(plainValues.empty());
      EXPECT_EQ(SeenOnTheWire(plainValues, outcome.wire), tls ? 0 : plainValues.size());
      std::printf("%-36s %12.0f %14.1f ms, %5.1f ms\n",
                  (std::string(c.name) + (tls ? ", TLS" : "")).c_str(), outcome.exchangesPerSecond,
                  Mean(outcome.exchangeMs), Percentile(outcome.exchangeMs, 0.99));
    }
  }
}

TEST(SlowNetwork, ALinkSilentForTenSecondsHoldsTheTestButChangesNoResult) {
  if (const std::string missing = DelayedNetwork::Unavailable(); !missing.empty())
    GTEST_SKIP() << "no network namespaces: " << missing;
  struct Case {
    const char* name;
    int silenceSeconds;
    bool lost;  // "connection lost" and a rejoin
  };
  const Case cases[] = {
      {"no silence limit: TCP resends until the link is back", 0, false},
      {"a silence limit of 3 s: the link is lost, the run held, Sub-1 rejoins", 3, true},
  };
  const Outcome loopback = RunTwoStorey({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelayedNetwork network(2, kWideArea);
    ASSERT_EQ(network.Errors(), std::vector<std::string>{});
    const Outcome outcome = RunTwoStorey(
        {.network = &network, .cutAfter = kSteps / 2, .silenceSeconds = c.silenceSeconds});
    EXPECT_EQ(outcome.results, loopback.results);
    EXPECT_EQ(outcome.out.find("Sub-1: connection lost") != std::string::npos, c.lost)
        << outcome.out;
    std::printf("%s:\n%s", c.name, outcome.out.c_str());
  }
}

}  // namespace
