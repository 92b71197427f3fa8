#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "MatrixFixtures.h"
#include "numerics/Eigenvalues.h"

namespace {

std::vector<double> Sorted(const Vector& v) {
  std::vector<double> s = v.Values();
  std::sort(s.begin(), s.end());
  return s;
}

double Trace(const Matrix& A) {
  double t = 0.0;
  for (int i = 0; i < A.Rows(); ++i) t += A[i][i];
  return t;
}

TEST(EigenvaluesTest, SymmetricDiagonalComesOutAscending) {
  EXPECT_EQ(Eigenvalues(FromRows({{4, 0, 0}, {0, 1, 0}, {0, 0, 9}})), Values({1, 4, 9}));
}

TEST(EigenvaluesTest, SymmetricTridiagonalMatchesClosedForm) {
  const Vector lambda = Eigenvalues(FromRows({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}}));
  ExpectValuesNear(lambda, Values({2 - std::sqrt(2.0), 2, 2 + std::sqrt(2.0)}));
}

TEST(EigenvaluesTest, SymmetricPowerSumsMatchTracesOfPowers) {
  const Matrix A = FromRows({{5, 1, -2, 0.5}, {1, 3, 0, 2}, {-2, 0, 7, -1}, {0.5, 2, -1, -4}});
  const Vector lambda = Eigenvalues(A);
  ASSERT_EQ(lambda.Size(), 4);
  EXPECT_TRUE(std::is_sorted(lambda.Values().begin(), lambda.Values().end()));
  Matrix power = A;
  for (int k = 1; k <= 4; ++k) {
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += std::pow(lambda[i], k);
    const double trace = Trace(power);
    EXPECT_NEAR(sum, trace, 1e-9 * std::fabs(trace)) << "power " << k;
    power = power * A;
  }
}

TEST(EigenvaluesTest, NonSymmetricKeepsSchurDiagonalOrder) {
  // Block upper triangular: the rotation block deflates first, then the leading 2.
  const Vector lambda = Eigenvalues(FromRows({{2, 1, 0}, {0, 0, -1}, {0, 1, 0}}));
  EXPECT_EQ(lambda, Values({2, 0, 0}));
}

TEST(EigenvaluesTest, NonSymmetricSpectrumFromSimilarity) {
  // A = S J S^-1 with J = diag([[1, 2], [-2, 1]], 3, -4): eigenvalues 1 +- 2i, 3, -4.
  const Matrix S = FromRows({{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}});
  const Matrix Sinv = FromRows({{1, -1, 1, -1}, {0, 1, -1, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}});
  const Matrix J = FromRows({{1, 2, 0, 0}, {-2, 1, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, -4}});
  const Matrix A = (S * J) * Sinv;
  const Matrix copy = A;
  const Vector lambda = Eigenvalues(A);
  EXPECT_EQ(A, copy);
  ExpectValuesNear(Vector(Sorted(lambda)), Values({-4, 1, 1, 3}));
  // The complex pair contributes its real part twice, in adjacent positions.
  bool adjacentPair = false;
  for (int i = 0; i + 1 < lambda.Size(); ++i)
    adjacentPair |= std::fabs(lambda[i] - 1.0) < 1e-9 && std::fabs(lambda[i + 1] - 1.0) < 1e-9;
  EXPECT_TRUE(adjacentPair);
}

TEST(EigenvaluesTest, CyclicPermutationNeedsExceptionalShifts) {
  // Plain shifted QR stalls on this matrix; its eigenvalues are 1, i, -1, -i.
  const Matrix P = FromRows({{0, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}});
  const std::vector<double> re = Sorted(Eigenvalues(P));
  ExpectValuesNear(Vector(re), Values({-1, 0, 0, 1}));
}

TEST(EigenvaluesTest, NonFiniteInputReturnsInsteadOfIterating) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Matrix cases[] = {
      FromRows({{1, 2, 0, 1}, {3, 1, nan, 0}, {0, 2, 5, 1}, {1, 0, 1, 2}}),
      FromRows({{nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}}),
      FromRows({{1, 2, 3}, {4, inf, 6}, {7, 8, 9}}),
      FromRows({{inf, 1}, {1, 2}}),  // symmetric path
  };
  for (const Matrix& A : cases) {
    const Vector lambda = Eigenvalues(A);
    ASSERT_EQ(lambda.Size(), A.Rows());
    bool anyNotFinite = false;
    for (double v : lambda.Values()) anyNotFinite |= !std::isfinite(v);
    EXPECT_TRUE(anyNotFinite);
  }
}

TEST(EigenvaluesTest, ANotANumberOnTheDiagonalIsNotSymmetric) {
  // NaN == NaN fails, so the element-wise symmetry test sends this matrix down the Hessenberg
  // path, where the NaN reaches both roots of the 2 x 2 block.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Vector lambda = Eigenvalues(FromRows({{nan, 0}, {0, 1}}));
  ASSERT_EQ(lambda.Size(), 2);
  EXPECT_TRUE(std::isnan(lambda[0]));
  EXPECT_TRUE(std::isnan(lambda[1]));
}

TEST(EigenvaluesTest, SmallSizes) {
  EXPECT_EQ(Eigenvalues(Matrix()).Size(), 0);
  EXPECT_EQ(Eigenvalues(FromRows({{-3.5}})), Values({-3.5}));
  // Non-symmetric 2 x 2 with real roots 2 and 5 (trace 7, determinant 10).
  ExpectValuesNear(Vector(Sorted(Eigenvalues(FromRows({{4, 1}, {2, 3}})))), Values({2, 5}));
}

}  // namespace
