// The coordinator killed (SIGKILL) in the middle of a run: every line it wrote before is whole
// and parseable, the rows agree with each other, and the project file is untouched.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "RunFiles.h"
#include "tests/project/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLimitMs = 120000;

int LineCount(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  int count = 0;
  for (std::string line; std::getline(in, line);) ++count;
  return count;
}

// Text files of the folder whose last line has no line break.
std::vector<std::string> CutOffFiles(const fs::path& folder) {
  std::vector<std::string> cut;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string text = ReadBytes(entry.path().string());
    if (!text.empty() && text.back() != '\n') cut.push_back(entry.path().filename().string());
  }
  return cut;
}

// Many DOFs on one controller, so a restoring-force row is longer than a stream's buffer.
std::string WideProject(int n) {
  std::string text = "*Pelvaro\n**Model\n*ControlDOFs\n" + std::to_string(n) + "\n*Mass\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + ";" + std::to_string(1.0 + 0.01 * i) + "\n";
  text += "*DampingType\nRayleigh\n0.020000,0.020000\n*ExternalloadsType\n1\n"
          "wave,FunctionSine,50.000000,9.000000,0.000000,0.000000\n*Externalloads\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + ";wave\n";
  text += "**Intergration\n*IntergrationAlgorithm\nExplicit,CentralDifference,\n*Interval\n0.010000\n"
          "*Steps\n100000\n**Server\n*Port\n1630\n**Sub\n*SubNum\n1\n";
  return Crlf(text);
}

struct KillCase {
  const char* name;
  std::string project;               // the example copied in, or a generated project file
  QStringList runner;                // options after the project file
  std::vector<QStringList> springs;  // one subsim each, started in order
  const char* file;                  // killed once this file has `lines` lines
  int lines;
};

TEST(CrashSafety, AKilledCoordinatorLeavesWholeRowsAndAnIntactProject) {
  const QStringList twoStorey{"--sub", "1=1,2", "--sub", "2=1", "--evaluate", "default", "--test"};
  const QStringList storey2{"--k", "150000,-150000;-150000,150000", "--keep"};
  const QStringList storey1{"--k", "200000", "--keep"};
  const KillCase cases[] = {
      {"during the evaluation", "two-storey", twoStorey,
       {storey2 + QStringList{"--delay-ms", "30"}, storey1}, "ReceiveForce.txt", 6},
      {"at the start of the test", "two-storey", twoStorey,
       {storey2 + QStringList{"--delay-ms", "1"}, storey1}, "Displacemnet.txt", 3},
      {"well into the test", "two-storey", twoStorey,
       {storey2 + QStringList{"--delay-ms", "1"}, storey1}, "Displacemnet.txt", 500},
      {"rows wider than a stream buffer", WideProject(300), {"--evaluate", "default", "--test"},
       {{"--k", "2000", "--keep"}}, "Displacemnet.txt", 200},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::path project;
    if (c.project.find('\n') == std::string::npos) {
      fs::copy(fs::path(QUELVRA_EXAMPLES) / c.project, folder.Path(), fs::copy_options::recursive);
      project = folder.Path() / (c.project + ".crd");
    } else {
      project = folder.Path() / "wide.crd";
      WriteBytes(project.string(), c.project);
    }
    const std::string before = ReadBytes(project.string());

    QProcess runner;
    runner.setWorkingDirectory(QString::fromStdString(folder.Path().string()));
    runner.setStandardErrorFile(QProcess::nullDevice());
    runner.start(PELVARO_RUN, QStringList{QString::fromStdString(project.filename().string()), "--port", "0"} + c.runner);
    std::string out;
    const QRegularExpression listening("Listening on port (\\d+)");
    QDeadlineTimer deadline(kLimitMs);
    while (!listening.match(QString::fromStdString(out)).hasMatch() && !deadline.hasExpired() &&
           runner.waitForReadyRead(1000))
      out += runner.readAllStandardOutput().toStdString();
    const int port = listening.match(QString::fromStdString(out)).captured(1).toInt();
    ASSERT_GT(port, 0) << out;
    std::vector<std::unique_ptr<QProcess>> springs;
    for (const QStringList& spring : c.springs) {
      springs.push_back(std::make_unique<QProcess>());
      springs.back()->setStandardOutputFile(QProcess::nullDevice());
      springs.back()->start(SUBSIM, spring + QStringList{"--port", QString::number(port), "--retry", "20"});
      // Numbered in the order they announce themselves.
      while (out.find("Sub-" + std::to_string(springs.size()) + ",") == std::string::npos &&
             !deadline.hasExpired() && runner.waitForReadyRead(1000))
        out += runner.readAllStandardOutput().toStdString();
    }
    while (LineCount(folder.Path() / c.file) < c.lines && runner.state() == QProcess::Running &&
           !deadline.hasExpired())
      QThread::usleep(200);
    ASSERT_EQ(runner.state(), QProcess::Running) << "the run ended before the kill";
    runner.kill();
    ASSERT_TRUE(runner.waitForFinished(kLimitMs));
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit);
    for (auto& spring : springs) EXPECT_TRUE(spring->waitForFinished(kLimitMs));

    EXPECT_EQ(CutOffFiles(folder.Path()), std::vector<std::string>{});
    RunFiles files(folder.Path());
    files.CheckConsistency(static_cast<int>(c.springs.size()), false);
    EXPECT_EQ(files.Problems(), std::vector<std::string>{});
    EXPECT_GE(LineCount(folder.Path() / c.file), c.lines);
    EXPECT_EQ(ReadBytes(project.string()), before);
  }
}

}  // namespace
