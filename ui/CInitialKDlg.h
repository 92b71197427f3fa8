#pragma once

#include <QDialog>

class FieldGrid;
class ProjectModel;

// "Initial K for Iteration": the equivalent boundary stiffness Keq, shown and overwritten.
class CInitialKDlg : public QDialog {
 public:
  explicit CInitialKDlg(ProjectModel& model, QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  void OnBnClickedSave();

  ProjectModel& model_;
  FieldGrid* grid_;
};
