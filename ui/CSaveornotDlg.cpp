/*
 * Turns the button pressed into the number exec() returns: 1 for "Yes", 0 for "NO" or closing, 2
 * for the optional "Cancel".
 */
#include "CSaveornotDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogButtons.h"

CSaveornotDlg::CSaveornotDlg(const QString& question, Operator::Answer preset, QWidget* parent)
    : QDialog(parent) {
  setObjectName("saveornotDialog");
  // The prompt has no title; an empty one would show the program's name instead.
  setWindowTitle(QStringLiteral(" "));
  setModal(true);
  auto* text = new QLabel(question);
  text->setObjectName("questionLabel");
  // Characters such as < in the question are shown as typed, not taken as markup.
  text->setTextFormat(Qt::PlainText);
  const bool yesPreset = preset == Operator::Answer::Yes;
  QPushButton* yes = DialogButtons::Make("Yes", "yesButton", yesPreset);
  QPushButton* no = DialogButtons::Make("NO", "noButton", !yesPreset);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  buttons_ = DialogButtons::Row({yes, no});
  layout->addLayout(buttons_);
}

// Call it once, before the prompt is shown: each call appends another button to the row.
void CSaveornotDlg::OfferCancel() {
  QPushButton* cancel = DialogButtons::Make("Cancel", "cancelButton");
  // The value differs from Accepted and Rejected, so the caller can tell "Cancel" from "NO".
  connect(cancel, &QPushButton::clicked, this, [this] { done(kCancelled); });
  buttons_->addWidget(cancel);
}
