/*
 * Drives the external load dialogs against a ProjectModel and checks what they show, store and
 * refuse. Most manager tests click through the real chain of modal dialogs: a handler is queued
 * with WhenModal, then the click that opens the dialog blocks until that handler has closed it.
 * The edit dialogs are also built directly and saved by calling their slot, with no modal loop.
 * Prompts land in a RecordingOperator, while inconsistent calls surface as FatalError.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <functional>

#include "ModalDriver.h"
#include "numerics/FatalError.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CCreateExloadsDlg.h"
#include "ui/CEditConnectionDlg.h"
#include "ui/CEditExloadsDlg.h"
#include "ui/CExloadsManagerDlg.h"
#include "ui/ExloadsType.h"

namespace {

using EditAction = std::function<void(CEditExloadsBaseDlg&)>;

Vector V(std::initializer_list<double> values) { return Vector(std::vector<double>(values)); }

// The values are row numbers in the create dialog's type list, so their order must match that
// list: kLinear, 2, selects "FunctionLinear".
enum TypeRow { kConstants, kConnection, kLinear, kQuadratic, kCubic, kSine, kCosine };

ProjectModel ModelWithLoads(const std::vector<ExternalLoad>& loads) {
  ProjectModel model;
  model.SetDofCount(2);
  for (const ExternalLoad& load : loads) model.AddExloadsType(load);
  return model;
}

// Manager "create" -> create dialog (name, type) -> "Continue" -> the type's edit dialog.
void CreateLoad(CExloadsManagerDlg& manager, const QString* name, int typeRow, EditAction edit) {
  // Each handler is queued before the click that opens its dialog, because that click returns only
  // once the dialog has closed. The name is captured as a pointer, which stays valid since the
  // final click runs the whole chain before this function returns.
  WhenModal<CCreateExloadsDlg>([=](CCreateExloadsDlg& create) {
    // A null name leaves the dialog's default in place, which is different from typing an empty
    // name.
    if (name) SetText(create, "nameEdit", *name);
    Child<QListWidget>(create, "typeList")->setCurrentRow(typeRow);
    WhenModal<CEditExloadsBaseDlg>(edit);
    Click(create, "continueButton");
  });
  Click(manager, "createButton");
}

void CreateLoad(CExloadsManagerDlg& manager, const QString& name, int typeRow, EditAction edit) {
  CreateLoad(manager, &name, typeRow, std::move(edit));
}

// The button name is kept as a bare pointer until the dialog opens, so pass a string literal.
EditAction Press(const char* button) {
  return [button](CEditExloadsBaseDlg& edit) { Click(edit, button); };
}

// Manager "Edit" on a row, with the edit dialog driven by action.
void EditRow(CExloadsManagerDlg& manager, int row, EditAction action) {
  // "Edit" acts on the current row, so the selection has to come before the click.
  Child<QListWidget>(manager, "exloadsList")->setCurrentRow(row);
  WhenModal<CEditExloadsBaseDlg>(action);
  Click(manager, "editButton");
}

// Both outcomes are checked: returning normally is a failure, and so is a FatalError with another
// text. Other exception types are not caught here.
void ExpectFatal(const std::function<void()>& action, const std::string& text) {
  try {
    action();
    ADD_FAILURE() << "no fatal error, expected: " << text;
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Text(), text);
  }
}

}  // namespace

TEST(ExloadsManager, CreatesLoadsUnderNewNamesOnly) {
  ProjectModel model = ModelWithLoads({});
  RecordingOperator op;
  CExloadsManagerDlg manager(model, op);

  // The null pointer picks the overload that leaves the name alone, so the load gets the default
  // "ET-".
  CreateLoad(manager, nullptr, kLinear, [](CEditExloadsBaseDlg& edit) {
    EXPECT_EQ(edit.windowTitle(), "edit external loads");
    EXPECT_EQ(Text(edit, "nameEdit"), "ET-");
    EXPECT_EQ(Text(edit, "typeEdit"), "FunctionLinear");
    EXPECT_EQ(Text(edit, "aEdit"), "100000");
    EXPECT_EQ(Text(edit, "bEdit"), "0");
    Click(edit, "saveButton");
  });
  ASSERT_EQ(model.exloadsTypeCount, 1);
  EXPECT_EQ(model.exloadsTypes[0], (ExternalLoad{"ET-", "FunctionLinear", V({100000.0, 0.0})}));
  EXPECT_EQ(model.exloadsTypesDefined, 1);

  // The default name again: refused, the dialog stays open with the name as typed.
  WhenModal<CCreateExloadsDlg>([&op](CCreateExloadsDlg& create) {
    EXPECT_EQ(Text(create, "nameEdit"), "ET-");
    Child<QListWidget>(create, "typeList")->setCurrentRow(kConstants);
    Click(create, "continueButton");
    // Stops the handler before back() would be called on an empty list.
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().text, "Name Exists!");
    EXPECT_EQ(op.messages.back().icon, Operator::Icon::Warning);
    EXPECT_TRUE(create.isVisible());
    EXPECT_EQ(Text(create, "nameEdit"), "ET-");
    // The refused dialog is still modal; without this click the "create" click below would never
    // return.
    Click(create, "cancelButton");
  });
  Click(manager, "createButton");

  // Names are compared exactly: letter case makes a different name, so does the empty one.
  for (const QString name : {"L1", "l1", ""})
    CreateLoad(manager, name, kConstants, Press("saveButton"));

  EXPECT_EQ(model.exloadsTypeCount, 4);
  // Rows keep the order of creation and read "name ; keyword", so the load with the empty name
  // starts with a blank.
  EXPECT_EQ(Rows(manager, "exloadsList"), QStringList({"ET- ; FunctionLinear", "L1 ; Constants",
                                                       "l1 ; Constants", " ; Constants"}));
}

TEST(ExloadsManager, DismissAndCancelAddNothing) {
  ProjectModel model = ModelWithLoads({});
  RecordingOperator op;
  CExloadsManagerDlg manager(model, op);

  // Dismissing is tried on both kinds of edit dialog, the one for coefficients and the one for
  // points.
  CreateLoad(manager, "L1", kLinear, Press("dismissButton"));
  CreateLoad(manager, "P", kConnection, Press("dismissButton"));

  // "Continue" without a type: refused, nothing opened, the dialog stays open.
  WhenModal<CCreateExloadsDlg>([&op](CCreateExloadsDlg& create) {
    Click(create, "continueButton");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, kNoSelectionReport);
    EXPECT_TRUE(create.isVisible());
    Click(create, "cancelButton");
  });
  Click(manager, "createButton");

  EXPECT_EQ(model.exloadsTypeCount, 0);
  EXPECT_EQ(model.exloadsTypesDefined, 0);
  EXPECT_TRUE(Rows(manager, "exloadsList").isEmpty());
}

TEST(ExloadsManager, RowsFollowTheLoadList) {
  const ExternalLoad l1{"L1", "FunctionLinear", V({3.0, 4.0})};
  const ExternalLoad l2{"L2", "Constants", V({7.0})};
  const ExternalLoad l3{"L3", "FunctionSine", V({1.0, 2.0, 3.0, 4.0})};
  ProjectModel model = ModelWithLoads({l1, l2, l3});
  RecordingOperator op;
  CExloadsManagerDlg manager(model, op);
  EXPECT_EQ(manager.windowTitle(), "External Loads Manager");
  EXPECT_EQ(Rows(manager, "exloadsList"),
            QStringList({"L1 ; FunctionLinear", "L2 ; Constants", "L3 ; FunctionSine"}));

  // Without a selected row "Edit" and "Delete" do nothing.
  manager.OnBnClickedButtoneditexloads();
  Click(manager, "deleteButton");
  EXPECT_EQ(model.exloadsTypeCount, 3);

  // The middle row is deleted so that a wrong index would show: L2 goes and L3 moves from index 1
  // + 1 to 1.
  Child<QListWidget>(manager, "exloadsList")->setCurrentRow(1);
  Click(manager, "deleteButton");
  EXPECT_EQ(Rows(manager, "exloadsList"),
            QStringList({"L1 ; FunctionLinear", "L3 ; FunctionSine"}));
  ASSERT_EQ(model.exloadsTypeCount, 2);
  EXPECT_EQ(model.exloadsTypes[0], l1);
  EXPECT_EQ(model.exloadsTypes[1], l3);
  EXPECT_EQ(model.exloadsTypesDefined, 1);

  // A list read from a file but not marked defined shows no rows.
  model.exloadsTypesDefined = 0;
  EXPECT_TRUE(Rows(CExloadsManagerDlg(model, op), "exloadsList").isEmpty());
}

TEST(ExloadsManager, EditShowsAndKeepsTheStoredCoefficients) {
  const ExternalLoad l1{"L1", "FunctionLinear", V({3.0, 4.0})};
  // The edited load sits at index 1 behind one of another type, so a dialog that ignored the row
  // would show the wrong load.
  ProjectModel model = ModelWithLoads({{"L0", "Constants", V({1.0})}, l1});
  RecordingOperator op;
  CExloadsManagerDlg manager(model, op);

  EditRow(manager, 1, [](CEditExloadsBaseDlg& edit) {
    EXPECT_EQ(Text(edit, "nameEdit"), "L1");
    EXPECT_EQ(Text(edit, "aEdit"), "3");
    EXPECT_EQ(Text(edit, "bEdit"), "4");
    Click(edit, "saveButton");
  });
  EXPECT_EQ(model.exloadsTypes[1], l1);

  // A field that is not a number: prompt, nothing stored, the dialog stays open.
  EditRow(manager, 1, [](CEditExloadsBaseDlg& edit) {
    // The valid "5" in the second field must not be stored either: a save is all or nothing, and
    // the load still equals l1 afterwards.
    SetText(edit, "aEdit", "abc");
    SetText(edit, "bEdit", "5");
    Click(edit, "saveButton");
    EXPECT_TRUE(edit.isVisible());
    Click(edit, "dismissButton");
  });
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Please enter a number.");
  EXPECT_EQ(model.exloadsTypes[1], l1);

  EditRow(manager, 1, [](CEditExloadsBaseDlg& edit) {
    // The strict reading accepts blanks around the number and an exponent, giving -2500.
    SetText(edit, "aEdit", " -2.5e3 ");
    SetText(edit, "bEdit", "0.1");
    Click(edit, "saveButton");
  });
  EXPECT_EQ(model.exloadsTypes[1].values, V({-2500.0, 0.1}));
  // Editing replaces the load in place, so neither the count nor the row order changes.
  EXPECT_EQ(model.exloadsTypeCount, 2);
  EXPECT_EQ(Rows(manager, "exloadsList"), QStringList({"L0 ; Constants", "L1 ; FunctionLinear"}));
}

TEST(EditExloads, EachCoefficientTypeShowsItsFormulaAndFields) {
  const struct {
    std::string keyword;
    QString formula;
    std::vector<const char*> fields;
    std::vector<double> initial;
  } cases[] = {
      {"Constants", "", {"fEdit"}, {0}},
      {"FunctionLinear", "f = at+b", {"aEdit", "bEdit"}, {100000, 0}},
      {"FunctionQuadratic", "f = at^2+bt+c", {"aEdit", "bEdit", "cEdit"}, {0, 0, 0}},
      {"FunctionCubic", "f = at^3+bt^2+ct+d", {"aEdit", "bEdit", "cEdit", "dEdit"}, {0, 0, 0, 0}},
      {"FunctionSine", "f = asin(bt+c)+d", {"aEdit", "bEdit", "cEdit", "dEdit"}, {0, 0, 0, 0}},
      {"FunctionCosine", "f = acos(bt+c)+d", {"aEdit", "bEdit", "cEdit", "dEdit"}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    ProjectModel model = ModelWithLoads({});
    RecordingOperator op;
    // The argument 1 makes saving append a new load; the tests that edit a stored load pass 0 and
    // its index as the last argument.
    CEditExloadsDlg edit(model, op, 1, "N", *ExloadsType::Find(c.keyword));
    EXPECT_EQ(Child<QLabel>(edit, "formulaLabel")->text(), c.formula);
    // The count is exact: a cubic type with four coefficients has six line edits, so a leftover
    // field would fail.
    EXPECT_EQ(edit.findChildren<QLineEdit*>().size(), static_cast<qsizetype>(c.fields.size() + 2));
    std::vector<double> typed;
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(Text(edit, c.fields[i]), QString::number(c.initial[i]));
      // The typed values 0.25, 0.5, 0.75 and 1 all differ, so storing coefficients in the wrong
      // order would be noticed. They are also exact in binary and survive the trip through text.
      typed.push_back(0.25 * static_cast<double>(i + 1));
      SetText(edit, c.fields[i], QString::number(typed.back()));
    }
    edit.OnBnClickedButtoneditexloadssave();
    ASSERT_EQ(model.exloadsTypeCount, 1);
    EXPECT_EQ(model.exloadsTypes[0], (ExternalLoad{"N", c.keyword, Vector(typed)}));
  }
}

TEST(EditConnection, StoresPointsInRowOrderAndShowsThemAgain) {
  ProjectModel model = ModelWithLoads({});
  RecordingOperator op;
  {
    CEditConnectionDlg edit(model, op, 1, "P");
    EXPECT_EQ(Child<QSpinBox>(edit, "pointEdit")->value(), 0);
    EXPECT_EQ(edit.findChild<QLineEdit*>("t1"), nullptr);
    // Setting the count creates the fields t1 to t3 and f1 to f3, so it must come before any text
    // is entered.
    Child<QSpinBox>(edit, "pointEdit")->setValue(3);
    const char* texts[][2] = {{"0", "0"}, {"1", "10"}, {"2", "0"}};
    for (int k = 0; k < 3; ++k) {
      SetText(edit, QString("t%1").arg(k + 1).toLatin1(), texts[k][0]);
      SetText(edit, QString("f%1").arg(k + 1).toLatin1(), texts[k][1]);
    }
    edit.OnBnClickedButtoneditexloadssave();
  }
  ASSERT_EQ(model.exloadsTypeCount, 1);
  // Points are stored flat as time and force field in turn, t1, f1, t2, f2 and so on, so three
  // points make six values.
  EXPECT_EQ(model.exloadsTypes[0],
            (ExternalLoad{"P", "Connection", V({0.0, 0.0, 1.0, 10.0, 2.0, 0.0})}));

  CEditConnectionDlg edit(model, op, 0, "P", 0);
  EXPECT_EQ(Child<QSpinBox>(edit, "pointEdit")->value(), 3);
  EXPECT_EQ(edit.Points(), 3);
  // Point rows use the fixed format with six decimals, unlike the coefficient fields, which show
  // "3" for 3.
  const char* shown[][2] = {
      {"0.000000", "0.000000"}, {"1.000000", "10.000000"}, {"2.000000", "0.000000"}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Text(edit, QString("t%1").arg(k + 1).toLatin1()), shown[k][0]);
    EXPECT_EQ(Text(edit, QString("f%1").arg(k + 1).toLatin1()), shown[k][1]);
  }
  EXPECT_EQ(edit.findChild<QLineEdit*>("t4"), nullptr);
  EXPECT_TRUE(op.messages.empty());
}

TEST(EditConnection, ChangingThePointCountRebuildsEmptyRows) {
  ProjectModel model = ModelWithLoads({{"P", "Connection", V({0.0, 0.0, 1.0, 10.0, 2.0, 0.0})}});
  RecordingOperator op;
  CEditConnectionDlg edit(model, op, 0, "P", 0);
  auto* count = Child<QSpinBox>(edit, "pointEdit");

  // Going from 3 to 4 points drops the three stored rows from view too: all eight fields come up
  // empty.
  count->stepUp();  // the spin control steps the count
  EXPECT_EQ(edit.Points(), 4);
  for (const char* field : {"t1", "f1", "t2", "f2", "t3", "f3", "t4", "f4"})
    EXPECT_EQ(Text(edit, field), "") << field;

  // An emptied count is refused; the rows are rebuilt, empty, for the count held before.
  SetText(edit, "t2", "5");
  // With the whole text selected, one Backspace empties the count in a single change, so exactly
  // one prompt is expected.
  count->findChild<QLineEdit*>()->selectAll();
  QTest::keyClick(count, Qt::Key_Backspace);
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Please enter an integer.");
  EXPECT_EQ(edit.Points(), 4);
  EXPECT_EQ(Text(edit, "t2"), "");
  EXPECT_NE(edit.findChild<QLineEdit*>("f4"), nullptr);

  edit.OnBnClickedButtoneditexloadssave();
  // Empty fields read as 0, so the four rows held before the refusal save as eight zeros in place
  // of the six old values.
  EXPECT_EQ(model.exloadsTypes[0].values, Vector(8, 0.0));
  EXPECT_EQ(model.exloadsTypeCount, 1);
}

TEST(EditConnection, RowsAreReadByTheLeadingNumberRule) {
  ProjectModel model = ModelWithLoads({{"P", "Connection", V({0.0, 1.0})}});
  RecordingOperator op;
  {
    CEditConnectionDlg edit(model, op, 0, "P", 0);
    // The change from 1 to 2 points empties the rows, so f2, which is never filled in, is saved as
    // 0.
    Child<QSpinBox>(edit, "pointEdit")->setValue(2);
    SetText(edit, "t1", " \t\n2.5abc");
    SetText(edit, "f1", "-1e2 kN");
    SetText(edit, "t2", "x7");
    edit.OnBnClickedButtoneditexloadssave();
  }
  // "2.5abc" gives 2.5 and "-1e2 kN" gives -100, while "x7" has no leading number and gives 0.
  EXPECT_EQ(model.exloadsTypes[0].values, V({2.5, -100.0, 0.0, 0.0}));
  {
    CEditConnectionDlg edit(model, op, 0, "P", 0);
    // Zero points is a valid count: saving stores an empty vector and prompts for nothing.
    Child<QSpinBox>(edit, "pointEdit")->setValue(0);
    edit.OnBnClickedButtoneditexloadssave();
  }
  EXPECT_EQ(model.exloadsTypes[0].values, Vector());
  EXPECT_TRUE(op.messages.empty());
}

TEST(EditExloads, InconsistentCallsAreFatal) {
  ProjectModel model =
      ModelWithLoads({{"L1", "FunctionLinear", V({3.0, 4.0})}, {"P", "Connection", V({0.0, 1.0})}});
  RecordingOperator op;
  const ExloadsType& linear = *ExloadsType::Find("FunctionLinear");
  const std::string opening = "Error: editexloads, OnInitDialog, check your codes";
  // Opening a stored load needs an index within the list and the name held there. The four calls
  // break this in turn: index 0 holds L1 and not L2, 2 is past the last load, index 1 holds P, and
  // -1 is negative.
  ExpectFatal([&] { CEditExloadsDlg(model, op, 0, "L2", linear, 0); }, opening);
  ExpectFatal([&] { CEditExloadsDlg(model, op, 0, "L1", linear, 2); }, opening);
  ExpectFatal([&] { CEditConnectionDlg(model, op, 0, "L1", 1); }, opening);
  ExpectFatal([&] { CEditConnectionDlg(model, op, 0, "P", -1); }, opening);

  const std::string saving =
      "Error: editexloads,OnBnClickedButtoneditexloadssave, check your codes";
  // With a mode other than 0 or 1 the dialog still opens, and the error comes only on saving,
  // before anything is added.
  ExpectFatal(
      [&] { CEditExloadsDlg(model, op, 2, "L3", linear).OnBnClickedButtoneditexloadssave(); },
      saving);
  ExpectFatal([&] { CEditConnectionDlg(model, op, -1, "P3").OnBnClickedButtoneditexloadssave(); },
              saving);
  EXPECT_EQ(model.exloadsTypeCount, 2);

  // The manager still lists a load whose keyword matches no type; only "Edit" needs the type and
  // fails.
  model.exloadsTypes[0].type = "FunctionLiner";
  CExloadsManagerDlg manager(model, op);
  Child<QListWidget>(manager, "exloadsList")->setCurrentRow(0);
  // The slot is called directly so that the exception reaches ExpectFatal without crossing Qt's
  // event delivery, which does not support exceptions.
  ExpectFatal([&] { manager.OnBnClickedButtoneditexloads(); },
              "Error: exloadsmanager, OnBnClickedButtoneditexloads, check your codes");
}
