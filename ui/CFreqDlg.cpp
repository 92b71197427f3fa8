/*
 * Shows the frequency and the period of each step of the evaluated structure in a modal table. The
 * constructor does all the work, and OK merely closes the dialog.
 */
#include "CFreqDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "DialogFields.h"
#include "FieldColumn.h"
#include "project/ProjectModel.h"

CFreqDlg::CFreqDlg(ProjectModel& model, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Frequency");
  setObjectName("frequencyDialog");
  setModal(true);
  // A negative count is treated as zero, so the table then has no rows.
  const int m = model.frequencyCount > 0 ? model.frequencyCount : 0;
  // In seconds as ever; said once the project has units.
  const ProjectUnits& units = model.units;
  const auto header = [&units](const char* name, const std::string& unit) {
    return QString::fromStdString(name + (units.Any() ? ProjectUnits::After(unit) : std::string()));
  };
  rows_ = new FieldColumn({{"Step", "step", true},
                           {header("Frequency", "rad/" + units.Time()), "frequency", true},
                           {header("Period", units.Time()), "period", true}},
                          m, this);
  rows_->setObjectName("frequencyRows");
  const Vector periods = model.GetPeriods();
  for (int k = 0; k < m; ++k) {
    rows_->Field(0, k)->setText(DialogFields::Integer(k + 1));
    // Rows beyond the end of omega keep just their step number: with a count of 3 and two
    // frequencies, row 3 shows only "3". The periods are read under the same bound, so they must
    // be at least as many as the frequencies.
    if (k < model.omega.Size()) {
      rows_->Field(1, k)->setText(DialogFields::Fixed(model.omega[k]));
      rows_->Field(2, k)->setText(DialogFields::Fixed(periods[k]));
    }
  }
  QPushButton* ok = DialogButtons::Make("OK", "okButton", true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rows_);
  layout->addLayout(DialogButtons::Row({ok}));
}
