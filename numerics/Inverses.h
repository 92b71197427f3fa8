#pragma once

#include "Matrix.h"

// Gauss-Jordan with row pivoting; 0 x 0 (and "A is a singular matrix." on stderr) when a pivot
// is below 2^-52.
Matrix GaussJordanInverse(const Matrix& A);
// Left-looking LU with partial pivoting; 0 x 0 silently on an exactly zero pivot.
Matrix LuInverse(const Matrix& A);
