/*
 * Drives the stiffness dialogs through their widgets and checks what they leave in the project
 * model, the message log and the project folder. Each test builds a Project and hands its parts to
 * a dialog, then types into cells and clicks buttons found by object name. A successful evaluation
 * save or file read stores the pattern table and its count in the model and writes the parameter
 * file, while a refusal or cancel must leave all of these untouched. Grid cells count from 0 and
 * model matrices from 1, so Cell(0, 1) shows entry (1, 2).
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogTestSupport.h"
#include "ScriptedFileChooser.h"
#include "project/ProjectModel.h"
#include "project/Variant.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CInitialKDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/CStiffnessDlg.h"
#include "ui/FieldGrid.h"

namespace {

// Opens in binary so that line endings are compared byte for byte. A file that can't be opened
// yields an empty string, so tests that need a file to be absent ask std::filesystem::exists
// instead.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A project of n DOFs in a fresh folder.
struct Project {
  // The members are already constructed when this body runs, so the temporary folder exists before
  // its path goes into the model.
  explicit Project(int n) {
    model.SetDofCount(n);
    model.projectFolder = folder.path().toStdString();
  }
  std::filesystem::path File(const char* name) const {
    return std::filesystem::path(model.projectFolder) / name;
  }
  // Declared first and so destroyed last; its destructor deletes the directory with all that a
  // test wrote there. Tests declare their dialogs after the Project, so a dialog goes before the
  // model it works on.
  QTemporaryDir folder;
  ProjectModel model;
  RecordingOperator op;
  ScriptedFileChooser chooser;
};

TEST(StiffnessDialog, ShowsTheInitialStiffnessOnlyOnceAvailable) {
  Project p(2);
  p.model.initialStiffness(1, 2) = -50.0;
  {
    // The matrix already holds -50 here, but the availability flag is unset, so the cells must be
    // blank rather than show the number.
    CStiffnessDlg before(p.model);
    EXPECT_EQ(before.windowTitle(), "Initial Stiffness");
    FieldGrid* grid = before.Grid();
    EXPECT_EQ(grid->Corner()->text(), "Element");
    EXPECT_EQ(grid->ColumnHeader(1)->text(), "2");
    EXPECT_EQ(grid->RowHeader(1)->text(), "2");
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(grid->Cell(r, c)->text().isEmpty());
        EXPECT_TRUE(grid->Cell(r, c)->isReadOnly());
      }
  }
  p.model.stiffnessAvailable = 1;
  CStiffnessDlg after(p.model);
  EXPECT_EQ(after.Grid()->Cell(0, 1)->text(), "-50.000000");
  // An available zero is printed in full, which tells it apart from the blank cell of a stiffness
  // that is not yet available.
  EXPECT_EQ(after.Grid()->Cell(1, 1)->text(), "0.000000");
  Child<QPushButton>(after, "okButton")->click();
  EXPECT_EQ(after.result(), QDialog::Accepted);
}

TEST(SEEvalDialog, StepsRebuildsThePatternGrid) {
  Project p(3);
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  auto* steps = Child<QLineEdit>(dialog, "stepsField");
  EXPECT_EQ(steps->text(), "0");
  // With no patterns the grid has no columns either, even though the project has three DOFs.
  EXPECT_EQ(dialog.Grid()->Rows(), 0);
  EXPECT_EQ(dialog.Grid()->Columns(), 0);
  EXPECT_EQ(dialog.Grid()->Corner()->text(), "NO./DOF");

  // Setting the text alone rebuilds the grid, without Enter or a loss of focus: 2 patterns by 3
  // DOFs. Headers are numbered from 1, so column index 2 reads "3".
  steps->setText("2");
  EXPECT_EQ(dialog.Grid()->Rows(), 2);
  EXPECT_EQ(dialog.Grid()->Columns(), 3);
  EXPECT_EQ(dialog.Grid()->ColumnHeader(2)->text(), "3");
  EXPECT_EQ(dialog.Grid()->RowHeader(1)->text(), "2");
  EXPECT_FALSE(dialog.Grid()->Cell(1, 2)->isReadOnly());
  // This value is here to be lost: the rebuild after the refused text below must leave the cell
  // empty.
  dialog.Grid()->Cell(0, 0)->setText("5");

  // Text that is not an integer is refused; the grid is rebuilt, empty, for the count held before.
  steps->setText("2x");
  ASSERT_EQ(p.op.messages.size(), 1u);
  EXPECT_EQ(p.op.messages[0].text, "Please enter an integer.");
  EXPECT_EQ(dialog.Grid()->Rows(), 2);
  EXPECT_TRUE(dialog.Grid()->Cell(0, 0)->text().isEmpty());
  // No event loop runs in this test, so a replaced grid that was only scheduled for deletion would
  // still be found as a second child.
  EXPECT_EQ(dialog.findChildren<FieldGrid*>().size(), 1);

  // A negative number is an integer, so it replaces the held count of 2, and the grid ends up with
  // no rows.
  steps->setText("-1");
  EXPECT_EQ(dialog.Grid()->Rows(), 0);
}

TEST(SEEvalDialog, DefaultPatternsAreSavedAndStartTheParameterFile) {
  Project p(3);
  // The temporary stream closes at the end of this statement, so the old text is on disk before
  // the dialog opens. The comparison of the whole file at the end shows that saving replaces it
  // instead of appending.
  std::ofstream(p.File("StructualParameterss.txt")) << "InitK Step-1:\nold\n";
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  Child<QPushButton>(dialog, "defaultButton")->click();
  EXPECT_EQ(Child<QLineEdit>(dialog, "stepsField")->text(), "6");
  ASSERT_EQ(dialog.Grid()->Rows(), 6);
  EXPECT_EQ(dialog.Grid()->Cell(0, 0)->text(), "100.000000");
  EXPECT_EQ(dialog.Grid()->Cell(5, 2)->text(), "600.000000");
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  EXPECT_EQ(p.model.patternCount, 6);
  ASSERT_EQ(p.model.sePatterns.Rows(), 6);
  ASSERT_EQ(p.model.sePatterns.Cols(), 3);
  // Default pattern r is 100 * r on every DOF, so row 6 holds 600 three times. These values
  // survive the six-decimal cell text exactly, which allows plain equality.
  for (int r = 1; r <= 6; ++r)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(p.model.sePatterns(r, i), 100.0 * r);
  EXPECT_EQ(ReadFile(p.File("StructualParameterss.txt")), "SE Steps:6\n");
}

TEST(SEEvalDialog, TheOpenDialogGrowsToShowTheNewTable) {
  Project p(2);
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  dialog.show();
  QCoreApplication::processEvents();
  Child<QPushButton>(dialog, "defaultButton")->click();
  QCoreApplication::processEvents();
  // visibleRegion() is empty for a widget that is hidden or clipped away, so each of the six rows
  // must really be on screen. The events processed after the click let the new layout take effect
  // first.
  for (int r = 0; r < 6; ++r)
    EXPECT_FALSE(dialog.Grid()->Cell(r, 1)->visibleRegion().isEmpty()) << "pattern " << r + 1;
}

TEST(SEEvalDialog, SaveReadsTypedCellsAndRefusesAZeroDisplacement) {
  Project p(2);
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  // Shown so that isVisible() can later tell a dialog that stayed open from one that closed.
  dialog.show();
  Child<QLineEdit>(dialog, "stepsField")->setText("2");
  dialog.Grid()->Cell(0, 0)->setText("1.5");
  dialog.Grid()->Cell(0, 1)->setText("-1");
  // Only the leading number counts, so this cell is stored as 2.5. Cell(1, 0) is left empty on
  // purpose and is reported as pattern 2, DOF 1.
  dialog.Grid()->Cell(1, 1)->setText("2.5mm");
  // An empty cell is 0, which measures nothing: nothing is stored, the dialog stays open.
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(p.op.messages.size(), 1u);
  EXPECT_EQ(p.op.messages[0].text,
            "pattern 2, DOF 1 is 0: a zero displacement measures no stiffness");
  // Pattern 1 was valid, so a count of 0 shows that the whole table is checked before any of it is
  // stored.
  EXPECT_EQ(p.model.patternCount, 0);
  EXPECT_FALSE(std::filesystem::exists(p.File("StructualParameterss.txt")));

  // The refusal kept the typed cells, so filling the one gap is enough for the second save.
  dialog.Grid()->Cell(1, 0)->setText("3");
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  Matrix expected(2, 2);
  expected(1, 1) = 1.5;
  expected(1, 2) = -1.0;
  expected(2, 1) = 3.0;
  expected(2, 2) = 2.5;
  EXPECT_EQ(p.model.sePatterns, expected);
  EXPECT_EQ(p.model.patternCount, 2);
  EXPECT_EQ(ReadFile(p.File("StructualParameterss.txt")), "SE Steps:2\n");
}

TEST(SEEvalDialog, ReadFileTakesOnePatternPerLine) {
  Project p(2);
  const std::filesystem::path patterns = p.File("patterns.dat");
  std::ofstream(patterns) << "10\n20\n30\n40";
  p.chooser.answers.push_back(patterns.string());
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  Child<QPushButton>(dialog, "readFileButton")->click();
  // Reading a file accepts the dialog by itself, with no click on Save.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  ASSERT_EQ(p.chooser.requests.size(), 1u);
  EXPECT_EQ(p.chooser.requests[0].filters,
            (std::vector<std::string>{"TXT (*.txt)", "DATA (*.dat)", "All Files (*)"}));
  ASSERT_EQ(p.op.messages.size(), 1u);
  EXPECT_EQ(p.op.messages[0].text, "SEStep = 4");
  EXPECT_EQ(p.model.patternCount, 4);
  ASSERT_EQ(p.model.sePatterns.Rows(), 4);
  ASSERT_EQ(p.model.sePatterns.Cols(), 2);
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(p.model.sePatterns(r, 1), 10.0 * r);
    EXPECT_EQ(p.model.sePatterns(r, 2), 10.0 * r);
  }
  EXPECT_EQ(ReadFile(p.File("StructualParameterss.txt")), "SE Steps:4\n");
  EXPECT_EQ(ReadFile(p.File("ApplyDis.txt")), "10.000000\n20.000000\n30.000000\n40.000000\n");
}

TEST(SEEvalDialog, ReadFileCancelledOrFailingKeepsTheDialogOpen) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // The blank line counts as a pattern of 0 rather than being skipped, so it is named as pattern
  // 2. 1e999 exceeds the range of a double and becomes infinity, which has its own refusal.
  const Case cases[] = {
      {"a zero line", "10\n\n30\n", "pattern 2 is 0: a zero displacement measures no stiffness"},
      {"empty", "", "no displacement patterns: an evaluation needs at least one"},
      {"infinite", "10\n1e999\n", "pattern 2 is inf: a displacement must be a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh project per case keeps the message count at one and the folder free of files from
    // the case before.
    Project p(2);
    std::ofstream(p.File("patterns.txt")) << c.text;
    p.chooser.answers.push_back(p.File("patterns.txt").string());
    CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
    dialog.show();
    Child<QPushButton>(dialog, "readFileButton")->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(p.op.messages.size(), 1u);
    EXPECT_EQ(p.op.messages[0].text, c.message);
    EXPECT_EQ(p.op.messages[0].icon, Operator::Icon::Warning);
    EXPECT_EQ(p.model.patternCount, 0);
    // Two of the cases begin with a valid 10, so the absence of both files shows that nothing is
    // written until the whole input has passed.
    EXPECT_FALSE(std::filesystem::exists(p.File("StructualParameterss.txt")));
    EXPECT_FALSE(std::filesystem::exists(p.File("ApplyDis.txt")));
  }

  // One dialog serves both clicks: the first answer is a cancelled chooser, which must pass
  // without a message, and the second names a file that was never created.
  Project p(2);
  p.chooser.answers.push_back(std::nullopt);
  p.chooser.answers.push_back(p.File("missing.txt").string());
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  dialog.show();
  auto* readFile = Child<QPushButton>(dialog, "readFileButton");
  readFile->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_TRUE(p.op.messages.empty());

  readFile->click();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(p.op.messages.size(), 1u);
  // Only the file name is looked for, since the temporary folder in its path changes from run to
  // run.
  EXPECT_NE(p.op.messages[0].text.find("missing.txt"), std::string::npos);
  EXPECT_EQ(p.model.patternCount, 0);
  EXPECT_FALSE(std::filesystem::exists(p.File("StructualParameterss.txt")));
  EXPECT_FALSE(std::filesystem::exists(p.File("ApplyDis.txt")));
}

TEST(SEEvalDialog, CancelStoresNothing) {
  Project p(1);
  CSEvalDlg dialog(p.model, Variant::Pelvaro(), p.op, p.chooser);
  // Fills the table first, so that Cancel has something to discard.
  Child<QPushButton>(dialog, "defaultButton")->click();
  Child<QPushButton>(dialog, "cancelButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(p.model.patternCount, 0);
  EXPECT_FALSE(std::filesystem::exists(p.File("StructualParameterss.txt")));
}

TEST(SEEvalDialog, TheBoundaryCoordinatorHasNoDefaultOrReadFile) {
  Project p(2);
  CSEvalDlg dialog(p.model, Variant::Zivudideduz(), p.op, p.chooser);
  // findChild returns null for a missing button, which is the expected result here; typing the
  // table remains the way to enter patterns.
  EXPECT_EQ(dialog.findChild<QPushButton*>("defaultButton"), nullptr);
  EXPECT_EQ(dialog.findChild<QPushButton*>("readFileButton"), nullptr);
  Child<QLineEdit>(dialog, "stepsField")->setText("1");
  dialog.Grid()->Cell(0, 0)->setText("0.25");
  dialog.Grid()->Cell(0, 1)->setText("0.5");
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(p.model.patternCount, 1);
  EXPECT_EQ(p.model.sePatterns(1, 2), 0.5);
}

TEST(InitialKDialog, ShowsKeqOnceDefinedAndSavesTheCells) {
  Project p(1);
  {
    CInitialKDlg before(p.model, p.op);
    EXPECT_EQ(before.windowTitle(), "Initial K for Iteration");
    EXPECT_EQ(before.Grid()->Corner()->text(), "Node");
    EXPECT_TRUE(before.Grid()->Cell(0, 0)->text().isEmpty());
  }
  p.model.equivalentStiffness(1, 1) = 200.0;
  p.model.equivalentStiffnessDefined = 1;
  CInitialKDlg dialog(p.model, p.op);
  EXPECT_EQ(dialog.Grid()->Cell(0, 0)->text(), "200.000000");
  // The leading space and the trailing letters are ignored, so 150 replaces the 200 shown before.
  dialog.Grid()->Cell(0, 0)->setText(" 150abc");
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(p.model.equivalentStiffness, Matrix(1, 1, 150.0));
}

TEST(InitialKDialog, SaveDefinesKeqAndDismissStoresNothing) {
  Project p(2);
  {
    CInitialKDlg dismissed(p.model, p.op);
    dismissed.Grid()->Cell(0, 0)->setText("5");
    Child<QPushButton>(dismissed, "dismissButton")->click();
    EXPECT_EQ(dismissed.result(), QDialog::Rejected);
  }
  // Both the flag and the matrix must be unchanged, as a typed 5 that reached either would count
  // as a stored value.
  EXPECT_EQ(p.model.equivalentStiffnessDefined, 0);
  EXPECT_EQ(p.model.equivalentStiffness, Matrix(2, 2));

  CInitialKDlg dialog(p.model, p.op);
  dialog.Grid()->Cell(0, 0)->setText("100");
  dialog.Grid()->Cell(0, 1)->setText("-50");
  // Text without a number reads as 0, as does the empty Cell(1, 0). Unlike a displacement pattern,
  // a stiffness entry may be zero, so the save goes through and sets the defined flag.
  dialog.Grid()->Cell(1, 1)->setText("x");
  Child<QPushButton>(dialog, "saveButton")->click();
  Matrix expected(2, 2);
  expected(1, 1) = 100.0;
  expected(1, 2) = -50.0;
  EXPECT_EQ(p.model.equivalentStiffness, expected);
  EXPECT_EQ(p.model.equivalentStiffnessDefined, 1);
}

}  // namespace
