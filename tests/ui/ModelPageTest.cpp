#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "ModalDriver.h"
#include "ScriptedFileChooser.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CDampingDlg.h"
#include "ui/CMassDlg.h"
#include "ui/CModelDlg.h"
#include "ui/DesktopOperator.h"

namespace {

// The page on its own, as the main window makes it, working in a temporary project folder; its
// boxes recorded, or shown as the programs show them.
template <class PageOperator = RecordingOperator>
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

  TempFolder folder;
  ProjectModel model;
  PageOperator op;
  ScriptedFileChooser chooser;
  CModelDlg page;
};

// Three DOFs with masses, Rayleigh ratios, an integration and an assigned load, as opened.
template <class PageOperator>
void DefineThreeDofs(PageRig<PageOperator>& rig) {
  rig.model.SetDofCount(3);
  rig.model.mass = Vector(std::vector<double>{5.0, 6.0, 7.0});
  rig.model.AddExloadsType({"Wind", "Constants", Vector(std::vector<double>{2.0})});
  rig.model.exloadsAssignment = {"Wind", "", "Wind"};
  rig.model.massDefined = rig.model.rayleighDefined = rig.model.intergrationDefined = 1;
  rig.model.exloadsTypesDefined = rig.model.exloadsAssigned = 1;
  rig.page.RefreshModelPage();
  ASSERT_EQ(Text(rig.page, "dofField"), "3");
}

// The three DOFs of DefineThreeDofs are all there, or the model holds `count` DOFs and no data.
template <class PageOperator>
void ExpectModel(const PageRig<PageOperator>& rig, int count) {
  EXPECT_EQ(rig.model.dofCount, count);
  if (count == 3) {
    EXPECT_EQ(rig.model.mass, Vector(std::vector<double>{5.0, 6.0, 7.0}));
    EXPECT_EQ(rig.model.exloadsTypeCount, 1);
    EXPECT_EQ(rig.model.exloadsAssignment, (std::vector<std::string>{"Wind", "", "Wind"}));
    EXPECT_EQ(rig.State("massState"), "Defined");
    EXPECT_EQ(rig.State("assignState"), "Defined");
    return;
  }
  EXPECT_EQ(rig.model.mass, Vector(count, 0.0));
  EXPECT_EQ(rig.model.exloadsTypeCount, 0);
  EXPECT_EQ(rig.model.exloadsAssignment, std::vector<std::string>(count));
  EXPECT_EQ(rig.model.massDefined, 0);
  EXPECT_EQ(rig.model.exloadsAssigned, 0);
  EXPECT_EQ(rig.State("massState"), "Undefined");
  EXPECT_EQ(rig.State("assignState"), "Undefined");
  // The ratios and the integration do not depend on the count.
  EXPECT_EQ(rig.State("dampingState"), "Defined");
  EXPECT_EQ(rig.State("integrationState"), "Defined");
  EXPECT_EQ(rig.State("stiffnessState"), "Unavailable");
}

const char* const kClearQuestion =
    "Changing the number of control DOFs clears the masses, damping, stiffness, loads, their "
    "assignments and the limits of each DOF. Change it?";

// How the operator ends an edit of ControlDOFs.
enum class Ending { Return, FocusOut };

// The page in a window of its own that has the keyboard, with the focus in ControlDOFs; the
// typed text replaces the count shown (an empty text erases it).
template <class PageOperator>
QLineEdit* TypeIntoControlDofs(PageRig<PageOperator>& rig, const QString& typed) {
  rig.page.show();
  rig.page.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&rig.page));
  auto* field = Child<QLineEdit>(rig.page, "dofField");
  field->setFocus();
  field->selectAll();
  if (typed.isEmpty())
    QTest::keyClick(field, Qt::Key_Backspace);
  else
    QTest::keyClicks(field, typed);
  return field;
}

void EndEdit(CModelDlg& page, QLineEdit* field, Ending ending) {
  if (ending == Ending::Return)
    QTest::keyClick(field, Qt::Key_Return);
  else
    Child<QLineEdit>(page, "gmFileField")->setFocus();
}

