/*
 * Drives the dialog that edits a project's safety limits, from its grid of fields to the limits in
 * the model and the signs in the main window. Rows stand for DOFs and columns for kinds of limit,
 * with one force column per substructure. An empty field and an infinite limit mean the same, no
 * limit, and are turned into each other on saving and opening. Save checks the fields before it
 * stores any of them, and Cancel stores nothing.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "DialogTestSupport.h"
#include "ModalDriver.h"
#include "WindowRig.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CLimitsDlg.h"
#include "ui/CModelDlg.h"
#include "ui/FieldGrid.h"

namespace {

// Two DOFs give the grid two rows, and two substructures give it two force columns.
ProjectModel FrameModel() {
  ProjectModel model;
  model.SetDofCount(2);
  model.InitSubRecords(2);
  model.subCount = 2;
  return model;
}

QStringList Headers(const FieldGrid& grid) {
  QStringList headers;
  for (int c = 0; c < grid.Columns(); ++c) headers << grid.ColumnHeader(c)->text();
  return headers;
}

TEST(LimitsDialog, GridHasAColumnPerLimitTheProgramChecks) {
  ProjectModel model = FrameModel();
  RecordingOperator op;
  CLimitsDlg pelvaro(model, Variant::Pelvaro(), op);
  EXPECT_EQ(pelvaro.windowTitle(), "Limits");
  EXPECT_EQ(pelvaro.Grid()->Rows(), 2);
  EXPECT_EQ(Headers(*pelvaro.Grid()),
            (QStringList{"Displacement", "Increment", "Force Sub-1", "Force Sub-2"}));
  // Velocity and acceleration come before the increment here, so the same column number means
  // different limits in the two programs: column 1 is the increment in the first grid and the
  // velocity in this one.
  CLimitsDlg boundary(model, Variant::Zivudideduz(), op);
  EXPECT_EQ(Headers(*boundary.Grid()), (QStringList{"Displacement", "Velocity", "Acceleration",
                                                    "Increment", "Force Sub-1", "Force Sub-2"}));
  // An empty field is the limit a run applies without one.
  EXPECT_EQ(Child<QLineEdit>(pelvaro, "exchangesField")->placeholderText(), "1000");
}

TEST(LimitsDialog, SavesTheLimitsAndShowsThemAgain) {
  ProjectModel model = FrameModel();
  model.limitsUnreadable = "frame.limits line 3: unknown setting \"x\"";
  RecordingOperator op;
  {
    CLimitsDlg dialog(model, Variant::Zivudideduz(), op);
    EXPECT_NE(Child<QLabel>(dialog, "limitsUnreadable")->text().indexOf("line 3"), -1);
    FieldGrid& grid = *dialog.Grid();
    // Grid cells count from 0 and limits from 1, so row 1 is read back as DOF 2. The blanks around
    // the number are accepted.
    grid.Cell(1, 0)->setText(" 0.05 ");
    grid.Cell(0, 1)->setText("0.4");
    grid.Cell(1, 2)->setText("9.81");
    grid.Cell(1, 3)->setText("2e-3");
    grid.Cell(1, 5)->setText("25000");
    SetText(dialog, "exchangesField", "50");
    SetText(dialog, "toleranceField", "0.015");
    Click(dialog, "saveButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(op.messages.empty());
  }
  const SafetyLimits& limits = model.limits;
  EXPECT_EQ(limits.displacement.At(2), 0.05);
  // A field left empty is stored as infinity, which no finite value exceeds.
  EXPECT_EQ(limits.displacement.At(1), INFINITY);
  EXPECT_EQ(limits.velocity.At(1), 0.4);
  EXPECT_EQ(limits.acceleration.At(2), 9.81);
  EXPECT_EQ(limits.increment.At(2), 0.002);
  EXPECT_EQ(limits.Force(2, 2), 25000.0);
  EXPECT_EQ(limits.Force(1, 2), INFINITY);
  EXPECT_EQ(limits.exchangesPerStep, 50);
  EXPECT_EQ(limits.tolerance, 0.015);
  // What the dialog saved replaces the file that could not be read.
  EXPECT_EQ(model.limitsUnreadable, "");

  CLimitsDlg reopened(model, Variant::Zivudideduz(), op);
  EXPECT_EQ(reopened.Grid()->Cell(1, 0)->text(), "0.05");
  // The text is written anew from the stored number, so "2e-3" comes back as "0.002".
  EXPECT_EQ(reopened.Grid()->Cell(1, 3)->text(), "0.002");
  // No limit is shown as an empty field, not as the infinity in the model.
  EXPECT_EQ(reopened.Grid()->Cell(0, 0)->text(), "");
  EXPECT_EQ(Text(reopened, "exchangesField"), "50");
  // Emptied, every limit goes; Cancel stores nothing.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < reopened.Grid()->Columns(); ++c) reopened.Grid()->Cell(r, c)->clear();
  SetText(reopened, "exchangesField", "");
  SetText(reopened, "toleranceField", "");
  // The cancelled dialog is opened and closed while the emptied one is still unsaved. The model
  // therefore still holds the first set of limits, and the 1 typed here must not appear among
  // them.
  CLimitsDlg cancelled(model, Variant::Zivudideduz(), op);
  cancelled.Grid()->Cell(0, 0)->setText("1");
  Click(cancelled, "cancelButton");
  EXPECT_EQ(model.limits.displacement.At(1), INFINITY);
  Click(reopened, "saveButton");
  // Saving empty fields clears the limits stored before instead of keeping them.
  EXPECT_FALSE(model.limits.Active());
}

// A limit typed wrong is never stored as some other limit: the first field that is not a
// positive number is named, gets the focus, and the dialog stays open with nothing stored.
TEST(LimitsDialog, ValuesThatAreNotALimitKeepTheDialogOpen) {
  struct Case {
    const char* field;  // a cell "r,c" or a field name
    QString text;
    std::string message;
  };
  // Text that does not parse as one number gets the first message, including a trailing unit, a
  // decimal comma and a blank between digits. Zero, negative values, "inf" and "nan" do parse and
  // fail the check for a positive limit instead.
  const Case cases[] = {
      {"0,0", "abc", "Please enter a number."},
      {"0,0", "0.05 m", "Please enter a number."},
      {"1,1", "1,5", "Please enter a number."},
      {"1,1", "1 000", "Please enter a number."},
      {"0,2", "0", "A limit is a positive number; leave the field empty for no limit."},
      {"0,2", "-500", "A limit is a positive number; leave the field empty for no limit."},
      {"0,2", "inf", "A limit is a positive number; leave the field empty for no limit."},
      {"0,3", "nan", "A limit is a positive number; leave the field empty for no limit."},
      {"exchangesField", "2.5", "Please enter an integer."},
      {"exchangesField", "0", "The exchanges per step are a whole number of at least 1."},
      {"toleranceField", "-1e-6",
       "A limit is a positive number; leave the field empty for no "
       "limit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.text.toStdString());
    ProjectModel model = FrameModel();
    // A limit set beforehand shows that a refused Save does not clear what the model already
    // holds.
    model.limits.displacement.Set(1, 0.1);
    RecordingOperator op;
    CLimitsDlg dialog(model, Variant::Pelvaro(), op);
    dialog.show();
    // A valid entry in another row: it must not be stored when a different field is refused.
    dialog.Grid()->Cell(1, 0)->setText("0.02");
    QLineEdit* field = std::string(c.field).find(',') != std::string::npos
                           ? dialog.Grid()->Cell(c.field[0] - '0', c.field[2] - '0')
                           : Child<QLineEdit>(dialog, c.field);
    field->setText(c.text);
    Click(dialog, "saveButton");
    // Rejected is also the result of a dialog that has not been closed yet, so the visibility is
    // what shows that it stayed open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, c.message);
    EXPECT_EQ(dialog.focusWidget(), field);
    EXPECT_EQ(model.limits.displacement.At(1), 0.1);
    EXPECT_EQ(model.limits.displacement.At(2), INFINITY);
  }
}

// The Model page opens the dialog in both programs; the main window shows when limits are in
// use, and when the limits file could not be read.
TEST(LimitsDialog, ModelPageOpensItAndTheMainWindowShowsTheLimits) {
  for (const Variant& variant : {Variant::Pelvaro(), Variant::Zivudideduz()}) {
    SCOPED_TRACE(variant.program);
    WindowRig rig(variant);
    rig.model.SetDofCount(2);
    // The DOF count was changed directly in the model, so the page has to be told to read it
    // again.
    rig.window->ModelPage().RefreshModelPage();
    const CModelDlg& page = rig.window->ModelPage();
    auto* sign = Child<QLabel>(*rig.window, "limitsSign");
    EXPECT_TRUE(sign->isHidden());
    EXPECT_EQ(Text(page, "limitsState"), "Undefined");

    // Set up before the click, since the click opens the dialog, which has to be filled in and
    // saved before the checks below it run.
    WhenModal<CLimitsDlg>([](CLimitsDlg& dialog) {
      dialog.Grid()->Cell(0, 0)->setText("0.05");
      Click(dialog, "saveButton");
    });
    Click(page, "limitsButton");
    EXPECT_EQ(rig.model.limits.displacement.At(1), 0.05);
    EXPECT_EQ(Text(page, "limitsState"), "Defined");
    EXPECT_FALSE(sign->isHidden());
    EXPECT_EQ(sign->text(), "Limits active");

    // A new DOF count drops the per-DOF limits, once the operator agrees, and the sign goes with
    // them.
    rig.op.answer = true;
    Enter(page, "dofField", "3");
    // The change goes through after a single question, which names the limits that would be lost.
    ASSERT_EQ(rig.op.questions.size(), 1u);
    EXPECT_NE(rig.op.questions[0].find("the limits of each DOF"), std::string::npos);
    EXPECT_TRUE(sign->isHidden());
    EXPECT_EQ(Text(page, "limitsState"), "Undefined");

    rig.model.limitsUnreadable = "frame.limits line 1: unknown setting \"x\"";
    // The unreadable state is also set directly in the model, and refreshing the Model page
    // updates the sign in the main window too. The sign shows although no limit is in force, and
    // the page reads "Unavailable" rather than "Undefined".
    rig.window->ModelPage().RefreshModelPage();
    EXPECT_EQ(sign->text(), "Limits unreadable");
    EXPECT_FALSE(sign->isHidden());
    EXPECT_EQ(Text(page, "limitsState"), "Unavailable");
  }
}

}  // namespace
