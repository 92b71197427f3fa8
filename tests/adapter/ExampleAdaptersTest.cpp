#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/faults/RunnerProcess.h"
#include "tests/support/ExampleRuns.h"

namespace fs = std::filesystem;

namespace {

// The module and the examples are run from the source tree, as a lab runs them from its own.
class ExampleAdaptersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("PYTHONPATH", QUELVRA_PYTHON_MODULE_DIR);
    // No byte-code caches in the source tree.
    qputenv("PYTHONDONTWRITEBYTECODE", "1");
  }
};

// A command line of a controller; P stands for the coordinator's port.
using Command = QStringList;

const QStringList kDemo{"--port", "0",          "--sub",   "1=1,2", "--sub",
                        "2=1",    "--evaluate", "default", "--test"};

// The two-storey demo with the given controllers; whether it ran to its end.
bool RunDemo(const TempFolder& folder, const std::vector<Command>& controllers, std::string& out) {
  const fs::path project = CopyExample(folder, "two-storey");
  RunnerProcess run(folder.Path(),
                    QStringList{PELVARO_RUN_PATH, project.filename().c_str()} + kDemo);
  const int port = run.Port();
  bool started = port > 0;
  for (const Command& controller : controllers)
    started = started && run.AddController(WithPort(controller, port));
  const int status = started ? run.Finish() : -1;
  out = run.Out();
  return status == 0 && run.ControllersEnded();
}

const Command kSubsimStorey2{SUBSIM_PATH, "--port", "P",
                             "--keep",    "--k",    "150000,-150000;-150000,150000"};
const Command kSubsimStorey1{SUBSIM_PATH, "--port", "P", "--keep", "--k", "200000"};

// The example adapters in place of subsim complete the demo, and the coordinator cannot tell
// them from subsim: every file of the run is the same.
TEST_F(ExampleAdaptersTest, CompleteTheDemoInPlaceOfSubsim) {
  const std::string python = QUELVRA_EXAMPLES_DIR "/spring_adapter.py";
  const struct {
    const char* name;
    std::vector<Command> controllers;
  } cases[] = {
      {"Python for both storeys",
       {{PYTHON3, python.c_str(), "P", "150000,-150000;-150000,150000"},
        {PYTHON3, python.c_str(), "P", "200000"}}},
      {"C for the first storey", {kSubsimStorey2, {SPRING_ADAPTER_PATH, "P", "200000"}}},
  };
  TempFolder reference;
  std::string out;
  ASSERT_TRUE(RunDemo(reference, {kSubsimStorey2, kSubsimStorey1}, out)) << out;
  for (const auto& c : cases) {
    TempFolder folder;
    ASSERT_TRUE(RunDemo(folder, c.controllers, out)) << c.name << "\n" << out;
    EXPECT_EQ(DifferentRunFiles(reference.Path(), folder.Path()), std::vector<std::string>{})
        << c.name;
  }
}

// A force function that cannot measure: the coordinator is told why and loses the connection,
// so the run ends; the forces it received are the two that were measured.
TEST_F(ExampleAdaptersTest, AFailedMeasurementIsToldAndNoForceIsMadeUp) {
  const struct {
    const char* name;
    Command adapter;
  } cases[] = {
      {"Python", {PYTHON3, QUELVRA_TEST_ADAPTERS_DIR "/failing_adapter.py", "P"}},
      {"C", {FAILING_ADAPTER_PATH, "P"}},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const fs::path project = CopyExample(folder, "single-dof");
    RunnerProcess run(folder.Path(), {PELVARO_RUN_PATH, project.filename().c_str(), "--port", "0",
                                      "--evaluate", "patterns.txt", "--test"});
    const int port = run.Port();
    ASSERT_GT(port, 0) << c.name;
    ASSERT_TRUE(run.AddController(WithPort(c.adapter, port))) << c.name << run.Out();
    EXPECT_EQ(run.Finish(), 1) << c.name << run.Out();
    EXPECT_NE(run.Out().find("rig adapter: no forces for step 1: load cell 2 saturated"),
              std::string::npos)
        << c.name << run.Out();
    EXPECT_TRUE(run.ControllersEnded()) << c.name;
    EXPECT_EQ(LineCount(folder.Path() / "ReceiveForce.txt"), 1 + 2) << c.name;
  }
}

}  // namespace
