/*
 * Builds a modal box that shows the given lines, joined by newlines, beside the application's
 * window icon, with one button that accepts the dialog.
 */
#include "CAboutDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"

CAboutDlg::CAboutDlg(const QString& title, const QStringList& lines, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  setObjectName("aboutDialog");
  setModal(true);

  auto* icon = new QLabel;
  icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
  auto* text = new QLabel(lines.join('\n'));
  text->setObjectName("aboutText");
  // Plain text keeps the label from reading a line with angle brackets as markup.
  text->setTextFormat(Qt::PlainText);
  auto* body = new QHBoxLayout;
  body->addWidget(icon, 0, Qt::AlignTop);
  body->addWidget(text, 1);

  QPushButton* ok = DialogButtons::Make("OK", "okButton", true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addLayout(DialogButtons::Row({ok}));
}
