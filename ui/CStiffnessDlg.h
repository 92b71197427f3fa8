#pragma once

#include <QDialog>

class FieldGrid;
class ProjectModel;

// The initial stiffness matrix of the last evaluation, display only; empty boxes before one.
class CStiffnessDlg : public QDialog {
 public:
  explicit CStiffnessDlg(const ProjectModel& model, QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  FieldGrid* grid_;
};
