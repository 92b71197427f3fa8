/*
 * Helpers shared by the numerics tests: builders that turn braced lists into matrices and vectors,
 * and comparisons with a tolerance for results that carry rounding errors. Exact results are
 * compared with EXPECT_EQ instead.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "numerics/Matrix.h"
#include "numerics/Vector.h"

// The first row sets the column count, so every row has to have the same length. An empty list
// gives a 0 x 0 matrix without touching its missing first row.
inline Matrix FromRows(std::initializer_list<std::initializer_list<double>> rows) {
  Matrix m(static_cast<int>(rows.size()), rows.size() ? static_cast<int>(rows.begin()->size()) : 0);
  int i = 0;
  for (const auto& row : rows) {
    int j = 0;
    for (double v : row) m[i][j++] = v;
    ++i;
  }
  return m;
}

inline Vector Values(std::initializer_list<double> values) {
  return Vector(std::vector<double>(values));
}

// Every element within 1e-9 of the expected one, relative to the largest expected magnitude.
inline void ExpectMatrixNear(const Matrix& actual, const Matrix& expected) {
  // A size mismatch leaves only this helper; the calling test carries on.
  ASSERT_EQ(actual.Rows(), expected.Rows());
  ASSERT_EQ(actual.Cols(), expected.Cols());
  // Keeps the tolerance above zero when every expected element is 0.
  double scale = 1e-300;
  for (int i = 0; i < expected.Rows(); ++i)
    for (int j = 0; j < expected.Cols(); ++j) scale = std::max(scale, std::fabs(expected[i][j]));
  for (int i = 0; i < expected.Rows(); ++i)
    for (int j = 0; j < expected.Cols(); ++j)
      EXPECT_NEAR(actual[i][j], expected[i][j], 1e-9 * scale) << "at (" << i << ", " << j << ")";
}

// Each value within 1e-9 of the expected one, relative to its own magnitude.
inline void ExpectValuesNear(const Vector& actual, const Vector& expected) {
  ASSERT_EQ(actual.Size(), expected.Size());
  // Below magnitude 1 the tolerance stays at 1e-9, so an expected 0 can still be matched.
  for (int i = 0; i < expected.Size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::max(1.0, std::fabs(expected[i]))) << "at " << i;
}
