// Cholesky factorisation of dense symmetric positive definite matrices by blocks, and the substitutions with
// its factor. Matrices are one-based n x n (nrutil.h); every routine reads and writes only the lower
// triangle, the diagonal included, so the part above the diagonal may hold anything.
//
// The factorisation works on panels of columns: each panel is factored, its rows below are solved against it
// on a packed copy, and the rest of the matrix is updated from that copy in small register blocks (vectors of
// 2 doubles, or of 4 with fused multiply-add on processors that have AVX2 and FMA, chosen once at run time).
// Its result differs from the unblocked dcholdc (linalg.h) only by the rounding of the sums.
#pragma once

// Replaces the symmetric a[1..n][1..n], given by its lower triangle, by L with L L' = a in the lower triangle
// (diagonal included). False when a is not positive definite (a pivot not > 0, or not a number); a is then
// partly overwritten.
bool dcholdc_lower(double** a, int n);

// The same with vectors of 2 doubles whatever the processor: what dcholdc_lower does without AVX2 and FMA.
bool dcholdc_lower_portable(double** a, int n);

// Substitutions with the factor of dcholdc_lower restricted to rows and columns first..n (the factor of the
// Schur complement that eliminates the rows before first), in place on x[first..n]: the forward one solves
// L y = x, the backward one L' y = x. The full solve of a x = b is the forward then the backward with
// first 1.
void dcholsl_forward(const double* const* a, int first, int n, double* x);
void dcholsl_backward(const double* const* a, int first, int n, double* x);

// Columns of the inverse of the factored matrix restricted to rows and columns first..n (the inverse of the
// Schur complement), for the unit vectors of rows[0..count-1] (ascending, each in first..n): x[j][first..n] gets
// the column of rows[j]. The same as the two substitutions above per unit vector, worked on several columns
// at a time.
void dcholsl_unit_columns(const double* const* a, int first, int n, const int* rows, int count, double* const* x);
