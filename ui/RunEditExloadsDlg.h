#pragma once

#include <string>

class Operator;
class ProjectModel;
class QWidget;

// Runs the edit dialog of the load's type modally: is-new 1 for a load to add, 0 for the load at
// the 0-based index. A type keyword that is none of the seven is a fatal model error.
void RunEditExloadsDlg(ProjectModel& project, Operator& op, int isNew, const std::string& name,
                       const std::string& type, int index, QWidget* parent);
