/*
 * Edits the safety limits as a grid, one row per DOF and one column per limited quantity, with two
 * further settings below it. The constructor builds columns_, which then steers both directions:
 * WriteFields and OnBnClickedSave look up there which part of SafetyLimits a cell belongs to. Save
 * collects its values in a fresh SafetyLimits and hands it to the model only after everything has
 * been read, so a refusal changes nothing in the project.
 */
#include "CLimitsDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldGrid.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {

// Infinity means no limit. It is displayed as an empty cell, and ReadLimit refuses a typed
// infinity, so the marker never comes from a number the operator entered.
constexpr double kNone = std::numeric_limits<double>::infinity();

// The target limits in the order of the grid's first columns.
SafetyLimits::PerDof SafetyLimits::*const kTargetLimits[] = {
    &SafetyLimits::displacement, &SafetyLimits::velocity, &SafetyLimits::acceleration,
    &SafetyLimits::increment};

QString LimitText(double limit) {
  return limit == kNone ? QString() : DialogFields::General(limit);
}

}  // namespace

CLimitsDlg::CLimitsDlg(ProjectModel& model, const Variant& variant, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), op_(op) {
  setWindowTitle("Limits");
  setObjectName("limitsDialog");
  setModal(true);
  const int n = model_.dofCount > 0 ? model_.dofCount : 0;

  // The number is an index into kTargetLimits, not the grid column. Outside the boundary program
  // Increment is grid column 1 but still has index 3.
  columns_.push_back({"Displacement", 0});
  // Only the boundary program sends velocities and accelerations.
  if (variant.boundary) {
    columns_.push_back({"Velocity", 1});
    columns_.push_back({"Acceleration", 2});
  }
  columns_.push_back({"Increment", 3});
  // Substructures count from 1 because sub 0 marks a target column. With two of them the grid
  // outside the boundary program has four columns: Displacement, Increment, Force Sub-1 and Force
  // Sub-2.
  for (int sub = 1; sub <= model_.subCount; ++sub)
    columns_.push_back({"Force Sub-" + QString::number(sub), 0, sub});

  auto* note = new QLabel(
      "Largest absolute values, in the units of the model; an empty cell is no limit.\n"
      "A target or force beyond its limit holds the run before it is sent or used; Increment is "
      "the largest displacement step between two targets sent to a substructure.");
  note->setObjectName("limitsNote");
  note->setWordWrap(true);
  grid_ = new FieldGrid("DOF", n, static_cast<int>(columns_.size()), "limits", this);
  grid_->setObjectName("limitsGrid");
  for (size_t c = 0; c < columns_.size(); ++c) {
    QLineEdit* header = grid_->ColumnHeader(static_cast<int>(c));
    header->setText(columns_[c].header);
    header->setMinimumWidth(header->fontMetrics().horizontalAdvance(columns_[c].header) + 16);
  }
  exchangesField_ = new QLineEdit;
  exchangesField_->setObjectName("exchangesField");
  // A placeholder is not part of the text, so an untouched field still reads as empty on Save and
  // the setting stays unset.
  exchangesField_->setPlaceholderText(
      DialogFields::Integer(SafetyLimits::kDefaultExchangesPerStep));
  toleranceField_ = new QLineEdit;
  toleranceField_->setObjectName("toleranceField");
  toleranceField_->setPlaceholderText(DialogFields::General(SafetyLimits::kDefaultTolerance));
  auto* step = new QFormLayout;
  step->addRow("Exchanges per step", exchangesField_);
  step->addRow("Convergence tolerance", toleranceField_);
  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");

  auto* layout = new QVBoxLayout(this);
  if (!model_.limitsUnreadable.empty()) {
    // What Save replaces, and why the file's limits are not in use.
    auto* unreadable = new QLabel(QString::fromStdString(model_.limitsUnreadable) +
                                  "\nSave replaces the limits of that file with these.");
    unreadable->setObjectName("limitsUnreadable");
    unreadable->setWordWrap(true);
    // Keeps characters such as "<" in the message from being read as markup.
    unreadable->setTextFormat(Qt::PlainText);
    unreadable->setStyleSheet("color: #b00000;");
    layout->addWidget(unreadable);
  }
  layout->addWidget(note);
  layout->addWidget(grid_, 1);
  layout->addLayout(step);
  layout->addLayout(DialogButtons::Row({save, cancel}));
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Comes after the grid and both setting fields exist, since it writes to all of them.
  WriteFields();
}

