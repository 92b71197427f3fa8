/*
 * Plots the ground-motion record and lets the user change its scale. The handlers read the units
 * per division into scale_, derive the ranges from them, write the fields back and request a
 * repaint; paintEvent then draws from scale_, layers_ and the dialog's copy of the record. Typing
 * a scale reduces the plot to labels and grid, and "Plot" brings the curve back. writing_ marks
 * the dialog's own writes to the fields, so that they are not taken for typing.
 */
#include "CFigureDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
#include "monitor/PlotFigure.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"

namespace {
// Units per division that fit the record's peak into the four divisions above and below zero, at
// a round value; the default 2 for a record without one.
double FittingPerDiv(const Vector& record) {
  // NaN and infinite samples are skipped, since one infinite value would otherwise make the scale
  // infinite. A peak of 10 needs 2.5 units per division before rounding; an empty or all-zero
  // record leaves the peak at 0.
  double peak = 0.0;
  for (int i = 0; i < record.Size(); ++i)
    if (std::isfinite(record[i])) peak = std::max(peak, std::fabs(record[i]));
  return peak > 0.0 ? RoundStep(peak / 4) : 2.0;
}

QLineEdit* NumberField(const QString& name, bool readOnly) {
  auto* field = new QLineEdit;
  field->setObjectName(name);
  field->setReadOnly(readOnly);
  return field;
}
}  // namespace

