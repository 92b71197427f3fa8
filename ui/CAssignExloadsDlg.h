#pragma once

#include <QDialog>
#include <vector>

#include "project/Variant.h"

class FieldColumn;
class Operator;
class ProjectModel;
class QCheckBox;
class QComboBox;

// Which load acts at each node (control DOF) and, in the dynamic coordinator, whether the ground
// motion acts there. The boundary coordinator has no "GM" column and no "GM-All" box.
class CAssignExloadsDlg : public QDialog {
 public:
  CAssignExloadsDlg(ProjectModel& project, Operator& op, const Variant& variant,
                    QWidget* parent = nullptr);

  void OnBnClickedCheckgmall();
  // A node without a selected load is refused: nothing is stored and the dialog stays open.
  void OnBnClickedButtonassignexloadssave();

 private:
  void Preselect();

  ProjectModel& project_;
  Operator& op_;
  bool groundMotion_;
  FieldColumn* rows_;
  QCheckBox* allBox_ = nullptr;
  std::vector<QComboBox*> loads_;
  std::vector<QCheckBox*> gmBoxes_;
};
