/*
 * Converts between numbers and field text. The lenient readers take a leading number and ignore
 * what follows, while the strict ones demand that the whole text be a number. The readers that
 * return a bool write their output only on success, so a caller's old value survives a refusal.
 */
#include "DialogFields.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "project/NumberFormat.h"
#include "project/Operator.h"

namespace DialogFields {
namespace {

QString Format(const char* format, double value) {
  char text[512];
  std::snprintf(text, sizeof text, format, value);
  return QString::fromLatin1(text);
}

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

QString General(double value) { return Format("%.15g", value); }

QString Fixed(double value) { return QString::fromStdString(NumberFormat::Fixed(value)); }

QString Integer(int value) { return QString::number(value); }

double LeadingNumber(const QString& text) {
  // Held in a variable because the pointers used for parsing point into it.
  const QByteArray bytes = text.toUtf8();
  return std::strtod(bytes.constData(), nullptr);
}

// Looks past the parsed number for a further digit behind blanks or commas. For "1,200" strtod
// stops at the comma and the 2 behind it causes the refusal; "5 kN" gives 5, and empty text gives
// 0 and succeeds.
bool CellNumber(const QString& text, double& value) {
  const QByteArray bytes = text.toUtf8();
  char* end = nullptr;
  const double parsed = std::strtod(bytes.constData(), &end);
  const char* rest = end;
  while (*rest == ' ' || *rest == '\t' || *rest == ',') ++rest;
  if (rest != end && *rest >= '0' && *rest <= '9') return false;
  value = parsed;
  return true;
}

bool ParseNumber(const QString& text, double& value) {
  const QByteArray bytes = text.toUtf8();
  const char* start = SkipBlanks(bytes.constData());
  char* end = nullptr;
  const double parsed = std::strtod(start, &end);
  // end == start means that nothing was converted, as with empty text; anything but blanks after
  // the number is refused as well.
  if (end == start || *SkipBlanks(end) != '\0') return false;
  value = parsed;
  return true;
}

bool ParseInteger(const QString& text, int& value) {
  const QByteArray bytes = text.toUtf8();
  const char* start = SkipBlanks(bytes.constData());
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const long parsed = std::strtol(start, &end, 10);
  if (end == start || *SkipBlanks(end) != '\0') return false;
  // Both tests are needed: where long has 64 bits, 3000000000 parses without ERANGE and only the
  // comparison with INT_MAX stops it.
  if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

void ReportInvalidArgument(Operator& op) {
  op.ShowMessage("Encountered an improper argument.", Operator::Icon::Warning);
}

}  // namespace DialogFields
