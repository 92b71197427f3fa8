#include <gtest/gtest.h>
#include <sys/types.h>

#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "comm/MessageCodec.h"
#include "tests/support/ExampleRuns.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "tests/support/TestCertificates.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRunMilliseconds = 120000;

QStringList Arguments(std::initializer_list<const char*> items) {
  QStringList list;
  for (const char* item : items) list << item;
  return list;
}

// A pelvaro-run process whose output is collected while it runs.
class Runner {
 public:
  Runner(const fs::path& folder, const QStringList& arguments) {
    process_.setWorkingDirectory(QString::fromStdString(folder.string()));
    process_.start(PELVARO_RUN_PATH, arguments);
  }

  // Waits for a line of standard output that contains `text`.
  bool WaitForOutput(const std::string& text) {
    while (out_.find(text) == std::string::npos) {
      if (process_.state() == QProcess::NotRunning) return false;
      if (!process_.waitForReadyRead(kRunMilliseconds)) return false;
      out_ += process_.readAllStandardOutput().toStdString();
    }
    return true;
  }

  int Port() {
    if (!WaitForOutput(" substructure controller(s)")) return -1;
    const QRegularExpressionMatch match =
        QRegularExpression("Listening on port (\\d+)").match(QString::fromStdString(out_));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
  }

  // Exit status, or -1 when it did not end in time. It may have ended while the test's event
  // loop ran, and a wait for an ended process fails.
  int Finish() {
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kRunMilliseconds))
      return -1;
    out_ += process_.readAllStandardOutput().toStdString();
    err_ = process_.readAllStandardError().toStdString();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }

  void Signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  QProcess process_;
  std::string out_;
  std::string err_;
};

std::unique_ptr<QProcess> StartSubsim(int port, QStringList arguments) {
  auto process = std::make_unique<QProcess>();
  arguments << "--port" << QString::number(port) << "--retry"
            << "20";
  process->start(SUBSIM_PATH, arguments);
  return process;
}

// Ends with the connection the runner closes; its own status tells a model mismatch.
int SubsimStatus(QProcess& subsim) {
  if (!subsim.waitForFinished(kRunMilliseconds)) return -1;
  return subsim.exitStatus() == QProcess::NormalExit ? subsim.exitCode() : -1;
}

// The "*Steps" value of a project file.
int ProjectSteps(const fs::path& project) {
  std::ifstream in(project);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("*Steps", 0) == 0 && std::getline(in, line)) return std::stoi(line);
  return -1;
}

int LineCount(const fs::path& file) {
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

std::string LastLine(const fs::path& file) {
  std::ifstream in(file);
  std::string last;
  for (std::string line; std::getline(in, line);) last = line;
  return last;
}

// The single-DOF example: six "Default" patterns on one DOF, then 300 steps. Every exchange
// leaves one row in the result files and one trace line each way; every step one commit row.
TEST(RunnerTest, EvaluatesAndTestsASingleDofProject) {
  TempFolder folder;
  const fs::path project = CopyExample(folder, "single-dof");
  Runner runner(folder.Path(),
                {"single-dof.crd", "--port", "0", "--evaluate", "default", "--test"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto subsim = StartSubsim(port, Arguments({"--k", "100000", "--keep", "--verbose"}));

  ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
  EXPECT_EQ(SubsimStatus(*subsim), 0);
  // The test's Reset reached the rig before the runner's end closed its connection.
  const std::string rig = subsim->readAllStandardOutput().toStdString();
  EXPECT_TRUE(rig.ends_with("reset\nconnection closed\n"))
      << rig.substr(rig.size() - std::min<size_t>(rig.size(), 200));
  EXPECT_NE(runner.Out().find("Hybrid test finished"), std::string::npos);
  // The project has no limits file: its targets are sent as they come, and the operator is told.
  const std::string unbounded = "No displacement limit on DOF 1: targets are not bounded\n";
  EXPECT_NE(runner.Out().find("Zivudideduz: Start\n" + unbounded + "Zivudideduz: Reset\n"),
            std::string::npos)
      << runner.Out();
  EXPECT_NE(runner.Err().find(unbounded), std::string::npos) << runner.Err();

  const fs::path dir = folder.Path();
  const std::string parameters = ReadBytes((dir / "StructualParameterss.txt").string());
  EXPECT_EQ(parameters.rfind("SE Steps:6\n", 0), 0u) << parameters;
  EXPECT_NE(parameters.find("InitK:\n100000.000000\t\n"), std::string::npos) << parameters;

  const int steps = ProjectSteps(project);
  const int patterns = 6;
  const int exchanges = LineCount(dir / "ReceiveForce.txt") - 1 - patterns;
  EXPECT_EQ(LineCount(dir / "SendData.txt"), 1 + patterns + exchanges);
  EXPECT_GE(exchanges, steps);
  for (const char* file :
       {"Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt"}) {
    EXPECT_EQ(LineCount(dir / file), 1 + 1 + exchanges) << file;
    EXPECT_EQ(LastLine(dir / file).rfind(std::to_string(steps) + "\t", 0), 0u) << file;
  }
  for (const char* file : {"CommitDisplacemnet.txt", "CommitVelocity.txt", "CommitAcceleration.txt",
                           "CommitRestoreForce.txt"})
    EXPECT_EQ(LineCount(dir / file), 1 + steps) << file;
}

// The single-DOF example's evaluation and test in `folder` against one spring: the runner's exit
// status; its standard output and error in `out`.
int RunSingleDof(const fs::path& folder, std::string& out) {
  Runner runner(folder, {"single-dof.crd", "--port", "0", "--evaluate", "default", "--test"});
  const int port = runner.Port();
  if (port <= 0) {
    out = runner.Out();
    return -1;
  }
  auto subsim = StartSubsim(port, Arguments({"--k", "100000", "--keep"}));
  const int status = runner.Finish();
  SubsimStatus(*subsim);
  out = runner.Out() + runner.Err();
  return status;
}

// The files a run of the single-DOF example leaves beside the project's own, but for its run
// record, which holds the clock times of the run.
std::map<std::string, std::string> RunFilesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name != "single-dof.crd" && name != "patterns.txt" &&
        name != "README.md" && name != "RunRecord.log")
      files[name] = ReadBytes(entry.path().string());
  }
  return files;
}

