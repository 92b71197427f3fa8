#pragma once

#include <QDialog>
#include <vector>

#include "project/Variant.h"

class FieldGrid;
class Operator;
class ProjectModel;
class QLineEdit;

// The safety limits of the project: a row per control DOF with the largest target displacement
// (velocity and acceleration in the boundary program), the largest step between two targets and
// the largest force of each substructure, and the step settings below. An empty cell is no
// limit. Save stores only when every cell reads as a positive number; otherwise the first cell
// that does not is named and the dialog stays open.
class CLimitsDlg : public QDialog {
 public:
  CLimitsDlg(ProjectModel& model, const Variant& variant, Operator& op, QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  // What a grid column holds: a target quantity (sub 0) or substructure `sub`'s force.
  struct Column {
    QString header;
    int quantity = 0;  // index into the target limits; unused for forces
    int sub = 0;
  };

  void OnBnClickedSave();
  void WriteFields();
  // A limit cell or field: true when empty (`limit` infinity) or a positive number.
  bool ReadLimit(QLineEdit* field, double& limit);

  ProjectModel& model_;
  Operator& op_;
  std::vector<Column> columns_;
  FieldGrid* grid_;
  QLineEdit* exchangesField_;
  QLineEdit* toleranceField_;
};
