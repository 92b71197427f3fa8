/*
 * Edits the four unit names of a project in editable drop-downs. The constructor fills them from
 * the model; Save writes the trimmed texts back to the model, stores it and closes the dialog,
 * while Cancel closes it and leaves the model as it was.
 */
#include "CUnitsDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "project/ProjectModel.h"

namespace {
QComboBox* UnitBox(const char* name, const QStringList& common, const std::string& unit) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setEditable(true);
  // Typed as typed: completing "m" to the listed "mm" would print the wrong unit.
  box->setCompleter(nullptr);
  box->addItems(QStringList{""} + common);
  // Runs after the list is filled, because adding items to an empty box selects the first one; in
  // an editable box a stored unit that is not listed still shows.
  box->setCurrentText(QString::fromStdString(unit));
  return box;
}
}  // namespace

CUnitsDlg::CUnitsDlg(ProjectModel& model, Operator& op, QWidget* parent)
    : QDialog(parent), model_(model), op_(op) {
  setObjectName("unitsDialog");
  setWindowTitle("Units");
  const ProjectUnits& units = model_.units;
  length_ = UnitBox("lengthUnit", {"mm", "cm", "m", "in", "ft"}, units.length);
  force_ = UnitBox("forceUnit", {"N", "kN", "MN", "lbf", "kip"}, units.force);
  mass_ = UnitBox("massUnit", {"kg", "t", "lb"}, units.mass);
  time_ = UnitBox("timeUnit", {"s", "ms"}, units.time);
  auto* form = new QFormLayout;
  form->addRow("Length", length_);
  form->addRow("Force", force_);
  form->addRow("Mass", mass_);
  form->addRow("Time", time_);
  auto* note = new QLabel(
      "Printed on the Monitor's axes, the report and the ground-motion "
      "figure. Values are not converted; empty is no unit.");
  note->setWordWrap(true);
  QPushButton* save = DialogButtons::Make("Save", "saveButton", true);
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");
  connect(save, &QPushButton::clicked, this, [this] { OnBnClickedSave(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(note);
  layout->addLayout(DialogButtons::Row({save, cancel}));
}

void CUnitsDlg::OnBnClickedSave() {
  // A unit of blanks alone becomes empty, which means none.
  const auto text = [](const QComboBox* box) { return box->currentText().trimmed().toStdString(); };
  // The four texts are matched by position, so their order matters: swapped strings would still
  // compile.
  model_.units = {text(length_), text(force_), text(mass_), text(time_)};
  ProjectUnits::Save(model_, op_);
  accept();
}
