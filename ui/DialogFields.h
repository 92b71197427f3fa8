#pragma once

#include <QString>

class Operator;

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

// A run-time cell by the leading-number rule, except that a number written with digit groups or a
// decimal comma ("1,200", "1 000", "0,5") is refused: its leading number alone would be read as a
// much smaller value without a word.
bool CellNumber(const QString& text, double& value);

// Strict readings of a bound field: optional blanks, the number, optional blanks, nothing else.
bool ParseNumber(const QString& text, double& value);
bool ParseInteger(const QString& text, int& value);

// The toolkit's report when a handler reads the selected entry of a list that has none: a
// warning box "Encountered an improper argument."; the handler stores nothing.
void ReportInvalidArgument(Operator& op);

}  // namespace DialogFields
