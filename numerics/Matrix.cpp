/*
 * Implements the matrix type's larger members and its arithmetic. Each operator checks its
 * operands where there are two, then builds a new zero-filled result and leaves the inputs alone.
 * The checks ask only that the right operand is large enough; surplus rows, columns or elements
 * are ignored.
 */
#include "Matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
void RequireAtLeast(const Matrix& A, const Matrix& B) {
  if (B.Rows() < A.Rows() || B.Cols() < A.Cols())
    throw std::out_of_range("matrix operands do not conform");
}
}  // namespace

Matrix Matrix::Identity(int n, double v) {
  Matrix I(n, n, 0.0);
  for (int i = 0; i < n; ++i) I[i][i] = v;
  return I;
}

// Only an identical shape keeps the values. Going from 2 x 3 to 3 x 2 clears them although the
// element count is the same. Negative dimensions become 0.
void Matrix::Resize(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  values_.assign(Count(rows_, cols_), 0.0);
}

void Matrix::Fill(double value) { std::fill(values_.begin(), values_.end(), value); }

Vector Matrix::Row(int i) const {
  Vector r(cols_);
  for (int j = 0; j < cols_; ++j) r[j] = (*this)[i][j];
  return r;
}

// The result is a copy, so changing it does not touch the matrix. LuInverse relies on this and
// writes its results back itself.
Vector Matrix::Column(int j) const {
  Vector c(rows_);
  for (int i = 0; i < rows_; ++i) c[i] = (*this)[i][j];
  return c;
}

bool AllFinite(const Matrix& A) {
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j < A.Cols(); ++j)
      if (!std::isfinite(A[i][j])) return false;
  return true;
}

Matrix operator+(const Matrix& A, const Matrix& B) {
  RequireAtLeast(A, B);
  Matrix R(A.Rows(), A.Cols());
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j < A.Cols(); ++j) R[i][j] = A[i][j] + B[i][j];
  return R;
}

Matrix operator-(const Matrix& A, const Matrix& B) {
  RequireAtLeast(A, B);
  Matrix R(A.Rows(), A.Cols());
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j < A.Cols(); ++j) R[i][j] = A[i][j] - B[i][j];
  return R;
}

Matrix operator*(double s, const Matrix& A) {
  Matrix R(A.Rows(), A.Cols());
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j < A.Cols(); ++j) R[i][j] = A[i][j] * s;
  return R;
}

Matrix operator*(const Matrix& A, const Matrix& B) {
  // This check keeps the index k inside B, since operator[] does no checking of its own.
  if (B.Rows() < A.Cols()) throw std::out_of_range("matrix product does not conform");
  Matrix R(A.Rows(), B.Cols());
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j < B.Cols(); ++j) {
      double sum = 0.0;
      for (int k = 0; k < A.Cols(); ++k) sum += A[i][k] * B[k][j];
      R[i][j] = sum;
    }
  return R;
}

Vector operator*(const Matrix& A, const Vector& x) {
  if (x.Size() < A.Cols()) throw std::out_of_range("matrix-vector product does not conform");
  Vector r(A.Rows());
  // Four rows at a time: each row's sum still runs in increasing j, so every bit is as one row
  // at a time gives it, while the four additions do not wait for each other.
  int i = 0;
  for (; i + 4 <= A.Rows(); i += 4) {
    const double* row0 = A[i];
    const double* row1 = A[i + 1];
    const double* row2 = A[i + 2];
    const double* row3 = A[i + 3];
    double sum0 = 0.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
    for (int j = 0; j < A.Cols(); ++j) {
      sum0 += row0[j] * x[j];
      sum1 += row1[j] * x[j];
      sum2 += row2[j] * x[j];
      sum3 += row3[j] * x[j];
    }
    r[i] = sum0;
    r[i + 1] = sum1;
    r[i + 2] = sum2;
    r[i + 3] = sum3;
  }
  // Takes the rows left over from the blocks of four. With 10 rows the blocks cover 0 to 7 and
  // this loop does 8 and 9; with fewer than four it does all of them.
  for (; i < A.Rows(); ++i) {
    double sum = 0.0;
    for (int j = 0; j < A.Cols(); ++j) sum += A[i][j] * x[j];
    r[i] = sum;
  }
  return r;
}
