#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/faults/RunnerProcess.h"
#include "tests/support/ExampleRuns.h"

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
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

 private:
  QProcess process_;
  QString out_;
};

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
};

void PrintTo(const BridgedCase& c, std::ostream* os) { *os << c.name; }

class BridgedRunTest : public ::testing::TestWithParam<BridgedCase> {};

// The bridge passes targets and forces through unchanged and commits as subsim does, so the
// coordinator cannot tell the site from subsim: every file of the run is the same, byte for
// byte. Between the evaluation and the test the site server is started again, as a lab would.
TEST_P(BridgedRunTest, GivesTheFilesOfTheSameRunAgainstSubsim) {
  const BridgedCase& c = GetParam();
  TempFolder direct;
  TempFolder bridged;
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
    for (size_t k = 0; k < c.models.size(); ++k) {
      if (folder == &bridged && static_cast<int>(k) + 1 == c.bridged) {
        site = std::make_unique<Site>(c.siteModel);
        sitePort = site->Port();
        ASSERT_GT(sitePort, 0);
        ASSERT_TRUE(run.AddController(QStringList{OFBRIDGE_PATH, "--port", QString::number(port),
                                                  "--site-port", QString::number(sitePort),
                                                  "--retry", "20", "--keep"} +
                                      c.bridgeOptions))
            << run.Out();
      } else {
        ASSERT_TRUE(run.AddController(Subsim(port, c.models[k]))) << run.Out();
      }
    }
    if (site) {
      // The evaluation's Reset ends the first session; the test needs a second.
      EXPECT_EQ(site->Finish(), 0);
      site = std::make_unique<Site>(c.siteModel, sitePort);
    }
    ASSERT_EQ(run.Finish(), 0) << run.Out();
    if (site) {
      EXPECT_EQ(site->Finish(), 0);
    }
    EXPECT_TRUE(run.ControllersEnded());
  }
  ASSERT_TRUE(fs::exists(direct.Path() / "RestoreForce.txt"));
  EXPECT_EQ(DifferentRunFiles(direct.Path(), bridged.Path()), std::vector<std::string>{});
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
                     "--daq-sizes", "3,3,3,3,1", "--data-size", "300"}},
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
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SiteFaultCase {
  const char* name;
  QStringList site;
  const char* message;
};

void PrintTo(const SiteFaultCase& c, std::ostream* os) { *os << c.name; }

class SiteFaultTest : public ::testing::TestWithParam<SiteFaultCase> {};

// The second reply of the site fails: the coordinator gets the bridge's reason, loses the
// connection and ends the run; the one force it received is the one the site measured.
TEST_P(SiteFaultTest, TellsTheCoordinatorAndClosesWithoutAForce) {
  const SiteFaultCase& c = GetParam();
  TempFolder folder;
  const fs::path project = CopyExample(folder, "single-dof");
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, project.filename().c_str(), "--port", "0",
                                "--evaluate", "patterns.txt", "--test"});
  const int port = run.Port();
  ASSERT_GT(port, 0) << run.Out();
  Site site(QStringList{"--k", "100000"} + c.site);
  const int sitePort = site.Port();
  ASSERT_GT(sitePort, 0);
  ASSERT_TRUE(run.AddController({OFBRIDGE_PATH, "--port", QString::number(port), "--site-port",
                                 QString::number(sitePort), "--site-timeout", "0.5", "--keep"}));
  EXPECT_EQ(run.Finish(), 1) << run.Out();
  const std::string reason =
      "ofbridge: the site at 127.0.0.1:" + std::to_string(sitePort) + " " + c.message;
  EXPECT_NE(run.Out().find(reason), std::string::npos) << run.Out();
  EXPECT_TRUE(run.ControllersEnded());
  // The header and the first answer.
  EXPECT_EQ(LineCount(folder.Path() / "ReceiveForce.txt"), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SiteFaultTest,
    ::testing::Values(
        SiteFaultCase{"Closes",
                      {"--close-after", "2"},
                      "closed the connection after 0 of 2048 bytes of its measured response"},
        SiteFaultCase{"CutShort",
                      {"--short-after", "2"},
                      "closed the connection after 1024 of 2048 bytes of its measured response"},
        SiteFaultCase{"WrongSize",
                      {"--twice-after", "2"},
                      "answered with 4096 bytes where 2048 were due: its protocol or message "
                      "size is not the bridge's"},
        SiteFaultCase{"Silent",
                      {"--mute-after", "2"},
                      "did not answer within 0.5 s (0 of 2048 bytes of its measured response)"}),
    [](const auto& info) { return std::string(info.param.name); });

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

  QProcess second;
  second.start(OFBRIDGE_PATH, {"--retry", "0.3", "--site-port", QString::number(port)});
  ASSERT_TRUE(second.waitForFinished(kLimitMs));
  EXPECT_EQ(second.exitCode(), 1);
  EXPECT_TRUE(second.readAllStandardError().contains(
      QString("ofbridge: cannot connect to 127.0.0.1:%1: Connection refused (the site server)")
          .arg(port)
          .toUtf8()));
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

}  // namespace