// A specimen is tested once: a run in a folder that holds an earlier run's files first moves them,
// byte for byte, to archive/<time>/, names that folder, and then writes what a run in a fresh
// folder writes.
TEST(RunnerTest, EveryEarlierRunInTheFolderIsKeptInTheArchive) {
  TempFolder fresh;
  CopyExample(fresh, "single-dof");
  std::string out;
  ASSERT_EQ(RunSingleDof(fresh.Path(), out), 0) << out;
  EXPECT_EQ(out.find("Earlier run"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(fresh.Path() / "archive"));
  const std::map<std::string, std::string> once = RunFilesOf(fresh.Path());
  // Eight result and commit files, three traces, the parameter file and the test's checkpoint,
  // the one before it and its matrices.
  ASSERT_EQ(once.size(), 15u);

  TempFolder folder;
  CopyExample(folder, "single-dof");
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ASSERT_EQ(RunSingleDof(folder.Path(), out), 0) << out;
    const std::vector<fs::path> archives = ArchiveFolders(folder.Path());
    ASSERT_EQ(archives.size(), static_cast<size_t>(run - 1));
    EXPECT_EQ(RunFilesOf(folder.Path()), once);
    for (const fs::path& archive : archives) {
      EXPECT_EQ(RunFilesOf(archive), once) << archive;
      // Each earlier run's record goes with its results.
      EXPECT_NE(ReadBytes(archive / "RunRecord.log").find("ending = Hybrid test completed"),
                std::string::npos)
          << archive;
    }
    if (run == 1) continue;
    const std::string named = "Earlier run's files moved to archive/";
    EXPECT_NE(out.find(named), std::string::npos) << out;
    // The newest archive is the one this run named.
    std::vector<std::string> names;
    for (const fs::path& archive : archives) names.push_back(archive.filename().string());
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return out.find(named + name + "\n") != std::string::npos;
    })) << out;
  }
}

// Files that cannot be moved aside are never overwritten: the run is refused with the reason.
TEST(RunnerTest, ARunWhoseEarlierFilesCannotBeMovedIsRefused) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  std::string out;
  ASSERT_EQ(RunSingleDof(folder.Path(), out), 0) << out;
  // Not a folder: no archive can be made in it, as root too.
  WriteBytes((folder.Path() / "archive").string(), "");
  const std::map<std::string, std::string> before = RunFilesOf(folder.Path());

  EXPECT_EQ(RunSingleDof(folder.Path(), out), 2) << out;
  EXPECT_NE(out.find("could not be moved to archive ("), std::string::npos) << out;
  EXPECT_EQ(out.find("could not be moved"), out.rfind("could not be moved")) << "said once";
  EXPECT_NE(out.find("Nothing was started and nothing overwritten."), std::string::npos) << out;
  EXPECT_EQ(out.find("Hybrid test finished"), std::string::npos) << out;
  EXPECT_EQ(RunFilesOf(folder.Path()), before);
}

// Peak |value| of the columns PREFIX-1, PREFIX-2, ... over every row of a result file, printed
// "%f" as the demo prints them.
std::vector<std::string> Peaks(const fs::path& file, const std::string& prefix) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::vector<size_t> columns;
  std::stringstream header(line);
  size_t index = 0;
  for (std::string name; std::getline(header, name, '\t'); ++index)
    if (name.rfind(prefix + "-", 0) == 0) columns.push_back(index);
  std::vector<double> peaks(columns.size(), 0.0);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    for (size_t c = 0; c < columns.size(); ++c)
      peaks[c] = std::max(peaks[c], std::fabs(std::stod(fields.at(columns[c]))));
  }
  std::vector<std::string> printed;
  for (double peak : peaks) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", peak);
    printed.push_back(text);
  }
  return printed;
}

// The demo with --report: the page holds the peaks and frequencies the demo prints, and a
// browser without network renders its plots.
TEST(RunnerTest, ReportsTheDemo) {
  TempFolder folder;
  CopyExample(folder, "two-storey");
  Runner runner(folder.Path(), {"two-storey.crd", "--port", "0", "--sub", "1=1,2", "--sub", "2=1",
                                "--evaluate", "default", "--test", "--report", "report.html"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto storey2 = StartSubsim(port, Arguments({"--k", "150000,-150000;-150000,150000", "--keep"}));
  ASSERT_TRUE(runner.WaitForOutput("Sub-1,"));
  auto storey1 = StartSubsim(port, Arguments({"--k", "200000", "--keep"}));
  ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();

  const fs::path report = folder.Path() / "report.html";
  const std::string page = ReadBytes(report.string());
  for (const auto& [file, prefix] : {std::pair{"Displacemnet.txt", "Displacemnet"},
                                     std::pair{"RestoreForce.txt", "RestoreForce"}})
    for (const std::string& peak : Peaks(folder.Path() / file, prefix))
      EXPECT_NE(page.find("<td>" + peak + "</td>"), std::string::npos) << prefix << " " << peak;
  for (const char* frequency : {"8.164966", "19.364917"})
    EXPECT_NE(page.find("<td>" + std::string(frequency) + "</td>"), std::string::npos);
  EXPECT_NE(page.find("Hybrid test finished: 400 steps"), std::string::npos);
  // Linear storeys: the same stiffness at every pattern.
  EXPECT_NE(page.find("<h2>Evaluation warnings</h2>\n<p>None.</p>"), std::string::npos);
  EXPECT_EQ(SubsimStatus(*storey1), 0);
  EXPECT_EQ(SubsimStatus(*storey2), 0);
  // Self-contained: no address but the SVG name space, no script, nothing linked.
  std::string rest = page;
  const std::string svgSpace = "xmlns=\"http://www.w3.org/2000/svg\"";
  for (size_t at = rest.find(svgSpace); at != std::string::npos; at = rest.find(svgSpace))
    rest.erase(at, svgSpace.size());
  for (const char* fetching : {"http", "src=", "<link", "<script", "url(h"})
    EXPECT_EQ(rest.find(fetching), std::string::npos) << fetching;

  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty())
    GTEST_SKIP() << "chromium is not installed (scripts/setup.sh installs it)";
  const QString shot = QString::fromStdString((folder.Path() / "report.png").string());
  QProcess browser;
  browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                           "--window-size=1000,3400", "--screenshot=" + shot,
                           "file://" + QString::fromStdString(report.string())});
  ASSERT_TRUE(browser.waitForFinished(kRunMilliseconds));
  const QImage picture(shot);
  ASSERT_FALSE(picture.isNull()) << browser.readAllStandardError().toStdString();
  // The histories are drawn: pixels of both DOFs' curve colours.
  int blue = 0, red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (pixel == qRgb(0x1f, 0x77, 0xb4)) ++blue;
      if (pixel == qRgb(0xd6, 0x27, 0x28)) ++red;
    }
  EXPECT_GT(blue, 500);
  EXPECT_GT(red, 500);
}

