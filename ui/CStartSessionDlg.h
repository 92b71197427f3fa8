#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "project/Variant.h"

class FileChooser;
class Operator;
class ProjectModel;

// "Start Session": create a project or choose one to open. Accepted once a project was created
// (fromFile 0, status flags cleared) or a file chosen (ChosenProject, opened by the caller);
// closed any other way, the caller sets up the default project.
class CStartSessionDlg : public QDialog {
 public:
  CStartSessionDlg(ProjectModel& model, const Variant& variant, FileChooser& chooser, Operator& op,
                   QWidget* parent = nullptr);

  void OnBnClickedCreateProject();
  void OnBnClickedOpenProject();
  const std::optional<std::string>& ChosenProject() const { return chosenProject_; }

 private:
  ProjectModel& model_;
  FileChooser& chooser_;
  Operator& op_;
  std::optional<std::string> chosenProject_;
};
