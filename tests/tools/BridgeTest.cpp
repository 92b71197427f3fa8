#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "tests/faults/CuttingRelay.h"
#include "tests/faults/RunnerProcess.h"
#include "tests/support/ExampleRuns.h"
#include "tests/support/TlsCoordinatorStandIn.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLimitMs = RunnerProcess::kLimitMs;

// The OpenFresco site stand-in: one session per start, like the site server it stands for.
class Site {
 public:
  // port 0: any free port.
  Site(const QStringList& arguments, int port = 0) {
    process_.start(SITE_STANDIN_PATH, QStringList{"--port", QString::number(port)} + arguments);
  }
  ~Site() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kLimitMs);
    }
  }
  int Port() {
    while (!out_.contains("\n") && process_.waitForReadyRead(kLimitMs))
      out_ += process_.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression("Listening on port (\\d+)").match(out_);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }
  // Exit status once the session has ended; -1 when it does not end.
  int Finish() {
    if (!process_.waitForFinished(kLimitMs)) return -1;
    out_ += process_.readAllStandardOutput();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  // What it printed; after Finish, everything.
  std::string Out() const { return out_.toStdString(); }

 private:
  QProcess process_;
  QString out_;
};

// The lines of a text file split at tabs, from line `first` (0-based) on.
std::vector<std::vector<std::string>> Fields(const fs::path& file, size_t first) {
  std::ifstream in(file);
  std::vector<std::vector<std::string>> lines;
  size_t number = 0;
  for (std::string line; std::getline(in, line); ++number) {
    if (number < first) continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    lines.push_back(fields);
  }
  return lines;
}

// Every force the coordinator received is the one the site measured for that exchange: the
// third column of "ReceiveForce.txt" against the site's log of one line per trial, in order.
void ExpectForcesMeasuredForTheirExchanges(const fs::path& folder, const fs::path& siteLog) {
  const auto received = Fields(folder / "ReceiveForce.txt", 1);
  const auto measured = Fields(siteLog, 0);
  ASSERT_LE(received.size(), measured.size());
  for (size_t i = 0; i < received.size(); ++i)
    EXPECT_EQ(received[i].at(2), measured[i].at(1)) << "exchange " << i + 1;
}

QStringList Subsim(int port, const QStringList& model) {
  return QStringList{SUBSIM_PATH, "--port", QString::number(port), "--retry", "20", "--keep"} +
         model;
}

struct BridgedCase {
  const char* name;
  const char* example;
  QStringList runner;
  // The model of each substructure in the order they are numbered, as subsim options.
  std::vector<QStringList> models;
  int bridged;  // the substructure that goes through ofbridge, 1-based
  // The site's model in its own DOFs, and how the bridge maps ours to them.
  QStringList siteModel;
  QStringList bridgeOptions;
  // The bridge's --dt, for a site that is sent the time; 0: none.
  double dt = 0;
  // The bridge's link to the coordinator is cut in an exchange of the test once the result
  // files have this many lines, and the bridge connects again; 0: never.
  int cutAt = 0;
};

// The session ended with DIE after committing every step it was sent, the last one too. With a
// time step, its trials carried the times dt, 2 dt, ... of steps 1, 2, ..., one commit each.
void ExpectEveryStepCommitted(Site& site, const fs::path& log, double dt) {
  ASSERT_EQ(site.Finish(), 0);
  const std::string out = site.Out();
  EXPECT_EQ(out.find("uncommitted"), std::string::npos) << out;
  const QRegularExpressionMatch match =
      QRegularExpression("DIE after (\\d+) commits").match(QString::fromStdString(out));
  ASSERT_TRUE(match.hasMatch()) << out;
  if (dt == 0) return;
  std::vector<double> times;
  for (const auto& fields : Fields(log, 0))
    if (times.empty() || std::stod(fields.at(0)) != times.back())
      times.push_back(std::stod(fields.at(0)));
  for (size_t n = 1; n <= times.size(); ++n) ASSERT_EQ(times[n - 1], n * dt) << "step " << n;
  EXPECT_EQ(match.captured(1).toInt(), static_cast<int>(times.size()));
}

void PrintTo(const BridgedCase& c, std::ostream* os) { *os << c.name; }

class BridgedRunTest : public ::testing::TestWithParam<BridgedCase> {};