// A displacement limit the "Default" patterns exceed refuses the run before it even listens,
// naming the DOF, the largest pattern value and the limit; --scale-patterns runs the
// evaluation with the patterns scaled to the limit and records them in ApplyDis.txt.
TEST(RunnerTest, PatternsBeyondALimitAreRefusedUnlessScaled) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  std::ofstream(folder.Path() / "single-dof.limits") << "dof1.displacement = 50\n";
  const fs::path sent = folder.Path() / "SendData.txt";
  {
    Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "default"});
    ASSERT_EQ(runner.Finish(), 2) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Err().find("DOF 1: the largest pattern value 600 exceeds the displacement "
                                "limit 50\n"),
              std::string::npos)
        << runner.Err();
    EXPECT_EQ(runner.Out().find("Listening on port"), std::string::npos) << runner.Out();
    EXPECT_FALSE(fs::exists(sent));
  }
  Runner runner(folder.Path(),
                {"single-dof.crd", "--port", "0", "--evaluate", "default", "--scale-patterns"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto subsim = StartSubsim(port, Arguments({"--k", "100000"}));
  ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
  EXPECT_EQ(SubsimStatus(*subsim), 0);
  // 50 / 600 of 100 ... 600.
  const std::string scaled[] = {"8.333333",  "16.666667", "25.000000",
                                "33.333333", "41.666667", "50.000000"};
  std::string rows = "Sub\tStep\tSenddata\n", applied;
  for (const std::string& value : scaled) {
    rows += "1\t1\t" + value + ",\n";
    applied += value + "\n";
  }
  EXPECT_EQ(ReadBytes(sent.string()), rows);
  EXPECT_EQ(ReadBytes((folder.Path() / "ApplyDis.txt").string()), applied);
  EXPECT_NE(runner.Out().find("DOF 1 x 0.0833333: 8.333333, 16.666667, 25.000000, 33.333333, "
                              "41.666667, 50.000000\n"),
            std::string::npos)
      << runner.Out();
  const std::string parameters = ReadBytes((folder.Path() / "StructualParameterss.txt").string());
  EXPECT_NE(parameters.find("InitK:\n100000.000000\t\n"), std::string::npos) << parameters;
}

// An evaluation against a yielding storey (subsim's epp spring from its virgin state gives
// min(k d, fy)) warns on standard output and in the report, and the test still runs.
TEST(RunnerTest, AYieldingStoreyIsWarnedAboutInTheStatusLinesAndTheReport) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "default", "--test",
                                "--report", "report.html"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto subsim = StartSubsim(
      port, Arguments({"--model", "epp", "--k", "350000", "--fy", "52500000", "--keep"}));
  ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
  EXPECT_EQ(SubsimStatus(*subsim), 0);
  // k up to the yield at 150, then fy / d: 52500000 / 600.
  const std::string warning =
      "the stiffness of DOF 1 changes with the pattern: 350000 at 100, 87500 at 600; the "
      "specimen may have yielded";
  EXPECT_NE(runner.Out().find("\nWarning: " + warning + "\n"), std::string::npos) << runner.Out();
  const std::string page = ReadBytes((folder.Path() / "report.html").string());
  EXPECT_NE(page.find("<h2>Evaluation warnings</h2>\n<ol class=\"log\">\n<li>" + warning +
                      "</li>\n</ol>"),
            std::string::npos);
}

// A controller from an address --allow does not name never gets a number; one from a named
// address serves the run.
TEST(RunnerTest, OnlyAllowedAddressesRegister) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--allow", "10.1.2.3",
                                "--allow=127.0.0.1", "--evaluate", "default", "--test"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  EXPECT_NE(runner.Out().find("Only 10.1.2.3, 127.0.0.1 may register"), std::string::npos);
  QTcpSocket rogue;
  ASSERT_TRUE(rogue.bind(QHostAddress("127.0.0.2"), 0));
  rogue.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
  ASSERT_TRUE(rogue.waitForConnected(5000));
  rogue.write(QByteArray(1, '\x01'));
  ASSERT_TRUE(rogue.waitForBytesWritten(5000));
  ASSERT_TRUE(runner.WaitForOutput(
      "Warning: An unknow subsystem is trying to connect with you: 127.0.0.2(" +
      std::to_string(rogue.localPort()) + ")"));
  auto rig = StartSubsim(port, Arguments({"--k", "100000", "--keep"}));
  ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Out().find("Sub-1,127.0.0.1("), std::string::npos) << runner.Out();
  EXPECT_EQ(SubsimStatus(*rig), 0);
  EXPECT_EQ(rogue.bytesAvailable(), 0);
}

// TLS comes from NAME.server as in the desktop programs, and --allow still replaces only the
// address list. The key is refused while others may read it, and no file of the run holds it.
TEST(RunnerTest, TakesTlsFromTheProjectsServerSettings) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  TestCertificates certs;
  certs.SelfSigned("coordinator");
  certs.SelfSigned("lab-a");
  const std::string key = certs.Key("coordinator").toStdString();
  WriteBytes(folder / "single-dof.server", "allow = 10.9.9.9\n" + certs.ServerLines({"lab-a"}));
  const QStringList arguments = Arguments(
      {"single-dof.crd", "--port", "0", "--allow", "127.0.0.1", "--evaluate", "default", "--test"});
  ::chmod(key.c_str(), 0604);
  Runner exposed(folder.Path(), arguments);
  EXPECT_EQ(exposed.Finish(), 2);
  EXPECT_NE(
      exposed.Err().find(key + ": group or others may read this key (mode 0604); chmod 600 " + key),
      std::string::npos)
      << exposed.Err();
  ::chmod(key.c_str(), 0600);

  Runner runner(folder.Path(), arguments);
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Out().find("TLS on: certificate " + certs.Fingerprint("coordinator") +
                              "; accepted: " + certs.Fingerprint("lab-a")),
            std::string::npos);
  EXPECT_NE(runner.Out().find("Only 127.0.0.1 may register"), std::string::npos);
  LoopbackPeer plain(port);
  ASSERT_TRUE(plain.WaitConnected());
  const std::string plainPeer = "127.0.0.1(" + std::to_string(plain.LocalPort()) + ")";
  plain.Send(EncodeHello());
  ASSERT_TRUE(runner.WaitForOutput(plainPeer + " closed: it did not speak TLS"));
  LoopbackPeer controller(port, certs.Certificate("lab-a"), certs.Key("lab-a"));
  ASSERT_TRUE(controller.WaitConnected());
  controller.Send(EncodeHello());
  ASSERT_TRUE(controller.WaitForMessages(1));
  EXPECT_EQ(controller.raw.first(5), EncodeHelloReply(1));
  const std::string controllerPeer = "127.0.0.1(" + std::to_string(controller.LocalPort()) + ")";
  controller.socket.abort();
  EXPECT_NE(runner.Finish(), 0);
  EXPECT_NE(runner.Out().find("Sub-1," + controllerPeer + " come in"), std::string::npos)
      << runner.Out();
  EXPECT_TRUE(plain.raw.isEmpty());

  // Of the second line of the key's base64 body: the first is the same for every P-256 key.
  const std::string keyText = ReadBytes(key);
  const std::string keyLine = keyText.substr(keyText.find('\n') + 66, 40);
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
    EXPECT_EQ(ReadBytes(entry.path()).find(keyLine), std::string::npos) << entry.path();
  EXPECT_EQ(runner.Out().find(keyLine), std::string::npos);
  EXPECT_EQ(runner.Err().find(keyLine), std::string::npos);
}

