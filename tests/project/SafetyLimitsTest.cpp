/*
 * Checks the safety limits kept in a .limits file beside the project file: limits per DOF, force
 * limits per substructure and DOF, and two settings for the step. Read fills a limits object and
 * returns an error text, empty on success; Write turns the object back into text in a form Read
 * accepts. The tests go from a round trip, through a missing file and a table of refused lines, to
 * the path through a project, where limits are loaded, partly dropped by a new DOF count and
 * saved. Which settings are accepted depends on the variant passed to Read.
 */
#include "project/SafetyLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/TempFolder.h"
#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"
#include "tests/support/RecordingOperator.h"

namespace {

// An unset limit reads as infinity, so a finite value compared with it never exceeds it and needs
// no special case.
const double kNone = INFINITY;

TEST(SafetyLimits, FileReadsBackWhatWasWritten) {
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  WriteBytes(path,
             "# lab notes\n"
             "dof2.displacement = 0.05\n"
             "dof2.increment = 0.002\n"
             "dof3.velocity = 0.4\n"
             "dof1.acceleration = 9.81\n"
             "dof1.displacement =\n"
             "sub2.dof3.force = 2.5e4\n"
             "step.exchanges = 50\n"
             "step.tolerance = 0.015\n");
  SafetyLimits limits;
  // The file holds a velocity limit, which this variant accepts; Pelvaro refuses one, as the table
  // of refused lines shows.
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), limits), "");
  EXPECT_EQ(limits.displacement.At(2), 0.05);
  EXPECT_EQ(limits.displacement.At(1), kNone);  // empty value: no limit
  EXPECT_EQ(limits.increment.At(2), 0.002);
  EXPECT_EQ(limits.velocity.At(3), 0.4);
  EXPECT_EQ(limits.acceleration.At(1), 9.81);
  EXPECT_EQ(limits.Force(2, 3), 25000.0);
  // A force limit belongs to a pair of substructure and DOF, so the one on substructure 2 does not
  // reach DOF 3 of substructure 1.
  EXPECT_EQ(limits.Force(1, 3), kNone);
  EXPECT_EQ(limits.exchangesPerStep, 50);
  EXPECT_EQ(limits.Tolerance(), 0.015);
  EXPECT_TRUE(limits.Active());

  // Written in a fixed order, every value exactly as it was read.
  ASSERT_EQ(SafetyLimits::Write(path, "frame", limits), "");
  // DOFs come first in ascending order, then substructure forces, then step settings. The empty
  // dof1.displacement and the lab note are gone, and 2.5e4 comes back as 25000: the value is kept,
  // not its spelling.
  EXPECT_EQ(ReadBytes(path),
            "# Safety limits of frame.crd: a target or force beyond its limit holds the run.\n"
            "# Lengths and forces in the project's units; no value, no limit.\n"
            "dof1.acceleration = 9.81\n"
            "dof2.displacement = 0.05\n"
            "dof2.increment = 0.002\n"
            "dof3.velocity = 0.4\n"
            "sub2.dof3.force = 25000\n"
            "step.exchanges = 50\n"
            "step.tolerance = 0.015\n");
  SafetyLimits again;
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), again), "");
  EXPECT_EQ(again.displacement.At(2), 0.05);
  EXPECT_EQ(again.Force(2, 3), 25000.0);

  // A value %.15g cannot give back keeps all its digits.
  limits.displacement.Set(2, 0.1 + 0.2);
  ASSERT_EQ(SafetyLimits::Write(path, "frame", limits), "");
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), again), "");
  EXPECT_EQ(again.displacement.At(2), 0.1 + 0.2);
}

TEST(SafetyLimits, NoFileMeansNoLimitsAndTheSpecifiedTolerance) {
  TempFolder folder;
  SafetyLimits limits;
  // Set beforehand so that a Read which leaves the object untouched when the file is missing would
  // fail the check below.
  limits.displacement.Set(1, 1.0);
  ASSERT_EQ(SafetyLimits::Read(folder / "frame.limits", Variant::Pelvaro(), limits), "");
  EXPECT_FALSE(limits.Active());
  EXPECT_EQ(limits.Tolerance(), 1e-6);
  EXPECT_EQ(limits.exchangesPerStep, std::nullopt);
  // Writing no limits leaves no file.
  ASSERT_EQ(SafetyLimits::Write(folder / "frame.limits", "frame", limits), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "frame.limits"));
}

