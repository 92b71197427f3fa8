// What the fuzz targets found, kept as cases with the outcome the coordinator must give.
#include <gtest/gtest.h>

#include "numerics/FatalError.h"
#include "project/ProjectFile.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

struct BadProject {
  const char* name;
  std::string text;
  std::string error;  // the FatalError's text
};

// A damaged or hand-edited count sized the model's n x n matrices unchecked: 20000 DOFs asked for
// 3.2 GB per matrix, a larger count ended the program with an uncaught allocation failure.
TEST(ProjectFileFindings, OversizedCountsAreRefusedBeforeAnythingIsAllocated) {
  const BadProject cases[] = {
      {"dofs", "*Pelvaro\r\n*ControlDOFs\r\n20000\r\n*SubNum\r\n1\r\n",
       "Error: ControlDOFs, more than 1024 DOFs"},
      {"dofs at int max", "*Pelvaro\r\n*ControlDOFs\r\n99999999999\r\n",
       "Error: ControlDOFs, more than 1024 DOFs"},
      {"substructures", "*Zivudideduz\r\n*ControlDOFs\r\n1\r\n*SubNum\r\n2000000000\r\n",
       "Error: SubNum, more than 1024 substructures"},
  };
  for (const BadProject& bad : cases) {
    SCOPED_TRACE(bad.name);
    TempFolder folder;
    WriteBytes(folder / "p.crd", bad.text);
    ProjectModel model;
    model.projectFolder = folder.Path().string();
    model.projectName = "p";
    RecordingOperator op;
    const Variant variant =
        bad.text.starts_with("*Pelvaro") ? Variant::Pelvaro() : Variant::Zivudideduz();
    try {
      ReadProjectFile(model, variant, op);
      ADD_FAILURE() << "read without error";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.Text(), bad.error);
    }
    EXPECT_EQ(model.dofCount, bad.name == std::string("substructures") ? 1 : 0);
  }
}

TEST(ProjectFileFindings, TheLargestCountsAreRead) {
  TempFolder folder;
  WriteBytes(folder / "p.crd", "*Zivudideduz\r\n*ControlDOFs\r\n1024\r\n*SubNum\r\n1024\r\n");
  ProjectModel model;
  model.projectFolder = folder.Path().string();
  model.projectName = "p";
  RecordingOperator op;
  EXPECT_TRUE(ReadProjectFile(model, Variant::Zivudideduz(), op));
  EXPECT_EQ(model.dofCount, 1024);
  EXPECT_EQ(model.subCount, 1024);
  EXPECT_EQ(model.massMatrix.Rows(), 1024);
}

}  // namespace
