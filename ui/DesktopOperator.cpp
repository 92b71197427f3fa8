#include "DesktopOperator.h"

#include "CSaveornotDlg.h"

bool DesktopOperator::Ask(const std::string& question, Answer preset) {
  CSaveornotDlg prompt(QString::fromStdString(question), preset, Parent());
  return prompt.exec() == QDialog::Accepted;
}
