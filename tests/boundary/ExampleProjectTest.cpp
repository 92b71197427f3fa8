/*
 * Loads a copy of the bundled boundary-springs example into a model, checks a few of the loaded
 * values, saves the model again and compares the bytes. Both the reading and the writing happen on
 * a copy in a temporary folder, so the bundled file itself is not touched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

// The bundled example is a file the program itself would write: reading it and saving it again
// changes no byte.
TEST(ExampleProjectTest, BoundarySpringsIsWhatTheWriterWrites) {
  const std::filesystem::path source =
      std::filesystem::path(QUELVRA_EXAMPLES) / "boundary-springs" / "boundary-springs.crd";
  const std::string bytes = ReadBytes(source.string());
  ASSERT_FALSE(bytes.empty());
  TempFolder folder;
  WriteBytes(folder / "boundary-springs.crd", bytes);

  ProjectModel model;
  model.projectFolder = folder.Path().string();
  model.projectName = "boundary-springs";
  RecordingOperator op;
  ASSERT_TRUE(ReadProjectFile(model, Variant::Zivudideduz(), op));
  EXPECT_EQ(model.dofCount, 1);
  EXPECT_EQ(model.subCount, 2);
  EXPECT_EQ(model.integration.name, "Newmarkbeita");
  EXPECT_EQ(model.ExternalLoads(0.5, true), Vector(1, 10.0));

  // Empties the copy first: the comparison below can then only pass on bytes that WriteProjectFile
  // produced, not on those left from the read.
  WriteBytes(folder / "boundary-springs.crd", "");
  WriteProjectFile(model, Variant::Zivudideduz(), op);
  EXPECT_EQ(ReadBytes(folder / "boundary-springs.crd"), bytes);
  EXPECT_TRUE(op.messages.empty());
}

}  // namespace
