#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

// An About box: the program's lines beside its icon, and "OK".
class CAboutDlg : public QDialog {
 public:
  CAboutDlg(const QString& title, const QStringList& lines, QWidget* parent = nullptr);
};
