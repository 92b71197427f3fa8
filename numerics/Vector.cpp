/*
 * Element-wise arithmetic on dense vectors, each operator building a new result as long as x and
 * leaving its operands unchanged. Operators on two vectors check the lengths first, because
 * operator[] does no bounds check; surplus elements of a longer y are ignored.
 */
#include "Vector.h"

#include <algorithm>
#include <stdexcept>

namespace {
void RequireAtLeast(const Vector& x, const Vector& y) {
  if (y.Size() < x.Size()) throw std::out_of_range("vector operands do not conform");
}
}  // namespace

// A negative size empties the vector.
void Vector::Resize(int size) {
  if (size != Size()) values_.assign(static_cast<size_t>(std::max(size, 0)), 0.0);
}

void Vector::Fill(double value) { std::fill(values_.begin(), values_.end(), value); }

Vector operator+(const Vector& x, const Vector& y) {
  RequireAtLeast(x, y);
  Vector r(x.Size());
  for (int i = 0; i < x.Size(); ++i) r[i] = x[i] + y[i];
  return r;
}

Vector operator-(const Vector& x, const Vector& y) {
  RequireAtLeast(x, y);
  Vector r(x.Size());
  for (int i = 0; i < x.Size(); ++i) r[i] = x[i] - y[i];
  return r;
}

Vector operator*(double s, const Vector& x) {
  Vector r(x.Size());
  for (int i = 0; i < x.Size(); ++i) r[i] = x[i] * s;
  return r;
}

Vector operator/(const Vector& x, double s) {
  Vector r(x.Size());
  for (int i = 0; i < x.Size(); ++i) r[i] = x[i] / s;
  return r;
}
