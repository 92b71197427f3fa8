/*
 * Wraps a std::vector of int32_t behind int sizes and indices, so that v[0] and v(1) reach the
 * same element; neither form checks its range.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Dense vector of 32-bit integers (pivot records, 0/1 DOF flags), 0- and 1-based addressing.
class IndexVector {
 public:
  IndexVector() = default;
  explicit IndexVector(int size) : values_(static_cast<size_t>(size), 0) {}
  IndexVector(int size, int32_t fill) : values_(static_cast<size_t>(size), fill) {}
  explicit IndexVector(std::vector<int32_t> values) : values_(std::move(values)) {}

  int Size() const { return static_cast<int>(values_.size()); }
  // An unchanged size keeps the contents. With any other size every element becomes 0, including
  // those that would have fitted, so this cannot be used to append.
  void Resize(int size) {
    if (size != Size()) values_.assign(static_cast<size_t>(size), 0);
  }

  int32_t& operator[](int i) { return values_[static_cast<size_t>(i)]; }
  int32_t operator[](int i) const { return values_[static_cast<size_t>(i)]; }
  int32_t& operator()(int i) { return values_[static_cast<size_t>(i - 1)]; }
  int32_t operator()(int i) const { return values_[static_cast<size_t>(i - 1)]; }

  const std::vector<int32_t>& Values() const { return values_; }
  bool operator==(const IndexVector&) const = default;

 private:
  std::vector<int32_t> values_;
};
