#pragma once

#include <QDialog>

class FieldColumn;
class Operator;
class ProjectModel;

// Lumped mass per control DOF: a "Node" and a "Mass" column, one row per DOF.
class CMassDlg : public QDialog {
 public:
  CMassDlg(ProjectModel& model, Operator& op, QWidget* parent = nullptr);

  FieldColumn* Rows() const { return rows_; }

 private:
  void OnBnClickedSave();

  ProjectModel& model_;
  Operator& op_;
  FieldColumn* rows_;
};
