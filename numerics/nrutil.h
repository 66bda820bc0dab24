// One-based arrays of the numerical library.
//
// A vector v is indexed v[nl]..v[nh]; a matrix m is indexed m[nrl..nrh][ncl..nch] with its rows lying one
// after another in one contiguous data block, so a whole matrix can also be walked as one run of elements.
// Vectors are zero-filled; matrices are not initialised. The caller owns what it allocates and releases it
// with the release routine of the same kind and the same lower bounds (upper bounds are accepted and not
// used); the release routines ignore a null array. An allocation failure is fatal (nrerror): no routine hands
// back a null array.
//
// Storage blocks: a float vector holds one spare element before nl and one after nh (nh - nl + 3 elements),
// int and double vectors one spare element before nl (nh - nl + 2); a matrix has one spare row pointer before
// nrl and one spare element before its first element. Code may touch v[nl - 1] of any vector and v[nh + 1] of
// a float vector.
#pragma once

// Shows text through ShowError with the fatal flag; never returns.
[[noreturn]] void nrerror(const char* text);

float* vector(int nl, int nh);   // float v[nl..nh], all 0
int* ivector(int nl, int nh);    // int v[nl..nh], all 0
double* dvector(int nl, int nh); // double v[nl..nh], all 0

// New 1-based copies of src[1..n] (freed with free_vector / free_dvector); null when src is null or n < 1.
float* copy_vector(const float* src, int n);
double* copy_dvector(const double* src, int n);

float** matrix(int nrl, int nrh, int ncl, int nch);   // float m[nrl..nrh][ncl..nch], not initialised
double** dmatrix(int nrl, int nrh, int ncl, int nch); // double m[nrl..nrh][ncl..nch], not initialised
int** imatrix(int nrl, int nrh, int ncl, int nch);    // int m[nrl..nrh][ncl..nch], not initialised

void free_vector(float* v, int nl, int nh);
void free_ivector(int* v, int nl, int nh);
void free_dvector(double* v, int nl, int nh);

void free_matrix(float** m, int nrl, int nrh, int ncl, int nch);
void free_dmatrix(double** m, int nrl, int nrh, int ncl, int nch);
void free_imatrix(int** m, int nrl, int nrh, int ncl, int nch);
