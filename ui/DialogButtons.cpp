/*
 * Creates buttons and rows without a parent; they gain an owner when the caller installs the
 * layout in a dialog.
 */
#include "DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace DialogButtons {

QPushButton* Make(const QString& text, const QString& name, bool isDefault) {
  auto* button = new QPushButton(text);
  button->setObjectName(name);
  // Set explicitly even when false, because a push button inside a QDialog is auto-default unless
  // told otherwise.
  button->setAutoDefault(isDefault);
  button->setDefault(isDefault);
  return button;
}

QHBoxLayout* Row(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The leading stretch takes the spare width and pushes the buttons to the right.
  row->addStretch();
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

}  // namespace DialogButtons
