/*
 * Lets the user pick a load for each control DOF and, outside the boundary variant, whether the
 * ground motion acts there. The constructor builds the rows and Preselect then fills them from the
 * assignment the project holds. loads_ and gmBoxes_ are indexed by the DOF from 0, while labels
 * and object names count from 1. The project is written only by the save handler, so dismissing
 * the dialog changes nothing.
 */
#include "CAssignExloadsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "ExloadsType.h"
#include "FieldColumn.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {

// The entry named exactly so; failing that, the first one equal but for letter case.
int FindLoad(const QComboBox* box, const QString& name) {
  // Load names may differ only in case, so the exact match has to come first: with "Sine" and
  // "sine" defined, "sine" must not find the first. No match gives -1, which leaves the box
  // without a selection.
  const int exact = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
  return exact >= 0 ? exact : box->findText(name, Qt::MatchFixedString);
}
}  // namespace

CAssignExloadsDlg::CAssignExloadsDlg(ProjectModel& project, Operator& op, const Variant& variant,
                                     QWidget* parent)
    : QDialog(parent), project_(project), op_(op), groundMotion_(!variant.boundary) {
  setWindowTitle(QStringLiteral("assign external loads"));
  const int n = project_.dofCount > 0 ? project_.dofCount : 0;
  auto* layout = new QVBoxLayout(this);
  rows_ = new FieldColumn({{QStringLiteral("Node"), QStringLiteral("node"), true}}, n, this);
  rows_->setObjectName(QStringLiteral("assignRows"));
  QGridLayout* grid = rows_->Layout();
  auto* loadsHeader = new QLabel(QStringLiteral("External loads"));
  grid->addWidget(loadsHeader, 0, 1);
  if (groundMotion_) {
    allBox_ = new QCheckBox(QStringLiteral("GM-All"));
    allBox_->setObjectName(QStringLiteral("gmAllCheck"));
    grid->addWidget(allBox_, 0, 2);
    // clicked follows the user's action only, so checking boxes from code does not start this
    // handler.
    connect(allBox_, &QCheckBox::clicked, this, [this] { OnBnClickedCheckgmall(); });
  }
  for (int k = 0; k < n; ++k) {
    rows_->Field(0, k)->setText(DialogFields::Integer(k + 1));
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("load%1").arg(k + 1));
    box->setMaxVisibleItems(10);  // a drop-down about 200 pixels tall
    for (int q = 0; q < project_.exloadsTypeCount; ++q)
      box->addItem(QString::fromStdString(project_.exloadsTypes[static_cast<size_t>(q)].name));
    // A combo box selects its first item when one is added to an empty list. Clearing that keeps
    // an unassigned node visible and lets the save handler refuse it.
    box->setCurrentIndex(-1);
    grid->addWidget(box, k + 1, 1);
    loads_.push_back(box);
    if (groundMotion_) {
      auto* gm = new QCheckBox(QStringLiteral("GM"));
      gm->setObjectName(QStringLiteral("gm%1").arg(k + 1));
      grid->addWidget(gm, k + 1, 2);
      gmBoxes_.push_back(gm);
    }
  }
  layout->addWidget(rows_, 1);

  auto* buttons = new QHBoxLayout;
  QPushButton* save = DialogButtons::Make(QStringLiteral("Save"), QStringLiteral("saveButton"));
  QPushButton* dismiss =
      DialogButtons::Make(QStringLiteral("Dismiss"), QStringLiteral("dismissButton"));
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(dismiss);
  layout->addLayout(buttons);
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedButtonassignexloadssave(); });
  connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);

  Preselect();
  resize(420, 360);
}

void CAssignExloadsDlg::Preselect() {
  const int n = static_cast<int>(loads_.size());
  if (project_.exloadsAssigned == 1) {
    const int names = static_cast<int>(project_.exloadsAssignment.size());
    // The stored assignment may be shorter or longer than the present DOF count. Extra names are
    // ignored, and rows without a name stay unselected.
    for (int k = 0; k < n && k < names; ++k)
      loads_[k]->setCurrentIndex(
          FindLoad(loads_[k], QString::fromStdString(project_.exloadsAssignment[k])));
  }
  if (groundMotion_ && project_.groundMotionAssigned == 1) {
    for (int k = 0; k < n && k < project_.groundMotionDOFs.Size(); ++k) {
      const int choice = project_.groundMotionDOFs[k];
      // Any other stored value leaves the box as it was built, unchecked.
      if (choice == 0 || choice == 1) gmBoxes_[k]->setChecked(choice == 1);
    }
  }
}

void CAssignExloadsDlg::OnBnClickedCheckgmall() {
  const bool all = allBox_->isChecked();
  for (QCheckBox* box : gmBoxes_) box->setChecked(all);
}

void CAssignExloadsDlg::OnBnClickedButtonassignexloadssave() {
  // All names are collected before the project is touched, so a missing selection in the last row
  // does not leave half an assignment behind.
  std::vector<std::string> names;
  for (QComboBox* box : loads_) {
    if (box->currentIndex() < 0) {
      op_.ShowMessage(kNoSelectionReport, Operator::Icon::Warning);
      return;
    }
    names.push_back(box->currentText().toStdString());
  }
  project_.SetExloadsAssignment(names);
  if (groundMotion_) {
    // One entry per DOF in row order: with three nodes and "GM" checked at the first and third,
    // the result is 1, 0, 1.
    IndexVector choices(static_cast<int>(gmBoxes_.size()));
    for (size_t k = 0; k < gmBoxes_.size(); ++k)
      choices[static_cast<int>(k)] = gmBoxes_[k]->isChecked() ? 1 : 0;
    project_.groundMotionDOFs = choices;
    // Preselect shows the stored choices only when this flag is 1.
    project_.groundMotionAssigned = 1;
  }
  accept();
}
