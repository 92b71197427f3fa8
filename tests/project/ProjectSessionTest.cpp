#include <gtest/gtest.h>

#include <filesystem>

#include "project/ProjectFile.h"
#include "project/ProjectSession.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Besides being input, this text is compared byte for byte with what saving writes. Section order,
// spelling, number of decimals and CRLF line ends must therefore match the writer's output
// exactly.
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

// folder is declared first, so it is constructed before the model and destroyed after it.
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

// Three separate refusals are covered: the project folder exists already, the name is empty, and
// the location itself is missing. The name set beforehand shows that a refused call leaves the
// model alone.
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
  // The first pass makes the folder and the second finds it there. Both flags are raised before
  // each pass, so the zeros below must come from the call.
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
  // The default project has a folder but no project file, and saving requires that file to exist
  // already. Answering yes therefore ends in the message below instead of a new file.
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
  // A fresh model listens on 1630, so 1631 shows that x.crd was read and not the chosen x.txt.
  EXPECT_EQ(model.port, 1631);
}

TEST_F(ProjectSessionTest, CreateAfterOpenSavesThePreviousModel) {
  WriteBytes(folder / "x.crd", kMinimalProject);
  SelectProjectFile(model, folder / "x.crd");
  ASSERT_TRUE(ReadProjectFile(model, Variant::Pelvaro(), op));
  ASSERT_TRUE(CreateProject(model, "Copy", folder.Path().string()));
  // Clearing the status flags takes nothing away from a later save: the yes answer below still
  // writes the whole project.
  model.ClearStatusFlags();

  RecordingOperator no(false);
  AskSave(model, Variant::Pelvaro(), no);
  // After the answer no, the file is still the empty one CreateProject made.
  EXPECT_EQ(ReadBytes(folder / "Copy/Copy.crd"), "");

  RecordingOperator yes(true);
  AskSave(model, Variant::Pelvaro(), yes);
  // The data came from x.crd but lands in Copy.crd, because creating the project moved the model's
  // name and folder while keeping its contents.
  EXPECT_EQ(ReadBytes(folder / "Copy/Copy.crd"), kMinimalProject);
}

// Changes the first occurrence. `from` must be present: otherwise find returns npos and replace
// throws std::out_of_range, so a mistyped pattern cannot pass unnoticed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

const std::string kGroundMotion =
    "*GroundMotionFile\r\nquake.txt\r\n*GroundMotion\r\n1;1\r\n2;1\r\n";

// A two-DOF project whose record `quake.txt` moves both DOFs.
std::string ShakenProject() {
  // The DOF count, the mass rows and the load rows go to two together, so that the text stays
  // consistent.
  std::string text = Replaced(kMinimalProject, "*ControlDOFs\r\n1", "*ControlDOFs\r\n2");
  text = Replaced(text, "1;5.000000\r\n", "1;5.000000\r\n2;6.000000\r\n");
  return Replaced(text, "*Externalloads\r\n1;\r\n",
                  "*Externalloads\r\n1;\r\n2;\r\n" + kGroundMotion);
}

// Nothing of the previous project survives in a field the file does not mention.
TEST_F(ProjectSessionTest, OpeningStartsFromANewProjectsState) {
  fs::create_directories(folder / "A");
  fs::create_directories(folder / "B");
  WriteBytes(folder / "A/quake.txt", "0.1\n-0.2\n");
  WriteBytes(folder / "A/A.crd", ShakenProject());
  // B is A's text without the ground motion section, so whatever ground motion the model shows
  // after opening B would have to come from A.
  const std::string b = Replaced(ShakenProject(), kGroundMotion, "");
  WriteBytes(folder / "B/B.crd", b);

  ASSERT_TRUE(OpenProject(model, folder / "A/A.crd", Variant::Pelvaro(), op));
  ASSERT_EQ(model.groundMotionLoaded, 1);
  // Neither file mentions the initial stiffness, so a 7 left in it could be cleared by nothing but
  // the reset on opening.
  model.initialStiffness(1, 1) = 7.0;
  ASSERT_TRUE(OpenProject(model, folder / "B/B.crd", Variant::Pelvaro(), op));
  EXPECT_EQ(model.projectName, "B");
  EXPECT_EQ(model.groundMotionLoaded, 0);
  EXPECT_EQ(model.groundMotionAssigned, 0);
  EXPECT_EQ(model.GroundMotionForce(0), Vector(2, 0.0));
  EXPECT_EQ(model.initialStiffness, Matrix(2, 2, 0.0));
  WriteProjectFile(model, Variant::Pelvaro(), op);
  // Saving B gives back its own bytes, so no value of A leaked into a field that is written out.
  EXPECT_EQ(ReadBytes(folder / "B/B.crd"), b);
  EXPECT_TRUE(op.messages.empty());
}

// A Save after an abandoned open writes the previous project into its own file, never a
// half-read model into the one that could not be opened.
TEST_F(ProjectSessionTest, AnAbandonedOpenLeavesThePreviousProjectAsItWas) {
  fs::create_directories(folder / "A");
  fs::create_directories(folder / "C");
  WriteBytes(folder / "A/A.crd", kMinimalProject);
  WriteBytes(folder / "C/C.crd", ShakenProject());  // its record is missing
  int recordingFailures = 0;
  model.recorder.SetFailureHandler([&](const FileFailure&, int) { ++recordingFailures; });
  ASSERT_TRUE(OpenProject(model, folder / "A/A.crd", Variant::Pelvaro(), op));

  EXPECT_FALSE(OpenProject(model, folder / "C/C.crd", Variant::Pelvaro(), op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_NE(op.messages[0].text.find("quake.txt"), std::string::npos);
  EXPECT_EQ(model.projectName, "A");
  EXPECT_EQ(fs::path(model.projectFolder), folder / "A");
  EXPECT_EQ(fs::current_path(), folder / "A");
  EXPECT_EQ(model.dofCount, 1);
  model.recorder.Append(folder / "gone/Displacemnet.txt", "1\t1\t0.010000\t\n");
  EXPECT_EQ(recordingFailures, 1) << "the recorder's hook survives opening";
  WriteProjectFile(model, Variant::Pelvaro(), op);
  EXPECT_EQ(ReadBytes(folder / "A/A.crd"), kMinimalProject);
  EXPECT_EQ(ReadBytes(folder / "C/C.crd"), ShakenProject());
}

// A project name is one folder name in the chosen location.
TEST_F(ProjectSessionTest, NamesThatEscapeTheLocationAreRefused) {
  fs::create_directories(folder / "site");
  const std::string location = folder / "site";
  for (const std::string& name : {folder / "absolute", std::string("a/b"), std::string("../up"),
                                  std::string(".crd"), std::string(".."), std::string()}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(CreateProject(model, name, location));
    EXPECT_EQ(model.projectName, "");
  }
  EXPECT_TRUE(fs::is_empty(location));
  EXPECT_FALSE(fs::exists(folder / "absolute"));
  EXPECT_FALSE(fs::exists(folder / "up"));

  WriteBytes(folder / ".crd", kMinimalProject);
  EXPECT_FALSE(OpenProject(model, folder / ".crd", Variant::Pelvaro(), op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Invalid project name or file ");
  EXPECT_EQ(model.projectName, "");
}

}  // namespace
