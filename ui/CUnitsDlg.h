#pragma once

#include <QDialog>

class Operator;
class ProjectModel;
class QComboBox;

// The project's units of length, force, mass and time, printed on the Monitor's axes, the
// report's tables and the ground-motion figure; nothing is converted. Each is chosen from the
// common ones or typed; empty is no unit. Save stores them in NAME.units at once.
class CUnitsDlg : public QDialog {
 public:
  CUnitsDlg(ProjectModel& model, Operator& op, QWidget* parent = nullptr);

 private:
  void OnBnClickedSave();

  ProjectModel& model_;
  Operator& op_;
  QComboBox* length_;
  QComboBox* force_;
  QComboBox* mass_;
  QComboBox* time_;
};
