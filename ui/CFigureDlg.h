#pragma once

#include <QDialog>

#include "FigurePainter.h"

class Operator;
class ProjectModel;
class QLineEdit;
class QWidget;

// The loaded ground-motion record plotted against time on 10 x 8 divisions whose scale the user
// sets in units per division. It opens with the record drawn at a scale that holds all of it.
// What was last drawn stays on screen across repaints.
class CFigureDlg : public QDialog {
 public:
  CFigureDlg(const ProjectModel& project, Operator& op, QWidget* parent = nullptr);

  void OnBnClickedButtonplot();
  void OnEnChangeEditxunits();
  void OnEnChangeEdityunits();

  const FigureScale& Scale() const { return scale_; }
  FigurePainter::Layers Layers() const { return layers_; }
  // The plot area in dialog coordinates.
  QRect PlotArea() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // A zero scale would empty its range; it is kept off unless already held (no record).
  bool ReadPerDiv(QLineEdit* edit, double& value, bool refuseZero);
  // A zero scale is refused with the prompt only when `refuseZero` (at "Plot").
  void ReadFields(bool refuseZero);
  void WriteFields(bool perDiv);
  void SetXRange();
  void SetYRange();

  Operator& op_;
  Vector record_;
  double interval_;
  QString timeUnit_, valueUnit_;
  FigureScale scale_;
  FigurePainter::Layers layers_ = FigurePainter::Layers::None;
  bool writing_ = false;
  QLineEdit* xPerDiv_;
  QLineEdit* xMin_;
  QLineEdit* xMax_;
  QLineEdit* yPerDiv_;
  QLineEdit* yMin_;
  QLineEdit* yMax_;
  QWidget* plotArea_;
};
