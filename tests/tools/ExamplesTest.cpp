#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"
#include "project/Variant.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

struct Example {
  const char* name;
  int dofCount;
  int subCount;
  bool groundMotion;
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

class ExamplesTest : public ::testing::TestWithParam<Example> {};

// Each example is a file the program itself would write, opened the way the programs open it:
// its folder is the current directory, so a record named by a relative path is found there. Its
// record must cover every step, or the test would be refused.
TEST_P(ExamplesTest, OpensAndSavesUnchanged) {
  const Example& example = GetParam();
  TempFolder folder;
  fs::copy(fs::path(QUELVRA_EXAMPLES) / example.name, folder.Path(), fs::copy_options::recursive);
  const std::string file = folder / (std::string(example.name) + ".crd");
  const std::string bytes = ReadBytes(file);

  ProjectModel model;
  RecordingOperator op;
  SelectProjectFile(model, file);
  ASSERT_TRUE(ReadProjectFile(model, Variant::Pelvaro(), op));
  EXPECT_EQ(model.dofCount, example.dofCount);
  EXPECT_EQ(model.subCount, example.subCount);
  EXPECT_EQ(model.intergrationDefined, 1);
  EXPECT_EQ(model.groundMotionLoaded, example.groundMotion ? 1 : 0);
  if (example.groundMotion) {
    EXPECT_GE(model.groundMotionPoints, model.steps);
    EXPECT_TRUE(fs::exists(folder.Path() / "GroundMotion.txt"));
  }

  WriteProjectFile(model, Variant::Pelvaro(), op);
  EXPECT_EQ(ReadBytes(file), bytes);
  EXPECT_TRUE(op.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Bundled, ExamplesTest,
                         ::testing::Values(Example{"two-storey", 2, 2, true},
                                           Example{"single-dof", 1, 1, false}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