// The boundary-springs example through the runner, evaluation and test, against two identical
// springs; the runner's exit status.
int RunBoundarySprings(const TempFolder& folder, const QStringList& more = {}) {
  Runner runner(folder.Path(), Arguments({"boundary-springs.crd", "--port", "0", "--sub", "1=1",
                                          "--sub", "2=1", "--evaluate", "default", "--test"})
                                   << more);
  const int port = runner.Port();
  if (port <= 0) {
    ADD_FAILURE() << runner.Out();
    return -1;
  }
  // Both substructures are the same spring, so the order they come in does not matter.
  const QStringList spring = Arguments({"--boundary", "--k", "100", "--keep"});
  auto first = StartSubsim(port, spring);
  auto second = StartSubsim(port, spring);
  const int status = runner.Finish();
  EXPECT_EQ(status, 0) << runner.Out() << runner.Err();
  EXPECT_EQ(SubsimStatus(*first), 0);
  EXPECT_EQ(SubsimStatus(*second), 0);
  return status;
}

// The boundary coordinator's report counts every exchange once and plots each spring's loop.
TEST(RunnerTest, ReportsABoundaryTest) {
  TempFolder folder;
  CopyExample(folder, "boundary-springs");
  ASSERT_EQ(RunBoundarySprings(folder, Arguments({"--report", "r.html"})), 0);

  const std::string page = ReadBytes((folder.Path() / "r.html").string());
  EXPECT_NE(page.find("<h1>Zivudideduz test report: boundary-springs</h1>"), std::string::npos);
  // One result row per exchange in this program.
  const int exchanges = LineCount(folder.Path() / "Displacemnet.txt") - 1;
  EXPECT_NE(page.find("<tr><td>Exchanges</td><td>" + std::to_string(exchanges) + "</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("Sub-1 at DOF 1: restoring force against displacement"), std::string::npos);
  EXPECT_NE(page.find("Sub-2 at DOF 1: restoring force against displacement"), std::string::npos);
  EXPECT_NE(page.find("Equivalent stiffness Keq"), std::string::npos);
}

// The boundary coordinator's example: two boundary springs on one DOF; the evaluation gives Keq,
// the test has result files without commit counterparts.
TEST(RunnerTest, RunsABoundaryProject) {
  TempFolder folder;
  const fs::path project = CopyExample(folder, "boundary-springs");
  ASSERT_EQ(RunBoundarySprings(folder), 0);

  const fs::path dir = folder.Path();
  // A reference exchange and six patterns, each answered by both substructures.
  const int evaluationLines = 2 * (1 + 6);
  const int exchanges = (LineCount(dir / "ReceiveForce.txt") - 1 - evaluationLines) / 2;
  const int steps = ProjectSteps(project);
  EXPECT_GE(exchanges, steps);
  EXPECT_EQ(LineCount(dir / "Displacemnet.txt"), 1 + exchanges);
  EXPECT_EQ(LastLine(dir / "Displacemnet.txt").rfind(std::to_string(steps) + "\t", 0), 0u);
  EXPECT_FALSE(fs::exists(dir / "CommitDisplacemnet.txt"));
  EXPECT_FALSE(fs::exists(dir / "SendData.txt"));
}

struct UsageCase {
  const char* name;
  std::vector<const char*> arguments;
  const char* message;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class RunnerUsageTest : public ::testing::TestWithParam<UsageCase> {};

// Refused before anything listens: status 2 and a message that names the problem.
TEST_P(RunnerUsageTest, RefusesWithStatusTwo) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  CopyExample(folder, "two-storey");
  QStringList arguments;
  for (const char* argument : GetParam().arguments) arguments << argument;
  Runner runner(folder.Path(), arguments);
  EXPECT_EQ(runner.Finish(), 2) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Err().find(GetParam().message), std::string::npos) << runner.Err();
}

INSTANTIATE_TEST_SUITE_P(
    BadOptions, RunnerUsageTest,
    ::testing::Values(
        UsageCase{"NoProject", {"--test"}, "no project file"},
        UsageCase{"NothingToRun", {"single-dof.crd"}, "nothing to run"},
        UsageCase{"UnknownOption", {"single-dof.crd", "--test", "--fast"}, "unknown option --fast"},
        UsageCase{"MissingValue", {"single-dof.crd", "--evaluate"}, "--evaluate needs a value"},
        UsageCase{"PortNotANumber",
                  {"single-dof.crd", "--test", "--port", "x1"},
                  "--port must be an integer"},
        UsageCase{
            "PortTooLarge", {"single-dof.crd", "--test", "--port=70000"}, "between 0 and 65535"},
        UsageCase{"WaitNotPositive", {"single-dof.crd", "--test", "--wait", "0"}, "--wait must be"},
        UsageCase{"SubWithoutList", {"single-dof.crd", "--test", "--sub", "1"}, "K=LIST"},
        UsageCase{"DofTwice", {"single-dof.crd", "--test", "--sub", "1=1,1"}, "given twice"},
        UsageCase{"SubstructureBeyondProject",
                  {"single-dof.crd", "--test", "--sub", "2=1"},
                  "the project has 1 substructure"},
        UsageCase{"DofBeyondModel",
                  {"single-dof.crd", "--test", "--sub", "1=2"},
                  "beyond the model's 1 DOF"},
        UsageCase{"SubstructureWithoutDofs",
                  {"two-storey.crd", "--test", "--sub", "1=1,2"},
                  "Substructure 2 has no control DOFs"},
        UsageCase{"MissingProject", {"missing.crd", "--test"}, "Cannot read the project file"},
        UsageCase{"AllowNotAnAddress",
                  {"single-dof.crd", "--test", "--allow", "127.0.0.1,10.1.2"},
                  "--allow: '10.1.2' is not an IPv4 address"},
        // The form of the command line, as the shared option reader finds it, in the runner's
        // words; --sub and --allow repeat, so their own checks see every value.
        UsageCase{"SecondProject",
                  {"single-dof.crd", "two-storey.crd", "--test"},
                  "only one project file, not also 'two-storey.crd'"},
        UsageCase{"FlagWithValue", {"single-dof.crd", "--test=1"}, "--test takes no value"},
        UsageCase{"HelpWithValue", {"--help=all"}, "--help takes no value"},
        UsageCase{"UnknownShortOption", {"-x", "single-dof.crd", "--test"}, "unknown option -x"},
        UsageCase{"SubstructureTwice",
                  {"single-dof.crd", "--test", "--sub", "1=1", "--sub=1=1"},
                  "--sub 1 is given twice"},
        UsageCase{"SecondAllowNotAnAddress",
                  {"single-dof.crd", "--test", "--allow", "127.0.0.1", "--allow", "10.1"},
                  "--allow: '10.1' is not an IPv4 address"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerTest, GivesUpWhenTheControllersDoNotComeIn) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--wait", "0.3", "--test"});
  EXPECT_EQ(runner.Finish(), 2);
  EXPECT_NE(runner.Err().find("Time-out: 0 of 1 substructure controller(s)"), std::string::npos)
      << runner.Err();
}

// A wait longer than a timer holds (about 24 days) is served in parts: the run goes on as with
// any other wait, and no timer is refused.
TEST(RunnerTest, AVeryLongWaitIsAWaitLikeAnyOther) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(),
                {"single-dof.crd", "--port", "0", "--wait", "2147484", "--evaluate", "default"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto subsim = StartSubsim(port, {"--k", "100000"});
  EXPECT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
  EXPECT_EQ(runner.Err().find("Timers cannot"), std::string::npos) << runner.Err();
  EXPECT_NE(runner.Out().find("waiting 2.14748e+06 s"), std::string::npos) << runner.Out();
}

// What the project file alone rules out is refused before any controller is waited for, so no
// rig moves through an evaluation for a test that cannot run.
TEST(RunnerTest, RefusesWhatTheProjectRulesOutBeforeListening) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    const char* message;
  };
  const Case cases[] = {
      {"steps", "*Steps\r\n300", "*Steps\r\n-5",
       "The number of steps is -5: a test needs at least one step. The test was not started."},
      {"interval", "*Interval\r\n0.010000", "*Interval\r\n0", "The interval 0 cannot step a test"},
      {"load", "Sine,FunctionSine,1000.000000", "Sine,FunctionSine,nan",
       "Load Sine: value 1 is nan; a load definition must hold finite numbers."},
      {"no DOFs", "*ControlDOFs\r\n1", "*ControlDOFs\r\n0",
       "The model has no DOFs (*ControlDOFs): an evaluation has nothing to displace."},
      {"alpha", "Implicit,Newmarkbeita,0.250000,0.500000", "Explicit,AlphaOS,-0.500000",
       "The AlphaOS parameter alpha is -0.5: it must lie between -1/3 and 0. The test was not "
       "started."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path project = CopyExample(folder, "single-dof");
    std::string text = ReadBytes(project.string());
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    WriteBytes(project.string(), text);
    Runner runner(folder.Path(),
                  {"single-dof.crd", "--port", "0", "--evaluate", "default", "--test"});
    EXPECT_EQ(runner.Finish(), 2) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Err().find(c.message), std::string::npos) << runner.Err();
    EXPECT_EQ(runner.Out().find("Listening"), std::string::npos) << runner.Out();
  }
}

