#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "numerics/Vector.h"

class Operator;
class ProjectModel;
class QVBoxLayout;

// What every load edit dialog shares: the read-only name and type at the top, "Save" and
// "Dismiss" below, and which load it works on: a new one to add (is-new 1), or the one at a
// 0-based index to replace (is-new 0), which must bear the given name.
class CEditExloadsBaseDlg : public QDialog {
 public:
  // Adds or replaces the load with the values read from the fields, then closes; a refused field
  // stores nothing and keeps the dialog open.
  void OnBnClickedButtoneditexloadssave();

 protected:
  CEditExloadsBaseDlg(ProjectModel& project, Operator& op, int isNew, const std::string& name,
                      const std::string& type, int index, QWidget* parent);

  bool Editing() const { return isNew_ == 0; }
  // The values of the load being edited; empty for a new load.
  const Vector& Stored() const { return stored_; }
  // Where the type's own fields go, between the name and type and the buttons.
  QVBoxLayout* Body() const { return body_; }
  // Nothing when a field was refused (the operator was told).
  virtual std::optional<Vector> ReadValues() = 0;

  ProjectModel& project_;
  Operator& op_;

 private:
  int isNew_;
  std::string name_;
  std::string type_;
  int index_;
  Vector stored_;
  QVBoxLayout* body_;
};
