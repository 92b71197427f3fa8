#pragma once

#include <QDialog>

class ProjectModel;
class QListWidget;

// The control DOFs of one substructure: a list of the model's DOFs 1 ... n in which any number
// can be selected; "Save" stores the selection as the substructure's control mask.
class CSelectCtrlDOFsDlg : public QDialog {
 public:
  CSelectCtrlDOFsDlg(ProjectModel& model, int substructure, QWidget* parent = nullptr);

  void OnBnClickedSave();

 private:
  ProjectModel& model_;
  int substructure_;
  QListWidget* dofs_;
};