CFigureDlg::CFigureDlg(const ProjectModel& project, Operator& op, QWidget* parent)
    : QDialog(parent),
      op_(op),
      interval_(project.interval),
      // A unit is printed once the project says it; the record is an acceleration.
      timeUnit_(project.units.length.empty() && project.units.time.empty()
                    ? QString()
                    : QString::fromStdString(project.units.Time())),
      valueUnit_(QString::fromStdString(project.units.Acceleration())) {
  // The point count is limited to the values present, which keeps the end iterator inside the
  // record: a count of 500 with 400 values copies 400, and a negative count copies none.
  const int m = std::clamp(project.groundMotionPoints, 0, project.groundMotion.Size());
  record_ = Vector(std::vector<double>(project.groundMotion.Values().begin(),
                                       project.groundMotion.Values().begin() + m));
  // Spreads the duration over the ten divisions: 2000 points at an interval of 0.01 give 2 per
  // division.
  scale_.xPerDiv = project.groundMotionPoints * project.interval / 10;
  // The record is drawn at once, at a scale that shows all of it.
  scale_.yPerDiv = FittingPerDiv(record_);
  SetXRange();
  SetYRange();
  // Without a record layers_ stays None, so no labels, grid or curve are asked for until a scale
  // is changed or "Plot" is pressed.
  if (record_.Size() > 0) layers_ = FigurePainter::Layers::LabelsGridAndCurve;

  setWindowTitle(QStringLiteral("Figure"));
  auto* layout = new QVBoxLayout(this);
  auto* controls = new QGridLayout;
  controls->addWidget(new QLabel(QStringLiteral("GroundMotion")), 0, 0, 1, 2);
  xPerDiv_ = NumberField(QStringLiteral("xUnitsEdit"), false);
  xMin_ = NumberField(QStringLiteral("xMinEdit"), true);
  xMax_ = NumberField(QStringLiteral("xMaxEdit"), true);
  yPerDiv_ = NumberField(QStringLiteral("yUnitsEdit"), false);
  yMin_ = NumberField(QStringLiteral("yMinEdit"), true);
  yMax_ = NumberField(QStringLiteral("yMaxEdit"), true);
  const struct {
    const char* axis;
    QLineEdit* perDiv;
    QLineEdit* min;
    QLineEdit* max;
    const char* unit;
  } axes[] = {{"x", xPerDiv_, xMin_, xMax_, "s"}, {"y", yPerDiv_, yMin_, yMax_, ""}};
  for (int row = 1; row <= 2; ++row) {
    const auto& axis = axes[row - 1];
    controls->addWidget(new QLabel(QString::fromLatin1(axis.axis)), row, 0);
    controls->addWidget(new QLabel(QStringLiteral("units/div")), row, 1);
    controls->addWidget(axis.perDiv, row, 2);
    controls->addWidget(new QLabel(QStringLiteral("Range")), row, 3);
    controls->addWidget(axis.min, row, 4);
    controls->addWidget(axis.max, row, 5);
    controls->addWidget(new QLabel(QString::fromLatin1(axis.unit)), row, 6);
  }
  auto* plot = new QPushButton(QStringLiteral("Plot"));
  plot->setObjectName(QStringLiteral("plotButton"));
  // Buttons in a dialog are auto-default unless told otherwise, and Return in a scale field would
  // then press one. With this off here and on "OK", Return neither plots nor closes the dialog.
  plot->setAutoDefault(false);
  controls->addWidget(plot, 1, 7, 2, 1);
  controls->setColumnStretch(8, 1);
  layout->addLayout(controls);

  // Drawn by the dialog itself: the labels reach a few pixels above the area.
  plotArea_ = new QWidget;
  plotArea_->setObjectName(QStringLiteral("plotArea"));
  plotArea_->setMinimumSize(640, 420);
  layout->addWidget(plotArea_, 1);

  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("okButton"));
  ok->setAutoDefault(false);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);

  WriteFields(true);
  connect(plot, &QPushButton::clicked, this, [this] { OnBnClickedButtonplot(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(xPerDiv_, &QLineEdit::textChanged, this, [this] { OnEnChangeEditxunits(); });
  connect(yPerDiv_, &QLineEdit::textChanged, this, [this] { OnEnChangeEdityunits(); });
}

// geometry() is relative to the parent widget, so this holds only while plotArea_ is a direct
// child of the dialog.
QRect CFigureDlg::PlotArea() const { return plotArea_->geometry(); }

bool CFigureDlg::ReadPerDiv(QLineEdit* edit, double& value, bool refuseZero) {
  FieldExchange exchange(op_);
  // Read into a copy, so that a refused entry leaves the scale in use untouched.
  double read = value;
  exchange.Number(edit, read);
  if (exchange.Failed()) return false;
  // A zero is let through when the scale held is already zero, as the x scale is without a record;
  // refusing it would also keep the y field from being read.
  if (read == 0.0 && value != 0.0) {
    // A zero scale has no range. While typing ("0.5" passes through "0") it is only held off;
    // "Plot" refuses it.
    if (refuseZero) {
      op_.ShowMessage("Please enter a number.", Operator::Icon::Warning);
      edit->setFocus();
    }
    return false;
  }
  value = read;
  return true;
}

void CFigureDlg::ReadFields(bool refuseZero) {
  // The y field is read only after the x field was accepted, so one "Plot" does not prompt for
  // both. A refused x entry therefore leaves both scales as they were.
  if (ReadPerDiv(xPerDiv_, scale_.xPerDiv, refuseZero))
    ReadPerDiv(yPerDiv_, scale_.yPerDiv, refuseZero);
}

void CFigureDlg::WriteFields(bool perDiv) {
  // setText emits textChanged at once. While writing_ is set the change handlers return
  // immediately; otherwise they would read fields that are only partly rewritten and drop the
  // curve from layers_.
  FieldWriteGuard guard(writing_);
  // While the user types a scale, only the ranges are rewritten: rewriting the field being
  // edited would move its cursor.
  if (perDiv) {
    xPerDiv_->setText(DialogFields::General(scale_.xPerDiv));
    yPerDiv_->setText(DialogFields::General(scale_.yPerDiv));
  }
  xMin_->setText(DialogFields::General(scale_.xMin));
  xMax_->setText(DialogFields::General(scale_.xMax));
  yMin_->setText(DialogFields::General(scale_.yMin));
  yMax_->setText(DialogFields::General(scale_.yMax));
}

void CFigureDlg::SetXRange() {
  scale_.xMin = 0;
  // A scale of 2 gives the range 0 to 20.
  scale_.xMax = 10 * scale_.xPerDiv;
}

void CFigureDlg::SetYRange() {
  // Zero stays in the middle: a scale of 2.5 gives -10 to 10.
  scale_.yMin = -4 * scale_.yPerDiv;
  scale_.yMax = 4 * scale_.yPerDiv;
}

// Goes on after a refused entry: the ranges and the curve then use the scale still held, and
// WriteFields(true) puts that scale back in the field, so text and plot agree.
void CFigureDlg::OnBnClickedButtonplot() {
  ReadFields(true);
  SetXRange();
  SetYRange();
  WriteFields(true);
  layers_ = FigurePainter::Layers::LabelsGridAndCurve;
  update();
}

void CFigureDlg::OnEnChangeEditxunits() {
  if (writing_) return;
  ReadFields(false);
  SetXRange();
  WriteFields(false);
  // The curve is left out while a scale is being typed and returns with the next "Plot".
  layers_ = FigurePainter::Layers::LabelsAndGrid;
  update();
}

void CFigureDlg::OnEnChangeEdityunits() {
  if (writing_) return;
  ReadFields(false);
  SetYRange();
  WriteFields(false);
  layers_ = FigurePainter::Layers::LabelsAndGrid;
  update();
}

void CFigureDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background has to come first, or it would cover the plot. Everything is redrawn from the
  // stored state, so a repaint for any other reason shows the same picture.
  painter.fillRect(PlotArea(), palette().color(QPalette::Base));
  FigurePainter(PlotArea(), scale_, timeUnit_, valueUnit_)
      .Paint(painter, layers_, record_, interval_);
}
