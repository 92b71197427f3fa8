#include <gtest/gtest.h>

#include "project/ProjectUnits.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(ProjectUnits, QuantitiesAreMadeOfTheUnitsSet) {
  struct Case {
    ProjectUnits units;
    const char *time, *velocity, *acceleration, *stiffness;
  };
  const Case cases[] = {
      {{}, "s", "", "", ""},  // none: nothing printed but the seconds always shown
      {{"m", "kN", "t", ""}, "s", "m/s", "m/s^2", "kN/m"},
      {{"mm", "", "", "ms"}, "ms", "mm/ms", "mm/ms^2", ""},
      {{"", "N", "", ""}, "s", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.units.Time(), c.time);
    EXPECT_EQ(c.units.Velocity(), c.velocity);
    EXPECT_EQ(c.units.Acceleration(), c.acceleration);
    EXPECT_EQ(c.units.Stiffness(), c.stiffness);
  }
  EXPECT_EQ(ProjectUnits::After("kN"), " (kN)");
  EXPECT_EQ(ProjectUnits::After(""), "");
}

TEST(ProjectUnits, KeptBesideTheProjectAndNoFileWithoutUnits) {
  TempFolder folder;
  const std::string path = folder / "frame.units";
  ASSERT_EQ(ProjectUnits::Write(path, {"m", "kN", "", "s"}), "");
  EXPECT_EQ(ReadBytes(path).substr(ReadBytes(path).find("length")),
            "length = m\nforce = kN\ntime = s\n");
  ProjectUnits read;
  ASSERT_EQ(ProjectUnits::Read(path, read), "");
  EXPECT_EQ(read, (ProjectUnits{"m", "kN", "", "s"}));

  ASSERT_EQ(ProjectUnits::Write(path, {}), "");
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(ProjectUnits::Read(path, read), "");
  EXPECT_FALSE(read.Any());

  WriteBytes(path, "length = m\nspeed = m/s\n");
  EXPECT_EQ(ProjectUnits::Read(path, read),
            "frame.units line 2: \"speed\" is not a unit (length, force, mass or time)");
  EXPECT_FALSE(read.Any());
}

}  // namespace
