/*
 * Offers a choice between two damping ratios and a full matrix with one row and one column per
 * DOF, and stores the result in the model. The constructor picks the starting mode from the
 * model's two defined flags, and the option handlers then switch which inputs can be edited. Save
 * first reads the radio buttons and ratios into members, and reads the matrix only for the
 * constant option. A refused number at either stage ends Save with the model untouched and the
 * dialog open.
 */
#include "CDampingDlg.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldGrid.h"
#include "project/ProjectModel.h"

CDampingDlg::CDampingDlg(ProjectModel& model, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), op_(op) {
  setWindowTitle("Damping");
  setObjectName("dampingDialog");
  setModal(true);
  const int n = model_.dofCount > 0 ? model_.dofCount : 0;

  rayleigh_ = new QRadioButton("Rayleigh");
  rayleigh_->setObjectName("rayleighOption");
  constant_ = new QRadioButton("Constant");
  constant_->setObjectName("constantOption");
  auto* options = new QButtonGroup(this);
  options->addButton(rayleigh_, Rayleigh);
  options->addButton(constant_, Constant);
  xi1Field_ = new QLineEdit;
  xi1Field_->setObjectName("xi1Field");
  xi2Field_ = new QLineEdit;
  xi2Field_->setObjectName("xi2Field");
  grid_ = new FieldGrid("Element", n, n, "damping", this);
  grid_->setObjectName("dampingGrid");
  save_ = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");

  auto* ratios = new QHBoxLayout;
  ratios->addWidget(new QLabel("ξ1"));
  ratios->addWidget(xi1Field_);
  ratios->addWidget(new QLabel("ξ2"));
  ratios->addWidget(xi2Field_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rayleigh_);
  layout->addLayout(ratios);
  layout->addWidget(constant_);
  layout->addWidget(grid_);
  layout->addLayout(DialogButtons::Row({save_, cancel}));

  connect(rayleigh_, &QRadioButton::clicked, this, [this] { OnBnClickedRayleigh(); });
  connect(constant_, &QRadioButton::clicked, this, [this] { OnBnClickedConstant(); });
  connect(save_, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Both groups of inputs start locked, and the branches below unlock at most one of them.
  grid_->SetCellsReadOnly(true);
  SetRatiosEditable(false);
  const bool ratiosSet = model_.rayleighDefined == 1;
  const bool matrixSet = model_.dampingDefined == 1;
  // The ratios are tested first because both flags can be set at once; testing the matrix first
  // would present a derived matrix as one the user had entered.
  if (ratiosSet) {
    option_ = Rayleigh;
    xi1_ = model_.dampingRatio1;
    xi2_ = model_.dampingRatio2;
    // Ratios and the matrix derived from them by the evaluation: shown, not edited.
    if (matrixSet) {
      grid_->SetValues(model_.damping);
      // Save stays disabled until an option is clicked.
      save_->setEnabled(false);
    } else {
      SetRatiosEditable(true);
    }
  } else if (matrixSet) {
    option_ = Constant;
    grid_->SetValues(model_.damping);
    grid_->SetCellsReadOnly(false);
  }
  WriteFields();
}

void CDampingDlg::SetRatiosEditable(bool editable) {
  xi1Field_->setReadOnly(!editable);
  xi2Field_->setReadOnly(!editable);
}

void CDampingDlg::OnBnClickedRayleigh() {
  SetRatiosEditable(true);
  grid_->SetCellsReadOnly(true);
  // A radio button reports a click even when it is already checked, so clicking this option again
  // unlocks ratios that were opened for display only.
  save_->setEnabled(true);
}

void CDampingDlg::OnBnClickedConstant() {
  SetRatiosEditable(false);
  grid_->SetCellsReadOnly(false);
  save_->setEnabled(true);
}

bool CDampingDlg::ReadFields() {
  // The click handlers do not touch option_, so the buttons themselves are the source here.
  option_ = rayleigh_->isChecked() ? Rayleigh : constant_->isChecked() ? Constant : None;
  FieldExchange exchange(op_);
  exchange.Number(xi1Field_, xi1_);
  exchange.Number(xi2Field_, xi2_);
  return !exchange.Failed();
}

void CDampingDlg::WriteFields() {
  rayleigh_->setChecked(option_ == Rayleigh);
  constant_->setChecked(option_ == Constant);
  xi1Field_->setText(DialogFields::General(xi1_));
  xi2Field_->setText(DialogFields::General(xi2_));
}

void CDampingDlg::OnBnClickedSave() {
  if (!ReadFields()) return;
  if (option_ == Rayleigh) {
    model_.dampingType = 0;
    model_.dampingRatio1 = xi1_;
    model_.dampingRatio2 = xi2_;
    model_.rayleighDefined = 1;
    // A matrix derived from earlier ratios no longer applies, so its flag is cleared; the next
    // opening then finds only ratios and leaves them editable.
    model_.dampingDefined = 0;
  } else if (option_ == Constant) {
    FieldExchange exchange(op_);
    const Matrix damping = grid_->Values(exchange);
    if (exchange.Failed()) return;
    model_.dampingType = 1;
    model_.SetDamping(damping);
  }
  // With neither option chosen, the dialog closes and stores nothing.
  accept();
}
