#pragma once

#include <QDialog>

class Operator;
class ProjectModel;
class QLineEdit;
class QListWidget;

// A new load's name and type; "Continue" hands them to the type's edit dialog, which adds the
// load on its "Save".
class CCreateExloadsDlg : public QDialog {
 public:
  CCreateExloadsDlg(ProjectModel& project, Operator& op, QWidget* parent = nullptr);

  // A name already defined (exact, case-sensitive) or no type selected is refused and the dialog
  // stays open; otherwise it closes once the edit dialog has closed.
  void OnBnClickedButtoncreateexloadscontinue();

 private:
  ProjectModel& project_;
  Operator& op_;
  QLineEdit* nameEdit_;
  QListWidget* typeList_;
};