// Typing edits the text only; Return or the loss of the focus commits it. A count other than
// the one held asks before clearing the model's data; text that is no integer, an empty field
// included, is refused and the count held is shown again; the count held, typed again, changes
// nothing.
TEST(ControlDofs, CommitsOnReturnOrFocusLossNotPerKeystroke) {
  struct Case {
    const char* typed;
    Ending ending;
    bool answer;
    int count;
    const char* shown;
    const char* message;  // nullptr: none
    size_t questions;
  };
  const Case cases[] = {
      {"12", Ending::Return, true, 12, "12", nullptr, 1},
      {"12", Ending::FocusOut, true, 12, "12", nullptr, 1},
      {"12", Ending::Return, false, 3, "3", nullptr, 1},
      {"", Ending::FocusOut, true, 3, "3", "Please enter an integer.", 0},
      {"", Ending::Return, true, 3, "3", "Please enter an integer.", 0},
      {"abc", Ending::Return, true, 3, "3", "Please enter an integer.", 0},
      {"3", Ending::Return, true, 3, "3", nullptr, 0},
      {"03", Ending::FocusOut, true, 3, "3", nullptr, 0},
      {"20000", Ending::Return, true, 3, "3", "The number of control DOFs is limited to 1024.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\", " +
                 (c.ending == Ending::Return ? "Return" : "focus out") +
                 (c.answer ? ", Yes" : ", NO"));
    PageRig rig;
    DefineThreeDofs(rig);
    rig.op.answer = c.answer;
    QLineEdit* field = TypeIntoControlDofs(rig, c.typed);
    EXPECT_TRUE(rig.op.messages.empty());
    EXPECT_TRUE(rig.op.questions.empty());
    ExpectModel(rig, 3);

    EndEdit(rig.page, field, c.ending);
    EXPECT_EQ(field->text(), c.shown);
    ASSERT_EQ(rig.op.messages.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(rig.op.messages[0].text, c.message);
    }
    ASSERT_EQ(rig.op.questions.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(rig.op.questions[0], kClearQuestion);
      EXPECT_EQ(rig.op.presets[0], Operator::Answer::No);
    }
    ExpectModel(rig, c.count);
  }
}

// With the programs' own boxes: each opens once, although it takes the focus from the field,
// and Return or Space in the question answers "NO", so nothing is cleared.
TEST(ControlDofs, EachBoxOpensOnceAndAKeyInTheQuestionClearsNothing) {
  struct Case {
    const char* typed;
    Ending ending;
    BoxReplies::Reply reply;
    int count;
    const char* box;
  };
  const Case cases[] = {
      {"12", Ending::Return, BoxReplies::Reply::Return, 3, kClearQuestion},
      {"12", Ending::FocusOut, BoxReplies::Reply::Space, 3, kClearQuestion},
      {"12", Ending::Return, BoxReplies::Reply::Yes, 12, kClearQuestion},
      {"", Ending::FocusOut, BoxReplies::Reply::Return, 3, "Please enter an integer."},
      {"abc", Ending::Return, BoxReplies::Reply::Return, 3, "Please enter an integer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\", answered with " +
                 std::to_string(static_cast<int>(c.reply)));
    PageRig<DesktopOperator> rig;
    DefineThreeDofs(rig);
    QLineEdit* field = TypeIntoControlDofs(rig, c.typed);
    BoxReplies replies(c.reply);
    EndEdit(rig.page, field, c.ending);
    EXPECT_EQ(replies.texts, QStringList{c.box});
    EXPECT_EQ(field->text(), QString::number(c.count));
    ExpectModel(rig, c.count);
  }
}

