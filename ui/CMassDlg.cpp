/*
 * Edits one lumped mass per DOF and stores it in two forms, a vector and a diagonal matrix. Save
 * reads all cells before it writes either form, so a refused cell leaves the model unchanged.
 */
#include "CMassDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldColumn.h"
#include "FieldExchange.h"
#include "project/ProjectModel.h"

namespace {
// These indexes must follow the order of the columns given to FieldColumn in the constructor.
constexpr int kNode = 0;
constexpr int kMass = 1;
}  // namespace

CMassDlg::CMassDlg(ProjectModel& model, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), op_(op) {
  setWindowTitle("Mass");
  setObjectName("massDialog");
  setModal(true);
  const int n = model_.dofCount > 0 ? model_.dofCount : 0;
  rows_ = new FieldColumn(
      {{"Node", "node"},
       {QString::fromStdString("Mass" + ProjectUnits::After(model_.units.mass)), "mass"}},
      n, this);
  rows_->setObjectName("massRows");
  for (int k = 0; k < n; ++k) {
    rows_->Field(kNode, k)->setText(DialogFields::Integer(k + 1));
    // DOFs without a stored mass keep an empty cell beside their node number.
    if (model_.massDefined == 1 && k < model_.mass.Size())
      rows_->Field(kMass, k)->setText(DialogFields::Fixed(model_.mass[k]));
  }

  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows_);
  layout->addLayout(DialogButtons::Row({save, cancel}));
}

void CMassDlg::OnBnClickedSave() {
  const int n = rows_->Count();
  Vector mass(n);
  FieldExchange exchange(op_);
  for (int k = 0; k < n; ++k) exchange.Cell(rows_->Field(kMass, k), mass[k]);
  if (exchange.Failed()) return;
  Matrix massMatrix(n, n);
  // Only the diagonal is written, so the new matrix must start out as zeros. Masses 2 and 3 give
  // the rows (2, 0) and (0, 3).
  for (int k = 0; k < n; ++k) massMatrix[k][k] = mass[k];
  model_.mass = mass;
  model_.massMatrix = massMatrix;
  model_.massDefined = 1;
  accept();
}
