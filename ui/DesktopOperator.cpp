/*
 * Asks through a modal prompt, where anything but acceptance, closing the window included, counts
 * as no.
 */
#include "DesktopOperator.h"

#include "CSaveornotDlg.h"

bool DesktopOperator::Ask(const std::string& question) {
  CSaveornotDlg prompt(QString::fromStdString(question), Parent());
  return prompt.exec() == QDialog::Accepted;
}
