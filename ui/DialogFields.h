#pragma once

#include <QString>

class QLineEdit;

// Text forms of the numbers dialogs show, and the rule for fields built at run time.
namespace DialogFields {

// A bound number field: general format, up to 15 significant digits ("%.15g").
QString General(double value);
// Run-time cells and display columns: fixed notation, six decimals ("%f").
QString Fixed(double value);
// "%d".
QString Integer(int value);

// Leading-number rule: blanks, tabs and line breaks skipped, the longest numeric prefix
// converted; text without one gives 0. Never prompts.
double LeadingNumber(const QString& text);

// Strict readings of a bound field: optional blanks, the number, optional blanks, nothing else.
bool ParseNumber(const QString& text, double& value);
bool ParseInteger(const QString& text, int& value);

}  // namespace DialogFields
