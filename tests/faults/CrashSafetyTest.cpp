// The coordinator killed (SIGKILL) in the middle of a run: every line it wrote before is whole
// and parseable, the rows agree with each other, and the project file is untouched. Each row goes
// out in one write, but the system may stop a write that the kill interrupts at any page of the
// file, so the row in flight may be left in part; the next start cuts it off.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "RunFiles.h"
#include "RunnerProcess.h"
#include "project/TextFile.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Many DOFs on one controller, so a restoring-force row is longer than a stream's buffer.
std::string WideProject(int n) {
  std::string text = "*Pelvaro\n**Model\n*ControlDOFs\n" + std::to_string(n) + "\n*Mass\n";
  for (int i = 1; i <= n; ++i)
    text += std::to_string(i) + ";" + std::to_string(1.0 + 0.01 * i) + "\n";
  text +=
      "*DampingType\nRayleigh\n0.020000,0.020000\n*ExternalloadsType\n1\n"
      "wave,FunctionSine,50.000000,9.000000,0.000000,0.000000\n*Externalloads\n";
  for (int i = 1; i <= n; ++i) text += std::to_string(i) + ";wave\n";
  text +=
      "**Intergration\n*IntergrationAlgorithm\nExplicit,CentralDifference,\n*Interval\n0.010000\n"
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
      {"during the evaluation",
       "two-storey",
       twoStorey,
       {storey2 + QStringList{"--delay-ms", "30"}, storey1},
       "ReceiveForce.txt",
       6},
      {"at the start of the test",
       "two-storey",
       twoStorey,
       {storey2 + QStringList{"--delay-ms", "1"}, storey1},
       "Displacemnet.txt",
       3},
      {"well into the test",
       "two-storey",
       twoStorey,
       {storey2 + QStringList{"--delay-ms", "1"}, storey1},
       "Displacemnet.txt",
       500},
      {"rows wider than a stream buffer",
       WideProject(300),
       {"--evaluate", "default", "--test"},
       {{"--k", "2000", "--keep"}},
       "Displacemnet.txt",
       200},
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

    RunnerProcess run(
        folder.Path(),
        QStringList{PELVARO_RUN_PATH, QString::fromStdString(project.filename().string()), "--port",
                    "0"} +
            c.runner);
    const int port = run.Port();
    ASSERT_GT(port, 0) << run.Out();
    for (const QStringList& spring : c.springs)
      ASSERT_TRUE(run.AddController(QStringList{SUBSIM_PATH} + spring +
                                    QStringList{"--port", QString::number(port), "--retry", "20"}))
          << run.Out();
    ASSERT_TRUE(run.AwaitLines(c.file, c.lines)) << "the run ended before the kill: " << run.Out();
    EXPECT_TRUE(run.Kill());
    EXPECT_TRUE(run.ControllersEnded());

    // One write was in flight at the most, and only the system's page boundaries cut it.
    const std::vector<std::string> cut = RunFiles::CutOffFiles(folder.Path());
    EXPECT_LE(cut.size(), 1u);
    for (const std::string& name : cut) {
      const fs::path file = folder.Path() / name;
      EXPECT_EQ(fs::file_size(file) % 4096, 0u) << name;
      EXPECT_GT(TextFile::EndOnWholeLine(file.string()), 0) << name;
    }
    RunFiles files(folder.Path());
    files.CheckConsistency(static_cast<int>(c.springs.size()), false);
    EXPECT_EQ(files.Problems(), std::vector<std::string>{});
    EXPECT_GE(LineCount(folder.Path() / c.file), c.lines);
    EXPECT_EQ(ReadBytes(project.string()), before);
  }
}

}  // namespace
