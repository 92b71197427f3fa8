/*
 * Shows one number field per coefficient label of a load type and returns the edited numbers as a
 * vector. Starting values are the type's defaults for a new load, or the stored ones when editing.
 * Fields and values share one order, so field i reads into value i.
 */
#include "CEditExloadsDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "DialogFields.h"
#include "ExloadsType.h"
#include "FieldExchange.h"

CEditExloadsDlg::CEditExloadsDlg(ProjectModel& project, Operator& op, int isNew,
                                 const std::string& name, const ExloadsType& type, int index,
                                 QWidget* parent)
    : CEditExloadsBaseDlg(project, op, isNew, name, type.keyword, index, parent),
      values_(type.newValues) {
  // A stored load with 2 values for a type of 3 gets 0 as its third; surplus stored values are
  // ignored.
  if (Editing())
    for (size_t i = 0; i < values_.size(); ++i)
      values_[i] = static_cast<int>(i) < Stored().Size() ? Stored()[static_cast<int>(i)] : 0.0;

  auto* formula = new QLabel(QString::fromStdString(type.formula));
  formula->setObjectName(QStringLiteral("formulaLabel"));
  Body()->addWidget(formula);
  auto* grid = new QGridLayout;
  for (size_t i = 0; i < type.labels.size(); ++i) {
    const QString label = QString::fromStdString(type.labels[i]);
    auto* field = new QLineEdit(DialogFields::General(values_[i]));
    field->setObjectName(label.left(1) + QStringLiteral("Edit"));  // "aEdit", "fEdit", ...
    grid->addWidget(new QLabel(label), static_cast<int>(i), 0);
    grid->addWidget(field, static_cast<int>(i), 1);
    fields_.push_back(field);
  }
  Body()->addLayout(grid);
  Body()->addStretch();
}

std::optional<Vector> CEditExloadsDlg::ReadValues() {
  FieldExchange exchange(op_);
  for (size_t i = 0; i < fields_.size(); ++i) exchange.Number(fields_[i], values_[i]);
  if (exchange.Failed()) return std::nullopt;
  return Vector(values_);
}
