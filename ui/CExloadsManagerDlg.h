#pragma once

#include <QDialog>

class Operator;
class ProjectModel;
class QListWidget;

// The list of defined loads, one row "name ; type" per load in list order, with create, edit and
// delete. "Edit" and "Delete" without a selected row do nothing.
class CExloadsManagerDlg : public QDialog {
 public:
  CExloadsManagerDlg(ProjectModel& project, Operator& op, QWidget* parent = nullptr);

  void OnBnClickedButtoncreateexloads();
  // Throws FatalError for a load whose type keyword is none of the seven.
  void OnBnClickedButtoneditexloads();
  void OnBnClickedButtondeleteexloads();

 private:
  int SelectedRow() const;
  void AppendRow(int q);

  ProjectModel& project_;
  Operator& op_;
  QListWidget* list_;
};
