#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "HybridRig.h"
#include "IdealCoordinator.h"
#include "Median.h"
#include "RawPingPong.h"
#include "execution/LimitChecks.h"
#include "execution/RunCheckpoint.h"
#include "integration/DynamicScheme.h"
#include "project/NumberRow.h"
#include "project/ProjectModel.h"
#include "project/RunFiles.h"
#include "project/TextFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 500;
constexpr int kBaselineCount = 2000;
// A result row of a few DOFs, about what one append writes.
constexpr const char* kRow = "250\t499\t2.500000\t0.012345\t-0.006789\t0.000123\t\n";

// An existing file of its own in a fresh folder, removed with it, taking kRow at each append.
class AppendTarget {
 public:
  AppendTarget() { TextFile::Create(Path(), "Step\tTotalStep\tTime\t\n"); }
  fs::path Path() const { return folder_.Path() / RunFiles::kResults[0].name; }
  void Append() const {
    if (TextFile::Append(Path(), kRow)) throw std::runtime_error("append failed");
  }

 private:
  TempFolder folder_;
};

// One number as the files print it, in a row of numbers of a test's magnitudes.
double FormatSeconds(int count) {
  NumberRow row(static_cast<size_t>(count));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) row.Fixed(0.001234567 * (i % 977) - 0.5, '\t');
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  benchmark::DoNotOptimize(std::move(row).Text());
  return seconds / count;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// A figure over the rounds: its median and how far the rounds spread.
struct Spread {
  double median, min, max;
};
Spread SpreadOf(const std::vector<double>& values) {
  return {Median(values), *std::min_element(values.begin(), values.end()),
          *std::max_element(values.begin(), values.end())};
}

struct Latency {
  double p50, p99, max;
};
Latency LatencyOf(const std::vector<double>& seconds) {
  return {Percentile(seconds, 0.50) * 1e6, Percentile(seconds, 0.99) * 1e6,
          Percentile(seconds, 1.0) * 1e6};
}

// Exchanges taken together: their mean time and its parts, us, and the share of them in which
// the window thread was preempted or took a page fault.
struct Share {
  double micros = 0.0, network = 0.0, handOff = 0.0, step = 0.0, preempted = 0.0, faulted = 0.0;
};
Share ShareOf(const std::vector<ExchangeTiming>& timings) {
  Share share;
  for (const ExchangeTiming& t : timings) {
    share.micros += t.total;
    share.network += t.network;
    share.handOff += t.handOff;
    share.step += t.step;
    share.preempted += t.preemptions > 0;
    share.faulted += t.faults > 0;
  }
  const double count = std::max<double>(1.0, static_cast<double>(timings.size()));
  for (double* mean : {&share.micros, &share.network, &share.handOff, &share.step})
    *mean = *mean / count * 1e6;
  share.preempted /= count;
  share.faulted /= count;
  return share;
}

// The slowest hundredth of the exchanges, at least one.
std::vector<ExchangeTiming> Slowest(std::vector<ExchangeTiming> timings) {
  const size_t count = std::max<size_t>(1, timings.size() / 100);
  std::sort(timings.begin(), timings.end(),
            [](const ExchangeTiming& a, const ExchangeTiming& b) { return a.total > b.total; });
  timings.resize(std::min(count, timings.size()));
  return timings;
}

struct Figures {
  int substructures;
  int dofs;
  double exchangesPerSecond;    // of whole tests, their start and end with them
  double exchangeMicros;        // targets out to the next targets out, the rounds' median
  double floorMicros;           // the ideal coordinator, bytes ready
  double formattedFloorMicros;  // the same, every line formatted anew
  double appendsPerExchange;
  double rowBytes;  // mean length of what one append wrote
  // Per round: the exchange's time over each floor's in the same round.
  Spread ratio, formattedRatio;
  // Latency of one exchange, targets out to the next targets out, and the same of the floor
  // with formatting.
  Latency exchange, floor;
  // Means per exchange: network and peers, hand-offs, the step up to the next targets, and of
  // that the formatting (the count of numbers times one, measured here).
  double networkMicros, handOffMicros, stepMicros, formatMicros;
  Share every, slowest;
};
std::vector<Figures> figures;
std::vector<std::string> problems;

