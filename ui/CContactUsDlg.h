#pragma once

#include <QDialog>

// "Contact Us": the maintainers' address and a link that opens the user manual.
class CContactUsDlg : public QDialog {
 public:
  explicit CContactUsDlg(QWidget* parent = nullptr);
};
