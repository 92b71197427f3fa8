#pragma once

#include <QDialog>
#include <QString>

// The save prompt: the question with "Yes" and "NO". "Yes" accepts; "NO" or closing the prompt
// rejects, and nothing cancels the command that asked.
class CSaveornotDlg : public QDialog {
 public:
  explicit CSaveornotDlg(const QString& question, QWidget* parent = nullptr);
};