// Every refusal before a run ends with status 2 and its reason, also those that come only once
// the controllers are there; 1 stays for a run that started.
TEST(RunnerTest, EveryRefusalBeforeTheRunEndsWithStatusTwo) {
  struct Case {
    const char* name;
    const char* example;
    std::pair<const char*, const char*> edit;  // the project file's text replaced, if any
    const char* limits;                        // the project's limits file, if any
    std::vector<const char*> arguments;
    bool controller;  // the refusal comes once the controller has registered
    const char* message;
  };
  const Case cases[] = {
      {"a mass that is not a number",
       "single-dof",
       {"1;1000.000000", "1;nan"},
       nullptr,
       {"--test"},
       true,
       "The mass of DOF 1 is nan: a mass must be a finite number."},
      {"no DOFs",
       "single-dof",
       {"*ControlDOFs\r\n1", "*ControlDOFs\r\n0"},
       nullptr,
       {"--test"},
       true,
       "The test was not started."},
      {"a test that needs an evaluation",
       "single-dof",
       {},
       nullptr,
       {"--test"},
       true,
       "Rayleigh damping is not derived yet"},
      {"a missing ground-motion file",
       "two-storey",
       {"*GroundMotionFile\r\nground-motion.txt", "*GroundMotionFile\r\nmissing.txt"},
       nullptr,
       {"--test", "--sub", "1=1,2", "--sub", "2=1"},
       false,
       "missing.txt"},
      {"a limit of a DOF the project does not have",
       "single-dof",
       {},
       "dof1.displacement = 500\ndof2.displacement = 500\n",
       {"--evaluate", "default"},
       false,
       "single-dof.limits line 2: unknown setting \"dof2.displacement\": the project has 1 DOF(s)"},
      {"a force limit of a DOF the substructure does not control",
       "two-storey",
       {},
       "sub2.dof2.force = 500\n",
       {"--test", "--sub", "1=1,2", "--sub", "2=1"},
       false,
       "The limit sub2.dof2.force is for Sub-2 at DOF 2, which it does not control: it protects "
       "nothing. Correct the limit or --sub."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path project = CopyExample(folder, c.example);
    if (c.edit.first != nullptr) {
      std::string text = ReadBytes(project.string());
      ASSERT_NE(text.find(c.edit.first), std::string::npos);
      text.replace(text.find(c.edit.first), std::string(c.edit.first).size(), c.edit.second);
      WriteBytes(project.string(), text);
    }
    if (c.limits != nullptr)
      WriteBytes((folder.Path() / (std::string(c.example) + ".limits")).string(), c.limits);
    QStringList arguments{QString::fromStdString(project.filename().string()), "--port", "0"};
    for (const char* argument : c.arguments) arguments << argument;
    Runner runner(folder.Path(), arguments);
    std::unique_ptr<QProcess> subsim;
    if (c.controller) {
      const int port = runner.Port();
      ASSERT_GT(port, 0) << runner.Out() << runner.Err();
      subsim = StartSubsim(port, Arguments({"--k", "100000"}));
    }
    EXPECT_EQ(runner.Finish(), 2) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Err().find(c.message), std::string::npos) << runner.Err();
    if (subsim) {
      EXPECT_EQ(SubsimStatus(*subsim), 0);
    }
    EXPECT_FALSE(fs::exists(folder.Path() / "Displacemnet.txt"));
  }

  // Another program holds the port.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4));
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(), {"single-dof.crd", "--port", QString::number(holder.serverPort()),
                                "--evaluate", "default"});
  EXPECT_EQ(runner.Finish(), 2) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Err().find("Failed: ListenSocket"), std::string::npos) << runner.Err();
}

// A pattern file that measures nothing is refused before any controller is waited for.
TEST(RunnerTest, RefusesAPatternFileThatMeasuresNothingBeforeListening) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  WriteBytes(folder / "patterns.txt", "100\n0\n300\n");
  Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "patterns.txt"});
  EXPECT_EQ(runner.Finish(), 2);
  EXPECT_NE(runner.Err().find("pattern 2 is 0: a zero displacement measures no stiffness"),
            std::string::npos)
      << runner.Err();
  EXPECT_EQ(runner.Out().find("Listening"), std::string::npos) << runner.Out();
}

