// Peers that never register, against a pelvaro-run process in the middle of a test: idle
// connections by the hundred, peers that trickle a byte at a time, and peers that flood texts,
// Hellos and oversized partial answers. The files come out byte for byte as without them, the
// coordinator's memory stays small, and the exchange rate with and without them is printed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RunFiles.h"
#include "RunnerProcess.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 12000;
// The rate is measured from this step on, once the evaluation is done.
constexpr int kMeasuredFrom = 200;

// Two DOFs under a sine load on two springs, one spanning both DOFs and one on DOF 2.
std::string Project() {
  return Crlf(
      "*Pelvaro\n**Model\n*ControlDOFs\n2\n*Mass\n1;1.000000\n2;1.500000\n*DampingType\n"
      "Rayleigh\n0.020000,0.020000\n*ExternalloadsType\n1\n"
      "wave,FunctionSine,50.000000,9.000000,0.000000,0.000000\n*Externalloads\n1;wave\n2;wave\n"
      "**Intergration\n*IntergrationAlgorithm\nExplicit,CentralDifference,\n*Interval\n0.002000\n"
      "*Steps\n" +
      std::to_string(kSteps) + "\n**Server\n*Port\n1630\n**Sub\n*SubNum\n2\n");
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the whole block went out; false once the coordinator closed the connection.
bool SendAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t sent = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

// User and system time the process has used, in seconds.
double CpuSeconds(qint64 pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses: state is the 3rd, utime the 14th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; fields >> field && i <= 15; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKb(qint64 pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

// The peers, each kind on threads of its own, until `stop`.
class Intruders {
 public:
  explicit Intruders(int port) : port_(port) {}
  ~Intruders() { Stop(); }

  void Start() {
    threads_.emplace_back([this] {
      for (int i = 0; i < 300 && !stop_; ++i)
        if (const int fd = Connect(port_); fd >= 0) idle_.push_back(fd);
    });
    for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { Trickle(); });
    threads_.emplace_back([this] { Flood(std::string("\x02", 1) + std::string(1 << 20, 'A')); });
    threads_.emplace_back([this] { Flood(PaddedTexts()); });
    // A Forces claiming a million values, without end.
    threads_.emplace_back([this] {
      Flood(std::string("\x03\x01\x00\x00\x00\x00\x00\x10\x00", 9) + std::string(1 << 20, '\x11'));
    });
    threads_.emplace_back([this] { HelloFlood(); });
  }

  // Ends every peer; returns the bytes the floods got into the network.
  long Stop() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
    for (int fd : idle_) close(fd);
    idle_.clear();
    return flooded_;
  }

 private:
  static std::string PaddedTexts() {
    std::string block;
    for (int i = 0; i < 4096; ++i) block += std::string("\x02h\x00i\x00\x00\x00\x00\x00", 9);
    return block;
  }

  void Trickle() {
    while (!stop_) {
      const int fd = Connect(port_);
      for (int i = 0; fd >= 0 && !stop_ && SendAll(fd, i == 0 ? "\x02" : "A"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (fd >= 0) close(fd);
    }
  }

  // Sends `block` again and again, reconnecting whenever the coordinator closes the connection.
  void Flood(const std::string& block) {
    long total = 0;
    while (!stop_) {
      const int fd = Connect(port_);
      if (fd < 0) continue;
      // A blocked send ends when the coordinator closes the connection.
      timeval timeout{0, 200000};
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
      while (!stop_) {
        const ssize_t n = send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (n > 0) total += n;
      }
      close(fd);
    }
    flooded_ += total;
  }

  void HelloFlood() {
    while (!stop_) {
      const int fd = Connect(port_);
      if (fd < 0) continue;
      SendAll(fd, "\x01");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      close(fd);
    }
  }

  int port_;
  std::atomic<bool> stop_{false};
  std::vector<int> idle_;
  std::vector<std::thread> threads_;
  std::atomic<long> flooded_{0};
};

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Outcome {
  std::map<std::string, std::string> files;
  double exchangesPerSecond = 0;
  double cpuMicrosecondsPerExchange = 0;
  long peakKb = 0;
  long floodedBytes = 0;
};

Outcome RunTest(bool intruders) {
  TempFolder folder;
  WriteBytes((folder.Path() / "limits.crd").string(), Project());
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, "limits.crd", "--port", "0", "--sub", "1=1,2",
                                "--sub", "2=2", "--evaluate", "default", "--test"});
  Outcome outcome;
  const int port = run.Port();
  EXPECT_GT(port, 0) << run.Out();
  if (port <= 0) return outcome;
  const QStringList retry{"--port", QString::number(port), "--retry", "20", "--keep"};
  EXPECT_TRUE(run.AddController(QStringList{SUBSIM_PATH, "--k", "150,-50;-50,100"} + retry));
  EXPECT_TRUE(run.AddController(QStringList{SUBSIM_PATH, "--k", "80"} + retry));
  EXPECT_TRUE(run.AwaitLines("Displacemnet.txt", kMeasuredFrom));
  QElapsedTimer clock;
  clock.start();
  const double cpuAtStart = CpuSeconds(run.Pid());
  double cpu = cpuAtStart;
  std::atomic<bool> stop{false};
  std::thread watch([&] {
    while (!stop) {
      if (const long kb = ResidentKb(run.Pid()); kb > 0) {
        outcome.peakKb = std::max(outcome.peakKb, kb);
        cpu = std::max(cpu, CpuSeconds(run.Pid()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Intruders peers(port);
  if (intruders) peers.Start();
  EXPECT_EQ(run.Finish(), 0) << run.Out().substr(run.Out().size() > 2000 ? run.Out().size() - 2000
                                                                         : 0);
  outcome.exchangesPerSecond =
      (kSteps - kMeasuredFrom) / (static_cast<double>(clock.nsecsElapsed()) / 1e9);
  outcome.floodedBytes = peers.Stop();
  stop = true;
  watch.join();
  outcome.cpuMicrosecondsPerExchange = (cpu - cpuAtStart) * 1e6 / (kSteps - kMeasuredFrom);
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().extension() == ".txt")
      outcome.files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  return outcome;
}

TEST(PeerLimits, IdleTricklingAndFloodingPeersChangeNoFileOfARun) {
  const Outcome prompt = RunTest(false);
  const Outcome attacked = RunTest(true);
  ASSERT_FALSE(prompt.files.empty());
  EXPECT_EQ(attacked.files.size(), prompt.files.size());
  for (const auto& [name, text] : prompt.files) {
    const auto other = attacked.files.find(name);
    ASSERT_NE(other, attacked.files.end()) << name;
    // The two controllers' answers to one exchange come in either order.
    if (name == "ReceiveForce.txt")
      EXPECT_TRUE(SortedLines(other->second) == SortedLines(text)) << name << " differs";
    else
      EXPECT_TRUE(other->second == text) << name << " differs";
  }
  // Far below what 300 connections holding a partial answer of 8 MB each would take.
  EXPECT_LT(attacked.peakKb, prompt.peakKb + 100 * 1024);
  std::printf(
      "exchanges per second: %.0f alone, %.0f with idle, trickling and flooding peers (%+.1f%%); "
      "coordinator CPU per exchange: %.0f us alone, %.0f us with them; %.1f MB flooded; "
      "coordinator memory %ld kB alone, %ld kB with them\n",
      prompt.exchangesPerSecond, attacked.exchangesPerSecond,
      100.0 * (attacked.exchangesPerSecond / prompt.exchangesPerSecond - 1.0),
      prompt.cpuMicrosecondsPerExchange, attacked.cpuMicrosecondsPerExchange,
      static_cast<double>(attacked.floodedBytes) / 1e6, prompt.peakKb, attacked.peakKb);
}

}  // namespace
