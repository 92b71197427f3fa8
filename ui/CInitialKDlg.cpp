/*
 * Edits the equivalent stiffness as a square grid, one row and one column per control DOF; the
 * model is written only by Save.
 */
#include "CInitialKDlg.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "FieldExchange.h"
#include "FieldGrid.h"
#include "project/ProjectModel.h"

CInitialKDlg::CInitialKDlg(ProjectModel& model, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), op_(op) {
  setWindowTitle("Initial K for Iteration");
  setObjectName("initialKDialog");
  setModal(true);
  const int n = model_.dofCount > 0 ? model_.dofCount : 0;
  grid_ = new FieldGrid("Node", n, n, "keq", this);
  grid_->setObjectName("keqGrid");
  // Stored values are shown only while the flag is exactly 1; otherwise the grid stays as it was
  // created.
  if (model_.equivalentStiffnessDefined == 1) grid_->SetValues(model_.equivalentStiffness);
  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* dismiss = DialogButtons::Make("Dismiss", "dismissButton");
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(dismiss, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_);
  layout->addLayout(DialogButtons::Row({save, dismiss}));
}

void CInitialKDlg::OnBnClickedSave() {
  FieldExchange exchange(op_);
  // One exchange collects the outcome of all cells. If it failed, the method returns before
  // touching the model and the dialog stays open for correction.
  const Matrix keq = grid_->Values(exchange);
  if (exchange.Failed()) return;
  model_.equivalentStiffness = keq;
  model_.equivalentStiffnessDefined = 1;
  accept();
}
