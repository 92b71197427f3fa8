/*
 * Computes the eigenvalues of a real square matrix in two stages, a reduction and an iteration, on
 * a copy of the input. An exactly symmetric matrix goes through Tred2 and Tql2 and comes back in
 * ascending order; any other goes through Orthes and Hqr2 and comes back in the order of the Schur
 * diagonal. Each reduction overwrites the matrix or the vectors d and e with what its solver
 * expects, so the pairs cannot be mixed. Only real parts are returned: a complex pair appears as
 * the same value twice.
 */
#include "Eigenvalues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// Only the eigenvalues leave this file. The eigenvector accumulation of tql2, orthes and hqr2 and
// the back-substitution of hqr2 never feed back into the eigenvalues, so they are left out; the
// reductions themselves follow EISPACK (as rendered in JAMA) operation for operation.

namespace {

// The gap between 1 and the next larger double. Off-diagonal entries below this fraction of their
// surroundings count as zero.
constexpr double kEps = 0x1p-52;

// Compares without a tolerance, so a difference in the last bit already sends the matrix down the
// general path.
bool IsSymmetric(const Matrix& A) {
  for (int i = 0; i < A.Rows(); ++i)
    for (int j = 0; j <= i; ++j)  // the diagonal too: a NaN there is not equal to itself
      if (!(A[i][j] == A[j][i])) return false;
  return true;
}

// Householder reduction of the symmetric V to tridiagonal form: diagonal d, subdiagonal e[1..].
void Tred2(Matrix& V, std::vector<double>& d, std::vector<double>& e) {
  const int n = V.Rows();
  // d carries the row being eliminated; the loop below works from the last row upwards and loads
  // the next one at the end of each pass.
  for (int j = 0; j < n; ++j) d[j] = V[n - 1][j];

  for (int i = n - 1; i > 0; --i) {
    double scale = 0.0;
    double h = 0.0;
    for (int k = 0; k < i; ++k) scale = scale + std::fabs(d[k]);
    // The row is already zero left of the subdiagonal, so no reflection is needed. h stays 0, and
    // the accumulation below recognises the skipped step by that.
    if (scale == 0.0) {
      e[i] = d[i - 1];
      for (int j = 0; j < i; ++j) {
        d[j] = V[i - 1][j];
        V[i][j] = 0.0;
        V[j][i] = 0.0;
      }
    } else {
      for (int k = 0; k < i; ++k) {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      // g gets the sign opposite to f, so f - g adds magnitudes and cannot cancel. For a row 3, 4
      // the scale is 7, g becomes -5/7 and e[i] is -5. Dividing by the scale first keeps the
      // squares in h from overflowing.
      double f = d[i - 1];
      double g = std::sqrt(h);
      if (f > 0) g = -g;
      e[i] = scale * g;
      h = h - f * g;
      d[i - 1] = f - g;
      for (int j = 0; j < i; ++j) e[j] = 0.0;

      for (int j = 0; j < i; ++j) {
        f = d[j];
        V[j][i] = f;
        g = e[j] + V[j][j] * f;
        // Only the lower triangle is read; each entry is used twice, once for its row and once for
        // its mirror image.
        for (int k = j + 1; k <= i - 1; ++k) {
          g += V[k][j] * d[k];
          e[k] += V[k][j] * f;
        }
        e[j] = g;
      }
      f = 0.0;
      for (int j = 0; j < i; ++j) {
        e[j] /= h;
        f += e[j] * d[j];
      }
      const double hh = f / (h + h);
      for (int j = 0; j < i; ++j) e[j] -= hh * d[j];
      for (int j = 0; j < i; ++j) {
        f = d[j];
        g = e[j];
        // Symmetric rank-two update, applied to the lower triangle only because nothing later in
        // the reduction reads the upper one as matrix entries; that space holds the reflection
        // vectors.
        for (int k = j; k <= i - 1; ++k) V[k][j] -= (f * e[k] + g * d[k]);
        d[j] = V[i - 1][j];
        V[i][j] = 0.0;
      }
    }
    d[i] = h;
  }

  // Accumulate the transformations; this also leaves the tridiagonal diagonal in d.
  for (int i = 0; i < n - 1; ++i) {
    // Saves the reduced diagonal entry in the last row before its place is overwritten with 1. The
    // final loop copies that row into d, so this step is needed even though no eigenvectors are
    // returned.
    V[n - 1][i] = V[i][i];
    V[i][i] = 1.0;
    const double h = d[i + 1];
    if (h != 0.0) {
      for (int k = 0; k <= i; ++k) d[k] = V[k][i + 1] / h;
      for (int j = 0; j <= i; ++j) {
        double g = 0.0;
        for (int k = 0; k <= i; ++k) g += V[k][i + 1] * V[k][j];
        for (int k = 0; k <= i; ++k) V[k][j] -= g * d[k];
      }
    }
    for (int k = 0; k <= i; ++k) V[k][i + 1] = 0.0;
  }
  for (int j = 0; j < n; ++j) {
    d[j] = V[n - 1][j];
    V[n - 1][j] = 0.0;
  }
  V[n - 1][n - 1] = 1.0;
  e[0] = 0.0;
}

// Implicit QL on the tridiagonal (d, e), then the ascending selection sort of tql2.
void Tql2(std::vector<double>& d, std::vector<double>& e) {
  const int n = static_cast<int>(d.size());
  // After the shift e[i] couples d[i] with d[i + 1], and the zero at the end stops the search for
  // a small entry.
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0;

  // Sum of the shifts taken off the diagonal so far; it is added back when d[l] is final.
  double f = 0.0;
  double tst1 = 0.0;
  for (int l = 0; l < n; ++l) {
    // Largest size seen up to this row, which makes the test for a negligible entry relative to
    // the matrix.
    tst1 = std::max(tst1, std::fabs(d[l]) + std::fabs(e[l]));
    // e[n-1] is zero, so finite values stop at n-1 at the latest; the bound keeps NaN inside.
    int m = l;
    while (m < n - 1 && !(std::fabs(e[m]) <= kEps * tst1)) ++m;

    if (m > l) {
      // For the diagonal 2, 2 with coupling 1 the shift h is 1; one sweep leaves 0 and 2 with no
      // coupling, and adding f = 1 back gives 1 and 3. A NaN in e[l] makes the closing comparison
      // false and ends the loop.
      do {
        double g = d[l];
        double p = (d[l + 1] - g) / (2.0 * e[l]);
        double r = std::hypot(p, 1.0);
        if (p < 0) r = -r;
        d[l] = e[l] / (p + r);
        d[l + 1] = e[l] * (p + r);
        const double dl1 = d[l + 1];
        double h = g - d[l];
        for (int i = l + 2; i < n; ++i) d[i] -= h;
        f = f + h;

        p = d[m];
        double c = 1.0;
        double c2 = c;
        double c3 = c;
        const double el1 = e[l + 1];
        double s = 0.0;
        double s2 = 0.0;
        for (int i = m - 1; i >= l; --i) {
          c3 = c2;
          c2 = c;
          s2 = s;
          g = c * e[i];
          h = c * p;
          r = std::hypot(p, e[i]);
          e[i + 1] = s * r;
          s = e[i] / r;
          c = p / r;
          p = c * d[i] - s * g;
          d[i + 1] = h + s * (c * g + s * d[i]);
        }
        p = -s * s2 * c3 * el1 * e[l] / dl1;
        e[l] = s * p;
        d[l] = c * p;
      } while (std::fabs(e[l]) > kEps * tst1);
    }
    d[l] = d[l] + f;
    e[l] = 0.0;
  }

  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    double p = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (d[j] < p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
    }
  }
}

// Householder reduction of H to upper Hessenberg form.
void Orthes(Matrix& H) {
  const int n = H.Rows();
  const int low = 0;
  const int high = n - 1;
  std::vector<double> ort(static_cast<size_t>(n), 0.0);
  for (int m = low + 1; m <= high - 1; ++m) {
    double scale = 0.0;
    for (int i = m; i <= high; ++i) scale = scale + std::fabs(H[i][m - 1]);
    // The column needs no reflection, and going on would divide by zero.
    if (scale == 0.0) continue;

    double h = 0.0;
    for (int i = high; i >= m; --i) {
      ort[i] = H[i][m - 1] / scale;
      h += ort[i] * ort[i];
    }
    double g = std::sqrt(h);
    if (ort[m] > 0) g = -g;
    h = h - ort[m] * g;
    ort[m] = ort[m] - g;

    // The reflection is applied from the left here and from the right in the next loop; both are
    // needed to keep the eigenvalues.
    for (int j = m; j < n; ++j) {
      double f = 0.0;
      for (int i = high; i >= m; --i) f += ort[i] * H[i][j];
      f = f / h;
      for (int i = m; i <= high; ++i) H[i][j] -= f * ort[i];
    }
    for (int i = 0; i <= high; ++i) {
      double f = 0.0;
      for (int j = high; j >= m; --j) f += ort[j] * H[i][j];
      f = f / h;
      for (int j = m; j <= high; ++j) H[i][j] -= f * ort[j];
    }
    ort[m] = scale * ort[m];
    // Entries below this one keep old values. Hqr2 leaves them out of its norm and clears those
    // its sweep would read.
    H[m][m - 1] = scale * g;
  }
}

// Looks at the block l..n from the subdiagonal upwards. The max leaves out the entry left of row
// l, which lies outside the block.
bool ActiveBlockFinite(const Matrix& H, int l, int n) {
  for (int i = l; i <= n; ++i)
    for (int j = std::max(i - 1, l); j <= n; ++j)
      if (!std::isfinite(H[i][j])) return false;
  return true;
}

// Shifted QR of the Hessenberg H to real Schur form; d and e receive the real and imaginary
// parts in the order of the Schur diagonal.
void Hqr2(Matrix& H, std::vector<double>& d, std::vector<double>& e) {
  const int nn = H.Rows();
  // Last row whose eigenvalue is still open; roots split off at the bottom and n moves up.
  int n = nn - 1;
  const int low = 0;
  // Total shift subtracted from the open diagonal, added back whenever a root is stored.
  double exshift = 0.0;
  double p = 0, q = 0, r = 0, s = 0, z = 0, w, x, y;

  double norm = 0.0;
  for (int i = 0; i < nn; ++i)
    for (int j = std::max(i - 1, 0); j < nn; ++j) norm = norm + std::fabs(H[i][j]);

  int iter = 0;
  while (n >= low) {
    // Look for a single small subdiagonal element.
    int l = n;
    while (l > low) {
      s = std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]);
      // Two zero diagonal entries give no scale for the test, so the norm of the whole matrix
      // stands in.
      if (s == 0.0) s = norm;
      if (std::fabs(H[l][l - 1]) < kEps * s) break;
      --l;
    }

