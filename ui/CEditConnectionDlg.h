#pragma once

#include "CEditExloadsBaseDlg.h"

class FieldColumn;
class QSpinBox;

// The edit dialog of a "Connection" load: the point count, with a spin control that steps it,
// and one row per point under "t" and "f ". Rows scroll when they do not fit.
class CEditConnectionDlg : public CEditExloadsBaseDlg {
 public:
  CEditConnectionDlg(ProjectModel& project, Operator& op, int isNew, const std::string& name,
                     int index = 0, QWidget* parent = nullptr);

  // The user changed the point count: every row is rebuilt empty. An emptied count is refused
  // and the rows are rebuilt for the count held before.
  void OnEnChangeEditpoint();
  int Points() const { return points_; }

 protected:
  // t1, f1, t2, f2, ... by the leading-number rule; empty text gives 0.
  std::optional<Vector> ReadValues() override;

 private:
  void BuildRows();

  int points_ = 0;
  QSpinBox* pointEdit_;
  FieldColumn* rows_ = nullptr;
};
