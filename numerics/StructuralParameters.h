#pragma once

#include <vector>

#include "Matrix.h"
#include "Vector.h"

// Everything derived from the averaged stiffness and the masses, with the intermediate values
// that the structural-parameter file prints.
struct StructuralParameters {
  Matrix initialStiffness;      // stiffnessSum / patternCount
  std::vector<int> dynamicDofs;  // D: DOFs with mass (0-based, ascending)
  std::vector<int> staticDofs;   // S: massless DOFs
  Matrix massD, KD, KDS, KSD, KS, Kc, IMK;
  Vector eigenvalues;  // unsorted, as the eigenvalue routine returns them
  Vector omega;        // ascending
  Vector periods;      // 6.2831853071796 / omega
  Matrix damping;      // Rayleigh only; empty otherwise

  // Initial stiffness only; the rest follows from Frequencies and RayleighDamping.
  static Matrix AverageStiffness(const Matrix& stiffnessSum, int patternCount);
  // Partition, condensation, eigenvalues, sorted frequencies and periods.
  static StructuralParameters Frequencies(const Matrix& massMatrix, const Matrix& initialStiffness);
  // C = alpha M + beta K (or the single-mass form) from the two lowest frequencies.
  static Matrix RayleighDamping(const Matrix& massMatrix, const Matrix& initialStiffness,
                                const Vector& omega, double xi1, double xi2);
};
