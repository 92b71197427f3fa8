/*
 * Builds a modal dialog with a mail address that the mouse can select for copying and a link that
 * opens the manual through a handler; the single button accepts the dialog.
 */
#include "CContactUsDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"
#include "UserManual.h"

CContactUsDlg::CContactUsDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Contact Us");
  setObjectName("contactUsDialog");
  setModal(true);

  auto* email = new QLabel("Email : maintainers@quelvra.invalid");
  email->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The label shows the hand cursor and underlines the link while the mouse is over it.
  auto* link = new QLabel("<a href=\"manual\">Quelvra user manual</a>");
  link->setObjectName("websiteLink");
  link->setTextFormat(Qt::RichText);
  // QLabel emits this signal instead of opening the link itself unless external links are enabled,
  // so the href is only a token and the handler ignores it.
  connect(link, &QLabel::linkActivated, this, [] { OpenUserManual(); });

  auto* lines = new QGridLayout;
  lines->addWidget(email, 0, 0, 1, 2);
  lines->addWidget(new QLabel("Website : "), 1, 0);
  lines->addWidget(link, 1, 1);

  QPushButton* close = DialogButtons::Make("Close", "closeButton", true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lines);
  layout->addLayout(DialogButtons::Row({close}));
}
