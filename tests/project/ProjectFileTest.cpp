/*
 * Checks the reading and writing of project files against literal file texts. A text is written to
 * Example.crd in a temporary folder and read into a model, and the model is often written again to
 * compare the bytes, so reader and writer are held to one format. Malformed texts must end in a
 * FatalError with an exact message, or with an empty one. Other tests cover the ground-motion
 * record that a project names, and its copy GroundMotion.txt in the project folder. The fixture's
 * RecordingOperator keeps the messages shown along the way.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "numerics/FatalError.h"
#include "project/ProjectFile.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

// The reference project for Variant::Pelvaro, which many tests alter in one place. Reading it
// opens recordPath, so a test that reads needs a record there. In ET-2 the 2 after Connection is
// the point count: two points take the four numbers that follow, and the model keeps those four
// without the count.
std::string TwoDofProject(const std::string& recordPath) {
  return Crlf(R"(*Pelvaro
**Model
*ControlDOFs
2
*Mass
1;1000.000000
2;800.000000
*DampingType
Rayleigh
0.050000,0.050000
*ExternalloadsType
2
ET-1,Constants,10.000000
ET-2,Connection,2,0.000000,0.000000,5.000000,100.000000
*Externalloads
1;ET-1
2;ET-2
*GroundMotionFile
)" + recordPath +
              R"(
*GroundMotion
1;1
2;1
**Intergration
*IntergrationAlgorithm
Explicit,CentralDifference,
*Interval
0.010000
*Steps
1500
**Server
*Port
1630
**Sub
*SubNum
2
)");
}

// The reference project for Variant::Zivudideduz. It has no mass, damping or ground-motion
// keywords, and its second degree of freedom carries no load, which the file shows as "2;" with
// nothing after it.
const std::string kBoundaryProject = Crlf(R"(*Zivudideduz
**Model
*ControlDOFs
2
*ExternalloadsType
1
ET-1,FunctionSine,1.000000,2.000000,3.000000,4.000000
*Externalloads
1;ET-1
2;
**Intergration
*IntergrationAlgorithm
Implicit,Newmarkbeita,0.250000,0.500000
*Interval
0.010000
*Steps
100
**Server
*Port
1700
**Sub
*SubNum
1
)");

// Replaces the first occurrence only. It throws when from is absent, because an unchanged text
// would otherwise let a case run without the defect or variant it is meant to hold.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture lacks " + from);
  return text.replace(at, from.size(), to);
}

class ProjectFileTest : public ::testing::Test {
 protected:
  // The record must exist before a test reads TwoDofProject(recordPath). Its two values are the
  // ones the tests expect in groundMotion.
  ProjectFileTest() {
    model.SetProjectName("Example");
    model.SetProjectFolder(folder.Path().string());
    WriteBytes(recordPath, "0.1\n0.2\n");
  }

  // The reader and the writer are given no path: they find the file from the model's folder and
  // project name. This name must therefore match the "Example" set on the models here.
  std::string CrdPath() const { return folder / "Example.crd"; }

  // Reads text as the project file into a fresh model.
  ProjectModel Read(const std::string& text, const Variant& variant = Variant::Pelvaro()) {
    WriteBytes(CrdPath(), text);
    ProjectModel read;
    read.SetProjectName("Example");
    read.SetProjectFolder(folder.Path().string());
    // A false return means that the open was abandoned. That marks the test as failed but still
    // returns the partly filled model; a FatalError is not caught here and fails the test too.
    EXPECT_TRUE(ReadProjectFile(read, variant, op));
    return read;
  }

  // Returns the bytes the writer leaves in the project file. The file is created first because the
  // writer refuses to save into a missing one, and its old content must be gone from the result.
  std::string Written(const ProjectModel& source, const Variant& variant = Variant::Pelvaro()) {
    WriteBytes(CrdPath(), "old content");
    WriteProjectFile(source, variant, op);
    return ReadBytes(CrdPath());
  }

  // Returns the text of the FatalError that reading ends with. A silent end gives an empty string,
  // so a read that ends without an exception returns "<no error>" to keep the two apart.
  std::string ErrorText(const std::string& text, const Variant& variant = Variant::Pelvaro()) {
    WriteBytes(CrdPath(), text);
    ProjectModel read;
    read.SetProjectName("Example");
    read.SetProjectFolder(folder.Path().string());
    try {
      ReadProjectFile(read, variant, op);
    } catch (const FatalError& error) {
      return error.Text();
    }
    return "<no error>";
  }

  // Must stay declared before recordPath, whose initializer uses it: members are initialized in
  // the order of their declaration.
  TempFolder folder;
  std::string recordPath = folder / "quake.txt";
  ProjectModel model;
  RecordingOperator op;
};

TEST_F(ProjectFileTest, WritesTheTwoDofExampleByteForByte) {
  // The port is not set in this test, so the 1630 in the expected text is the model's own initial
  // value.
  model.SetDofCount(2);
  model.mass = Vector(std::vector<double>{1000.0, 800.0});
  model.dampingRatio1 = model.dampingRatio2 = 0.05;
  model.AddExloadsType({"ET-1", "Constants", Vector(std::vector<double>{10.0})});
  model.AddExloadsType({"ET-2", "Connection", Vector(std::vector<double>{0.0, 0.0, 5.0, 100.0})});
  model.SetExloadsAssignment({"ET-1", "ET-2"});
  // Nothing has to exist at this path, since saving copies the name into the file and does not
  // open the record.
  model.SetGroundMotionFile("D:\\records\\quake.txt");
  model.SetGroundMotion(Vector(std::vector<double>{0.0}));
  model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 1});
  model.groundMotionAssigned = 1;
  model.SetIntegration({0, "CentralDifference", Vector()});
  model.interval = 0.01;
  model.steps = 1500;
  model.InitSubRecords(2);

  EXPECT_EQ(Written(model), TwoDofProject("D:\\records\\quake.txt"));
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(ProjectFileTest, ReadingTheExampleFillsTheModelAndWritesTheSameBytes) {
  const std::string text = TwoDofProject(recordPath);
  ProjectModel read = Read(text);

  EXPECT_EQ(read.dofCount, 2);
  EXPECT_EQ(read.mass, Vector(std::vector<double>{1000.0, 800.0}));
  // Reading also builds the diagonal mass matrix from the two masses. Its indices start at 1,
  // while those of the mass vector start at 0.
  EXPECT_EQ(read.massMatrix(1, 1), 1000.0);
  EXPECT_EQ(read.massMatrix(2, 2), 800.0);
  EXPECT_EQ(read.massMatrix(1, 2), 0.0);
  ASSERT_EQ(read.exloadsTypeCount, 2);
  EXPECT_EQ(
      read.exloadsTypes[1],
      (ExternalLoad{"ET-2", "Connection", Vector(std::vector<double>{0.0, 0.0, 5.0, 100.0})}));
  EXPECT_EQ(read.exloadsAssignment, (std::vector<std::string>{"ET-1", "ET-2"}));
  EXPECT_EQ(read.groundMotion, Vector(std::vector<double>{0.1, 0.2}));
  EXPECT_EQ(read.groundMotionPoints, 2);
  EXPECT_EQ(read.integration, (IntegrationSetting{0, "CentralDifference", Vector()}));
  EXPECT_EQ(read.subRecords.size(), 2u);
  for (int flag :
       {read.massDefined, read.rayleighDefined, read.exloadsTypesDefined, read.exloadsAssigned,
        read.groundMotionLoaded, read.groundMotionAssigned, read.intergrationDefined})
    EXPECT_EQ(flag, 1);
  // Rayleigh ratios and a full damping matrix are alternatives, so a file with ratios leaves this
  // flag at 0. The Constants case of the next test shows the reverse.
  EXPECT_EQ(read.dampingDefined, 0);
  // Opening a project also writes the record's values into the project folder, one per line with
  // six decimals: 0.1 becomes 0.100000.
  EXPECT_EQ(ReadBytes(folder / "GroundMotion.txt"), "0.100000\n0.200000\n");

  EXPECT_EQ(Written(read), text);
}

// Each case swaps one passage of the reference project, checks what the model then holds, and
// requires the same bytes after saving. The commas count: a damping row ends with one after its
// last value, while algorithm parameters have none after the last.
TEST_F(ProjectFileTest, AlgorithmAndDampingVariantsRoundTrip) {
  struct Case {
    const char* from;
    const char* to;
    std::function<void(const ProjectModel&)> check;
  };
  const Case cases[] = {
      {"Rayleigh\r\n0.050000,0.050000\r\n",
       "Constants\r\n*Damping\r\n500.000000,0.000000,\r\n0.000000,500.000000,\r\n",
       [](const ProjectModel& m) {
         EXPECT_EQ(m.dampingType, 1);
         EXPECT_EQ(m.damping(1, 1), 500.0);
         EXPECT_EQ(m.damping(2, 1), 0.0);
         EXPECT_EQ(m.damping(2, 2), 500.0);
         EXPECT_EQ(m.dampingDefined, 1);
         EXPECT_EQ(m.rayleighDefined, 0);
       }},
      {"Explicit,CentralDifference,", "Implicit,Newmarkbeita,0.250000,0.500000",
       [](const ProjectModel& m) {
         EXPECT_EQ(m.integration,
                   (IntegrationSetting{1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})}));
       }},
      {"Explicit,CentralDifference,", "Explicit,ExplicitNewmark,0.500000",
       [](const ProjectModel& m) {
         EXPECT_EQ(m.integration,
                   (IntegrationSetting{0, "ExplicitNewmark", Vector(std::vector<double>{0.5})}));
       }},
      {"Explicit,CentralDifference,", "Explicit,AlphaOS,-0.050000",
       [](const ProjectModel& m) {
         EXPECT_EQ(m.integration,
                   (IntegrationSetting{0, "AlphaOS", Vector(std::vector<double>{-0.05})}));
       }},
      // No parameter: a single comma, as for CentralDifference.
      {"Explicit,CentralDifference,", "Explicit,ChenRicles,",
       [](const ProjectModel& m) {
         EXPECT_EQ(m.integration, (IntegrationSetting{0, "ChenRicles", Vector()}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::string text = Replaced(TwoDofProject(recordPath), c.from, c.to);
    const ProjectModel read = Read(text);
    c.check(read);
    EXPECT_EQ(Written(read), text);
  }
}

// Mass and ground motion are filled in on purpose: the expected text lacks them, which shows that
// the variant and not the state of the model decides that they are left out.
TEST_F(ProjectFileTest, BoundaryProjectOmitsMassDampingAndGroundMotion) {
  model.SetDofCount(2);
  model.mass = Vector(std::vector<double>{5.0, 6.0});
  model.massDefined = 1;
  model.SetGroundMotionFile(recordPath);
  model.SetGroundMotion(Vector(std::vector<double>{1.0}));
  model.groundMotionAssigned = 1;
  model.AddExloadsType({"ET-1", "FunctionSine", Vector(std::vector<double>{1, 2, 3, 4})});
  // The empty name stands for no load on the second degree of freedom and is written as "2;".
  model.SetExloadsAssignment({"ET-1", ""});
  model.SetIntegration({1, "Newmarkbeita", Vector(std::vector<double>{0.25, 0.5})});
  model.interval = 0.01;
  model.steps = 100;
  model.port = 1700;
  model.InitSubRecords(1);
  EXPECT_EQ(Written(model, Variant::Zivudideduz()), kBoundaryProject);

  const ProjectModel read = Read(kBoundaryProject, Variant::Zivudideduz());
  EXPECT_EQ(read.port, 1700);
  EXPECT_EQ(Written(read, Variant::Zivudideduz()), kBoundaryProject);
}

TEST_F(ProjectFileTest, LineFeedOnlyFileReadsLikeCrLf) {
  // The carriage returns are dropped for reading only. Saving the model must bring them back, so
  // the comparison is with the unmodified text.
  std::string lf = TwoDofProject(recordPath);
  std::erase(lf, '\r');
  EXPECT_EQ(Written(Read(lf)), TwoDofProject(recordPath));
}

TEST_F(ProjectFileTest, NamesAndPathsOutsideAsciiPassUnchanged) {
  const std::string record = folder / "地震-α.txt";
  WriteBytes(record, "1.0\n");
  // Only the first ET-1, the one in the definition, is renamed. The assignment line still says
  // ET-1, so the round trip also needs a reader that keeps an assigned name without a matching
  // definition.
  const std::string text =
      Replaced(Replaced(TwoDofProject(recordPath), recordPath, record), "ET-1", "Ω-载荷");
  const ProjectModel read = Read(text);
  EXPECT_EQ(read.exloadsTypes[0].name, "Ω-载荷");
  EXPECT_EQ(read.groundMotionFile, record);
  EXPECT_EQ(Written(read), text);
}

TEST_F(ProjectFileTest, MoreThanTenDefinitionsAreKept) {
  // The text starts with the count line, since the count and the definitions are replaced
  // together. Load q holds the value q, so the entry at index 11 must hold 12.
  std::string definitions = "12\r\n";
  for (int q = 1; q <= 12; ++q)
    definitions += "L" + std::to_string(q) + ",Constants," + std::to_string(q) + ".000000\r\n";
  const std::string text = Replaced(TwoDofProject(recordPath),
                                    "2\r\nET-1,Constants,10.000000\r\nET-2,Connection,2,0.000000,0."
                                    "000000,5.000000,100.000000\r\n",
                                    definitions);
  const ProjectModel read = Read(text);
  ASSERT_EQ(read.exloadsTypeCount, 12);
  EXPECT_EQ(read.exloadsTypes[11].values, Vector(std::vector<double>{12.0}));
  EXPECT_EQ(Written(read), text);
}

// The fixture has written the record but no Example.crd. Saving reports this through the operator
// and returns normally, unlike the errors of reading, which are thrown.
TEST_F(ProjectFileTest, SavingIntoAMissingFileTellsTheOperatorAndCreatesNothing) {
  WriteProjectFile(model, Variant::Pelvaro(), op);
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Failed: the crd file is deleted.  Please create a new project");
  EXPECT_FALSE(std::filesystem::exists(CrdPath()));
}

// Many cases are a good file with one defect. The first keyword must match exactly: a trailing
// blank, a lower-case letter or the other variant's keyword all count as not found. Reading
// finishes at *SubNum, so a file cut off before it fails on that keyword even when what precedes
// it is valid. Damping rows are counted against the degrees of freedom: with two of them,
// "500.000000," is one value short in row 1.
TEST_F(ProjectFileTest, BadFilesEndWithTheirMessage) {
  const std::string good = TwoDofProject(recordPath);
  struct Case {
    std::string text;
    Variant variant;
    const char* message;
  };
  const Case cases[] = {
      {"", Variant::Pelvaro(), "Error: Cannot find *Pelvaro"},
      {Replaced(good, "*Pelvaro\r\n", "*Pelvaro \r\n"), Variant::Pelvaro(),
       "Error: Cannot find *Pelvaro"},
      {Replaced(good, "*Pelvaro", "*pelvaro"), Variant::Pelvaro(), "Error: Cannot find *Pelvaro"},
      {kBoundaryProject, Variant::Pelvaro(), "Error: Cannot find *Pelvaro"},
      {good, Variant::Zivudideduz(), "Error: Cannot find *Zivudideduz"},
      {Replaced(good, "Rayleigh", "Viscous"), Variant::Pelvaro(),
       "Error: Damping, the input type does not exist"},
      {Replaced(good, "Connection,2,0.000000,0.000000,", "Connection,1,"), Variant::Pelvaro(),
       "Error: External load force, Connection, npoint<2"},
      {Replaced(good, "ET-1,Constants", "ET-1,Constant"), Variant::Pelvaro(),
       "Error: External load force, the input type does not exist"},
      {Replaced(good, "CentralDifference,", "HHT,0.100000"), Variant::Pelvaro(),
       "Error: Intergration Algorithm, the input type does not exist"},
      // The boundary coordinator iterates on its boundary and knows no algorithm of one target
      // per step.
      {Replaced(kBoundaryProject, "Implicit,Newmarkbeita,0.250000,0.500000",
                "Explicit,AlphaOS,-0.050000"),
       Variant::Zivudideduz(), "Error: Intergration Algorithm, the input type does not exist"},
      {Replaced(kBoundaryProject, "Implicit,Newmarkbeita,0.250000,0.500000",
                "Explicit,ChenRicles,"),
       Variant::Zivudideduz(), "Error: Intergration Algorithm, the input type does not exist"},
      // An algorithm never chosen is saved as "Explicit,": its name runs to the end of the file.
      {Replaced(good, "CentralDifference,", ""), Variant::Pelvaro(),
       "Error: Intergration Algorithm, the input type does not exist"},
      {good.substr(0, good.find("**Sub")), Variant::Pelvaro(), "Error: Cannot find *SubNum"},
      {"*Pelvaro\r\n*ControlDOFs\r\n1\r\n*Mass\r\n", Variant::Pelvaro(),
       "Error: Cannot find *SubNum"},
      // A damping row cut short would take the keywords after it as its values.
      {Replaced(good, "Rayleigh\r\n0.050000,0.050000",
                "Constants\r\n*Damping\r\n500.000000,\r\n0.000000,500.000000,"),
       Variant::Pelvaro(), "Error: Damping, row 1 holds fewer than 2 values"},
      {"*Pelvaro\r\n*ControlDOFs\r\n2\r\n*DampingType\r\nConstants\r\n*Damping\r\n1,2,\r\n",
       Variant::Pelvaro(), "Error: Damping, row 2 holds fewer than 2 values"},
      // A huge count at the end of the file ends at once instead of looping.
      {"*Pelvaro\r\n*ExternalloadsType\r\n2000000000\r\n", Variant::Pelvaro(),
       "Error: External load force, the input type does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    EXPECT_EQ(ErrorText(c.text, c.variant), c.message);
  }
}

TEST_F(ProjectFileTest, MissingProjectFileIsRefusedLikeAnEmptyOne) {
  ProjectModel absent;
  absent.SetProjectName("Absent");
  absent.SetProjectFolder(folder.Path().string());
  try {
    ReadProjectFile(absent, Variant::Pelvaro(), op);
    // Reached when the reader returns at all, whether with true or false: a missing file must
    // throw.
    FAIL() << "read a missing file";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Text(), "Error: Cannot find *Pelvaro");
  }
}

// Each text must end in a FatalError without text. The first three break the expected order of
// lines: Constants without *Damping after it, a foreign line between the load definitions and
// *Externalloads, and a count of 0 followed by *GroundMotion instead. The fourth names a kind of
// algorithm that is neither Explicit nor Implicit.
TEST_F(ProjectFileTest, SilentEnds) {
  const std::string good = TwoDofProject(recordPath);
  const std::string cases[] = {
      Replaced(good, "Rayleigh\r\n0.050000,0.050000", "Constants\r\n500.000000,0.000000,"),
      Replaced(good, "*Externalloads\r\n", "**Loads\r\n*Externalloads\r\n"),
      Replaced(good,
               "2\r\nET-1,Constants,10.000000\r\n"
               "ET-2,Connection,2,0.000000,0.000000,5.000000,100.000000\r\n*Externalloads",
               "0\r\n*GroundMotion"),
      Replaced(good, "Explicit,", "Semi-Implicit,"),
      // A definition cut off at the end of the file lacks its "*Externalloads".
      "*Pelvaro\r\n*ExternalloadsType\r\n1\r\nP,Connection,2000000000,1.0,",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 200));
    EXPECT_EQ(ErrorText(text), "");
  }
}

TEST_F(ProjectFileTest, FieldsAreReadAsTheFileHoldsThem) {
  const std::string text =
      Replaced(Replaced(TwoDofProject(recordPath), "1;1000.000000", "7;1000.000000"),
               "0.050000,0.050000", "0.0000001,0.05");
  const ProjectModel read = Read(text);
  EXPECT_EQ(read.mass[0], 1000.0);  // the index before the semicolon is ignored
  EXPECT_EQ(read.dampingRatio1, 0.0000001);

  // Six decimals: the tiny ratio is saved as zero and reads back as zero.
  const ProjectModel again = Read(Written(read));
  EXPECT_EQ(again.dampingRatio1, 0.0);
  EXPECT_EQ(again.mass[0], 1000.0);
}

TEST_F(ProjectFileTest, ReadingStopsAtTheSubstructureCount) {
  // After the complete project come a second port and a whole second project with 7 steps. If
  // reading went on past the value of *SubNum, these would overwrite 1630 and 1500.
  const std::string text = TwoDofProject(recordPath) + Crlf("*Port\n999\n") +
                           Replaced(TwoDofProject(recordPath), "1500", "7");
  const ProjectModel read = Read(text);
  EXPECT_EQ(read.port, 1630);
  EXPECT_EQ(read.steps, 1500);
}

TEST_F(ProjectFileTest, DofLinesBeforeTheDofCountAreNotRead) {
  // *GroundMotion comes while the count is still 0, so no lines are taken for it and the vector
  // stays empty, yet the flag is set. The line "1;1" is then passed over, and the later keywords
  // are still found.
  const ProjectModel read =
      Read(Crlf("*Pelvaro\n*GroundMotion\n1;1\n*ControlDOFs\n1\n*SubNum\n3\n"));
  EXPECT_EQ(read.groundMotionAssigned, 1);
  EXPECT_EQ(read.groundMotionDOFs.Size(), 0);
  EXPECT_EQ(read.dofCount, 1);
  EXPECT_EQ(read.subCount, 3);
}

// A record that cannot be read is no FatalError: the operator gets a message with its path and the
// reader returns false. The model is then half filled, because values go into it as the file is
// read: the loads before the record have arrived, while the steps after it keep the 42 set here. A
// caller must not use such a model as a loaded project.
TEST_F(ProjectFileTest, UnreadableRecordAbandonsTheOpen) {
  std::filesystem::remove(recordPath);
  WriteBytes(CrdPath(), TwoDofProject(recordPath));
  model.steps = 42;
  EXPECT_FALSE(ReadProjectFile(model, Variant::Pelvaro(), op));
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_NE(op.messages[0].text.find(recordPath), std::string::npos);
  EXPECT_EQ(model.groundMotionLoaded, 0);
  EXPECT_EQ(model.exloadsAssigned, 1);  // read before the record
  EXPECT_EQ(model.steps, 42);           // never reached
}

// Each line gives one value, read from the number at its start. In the second case "abc" and the
// blank line give 0, "1.5 m" gives 1.5, leading blanks and the carriage return do not matter, and
// the final 3 counts without a line end. A line end after the last value adds no further one. An
// empty record is a success with no values and an empty copy.
TEST_F(ProjectFileTest, GroundMotionRecordValuesAndCopy) {
  struct Case {
    std::string record;
    std::vector<double> values;
    std::string copy;
  };
  const Case cases[] = {
      {"0.0\n0.5\n-0.25\n", {0.0, 0.5, -0.25}, "0.000000\n0.500000\n-0.250000\n"},
      {"abc\n1.5 m\n\n\t 2.5\r\n3",
       {0.0, 1.5, 0.0, 2.5, 3.0},
       "0.000000\n1.500000\n0.000000\n2.500000\n3.000000\n"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    WriteBytes(recordPath, c.record);
    const std::optional<Vector> values =
        ReadGroundMotionRecord(recordPath, folder.Path().string(), op);
    // Stops the test before the optional is dereferenced. An empty record must still give a value,
    // namely an empty vector.
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(*values, Vector(c.values));
    EXPECT_EQ(ReadBytes(folder / "GroundMotion.txt"), c.copy);
  }
  EXPECT_TRUE(op.messages.empty());
}

TEST_F(ProjectFileTest, MissingRecordIsReportedAndGivesNothing) {
  const std::string missing = folder / "none.txt";
  EXPECT_FALSE(ReadGroundMotionRecord(missing, folder.Path().string(), op).has_value());
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_NE(op.messages[0].text.find(missing), std::string::npos);
  // A failed read must not leave a copy that could pass for the record of this project.
  EXPECT_FALSE(std::filesystem::exists(folder / "GroundMotion.txt"));
}

// A device or a folder never ends as a record does: refused before it is read.
TEST_F(ProjectFileTest, ARecordThatIsNoRegularFileIsRefused) {
  // /dev/zero can be opened and delivers bytes without end, so reading it line by line would not
  // finish.
  for (const std::string& path : {std::string("/dev/zero"), folder.Path().string()}) {
    SCOPED_TRACE(path);
    // The operator is shared by both rounds, so the count of one message below holds only if the
    // list starts empty.
    op.messages.clear();
    EXPECT_FALSE(ReadGroundMotionRecord(path, folder.Path().string(), op).has_value());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text,
              path + "\nNot a regular file: a ground-motion record is read from a file");
    EXPECT_FALSE(std::filesystem::exists(folder / "GroundMotion.txt"));
  }
}

}  // namespace
