/*
 * Edits a table of points whose number of rows follows a spin box. Values travel as one flat
 * vector with t at 2k and f at 2k + 1, so 6 stored values make 3 points. The constructor sets the
 * count before connecting the signals and fills the cells after building the rows, because a
 * rebuild discards whatever the rows hold. Save in the base class collects the table through
 * ReadValues.
 */
#include "CEditConnectionDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "DialogFields.h"
#include "FieldColumn.h"
#include "FieldExchange.h"

namespace {
// Enough for any table typed by hand; a longer one read from a project file still shows whole.
constexpr int kMaxTypedPoints = 10000;
}  // namespace

CEditConnectionDlg::CEditConnectionDlg(ProjectModel& project, Operator& op, int isNew,
                                       const std::string& name, int index, QWidget* parent)
    : CEditExloadsBaseDlg(project, op, isNew, name, "Connection", index, parent) {
  if (Editing()) points_ = Stored().Size() / 2;

  auto* count = new QHBoxLayout;
  count->addWidget(new QLabel(QStringLiteral("Point")));
  pointEdit_ = new QSpinBox;
  pointEdit_->setObjectName(QStringLiteral("pointEdit"));
  pointEdit_->setAlignment(Qt::AlignCenter);
  // A spin box clamps its value to its range, so a stored table of 12000 points raises the limit
  // to 12000 instead of being cut to 10000.
  pointEdit_->setRange(0, std::max(kMaxTypedPoints, points_));
  count->addWidget(pointEdit_);
  count->addStretch();
  Body()->addLayout(count);
  pointEdit_->setValue(points_);
  // The spin box reports every count it accepts, typed or stepped; an emptied count only its
  // editor reports.
  connect(pointEdit_, &QSpinBox::textChanged, this, [this] { OnEnChangeEditpoint(); });
  connect(pointEdit_->findChild<QLineEdit*>(), &QLineEdit::textChanged, this,
          [this](const QString& text) {
            if (text.isEmpty()) OnEnChangeEditpoint();
          });

  BuildRows();
  if (Editing()) {
    for (int k = 0; k < points_; ++k) {
      rows_->Field(0, k)->setText(DialogFields::Fixed(Stored()[2 * k]));
      rows_->Field(1, k)->setText(DialogFields::Fixed(Stored()[2 * k + 1]));
    }
  }
  resize(320, 420);
}

void CEditConnectionDlg::BuildRows() {
  // Deleting the old widget also takes it out of the layout; on the first call the pointer is null
  // and the delete does nothing.
  delete rows_;
  rows_ = new FieldColumn({{QStringLiteral("t"), QStringLiteral("t"), false},
                           {QStringLiteral("f "), QStringLiteral("f"), false}},
                          points_, this);
  rows_->setObjectName(QStringLiteral("pointRows"));
  Body()->addWidget(rows_, 1);
}

void CEditConnectionDlg::OnEnChangeEditpoint() {
  FieldExchange exchange(op_);
  exchange.Integer(pointEdit_->findChild<QLineEdit*>(), points_);
  BuildRows();
}

std::optional<Vector> CEditConnectionDlg::ReadValues() {
  // Three rows give 6 values, and row 1 fills entries 2 and 3.
  Vector values(2 * rows_->Count());
  FieldExchange exchange(op_);
  for (int k = 0; k < rows_->Count(); ++k) {
    exchange.Cell(rows_->Field(0, k), values[2 * k]);
    exchange.Cell(rows_->Field(1, k), values[2 * k + 1]);
  }
  if (exchange.Failed()) return std::nullopt;
  return values;
}
