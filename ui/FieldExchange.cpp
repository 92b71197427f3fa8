/*
 * Parses edit boxes into the caller's variables through DialogFields, with one sticky flag that
 * turns each later read into a no-op once a read has failed.
 */
#include "FieldExchange.h"

#include <QLineEdit>

#include "DialogFields.h"
#include "project/Operator.h"

void FieldExchange::Number(QLineEdit* edit, double& value) {
  if (failed_) return;
  if (!DialogFields::ParseNumber(edit->text(), value)) Refuse(edit, "Please enter a number.");
}

void FieldExchange::Integer(QLineEdit* edit, int& value) {
  if (failed_) return;
  if (!DialogFields::ParseInteger(edit->text(), value)) Refuse(edit, "Please enter an integer.");
}

void FieldExchange::Cell(QLineEdit* edit, double& value) {
  if (failed_) return;
  if (!DialogFields::CellNumber(edit->text(), value)) Refuse(edit, "Please enter a number.");
}

void FieldExchange::Refuse(QLineEdit* edit, const char* prompt) {
  failed_ = true;
  op_.ShowMessage(prompt, Operator::Icon::Warning);
  edit->setFocus();
  // Selecting the whole text lets the next keystroke replace the refused entry.
  edit->selectAll();
}
