// Solution of a symmetric positive definite system in which some unknowns may be removed, as the positivity
// projection of a Newton or Marquardt step needs.
//
// C d = g is solved first in full. Unknowns of a candidate set are then removed one at a time while one of
// them is negative, the lowest index first: a removed unknown gets d_i = 0, and its row and column are dropped
// from C. The factorisation orders the candidates last, so that its trailing block is the Cholesky factor of
// the candidates' Schur complement S; a removal then costs substitutions in that block only, and the step
// follows from the inverse of S restricted to the removed unknowns (d_B = d_B,full - S^-1[:, R] Z^-1 d_R,full
// with Z = S^-1 restricted to R). The columns of S^-1 of the candidates that are negative are computed
// together (most of them are removed), when the first of them is removed. The unknowns
// outside the candidate set come from one backward substitution at the end. One-based arrays (nrutil.h).
#pragma once

struct TProjectedSolveWork {
    int n = 0;
    int nFree = 0;                        // unknowns that are not candidates (ordered first)
    double** ppdFactor = nullptr;         // the factor of C in the candidates-last order, lower triangle
    double* pdForward = nullptr;          // L^-1 g in that order
    double* pdFull = nullptr;             // C^-1 g in that order
    double* pdStep = nullptr;             // the candidates' part of the step while removing
    double* pdWork = nullptr;             // Z^-1 d_R,full and the closing substitution
    double* pdForwardRemoved = nullptr;   // the factor of Z's forward substitution of d_R,full
    double** ppdColumns = nullptr;        // columns S^-1 e_k (rows of this matrix), in slots 1, 2, ...
    int* pnSlot = nullptr;                // pnSlot[k]: the slot of position k's column, 0 when not computed
    int* pnColumnRows = nullptr;          // the positions whose columns are computed together
    double** ppdRemovedColumns = nullptr; // [m]: the column of the m-th removed unknown
    double** ppdRemovedFactor = nullptr;  // Cholesky factor of Z
    int* pnOrder = nullptr;               // pnOrder[k]: the unknown at position k
    int* pnRemoved = nullptr;             // positions of the removed unknowns, in the order of removal
    int nRemoved = 0;
};

// Work space for systems of n unknowns; false when it cannot be had (ProjectedSolveFree then releases what
// was had). ProjectedSolveFree does nothing for work that holds nothing.
bool ProjectedSolveAlloc(TProjectedSolveWork& w, int n);
void ProjectedSolveFree(TProjectedSolveWork& w);

// Factors C, given as the part below the diagonal of h (rows and columns 1..n; only h[i][j] with j < i is
// read) with the diagonal diag[1..n], the unknowns with candidate[i] != 0 ordered last, and solves C d = g
// in full into d[1..n]. False when C is not positive definite (d is then unchanged).
bool ProjectedSolveFactor(TProjectedSolveWork& w, const double* const* h, const double* diag, const double* g,
                          const int* candidate, double* d);

// After ProjectedSolveFactor: removes candidates from the system while one of them has d_i < 0, the lowest
// index first, and leaves the solution of the reduced system in d (0 for the removed ones). Returns 0, or the
// unknown whose removal lost definiteness through rounding: that one is not removed, and d is the solution
// without it. Either way w.nRemoved unknowns were removed, ProjectedSolveRemoved(w, 1..nRemoved).
int ProjectedSolveRemove(TProjectedSolveWork& w, double* d);
inline int ProjectedSolveRemoved(const TProjectedSolveWork& w, int k) {
    return w.pnOrder[w.pnRemoved[k]];
}
