/*
 * Steps a radial concentration profile in time by repeated tridiagonal solves. An owner calls
 * Allocate, SetGrid and BuildUniformLammMatrices in that order, because each reads what the one
 * before it set, then fills cOld and calls Step, which leaves the new profile in c. Carrying c
 * over to cOld between steps is left to the owner. The factors in beta and gamma link one step to
 * the next, and each call of tridag overwrites them.
 */
#include "lamm_variants/uniform_kernel.h"

#include <cmath>
#include <cstdlib>

#include "lamm_variants/element_entries.h"
#include "numerics/error_box.h"

namespace {
constexpr int kKernelArrays = 18; // r, c, cOld, rhs, four matrices of three diagonals, beta, gamma
constexpr double kPi = 3.14159265358979323846;
} // namespace

// y must not overlap x: row i still reads x[i - 1] after y[i - 1] has been written. l[1] and u[n]
// are not read.
void TridiagonalProduct(const double* l, const double* d, const double* u, const double* x, double* y,
                        int n) {
    y[1] = d[1] * x[1] + u[1] * x[2];
    for (int i = 2; i < n; ++i)
        y[i] = l[i] * x[i - 1] + d[i] * x[i] + u[i] * x[i + 1];
    y[n] = l[n] * x[n - 1] + d[n] * x[n];
}

CUniformLammKernel::CUniformLammKernel(int* failureFlag) : pnFailureFlag(failureFlag) {}

CUniformLammKernel::~CUniformLammKernel() {
    Free();
}

bool CUniformLammKernel::Allocate(int size, int nExtra) {
    if (pBlock && size == n && nExtra == nExtraArrays) return true;
    Free();
    if (size < 3 || nExtra < 0) return false;
    // One element more than size, as index 0 stays unused. For size 100 the stride is 101, c
    // starts at offset 101 and the owner's first extra array at 18 x 101 = 1818.
    const std::size_t stride = std::size_t(size) + 1;
    pBlock = static_cast<double*>(std::calloc(stride * std::size_t(kKernelArrays + nExtra), sizeof(double)));
    if (!pBlock) return false;
    n = size;
    nExtraArrays = nExtra;
    double** arrays[kKernelArrays] = {&r,
                                      &c,
                                      &cOld,
                                      &rhs,
                                      &massSub,
                                      &massDiag,
                                      &massSuper,
                                      &stiffSub,
                                      &stiffDiag,
                                      &stiffSuper,
                                      &explicitSub,
                                      &explicitDiag,
                                      &explicitSuper,
                                      &implicitSub,
                                      &implicitDiag,
                                      &implicitSuper,
                                      &beta,
                                      &gamma};
    for (int k = 0; k < kKernelArrays; ++k)
        *arrays[k] = pBlock + std::size_t(k) * stride;
    // The new beta is all zero, so the first step has to factorise; substituting with it would
    // divide by zero.
    Restart();
    return true;
}

void CUniformLammKernel::Free() {
    std::free(pBlock);
    pBlock = nullptr;
    r = c = cOld = rhs = nullptr;
    massSub = massDiag = massSuper = stiffSub = stiffDiag = stiffSuper = nullptr;
    explicitSub = explicitDiag = explicitSuper = implicitSub = implicitDiag = implicitSuper = nullptr;
    beta = gamma = nullptr;
    n = nExtraArrays = 0;
}

double* CUniformLammKernel::Extra(int k) const {
    if (!pBlock || k < 0 || k >= nExtraArrays) return nullptr;
    return pBlock + std::size_t(kKernelArrays + k) * (std::size_t(n) + 1);
}

void CUniformLammKernel::SetGrid(double rStart, double rEnd) {
    const double h = (rEnd - rStart) / (n - 1);
    for (int i = 1; i <= n; ++i)
        r[i] = rStart + (i - 1) * h;
    // Pins the last radius to rEnd exactly, which the sum above may miss by rounding.
    r[n] = rEnd;
}

