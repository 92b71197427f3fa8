#pragma once

#include <vector>

#include "CEditExloadsBaseDlg.h"

class QLineEdit;
struct ExloadsType;

// The edit dialog of a load given by coefficients ("Constants" and the five functions of time):
// the type's formula caption and one number field per coefficient.
class CEditExloadsDlg : public CEditExloadsBaseDlg {
 public:
  CEditExloadsDlg(ProjectModel& project, Operator& op, int isNew, const std::string& name,
                  const ExloadsType& type, int index = 0, QWidget* parent = nullptr);

 protected:
  // A field that is not a number keeps the value held before.
  std::optional<Vector> ReadValues() override;

 private:
  std::vector<double> values_;
  std::vector<QLineEdit*> fields_;
};
