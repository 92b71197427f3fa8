#pragma once

#include <QDialog>

class FieldGrid;
class Operator;
class ProjectModel;

// "Initial K for Iteration": the equivalent boundary stiffness Keq, shown and overwritten.
class CInitialKDlg : public QDialog {
 public:
  CInitialKDlg(ProjectModel& model, Operator& op, QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  void OnBnClickedSave();

  ProjectModel& model_;
  Operator& op_;
  FieldGrid* grid_;
};