// The round trip alone, to controller processes.
void RawRoundTrip(benchmark::State& state) {
  RawPingPong pingPong(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) pingPong.RoundTrip();
}
BENCHMARK(RawRoundTrip)
    ->ArgNames({"s", "n"})
    ->ArgsProduct({{1, 2, 4, 8}, {2, 12, 48, 120}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void FileAppend(benchmark::State& state) {
  const AppendTarget target;
  for (auto _ : state) target.Append();
}
BENCHMARK(FileAppend)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same row to a file kept open for the run (O_APPEND, one write per row); with checked = 1
// each row first makes sure the name still leads to the open file, as a removed or moved file
// must not take rows unseen.
void KeptOpenAppend(benchmark::State& state) {
  const AppendTarget target;
  const std::string path = target.Path().string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0) throw std::runtime_error("open failed");
  const bool checked = state.range(0) != 0;
  const ssize_t length = static_cast<ssize_t>(std::strlen(kRow));
  for (auto _ : state) {
    struct stat named {};
    if (checked && (::stat(path.c_str(), &named) != 0 || named.st_ino != opened.st_ino ||
                    named.st_dev != opened.st_dev))
      throw std::runtime_error("file moved");
    if (::write(fd, kRow, static_cast<size_t>(length)) != length)
      throw std::runtime_error("append failed");
  }
  ::close(fd);
}
BENCHMARK(KeptOpenAppend)
    ->ArgName("checked")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A row of 1000 numbers as the files print them.
void FormatNumber(benchmark::State& state) {
  constexpr int kNumbers = 1000;
  for (auto _ : state) {
    NumberRow row(kNumbers);
    for (int i = 0; i < kNumbers; ++i) row.Fixed(0.001234567 * (i % 977) - 0.5, '\t');
    benchmark::DoNotOptimize(std::move(row).Text());
  }
  state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(FormatNumber);

// Whole hybrid tests, each round set against two floors measured just before it: an ideal
// coordinator that sends the same bytes to as many controller processes and makes the same
// appends of the same lines (taken from a first test), with the lines ready and with their
// numbers formatted anew.
void HybridExchange(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  HybridRig rig(s, n, kSteps);
  rig.RunTest();  // warms the files, the caches and the controllers
  IdealCoordinator ideal(s, n, rig.LinesOf(kSteps / 2));
  const double format = FormatSeconds(20 * kBaselineCount);

  TestRun total;
  std::vector<double> means, ratios, formattedRatios, floors, formattedFloors, floorLatencies;
  for (auto _ : state) {
    const IdealCoordinator::Round io = ideal.Run(kSteps, false);
    const IdealCoordinator::Round formatted = ideal.Run(kSteps, true);
    const TestRun run = rig.RunTest();
    state.SetIterationTime(run.seconds);
    // Targets out to the next targets out: a test's start and end, which a run in a fresh folder
    // pays once, are not the exchanges'.
    means.push_back(ShareOf(run.timings).micros * 1e-6);
    const double perExchange = means.back();
    floors.push_back(io.seconds / kSteps);
    formattedFloors.push_back(formatted.seconds / kSteps);
    ratios.push_back(perExchange / floors.back());
    formattedRatios.push_back(perExchange / formattedFloors.back());
    floorLatencies.insert(floorLatencies.end(), formatted.exchanges.begin(),
                          formatted.exchanges.end());
    total.seconds += run.seconds;
    total.exchanges += run.exchanges;
    total.appends += run.appends;
    total.numbers += run.numbers;
    total.bytes += run.bytes;
    total.timings.insert(total.timings.end(), run.timings.begin(), run.timings.end());
  }
  for (const std::string& message : rig.Messages())
    problems.push_back("s=" + std::to_string(s) + " n=" + std::to_string(n) + ": " + message);

  const double exchanges = static_cast<double>(total.exchanges);
  std::vector<double> latencies;
  double network = 0.0, handOff = 0.0, step = 0.0;
  for (const ExchangeTiming& timing : total.timings) {
    latencies.push_back(timing.total);
    network += timing.network;
    handOff += timing.handOff;
    step += timing.step;
  }
  const double timed = std::max<double>(1.0, static_cast<double>(total.timings.size()));
  const Figures result{s,
                       n,
                       exchanges / total.seconds,
                       Median(means) * 1e6,
                       Median(floors) * 1e6,
                       Median(formattedFloors) * 1e6,
                       static_cast<double>(total.appends) / exchanges,
                       static_cast<double>(total.bytes) / std::max(1.0, double(total.appends)),
                       SpreadOf(ratios),
                       SpreadOf(formattedRatios),
                       LatencyOf(latencies),
                       LatencyOf(floorLatencies),
                       network / timed * 1e6,
                       handOff / timed * 1e6,
                       step / timed * 1e6,
                       static_cast<double>(total.numbers) / exchanges * format * 1e6,
                       ShareOf(total.timings),
                       ShareOf(Slowest(total.timings))};
  figures.push_back(result);
  state.counters["exchanges/s"] = result.exchangesPerSecond;
  state.counters["us/exchange"] = result.exchangeMicros;
  state.counters["ratio"] = result.ratio.median;
  state.counters["formatted ratio"] = result.formattedRatio.median;
}
BENCHMARK(HybridExchange)
    ->ArgNames({"s", "n"})
    ->ArgsProduct({{1, 2, 4, 8}, {2, 12, 48, 120}})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

// What the safety checks of one exchange cost with every limit set and none reached: the
// targets of every substructure against the displacement and increment limits, the record of
// what was sent, and every answered force against its limit.
// What TLS adds to an exchange: the same hybrid test over plain TCP and over TLS, round by round.
struct TlsFigures {
  int substructures;
  int dofs;
  double plainMicros;  // median over the rounds of a test's mean exchange
  double tlsMicros;
  Spread cost;  // TLS exchange / plain exchange of the same round
};
std::vector<TlsFigures> tlsFigures;

void TlsExchange(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  HybridRig plain(s, n, kSteps);
  std::unique_ptr<HybridRig> tls;
  try {
    tls = std::make_unique<HybridRig>(s, n, kSteps, true);
  } catch (const std::runtime_error& error) {
    state.SkipWithError((std::string("no TLS controllers: ") + error.what()).c_str());
    return;
  }
  plain.RunTest();
  tls->RunTest();
  std::vector<double> plainMeans, tlsMeans, costs;
  for (auto _ : state) {
    plainMeans.push_back(ShareOf(plain.RunTest().timings).micros);
    const TestRun run = tls->RunTest();
    state.SetIterationTime(run.seconds);
    tlsMeans.push_back(ShareOf(run.timings).micros);
    costs.push_back(tlsMeans.back() / plainMeans.back());
  }
  for (const HybridRig* rig : {&plain, tls.get()})
    for (const std::string& message : rig->Messages())
      problems.push_back("s=" + std::to_string(s) + " n=" + std::to_string(n) + ": " + message);
  tlsFigures.push_back({s, n, Median(plainMeans), Median(tlsMeans), SpreadOf(costs)});
  state.counters["plain us/exchange"] = tlsFigures.back().plainMicros;
  state.counters["TLS us/exchange"] = tlsFigures.back().tlsMicros;
  state.counters["TLS/plain"] = tlsFigures.back().cost.median;
}
BENCHMARK(TlsExchange)
    ->ArgNames({"s", "n"})
    ->ArgsProduct({{1, 4}, {2, 48}})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

void PrintTlsCost() {
  if (tlsFigures.empty()) return;
  std::printf(
      "\nThe same hybrid test over plain TCP and over TLS 1.3 (pinned certificates), round by "
      "round: a test's mean exchange, us, and TLS / plain: median [min, max] over the rounds\n\n"
      "%3s %4s %10s %10s %19s\n",
      "s", "n", "plain", "TLS", "TLS / plain");
  for (const TlsFigures& f : tlsFigures)
    std::printf("%3d %4d %10.1f %10.1f %5.3f [%4.3f, %4.3f]\n", f.substructures, f.dofs,
                f.plainMicros, f.tlsMicros, f.cost.median, f.cost.min, f.cost.max);
}

struct LimitFigures {
  int substructures;
  int dofs;
  double micros;
};
std::vector<LimitFigures> limitFigures;

void LimitChecksPerExchange(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  ProjectModel model;
  model.SetDofCount(n);
  model.InitSubRecords(s);
  model.subCount = s;
  std::vector<Vector> targets;
  for (int k = 1; k <= s; ++k) {
    model.SetControlDofs(k, IndexVector(n, 1));
    model.subRecords[static_cast<size_t>(k - 1)].values = Vector(n, 1000.0 * k);
    std::vector<double> values;
    for (int i = 0; i < n; ++i) values.push_back(0.001 * (i + 1) + 0.0001 * k);
    targets.push_back(Vector(std::move(values)));
    for (int dof = 1; dof <= n; ++dof) model.limits.SetForce(k, dof, 1e7);
  }
  for (int dof = 1; dof <= n; ++dof) {
    model.limits.displacement.Set(dof, 1.0);
    model.limits.increment.Set(dof, 1.0);
  }
  const DynamicScheme scheme(model);
  LimitChecks checks;
  checks.NewRun();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::string refusal = checks.TargetRefusal(model.limits, targets, scheme);
    checks.Sent(targets);
    refusal += checks.ForceRefusal(model.limits, model);
    if (!refusal.empty()) throw std::runtime_error(refusal);
    benchmark::DoNotOptimize(refusal);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last of the library's repeated calls, the one with the most iterations, counts.
  const double micros = seconds / static_cast<double>(state.iterations()) * 1e6;
  std::erase_if(limitFigures,
                [&](const LimitFigures& l) { return l.substructures == s && l.dofs == n; });
  limitFigures.push_back({s, n, micros});
}
BENCHMARK(LimitChecksPerExchange)
    ->ArgNames({"s", "n"})
    ->ArgsProduct({{1, 4, 8}, {2, 48, 120}})
    ->Unit(benchmark::kMicrosecond);

void PrintLimitShare() {
  if (limitFigures.empty()) return;
  std::printf(
      "\nSafety checks of one exchange (every limit set, none reached) against the exchange's "
      "time measured above\n\n%3s %4s %14s %12s %8s\n",
      "s", "n", "us for checks", "us/exchange", "share");
  for (const LimitFigures& l : limitFigures)
    for (const Figures& f : figures)
      if (f.substructures == l.substructures && f.dofs == l.dofs)
        std::printf("%3d %4d %14.2f %12.1f %7.2f%%\n", l.substructures, l.dofs, l.micros,
                    f.exchangeMicros, 100.0 * l.micros / f.exchangeMicros);
}

// What the checkpoint after a committed step costs: a rig's test state after a test (its result,
// commit and trace files measured, the scheme's, the limits' and the answers' state) written to a
// sibling and renamed over Checkpoint.txt, as the engine does after every committed step; with
// fsync = 1 the file and the folder are also forced to the disk, as surviving a power cut
// would need.
struct CheckpointFigures {
  int substructures;
  int dofs;
  bool synced;
  double micros;
  long bytes;
};
std::vector<CheckpointFigures> checkpointFigures;

void CheckpointPerStep(benchmark::State& state) {
  const int s = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const bool synced = state.range(2) != 0;
  HybridRig rig(s, n, 20);
  rig.RunTest();
  ProjectModel& model = rig.Model();
  LimitChecks limits;
  limits.Sent(std::vector<Vector>(static_cast<size_t>(s), Vector(n, 0.001)));
  RunCheckpoint checkpoint;
  if (const std::string failure = checkpoint.Begin(model); !failure.empty())
    throw std::runtime_error(failure);
  const auto walk = [&](StateFields& fields) {
    RunCheckpoint::TestState(rig.Scheme(), limits, model, fields);
  };
  const fs::path path = fs::path(model.projectFolder) / RunFiles::kCheckpoint.name;
  const fs::path before = fs::path(model.projectFolder) / RunFiles::kCheckpointBefore.name;
  const int folder = ::open(model.projectFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (const std::string failure = checkpoint.Write(walk, false); !failure.empty())
      throw std::runtime_error(failure);
    if (!synced) continue;
    // Both slots: the one just written holds the checkpoint, the other has nothing to force.
    for (const fs::path& slot : {path, before}) {
      const int fd = ::open(slot.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) throw std::runtime_error("fsync");
      ::close(fd);
    }
    if (::fsync(folder) != 0) throw std::runtime_error("fsync");
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(folder);
  std::error_code error;
  const long bytes = static_cast<long>(fs::file_size(path, error));
  std::erase_if(checkpointFigures, [&](const CheckpointFigures& c) {
    return c.substructures == s && c.dofs == n && c.synced == synced;
  });
  checkpointFigures.push_back(
      {s, n, synced, seconds / static_cast<double>(state.iterations()) * 1e6, bytes});
}
BENCHMARK(CheckpointPerStep)
    ->ArgNames({"s", "n", "fsync"})
    ->ArgsProduct({{1, 4, 8}, {2, 48, 120}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void PrintCheckpointShare() {
  if (checkpointFigures.empty()) return;
  std::printf(
      "\nThe checkpoint of one committed step against the exchange's time measured above (a "
      "step of one exchange pays it whole; an iterating step shares it among its "
      "exchanges)\n\n%3s %4s %6s %8s %14s %12s %8s\n",
      "s", "n", "fsync", "bytes", "us/checkpoint", "us/exchange", "share");
  for (const CheckpointFigures& c : checkpointFigures)
    for (const Figures& f : figures)
      if (f.substructures == c.substructures && f.dofs == c.dofs)
        std::printf("%3d %4d %6s %8ld %14.2f %12.1f %7.2f%%\n", c.substructures, c.dofs,
                    c.synced ? "yes" : "no", c.bytes, c.micros, f.exchangeMicros,
                    100.0 * c.micros / f.exchangeMicros);
}

void PrintSummary() {
  if (figures.empty()) return;
  std::printf(
      "\nHybrid-test exchanges through the engine against subsim (CentralDifference, %d steps a "
      "test, every substructure controls every DOF)\n"
      "floor = an ideal coordinator's exchange: the same Targets and Forces to as many controller "
      "processes, the same appends of the same lines, nothing else;\n"
      "formatted = the same with every line's numbers formatted anew; ratio = a test's mean "
      "exchange (targets out to the next targets out) / the floor's in the same round: median "
      "[min, max] over the rounds;\nexchanges/s of whole tests, with their start and end\n\n",
      kSteps);
  std::printf("%3s %4s %11s %11s %9s %9s %7s %9s %19s %19s\n", "s", "n", "exchanges/s",
              "us/exchange", "floor us", "formatted", "appends", "bytes/app", "ratio",
              "formatted ratio");
  for (const Figures& f : figures)
    std::printf(
        "%3d %4d %11.0f %11.1f %9.1f %9.1f %7.1f %9.0f %5.2f [%4.2f, %4.2f] %5.2f [%4.2f, %4.2f]\n",
        f.substructures, f.dofs, f.exchangesPerSecond, f.exchangeMicros, f.floorMicros,
        f.formattedFloorMicros, f.appendsPerExchange, f.rowBytes, f.ratio.median, f.ratio.min,
        f.ratio.max, f.formattedRatio.median, f.formattedRatio.min, f.formattedRatio.max);
  std::printf(
      "\nLatency of one exchange (targets out to the next targets out; targets out = every "
      "substructure's targets sent and their SendData.txt lines written) and of the formatted "
      "floor's, us, and where an exchange's time goes:\nnetwork = targets out to the last answer "
      "stored (loopback, subsim, receive); hand-off = until the step message is handled (the last "
      "answer's ReceiveForce.txt line among it);\nstep = the step message handled up to the next "
      "targets out; format = the numbers of an exchange times one formatted number (within "
      "network, hand-off and step)\n\n");
  std::printf("%3s %4s %8s %8s %8s %8s %8s %8s %9s %9s %9s %9s\n", "s", "n", "p50", "p99", "max",
              "floor50", "floor99", "floormax", "network", "hand-off", "step", "format");
  for (const Figures& f : figures)
    std::printf("%3d %4d %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.1f %9.1f %9.1f %9.1f\n",
                f.substructures, f.dofs, f.exchange.p50, f.exchange.p99, f.exchange.max,
                f.floor.p50, f.floor.p99, f.floor.max, f.networkMicros, f.handOffMicros,
                f.stepMicros, f.formatMicros);
  std::printf(
      "\nThe slowest hundredth of the exchanges against all of them: mean time and its parts, us, "
      "and the share of exchanges in which the window thread was preempted (the scheduler ran "
      "another thread on its processor) or took a page fault\n\n");
  std::printf("%3s %4s %-8s %9s %9s %9s %9s %10s %8s\n", "s", "n", "", "mean", "network",
              "hand-off", "step", "preempted", "faulted");
  for (const Figures& f : figures)
    for (const auto& [name, share] : {std::pair{"all", f.every}, std::pair{"slowest", f.slowest}})
      std::printf("%3d %4d %-8s %9.1f %9.1f %9.1f %9.1f %9.1f%% %7.1f%%\n", f.substructures, f.dofs,
                  name, share.micros, share.network, share.handOff, share.step,
                  100.0 * share.preempted, 100.0 * share.faulted);
  for (const std::string& problem : problems) std::printf("warning: %s\n", problem.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  PrintLimitShare();
  PrintCheckpointShare();
  PrintTlsCost();
  return 0;
}