// Equal lowest frequencies make the Rayleigh coefficients non-finite: the evaluation tells the
// operator, the test is refused with the reason, and no test target reaches the rig.
TEST(RunnerTest, RefusesATestWhoseRayleighDampingCouldNotBeDerived) {
  TempFolder folder;
  WriteBytes(folder / "twin.crd",
             Crlf("*Pelvaro\n**Model\n*ControlDOFs\n2\n*Mass\n1;1.000000\n2;1.000000\n"
                  "*DampingType\nRayleigh\n0.050000,0.050000\n*ExternalloadsType\n1\n"
                  "one,Constants,1.000000\n*Externalloads\n1;one\n2;one\n**Intergration\n"
                  "*IntergrationAlgorithm\nImplicit,Newmarkbeita,0.250000,0.500000\n"
                  "*Interval\n0.010000\n*Steps\n20\n**Server\n*Port\n1630\n**Sub\n"
                  "*SubNum\n1\n"));
  Runner runner(folder.Path(), {"twin.crd", "--port", "0", "--evaluate", "default", "--test"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto subsim = StartSubsim(port, {"--k", "100", "--keep"});
  EXPECT_EQ(runner.Finish(), 1) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Out().find("Rayleigh damping could not be derived: equal natural frequencies "
                              "make Rayleigh damping undefined"),
            std::string::npos)
      << runner.Out();
  EXPECT_NE(runner.Err().find("Rayleigh damping could not be derived: equal natural frequencies "
                              "make Rayleigh damping undefined. The test was not started."),
            std::string::npos)
      << runner.Err();
  // The evaluation's twelve sub-steps only.
  EXPECT_EQ(LineCount(folder / "SendData.txt"), 1 + 12);
  EXPECT_FALSE(fs::exists(folder / "Displacemnet.txt"));
}

// A rig that registers and never answers: it sees what the runner sends when it ends.
bool Registers(LoopbackPeer& rig) {
  if (!rig.WaitConnected()) return false;
  rig.Send(EncodeHello());
  return rig.WaitForMessages(1) && rig.received[0].type == MessageType::Hello;
}

bool Received(const LoopbackPeer& rig, MessageType type) {
  for (const ProtocolMessage& message : rig.received)
    if (message.type == type) return true;
  return false;
}

// Ended by a signal, or by a wait that ran out, the runner first sends Stop to every registered
// rig: none is left waiting for targets that never come.
TEST(RunnerTest, EveryEndThatIsNotTheRunsOwnSendsStop) {
  struct Case {
    const char* name;
    int signal;  // 0: no signal, the wait for the second controller runs out
    int status;
  };
  const Case cases[] = {{"SIGTERM", SIGTERM, 128 + SIGTERM},
                        {"SIGINT", SIGINT, 128 + SIGINT},
                        {"SIGHUP", SIGHUP, 128 + SIGHUP},
                        {"time-out", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    CopyExample(folder, "single-dof");
    CopyExample(folder, "two-storey");
    Runner runner(folder.Path(),
                  c.signal ? Arguments({"single-dof.crd", "--port", "0", "--evaluate", "default"})
                           : Arguments({"two-storey.crd", "--port", "0", "--wait", "1", "--sub",
                                        "1=1,2", "--sub", "2=1", "--test"}));
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out();
    LoopbackPeer rig(port);
    ASSERT_TRUE(Registers(rig));
    if (c.signal) {
      // The evaluation's first targets wait for an answer.
      ASSERT_TRUE(QTest::qWaitFor([&] { return Received(rig, MessageType::Targets); }, 20000));
      runner.Signal(c.signal);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received(rig, MessageType::Stop); }, 20000));
    EXPECT_EQ(runner.Finish(), c.status) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Out().find("Stop sent to every substructure"), std::string::npos)
        << runner.Out();
    if (c.signal) {
      EXPECT_NE(runner.Err().find(std::string("Ended by ") + c.name + "."), std::string::npos)
          << runner.Err();
    }
  }
}

// A rig whose answers are not numbers would keep an unattended run waiting for ever, whether it
// repeats them or, as rigs do, answers once and waits for the next targets: the runner ends the
// run as it ends a limit hold, with the reason, Stop to every rig and status 3.
TEST(RunnerTest, ARigThatAnswersNonNumbersEndsTheRun) {
  struct Case {
    int answers;
    const char* reason;
  } const cases[] = {
      {3,
       "Sub-1 answered this exchange 3 times with forces that are not finite numbers; the run "
       "is held"},
      {1,
       "Sub-1 answered this exchange with forces that are not finite numbers and sent nothing "
       "usable within 5 s; the run is held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TempFolder folder;
    CopyExample(folder, "single-dof");
    Runner runner(folder.Path(),
                  Arguments({"single-dof.crd", "--port", "0", "--evaluate", "default"}));
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out();
    LoopbackPeer rig(port);
    ASSERT_TRUE(Registers(rig));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received(rig, MessageType::Targets); }, 20000));
    const std::vector<double> answer{std::numeric_limits<double>::quiet_NaN()};
    for (int i = 0; i < c.answers; ++i) rig.Send(EncodeForces(1, answer));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Received(rig, MessageType::Stop); }, 20000));
    EXPECT_EQ(runner.Finish(), 3) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Err().find(c.reason), std::string::npos) << runner.Err();
  }
}

