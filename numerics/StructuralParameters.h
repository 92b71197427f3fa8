#pragma once

#include <string>
#include <vector>

#include "Matrix.h"
#include "Vector.h"

// Everything derived from the averaged stiffness and the masses, with the intermediate values
// that the structural-parameter file prints. A model without mass (p = 0), or one whose KS or
// MassD is singular, has no frequencies: Kc, IMK and the vectors stay empty.
struct StructuralParameters {
  Matrix initialStiffness;       // stiffnessSum / patternCount
  std::vector<int> dynamicDofs;  // D: DOFs with mass (0-based, ascending)
  std::vector<int> staticDofs;   // S: massless DOFs
  Matrix massD, KD, KDS, KSD, KS, Kc, IMK;
  Vector eigenvalues;  // unsorted, as the eigenvalue routine returns them
  Vector omega;        // ascending
  Vector periods;      // 6.2831853071796 / omega
  // Why there are no frequencies, for the operator; empty when they were derived.
  std::string noFrequencies;

  // Initial stiffness only; the rest follows from Frequencies and RayleighDamping.
  static Matrix AverageStiffness(const Matrix& stiffnessSum, int patternCount);
  // Partition, condensation of the massless DOFs, eigenvalues, sorted frequencies and periods.
  static StructuralParameters Frequencies(const Matrix& massMatrix, const Matrix& initialStiffness);
  // C = alpha M + beta K from the two lowest frequencies. With a single frequency every DOF gets
  // its own mass term 2 xi1 m omega1 on the diagonal (zero for the massless ones); without any
  // frequency the damping is zero.
  static Matrix RayleighDamping(const Matrix& massMatrix, const Matrix& initialStiffness,
                                const Vector& omega, double xi1, double xi2);
  // Why these frequencies give no Rayleigh damping (equal or non-finite lowest frequencies, or
  // none at all); empty when they give one.
  static std::string RayleighProblem(const Vector& omega);
};
