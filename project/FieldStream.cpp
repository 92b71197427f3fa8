/*
 * Cuts a text into fields with one position that only moves forward, and turns fields into numbers
 * without reporting bad input.
 */
#include "FieldStream.h"

#include <climits>
#include <cstdlib>

std::string FieldStream::Line() {
  std::string line = Until('\n');
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string FieldStream::Until(char delimiter) {
  if (AtEnd()) return {};
  const size_t end = text_.find(delimiter, pos_);
  const size_t stop = end == std::string::npos ? text_.size() : end;
  std::string field = text_.substr(pos_, stop - pos_);
  // Steps over the delimiter, so "a;b" gives "a" and then "b"; without one the rest is used up.
  pos_ = end == std::string::npos ? text_.size() : end + 1;
  return field;
}

int LeadingInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  // Clamps where long is wider than int: 3000000000 becomes INT_MAX instead of wrapping.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double LeadingReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }
