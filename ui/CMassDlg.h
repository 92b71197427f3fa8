#pragma once

#include <QDialog>

class FieldColumn;
class ProjectModel;

// Lumped mass per control DOF: a "Node" and a "Mass" column, one row per DOF.
class CMassDlg : public QDialog {
 public:
  explicit CMassDlg(ProjectModel& model, QWidget* parent = nullptr);

  FieldColumn* Rows() const { return rows_; }

 private:
  void OnBnClickedSave();

  ProjectModel& model_;
  FieldColumn* rows_;
};
