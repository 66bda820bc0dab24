#include "numerics/nrutil.h"

#include <algorithm>
#include <cstdlib>

#include "numerics/error_box.h"

void nrerror(const char* text) {
    ShowError(text, 1);
    std::exit(0); // ShowError ends the run on a fatal error; this line is never reached
}

namespace {

// Number of elements nl..nh (0 for an empty or reversed range), widened so that no int overflows.
long long Span(int lo, int hi) {
    long long n = static_cast<long long>(hi) - static_cast<long long>(lo) + 1;
    return n > 0 ? n : 0;
}

// Block of `elements` values of T from the heap; a failure (or a size beyond the address space) is fatal.
template <typename T> T* AllocateBlock(long long elements, const char* message) {
    void* p = nullptr;
    if (elements > 0 && static_cast<unsigned long long>(elements) <= static_cast<size_t>(-1) / sizeof(T))
        p = std::malloc(static_cast<size_t>(elements) * sizeof(T));
    if (!p) nrerror(message);
    return static_cast<T*>(p);
}

// Vector of n values indexed nl..nh with `spareAfter` spare elements after nh; elements nl..nh zeroed.
template <typename T> T* AllocateVector(int nl, int nh, int spareAfter, const char* message) {
    const long long n = Span(nl, nh);
    T* block = AllocateBlock<T>(n + 1 + spareAfter, message);
    for (long long i = 1; i <= n; ++i)
        block[i] = T(0);
    return block + 1 - nl;
}

template <typename T> void FreeVector(T* v, int nl) {
    if (v) std::free(v + nl - 1);
}

template <typename T> T** AllocateMatrix(int nrl, int nrh, int ncl, int nch) {
    const long long nrow = Span(nrl, nrh);
    const long long ncol = Span(ncl, nch);
    // An empty row range still gets the one row pointer m[nrl] that is written below.
    T** rows = AllocateBlock<T*>((nrow > 0 ? nrow : 1) + 1, "allocation failure 1 in matrix()");
    T* data = AllocateBlock<T>(nrow * ncol + 1, "allocation failure 2 in matrix()");
    T** m = rows + 1 - nrl;
    m[nrl] = data + 1 - ncl;
    for (int i = nrl + 1; i <= nrh; ++i)
        m[i] = m[i - 1] + ncol;
    return m;
}

template <typename T> void FreeMatrix(T** m, int nrl, int ncl) {
    if (!m) return;
    std::free(m[nrl] + ncl - 1);
    std::free(m + nrl - 1);
}

} // namespace

float* vector(int nl, int nh) {
    return AllocateVector<float>(nl, nh, 1, "allocation failure in vector()");
}
int* ivector(int nl, int nh) {
    return AllocateVector<int>(nl, nh, 0, "allocation failure in ivector()");
}
double* dvector(int nl, int nh) {
    return AllocateVector<double>(nl, nh, 0, "allocation failure in dvector()");
}

float* copy_vector(const float* src, int n) {
    if (!src || n < 1) return nullptr;
    float* v = vector(1, n);
    std::copy(src + 1, src + n + 1, v + 1);
    return v;
}
double* copy_dvector(const double* src, int n) {
    if (!src || n < 1) return nullptr;
    double* v = dvector(1, n);
    std::copy(src + 1, src + n + 1, v + 1);
    return v;
}

float** matrix(int nrl, int nrh, int ncl, int nch) {
    return AllocateMatrix<float>(nrl, nrh, ncl, nch);
}
double** dmatrix(int nrl, int nrh, int ncl, int nch) {
    return AllocateMatrix<double>(nrl, nrh, ncl, nch);
}
int** imatrix(int nrl, int nrh, int ncl, int nch) {
    return AllocateMatrix<int>(nrl, nrh, ncl, nch);
}

void free_vector(float* v, int nl, int) {
    FreeVector(v, nl);
}
void free_ivector(int* v, int nl, int) {
    FreeVector(v, nl);
}
void free_dvector(double* v, int nl, int) {
    FreeVector(v, nl);
}

void free_matrix(float** m, int nrl, int, int ncl, int) {
    FreeMatrix(m, nrl, ncl);
}
void free_dmatrix(double** m, int nrl, int, int ncl, int) {
    FreeMatrix(m, nrl, ncl);
}
void free_imatrix(int** m, int nrl, int, int ncl, int) {
    FreeMatrix(m, nrl, ncl);
}
