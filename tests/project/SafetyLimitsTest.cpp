#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ProjectSession.h"
#include "project/SafetyLimits.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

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
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), 3, 2, limits), "");
  EXPECT_EQ(limits.displacement.At(2), 0.05);
  EXPECT_EQ(limits.displacement.At(1), kNone);  // empty value: no limit
  EXPECT_EQ(limits.increment.At(2), 0.002);
  EXPECT_EQ(limits.velocity.At(3), 0.4);
  EXPECT_EQ(limits.acceleration.At(1), 9.81);
  EXPECT_EQ(limits.Force(2, 3), 25000.0);
  EXPECT_EQ(limits.Force(1, 3), kNone);
  EXPECT_EQ(limits.exchangesPerStep, 50);
  EXPECT_EQ(limits.Tolerance(), 0.015);
  EXPECT_TRUE(limits.Active());

  // Written in a fixed order, every value exactly as it was read.
  ASSERT_EQ(SafetyLimits::Write(path, "frame", limits), "");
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
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), 3, 2, again), "");
  EXPECT_EQ(again.displacement.At(2), 0.05);
  EXPECT_EQ(again.Force(2, 3), 25000.0);

  // A value %.15g cannot give back keeps all its digits.
  limits.displacement.Set(2, 0.1 + 0.2);
  ASSERT_EQ(SafetyLimits::Write(path, "frame", limits), "");
  ASSERT_EQ(SafetyLimits::Read(path, Variant::Zivudideduz(), 3, 2, again), "");
  EXPECT_EQ(again.displacement.At(2), 0.1 + 0.2);
}

TEST(SafetyLimits, NoFileMeansNoLimitsAndTheSpecifiedTolerance) {
  TempFolder folder;
  SafetyLimits limits;
  limits.displacement.Set(1, 1.0);
  ASSERT_EQ(SafetyLimits::Read(folder / "frame.limits", Variant::Pelvaro(), 2, 1, limits), "");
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
  struct Case {
    std::string line;
    std::string error;
  };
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
      {"dof1.velocity = 0.3",
       "frame.limits line 2: dof1.velocity: Pelvaro sends displacement "
       "targets only"},
      {"dof2.increment = 0.01",
       "frame.limits line 2: dof2.increment is set twice (first on "
       "line 1)"},
      {"0.05", "frame.limits line 2: \"0.05\" is not key = value"},
      // The reader's other forms of a number, and a number with more after it.
      {"dof1.displacement = 0x1p3", "must be a positive number, not \"0x1p3\""},
      {"dof1.increment = 0X.8", "must be a positive number"},
      {"dof1.displacement = 12abc", "must be a positive number, not \"12abc\""},
      {"dof1.displacement = 1e3x", "must be a positive number, not \"1e3x\""},
      {"dof1.displacement = 1e", "must be a positive number"},
      {std::string("dof1.displacement = 12\0abc", 27), "must be a positive number"},
      {"step.tolerance = 0x1p-20", "step.tolerance must be a positive number"},
      {"step.exchanges = 0x10", "step.exchanges must be a whole number of at least 1"},
      {"step.exchanges = 12abc", "step.exchanges must be a whole number of at least 1"},
      {std::string("step.exchanges = 12\0", 20), "step.exchanges must be a whole number"},
      // The project has two DOFs and two substructures: a limit beyond them protects nothing.
      {"dof3.displacement = 0.05",
       "frame.limits line 2: unknown setting \"dof3.displacement\": the project has 2 DOF(s)"},
      {"dof3.increment = 0.01", "unknown setting \"dof3.increment\": the project has 2 DOF(s)"},
      {"sub3.dof1.force = 10",
       "unknown setting \"sub3.dof1.force\": the project has 2 substructure(s)"},
      {"sub1.dof3.force = 10", "unknown setting \"sub1.dof3.force\": the project has 2 DOF(s)"},
      {"dof3.displacement =", "unknown setting \"dof3.displacement\""},
  };
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBytes(path, "dof2.increment = 0.002\n" + c.line + "\n");
    SafetyLimits limits;
    const std::string error = SafetyLimits::Read(path, Variant::Pelvaro(), 2, 2, limits);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(error.rfind("frame.limits line 2: ", 0), 0u) << error;
    EXPECT_FALSE(limits.Active());
  }
}

// Decimal numbers in every way an operator writes them, also in a file an editor began with a
// byte-order mark.
TEST(SafetyLimits, DecimalValuesAreReadInEveryWrittenForm) {
  struct Case {
    std::string text;
    double limit;
  };
  const Case cases[] = {
      {"dof1.displacement = 0.05\n", 0.05},
      {"\xEF\xBB\xBF"
       "dof1.displacement = 0.05\r\n",
       0.05},
      {"\xEF\xBB\xBF# lab notes\ndof1.displacement = .5\n", 0.5},
      {"dof1.displacement = 5.\n", 5.0},
      {"dof1.displacement = +2e-3\n", 0.002},
      {"dof1.displacement = 1E2\n", 100.0},
  };
  TempFolder folder;
  const std::string path = folder / "frame.limits";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(path, c.text + "step.exchanges = +40\n");
    SafetyLimits limits;
    ASSERT_EQ(SafetyLimits::Read(path, Variant::Pelvaro(), 1, 1, limits), "");
    EXPECT_EQ(limits.displacement.At(1), c.limit);
    EXPECT_EQ(limits.exchangesPerStep, 40);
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
