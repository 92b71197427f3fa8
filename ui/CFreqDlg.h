#pragma once

#include <QDialog>

class FieldColumn;
class ProjectModel;

// Natural frequencies and periods of the evaluated structure, display only. Opening computes
// the periods into the project.
class CFreqDlg : public QDialog {
 public:
  explicit CFreqDlg(ProjectModel& model, QWidget* parent = nullptr);

  FieldColumn* Rows() const { return rows_; }

 private:
  FieldColumn* rows_;
};