// A limit the operator believes is set must never be dropped silently: every line that is not
// a limit this program checks is an error naming the line, and no limit of the file is used.
TEST(SafetyLimits, LinesThatAreNotALimitAreRefusedWithTheLine) {
  // The error is looked for as a substring, so a row may give just its telling part; the file and
  // line prefix is checked separately for each row.
  struct Case {
    std::string line;
    std::string error;
  };
  // Some rows would slip through a plain number conversion. 1e999 is beyond the range of a double,
  // and the standard conversions accept inf and nan. A nan limit would be useless, since no value
  // compares greater than it. dof01 is refused, not taken as dof1, and the DOF number 99999999999
  // does not fit in 32 bits.
  const Case cases[] = {
      {"dof1.displacment = 0.05", "frame.limits line 2: unknown setting \"dof1.displacment\""},
      {"dof0.displacement = 0.05", "frame.limits line 2: unknown setting \"dof0.displacement\""},
      {"dof01.displacement = 0.05", "frame.limits line 2: unknown setting \"dof01.displacement\""},
      {"dof99999999999.increment = 1", "frame.limits line 2: unknown setting"},
      {"sub1.force = 10", "frame.limits line 2: unknown setting \"sub1.force\""},
      {"sub1.dof2.forces = 10", "frame.limits line 2: unknown setting"},
      {"dof1.displacement = abc",
       "frame.limits line 2: dof1.displacement must be a positive number, not \"abc\""},
      {"dof1.displacement = 0.05 m", "must be a positive number, not \"0.05 m\""},
      {"dof1.displacement = 1,5", "must be a positive number"},
      {"dof1.displacement = 0", "must be a positive number"},
      {"dof1.displacement = -0.05", "must be a positive number"},
      {"dof1.displacement = inf", "must be a positive number"},
      {"dof1.displacement = nan", "must be a positive number"},
      {"dof1.displacement = 1e999", "must be a positive number"},
      {"step.exchanges = 2.5", "step.exchanges must be a whole number of at least 1, not \"2.5\""},
      {"step.exchanges = 0", "step.exchanges must be a whole number of at least 1"},
      {"step.tolerance = -1e-6", "step.tolerance must be a positive number"},
      {"dof1.velocity = 0.3", "frame.limits line 2: dof1.velocity: Pelvaro sends displacement "
                              "targets only"},
      {"dof2.increment = 0.01", "frame.limits line 2: dof2.increment is set twice (first on "
                                "line 1)"},
      {"0.05", "frame.limits line 2: \"0.05\" is not key = value"},
  };
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes(path, "dof2.increment = 0.002\n" + c.line + "\n");
    SafetyLimits limits;
    const std::string error = SafetyLimits::Read(path, Variant::Pelvaro(), limits);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // rfind with position 0 can match at the very start and nowhere else, so this is a starts-with
    // test.
    EXPECT_EQ(error.rfind("frame.limits line 2: ", 0), 0u) << error;
    EXPECT_FALSE(limits.Active());
  }
}

// The limits follow the project: read when it opens, written when it is saved, under the name
// it is saved as; an unreadable file is kept for the operator to mend and refuses Start.
TEST(SafetyLimits, LimitsFollowTheProjectFile) {
  TempFolder folder;
  RecordingOperator op;
  ProjectModel model;
  ASSERT_TRUE(CreateProject(model, "frame", folder.Path().string()));
  // The DOF count comes before the limits because changing it later would drop the per-DOF ones.
  model.SetDofCount(2);
  model.SetIntegration({0, "CentralDifference", Vector()});
  WriteProjectFile(model, Variant::Pelvaro(), op);
  const std::string limitsPath = (folder.Path() / "frame" / "frame.limits").string();
  EXPECT_FALSE(std::filesystem::exists(limitsPath));

  model.limits.displacement.Set(2, 0.05);
  model.limits.exchangesPerStep = 40;
  WriteProjectFile(model, Variant::Pelvaro(), op);
  EXPECT_TRUE(op.messages.empty());

  // A second model is used so that the limits found in it can have come from nowhere but the file.
  ProjectModel opened;
  SelectProjectFile(opened, (folder.Path() / "frame" / "frame.crd").string());
  ASSERT_TRUE(ReadProjectFile(opened, Variant::Pelvaro(), op));
  EXPECT_EQ(opened.limits.displacement.At(2), 0.05);
  EXPECT_EQ(opened.limits.exchangesPerStep, 40);
  EXPECT_EQ(opened.limitsUnreadable, "");

  // A changed DOF count drops the per-DOF limits with the rest of the per-DOF data.
  opened.SetDofCount(3);
  EXPECT_EQ(opened.limits.displacement.At(2), kNone);
  // The exchange count belongs to the step and not to a DOF, so it outlives the resize.
  EXPECT_EQ(opened.limits.exchangesPerStep, 40);

  WriteBytes(limitsPath, "dof2.displacement = 0,05\n");
  ProjectModel damaged;
  SelectProjectFile(damaged, (folder.Path() / "frame" / "frame.crd").string());
  // A damaged limits file does not stop the project from opening. The read succeeds with no limits
  // active, and the error text is kept in limitsUnreadable as well as shown to the operator.
  ASSERT_TRUE(ReadProjectFile(damaged, Variant::Pelvaro(), op));
  EXPECT_FALSE(damaged.limits.Active());
  EXPECT_NE(damaged.limitsUnreadable.find("frame.limits line 1:"), std::string::npos);
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text.rfind(damaged.limitsUnreadable, 0), 0u);
  // Saving the project does not replace the operator's file with no limits.
  WriteProjectFile(damaged, Variant::Pelvaro(), op);
  EXPECT_EQ(ReadBytes(limitsPath), "dof2.displacement = 0,05\n");
}

}  // namespace
