/*
 * Lists one entry per DOF of the model and turns the selected entries into a 0/1 mask for the
 * substructure given at construction. The model is written only when Save is pressed; closing the
 * dialog any other way leaves it alone. The list opens with nothing selected, so the mask holds
 * just what was picked while this dialog was open.
 */
#include "CSelectCtrlDOFsDlg.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "project/ProjectModel.h"

CSelectCtrlDOFsDlg::CSelectCtrlDOFsDlg(ProjectModel& model, int substructure, QWidget* parent)
    : QDialog(parent), model_(model), substructure_(substructure) {
  setWindowTitle("Control DOF");
  setObjectName("selectCtrlDofsDialog");
  setModal(true);

  char caption[32];
  std::snprintf(caption, sizeof caption, "Sub-%d", substructure_);
  auto* name = new QLineEdit(caption);
  name->setObjectName("subField");
  name->setReadOnly(true);

  dofs_ = new QListWidget;
  dofs_->setObjectName("dofList");
  dofs_->setSelectionMode(QAbstractItemView::MultiSelection);
  for (int i = 1; i <= model_.dofCount; ++i) dofs_->addItem(DialogFields::Integer(i));

  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(name);
  layout->addWidget(dofs_);
  layout->addLayout(DialogButtons::Row({save}));
}

void CSelectCtrlDOFsDlg::OnBnClickedSave() {
  // Entry i stands for DOF i + 1: with four DOFs and the second and fourth entries selected, the
  // mask is 0, 1, 0, 1.
  IndexVector mask(dofs_->count(), 0);
  for (int i = 0; i < dofs_->count(); ++i) mask[i] = dofs_->item(i)->isSelected() ? 1 : 0;
  model_.SetControlDofs(substructure_, mask);
  accept();
}
