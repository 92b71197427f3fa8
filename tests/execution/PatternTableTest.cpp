/*
 * Checks how pattern files and default patterns become displacement tables, with one row per
 * pattern and one column per DOF, and what storing or writing them leaves on disk. Each test gets
 * its own temporary folder, created before it and deleted after it. Input is written there, handed
 * to PatternTable by path or as the project folder, and the output is read back as raw text.
 * Messages collect in the shared recording operator, so a test can also require silence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "execution/PatternTable.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"

namespace {

namespace fs = std::filesystem;

class PatternTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel processes out of each other's
    // folders.
    folder = fs::temp_directory_path() /
             ("execution_patterns_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted earlier run with the same process id may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string Write(const std::string& name, const std::string& content) {
    const fs::path path = folder / name;
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the path is returned. Binary mode keeps "\r\n" and "\n" exactly as the test gives
    // them.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
  RecordingOperator op;
};

TEST_F(PatternTableTest, DefaultTableStoredStartsTheParameterFileAfresh) {
  ProjectModel model;
  model.projectFolder = folder.string();
  Write("StructualParameterss.txt", "old contents\n");

  const Matrix patterns = PatternTable::DefaultPatterns(3);
  ASSERT_EQ(patterns.Rows(), 6);
  ASSERT_EQ(patterns.Cols(), 3);
  for (int r = 1; r <= 6; ++r)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(patterns(r, i), 100.0 * r);

  PatternTable::StorePatterns(model, patterns, op);
  EXPECT_EQ(model.patternCount, 6);
  EXPECT_EQ(model.sePatterns, patterns);
  // The whole file is compared, so "old contents" would show up if storing appended instead of
  // replacing.
  EXPECT_EQ(Read("StructualParameterss.txt"), "SE Steps:6\n");
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(PatternTableTest, PatternFileGivesOneValuePerLineForEveryDof) {
  // The last line has no newline and must still count as the fourth value.
  const std::string path = Write("patterns.txt", "10\n20\n30\n40");
  const auto values = PatternTable::ReadPatternFile(path, op);
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (std::vector<double>{10, 20, 30, 40}));

  // Each value is repeated across the DOF columns: the third line, 30, becomes row 3 with 30 in
  // both columns.
  const Matrix patterns = PatternTable::PatternsFromValues(*values, 2);
  ASSERT_EQ(patterns.Rows(), 4);
  ASSERT_EQ(patterns.Cols(), 2);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(patterns(r, 1), 10.0 * r);
    EXPECT_EQ(patterns(r, 2), 10.0 * r);
  }

  PatternTable::WriteApplyDis(folder.string(), *values, op);
  EXPECT_EQ(Read("ApplyDis.txt"), "10.000000\n20.000000\n30.000000\n40.000000\n");
}

TEST_F(PatternTableTest, EveryLineCountsAndTextCountsAsZero) {
  struct Case {
    std::string content;
    std::vector<double> values;
  };
  // A line ending does not open another line, so "1.5\n" is one value. In the last case "abc" and
  // the blank line both give 0, and "7e1 mm" gives 70 because the text after the number is
  // ignored.
  const Case cases[] = {
      {"", {}},
      {"1.5\n", {1.5}},
      {"1.5\r\n-2\r\n", {1.5, -2.0}},
      {"abc\n\n  7e1 mm\n", {0.0, 0.0, 70.0}},
  };
  for (const Case& c : cases) {
    const auto values = PatternTable::ReadPatternFile(Write("p.txt", c.content), op);
    ASSERT_TRUE(values) << c.content;
    EXPECT_EQ(*values, c.values) << c.content;
  }
  // Long files are read whole.
  std::string many;
  for (int i = 0; i < 10050; ++i) many += "1\n";
  EXPECT_EQ(PatternTable::ReadPatternFile(Write("many.txt", many), op)->size(), 10050u);
}

TEST_F(PatternTableTest, MissingPatternFileIsReported) {
  // The path is only composed, never written, so opening it must fail.
  const std::string path = (folder / "absent.txt").string();
  EXPECT_FALSE(PatternTable::ReadPatternFile(path, op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_NE(op.messages[0].text.find(path), std::string::npos);
}

}  // namespace