// The bridge passes targets and forces through unchanged and commits as subsim does, so the
// coordinator cannot tell the site from subsim: every file of the run is the same, byte for
// byte. Between the evaluation and the test the site server is started again, as a lab would.
// A bridge whose link to the coordinator is cut connects again and keeps its site session: the
// site's spring keeps its history and commits every step once; only the send trace differs,
// by the targets sent again.
TEST_P(BridgedRunTest, GivesTheFilesOfTheSameRunAgainstSubsim) {
  const BridgedCase& c = GetParam();
  TempFolder direct;
  TempFolder bridged;
  TempFolder logs;
  const QStringList bridgeOptions =
      c.bridgeOptions + (c.dt > 0 ? QStringList{"--dt", QString::number(c.dt)} : QStringList{});
  const auto siteArguments = [&](const char* session) {
    return c.siteModel + QStringList{"--log", (logs.Path() / session).c_str()};
  };
  for (const TempFolder* folder : {&direct, &bridged}) {
    SCOPED_TRACE(folder == &direct ? "with subsim" : "through ofbridge");
    const fs::path project = CopyExample(*folder, c.example);
    RunnerProcess run(
        folder->Path(),
        QStringList{PELVARO_RUN_PATH, project.filename().c_str(), "--port", "0"} + c.runner);
    const int port = run.Port();
    ASSERT_GT(port, 0) << run.Out();
    std::unique_ptr<Site> site;
    int sitePort = -1;
    std::unique_ptr<CuttingRelay> relay;
    if (folder == &bridged && c.cutAt > 0) relay = std::make_unique<CuttingRelay>(port);
    for (size_t k = 0; k < c.models.size(); ++k) {
      if (folder == &bridged && static_cast<int>(k) + 1 == c.bridged) {
        site = std::make_unique<Site>(siteArguments("evaluation"));
        sitePort = site->Port();
        ASSERT_GT(sitePort, 0);
        const int bridgePort = relay ? relay->Port() : port;
        ASSERT_TRUE(run.AddController(
            QStringList{OFBRIDGE_PATH, "--port", QString::number(bridgePort), "--site-port",
                        QString::number(sitePort), "--retry", "20", "--keep"} +
            bridgeOptions))
            << run.Out();
      } else {
        ASSERT_TRUE(run.AddController(Subsim(port, c.models[k]))) << run.Out();
      }
    }
    if (site) {
      // The evaluation's Reset ends the first session; the test needs a second.
      ExpectEveryStepCommitted(*site, logs.Path() / "evaluation", c.dt);
      site = std::make_unique<Site>(siteArguments("test"), sitePort);
    }
    if (relay) {
      ASSERT_TRUE(run.AwaitLines("Displacemnet.txt", c.cutAt)) << run.Out();
      relay->CutAfterNextTargets();
      ASSERT_TRUE(run.AwaitRejoin(c.bridged)) << run.Out();
    }
    ASSERT_EQ(run.Finish(), 0) << run.Out();
    if (site) {
      ExpectEveryStepCommitted(*site, logs.Path() / "test", c.dt);
    }
    EXPECT_TRUE(run.ControllersEnded());
  }
  ASSERT_TRUE(fs::exists(direct.Path() / "RestoreForce.txt"));
  EXPECT_EQ(DifferentRunFiles(direct.Path(), bridged.Path()),
            c.cutAt > 0 ? std::vector<std::string>{"SendData.txt"} : std::vector<std::string>{});
}

const QStringList kTwoStorey{"--sub", "1=1,2", "--sub", "2=1", "--evaluate", "default", "--test"};
const QStringList kStorey2{"--k", "150000,-150000;-150000,150000"};
const QStringList kBoundarySpring2{"--boundary", "--k", "300", "--c", "1", "--m", "0.5"};

