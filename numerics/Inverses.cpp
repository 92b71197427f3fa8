/*
 * Inverts dense matrices in two independent ways, both reporting failure as an empty matrix. One
 * eliminates in place and repairs the column order at the end; the other factors a copy and then
 * solves against a permuted identity. They differ in what they reject: the first has a threshold
 * for small pivots, the second stops only at an exact zero.
 */
#include "Inverses.h"

#include <cmath>
#include <iostream>
#include <utility>

#include "IndexVector.h"

namespace {
// Pivots below 2^-52 count as zero; a magnitude of exactly 2^-52 still passes.
constexpr double kSingularPivot = 0x1p-52;

void SwapRows(Matrix& B, int a, int b) {
  for (int j = 0; j < B.Cols(); ++j) std::swap(B[a][j], B[b][j]);
}
}  // namespace

Matrix GaussJordanInverse(const Matrix& A) {
  const int n = A.Rows();
  if (A.Cols() != n) return Matrix();
  Matrix B = A;
  IndexVector piv(n);
  for (int k = 0; k < n; ++k) {
    piv[k] = k;
    double p = B[k][k];
    // Strictly greater: on equal magnitudes the earlier row stays the pivot.
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(B[i][k]) > std::fabs(p)) {
        piv[k] = i;
        p = std::fabs(B[i][k]);
      }
    }
    if (std::fabs(p) < kSingularPivot) {
      std::cerr << "\nA is a singular matrix.\n";
      return Matrix();
    }
    if (piv[k] != k) SwapRows(B, k, piv[k]);
    B[k][k] = 1.0 / B[k][k];
    // The multipliers must be formed before any other column changes, since the update below reads
    // them from column k.
    for (int j = 0; j < n; ++j)
      if (j != k) B[j][k] = -(B[j][k] * B[k][k]);
    // Row k is still unscaled here; column k already holds the multipliers.
    for (int i = 0; i < n; ++i) {
      if (i == k) continue;
      for (int j = 0; j < n; ++j)
        if (j != k) B[i][j] = B[i][k] * B[k][j] + B[i][j];
    }
    for (int j = 0; j < n; ++j)
      if (j != k) B[k][j] = B[k][j] * B[k][k];
  }
  // Swapping rows of A swaps columns of its inverse, so the recorded swaps are undone on columns,
  // last one first.
  for (int i = n - 1; i >= 0; --i) {
    if (piv[i] == i) continue;
    for (int r = 0; r < n; ++r) std::swap(B[r][i], B[r][piv[i]]);
  }
  return B;
}

Matrix LuInverse(const Matrix& A) {
  const int m = A.Rows();
  const int n = A.Cols();
  Matrix LU = A;
  IndexVector piv(m);
  for (int i = 0; i < m; ++i) piv[i] = i;

  for (int j = 0; j < n; ++j) {
    Vector c = LU.Column(j);
    for (int i = 0; i < m; ++i) {
      // Entries of c above row i are already final, so one downward pass handles both the upper
      // and the lower factor.
      const int kmax = i < j ? i : j;
      double s = 0.0;
      for (int k = 0; k < kmax; ++k) s += LU[i][k] * c[k];
      c[i] = c[i] - s;
      LU[i][j] = c[i];
    }
    int p = j;
    for (int i = j + 1; i < m; ++i)
      if (std::fabs(c[i]) > std::fabs(c[p])) p = i;
    if (p != j) {
      SwapRows(LU, p, j);
      std::swap(piv[p], piv[j]);
    }
    // A zero pivot skips the division here and is turned into an empty result after the
    // factorisation.
    if (j < m && LU[j][j] != 0.0)
      for (int i = j + 1; i < m; ++i) LU[i][j] = LU[i][j] / LU[j][j];
  }

  const Matrix R = Matrix::Identity(n, 1.0);
  if (R.Rows() != m) return Matrix();
  for (int j = 0; j < m; ++j)
    if (LU[j][j] == 0.0) return Matrix();

  Matrix X(n, n);
  // Starts from the identity with its rows in pivot order. Forward substitution then needs no
  // division, because the lower factor has an implied unit diagonal.
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < n; ++c) X[i][c] = R[piv[i]][c];
  for (int k = 0; k < n; ++k)
    for (int i = k + 1; i < n; ++i)
      for (int c = 0; c < n; ++c) X[i][c] = X[i][c] - X[k][c] * LU[i][k];
  for (int k = n - 1; k >= 0; --k) {
    for (int c = 0; c < n; ++c) X[k][c] = X[k][c] / LU[k][k];
    for (int i = 0; i < k; ++i)
      for (int c = 0; c < n; ++c) X[i][c] = X[i][c] - X[k][c] * LU[i][k];
  }
  return X;
}
