#pragma once

#include <QDialog>
#include <QString>

#include "project/Operator.h"

class QHBoxLayout;

// The save prompt: the question with "Yes" and "NO". "Yes" accepts; "NO" or closing the prompt
// rejects, and nothing cancels the command that asked, unless the prompt offers "Cancel". The
// preset answer is the default button and has the focus.
class CSaveornotDlg : public QDialog {
 public:
  // The result of "Cancel".
  static constexpr int kCancelled = 2;

  CSaveornotDlg(const QString& question, Operator::Answer preset, QWidget* parent = nullptr);

  // Adds "Cancel", which abandons the command that asked.
  void OfferCancel();

 private:
  QHBoxLayout* buttons_;
};
