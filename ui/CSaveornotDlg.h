#pragma once

#include <QDialog>
#include <QString>

#include "project/Operator.h"

// The save prompt: the question with "Yes" and "NO". "Yes" accepts; "NO" or closing the prompt
// rejects, and nothing cancels the command that asked. The preset answer is the default button
// and has the focus.
class CSaveornotDlg : public QDialog {
 public:
  CSaveornotDlg(const QString& question, Operator::Answer preset, QWidget* parent = nullptr);
};
