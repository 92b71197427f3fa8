#pragma once

#include <QDialog>

class FieldGrid;
class Operator;
class ProjectModel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Rayleigh damping by the two modal ratios, or a damping matrix element by element.
class CDampingDlg : public QDialog {
 public:
  CDampingDlg(ProjectModel& model, Operator& op, QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  enum Option { None = -1, Rayleigh = 0, Constant = 1 };

  void OnBnClickedRayleigh();
  void OnBnClickedConstant();
  void OnBnClickedSave();
  // False when a ratio was refused.
  bool ReadFields();
  void WriteFields();
  void SetRatiosEditable(bool editable);

  ProjectModel& model_;
  Operator& op_;
  int option_ = None;
  double xi1_ = 0.0;
  double xi2_ = 0.0;
  QRadioButton* rayleigh_;
  QRadioButton* constant_;
  QLineEdit* xi1Field_;
  QLineEdit* xi2Field_;
  FieldGrid* grid_;
  QPushButton* save_;
};