    if (l == n) {
      // One root.
      H[n][n] = H[n][n] + exshift;
      d[n] = H[n][n];
      e[n] = 0.0;
      --n;
      iter = 0;
    } else if (l == n - 1) {
      // Two roots.
      w = H[n][n - 1] * H[n - 1][n];
      p = (H[n - 1][n - 1] - H[n][n]) / 2.0;
      // Discriminant of the 2 x 2 block; a negative value means a complex pair. For rows 1, 2 and
      // 3, 2: w = 6, p = -0.5, q = 6.25, z = -0.5 - 2.5 = -3, and the roots are 2 - 3 = -1 and 2 +
      // 6/3 = 4.
      q = p * p + w;
      z = std::sqrt(std::fabs(q));
      H[n][n] = H[n][n] + exshift;
      H[n - 1][n - 1] = H[n - 1][n - 1] + exshift;
      x = H[n][n];

      if (q >= 0) {
        // Real pair: rotate the 2 x 2 block to triangular form.
        z = p >= 0 ? p + z : p - z;
        d[n - 1] = x + z;
        d[n] = d[n - 1];
        if (z != 0.0) d[n] = x - w / z;
        e[n - 1] = 0.0;
        e[n] = 0.0;
        x = H[n][n - 1];
        s = std::fabs(x) + std::fabs(z);
        p = x / s;
        q = z / s;
        r = std::sqrt(p * p + q * q);
        p = p / r;
        q = q / r;
        for (int j = n - 1; j < nn; ++j) {
          z = H[n - 1][j];
          H[n - 1][j] = q * z + p * H[n][j];
          H[n][j] = q * H[n][j] - p * z;
        }
        for (int i = 0; i <= n; ++i) {
          z = H[i][n - 1];
          H[i][n - 1] = q * z + p * H[i][n];
          H[i][n] = q * H[i][n] - p * z;
        }
      } else {
        // Complex pair.
        d[n - 1] = x + p;
        d[n] = x + p;
        e[n - 1] = z;
        e[n] = -z;
      }
      n = n - 2;
      iter = 0;
    } else {
      // Without an iteration limit a NaN or an overflow would never converge.
      if (!ActiveBlockFinite(H, l, n)) {
        // Only the roots still open become NaN; those already split off below row n stay valid.
        for (int i = low; i <= n; ++i) {
          d[i] = std::numeric_limits<double>::quiet_NaN();
          e[i] = 0.0;
        }
        return;
      }

      x = H[n][n];
      y = 0.0;
      w = 0.0;
      if (l < n) {
        y = H[n - 1][n - 1];
        w = H[n][n - 1] * H[n - 1][n];
      }

      // Wilkinson's exceptional shift.
      if (iter == 10) {
        // iter restarts at 0 after each root, so this happens on the eleventh sweep without one.
        exshift += x;
        for (int i = low; i <= n; ++i) H[i][i] -= x;
        s = std::fabs(H[n][n - 1]) + std::fabs(H[n - 1][n - 2]);
        x = y = 0.75 * s;
        w = -0.4375 * s * s;
      }

      // The second exceptional shift.
      if (iter == 30) {
        s = (y - x) / 2.0;
        s = s * s + w;
        if (s > 0) {
          s = std::sqrt(s);
          if (y < x) s = -s;
          s = x - w / ((y - x) / 2.0 + s);
          for (int i = low; i <= n; ++i) H[i][i] -= s;
          exshift += s;
          x = y = w = 0.964;
        }
      }

      iter = iter + 1;

      // Look for two consecutive small subdiagonal elements.
      int m = n - 2;
      while (m >= l) {
        z = H[m][m];
        r = x - z;
        s = y - z;
        p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
        q = H[m + 1][m + 1] - z - r - s;
        r = H[m + 2][m + 1];
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        p = p / s;
        q = q / s;
        r = r / s;
        if (m == l) break;
        if (std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r)) <
            kEps * (std::fabs(p) *
                    (std::fabs(H[m - 1][m - 1]) + std::fabs(z) + std::fabs(H[m + 1][m + 1]))))
          break;
        --m;
      }

      // Clears what lies below the subdiagonal, since the sweep reads these places as part of the
      // matrix.
      for (int i = m + 2; i <= n; ++i) {
        H[i][i - 2] = 0.0;
        if (i > m + 2) H[i][i - 3] = 0.0;
      }

      // Double QR step on rows l..n and columns m..n.
      for (int k = m; k <= n - 1; ++k) {
        // The last reflection of a sweep spans two rows instead of three, as row k + 2 would lie
        // outside the block.
        const bool notlast = (k != n - 1);
        if (k != m) {
          p = H[k][k - 1];
          q = H[k + 1][k - 1];
          r = notlast ? H[k + 2][k - 1] : 0.0;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          if (x == 0.0) continue;
          p = p / x;
          q = q / x;
          r = r / x;
        }

        s = std::sqrt(p * p + q * q + r * r);
        // Giving s the sign of p makes p + s add magnitudes, so the divisions by p below do not
        // suffer from cancellation.
        if (p < 0) s = -s;
        if (s != 0) {
          if (k != m)
            H[k][k - 1] = -s * x;
          else if (l != m)
            H[k][k - 1] = -H[k][k - 1];
          p = p + s;
          x = p / s;
          y = q / s;
          z = r / s;
          q = q / p;
          r = r / p;

          for (int j = k; j < nn; ++j) {
            p = H[k][j] + q * H[k + 1][j];
            if (notlast) {
              p = p + r * H[k + 2][j];
              H[k + 2][j] = H[k + 2][j] - p * z;
            }
            H[k][j] = H[k][j] - p * x;
            H[k + 1][j] = H[k + 1][j] - p * y;
          }
          for (int i = 0; i <= std::min(n, k + 3); ++i) {
            p = x * H[i][k] + y * H[i][k + 1];
            if (notlast) {
              p = p + z * H[i][k + 2];
              H[i][k + 2] = H[i][k + 2] - p * r;
            }
            H[i][k] = H[i][k] - p;
            H[i][k + 1] = H[i][k + 1] - p * q;
          }
        }
      }
    }
  }
}

}  // namespace

Vector Eigenvalues(const Matrix& A) {
  const int n = A.Rows();
  // The solvers index element n - 1 and need a square matrix; an empty or non-square one gives an
  // empty vector.
  if (n == 0 || A.Cols() != n) return Vector();
  std::vector<double> d(static_cast<size_t>(n), 0.0);
  std::vector<double> e(static_cast<size_t>(n), 0.0);
  Matrix work = A;
  if (IsSymmetric(A)) {
    Tred2(work, d, e);
    Tql2(d, e);
  } else {
    Orthes(work);
    Hqr2(work, d, e);
  }
  return Vector(std::move(d));
}