void CUniformLammKernel::BuildUniformLammMatrices(double s, double D, double rpm) {
    const double omega = rpm * 2 * kPi / 60;
    const double sigma = omega * omega * s * 1e-13;
    const double h = (r[n] - r[1]) / (n - 1);
    for (int i = 1; i <= n; ++i) {
        const double ri = r[1] + (i - 1) * h;
        const TTridiagonalRow B = UniformSectorMassRow(ri, h, i, n);
        const TTridiagonalRow S = UniformSectorSedimentationRow(ri, h, i, n);
        const TTridiagonalRow K = UniformSectorDiffusionRow(ri, h, i, n);
        massSub[i] = B.sub;
        massDiag[i] = B.diag;
        massSuper[i] = B.super;
        stiffSub[i] = sigma * S.sub - D * K.sub;
        stiffDiag[i] = sigma * S.diag - D * K.diag;
        stiffSuper[i] = sigma * S.super - D * K.super;
    }
    // The kept factors belong to the previous matrices; without this flag a step of unchanged dt
    // would go on using them.
    bFormAgain = true;
    nFactorisations = 0;
}

void CUniformLammKernel::FormUniformCrankNicolson(double dt) {
    const double half = 0.5 * dt;
    for (int i = 1; i <= n; ++i) {
        explicitSub[i] = massSub[i] + half * stiffSub[i];
        explicitDiag[i] = massDiag[i] + half * stiffDiag[i];
        explicitSuper[i] = massSuper[i] + half * stiffSuper[i];
        implicitSub[i] = massSub[i] - half * stiffSub[i];
        implicitDiag[i] = massDiag[i] - half * stiffDiag[i];
        implicitSuper[i] = massSuper[i] - half * stiffSuper[i];
    }
}

// Elimination and forward substitution share one loop; the second loop substitutes backwards. With
// diagonal 4 and off-diagonals 1, beta[1] = 4, gamma[2] = 0.25 and beta[2] = 4 - 0.25 = 3.75. Rows
// are not exchanged, so a zero pivot ends the solve even if the matrix is regular.
bool CUniformLammKernel::tridag(const double* sub, const double* diag, const double* super, const double* b,
                                double* x) {
    ++nFactorisations;
    beta[1] = diag[1];
    if (beta[1] == 0) {
        ShowError("Error 1 in tridag", 0);
        if (pnFailureFlag) *pnFailureFlag = 1;
        return false;
    }
    x[1] = b[1] / beta[1];
    for (int i = 2; i <= n; ++i) {
        gamma[i] = super[i - 1] / beta[i - 1];
        beta[i] = diag[i] - sub[i] * gamma[i];
        if (beta[i] == 0) {
            ShowError("Error 2 in tridag", 0);
            if (pnFailureFlag) *pnFailureFlag = 1;
            return false;
        }
        x[i] = (b[i] - sub[i] * x[i - 1]) / beta[i];
    }
    for (int i = n - 1; i >= 1; --i)
        x[i] -= gamma[i + 1] * x[i + 1];
    return true;
}

// sub must be the one given to the last tridag, since beta and gamma were computed with it; the
// diagonal and super-diagonal enter only through them.
void CUniformLammKernel::TridagResolve(const double* sub, const double* b, double* x) {
    x[1] = b[1] / beta[1];
    for (int i = 2; i <= n; ++i)
        x[i] = (b[i] - sub[i] * x[i - 1]) / beta[i];
    for (int i = n - 1; i >= 1; --i)
        x[i] -= gamma[i + 1] * x[i + 1];
}

void CUniformLammKernel::Step(double dt, bool bAccelerating) {
    bool ok = true;
    if (dt != dFormedTimeStep || bFormAgain || bAccelerating) {
        bFormAgain = false;
        dFormedTimeStep = dt;
        FormUniformCrankNicolson(dt);
        TridiagonalProduct(explicitSub, explicitDiag, explicitSuper, cOld, rhs, n);
        ok = tridag(implicitSub, implicitDiag, implicitSuper, rhs, c);
    } else {
        TridiagonalProduct(explicitSub, explicitDiag, explicitSuper, cOld, rhs, n);
        TridagResolve(implicitSub, rhs, c);
    }
    // c may be partly overwritten after a failed solve, and a flag already set before this step
    // discards its result too.
    if (!ok || (pnFailureFlag && *pnFailureFlag))
        for (int i = 1; i <= n; ++i)
            c[i] = cOld[i];
}

// The flag is needed besides the zero: a step of dt = 0 would otherwise compare equal and reuse
// the old factors.
void CUniformLammKernel::Restart() {
    dFormedTimeStep = 0;
    bFormAgain = true;
}