void CLimitsDlg::WriteFields() {
  const SafetyLimits& limits = model_.limits;
  for (int r = 0; r < grid_->Rows(); ++r) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const Column& column = columns_[c];
      // Grid rows count from 0 and DOFs from 1. For the Increment column, row 0 therefore reads
      // limits.increment.At(1).
      const double limit = column.sub > 0 ? limits.Force(column.sub, r + 1)
                                          : (limits.*kTargetLimits[column.quantity]).At(r + 1);
      grid_->Cell(r, static_cast<int>(c))->setText(LimitText(limit));
    }
  }
  exchangesField_->setText(limits.exchangesPerStep ? DialogFields::Integer(*limits.exchangesPerStep)
                                                   : QString());
  toleranceField_->setText(limits.tolerance ? DialogFields::General(*limits.tolerance) : QString());
}

bool CLimitsDlg::ReadLimit(QLineEdit* field, double& limit) {
  // Set first, so an empty field returns no limit. After a refusal the value must not be used, as
  // it may hold the refused number.
  limit = kNone;
  if (field->text().trimmed().isEmpty()) return true;
  const char* refusal = nullptr;
  // Text that does not parse gets the first message; zero, a negative number, infinity or NaN gets
  // the second.
  if (!DialogFields::ParseNumber(field->text(), limit))
    refusal = "Please enter a number.";
  else if (!std::isfinite(limit) || limit <= 0.0)
    refusal = "A limit is a positive number; leave the field empty for no limit.";
  if (!refusal) return true;
  op_.ShowMessage(refusal, Operator::Icon::Warning);
  field->setFocus();
  // With the text selected, the next typing replaces the refused entry.
  field->selectAll();
  return false;
}

void CLimitsDlg::OnBnClickedSave() {
  SafetyLimits limits;
  for (int r = 0; r < grid_->Rows(); ++r) {
    for (size_t c = 0; c < columns_.size(); ++c) {
      const Column& column = columns_[c];
      double limit = kNone;
      // Cells are read row by row and the first refusal ends the Save, so the operator gets one
      // message at a time.
      if (!ReadLimit(grid_->Cell(r, static_cast<int>(c)), limit)) return;
      if (column.sub > 0)
        limits.SetForce(column.sub, r + 1, limit);
      else
        (limits.*kTargetLimits[column.quantity]).Set(r + 1, limit);
    }
  }
  if (!exchangesField_->text().trimmed().isEmpty()) {
    int exchanges = 0;
    const bool integer = DialogFields::ParseInteger(exchangesField_->text(), exchanges);
    // An entry of 0 parses but is below 1, so it gets the range message rather than the one about
    // integers.
    if (!integer || exchanges < 1) {
      op_.ShowMessage(integer ? "The exchanges per step are a whole number of at least 1."
                              : "Please enter an integer.",
                      Operator::Icon::Warning);
      exchangesField_->setFocus();
      exchangesField_->selectAll();
      return;
    }
    limits.exchangesPerStep = exchanges;
  }
  double tolerance = kNone;
  // The tolerance follows the same rule as a limit cell, positive or empty. Empty comes back as
  // infinity, which is not stored, so the setting stays unset.
  if (!ReadLimit(toleranceField_, tolerance)) return;
  if (tolerance != kNone) limits.tolerance = tolerance;

  model_.limits = limits;
  // These replace whatever the unreadable file held when the project is saved.
  model_.limitsUnreadable.clear();
  accept();
}
