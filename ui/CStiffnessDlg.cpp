/*
 * Fills a read-only n x n table once, in the constructor, so a later change of the model does not
 * appear in an open dialog.
 */
#include "CStiffnessDlg.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "FieldGrid.h"
#include "project/ProjectModel.h"

CStiffnessDlg::CStiffnessDlg(const ProjectModel& model, QWidget* parent) : QDialog(parent) {
  setWindowTitle(
      QString::fromStdString("Initial Stiffness" + ProjectUnits::After(model.units.Stiffness())));
  setObjectName("stiffnessDialog");
  setModal(true);
  const int n = model.dofCount > 0 ? model.dofCount : 0;
  grid_ = new FieldGrid("Element", n, n, "stiffness", this);
  grid_->setObjectName("stiffnessGrid");
  grid_->SetCellsReadOnly(true);
  // Only the value 1 marks a matrix to show; otherwise the grid keeps the cells it was made with.
  if (model.stiffnessAvailable == 1) grid_->SetValues(model.initialStiffness);
  QPushButton* ok = DialogButtons::Make("OK", "okButton", true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(DialogButtons::Row({ok}));
}
