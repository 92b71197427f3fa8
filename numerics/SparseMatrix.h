#pragma once

#include <vector>

#include "Matrix.h"
#include "Vector.h"

// A matrix kept for many products with vectors (a test's mass, damping and effective inverse):
// each row's sum leaves out the row's zero entries. That changes no bit of the sum: it starts at
// +0, so in the default rounding it is never -0, and adding +0 or -0 to anything else gives it
// back. A zero entry times a finite value is +0 or -0; times an infinity or NaN it is NaN, so a
// vector that holds one is multiplied by the whole matrix, as is one by a matrix with few zeros.
class SparseMatrix {
 public:
  SparseMatrix() = default;
  explicit SparseMatrix(const Matrix& dense);

  // Bit for bit dense x (a sum per row in increasing column).
  Vector Times(const Vector& x) const;

 private:
  Matrix dense_;
  bool sparse_ = false;
  // Row i's non-zero entries are entries_[rowStart_[i]] up to entries_[rowStart_[i + 1]].
  struct Entry {
    int column;
    double value;
  };
  std::vector<int> rowStart_;
  std::vector<Entry> entries_;
};
