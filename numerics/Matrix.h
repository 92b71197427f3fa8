#pragma once

#include <cstddef>
#include <vector>

#include "Vector.h"

// Dense row-major matrix of doubles; A[i][j] is 0-based, A(i, j) 1-based. A 0 x 0 matrix is a
// valid value (the failure result of the inverses). New storage is zero-filled.
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols) : rows_(rows), cols_(cols), values_(Count(rows, cols), 0.0) {}
  Matrix(int rows, int cols, double fill)
      : rows_(rows), cols_(cols), values_(Count(rows, cols), fill) {}

  static Matrix Identity(int n, double v);

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool Empty() const { return values_.empty(); }
  // Resizing to the current dimensions keeps the contents; other dimensions give zeros.
  void Resize(int rows, int cols);
  void Fill(double value);

  double* operator[](int i) { return values_.data() + static_cast<size_t>(i) * cols_; }
  const double* operator[](int i) const { return values_.data() + static_cast<size_t>(i) * cols_; }
  double& operator()(int i, int j) { return (*this)[i - 1][j - 1]; }
  double operator()(int i, int j) const { return (*this)[i - 1][j - 1]; }

  Vector Row(int i) const;
  Vector Column(int j) const;
  bool operator==(const Matrix&) const = default;

 private:
  static size_t Count(int rows, int cols) {
    return rows > 0 && cols > 0 ? static_cast<size_t>(rows) * static_cast<size_t>(cols) : 0;
  }
  int rows_ = 0;
  int cols_ = 0;
  std::vector<double> values_;
};

// True when no element is NaN or infinite.
bool AllFinite(const Matrix& A);

// Element-wise over the dimensions of A; B must be at least as large (std::out_of_range otherwise).
Matrix operator+(const Matrix& A, const Matrix& B);
Matrix operator-(const Matrix& A, const Matrix& B);
Matrix operator*(double s, const Matrix& A);
// Accumulates in increasing k from 0.0; cols(A) must not exceed rows(B).
Matrix operator*(const Matrix& A, const Matrix& B);
// Accumulates in increasing j from 0.0; cols(A) must not exceed size(x).
Vector operator*(const Matrix& A, const Vector& x);
