#pragma once

#include <QDialog>

class FileChooser;
class Operator;
class ProjectModel;
class QLineEdit;

// "New Project": a name and the location in which the project folder is made. Accepted once the
// folder and its empty project file exist and the project is in use.
class CNewProjectDlg : public QDialog {
 public:
  CNewProjectDlg(ProjectModel& model, FileChooser& chooser, Operator& op,
                 QWidget* parent = nullptr);

  void OnBnClickedBrowse();
  // An empty name or location does nothing; a folder or file that cannot be made is reported
  // and the dialog stays open.
  void OnBnClickedOk();

 private:
  ProjectModel& model_;
  FileChooser& chooser_;
  Operator& op_;
  QLineEdit* name_;
  QLineEdit* location_;
};
