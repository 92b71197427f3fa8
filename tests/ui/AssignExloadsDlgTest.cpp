/*
 * Drives the dialog that gives every node a load and, in one variant, a ground-motion tick. A test
 * fills a ProjectModel, opens the dialog on it, works the child widgets by object name and then
 * reads the model back. The dialog preselects from the model when it is built and writes to it on
 * Save, so stored choices are checked by building a second dialog. Refusals arrive as messages in
 * the RecordingOperator.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "ModalDriver.h"
#include "project/ProjectModel.h"
#include "tests/support/RecordingOperator.h"
#include "ui/CAssignExloadsDlg.h"
#include "ui/CExloadsManagerDlg.h"
#include "ui/ExloadsType.h"

namespace {

// The loads differ only in name, because these tests look at names and their order, not at values.
ProjectModel ModelWithLoads(int n, const std::vector<std::string>& names) {
  ProjectModel model;
  model.SetDofCount(n);
  for (const std::string& name : names) model.AddExloadsType({name, "Constants", Vector(1, 1.0)});
  return model;
}

// Nodes count from 1, so node 2 has the box "load2". The temporary Latin-1 bytes live until Child
// has returned.
QComboBox* Loads(const QWidget& dialog, int node) {
  return Child<QComboBox>(dialog, QString("load%1").arg(node).toLatin1());
}

QCheckBox* Gm(const QWidget& dialog, int node) {
  return Child<QCheckBox>(dialog, QString("gm%1").arg(node).toLatin1());
}

// Keeps the order of the items, so comparing the result checks order as well as content.
QStringList Entries(const QComboBox* box) {
  QStringList entries;
  for (int i = 0; i < box->count(); ++i) entries << box->itemText(i);
  return entries;
}

}  // namespace

// Sorting would show with these names: by character code they become A, Z, m, and without regard
// to case A, m, Z.
TEST(AssignExloads, OpensWithOneRowPerNodeAndNoChoice) {
  ProjectModel model = ModelWithLoads(3, {"Z", "A", "m"});
  RecordingOperator op;
  CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
  EXPECT_EQ(dialog.windowTitle(), "assign external loads");
  for (int node = 1; node <= 3; ++node) {
    auto* field = Child<QLineEdit>(dialog, QString("node%1").arg(node).toLatin1());
    EXPECT_EQ(field->text(), QString::number(node));
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(Entries(Loads(dialog, node)), QStringList({"Z", "A", "m"}));  // list order, unsorted
    EXPECT_EQ(Loads(dialog, node)->currentIndex(), -1);
    EXPECT_FALSE(Gm(dialog, node)->isChecked());
    EXPECT_EQ(Gm(dialog, node)->text(), "GM");
  }
  EXPECT_EQ(dialog.findChild<QComboBox*>("load4"), nullptr);
  EXPECT_FALSE(Child<QCheckBox>(dialog, "gmAllCheck")->isChecked());
}

// Saving is all or nothing: one node without a load keeps the loads and ticks of the other nodes
// out of the model too.
TEST(AssignExloads, SaveStoresLoadsAndGroundMotionChoices) {
  ProjectModel model = ModelWithLoads(3, {"L1", "L2"});
  RecordingOperator op;
  {
    CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
    Loads(dialog, 1)->setCurrentIndex(1);
    Loads(dialog, 3)->setCurrentIndex(0);
    Gm(dialog, 2)->setChecked(true);

    // A node without a load: refused, nothing stored, still open.
    dialog.show();
    Click(dialog, "saveButton");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, kNoSelectionReport);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(model.exloadsAssigned, 0);
    EXPECT_EQ(model.groundMotionAssigned, 0);

    Loads(dialog, 2)->setCurrentIndex(1);
    Click(dialog, "saveButton");
    EXPECT_FALSE(dialog.isVisible());
  }
  // The nodes chose list indexes 1, 1 and 0, which are L2, L2 and L1. The ticks become one 0 or 1
  // per node.
  EXPECT_EQ(model.exloadsAssignment, (std::vector<std::string>{"L2", "L2", "L1"}));
  EXPECT_EQ(model.groundMotionDOFs, IndexVector(std::vector<int32_t>{0, 1, 0}));
  EXPECT_EQ(model.exloadsAssigned, 1);
  EXPECT_EQ(model.groundMotionAssigned, 1);

  // Opened again it shows what was stored; "Dismiss" stores nothing.
  CAssignExloadsDlg again(model, op, Variant::Pelvaro());
  EXPECT_EQ(Loads(again, 1)->currentText(), "L2");
  EXPECT_EQ(Loads(again, 3)->currentText(), "L1");
  EXPECT_TRUE(Gm(again, 2)->isChecked());
  EXPECT_FALSE(Gm(again, 1)->isChecked());
  // Gives Dismiss a change to discard: had it been stored, node 1 would now hold L1.
  Loads(again, 1)->setCurrentIndex(0);
  Click(again, "dismissButton");
  EXPECT_EQ(model.exloadsAssignment[0], "L2");
}

// Node 2 is ticked beforehand, so flipping each row instead of setting it would leave node 2 clear
// after the first click.
TEST(AssignExloads, GmAllTicksAndClearsEveryRow) {
  ProjectModel model = ModelWithLoads(3, {"L1"});
  RecordingOperator op;
  CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
  Gm(dialog, 2)->setChecked(true);
  auto* all = Child<QCheckBox>(dialog, "gmAllCheck");
  all->click();
  for (int node = 1; node <= 3; ++node) EXPECT_TRUE(Gm(dialog, node)->isChecked()) << node;
  all->click();
  for (int node = 1; node <= 3; ++node) EXPECT_FALSE(Gm(dialog, node)->isChecked()) << node;
}

TEST(AssignExloads, PreselectionMatchesNamesAndStoredChoices) {
  ProjectModel model = ModelWithLoads(5, {"L1", "l1", "Wind"});
  model.SetExloadsAssignment({"l1", "wind", "Gone", "", "L1"});
  // The vector is written directly, so its flag is set by hand; with the flag at 0 no row is
  // ticked.
  model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 0, 2});  // shorter than n
  model.groundMotionAssigned = 1;
  RecordingOperator op;
  CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
  // The exact name first; otherwise the list's search, which ignores letter case.
  EXPECT_EQ(Loads(dialog, 1)->currentIndex(), 1);
  // "wind" has no exact match and finds "Wind" at index 2. Node 1's "l1" takes index 1, although a
  // search without regard to case would meet "L1" at index 0 first.
  EXPECT_EQ(Loads(dialog, 2)->currentIndex(), 2);
  EXPECT_EQ(Loads(dialog, 3)->currentIndex(), -1);
  EXPECT_EQ(Loads(dialog, 4)->currentIndex(), -1);
  EXPECT_EQ(Loads(dialog, 5)->currentIndex(), 0);
  EXPECT_TRUE(Gm(dialog, 1)->isChecked());
  EXPECT_FALSE(Gm(dialog, 2)->isChecked());
  EXPECT_FALSE(Gm(dialog, 3)->isChecked());  // neither 0 nor 1: left as it was
  // Node 5 lies past the three stored entries and stays unticked.
  EXPECT_FALSE(Gm(dialog, 5)->isChecked());

  // Without the flags nothing is preselected.
  model.exloadsAssigned = 0;
  model.groundMotionAssigned = 0;
  CAssignExloadsDlg fresh(model, op, Variant::Pelvaro());
  EXPECT_EQ(Loads(fresh, 1)->currentIndex(), -1);
  EXPECT_FALSE(Gm(fresh, 1)->isChecked());
}

// Assignments are kept by name, not by position: deleting L2 moves L3 from index 2 to 1, and node
// 2 still shows L3.
TEST(AssignExloads, NodeOfADeletedLoadShowsNoSelection) {
  ProjectModel model = ModelWithLoads(2, {"L1", "L2", "L3"});
  model.SetExloadsAssignment({"L2", "L3"});
  RecordingOperator op;
  {
    CExloadsManagerDlg manager(model, op);
    Child<QListWidget>(manager, "exloadsList")->setCurrentRow(1);
    Click(manager, "deleteButton");
  }
  EXPECT_EQ(model.exloadsAssignment, (std::vector<std::string>{"L2", "L3"}));  // left in place
  CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
  EXPECT_EQ(Entries(Loads(dialog, 1)), QStringList({"L1", "L3"}));
  EXPECT_EQ(Loads(dialog, 1)->currentIndex(), -1);
  EXPECT_EQ(Loads(dialog, 2)->currentText(), "L3");
}

TEST(AssignExloads, BoundaryCoordinatorAssignsLoadsOnly) {
  ProjectModel model = ModelWithLoads(2, {"L1"});
  // Starts with ones while the flag is 0, so a save that wrote ground motion would change the
  // vector or the flag.
  model.groundMotionDOFs = IndexVector(std::vector<int32_t>{1, 1});
  RecordingOperator op;
  CAssignExloadsDlg dialog(model, op, Variant::Zivudideduz());
  EXPECT_EQ(dialog.findChild<QCheckBox*>("gmAllCheck"), nullptr);
  EXPECT_TRUE(dialog.findChildren<QCheckBox*>().isEmpty());
  Loads(dialog, 1)->setCurrentIndex(0);
  Loads(dialog, 2)->setCurrentIndex(0);
  dialog.OnBnClickedButtonassignexloadssave();
  EXPECT_EQ(model.exloadsAssignment, (std::vector<std::string>{"L1", "L1"}));
  EXPECT_EQ(model.exloadsAssigned, 1);
  EXPECT_EQ(model.groundMotionAssigned, 0);
  EXPECT_EQ(model.groundMotionDOFs, IndexVector(std::vector<int32_t>{1, 1}));
}

TEST(AssignExloads, RowsScrollWhenTheyDoNotFit) {
  ProjectModel model = ModelWithLoads(60, {"L1"});
  RecordingOperator op;
  CAssignExloadsDlg dialog(model, op, Variant::Pelvaro());
  dialog.resize(420, 300);
  dialog.show();
  // Lets the pending layout work run, so that the scroll range is known before it is read.
  QApplication::processEvents();
  auto* rows = Child<QScrollArea>(dialog, "assignRows");
  EXPECT_GT(rows->verticalScrollBar()->maximum(), 0);
  rows->ensureWidgetVisible(Loads(dialog, 60));
  // A widget scrolled out of the viewport has an empty visible region, so a valid rectangle means
  // that some of row 60 shows.
  EXPECT_TRUE(Loads(dialog, 60)->visibleRegion().boundingRect().isValid());
}
