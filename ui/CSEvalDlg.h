#pragma once

#include <QDialog>

#include "project/Variant.h"

class FieldGrid;
class FileChooser;
class Operator;
class ProjectModel;
class QLineEdit;
class QVBoxLayout;

// Setup of the stiffness evaluation ("Initial Stiffness"): the table of displacement patterns,
// one row per pattern and one column per DOF. The dynamic coordinator also offers the "Default"
// table and reading the patterns from a file.
class CSEvalDlg : public QDialog {
 public:
  CSEvalDlg(ProjectModel& model, const Variant& variant, Operator& op, FileChooser& chooser,
            QWidget* parent = nullptr);

  FieldGrid* Grid() const { return grid_; }

 private:
  void OnEnChangeSteps();
  void OnBnClickedDefault();
  void OnBnClickedSave();
  void OnBnClickedReadFile();
  void RebuildGrid();

  ProjectModel& model_;
  Operator& op_;
  FileChooser& chooser_;
  bool writing_ = false;
  int patternCount_ = 0;
  QLineEdit* stepsField_;
  QVBoxLayout* gridPlace_;
  FieldGrid* grid_ = nullptr;
};
