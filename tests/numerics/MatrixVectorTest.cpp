/*
 * Pins the arithmetic of Matrix, Vector and SparseMatrix down to rounding, because results
 * computed elsewhere depend on the exact order and rounding of these operations. The dense tests
 * cover addressing, resizing, copying, operand sizes and the way products are summed. The sparse
 * test then takes the dense product as its reference and demands the same bits, first for chosen
 * special values and then for random matrices.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "MatrixFixtures.h"
#include "numerics/SparseMatrix.h"

namespace {

TEST(MatrixTest, IdentityHasValueOnDiagonalOnly) {
  const Matrix I = Matrix::Identity(3, 1.0);
  int nonZero = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (I[i][j] != 0.0) ++nonZero;
  EXPECT_EQ(nonZero, 3);
  EXPECT_EQ(I(2, 2), 1.0);
  EXPECT_EQ(Matrix::Identity(2, 2.5)(1, 1), 2.5);
}

// Parentheses count from 1, while brackets, Row and Column count from 0, so m(2, 3) and m[1][2]
// are the same element.
TEST(MatrixTest, OneBasedAndZeroBasedAddressShareStorage) {
  Matrix m(2, 3);
  m(2, 3) = 7.0;
  EXPECT_EQ(m[1][2], 7.0);
  EXPECT_EQ(m.Row(1)[2], 7.0);
  EXPECT_EQ(m.Column(2).Size(), 2);
  EXPECT_EQ(m.Column(2)[1], 7.0);
}

TEST(MatrixTest, ResizeKeepsContentsOnlyForSameDimensions) {
  Matrix m = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  m.Resize(3, 3);
  EXPECT_EQ(m, FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  // A change of dimensions clears everything to zero, the overlapping part included; callers
  // cannot use it to grow or trim a matrix.
  m.Resize(2, 2);
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m, Matrix(2, 2, 0.0));
}

TEST(MatrixTest, CopyIsIndependent) {
  Matrix a = FromRows({{1, 2}, {3, 4}});
  Matrix b = a;
  b[0][0] = 10.0;
  EXPECT_EQ(a[0][0], 1.0);
  Matrix c(3, 3, 1.0);
  c = a;  // other dimensions: replaced
  EXPECT_EQ(c.Rows(), 2);
  EXPECT_EQ(c, a);
}

TEST(MatrixTest, EmptyMatrixTimesVectorIsEmpty) {
  EXPECT_EQ((Matrix() * Vector(3, 1.0)).Size(), 0);
}

TEST(MatrixTest, ProductsAccumulateInIncreasingIndex) {
  // 1 + 2^53 rounds back to 2^53, so only a left-to-right sum gives 0.
  const double big = 0x1p53;
  const Matrix row = FromRows({{1.0, big, -big}});
  const Matrix column = FromRows({{1.0}, {1.0}, {1.0}});
  EXPECT_EQ((row * column)[0][0], 0.0);
  EXPECT_EQ((row * Vector(3, 1.0))[0], 0.0);
}

TEST(MatrixTest, EveryProductIsRoundedBeforeItIsAdded) {
  // (1 + 2^-27)(1 - 2^-27) = 1 - 2^-54 rounds to 1, so -1 + a b is exactly 0; a fused
  // multiply-add would keep the -2^-54.
  const double a = 1.0 + 0x1p-27;
  const double b = 1.0 - 0x1p-27;
  const Matrix row = FromRows({{-1.0, a}});
  EXPECT_EQ((row * Values({1.0, b}))[0], 0.0);
  EXPECT_EQ((row * FromRows({{1.0}, {b}}))[0][0], 0.0);
}

TEST(MatrixTest, ElementWiseAndScaled) {
  const Matrix a = FromRows({{1, 2}, {3, 4}});
  const Matrix b = FromRows({{10, 20}, {30, 40}});
  EXPECT_EQ(a + b, FromRows({{11, 22}, {33, 44}}));
  EXPECT_EQ(b - a, FromRows({{9, 18}, {27, 36}}));
  EXPECT_EQ(2.0 * a, FromRows({{2, 4}, {6, 8}}));
  // This is the matrix product, not an element-wise one: the first entry is 1 * 10 + 2 * 30 = 70.
  EXPECT_EQ(a * b, FromRows({{70, 100}, {150, 220}}));
  const Vector ax = a * Values({1, -1});
  EXPECT_EQ(ax, Values({-1, -1}));
}

// Surplus elements on the right are ignored, so 5 - 1 and 6 - 2 remain and the 3 plays no part.
TEST(VectorTest, DifferenceTakesSizeOfLeftOperand) {
  const Vector x(std::vector<double>{5, 6});
  const Vector y(std::vector<double>{1, 2, 3});
  const Vector d = x - y;
  EXPECT_EQ(d, Values({4, 4}));
  EXPECT_EQ((x + y).Size(), 2);
}

TEST(VectorTest, ShorterRightOperandThrows) {
  const Vector x(3, 1.0);
  const Vector y(2, 1.0);
  EXPECT_THROW(x - y, std::out_of_range);
  EXPECT_THROW(x + y, std::out_of_range);
}

TEST(VectorTest, DivisionIsTrueDivision) {
  // 49 * (1/49) is not 1 in double precision.
  EXPECT_EQ((Vector(1, 49.0) / 49.0)[0], 1.0);
  EXPECT_EQ((3.0 * Vector(2, 1.5))[1], 4.5);
}

TEST(VectorTest, ResizeKeepsValuesOnlyForSameSize) {
  Vector v(std::vector<double>{1, 2, 3});
  v.Resize(3);
  EXPECT_EQ(v(3), 3.0);
  v.Resize(2);
  EXPECT_EQ(v, Vector(2, 0.0));
}

// Every bit of the dense product, signs of zero and NaN included, whatever the matrix and vector:
// the scheme's printed numbers come from these products.
TEST(SparseMatrixTest, ProductIsTheDenseProductBitForBit) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Compares bit patterns because == would accept 0.0 for -0.0 and would reject two identical
  // NaNs.
  auto sameBits = [](const Vector& a, const Vector& b) {
    if (a.Size() != b.Size()) return false;
    for (int i = 0; i < a.Size(); ++i)
      if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
    return true;
  };
  Matrix cancelling(2, 3, 0.0);
  cancelling[0][0] = 1.0;
  cancelling[0][2] = -1.0;
  // A negative zero equals 0.0 in a comparison, but the sign of its products differs, so it tests
  // how the sparse form treats entries that look empty.
  cancelling[1][1] = -0.0;
  Matrix dense(3, 3, 2.0);
  dense[1][1] = 0.0;
  // Leaving out zero entries can change a result. Zero times infinity is NaN, so a row without any
  // damping still has to yield NaN, and adding the +0.0 of a skipped term turns a sum of -0.0 into
  // +0.0.
  const struct {
    const char* name;
    Matrix matrix;
    Vector x;
  } cases[] = {
      {"a unit mass and negative zeros", Matrix::Identity(3, 1.0), Vector({-0.0, 2.5, -0.0})},
      {"no damping and a negative zero", Matrix(3, 3, 0.0), Vector({-0.0, -1.0, 3.0})},
      {"no damping and an infinite velocity", Matrix(3, 3, 0.0), Vector({1.0, inf, 3.0})},
      {"a mass and a NaN", Matrix::Identity(3, 2.0), Vector({nan, 1.0, -2.0})},
      {"terms that cancel to zero", cancelling, Vector({0.25, -7.0, 0.25})},
      {"a dense matrix", dense, Vector({1e300, -1e300, 3.0})},
      {"a longer vector", Matrix::Identity(2, 1.0), Vector({1.0, 2.0, 3.0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(sameBits(SparseMatrix(c.matrix).Times(c.x), c.matrix * c.x));
  }
  // Sparse matrices of every density with values that overflow, underflow and cancel.
  std::mt19937_64 random(20270101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> exponent(-1074, 1023);
  for (int trial = 0; trial < 400; ++trial) {
    // Sizes run from 1 to 13 in turn.
    const int n = 1 + trial % 13;
    const double density = unit(random);
    // Every fourth trial spreads the exponents over almost the whole range of a double, so
    // products overflow to infinity or vanish to zero; the other trials stay between -0.5 and 0.5.
    auto value = [&] {
      return std::ldexp(unit(random) - 0.5, trial % 4 == 0 ? exponent(random) : 0);
    };
    Matrix a(n, n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (unit(random) < density) a[i][j] = unit(random) < 0.1 ? -0.0 : value();
    Vector x(n);
    for (int j = 0; j < n; ++j) x[j] = unit(random) < 0.1 ? -0.0 : value();
    ASSERT_TRUE(sameBits(SparseMatrix(a).Times(x), a * x)) << trial;
  }
  // A vector shorter than the column count is refused, whereas the longer one in the table above
  // is accepted.
  EXPECT_THROW(SparseMatrix(Matrix::Identity(3, 1.0)).Times(Vector(2)), std::out_of_range);
}

}  // namespace
