/*
 * Collects a name and a type for a new load, then passes both to the edit dialog for that type.
 * Continue checks the name against the defined loads first and the type selection second; either
 * failure shows a warning and returns. Storing is left to the nested dialog, so this one closes
 * after it whether or not a load was added.
 */
#include "CCreateExloadsDlg.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ExloadsType.h"
#include "RunEditExloadsDlg.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

CCreateExloadsDlg::CCreateExloadsDlg(ProjectModel& project, Operator& op, QWidget* parent)
    : QDialog(parent), project_(project), op_(op) {
  setWindowTitle(QStringLiteral("create external loads"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  nameEdit_ = new QLineEdit(QStringLiteral("ET-"));
  nameEdit_->setObjectName(QStringLiteral("nameEdit"));
  typeList_ = new QListWidget;
  typeList_->setObjectName(QStringLiteral("typeList"));
  typeList_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const ExloadsType& type : ExloadsType::All())
    typeList_->addItem(QString::fromStdString(type.keyword));
  // No row starts out chosen, so the user has to pick a type; Continue takes an empty selection to
  // mean that none was picked.
  typeList_->setCurrentRow(-1);
  form->addRow(QStringLiteral("Name"), nameEdit_);
  form->addRow(QStringLiteral("Type"), typeList_);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  auto* next = new QPushButton(QStringLiteral("Continue"));
  next->setObjectName(QStringLiteral("continueButton"));
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the name field
  // would then press Continue.
  next->setAutoDefault(false);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  cancel->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(next);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(next, &QPushButton::clicked, this, [this] { OnBnClickedButtoncreateexloadscontinue(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CCreateExloadsDlg::OnBnClickedButtoncreateexloadscontinue() {
  const std::string name = nameEdit_->text().toStdString();
  for (int q = 0; q < project_.exloadsTypeCount; ++q) {
    if (project_.exloadsTypes[static_cast<size_t>(q)].name == name) {
      op_.ShowMessage("Name Exists!", Operator::Icon::Warning);
      return;
    }
  }
  const QList<QListWidgetItem*> selected = typeList_->selectedItems();
  if (selected.isEmpty()) {
    op_.ShowMessage(kNoSelectionReport, Operator::Icon::Warning);
    return;
  }
  // The 1 marks a new load, so the index 0 after the type is only a placeholder and selects no
  // stored load.
  RunEditExloadsDlg(project_, op_, 1, name, selected.front()->text().toStdString(), 0, this);
  accept();
}
