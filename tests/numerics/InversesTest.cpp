/*
 * Tests two matrix inversions, GaussJordanInverse and LuInverse, against the same expectations and
 * then separately where they differ. The parameterized suite runs its tests once for each
 * function, taken as a pointer from InverseCase. The remaining tests pin the handling of small
 * pivots: Gauss-Jordan refuses those below a threshold and reports on stderr, while LU refuses
 * only an exact zero and stays silent. Both signal failure by returning an empty matrix, which
 * callers have to check for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MatrixFixtures.h"
#include "numerics/Inverses.h"

namespace {

using Inverse = Matrix (*)(const Matrix&);

struct InverseCase {
  const char* name;
  Inverse inverse;
};

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const InverseCase& c, std::ostream* os) { *os << c.name; }

class BothInverses : public testing::TestWithParam<InverseCase> {};

// Non-symmetric, zero diagonal entries: every column needs a row exchange.
const Matrix kNeedsPivoting = FromRows({{0, 2, -1, 3}, {4, 0, 1, -2}, {1, 5, 0, 1}, {-3, 1, 6, 0}});

// Multiplying from both sides catches an inverse whose row exchanges were undone on the wrong side
// or in the wrong order.
TEST_P(BothInverses, ProductWithInputIsIdentity) {
  const Matrix X = GetParam().inverse(kNeedsPivoting);
  ExpectMatrixNear(kNeedsPivoting * X, Matrix::Identity(4, 1.0));
  ExpectMatrixNear(X * kNeedsPivoting, Matrix::Identity(4, 1.0));
}

// Hilbert matrices are badly conditioned, so rounding errors grow. The tolerance follows the
// largest entry, 6480, which allows about 6.5e-6 on every element.
TEST_P(BothInverses, HilbertMatrixMatchesItsIntegerInverse) {
  Matrix H(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) H[i][j] = 1.0 / (i + j + 1);
  const Matrix expected = FromRows({{16, -120, 240, -140},
                                    {-120, 1200, -2700, 1680},
                                    {240, -2700, 6480, -4200},
                                    {-140, 1680, -4200, 2800}});
  ExpectMatrixNear(GetParam().inverse(H), expected);
}

// Exact comparison works because the entries and the steps are exact in binary: the first matrix
// has determinant -4, so its inverse holds only quarters and halves.
TEST_P(BothInverses, EqualPivotMagnitudesGiveExactInverse) {
  // Rows of equal magnitude in the pivot column, one with the opposite sign.
  EXPECT_EQ(GetParam().inverse(FromRows({{-2, 1}, {2, 1}})), FromRows({{-0.25, 0.25}, {0.5, 0.5}}));
  EXPECT_EQ(GetParam().inverse(FromRows({{1, 1}, {1, -1}})), FromRows({{0.5, 0.5}, {0.5, -0.5}}));
}

TEST_P(BothInverses, PermutationIsItsOwnInverse) {
  const Matrix swap = FromRows({{0, 1}, {1, 0}});
  EXPECT_EQ(GetParam().inverse(swap), swap);
  // Unlike the swap, a cycle of three is not its own inverse; the inverse is its transpose. A
  // routine that applies its row exchanges in the wrong direction would pass the swap and fail
  // here.
  const Matrix cycle = FromRows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_EQ(GetParam().inverse(cycle), FromRows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
}

TEST_P(BothInverses, LeavesInputUnchangedAndHandlesEmpty) {
  const Matrix copy = kNeedsPivoting;
  GetParam().inverse(kNeedsPivoting);
  EXPECT_EQ(kNeedsPivoting, copy);
  EXPECT_TRUE(GetParam().inverse(Matrix()).Empty());
}

// The generator turns the name into the test suffix, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inverses, BothInverses,
                         testing::Values(InverseCase{"GaussJordan", GaussJordanInverse},
                                         InverseCase{"Lu", LuInverse}),
                         [](const auto& info) { return std::string(info.param.name); });

// Returns what the inversion wrote to stderr and hands the matrix back through result. GoogleTest
// allows one stderr capture at a time, so calls must not be nested.
std::string GaussJordanStderr(const Matrix& A, Matrix& result) {
  testing::internal::CaptureStderr();
  result = GaussJordanInverse(A);
  return testing::internal::GetCapturedStderr();
}

// The comparison is strict and uses the magnitude: a pivot of exactly 2^-52 is accepted with
// either sign, and the next double towards zero is already singular.
TEST(GaussJordanInverseTest, PivotThresholdIsTwoToMinusFiftyTwo) {
  const double threshold = std::ldexp(1.0, -52);
  struct Case {
    double pivot;
    bool singular;
  } cases[] = {
      {threshold, false},
      {-threshold, false},
      {std::nextafter(threshold, 0.0), true},
      {-std::nextafter(threshold, 0.0), true},
      {0.0, true},
  };
  for (const Case& c : cases) {
    Matrix result;
    const std::string err = GaussJordanStderr(FromRows({{c.pivot}}), result);
    if (c.singular) {
      EXPECT_TRUE(result.Empty()) << c.pivot;
      EXPECT_EQ(result.Rows(), 0);
      EXPECT_EQ(err, "\nA is a singular matrix.\n") << c.pivot;
    } else {
      ASSERT_EQ(result.Rows(), 1) << c.pivot;
      EXPECT_EQ(result[0][0], 1.0 / c.pivot);
      EXPECT_EQ(err, "");
    }
  }
}

// The second row is twice the first, so the zero pivot appears only after elimination. The message
// must come once, and the empty result must still be usable in a product.
TEST(GaussJordanInverseTest, SingularAfterEliminationReportsOnce) {
  Matrix result;
  const std::string err = GaussJordanStderr(FromRows({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}}), result);
  EXPECT_EQ(result.Rows(), 0);
  EXPECT_EQ(result.Cols(), 0);
  EXPECT_EQ(err, "\nA is a singular matrix.\n");
  EXPECT_EQ((result * Vector(3, 1.0)).Size(), 0);
}

// Covers a column that is zero from the start and one that becomes zero during elimination, where
// 4 - 2 * 2 leaves exactly 0.
TEST(LuInverseTest, ExactlyZeroPivotGivesEmptySilently) {
  const Matrix zeroColumn = FromRows({{1, 0, 2}, {3, 0, 4}, {5, 0, 6}});
  const Matrix dependentRows = FromRows({{1, 2}, {2, 4}});
  for (const Matrix& A : {zeroColumn, dependentRows}) {
    testing::internal::CaptureStderr();
    const Matrix X = LuInverse(A);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(X.Rows(), 0);
  }
}

TEST(LuInverseTest, TinyButNonZeroPivotStillInverts) {
  // Below the Gauss-Jordan threshold, yet not exactly zero.
  const double tiny = 1e-20;
  const Matrix X = LuInverse(FromRows({{tiny}}));
  ASSERT_EQ(X.Rows(), 1);
  EXPECT_EQ(X[0][0], 1.0 / tiny);
}

}  // namespace
