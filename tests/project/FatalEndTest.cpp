/*
 * Checks how a fatal error ends the program: its text goes out in a warning box and the process
 * exits with status 255, while an error without text exits with that status and shows nothing.
 * EXPECT_EXIT runs its statement in a child process and matches what the child writes to standard
 * error, so StderrOperator prints the boxes there.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "project/FatalEnd.h"
#include "project/ProjectFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Shows message boxes on standard error, where the death test can see them.
class StderrOperator : public Operator {
 public:
  void AppendStatus(const std::string&) override {}
  void ShowMessage(const std::string& text, Icon icon) override {
    std::fprintf(stderr, "[%s] %s\n", icon == Icon::Warning ? "warning" : "plain", text.c_str());
  }
  bool Ask(const std::string&, Answer) override { return false; }
};

// Takes the whole path from a bad file to the exit. If the reader did not throw, this function
// would return and EXPECT_EXIT would fail.
void OpenAndEndOnError(const std::string& folder, const std::string& content) {
  WriteBytes(folder + "/Bad.crd", content);
  ProjectModel model;
  model.SetProjectName("Bad");
  model.SetProjectFolder(folder);
  StderrOperator op;
  try {
    ReadProjectFile(model, Variant::Pelvaro(), op);
  } catch (const FatalError& error) {
    EndOnFatalError(error, op);
  }
}

TEST(FatalEndDeathTest, MessageInAWarningBoxThenStatus255) {
  StderrOperator op;
  EXPECT_EXIT(EndOnFatalError(FatalError("Error: Damping, the input type does not exist"), op),
              ::testing::ExitedWithCode(255),
              "^\\[warning\\] Error: Damping, the input type does not exist\n$");
}

TEST(FatalEndDeathTest, SilentEndShowsNothing) {
  StderrOperator op;
  EXPECT_EXIT(EndOnFatalError(FatalError(), op), ::testing::ExitedWithCode(255), "^$");
}

TEST(FatalEndDeathTest, BadProjectFileEndsTheProgram) {
  TempFolder folder;
  const std::string path = folder.Path().string();
  EXPECT_EXIT(OpenAndEndOnError(path, "*Pelvaro \r\n"), ::testing::ExitedWithCode(255),
              "\\[warning\\] Error: Cannot find \\*Pelvaro");
  // RK4 stands where Explicit or Implicit belongs, which ends without a message.
  EXPECT_EXIT(OpenAndEndOnError(path, "*Pelvaro\r\n*IntergrationAlgorithm\r\nRK4,X\r\n"),
              ::testing::ExitedWithCode(255), "^$");
}

}  // namespace