INSTANTIATE_TEST_SUITE_P(
    Examples, BridgedRunTest,
    ::testing::Values(
        BridgedCase{"TwoStoreyFirstStoreyBridged",
                    "two-storey",
                    kTwoStorey,
                    {kStorey2, {"--k", "200000"}},
                    2,
                    {"--k", "200000"},
                    {}},
        // Our DOFs 1 and 2 are the site's 3 and 1 of three; the replies carry displacements,
        // velocities, accelerations and time before and after the forces.
        BridgedCase{"TwoStoreySecondStoreyMappedOntoAThreeDofSite",
                    "two-storey",
                    kTwoStorey,
                    {kStorey2, {"--k", "200000"}},
                    1,
                    {"--k", "150000,0,-150000;0,5,0;-150000,0,150000"},
                    {"--dofs", "3,1", "--site-dofs", "3", "--ctrl-sizes", "3,0,0,0,1",
                     "--daq-sizes", "3,3,3,3,1", "--data-size", "300"},
                    0.01},
        // The boundary coordinator: d, v, a per DOF go to the site as its trial response.
        BridgedCase{"BoundarySpringsSecondBridged",
                    "boundary-springs",
                    {"--sub", "1=1", "--sub", "2=1", "--evaluate", "default", "--test"},
                    {{"--boundary", "--k", "100", "--c", "2", "--m", "1"}, kBoundarySpring2},
                    2,
                    kBoundarySpring2,
                    {"--boundary"}},
        // A yielding spring whose history follows the commits; Newmark-beta corrects each step.
        BridgedCase{"SingleDofYieldingSpring",
                    "single-dof",
                    {"--evaluate", "patterns.txt", "--test"},
                    {{"--model", "epp", "--k", "100000", "--fy", "1200"}},
                    1,
                    {"--model", "epp", "--k", "100000", "--fy", "1200"},
                    {}},
        BridgedCase{"SingleDofYieldingSpringLinkCutAndRejoined",
                    "single-dof",
                    {"--evaluate", "patterns.txt", "--test", "--rejoin", "20"},
                    {{"--model", "epp", "--k", "100000", "--fy", "1200"}},
                    1,
                    {"--model", "epp", "--k", "100000", "--fy", "1200"},
                    {},
                    0,
                    300}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiteFaultCase {
  const char* name;
  QStringList site;
  QStringList bridge;
  // The reason the coordinator is given begins with one of these, as the stream's segments
  // decide.
  std::vector<std::string> messages;
  // Forces answered before the fault.
  int answered;
  // The site is still connected at the fault, so it must get DIE.
  bool die;
};

void PrintTo(const SiteFaultCase& c, std::ostream* os) { *os << c.name; }

class SiteFaultTest : public ::testing::TestWithParam<SiteFaultCase> {};

// A reply of the site fails: the coordinator gets the bridge's reason, loses the connection and
// ends the run; every force it received is the one the site measured for that exchange, and a
// site still connected is sent DIE.
TEST_P(SiteFaultTest, TellsTheCoordinatorAndClosesWithoutAForce) {
  const SiteFaultCase& c = GetParam();
  TempFolder folder;
  TempFolder logs;
  const fs::path project = CopyExample(folder, "single-dof");
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, project.filename().c_str(), "--port", "0",
                                "--evaluate", "patterns.txt", "--test"});
  const int port = run.Port();
  ASSERT_GT(port, 0) << run.Out();
  const fs::path siteLog = logs.Path() / "site";
  Site site(QStringList{"--k", "100000", "--log", siteLog.c_str()} + c.site);
  const int sitePort = site.Port();
  ASSERT_GT(sitePort, 0);
  ASSERT_TRUE(
      run.AddController(QStringList{OFBRIDGE_PATH, "--port", QString::number(port), "--site-port",
                                    QString::number(sitePort), "--site-timeout", "0.5", "--keep"} +
                        c.bridge));
  EXPECT_EQ(run.Finish(), 1) << run.Out();
  const std::string prefix = "ofbridge: the site at 127.0.0.1:" + std::to_string(sitePort) + " ";
  EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(), [&](const std::string& message) {
    return run.Out().find(prefix + message) != std::string::npos;
  })) << run.Out();
  EXPECT_TRUE(run.ControllersEnded());
  EXPECT_EQ(site.Finish(), 0) << site.Out();
  EXPECT_EQ(site.Out().find("DIE after") != std::string::npos, c.die) << site.Out();
  ExpectForcesMeasuredForTheirExchanges(folder.Path(), siteLog);
  if (c.answered >= 0) {
    // The header and the answers.
    EXPECT_EQ(LineCount(folder.Path() / "ReceiveForce.txt"), 1 + c.answered);
  }
}

const std::string kTwoReplies =
    "answered with 4096 bytes where 2048 were due: its protocol or message size is not the "
    "bridge's";
const std::string kNotTheSame =
    "answered the same request twice with different values: a reply came that nobody asked for";
const std::string kStale =
    "measured 0.004 at site DOF 1 where 0.006 was sent (more than --track-tol 1e-06 apart): the "
    "reply is for another target, or the actuator does not follow";
// How many copies have come by the time the bridge looks, and where, is the stream's to decide:
// bytes waiting before a request or after a reply, a read of more than a reply, a repeated
// request answered otherwise, or a copy taken for the answer that carries the last exchange's
// displacement.
const std::vector<std::string> kUnasked{"sent ", "answered with ", kNotTheSame, kStale};
const QStringList kNoDisplacement{"--daq-sizes", "0,0,0,1,0"};

