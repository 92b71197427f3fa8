/*
 * Drives the model page through its own widgets and checks each step against the ProjectModel
 * behind it. PageRig builds a model, an operator that records messages and questions, a scripted
 * file chooser and the page that works on them. A test then types or clicks, and reads the model,
 * the state fields and the enabled buttons. The model's flags are the source of the state texts:
 * RefreshModelPage writes them from the flags, EvaluationCompleted changes some of them on top,
 * and ResetModelPage blanks the page without touching the count in the model. A dialog's driver
 * has to be scheduled before the click that opens it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "ModalDriver.h"
#include "ScriptedFileChooser.h"
#include "project/ProjectModel.h"
#include "tests/support/TempFolder.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CDampingDlg.h"
#include "ui/CMassDlg.h"
#include "ui/CModelDlg.h"

namespace {

// The page on its own, as the main window makes it, working in a temporary project folder.
struct PageRig {
  // The page is built in the initializer list, before the project folder is set in the body, so it
  // has to look the folder up when it needs it. The working directory belongs to the whole
  // process; pointing it at the same temporary folder makes relative paths and project paths meet
  // in one place.
  explicit PageRig(const Variant& variant = Variant::Pelvaro())
      : page(model, variant, op, chooser) {
    model.projectFolder = folder.Path().string();
    std::filesystem::current_path(folder.Path());
  }

  // Reads a state field as the user sees it. The names passed here are Qt object names, and a
  // wrong one fails in Child before the text is read.
  QString State(const char* field) const { return Text(page, field); }
  bool Enabled(const char* button) const { return Child<QPushButton>(page, button)->isEnabled(); }

  // Members are constructed in this order and destroyed in reverse, so the page must stay last: it
  // is handed the model, op and chooser, which have to exist before it and outlive it.
  TempFolder folder;
  ProjectModel model;
  RecordingOperator op;
  ScriptedFileChooser chooser;
  CModelDlg page;
};

// Three DOFs with masses, Rayleigh ratios, an integration and an assigned load, as opened.
void DefineThreeDofs(PageRig& rig) {
  // The count goes first, so that the three masses and the three assignments below match it.
  rig.model.SetDofCount(3);
  rig.model.mass = Vector(std::vector<double>{5.0, 6.0, 7.0});
  rig.model.AddExloadsType({"Wind", "Constants", Vector(std::vector<double>{2.0})});
  rig.model.exloadsAssignment = {"Wind", "", "Wind"};
  // The data above was written straight into the model, not through the dialogs, so the flags that
  // mark it as defined have to be set by hand.
  rig.model.massDefined = rig.model.rayleighDefined = rig.model.intergrationDefined = 1;
  rig.model.exloadsTypesDefined = rig.model.exloadsAssigned = 1;
  rig.page.RefreshModelPage();
  // A fatal assertion in a helper leaves the helper, not the test that called it. The check also
  // shows that the refresh wrote the count into the field.
  ASSERT_EQ(Text(rig.page, "dofField"), "3");
}

// A stray key in the field: the count it held, typed again, leaves the model as it was.
TEST(ControlDofs, TheCountItHeldTypedAgainChangesNothing) {
  // Traced: Backspace turns "3" into an empty field, which gives the one message; typing 3
  // restores the count; selecting it and typing 3 again replaces it with itself. The model holds 3
  // throughout, so neither return to 3 may ask a question or clear the masses.
  PageRig rig;
  DefineThreeDofs(rig);
  auto* field = Child<QLineEdit>(rig.page, "dofField");
  field->setFocus();
  field->end(false);
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClick(field, '3');
  field->selectAll();
  QTest::keyClick(field, '3');
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "Please enter an integer.");
  EXPECT_TRUE(rig.op.questions.empty());
  EXPECT_EQ(rig.model.dofCount, 3);
  EXPECT_EQ(rig.model.mass, Vector(std::vector<double>{5.0, 6.0, 7.0}));
  EXPECT_EQ(rig.model.exloadsTypeCount, 1);
  EXPECT_EQ(rig.model.exloadsAssignment, (std::vector<std::string>{"Wind", "", "Wind"}));
  EXPECT_EQ(rig.State("massState"), "Defined");
}

// A new count on a model that holds data asks first; "NO" keeps everything, "Yes" clears the
// per-DOF data and the state fields show what is left. Once cleared, further keys ask no more.
TEST(ControlDofs, ANewCountAsksBeforeClearingAndTheStatesShowWhatIsLeft) {
  // Each answer gets a fresh rig, because the "Yes" pass wipes the data that the "NO" pass has to
  // find unchanged.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "Yes" : "NO");
    PageRig rig;
    DefineThreeDofs(rig);
    // The answer is set before the key press, since the question comes up and is answered while
    // the key is being handled.
    rig.op.answer = answer;
    auto* field = Child<QLineEdit>(rig.page, "dofField");
    // With the text selected, the key replaces it: the field goes from "3" to "1", a different
    // count, and not to "31".
    field->selectAll();
    QTest::keyClick(field, '1');
    ASSERT_EQ(rig.op.questions.size(), 1u);
    // After "NO" the field must go back to "3" as well, or the page would show a count the model
    // does not have.
    if (!answer) {
      EXPECT_EQ(Text(rig.page, "dofField"), "3");
      EXPECT_EQ(rig.model.dofCount, 3);
      EXPECT_EQ(rig.model.mass, Vector(std::vector<double>{5.0, 6.0, 7.0}));
      EXPECT_EQ(rig.model.exloadsTypeCount, 1);
      EXPECT_EQ(rig.State("massState"), "Defined");
      EXPECT_EQ(rig.State("assignState"), "Defined");
      continue;
    }
    // The 2 is appended, so the field reads "12". The question count stays at one although the
    // Rayleigh ratios and the integration are still defined: those two do not make the page ask,
    // the per-DOF data and loads did.
    QTest::keyClick(field, '2');
    EXPECT_EQ(rig.op.questions.size(), 1u);
    EXPECT_EQ(rig.model.dofCount, 12);
    EXPECT_EQ(rig.model.mass, Vector(12, 0.0));
    EXPECT_EQ(rig.model.exloadsTypeCount, 0);
    // The assignment list is resized along with the count: twelve empty names, one per DOF, none
    // pointing at the load type that was removed.
    EXPECT_EQ(rig.model.exloadsAssignment, std::vector<std::string>(12));
    EXPECT_EQ(rig.model.massDefined, 0);
    EXPECT_EQ(rig.model.exloadsAssigned, 0);
    EXPECT_EQ(rig.State("massState"), "Undefined");
    EXPECT_EQ(rig.State("assignState"), "Undefined");
    // The ratios and the integration do not depend on the count.
    EXPECT_EQ(rig.State("dampingState"), "Defined");
    EXPECT_EQ(rig.State("integrationState"), "Defined");
    EXPECT_EQ(rig.State("stiffnessState"), "Unavailable");
  }
}

// The count must be an integer as a whole. "4x" is refused rather than read as its leading 4,
// unlike the cells of the mass and damping dialogs, which take a leading number.
TEST(ControlDofs, TextThatIsNoIntegerIsRefusedAndTheModelKept) {
  PageRig rig;
  auto* field = Child<QLineEdit>(rig.page, "dofField");
  QTest::keyClicks(field, "4");
  // Filled after the 4 was typed, since a new count gives the vector its size. The non-zero values
  // would show up a count that was set a second time, because that zeroes the masses.
  rig.model.mass.Fill(3.0);
  // Drops whatever was recorded so far, so that the single message counted below belongs to the x.
  rig.op.messages.clear();
  QTest::keyClick(field, 'x');
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "Please enter an integer.");
  EXPECT_EQ(rig.model.dofCount, 4);
  EXPECT_EQ(rig.model.mass, Vector(4, 3.0));
}

// A refused count differs from refused text in what happens to the field: here it goes back to the
// last accepted count, "4", with a single message for the whole exchange.
TEST(ControlDofs, ACountBeyondTheLimitIsRefusedAndTheModelKept) {
  PageRig rig;
  auto* field = Child<QLineEdit>(rig.page, "dofField");
  QTest::keyClicks(field, "4");
  rig.model.mass.Fill(3.0);
  rig.op.messages.clear();
  // Set in one piece, so the page sees 20000 at once. Typed key by key, it would pass through
  // shorter numbers such as 200, which are within the limit and would change the count.
  field->setText("20000");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "The number of control DOFs is limited to 1024.");
  EXPECT_EQ(Text(rig.page, "dofField"), "4");
  EXPECT_EQ(rig.model.dofCount, 4);
  EXPECT_EQ(rig.model.mass, Vector(4, 3.0));
}

// Flags and the state fields they give after a refresh; the evaluation's changes on top.
TEST(ModelPage, RefreshResetAndEvaluationCompleteFollowTheirRules) {
  // The six flags go into the model before the refresh, the four texts are expected after it.
  struct Case {
    int mass, rayleigh, damping, integration, types, assigned;
    const char* massState;
    const char* dampingState;
    const char* integrationState;
    const char* assignState;
  };
  // The first row has an assignment without load types, which leaves the assignment "Undefined".
  // The second has both damping flags set, yet a refresh says "Defined", not "Available". The
  // third uses 2 for mass and integration: a flag counts as defined at exactly 1, not at any
  // non-zero value.
  const Case cases[] = {
      {1, 1, 0, 0, 0, 1, "Defined", "Defined", "Undefined", "Undefined"},
      {0, 1, 1, 1, 1, 1, "Undefined", "Defined", "Defined", "Defined"},
      {2, 0, 0, 2, 1, 0, "Undefined", "Undefined", "Undefined", "Undefined"},
  };
  for (const Case& c : cases) {
    PageRig rig;
    rig.model.SetDofCount(7);
    rig.model.groundMotionFile = "/data/kobe.txt";
    rig.model.massDefined = c.mass;
    rig.model.rayleighDefined = c.rayleigh;
    rig.model.dampingDefined = c.damping;
    rig.model.intergrationDefined = c.integration;
    rig.model.exloadsTypesDefined = c.types;
    rig.model.exloadsAssigned = c.assigned;
    // Run before the refresh so that the refresh has something to undo: the "Available" texts and
    // the enabled stiffness and frequency buttons must be gone again afterwards.
    rig.page.EvaluationCompleted();
    rig.page.RefreshModelPage();
    EXPECT_EQ(Text(rig.page, "dofField"), "7");
    EXPECT_EQ(Text(rig.page, "gmFileField"), "/data/kobe.txt");
    EXPECT_EQ(rig.model.dofCount, 7) << "writing the field sets no count";
    EXPECT_EQ(rig.State("massState"), c.massState);
    EXPECT_EQ(rig.State("dampingState"), c.dampingState);
    EXPECT_EQ(rig.State("stiffnessState"), "Unavailable");
    EXPECT_EQ(rig.State("frequencyState"), "Unavailable");
    EXPECT_EQ(rig.State("integrationState"), c.integrationState);
    EXPECT_EQ(rig.State("assignState"), c.assignState);
    EXPECT_FALSE(rig.Enabled("stiffnessButton"));
    EXPECT_FALSE(rig.Enabled("frequencyButton"));
    EXPECT_FALSE(rig.Enabled("gmLoadButton"));
    EXPECT_TRUE(rig.Enabled("gmPlotButton"));

    // An evaluation makes damping "Available" in all three cases, even the one where neither
    // damping flag is set.
    rig.page.EvaluationCompleted();
    for (const char* state : {"dampingState", "stiffnessState", "frequencyState"})
      EXPECT_EQ(rig.State(state), "Available") << state;
    // A non-empty failure text is what tells the page that no damping matrix was derived; the
    // state then falls back to "Defined", again whatever the flags say.
    rig.model.rayleighFailure = "equal natural frequencies make Rayleigh damping undefined";
    rig.page.EvaluationCompleted();
    EXPECT_EQ(rig.State("dampingState"), "Defined") << "damping that could not be derived";
    rig.model.rayleighFailure.clear();
    EXPECT_EQ(rig.State("massState"), c.massState);
    EXPECT_TRUE(rig.Enabled("stiffnessButton"));
    EXPECT_TRUE(rig.Enabled("frequencyButton"));

    // Reset is about the page alone. The field shows "0" while the model keeps its 7, so writing
    // the field from code must not be taken for a count typed by the user.
    rig.page.ResetModelPage();
    EXPECT_EQ(Text(rig.page, "dofField"), "0");
    EXPECT_EQ(Text(rig.page, "gmFileField"), "");
    EXPECT_EQ(rig.model.dofCount, 7);
    for (const char* state : {"massState", "dampingState", "integrationState", "assignState"})
      EXPECT_EQ(rig.State(state), "Undefined") << state;
    for (const char* state : {"stiffnessState", "frequencyState"})
      EXPECT_EQ(rig.State(state), "Unavailable") << state;
    for (const char* button : {"stiffnessButton", "frequencyButton", "gmLoadButton", "gmPlotButton"})
      EXPECT_FALSE(rig.Enabled(button)) << button;
  }
}

// Click on a page button returns after the dialog it opened has closed, so the state read on the
// next line is the one written on return. Each WhenModal call serves one dialog and has to be
// repeated for the next.
TEST(ModelPage, StateFieldsAfterTheirDialogsFollowTheFlagsWhicheverButtonClosedThem) {
  PageRig rig;
  rig.model.SetDofCount(2);
  rig.page.RefreshModelPage();

  // Cancelled Mass dialog: the flag is unchanged, so is the state.
  WhenModal<CMassDlg>([](CMassDlg& dialog) { Click(dialog, "cancelButton"); });
  Click(rig.page, "massButton");
  EXPECT_EQ(rig.State("massState"), "Undefined");
  // Saving with untouched, empty fields is enough to set the flag, and the state follows it.
  WhenModal<CMassDlg>([](CMassDlg& dialog) { Click(dialog, "saveButton"); });
  Click(rig.page, "massButton");
  EXPECT_EQ(rig.State("massState"), "Defined");

  // Damping: one of the two flags "Defined", both "Available" (ratios and derived matrix).
  struct Damping {
    int rayleigh, matrix;
    const char* state;
  };
  // The flags are changed behind the page's back and the dialog is then rejected, so the new state
  // can come from nothing but the page reading the flags again after the dialog. With 1 and 1 it
  // gives "Available", where a refresh gives "Defined".
  for (const Damping& d : {Damping{1, 0, "Defined"}, Damping{1, 1, "Available"},
                           Damping{0, 0, "Undefined"}}) {
    rig.model.rayleighDefined = d.rayleigh;
    rig.model.dampingDefined = d.matrix;
    WhenModal<CDampingDlg>([](CDampingDlg& dialog) { dialog.reject(); });
    Click(rig.page, "dampingButton");
    EXPECT_EQ(rig.State("dampingState"), d.state);
  }

  // After its dialog the assignment state needs the assignment only; a refresh also needs the
  // load definitions.
  rig.model.exloadsAssigned = 1;
  // An assignment without load types is the one combination here on which the two rules disagree.
  rig.model.exloadsTypesDefined = 0;
  WhenModal<CAssignExloadsDlg>([](CAssignExloadsDlg& dialog) { dialog.reject(); });
  Click(rig.page, "assignButton");
  EXPECT_EQ(rig.State("assignState"), "Defined");
  rig.page.RefreshModelPage();
  EXPECT_EQ(rig.State("assignState"), "Undefined");
}

// The load button takes the name in the field; the model's groundMotionFile changes when a record
// has been loaded, not when a name is typed or chosen.
TEST(GroundMotion, LoadAndPlotAlternate) {
  PageRig rig;
  rig.page.ResetModelPage();
  EXPECT_FALSE(rig.Enabled("gmLoadButton"));
  EXPECT_FALSE(rig.Enabled("gmPlotButton"));

  // Editing the file name, or "Open" even when cancelled, offers "Load" and withdraws "Plot".
  QTest::keyClicks(Child<QLineEdit>(rig.page, "gmFileField"), "k");
  EXPECT_TRUE(rig.Enabled("gmLoadButton"));
  EXPECT_FALSE(rig.Enabled("gmPlotButton"));
  // Writes the field back from the model, whose file name is still empty, so that the typed "k" is
  // gone before "Open" is tried.
  rig.page.RefreshModelPage();
  // No answer has been scripted for the chooser, which stands for a cancelled dialog. The request
  // is recorded all the same.
  Click(rig.page, "gmOpenButton");
  EXPECT_TRUE(rig.Enabled("gmLoadButton"));
  EXPECT_FALSE(rig.Enabled("gmPlotButton"));
  ASSERT_EQ(rig.chooser.requests.size(), 1u);
  EXPECT_EQ(rig.chooser.requests[0].filters,
            (std::vector<std::string>{"TXT (*.txt)", "DATA (*.dat)", "All Files (*)"}));
  EXPECT_EQ(rig.chooser.requests[0].startFolder, rig.folder.Path().string());

  // A record that cannot be read is reported and changes nothing.
  const std::string missing = rig.folder / "missing.txt";
  // The name is never created on disk. Choosing it fills the field, and the failure comes at
  // "Load", which stays enabled for another try.
  rig.chooser.answers = {missing};
  Click(rig.page, "gmOpenButton");
  EXPECT_EQ(Text(rig.page, "gmFileField").toStdString(), missing);
  Click(rig.page, "gmLoadButton");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_NE(rig.op.messages[0].text.find(missing), std::string::npos);
  EXPECT_EQ(rig.model.groundMotionLoaded, 0);
  EXPECT_EQ(rig.model.groundMotionFile, "");
  EXPECT_TRUE(rig.Enabled("gmLoadButton"));

  const std::string record = rig.folder / "kobe.txt";
  // Three values, one to a line, give three points. GroundMotion.txt is the page's own copy with
  // six decimals, so 0.5 comes back as 0.500000.
  WriteBytes(record, "0.0\n0.5\n-0.25\n");
  rig.chooser.answers = {record};
  Click(rig.page, "gmOpenButton");
  Click(rig.page, "gmLoadButton");
  EXPECT_FALSE(rig.Enabled("gmLoadButton"));
  EXPECT_TRUE(rig.Enabled("gmPlotButton"));
  EXPECT_EQ(rig.model.groundMotionFile, record);
  EXPECT_EQ(rig.model.groundMotionLoaded, 1);
  EXPECT_EQ(rig.model.groundMotionPoints, 3);
  EXPECT_EQ(ReadBytes(rig.folder / "GroundMotion.txt"), "0.000000\n0.500000\n-0.250000\n");
}

// The boundary variant leaves out the mass, damping, stiffness, frequency and ground motion
// buttons and has an equK state instead, which follows the evaluation as stiffness does on the
// full page.
TEST(BoundaryModelPage, CarriesOnlyTheBoundaryModelAndItsEquK) {
  PageRig rig(Variant::Zivudideduz());
  // Looked up with findChild directly, because Child reports a failure for a widget that does not
  // exist, and here absence is the expected result.
  for (const char* absent : {"massButton", "dampingButton", "stiffnessButton", "frequencyButton",
                             "gmOpenButton", "gmLoadButton", "gmPlotButton"})
    EXPECT_EQ(rig.page.findChild<QPushButton*>(absent), nullptr) << absent;
  EXPECT_EQ(rig.page.findChild<QLineEdit*>("gmFileField"), nullptr);
  QStringList notes;
  for (QLabel* label : rig.page.findChildren<QLabel*>()) notes << label->text();
  for (const char* note :
       {"(ControlDOFs at the boundary)", "(Equivalent stiffness for iteration at the boundary)",
        "(Intergration for updating movement parameters at the boundary)",
        "(External force at the boundary)"})
    EXPECT_TRUE(notes.contains(note)) << note;
  EXPECT_FALSE(rig.Enabled("equKButton"));

  rig.model.SetDofCount(2);
  rig.model.intergrationDefined = 1;
  rig.page.RefreshModelPage();
  EXPECT_EQ(rig.State("equKState"), "Unavailable");
  EXPECT_EQ(rig.State("integrationState"), "Defined");
  EXPECT_EQ(rig.State("assignState"), "Undefined");
  // The evaluation moves equK from "Unavailable" to "Available" and enables its button; the
  // integration state comes from its flag and must not change.
  rig.page.EvaluationCompleted();
  EXPECT_EQ(rig.State("equKState"), "Available");
  EXPECT_TRUE(rig.Enabled("equKButton"));
  EXPECT_EQ(rig.State("integrationState"), "Defined");
  rig.page.ResetModelPage();
  EXPECT_EQ(rig.State("equKState"), "Unavailable");
  EXPECT_EQ(rig.State("integrationState"), "Undefined");
  EXPECT_FALSE(rig.Enabled("equKButton"));
  EXPECT_EQ(Text(rig.page, "dofField"), "0");
}

}  // namespace
