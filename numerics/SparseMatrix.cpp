/*
 * Lists a matrix's non-zero entries row by row at construction when they are few enough; Times
 * then sums over that list or falls back to the kept dense copy.
 */
#include "SparseMatrix.h"

#include <cmath>

SparseMatrix::SparseMatrix(const Matrix& dense) : dense_(dense) {
  // The leading 0 gives rows + 1 offsets: rows with 2, 0 and 1 non-zeros yield 0, 2, 2, 3, so an
  // empty row has equal bounds and sums to 0.0.
  rowStart_.push_back(0);
  for (int i = 0; i < dense.Rows(); ++i) {
    for (int j = 0; j < dense.Cols(); ++j)
      if (dense[i][j] != 0.0) entries_.push_back({j, dense[i][j]});
    rowStart_.push_back(static_cast<int>(entries_.size()));
  }
  // An entry costs about twice as much here as in the dense product.
  const auto all = static_cast<size_t>(dense.Rows()) * static_cast<size_t>(dense.Cols());
  sparse_ = 2 * entries_.size() < all;
  if (!sparse_) {
    rowStart_.clear();
    entries_.clear();
  }
}

Vector SparseMatrix::Times(const Vector& x) const {
  if (!sparse_ || x.Size() < dense_.Cols()) return dense_ * x;
  for (int j = 0; j < dense_.Cols(); ++j)
    if (!std::isfinite(x[j])) return dense_ * x;
  Vector r(dense_.Rows());
  for (int i = 0; i < dense_.Rows(); ++i) {
    double sum = 0.0;
    const Entry* end = entries_.data() + rowStart_[static_cast<size_t>(i) + 1];
    for (const Entry* entry = entries_.data() + rowStart_[static_cast<size_t>(i)]; entry != end;
         ++entry)
      sum += entry->value * x[entry->column];
    r[i] = sum;
  }
  return r;
}
