#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Dense vector of doubles with 0-based x[i] and 1-based x(i) addressing.
class Vector {
 public:
  Vector() = default;
  explicit Vector(int size) : values_(static_cast<size_t>(size), 0.0) {}
  Vector(int size, double fill) : values_(static_cast<size_t>(size), fill) {}
  explicit Vector(std::vector<double> values) : values_(std::move(values)) {}

  int Size() const { return static_cast<int>(values_.size()); }
  // Resizing to the current size keeps the values; any other size gives zeros.
  void Resize(int size);
  void Fill(double value);

  double& operator[](int i) { return values_[static_cast<size_t>(i)]; }
  double operator[](int i) const { return values_[static_cast<size_t>(i)]; }
  double& operator()(int i) { return values_[static_cast<size_t>(i - 1)]; }
  double operator()(int i) const { return values_[static_cast<size_t>(i - 1)]; }

  const std::vector<double>& Values() const { return values_; }
  const double* Data() const { return values_.data(); }
  bool operator==(const Vector&) const = default;

 private:
  std::vector<double> values_;
};

// Element-wise over the size of x; y must be at least as long (throws std::out_of_range otherwise).
Vector operator+(const Vector& x, const Vector& y);
Vector operator-(const Vector& x, const Vector& y);
Vector operator*(double s, const Vector& x);
// A true division per element, not a multiplication by 1/s.
Vector operator/(const Vector& x, double s);