// A click on "Mass" ends the edit. When a box about the text opens first, it takes the click's
// release: the button is not left pressed and its dialog does not open. Without a box the click
// goes on to its button.
TEST(ControlDofs, AClickThatABoxInterruptsPressesNothing) {
  struct Case {
    const char* typed;
    bool box;
  };
  for (const Case& c : {Case{"abc", true}, Case{"12", true}, Case{"3", false}}) {
    SCOPED_TRACE(c.typed);
    PageRig<DesktopOperator> rig;
    DefineThreeDofs(rig);
    TypeIntoControlDofs(rig, c.typed);
    auto* mass = Child<QPushButton>(rig.page, "massButton");
    bool boxed = false;
    bool massOpened = false;
    WhenModal<QDialog>([&](QDialog& box) {
      if (auto* dialog = dynamic_cast<CMassDlg*>(&box)) {
        massOpened = true;
        dialog->reject();
        return;
      }
      boxed = true;
      // The operator lets go of the mouse while the box is up, then presses Return in it.
      QTest::mouseRelease(mass, Qt::LeftButton);
      QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_Return);
    });
    QTest::mousePress(mass, Qt::LeftButton);
    if (!c.box) QTest::mouseRelease(mass, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxed, c.box);
    EXPECT_EQ(massOpened, !c.box);
    EXPECT_FALSE(mass->isDown());
    ExpectModel(rig, 3);
  }
}

// Flags and the state fields they give after a refresh; the evaluation's changes on top.
TEST(ModelPage, RefreshResetAndEvaluationCompleteFollowTheirRules) {
  struct Case {
    int mass, rayleigh, damping, integration, types, assigned;
    const char* massState;
    const char* dampingState;
    const char* integrationState;
    const char* assignState;
  };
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

    rig.page.EvaluationCompleted();
    for (const char* state : {"dampingState", "stiffnessState", "frequencyState"})
      EXPECT_EQ(rig.State(state), "Available") << state;
    rig.model.rayleighFailure = "equal natural frequencies make Rayleigh damping undefined";
    rig.page.EvaluationCompleted();
    EXPECT_EQ(rig.State("dampingState"), "Defined") << "damping that could not be derived";
    rig.model.rayleighFailure.clear();
    EXPECT_EQ(rig.State("massState"), c.massState);
    EXPECT_TRUE(rig.Enabled("stiffnessButton"));
    EXPECT_TRUE(rig.Enabled("frequencyButton"));

    rig.page.ResetModelPage();
    EXPECT_EQ(Text(rig.page, "dofField"), "0");
    EXPECT_EQ(Text(rig.page, "gmFileField"), "");
    EXPECT_EQ(rig.model.dofCount, 7);
    for (const char* state : {"massState", "dampingState", "integrationState", "assignState"})
      EXPECT_EQ(rig.State(state), "Undefined") << state;
    for (const char* state : {"stiffnessState", "frequencyState"})
      EXPECT_EQ(rig.State(state), "Unavailable") << state;
    for (const char* button :
         {"stiffnessButton", "frequencyButton", "gmLoadButton", "gmPlotButton"})
      EXPECT_FALSE(rig.Enabled(button)) << button;
  }
}

TEST(ModelPage, StateFieldsAfterTheirDialogsFollowTheFlagsWhicheverButtonClosedThem) {
  PageRig rig;
  rig.model.SetDofCount(2);
  rig.page.RefreshModelPage();

  // Cancelled Mass dialog: the flag is unchanged, so is the state.
  WhenModal<CMassDlg>([](CMassDlg& dialog) { Click(dialog, "cancelButton"); });
  Click(rig.page, "massButton");
  EXPECT_EQ(rig.State("massState"), "Undefined");
  WhenModal<CMassDlg>([](CMassDlg& dialog) { Click(dialog, "saveButton"); });
  Click(rig.page, "massButton");
  EXPECT_EQ(rig.State("massState"), "Defined");

  // Damping: one of the two flags "Defined", both "Available" (ratios and derived matrix).
  struct Damping {
    int rayleigh, matrix;
    const char* state;
  };
  for (const Damping& d :
       {Damping{1, 0, "Defined"}, Damping{1, 1, "Available"}, Damping{0, 0, "Undefined"}}) {
    rig.model.rayleighDefined = d.rayleigh;
    rig.model.dampingDefined = d.matrix;
    WhenModal<CDampingDlg>([](CDampingDlg& dialog) { dialog.reject(); });
    Click(rig.page, "dampingButton");
    EXPECT_EQ(rig.State("dampingState"), d.state);
  }

  // After its dialog the assignment state needs the assignment only; a refresh also needs the
  // load definitions.
  rig.model.exloadsAssigned = 1;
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