INSTANTIATE_TEST_SUITE_P(
    Faults, SiteFaultTest,
    ::testing::Values(
        SiteFaultCase{"Closes",
                      {"--close-after", "2"},
                      {},
                      {"closed the connection after 0 of 2048 bytes of its measured response"},
                      1,
                      false},
        SiteFaultCase{"CutShort",
                      {"--short-after", "2"},
                      {},
                      {"closed the connection after 1024 of 2048 bytes of its measured response"},
                      1,
                      false},
        SiteFaultCase{"WrongSize",
                      {"--twice-after", "2"},
                      {},
                      {"answered with 4096 bytes where 2048 were due: its protocol or message "
                       "size is not the bridge's"},
                      1,
                      true},
        SiteFaultCase{"Silent",
                      {"--mute-after", "2"},
                      {},
                      {"did not answer within 0.5 s (0 of 2048 bytes of its measured response)"},
                      1,
                      true},
        // An unasked copy of each reply, in a write of its own right after it.
        SiteFaultCase{"UnaskedRightAfterAReply", {"--unasked-after", "2"}, {}, kUnasked, -1, true},
        // The copy arrives only once the next request has gone out, where it passes for the
        // answer: its displacement is the previous exchange's.
        SiteFaultCase{
            "UnaskedLate", {"--late-unasked-after", "2"}, {}, {kStale, kTwoReplies}, 2, true},
        // Without displacements to tell, the request asked again gets the true answer.
        SiteFaultCase{"UnaskedLateWithoutDisplacements",
                      {"--late-unasked-after", "2"},
                      kNoDisplacement,
                      {kNotTheSame, kTwoReplies},
                      2,
                      true}),
    [](const auto& info) { return std::string(info.param.name); });

