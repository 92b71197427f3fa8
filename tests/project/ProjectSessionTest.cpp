#include "project/ProjectSession.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"
#include "project/ProjectFile.h"
#include "tests/support/RecordingOperator.h"

namespace fs = std::filesystem;

namespace {

const std::string kMinimalProject = Crlf(R"(*Pelvaro
**Model
*ControlDOFs
1
*Mass
1;5.000000
*DampingType
Rayleigh
0.020000,0.030000
*ExternalloadsType
0
*Externalloads
1;
**Intergration
*IntergrationAlgorithm
Explicit,CentralDifference,
*Interval
0.020000
*Steps
10
**Server
*Port
1631
**Sub
*SubNum
1
)");

class ProjectSessionTest : public ::testing::Test {
 protected:
  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
};

TEST_F(ProjectSessionTest, CreateMakesFolderAndEmptyFileAndWorksThere) {
  model.massDefined = 1;
  ASSERT_TRUE(CreateProject(model, "Frame", folder.Path().string()));
  const fs::path project = folder.Path() / "Frame";
  EXPECT_EQ(model.GetProjectName(), "Frame");
  EXPECT_EQ(fs::path(model.GetProjectFolder()), project);
  EXPECT_EQ(fs::current_path(), project);
  EXPECT_EQ(ReadBytes((project / "Frame.crd").string()), "");
  EXPECT_EQ(model.massDefined, 1);  // Save as keeps the model's state
}

TEST_F(ProjectSessionTest, CreateRefusesAnExistingFolderAndMakesNothing) {
  fs::create_directory(folder.Path() / "Frame");
  model.SetProjectName("Before");
  EXPECT_FALSE(CreateProject(model, "Frame", folder.Path().string()));
  EXPECT_FALSE(CreateProject(model, "", folder.Path().string()));
  EXPECT_FALSE(CreateProject(model, "Other", (folder.Path() / "missing").string()));
  EXPECT_TRUE(fs::is_empty(folder.Path() / "Frame"));
  EXPECT_EQ(model.GetProjectName(), "Before");
}

TEST_F(ProjectSessionTest, DefaultProjectIsMadeOnceAndReused) {
  for (int start = 0; start < 2; ++start) {
    model.groundMotionLoaded = 1;
    model.fromFile = 1;
    SetUpDefaultProject(model, folder.Path().string());
    EXPECT_EQ(model.GetProjectName(), "DefaultProject");
    EXPECT_EQ(fs::path(model.GetProjectFolder()), folder.Path() / "DefaultProject");
    EXPECT_EQ(fs::current_path(), folder.Path() / "DefaultProject");
    EXPECT_EQ(model.fromFile, 0);
    EXPECT_EQ(model.groundMotionLoaded, 0);
  }
  EXPECT_TRUE(fs::is_empty(folder.Path() / "DefaultProject"));  // no project file
}

TEST_F(ProjectSessionTest, SavingTheDefaultProjectFails) {
  SetUpDefaultProject(model, folder.Path().string());
  AskSave(model, Variant::Pelvaro(), op);
  EXPECT_EQ(op.questions, std::vector<std::string>{"Save current project ?"});
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Failed: the crd file is deleted.  Please create a new project");
}

TEST_F(ProjectSessionTest, ChoosingAnyFileOpensTheProjectFileOfTheSameName) {
  WriteBytes(folder / "x.crd", kMinimalProject);
  WriteBytes(folder / "x.txt", "not a project");
  SelectProjectFile(model, folder / "x.txt");
  EXPECT_EQ(model.GetProjectName(), "x");
  EXPECT_EQ(fs::path(model.GetProjectFolder()), folder.Path());
  EXPECT_EQ(fs::current_path(), folder.Path());
  EXPECT_EQ(model.fromFile, 1);
  ASSERT_TRUE(ReadProjectFile(model, Variant::Pelvaro(), op));
  EXPECT_EQ(model.port, 1631);
}

TEST_F(ProjectSessionTest, CreateAfterOpenSavesThePreviousModel) {
  WriteBytes(folder / "x.crd", kMinimalProject);
  SelectProjectFile(model, folder / "x.crd");
  ASSERT_TRUE(ReadProjectFile(model, Variant::Pelvaro(), op));
  ASSERT_TRUE(CreateProject(model, "Copy", folder.Path().string()));
  model.ClearStatusFlags();

  RecordingOperator no(false);
  AskSave(model, Variant::Pelvaro(), no);
  EXPECT_EQ(ReadBytes(folder / "Copy/Copy.crd"), "");

  RecordingOperator yes(true);
  AskSave(model, Variant::Pelvaro(), yes);
  EXPECT_EQ(ReadBytes(folder / "Copy/Copy.crd"), kMinimalProject);
}

}  // namespace
