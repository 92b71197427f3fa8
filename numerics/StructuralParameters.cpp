/*
 * Derives natural frequencies, periods and damping from a mass matrix and a stiffness matrix.
 * Degrees of freedom without mass are condensed out first, and the eigenvalues of the inverse mass
 * times the remaining stiffness are the squared circular frequencies. When a step fails, the
 * result keeps what was computed so far and a text says why. The damping uses the two lowest
 * frequencies, so it depends on their ascending order.
 */
#include "StructuralParameters.h"

#include <cmath>
#include <utility>

#include "Eigenvalues.h"
#include "Inverses.h"

namespace {
// The period constant of the frequency dialog, not 2 pi at full precision.
constexpr double kTwoPi = 6.2831853071796;

// Picks the entries where the listed rows and columns cross, in list order. An empty list gives a
// matrix without elements.
Matrix Restrict(const Matrix& K, const std::vector<int>& rows, const std::vector<int>& cols) {
  Matrix R(static_cast<int>(rows.size()), static_cast<int>(cols.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < cols.size(); ++c)
      R[static_cast<int>(r)][static_cast<int>(c)] = K[rows[r]][cols[c]];
  return R;
}

// Selection sort; among equal values the first one found moves forward.
Vector SortedAscending(Vector v) {
  for (int i = 0; i < v.Size(); ++i) {
    int smallest = i;
    for (int j = i + 1; j < v.Size(); ++j)
      if (v[j] < v[smallest]) smallest = j;
    std::swap(v[i], v[smallest]);
  }
  return v;
}
}  // namespace

Matrix StructuralParameters::AverageStiffness(const Matrix& stiffnessSum, int patternCount) {
  // Dividing as double means a count of zero yields infinities or NaN rather than an integer
  // division error.
  const double count = static_cast<double>(patternCount);
  Matrix K(stiffnessSum.Rows(), stiffnessSum.Cols());
  for (int i = 0; i < K.Rows(); ++i)
    for (int j = 0; j < K.Cols(); ++j) K[i][j] = stiffnessSum[i][j] / count;
  return K;
}

StructuralParameters StructuralParameters::Frequencies(const Matrix& massMatrix,
                                                       const Matrix& initialStiffness) {
  StructuralParameters r;
  r.initialStiffness = initialStiffness;
  // Only the diagonal decides: a non-zero mass makes the DOF dynamic, and both lists stay in
  // ascending order.
  for (int i = 0; i < massMatrix.Rows(); ++i)
    (massMatrix[i][i] != 0.0 ? r.dynamicDofs : r.staticDofs).push_back(i);
  const int p = static_cast<int>(r.dynamicDofs.size());

  r.massD = Matrix(p, p, 0.0);
  for (int k = 0; k < p; ++k) r.massD[k][k] = massMatrix[r.dynamicDofs[k]][r.dynamicDofs[k]];
  const Matrix& K = initialStiffness;
  r.KD = Restrict(K, r.dynamicDofs, r.dynamicDofs);
  r.KDS = Restrict(K, r.dynamicDofs, r.staticDofs);
  r.KSD = Restrict(K, r.staticDofs, r.dynamicDofs);
  r.KS = Restrict(K, r.staticDofs, r.staticDofs);
  if (p == 0) {
    r.noFrequencies = "no DOF has mass";
    return r;
  }

  if (r.staticDofs.empty()) {
    r.Kc = r.KD;
  } else {
    const Matrix KSinverse = GaussJordanInverse(r.KS);
    if (KSinverse.Empty()) {
      r.noFrequencies = "the stiffness of the massless DOFs (InitKS) is singular";
      return r;
    }
    // Massless DOFs carry no inertia force, so their displacements follow from the others and can
    // be eliminated. With KD = 3, KDS = KSD = -1 and KS = 1, Kc is 3 - 1 = 2.
    r.Kc = r.KD - ((r.KDS * KSinverse) * r.KSD);
  }
  const Matrix massDinverse = GaussJordanInverse(r.massD);
  if (massDinverse.Empty()) {
    r.noFrequencies = "the masses (MassD) have no inverse";
    return r;
  }
  r.IMK = massDinverse * r.Kc;

  r.eigenvalues = Eigenvalues(r.IMK);
  // With unequal masses IMK is generally not symmetric, and Eigenvalues then returns its values
  // unsorted. The stored eigenvalues keep that order, while omega and periods use the sorted copy.
  const Vector s = SortedAscending(r.eigenvalues);
  r.omega = Vector(p);
  r.periods = Vector(p);
  for (int i = 0; i < p; ++i) {
    // A negative eigenvalue gives NaN here, which RayleighProblem reports when it is among the two
    // lowest; a zero one gives an infinite period.
    r.omega[i] = std::sqrt(s[i]);
    r.periods[i] = kTwoPi / r.omega[i];
  }
  return r;
}

Matrix StructuralParameters::RayleighDamping(const Matrix& massMatrix,
                                             const Matrix& initialStiffness, const Vector& omega,
                                             double xi1, double xi2) {
  const int n = massMatrix.Rows();
  Matrix C(n, n, 0.0);
  if (omega.Size() == 0) return C;
  const double w1 = omega[0];
  if (omega.Size() == 1) {
    for (int i = 0; i < n; ++i) C[i][i] = ((xi1 * 2.0) * massMatrix[i][i]) * w1;
    return C;
  }
  const double w2 = omega[1];
  // Solves for the two factors that give damping ratio xi1 at w1 and xi2 at w2. With w1 = 1, w2 =
  // 2 and both ratios 0.05, den is -3, alpha about 0.0667 and beta about 0.0333. Equal frequencies
  // would make den zero, so RayleighProblem should be asked first.
  const double den = w1 * w1 - w2 * w2;
  const double alpha = ((w1 * xi2 - w2 * xi1) * ((w1 * 2.0) * w2)) / den;
  const double beta = ((w1 * xi1 - w2 * xi2) * 2.0) / den;
  return alpha * massMatrix + beta * initialStiffness;
}

// An empty text means the damping can be computed. Only the frequencies that RayleighDamping reads
// are examined.
std::string StructuralParameters::RayleighProblem(const Vector& omega) {
  if (omega.Size() == 0) return "the stiffness evaluation gave no natural frequencies";
  const int lowest = omega.Size() > 1 ? 2 : 1;
  for (int i = 0; i < lowest; ++i)
    if (!std::isfinite(omega[i]))
      return "a lowest natural frequency is not a finite number (a negative eigenvalue)";
  // The coefficients divide by w1^2 - w2^2.
  if (lowest == 2 && omega[0] * omega[0] == omega[1] * omega[1])
    return "equal natural frequencies make Rayleigh damping undefined";
  return {};
}
