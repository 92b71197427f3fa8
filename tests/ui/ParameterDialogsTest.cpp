/*
 * Drives the mass, damping, frequency and stiffness dialogs against a ProjectModel held in memory.
 * A typical test fills the model, constructs a dialog on it, types or clicks through widgets
 * looked up by object name, and then compares the dialog's result and the model's values and
 * flags. Widget rows, columns and cells count from 0, while Matrix elements count from 1, so
 * Cell(0, 1) belongs to damping(1, 2). Messages the dialogs raise land in a RecordingOperator,
 * where a test can read them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>

#include "DialogTestSupport.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CDampingDlg.h"
#include "ui/CFreqDlg.h"
#include "ui/CMassDlg.h"
#include "ui/CStiffnessDlg.h"
#include "ui/FieldColumn.h"
#include "ui/FieldGrid.h"

namespace {

// Setting the DOF count also has to size the model's data: the cancel test expects mass to equal a
// two-element zero vector though nothing was stored.
ProjectModel ModelWithDofs(int n) {
  ProjectModel model;
  model.SetDofCount(n);
  return model;
}

// Column 0 shows the DOF number and column 1 takes the mass; k counts from 0, so k = 2 is the row
// labelled "3".
QLineEdit* MassField(CMassDlg& dialog, int k) { return dialog.Rows()->Field(1, k); }

TEST(MassDialog, SavesLeadingNumbersAsADiagonalMassMatrixAndShowsThemAgain) {
  ProjectModel model = ModelWithDofs(3);
  RecordingOperator op;
  {
    // The inner scope destroys this dialog before the second one is built, so what the second
    // shows can only have come from the model.
    CMassDlg dialog(model, op);
    EXPECT_EQ(dialog.windowTitle(), "Mass");
    EXPECT_EQ(dialog.Rows()->Field(0, 2)->text(), "3");
    EXPECT_TRUE(MassField(dialog, 0)->text().isEmpty());
    MassField(dialog, 0)->setText("2.5");
    // Text without a leading number and an empty field both count as 0, and the save is still
    // accepted.
    MassField(dialog, 1)->setText("abc");
    MassField(dialog, 2)->setText("");
    Child<QPushButton>(dialog, "saveButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(model.mass, Vector(std::vector<double>{2.5, 0.0, 0.0}));
  Matrix expected(3, 3);
  // Only the first diagonal element is non-zero; the masses 2.5, 0, 0 go to (1,1), (2,2) and
  // (3,3).
  expected(1, 1) = 2.5;
  EXPECT_EQ(model.massMatrix, expected);
  EXPECT_EQ(model.massDefined, 1);

  CMassDlg reopened(model, op);
  // Values read back from the model have six decimals, and the rows typed as "abc" and "" now read
  // as zeros instead of being blank as on first opening.
  EXPECT_EQ(MassField(reopened, 0)->text(), "2.500000");
  EXPECT_EQ(MassField(reopened, 1)->text(), "0.000000");
  EXPECT_EQ(MassField(reopened, 2)->text(), "0.000000");
}

TEST(MassDialog, CancelStoresNothing) {
  ProjectModel model = ModelWithDofs(2);
  RecordingOperator op;
  CMassDlg dialog(model, op);
  MassField(dialog, 0)->setText("7");
  Child<QPushButton>(dialog, "cancelButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(model.mass, Vector(2));
  EXPECT_EQ(model.massDefined, 0);
}

TEST(MassDialog, WithoutDofsSavesEmptyDataAndStillSetsTheFlag) {
  ProjectModel model;
  RecordingOperator op;
  CMassDlg dialog(model, op);
  EXPECT_EQ(dialog.Rows()->Count(), 0);
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(model.mass.Size(), 0);
  // The flag records that a save took place, not that there is any mass: it is 1 here beside a
  // vector of size 0.
  EXPECT_EQ(model.massDefined, 1);
}

TEST(MassDialog, ManyDofsScroll) {
  ProjectModel model = ModelWithDofs(40);
  RecordingOperator op;
  CMassDlg dialog(model, op);
  dialog.show();
  // The scroll range exists only after the shown dialog has been laid out, so pending events are
  // processed before it is read.
  QApplication::processEvents();
  EXPECT_GT(dialog.Rows()->verticalScrollBar()->maximum(), 0);
  // Forty rows need at least forty field heights, so a dialog lower than that cannot be showing
  // them all at once.
  EXPECT_LT(dialog.height(), 40 * MassField(dialog, 0)->height());
}

// Damping

struct DampingFixture {
  ProjectModel model = ModelWithDofs(2);
  RecordingOperator op;
  // Ratios and matrix are filled whatever the flags say, so a test can tell data that the dialog
  // hides from data that is absent.
  DampingFixture(int rayleigh, int matrix) {
    model.dampingRatio1 = 0.05;
    model.dampingRatio2 = 0.02;
    model.damping(1, 1) = 3.0;
    // The matrix is deliberately unsymmetric: -1.5 in row 2, column 1 must appear in Cell(1, 0),
    // which a swapped row and column would miss.
    model.damping(2, 1) = -1.5;
    model.rayleighDefined = rayleigh;
    model.dampingDefined = matrix;
  }
};

TEST(DampingDialog, OpensByTheTwoFlags) {
  struct Case {
    int rayleigh, matrix;
    bool rayleighChecked, constantChecked, ratiosEditable;
    const char* xi1;
    const char* cell;
    bool cellsEditable, saveEnabled;
  };
  // With both flags at 1 the Rayleigh option is checked and the matrix is shown beside the ratios,
  // but everything is locked and Save is disabled. One flag alone opens its own option for
  // editing. The {2, 2} case pins that only the value 1 counts as set: it opens just like {0, 0}.
  for (const Case& c : {Case{1, 1, true, false, false, "0.05", "3.000000", false, false},
                        Case{1, 0, true, false, true, "0.05", "", false, true},
                        Case{0, 1, false, true, false, "0", "3.000000", true, true},
                        Case{0, 0, false, false, false, "0", "", false, true},
                        Case{2, 2, false, false, false, "0", "", false, true}}) {
    DampingFixture f(c.rayleigh, c.matrix);
    CDampingDlg dialog(f.model, f.op);
    const std::string which = std::to_string(c.rayleigh) + "," + std::to_string(c.matrix);
    EXPECT_EQ(Child<QRadioButton>(dialog, "rayleighOption")->isChecked(), c.rayleighChecked)
        << which;
    EXPECT_EQ(Child<QRadioButton>(dialog, "constantOption")->isChecked(), c.constantChecked)
        << which;
    EXPECT_EQ(Child<QLineEdit>(dialog, "xi1Field")->isReadOnly(), !c.ratiosEditable) << which;
    EXPECT_EQ(Child<QLineEdit>(dialog, "xi2Field")->isReadOnly(), !c.ratiosEditable) << which;
    EXPECT_EQ(Child<QLineEdit>(dialog, "xi1Field")->text(), c.xi1) << which;
    EXPECT_EQ(dialog.Grid()->Cell(0, 0)->text(), c.cell) << which;
    EXPECT_EQ(dialog.Grid()->Cell(1, 1)->isReadOnly(), !c.cellsEditable) << which;
    EXPECT_TRUE(dialog.Grid()->RowHeader(1)->isReadOnly()) << which;
    EXPECT_EQ(dialog.Grid()->ColumnHeader(1)->text(), "2") << which;
    EXPECT_EQ(Child<QPushButton>(dialog, "saveButton")->isEnabled(), c.saveEnabled) << which;
  }
}

TEST(DampingDialog, RayleighAfterAnEvaluationEnablesSaveAndClearsTheDerivedMatrixFlag) {
  DampingFixture f(1, 1);
  CDampingDlg dialog(f.model, f.op);
  auto* save = Child<QPushButton>(dialog, "saveButton");
  EXPECT_EQ(dialog.Grid()->Cell(1, 0)->text(), "-1.500000");
  // The option is already checked when the dialog opens with flags 1,1, so this click changes no
  // check state. The dialog must therefore react to the click itself; a handler tied to toggling
  // would leave Save disabled.
  Child<QRadioButton>(dialog, "rayleighOption")->click();
  EXPECT_TRUE(save->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(dialog, "xi1Field")->isReadOnly());
  EXPECT_TRUE(dialog.Grid()->Cell(0, 0)->isReadOnly());
  Child<QLineEdit>(dialog, "xi2Field")->setText("0.05");
  save->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(f.model.dampingType, 0);
  EXPECT_EQ(f.model.dampingRatio1, 0.05);
  EXPECT_EQ(f.model.dampingRatio2, 0.05);
  EXPECT_EQ(f.model.rayleighDefined, 1);
  // The stored matrix belonged to the former ratios, so saving new ones drops its flag from 1 to 0
  // while the Rayleigh flag stays 1.
  EXPECT_EQ(f.model.dampingDefined, 0);
  EXPECT_TRUE(f.op.messages.empty());
}

TEST(DampingDialog, SaveWithoutAnOptionClosesAndChangesNothing) {
  DampingFixture f(0, 0);
  // Type 1 differs from the 0 that a Rayleigh save stores, so an unwanted write of that type would
  // show.
  f.model.dampingType = 1;
  CDampingDlg dialog(f.model, f.op);
  // Read-only stops typing, not setText, so the cell really holds "9" when Save is pressed and the
  // model must still keep 3.0.
  dialog.Grid()->Cell(0, 0)->setText("9");
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(f.model.dampingType, 1);
  EXPECT_EQ(f.model.dampingRatio1, 0.05);
  EXPECT_EQ(f.model.damping(1, 1), 3.0);
  EXPECT_EQ(f.model.rayleighDefined, 0);
  EXPECT_EQ(f.model.dampingDefined, 0);
}

TEST(DampingDialog, ConstantStoresTheCellsByTheLeadingNumberRule) {
  DampingFixture f(1, 0);
  CDampingDlg dialog(f.model, f.op);
  Child<QRadioButton>(dialog, "constantOption")->click();
  EXPECT_TRUE(Child<QLineEdit>(dialog, "xi1Field")->isReadOnly());
  EXPECT_FALSE(dialog.Grid()->Cell(0, 1)->isReadOnly());
  // Leading blanks are skipped and the text after the number is ignored, giving 12.5; "x" has no
  // number and gives 0.
  dialog.Grid()->Cell(0, 1)->setText(" 12.5 Ns/m");
  dialog.Grid()->Cell(1, 0)->setText("x");
  Child<QPushButton>(dialog, "saveButton")->click();
  // The grid opened blank because the matrix flag was 0, so the save replaces the whole matrix:
  // the fixture's 3.0 and -1.5 must be gone as well.
  Matrix expected(2, 2);
  expected(1, 2) = 12.5;
  EXPECT_EQ(f.model.damping, expected);
  EXPECT_EQ(f.model.dampingType, 1);
  EXPECT_EQ(f.model.dampingDefined, 1);
  EXPECT_EQ(f.model.rayleighDefined, 0);
}

TEST(DampingDialog, ConstantWithAnEmptyGridStoresAZeroMatrix) {
  // The model still holds 3.0 and -1.5 here, but the blank cells are what gets stored, each as 0.
  DampingFixture f(0, 0);
  CDampingDlg dialog(f.model, f.op);
  Child<QRadioButton>(dialog, "constantOption")->click();
  Child<QPushButton>(dialog, "saveButton")->click();
  EXPECT_EQ(f.model.damping, Matrix(2, 2));
  EXPECT_EQ(f.model.dampingDefined, 1);
  EXPECT_EQ(f.model.rayleighDefined, 0);
}

TEST(DampingDialog, ARatioThatIsNotANumberIsRefusedAndThePreviousValueStored) {
  DampingFixture f(1, 0);
  CDampingDlg dialog(f.model, f.op);
  Child<QLineEdit>(dialog, "xi1Field")->setText("abc");
  Child<QLineEdit>(dialog, "xi2Field")->setText("0.07");
  Child<QPushButton>(dialog, "saveButton")->click();
  // A fatal check, because the next line indexes the first message.
  ASSERT_EQ(f.op.messages.size(), 1u);
  EXPECT_EQ(f.op.messages[0].text, "Please enter a number.");
  // The refused field and the one read after it keep what the dialog held.
  EXPECT_EQ(f.model.dampingRatio1, 0.05);
  EXPECT_EQ(f.model.dampingRatio2, 0.02);
  EXPECT_EQ(f.model.rayleighDefined, 1);
}

// Frequency

TEST(FrequencyDialog, ShowsFrequenciesAndPeriodsAndStoresThePeriods) {
  ProjectModel model = ModelWithDofs(3);
  model.frequencyCount = 2;
  // Three values but a count of 2: the 9.0 must not get a row. The period is 2π/ω, so
  // 6.2831853071796 gives 1 and 0 gives infinity.
  model.omega = Vector(std::vector<double>{6.2831853071796, 0.0, 9.0});
  // Constructing the dialog is enough to fill the model's periods; no button is pressed before
  // they are checked.
  CFreqDlg dialog(model);
  FieldColumn* rows = dialog.Rows();
  ASSERT_EQ(rows->Count(), 2);
  EXPECT_EQ(rows->Field(0, 1)->text(), "2");
  EXPECT_EQ(rows->Field(1, 0)->text(), "6.283185");
  EXPECT_EQ(rows->Field(2, 0)->text(), "1.000000");
  EXPECT_EQ(rows->Field(1, 1)->text(), "0.000000");
  EXPECT_EQ(rows->Field(2, 1)->text(), "inf");
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(rows->Field(c, 1)->isReadOnly());
  // An exact comparison: 2π to full double precision divided by the omega above would miss 1 by
  // about 2e-15, so the numerator has to be this same rounded constant.
  EXPECT_EQ(model.periods[0], 1.0);
  EXPECT_TRUE(std::isinf(model.periods[1]));
}

TEST(ModelDialogs, TheirHeadersSayTheProjectsUnitsOnceSet) {
  struct Case {
    ProjectUnits units;
    const char *mass, *frequency, *period, *stiffness;
  };
  // The units are listed as length, force, mass, time. Stiffness combines two of them, force over
  // length, and frequency is always in radians per time unit. An empty unit leaves its header
  // without brackets, as the last case shows with only the time set.
  const Case cases[] = {
      {{}, "Mass", "Frequency", "Period", "Initial Stiffness"},
      {{"m", "N", "kg", "s"},
       "Mass (kg)",
       "Frequency (rad/s)",
       "Period (s)",
       "Initial Stiffness (N/m)"},
      {{"mm", "kN", "t", "ms"},
       "Mass (t)",
       "Frequency (rad/ms)",
       "Period (ms)",
       "Initial Stiffness (kN/mm)"},
      {{"", "", "", "s"}, "Mass", "Frequency (rad/s)", "Period (s)", "Initial Stiffness"},
  };
  for (const Case& c : cases) {
    ProjectModel model = ModelWithDofs(2);
    model.units = c.units;
    RecordingOperator op;
    // The temporary dialog lives until the comparison is finished, so the header pointer taken
    // from it is still valid there.
    EXPECT_EQ(CMassDlg(model, op).Rows()->Header(1)->text(), c.mass);
    CFreqDlg frequencies(model);
    EXPECT_EQ(frequencies.Rows()->Header(1)->text(), c.frequency);
    EXPECT_EQ(frequencies.Rows()->Header(2)->text(), c.period);
    EXPECT_EQ(CStiffnessDlg(model).windowTitle(), c.stiffness);
  }
}

TEST(FrequencyDialog, BeforeAnEvaluationShowsNoRows) {
  ProjectModel model = ModelWithDofs(3);
  CFreqDlg dialog(model);
  EXPECT_EQ(dialog.windowTitle(), "Frequency");
  // Rows follow the model's frequency count, not its three DOFs.
  EXPECT_EQ(dialog.Rows()->Count(), 0);
  Child<QPushButton>(dialog, "okButton")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