struct SignalCase {
  const char* name;
  int number;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class BridgeSignalTest : public ::testing::TestWithParam<SignalCase> {};

// A bridge ended while it waits for its site still sends DIE, so the site server leaves its loop
// instead of spinning on a closed socket; the run holds.
TEST_P(BridgeSignalTest, SendsTheSiteDie) {
  const SignalCase& c = GetParam();
  TempFolder folder;
  const fs::path project = CopyExample(folder, "single-dof");
  RunnerProcess run(folder.Path(), QStringList{PELVARO_RUN_PATH, project.filename().c_str(),
                                               "--port", "0", "--evaluate", "patterns.txt"});
  const int port = run.Port();
  ASSERT_GT(port, 0) << run.Out();
  // The first exchange is answered, then the site keeps the bridge waiting.
  Site site({"--k", "100000", "--mute-after", "2"});
  const int sitePort = site.Port();
  ASSERT_GT(sitePort, 0);
  ASSERT_TRUE(run.AddController({OFBRIDGE_PATH, "--port", QString::number(port), "--site-port",
                                 QString::number(sitePort), "--site-timeout", "1000"}));
  ASSERT_TRUE(run.AwaitLines("ReceiveForce.txt", 2));
  QProcess& bridge = run.Controller(0);
  ASSERT_EQ(::kill(static_cast<pid_t>(bridge.processId()), c.number), 0);
  ASSERT_TRUE(bridge.waitForFinished(kLimitMs));
  EXPECT_EQ(bridge.exitCode(), 128 + c.number);
  EXPECT_TRUE(bridge.readAllStandardError().contains(
      QString("ofbridge: ended by %1; the site was sent DIE").arg(c.name).toUtf8()));
  EXPECT_EQ(site.Finish(), 0);
  EXPECT_NE(site.Out().find("DIE after"), std::string::npos) << site.Out();
  EXPECT_EQ(run.Finish(), 1) << run.Out();
}

INSTANTIATE_TEST_SUITE_P(Signals, BridgeSignalTest,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// An element server closes the session on reading sizes that are not its element's: the bridge
// names them before it even turns to the coordinator.
TEST(BridgeTest, NamesTheSizesASiteRefusesAtOnce) {
  Site site({"--element-dofs", "2"});
  const int port = site.Port();
  QProcess bridge;
  bridge.start(OFBRIDGE_PATH,
               {"--port", "1", "--retry", "0", "--site-port", QString::number(port)});
  ASSERT_TRUE(bridge.waitForFinished(kLimitMs));
  EXPECT_EQ(bridge.exitCode(), 1);
  EXPECT_EQ(bridge.readAllStandardError().toStdString(),
            "ofbridge: the site at 127.0.0.1:" + std::to_string(port) +
                " closed the connection on reading the declared sizes: it refuses them "
                "(--ctrl-sizes 1,0,0,0,0 --daq-sizes 1,0,0,1,0 --data-size 256)\n");
  EXPECT_EQ(site.Finish(), 1);
}

// A bridge whose site is not up never registers: the lab learns it before the run.
TEST(BridgeTest, EndsBeforeRegisteringWhenTheSiteCannotBeReached) {
  Site site({});
  const int port = site.Port();
  // The stand-in's one session is taken, so the port refuses once it has ended.
  QProcess first;
  first.start(OFBRIDGE_PATH, {"--port", "1", "--retry", "0", "--site-port", QString::number(port)});
  ASSERT_TRUE(first.waitForFinished(kLimitMs));
  EXPECT_EQ(first.exitCode(), 1);
  EXPECT_TRUE(first.readAllStandardError().contains("ofbridge: cannot connect to 127.0.0.1:1:"));
  EXPECT_EQ(site.Finish(), 0);

  // While it retries it says so, and for how long.
  QProcess second;
  second.start(OFBRIDGE_PATH, {"--retry", "0.3", "--site-port", QString::number(port)});
  ASSERT_TRUE(second.waitForFinished(kLimitMs));
  EXPECT_EQ(second.exitCode(), 1);
  const QString refused =
      QString("ofbridge: cannot connect to 127.0.0.1:%1: Connection refused (the site server)")
          .arg(port);
  EXPECT_EQ(second.readAllStandardError(),
            (refused + "; trying again for 0.3 s\n" + refused + "\n").toUtf8());
}

TEST(BridgeTest, RefusesBadOptionsWithStatus2) {
  const std::vector<QStringList> cases = {
      {},
      {"--site-port", "0"},
      {"--site-port", "9", "--dofs", "1,1"},
      {"--site-port", "9", "--dofs", "3", "--site-dofs", "2"},
      {"--site-port", "9", "--ctrl-sizes", "1,1,0,0,0"},
      {"--site-port", "9", "--ctrl-sizes", "1,0,0,0"},
      {"--site-port", "9", "--boundary", "--ctrl-sizes", "1,2,1,0,0"},
      {"--site-port", "9", "--daq-sizes", "1,0,0,2,0"},
      {"--site-port", "9", "--data-size", "1"},
      {"--site-port", "9", "--site-timeout", "0"},
      {"--site-port", "9", "--dt", "0"},
      {"--site-port", "9", "--track-tol", "-1"},
      {"--site-port", "9", "--daq-sizes", "0,0,0,1,0", "--track-tol", "0.1"},
      {"--site-port", "9", "--model", "epp"},
  };
  for (const QStringList& arguments : cases) {
    QProcess process;
    process.start(OFBRIDGE_PATH, arguments);
    ASSERT_TRUE(process.waitForFinished(kLimitMs));
    EXPECT_EQ(process.exitCode(), 2) << arguments.join(' ').toStdString();
    EXPECT_TRUE(process.readAllStandardError().startsWith("ofbridge: "))
        << arguments.join(' ').toStdString();
  }
}

// Over TLS the bridge passes the site's forces on only to the coordinator it pinned, byte for
// byte as over plain TCP; another coordinator gets nothing, and the bridge names its certificate.
TEST(BridgeTls, AnswersOnlyThePinnedCoordinator) {
  TestCertificates certificates;
  certificates.SelfSigned("coordinator");
  certificates.SelfSigned("bridge");
  const QString pin = QString::fromStdString(certificates.Fingerprint("coordinator"));
  const QString otherPin = QString::fromStdString(certificates.Fingerprint("bridge"));
  for (const QString& pinned : {pin, otherPin}) {
    SCOPED_TRACE(pinned.toStdString());
    Site site({"--k", "100"});
    const int sitePort = site.Port();
    ASSERT_GT(sitePort, 0);
    TlsCoordinatorStandIn coordinator(certificates, "coordinator");
    QString errors;
    const int status = coordinator.RunController(
        OFBRIDGE_PATH,
        {"--port", QString::number(coordinator.Port()), "--retry", "0", "--site-port",
         QString::number(sitePort), "--site-dofs", "2", "--tls", "--server-fingerprint", pinned,
         "--cert", certificates.Certificate("bridge"), "--key", certificates.Key("bridge")},
        errors);
    if (pinned == pin) {
      EXPECT_EQ(status, 0) << errors.toStdString();
      EXPECT_EQ(coordinator.received.toHex(' ').toStdString(),
                TlsCoordinatorStandIn::SpringExchange(100).toHex(' ').toStdString());
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_TRUE(
          errors.contains("presented the certificate " + pin + ", not the pinned " + otherPin))
          << errors.toStdString();
      EXPECT_EQ(coordinator.received.toHex(' ').toStdString(), "");
    }
  }
}

}  // namespace
