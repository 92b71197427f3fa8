#pragma once

#include "Matrix.h"
#include "Vector.h"

// Real parts of the eigenvalues of a square matrix: tred2/tql2 (ascending) when exactly
// symmetric, otherwise orthes/hqr2 (in Schur-diagonal order).
Vector Eigenvalues(const Matrix& A);
