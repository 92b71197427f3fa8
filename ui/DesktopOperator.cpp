/*
 * Asks each question in a modal CSaveornotDlg and turns the dialog's result code into the answer.
 */
#include "DesktopOperator.h"

#include "CSaveornotDlg.h"

bool DesktopOperator::Ask(const std::string& question, Answer preset) {
  CSaveornotDlg prompt(QString::fromStdString(question), preset, Parent());
  return prompt.exec() == QDialog::Accepted;
}

Operator::Reply DesktopOperator::AskOrCancel(const std::string& question, Answer preset) {
  CSaveornotDlg prompt(QString::fromStdString(question), preset, Parent());
  prompt.OfferCancel();
  const int result = prompt.exec();
  // Only the two named codes are told apart; whatever else ends the dialog counts as No.
  return result == QDialog::Accepted           ? Reply::Yes
         : result == CSaveornotDlg::kCancelled ? Reply::Cancel
                                               : Reply::No;
}
