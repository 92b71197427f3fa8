/*
 * Checks how the horizontal axis of a loop plot is read from text, defaulted, and stored per
 * substructure. An axis is a pair of DOF numbers, the second subtracted from the first, with 0 for
 * no second one. Stored choices go through a text file and are then looked up against a test
 * outline, which decides whether they still fit.
 */
#include <gtest/gtest.h>

#include "execution/RunSnapshot.h"
#include "monitor/LoopChoices.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(LoopAxis, NamesReadBack) {
  struct Case {
    const char* text;
    std::optional<LoopAxis> axis;
  };
  // Blanks around the names and the minus are optional; DOF 0, a DOF minus itself and trailing
  // text are refused.
  const Case cases[] = {
      {"d2", LoopAxis{2, 0}},        {"d2 - d1", LoopAxis{2, 1}}, {"d3-d1", LoopAxis{3, 1}},
      {" d1 - d3 ", LoopAxis{1, 3}}, {"d0", std::nullopt},        {"d2 - d2", std::nullopt},
      {"2", std::nullopt},           {"d2 -", std::nullopt},      {"d2 + d1", std::nullopt},
      {"d2 - d1 x", std::nullopt},   {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoopAxis::Parse(c.text), c.axis) << c.text;
    if (c.axis) {
      EXPECT_EQ(LoopAxis::Parse(c.axis->Name()), c.axis) << c.text;
    }
  }
}

TEST(LoopAxis, ASubstructureOnTwoDofsIsDrawnAgainstItsDeformation) {
  struct Case {
    std::vector<int> dofs;
    int dof;
    LoopAxis axis;
  };
  // Exactly two DOFs give the higher minus the lower, whichever is asked for; one or three give
  // the asked DOF alone.
  const Case cases[] = {{{1, 2}, 1, {2, 1}},
                        {{1, 2}, 2, {2, 1}},
                        {{2, 4}, 2, {4, 2}},
                        {{1}, 1, {1, 0}},
                        {{1, 2, 3}, 3, {3, 0}}};
  for (const Case& c : cases) EXPECT_EQ(LoopAxis::Default(c.dofs, c.dof), c.axis);
  EXPECT_EQ(LoopAxis::Choices({1, 3}), (std::vector<LoopAxis>{{1, 0}, {3, 0}, {3, 1}}));
}

TEST(LoopChoices, KeptBesideTheProjectAndOnlyUsedWhereTheyFit) {
  TempFolder folder;
  const std::string path = folder / "frame.monitor";
  LoopChoices choices;
  // Choose counts substructures from 1, ForLoop from 0: this entry is read back with index 0.
  choices.Choose(1, {2, 0});
  choices.Choose(3, {1, 2});
  ASSERT_EQ(LoopChoices::Write(path, choices), "");
  const std::string text = ReadBytes(path);
  EXPECT_EQ(text.substr(text.find("Sub-")), "Sub-1.x = d2\nSub-3.x = d1 - d2\n");

  LoopChoices read;
  ASSERT_EQ(LoopChoices::Read(path, read), "");
  TestOutline outline;
  outline.dofs = 2;
  outline.controls = {{true, true}, {true, false}, {true, true}};
  EXPECT_EQ(read.ForLoop(outline, 0, 0), (LoopAxis{2, 0}));
  EXPECT_EQ(read.ForLoop(outline, 1, 0), (LoopAxis{1, 0}));  // no entry: its own DOF
  // The default here would be d2 - d1, so the reversed pair can only come from the file.
  EXPECT_EQ(read.ForLoop(outline, 2, 1), (LoopAxis{1, 2}));
  // A choice of a DOF the substructure no longer controls gives way to the default.
  outline.controls[0] = {true, false};
  EXPECT_EQ(read.ForLoop(outline, 0, 0), (LoopAxis{1, 0}));

  WriteBytes(path, "Sub-1.x = d2\nSub-x = d1\n");
  EXPECT_EQ(LoopChoices::Read(path, read),
            "frame.monitor line 2: \"Sub-x = d1\" is not Sub-k.x = dI or dI - dJ");
  // With d2 controlled again the choice d2 would fit, so getting the default shows that a failed
  // read leaves no entry, not even the valid first line.
  outline.controls[0] = {true, true};
  EXPECT_EQ(read.ForLoop(outline, 0, 0), (LoopAxis{2, 1}));
}

}  // namespace
