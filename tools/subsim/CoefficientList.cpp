/*
 * Reads coefficients from text and presents them as an n x n matrix. Parse cuts rows at semicolons
 * and fields at commas, stores the numbers row after row and derives the form from the counts.
 * DofCount and At then interpret that flat storage according to the form.
 */
#include "CoefficientList.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

double ParseNumber(const std::string& field) {
  char* end = nullptr;
  const double value = std::strtod(field.c_str(), &end);
  if (field.empty() || *end != '\0' || !std::isfinite(value))
    throw std::invalid_argument("'" + field + "' is not a number");
  return value;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  // getline reports no empty part at the end, so "1," would pass as one value; the added empty
  // field makes ParseNumber refuse it.
  if (text.empty() || text.back() == separator) parts.push_back("");
  return parts;
}

}  // namespace

CoefficientList CoefficientList::Parse(const std::string& text) {
  const std::vector<std::string> rows = Split(text, ';');
  CoefficientList list;
  list.values_.clear();
  for (const std::string& row : rows) {
    const std::vector<std::string> fields = Split(row, ',');
    // A single row may have any length; several rows must form a square.
    if (rows.size() > 1 && fields.size() != rows.size())
      throw std::invalid_argument("a matrix needs as many values in each row as it has rows");
    for (const std::string& field : fields) list.values_.push_back(ParseNumber(field));
  }
  list.form_ = rows.size() > 1           ? Form::Matrix
               : list.values_.size() > 1 ? Form::PerDof
                                         : Form::Uniform;
  return list;
}

int CoefficientList::DofCount() const {
  switch (form_) {
    case Form::Uniform:
      return 0;
    case Form::PerDof:
      return static_cast<int>(values_.size());
    case Form::Matrix:
      // Parse stores n * n values for a matrix, so 9 values give 3; rounding absorbs any error in
      // the root.
      return static_cast<int>(std::lround(std::sqrt(static_cast<double>(values_.size()))));
  }
  return 0;
}

bool CoefficientList::Fits(int n) const { return form_ == Form::Uniform || DofCount() == n; }

double CoefficientList::At(int i, int j) const {
  switch (form_) {
    case Form::Uniform:
      return i == j ? values_[0] : 0.0;
    case Form::PerDof:
      return i == j ? values_[static_cast<size_t>(i)] : 0.0;
    case Form::Matrix:
      // In "100,-50;-50,100", entry (1, 0) is at index 1 * 2 + 0 = 2, which holds -50.
      return values_[static_cast<size_t>(i * DofCount() + j)];
  }
  return 0.0;
}