// A controller lost during the test is no reason to name --keep when it had it: it answered the
// test's targets, so it stayed through the evaluation's Reset. The other rig is sent Stop.
TEST(RunnerTest, AControllerLostDuringTheTestStopsTheOtherWithoutTheKeepHint) {
  TempFolder folder;
  CopyExample(folder, "two-storey");
  Runner runner(folder.Path(), {"two-storey.crd", "--port", "0", "--sub", "1=1,2", "--sub", "2=1",
                                "--evaluate", "default", "--test"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  auto first = StartSubsim(port, {"--k", "150000,-150000;-150000,150000", "--keep"});
  ASSERT_TRUE(runner.WaitForOutput("Sub-1,"));
  // Twelve evaluation answers, then eight of the test's before it closes at the 21st targets.
  auto second = StartSubsim(port, {"--k", "200000", "--keep", "--close-after", "21"});
  EXPECT_EQ(runner.Finish(), 1) << runner.Out() << runner.Err();
  EXPECT_NE(runner.Err().find("Sub-2 closed its connection during the run."), std::string::npos)
      << runner.Err();
  EXPECT_EQ(runner.Err().find("--keep"), std::string::npos) << runner.Err();
  EXPECT_NE(runner.Out().find("Zivudideduz: Stop\nStop sent to every substructure"),
            std::string::npos)
      << runner.Out();
  EXPECT_EQ(SubsimStatus(*first), 0);
}

struct BadProjectCase {
  const char* name;
  const char* text;
  const char* message;
};

void PrintTo(const BadProjectCase& c, std::ostream* os) { *os << c.name; }

class RunnerBadProjectTest : public ::testing::TestWithParam<BadProjectCase> {};

// A fatal model error ends the runner as it ends the desktop programs: its text, status 255.
TEST_P(RunnerBadProjectTest, EndsWithTheReadersMessage) {
  TempFolder folder;
  WriteBytes(folder / "bad.crd", Crlf(GetParam().text));
  Runner runner(folder.Path(), {"bad.crd", "--test"});
  EXPECT_EQ(runner.Finish(), 255);
  EXPECT_NE(runner.Err().find(GetParam().message), std::string::npos) << runner.Err();
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, RunnerBadProjectTest,
    ::testing::Values(
        BadProjectCase{"Signature", "*pelvaro\n", "Error: Cannot find *Pelvaro"},
        BadProjectCase{"DampingType", "*Pelvaro\n**Model\n*ControlDOFs\n1\n*DampingType\nViscous\n",
                       "Error: Damping, the input type does not exist"},
        BadProjectCase{
            "BoundaryAlgorithm",
            "*Zivudideduz\n*ControlDOFs\n1\n*IntergrationAlgorithm\nExplicit,Leapfrog,\n",
            "Error: Intergration Algorithm, the input type does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::vector<const char*> subsim;
  const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RunnerFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A run that cannot reach its end is not reported as done.
TEST_P(RunnerFailureTest, EndsWithStatusOne) {
  TempFolder folder;
  CopyExample(folder, "single-dof");
  Runner runner(folder.Path(),
                {"single-dof.crd", "--port", "0", "--evaluate", "default", "--test"});
  const int port = runner.Port();
  ASSERT_GT(port, 0) << runner.Out();
  QStringList arguments{"--k", "100000"};
  for (const char* argument : GetParam().subsim) arguments << argument;
  auto subsim = StartSubsim(port, arguments);
  EXPECT_EQ(runner.Finish(), 1) << runner.Out() << runner.Err();
  EXPECT_NE((runner.Out() + runner.Err()).find(GetParam().message), std::string::npos)
      << runner.Out() << runner.Err();
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunnerFailureTest,
    ::testing::Values(
        // Six evaluation answers, then a Stop in the test.
        FailureCase{"StoppedBySubstructure", {"--keep", "--stop-after", "20"}, "Sub-1: Stop"},
        FailureCase{"ControllerGoneAfterEvaluation",
                    {},
                    "(subsim --keep); an ofbridge also closes when its site server was not "
                    "started again"}),
    [](const auto& info) { return std::string(info.param.name); });

// However a run ends, --report writes the page, and it says how the run ended and why, when it
// ran and what was in force: completed, held at a limit, stopped by a rig, a controller lost,
// and held in its evaluation (which had no test to describe before).
TEST(RunnerTest, EveryEndOfARunIsReportedWithHowItEnded) {
  struct Case {
    const char* name;
    const char* limits;  // NAME.limits, none when empty
    std::vector<const char*> subsim;
    int status;
    const char* ending;
  } const cases[] = {
      {"completed", "", {"--keep"}, 0, "Hybrid test completed: all 300 steps"},
      {"held at a limit",
       "dof1.displacement = 0.007\n",
       {"--keep"},
       3,
       "Limit: Sub-1 DOF 1 target displacement "},
      // Three evaluation answers, then a Stop in the test.
      {"stopped by the rig",
       "",
       {"--keep", "--stop-after", "20"},
       1,
       "Hybrid test stopped by Sub-1 at step "},
      {"controller lost",
       "",
       {"--keep", "--close-after", "20"},
       1,
       "Sub-1: connection lost; then stopped by pelvaro-run"},
      {"held in the evaluation",
       "sub1.dof1.force = 300\n",
       {"--keep"},
       3,
       "Stiffness Evaluation held at pattern 2: Limit: Sub-1 DOF 1 force 400 exceeds 300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    CopyExample(folder, "single-dof");
    if (*c.limits) WriteBytes(folder / "single-dof.limits", c.limits);
    Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "patterns.txt",
                                  "--test", "--report", "report.html"});
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out();
    QStringList arguments{"--k", "100000"};
    for (const char* argument : c.subsim) arguments << argument;
    auto subsim = StartSubsim(port, arguments);
    ASSERT_EQ(runner.Finish(), c.status) << runner.Out() << runner.Err();
    const std::string page = ReadBytes(folder / "report.html");
    const size_t ended = page.find("<tr><td>How it ended</td><td>");
    ASSERT_NE(ended, std::string::npos) << page.substr(0, 2000);
    const std::string ending = page.substr(ended, page.find("</tr>", ended) - ended);
    EXPECT_NE(ending.find(c.ending), std::string::npos) << ending;
    for (const char* row :
         {"<tr><td>Date</td><td>20", "<tr><td>Start</td><td>20", "<tr><td>End</td><td>20",
          "<tr><td>Duration</td><td>", "<tr><td>Program</td><td>Pelvaro 1.",
          "<tr><td>DOF 1 load</td><td>Sine", "<tr><td>Convergence tolerance</td><td>1e-06</td>"})
      EXPECT_NE(page.find(row), std::string::npos) << row;
    if (*c.limits) {
      const std::string limit(c.limits, std::string(c.limits).find(" = "));
      EXPECT_NE(page.find("<tr><td>" + limit + "</td>"), std::string::npos) << limit;
    }
    // The folder keeps the record for "Open results...".
    EXPECT_NE(ReadBytes(folder / "RunRecord.log").find(c.ending), std::string::npos);
    // Every end tells the rig: it is not left waiting.
    EXPECT_TRUE(subsim->waitForFinished(kRunMilliseconds));
  }
}

// Without --sub the runner drives the rigs as the Sub page assigned them (NAME.assign); an
// assignment that does not fit the model is named on standard error and not used, so a project
// of two substructures is refused for want of control DOFs.
TEST(RunnerTest, UsesTheControlDofsKeptWithTheProject) {
  {
    TempFolder folder;
    CopyExample(folder, "two-storey");
    WriteBytes(folder / "two-storey.assign", "sub.1 = 1, 2\nsub.2 = 1\n");
    Runner runner(folder.Path(),
                  {"two-storey.crd", "--port", "0", "--evaluate", "default", "--test"});
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out() << runner.Err();
    auto storey2 = StartSubsim(port, Arguments({"--k", "150000,-150000;-150000,150000", "--keep"}));
    ASSERT_TRUE(runner.WaitForOutput("Sub-1,"));
    auto storey1 = StartSubsim(port, Arguments({"--k", "200000", "--keep"}));
    ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
    EXPECT_NE(runner.Out().find("Control DOFs from "), std::string::npos) << runner.Out();
    EXPECT_NE(runner.Out().find("Sub-1 controls DOF 1,2\nSub-2 controls DOF 1\n"),
              std::string::npos)
        << runner.Out();
    // The assembled restoring force is the frame's: the storeys were driven at their DOFs.
    EXPECT_NE(runner.Out().find("Hybrid test finished: 400 steps"), std::string::npos);
    EXPECT_EQ(SubsimStatus(*storey1), 0);
    EXPECT_EQ(SubsimStatus(*storey2), 0);
  }
  struct Unfit {
    const char* text;
    const char* reason;
  } const cases[] = {
      {"sub.1 = 1, 2\nsub.3 = 1\n", "line 2: Sub-3 is beyond the project's 2 substructure(s)"},
      {"sub.1 = 1, 2\nsub.2 = 3\n", "line 2: DOF 3 is beyond the model's 2 DOF(s)"},
      {"sub.1 =\nsub.2 = 1\n", "line 1: Sub-1 controls no DOF"},
  };
  for (const Unfit& c : cases) {
    SCOPED_TRACE(c.text);
    TempFolder folder;
    CopyExample(folder, "two-storey");
    WriteBytes(folder / "two-storey.assign", c.text);
    Runner runner(folder.Path(), {"two-storey.crd", "--port", "0", "--test"});
    EXPECT_EQ(runner.Finish(), 2);
    EXPECT_NE(runner.Err().find(std::string("two-storey.assign ") + c.reason +
                                "; the control DOFs were not assigned from it"),
              std::string::npos)
        << runner.Err();
    EXPECT_NE(runner.Err().find("Substructure 1 has no control DOFs"), std::string::npos)
        << runner.Err();
  }
}

// --compare puts another run's results beside the run in the report: the same project against
// the same linear rig runs the same steps, so no difference shows in the files' digits; a folder
// without results refuses the run before it listens.
TEST(RunnerTest, ReportsTheComparisonWithAnotherRun) {
  TempFolder earlier, folder;
  for (const TempFolder* run : {&earlier, &folder}) {
    CopyExample(*run, "single-dof");
    QStringList arguments{"single-dof.crd", "--port", "0",        "--evaluate",
                          "patterns.txt",   "--test", "--report", "report.html"};
    if (run == &folder) arguments << "--compare" << QString::fromStdString(earlier.Path().string());
    Runner runner(run->Path(), arguments);
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out() << runner.Err();
    auto subsim = StartSubsim(port, Arguments({"--k", "100000", "--keep"}));
    ASSERT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
    EXPECT_EQ(SubsimStatus(*subsim), 0);
  }
  const std::string page = ReadBytes(folder / "report.html");
  EXPECT_NE(page.find("<h2>Comparison with another run</h2>\n<p>The other run: " +
                      earlier.Path().string()),
            std::string::npos);
  // The run's own values against their rounding in the earlier run's files: within half the
  // files' last digit.
  EXPECT_TRUE(QRegularExpression("<tr><td>1</td>(<td>-?0\\.000000</td><td>\\d+</td>){4}</tr>")
                  .match(QString::fromStdString(page))
                  .hasMatch());
  EXPECT_NE(page.find("<p>Steps compared: 300 (this run 300, the other 300).</p>"),
            std::string::npos);

  TempFolder empty;
  Runner refused(folder.Path(), {"single-dof.crd", "--port", "0", "--test", "--report", "r.html",
                                 "--compare", QString::fromStdString(empty.Path().string())});
  EXPECT_EQ(refused.Finish(), 2);
  EXPECT_NE(refused.Err().find("--compare: No hybrid-test results in "), std::string::npos)
      << refused.Err();
}

}  // namespace

// The project's NAME.limits is used; a limit ends the run with Stop to every substructure, the
// limit's message and status 3; --limits FILE replaces the project's limits, and a limits file
// that cannot be read refuses the run before it listens.
TEST(RunnerTest, SafetyLimitsHoldEndTheRun) {
  TempFolder folder;
  const fs::path project = CopyExample(folder, "single-dof");
  // The example's patterns move DOF 1 by at most 0.006; the sine load on the 100000 N/m spring
  // moves it by more than 0.01 in the test.
  WriteBytes((folder.Path() / "single-dof.limits").string(), "dof1.displacement = 0.007\n");
  {
    Runner runner(folder.Path(),
                  {"single-dof.crd", "--port", "0", "--evaluate", "patterns.txt", "--test"});
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out() << runner.Err();
    auto subsim = StartSubsim(port, Arguments({"--k", "100000", "--keep"}));
    ASSERT_EQ(runner.Finish(), 3) << runner.Out() << runner.Err();
    EXPECT_EQ(SubsimStatus(*subsim), 0);
    EXPECT_NE(runner.Out().find("Safety limits from "), std::string::npos) << runner.Out();
    const size_t held = runner.Err().find("Limit: Sub-1 DOF 1 target displacement ");
    ASSERT_NE(held, std::string::npos) << runner.Err();
    const std::string line = runner.Err().substr(held, runner.Err().find('\n', held) - held);
    EXPECT_TRUE(line.ends_with(" exceeds 0.007; the run is held")) << line;
    EXPECT_NE(runner.Out().find("Zivudideduz: Stop"), std::string::npos) << runner.Out();
    EXPECT_EQ(runner.Err().find("stopped before its end"), std::string::npos) << runner.Err();
    // Nothing beyond the limit went out.
    std::ifstream sent(folder.Path() / "SendData.txt");
    std::string row;
    std::getline(sent, row);
    while (std::getline(sent, row))
      EXPECT_LE(std::fabs(std::stod(row.substr(row.rfind('\t') + 1))), 0.007) << row;
  }
  WriteBytes((folder.Path() / "wide.limits").string(), "dof1.displacement = 1000\n");
  {
    Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "default",
                                  "--limits", "wide.limits"});
    const int port = runner.Port();
    ASSERT_GT(port, 0) << runner.Out() << runner.Err();
    auto subsim = StartSubsim(port, Arguments({"--k", "100000"}));
    EXPECT_EQ(runner.Finish(), 0) << runner.Out() << runner.Err();
    EXPECT_EQ(SubsimStatus(*subsim), 0);
  }
  WriteBytes((folder.Path() / "bad.limits").string(), "dof1.displacement = 1000\ndof1 = 5\n");
  {
    Runner runner(folder.Path(), {"single-dof.crd", "--port", "0", "--evaluate", "default",
                                  "--limits", "bad.limits"});
    EXPECT_EQ(runner.Finish(), 2);
    EXPECT_NE(runner.Err().find("bad.limits line 2: unknown setting \"dof1\""), std::string::npos)
        << runner.Err();
    EXPECT_EQ(runner.Out().find("Listening"), std::string::npos);
  }
}
