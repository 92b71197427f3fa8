/*
 * Looks up the type keyword and opens one of two modal dialogs on the load, returning when that
 * dialog closes.
 */
#include "RunEditExloadsDlg.h"

#include "CEditConnectionDlg.h"
#include "CEditExloadsDlg.h"
#include "ExloadsType.h"
#include "numerics/FatalError.h"

void RunEditExloadsDlg(ProjectModel& project, Operator& op, int isNew, const std::string& name,
                       const std::string& type, int index, QWidget* parent) {
  const ExloadsType* known = ExloadsType::Find(type);
  if (known == nullptr)
    throw FatalError("Error: exloadsmanager, OnBnClickedButtoneditexloads, check your codes");
  // An empty label list is what selects the connection dialog; no keyword is compared here.
  if (known->labels.empty()) {
    CEditConnectionDlg dialog(project, op, isNew, name, index, parent);
    dialog.exec();
  } else {
    CEditExloadsDlg dialog(project, op, isNew, name, *known, index, parent);
    dialog.exec();
  }
}
