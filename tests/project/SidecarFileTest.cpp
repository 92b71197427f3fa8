/*
 * Pins down the "key = value" text format: what Write produces, what Read accepts and how errors
 * are worded. Both return an empty string on success. Each test has a temporary folder of its own,
 * so none depends on files of another.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "project/SidecarFile.h"
#include "tests/support/TempFolder.h"

namespace {
using Entries = std::vector<SidecarFile::Entry>;

TEST(SidecarFile, WrittenEntriesReadBackWithTheirLines) {
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  ASSERT_EQ(SidecarFile::Write(path, "Safety limits\nof the frame", {{"a", "1"}, {"b.c", "x y"}}),
            "");
  EXPECT_EQ(ReadBytes(path), "# Safety limits\n# of the frame\na = 1\nb.c = x y\n");

  Entries entries;
  ASSERT_EQ(SidecarFile::Read(path, entries), "");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].key, "b.c");
  EXPECT_EQ(entries[1].value, "x y");
  EXPECT_EQ(entries[1].line, 4);
}

TEST(SidecarFile, ReadingToleratesBlanksCommentsAndCrLf) {
  TempFolder folder;
  const std::string path = folder / "frame.server";
  WriteBytes(path, "\r\n  # note\r\n\tallow =  127.0.0.1 , 10.0.0.2 \r\nempty =\r\n");
  Entries entries;
  ASSERT_EQ(SidecarFile::Read(path, entries), "");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "allow");
  EXPECT_EQ(entries[0].value, "127.0.0.1 , 10.0.0.2");
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[1].value, "");
}

TEST(SidecarFile, ErrorsNameTheFileAndTheLine) {
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  WriteBytes(path, "a = 1\nno equals sign\n");
  Entries entries;
  EXPECT_EQ(SidecarFile::Read(path, entries),
            "frame.limits line 2: \"no equals sign\" is not key = value");
  // A key may not be empty, although a value may.
  WriteBytes(path, "= 5\n");
  EXPECT_EQ(SidecarFile::Read(path, entries), "frame.limits line 1: \"= 5\" is not key = value");

  std::filesystem::create_directory(folder / "folder.limits");
  EXPECT_EQ(SidecarFile::Read(folder / "folder.limits", entries),
            "folder.limits: not a regular file");
}

TEST(SidecarFile, AMissingFileIsNoSettingsAndNoSettingsIsNoFile) {
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  // The stale entry shows that Read empties the list even when there is no file.
  Entries entries{{"stale", "1"}};
  EXPECT_EQ(SidecarFile::Read(path, entries), "");
  EXPECT_TRUE(entries.empty());

  ASSERT_EQ(SidecarFile::Write(path, "", {{"a", "1"}}), "");
  // Writing no entries must delete the file the previous call made.
  ASSERT_EQ(SidecarFile::Write(path, "", {}), "");
  EXPECT_FALSE(std::filesystem::exists(path));
}
}  // namespace
