// Static-grid finite-element solution of the Lamm equation with adaptive Crank-Nicolson steps
// (the "Claverie algorithm": linear hat functions on fixed nodes, after Claverie, Dreux and Cohen,
// Biopolymers 14 (1975) 1685).
//
//   M dc/dt = K c,   M_ij = int r phi_i phi_j dr,   K = s w^2 S - D A,
//   S_ij = int r^2 phi_i' phi_j dr,   A_ij = int r phi_i' phi_j' dr,
//
// flux-free at meniscus and bottom (optionally an outflow at the end the solute moves to: the back-diffusion
// shut-off). A step solves (M - dt/2 K) c = (M + dt/2 K) c_old; its length follows the relative change of
// the profile. For s > 0 the grid is cut dynamically: nodes depleted below the truncation level at the
// meniscus are no longer computed (k_first), and beyond the boundary the plateau is set to its analytic
// value c_plat exp(-2 s w^2 t) (k_last).
//
// One step, in order: assemble (CLbShutOffBackDiffusion, CLUpdateGridCut) -> step matrices
// (CLBuildStaticStepMatrices) -> factor the tridiagonal system and solve, the right-hand side formed in the
// two sweeps (CLStaticSolveProduct; on the sweep lanes the factorisation runs beside the other lane's sweep;
// apart: CLStaticFactor, CLStaticRightHandSide, CLStaticSolveFactored) -> error
// control (CLStaticStepError) -> advance time and rotor (CLStaticAdvanceTime) -> move the cuts -> output
// (CLEachIterationOutput). The copy of c into c_old rides on the forward sweep of the step's first solve, and
// the back substitution checks the new values as it makes them (static_step_checks.h): the overflow test,
// the step error and the count of negative values then read those checks instead of passing over c again.
//
// Work vectors: ppdMass[1..3] M (sub, diagonal, super), ppdMass[4..5] L's factors (dtridag_factor);
// ppdStep[1..3] K, ppdStep[4..6] R = M + dt/2 K, ppdStep[7..9] L = M - dt/2 K.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lamm/equilibrium_stop.h"
#include "lamm/lamm_ideal.h"
#include "lamm/static_step_checks.h"
#include "lamm/sweep_lanes.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"

TStaticGridCounters StaticGridStatistics;

namespace {

constexpr double kRadPerRpm = 2.0 * M_PI / 60.0;
// The step error ignores values at or below this fraction of the largest one (or of the loading).
constexpr double kStaticLevelPerLargest = 1e-4;

enum { kSub = 0, kDiag = 1, kSuper = 2 };

// std::max(m, c[i]) over i = from..to from m = 0 (values that are not numbers pass unseen), with four running
// maxima that do not wait for one another: the same value as the single running maximum.
double LargestOrZero(const double* c, int from, int to) {
    double m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    int i = from;
    for (; i + 3 <= to; i += 4) {
        m0 = std::max(m0, c[i]);
        m1 = std::max(m1, c[i + 1]);
        m2 = std::max(m2, c[i + 2]);
        m3 = std::max(m3, c[i + 3]);
    }
    for (; i <= to; i++)
        m0 = std::max(m0, c[i]);
    return std::max(std::max(m0, m1), std::max(m2, m3));
}

// Every c[1..n] within [-limit, limit] (none infinite or not a number); the whole range is read, without a
// branch per value.
bool AllWithin(const double* c, int n, double limit) {
    int inside = 1;
    for (int j = 1; j <= n; j++)
        inside &= static_cast<int>(c[j] <= limit) & static_cast<int>(c[j] >= -limit);
    return inside != 0;
}

// c[i] = value for i = from..to.
void Fill(double* c, int from, int to, double value) {
    int i = from;
    for (; i + 3 <= to; i += 4) {
        c[i] = value;
        c[i + 1] = value;
        c[i + 2] = value;
        c[i + 3] = value;
    }
    for (; i <= to; ++i)
        c[i] = value;
}

// c[from..to] never falls, or never rises.
bool Monotone(const double* c, int from, int to) {
    bool rising = true, falling = true;
    for (int i = from; i < to; i++) {
        rising = rising && c[i + 1] >= c[i];
        falling = falling && c[i + 1] <= c[i];
    }
    return rising || falling;
}

} // namespace

// ---------------------------------------------------------------- assembly

// Full assembly of M and K for the grid cut at n (node min(n, N) is the last node).
void CLammIdeal::CLbShutOffBackDiffusion(int n) {
    const int N = nNodes;
    const int nc = std::clamp(n, 2, N);
    const double w = dCurrentRpm * kRadPerRpm;
    const double sw2 = w * w * dS * 1e-13; // 1/s
    if (bRampSpeed || bSpeedSteps) {
        dSW2Cut = sw2;
        if (bBackDiffusionShutOff && CLBackDiffusionNegligibleAt(dTime, dCurrentRpm, dS, dD))
            bBackDiffusionShutOffActive = 1;
    }
    double** K = ppdStep + 1; // K[0..2][i]: sub, diagonal, super
    const double* r = pdRadius;
    // the integrals change with the grid, its cut and a solvent that changes with time, not with the speed
    const bool speedOnly = nStaticPartsSize == nc && !bTimeDependentSolvent;
    if (speedOnly) {
        CLCombineStaticParts(nc, sw2);
    } else {
        for (int i = 1; i <= nc; i++)
            CLAssembleStaticRow(i, nc, sw2);
    }
    nStaticPartsSize = nc;
    // back-diffusion shut-off: outflow at the end the solute moves to
    if (bBackDiffusionShutOffActive) {
        if (dS > 0) {
            const double eta = (bInhomogeneousSolvent && pdViscosityFactor) ? pdViscosityFactor[nc] : 1.0;
            const double etaBeta = (bInhomogeneousSolvent && pdViscosityFactor && pdBuoyancyFactor)
                                       ? pdViscosityFactor[nc] * pdBuoyancyFactor[nc]
                                       : 1.0;
            const double g = dD * r[nc] * eta / (r[nc] - r[nc - 1]);
            K[kSub][nc] += g;
            K[kDiag][nc] -= g + sw2 * etaBeta * r[nc] * r[nc];
        } else if (dS < 0) {
            if (bInhomogeneousSolvent) {
                if (!bFlotationShutOffReported) {
                    bFlotationShutOffReported = 1;
                    ShowError(
                        "CLbShutOffBackDiffusion for flotation with inhomogeneous solvent not implemented",
                        0);
                }
            } else {
                const double g = dD * r[1] / (r[2] - r[1]);
                K[kSuper][1] += g;
                K[kDiag][1] += sw2 * r[1] * r[1] - g;
            }
        }
    }
    nAssembledSize = nc;
    nLargestAssembled = nc;
    dAssembledSW2 = sw2;
    bAssemblyChanged = 1;
}

// Row i of M and K (and of the speed-free parts) for the grid cut at n, speed term sw2 (1/s).
void CLammIdeal::CLAssembleStaticRow(int i, int n, double sw2) {
    double** M = ppdMass + 1;
    double** K = ppdStep + 1;
    const double* r = pdRadius;
    for (int k = 0; k < 3; k++) {
        const int j = i - 1 + k;
        if (j < 1 || j > n) {
            M[k][i] = 0;
            K[k][i] = 0;
            continue;
        }
        M[k][i] = CLStaticMassIntegral(i, j, n);
        double S, A;
        if (bInhomogeneousSolvent && pdViscosityFactor && pdBuoyancyFactor) {
            S = CLWeightedSedimentationIntegral(i, j, r, n);
            A = CLWeightedStiffnessIntegral(i, j, r, n);
        } else {
            S = CLStaticSedimentationIntegral(i, j, n);
            A = CLStaticStiffnessIntegral(i, j, n);
        }
        K[k][i] = sw2 * S - dD * A;
        ppdStaticParts[1 + k][i] = S;
        ppdStaticParts[4 + k][i] = A;
    }
}

// Re-cut the assembled matrices to the last active node n: only the rows around the old and the new end
// change (they regain the interior form, or take the end form). A cut beyond every earlier one assembles the
// rows from the old end on, when the rows before it are those of a full assembly at this speed (the
// integrals of a row depend on the cut only at its end); otherwise it assembles all of them.
void CLammIdeal::CLUpdateGridCut(int n) {
    const int N = nNodes;
    n = std::clamp(n, 2, N);
    const int a = nAssembledSize;
    if (n == a) return;
    bAssemblyChanged = 1;
    const double w = dCurrentRpm * kRadPerRpm;
    const double sw2 = w * w * dS * 1e-13;
    bool growing = false;
    if (n > nLargestAssembled) {
        growing = a == nLargestAssembled && a >= 4 && sw2 == dAssembledSW2 && !bTimeDependentSolvent &&
                  !bInhomogeneousSolvent && !bRampSpeed && !bSpeedSteps && !bAccelerating;
        if (!growing) {
            CLbShutOffBackDiffusion(n);
            return;
        }
    }
    double** M = ppdMass + 1;
    double** K = ppdStep + 1;
    const double* r = pdRadius;
    if (growing) {
        for (int i = a - 1; i <= n; i++)
            CLAssembleStaticRow(i, n, sw2);
    } else {
        for (int i : {a - 1, a, n - 1, n})
            if (i >= 1 && i <= n) CLAssembleStaticRow(i, n, sw2);
    }
    if (nStaticPartsSize == a) nStaticPartsSize = n;
    if (growing) nLargestAssembled = n;
    M[kSuper][n] = 0;
    K[kSuper][n] = 0;
    if (bBackDiffusionShutOffActive && dS > 0) {
        const double eta = (bInhomogeneousSolvent && pdViscosityFactor) ? pdViscosityFactor[n] : 1.0;
        const double etaBeta = (bInhomogeneousSolvent && pdViscosityFactor && pdBuoyancyFactor)
                                   ? pdViscosityFactor[n] * pdBuoyancyFactor[n]
                                   : 1.0;
        const double g = dD * r[n] * eta / (r[n] - r[n - 1]);
        K[kSub][n] += g;
        K[kDiag][n] -= g + sw2 * etaBeta * r[n] * r[n];
    }
    nAssembledSize = n;
}

void CLammIdeal::CLCombineStaticParts(int n, double sw2) {
    double** K = ppdStep + 1;
    for (int k = 0; k < 3; k++) {
        const double* S = ppdStaticParts[1 + k];
        const double* A = ppdStaticParts[4 + k];
        double* Kk = K[k];
        // the first row has no sub-diagonal entry, row n no super-diagonal one
        const int from = k == kSub ? 2 : 1, to = k == kSuper ? n - 1 : n;
        for (int i = from; i <= to; i++)
            Kk[i] = sw2 * S[i] - dD * A[i];
        if (k == kSub) Kk[1] = 0;
        if (k == kSuper) Kk[n] = 0;
    }
}

void CLammIdeal::CLBuildStaticStepMatrices(double dt, int n) {
    const int last = std::min(nNodes, n);
    const int from = std::min(CLStaticFirstRow(), last);
    for (int k = 0; k < 3; k++) {
        const double* M = ppdMass[1 + k];
        const double* K = ppdStep[1 + k];
        double* R = ppdStep[4 + k];
        double* L = ppdStep[7 + k];
        for (int i = from; i <= last; i++) {
            R[i] = M[i] + 0.5 * dt * K[i];
            L[i] = M[i] - 0.5 * dt * K[i];
        }
    }
    nRightFrom = from;
    nRightTo = last;
    dRightDt = dt;
}

int CLammIdeal::CLStaticFirstRow() const {
    return nFirstActive >= 4 ? nFirstActive - 1 : 1;
}

void CLammIdeal::CLStaticRightRows(int from, int n) {
    if (from >= nRightFrom && n <= nRightTo) return;
    const int a = std::min(from, nRightFrom), b = std::max(n, nRightTo);
    for (int k = 0; k < 3; k++) {
        const double* M = ppdMass[1 + k];
        const double* K = ppdStep[1 + k];
        double* R = ppdStep[4 + k];
        for (int i = a; i < nRightFrom; i++)
            R[i] = M[i] + 0.5 * dRightDt * K[i];
        for (int i = nRightTo + 1; i <= b; i++)
            R[i] = M[i] + 0.5 * dRightDt * K[i];
    }
    nRightFrom = a;
    nRightTo = b;
}

// rhs = R c_old over the active rows; the rows before k_first - 1 are 0.
void CLammIdeal::CLStaticRightHandSide() {
    const int n = std::min(nNodes, nLastActive);
    const int first = CLStaticFirstRow();
    CLStaticRightRows(first, n);
    const double* sub = ppdStep[4];
    const double* diag = ppdStep[5];
    const double* sup = ppdStep[6];
    const double* c = pdSavedConcentration;
    double* rhs = pdRhs;
    for (int i = 1; i < first; i++)
        rhs[i] = 0;
    for (int i = first; i <= n; i++) {
        double v = diag[i] * c[i];
        if (i > 1) v += sub[i] * c[i - 1];
        if (i < n) v += sup[i] * c[i + 1];
        rhs[i] = v;
    }
}

// Thomas algorithm on L c = rhs over the active rows k_first - 1..min(N, k_last) (1.. while k_first < 4),
// keeping L's factors for CLStaticSolveFactored; the rows before come out as 0 (the depleted meniscus side
// held at 0, within the truncation level). Returns false (bTridagFailed set, message shown) on a zero pivot.
bool CLammIdeal::tridag() {
    if (!CLStaticFactor()) return false;
    CLStaticSolveFactored();
    return true;
}

bool CLammIdeal::CLStaticFactor() {
    const int first = CLStaticFirstRow();
    return CLStaticFactorDone(dtridag_factor(ppdStep[7], ppdStep[8], ppdStep[9], ppdMass[4], ppdMass[5],
                                             first, std::min(nNodes, nLastActive), first));
}

bool CLammIdeal::CLStaticFactorDone(int rc) {
    const int n = std::min(nNodes, nLastActive);
    const int first = CLStaticFirstRow();
    nFactoredFrom = first;
    ++nStaticFactorisations;
    nStaticFactoredRows += std::max(0, n - first + 1);
    if (rc != kTridagSolved) {
        ShowError(dtridag_error_text(rc), 0);
        bTridagFailed = 1;
        return false;
    }
    return true;
}

void CLammIdeal::CLStaticSolveFactored() {
    const int n = std::min(nNodes, nLastActive);
    const int first = CLStaticFirstRow();
    double* x = pdConcentration;
    for (int j = 1; j < first; j++)
        x[j] = 0;
    dtridag_solve(ppdStep[7], ppdMass[4], ppdMass[5], pdRhs, x, first, n);
}

// The values of CLStaticRightHandSide then CLStaticSolveFactored in two sweeps instead of three: each row of
// R c_old is formed as the forward sweep reaches it.
// With the copy of c_old pending, the old profile is read from c and copied on the way. The step checks its
// rows after the meniscus smoothing, in one pass (CLStaticCrankNicolsonStep); under speed steps the sweep
// takes their level from its bottom row.
bool CLammIdeal::CLStaticSolveProduct(bool bFactorFirst, double dt) {
    const int n = std::min(nNodes, nLastActive);
    const int first = CLStaticFirstRow();
    double* x = pdConcentration;
    // L and R for dt: made by the factorisation ahead of its pivots, or here when it has a row or none
    const bool buildInFactor = bFactorFirst && n > first;
    if (bFactorFirst && !buildInFactor) CLBuildStaticStepMatrices(dt, nLastActive);
    if (buildInFactor) {
        nRightFrom = first;
        nRightTo = n;
        dRightDt = dt;
    }
    // the factors serve any start row from theirs on; a cut moved back towards the meniscus (the cut switched
    // off) needs L from its new first row
    if (!bFactorFirst && first < nFactoredFrom) {
        CLBuildStaticStepMatrices(dRightDt, nLastActive);
        if (!CLStaticFactor()) return false;
    }
    const bool inPlace = bStaticCopyPending;
    bStaticCopyPending = 0;
    staticChecks = TStaticStepChecks{};
    CLStaticRightRows(first, n);
    TStaticStepRules rules = CLStaticStepRules(dStaticCheckLevel);
    if (bSpeedSteps) { // the level of CLStaticStepError when the bottom row holds the largest value
        rules.dLevelPerLargest = kStaticLevelPerLargest;
        rules.dLevelFloor = dStartConcentration;
    }
    const TStaticSweep sweep{ppdStep[7], ppdMass[4],           ppdMass[5], ppdStep[4], ppdStep[5], ppdStep[6],
                             x,          pdSavedConcentration, inPlace,    first,      n,          n + 1,
                             rules,      &staticChecks};
    if (bFactorFirst) {
        TStaticFactor factor{ppdStep[7], ppdStep[8], ppdStep[9], ppdMass[4], ppdMass[5], first, n};
        if (buildInFactor) {
            factor.bBuild = true;
            factor.halfDt = 0.5 * dt;
            for (int k = 0; k < 3; k++) {
                factor.m[k] = ppdMass[1 + k];
                factor.k[k] = ppdStep[1 + k];
                factor.r[k] = ppdStep[4 + k];
                factor.l[k] = ppdStep[7 + k];
            }
        }
        const int rc = pSweepLanes ? pSweepLanes->FactorAndSweep(nSweepLane, factor, sweep)
                                   : StaticFactorThenSweep(&factor, sweep);
        if (!CLStaticFactorDone(rc)) {
            bStaticCopyPending = uint8_t(inPlace); // nothing was swept
            return false;
        }
    } else if (pSweepLanes) {
        pSweepLanes->Sweep(nSweepLane, sweep);
    } else {
        StaticStepSweep(sweep);
    }
    ++nStaticSweeps;
    nStaticSweptRows += std::max(0, n - first + 1);
    if (rules.dLevelPerLargest > 0 && n >= first) dStaticCheckLevel = staticChecks.dLevel;
    for (int j = 1; j < first; j++)
        x[j] = 0;
    return true;
}

TStaticStepRules CLammIdeal::CLStaticStepRules(double level) const {
    TStaticStepRules r;
    r.nFirst = nFirstActive;
    r.nLast = nLastActive;
    r.dLevel = level;
    r.bEarlyCheck = !bBandLoading && !bInitialDistribution && dTime < 10;
    r.dEarlyLevel = dTruncThreshold;
    // under speed steps every value below 0 is given away after the step: the checks look for those
    r.dNegativeLevel = bSpeedSteps ? 0.0 : dNegativeLevel;
    return r;
}

void CLammIdeal::CLStaticCopyOld() {
    if (!bStaticCopyPending) return;
    bStaticCopyPending = 0;
    const int copyFrom = nFirstActive < 4 ? 1 : nFirstActive - 2;
    if (copyFrom <= nLastActive)
        std::copy(pdConcentration + copyFrom, pdConcentration + nLastActive + 1,
                  pdSavedConcentration + copyFrom);
}

int CLammIdeal::CLStaticNegativeValues() {
    if (bStaticChecksValid && !staticChecks.bNegative) return 0;
    return CLCountNegativeValues();
}

// Amount in a 2 degree sector of 1.2 cm path: 1.2 (2 pi / 180) sum w_i c_i.
double CLammIdeal::CLStaticTotalAmount() const {
    const int N = nNodes;
    const double* r = pdRadius;
    const double* c = pdConcentration;
    double sum = 0;
    if (bGridStretched) {
        for (int i = 1; i <= N; i++)
            sum += CLStaticNodeWeight(i, N) * c[i];
    } else {
        const double h = (dBottom - dMeniscus) / (N - 1);
        sum = (3 * r[1] + h) * h / 6 * c[1] + (3 * r[N] - h) * h / 6 * c[N];
        for (int i = 2; i <= N - 1; i++)
            sum += h * r[i] * c[i];
    }
    return sum * 1.2 * (2 * M_PI / 180);
}

// ---------------------------------------------------------------- the held schedule (counts only)

// An accepted step of length dt ending at dTime. The held schedule steps by h, the step length last
// factored, while the lengths the error control accepts stay within [h, 1.25 h) (at most a quarter more
// sweeps: dt/h per step); a length outside takes a new h, a factorisation. Each output interval ends with
// one step of its remainder, whose factors are kept beside h's: a factorisation only when the remainder or
// h changed. A change of the matrices refactors both; a rejected attempt is a factorisation and a sweep.
void CLammIdeal::CLCountHeldStep(double dt) {
    const long rejected = std::max(0L, nHeldAttempts - 1);
    nHeldAttempts = 0;
    nStaticHeldFactorisations += rejected;
    dStaticHeldSweeps += double(rejected);
    if (bHeldMatricesChanged) {
        nStaticHeldFactorisations += dHeldRemainder > 0 ? 2 : 1;
        dHeldRemainder = -1;
    }
    bHeldMatricesChanged = 0;
    const bool clamped = bHeldStepClamped;
    bHeldStepClamped = 0;
    if (!clamped && (dt < dStaticHeldDt || dt >= 1.25 * dStaticHeldDt)) {
        dStaticHeldDt = dt;
        ++nStaticHeldFactorisations;
        dHeldRemainder = -1;
    }
    if (dHeldStretchStart < 0) dHeldStretchStart = dTime - dt;
    if (dTime >= dNextOutputTime - 1e-9 * std::max(1.0, std::fabs(dNextOutputTime)))
        CLCloseHeldStretch(dTime);
}

// The output interval from dHeldStretchStart to `end` in steps of h and one of the remainder.
void CLammIdeal::CLCloseHeldStretch(double end) {
    if (dHeldStretchStart < 0) return;
    const double T = end - dHeldStretchStart;
    dHeldStretchStart = -1;
    const double h = dStaticHeldDt;
    if (T <= 0 || h <= 0) return;
    const double whole = std::floor(T / h + 1e-9);
    const double remainder = std::max(0.0, T - whole * h);
    dStaticHeldSweeps += whole;
    if (remainder > 1e-9 * h) {
        dStaticHeldSweeps += 1;
        if (std::fabs(remainder - dHeldRemainder) > 1e-9 * h) ++nStaticHeldFactorisations;
        dHeldRemainder = remainder;
    }
}

// ---------------------------------------------------------------- stepping

void CLammIdeal::InitializeBurn() {
    if (!bArraysAllocated) return;
    const int N = nNodes;
    double* c = pdConcentration;

    // 1. bookkeeping
    double result = 1.0;
    bStepControlFailed = 0;
    bTridagFailed = 0;
    nHalvings = 0;
    nTinyStepPasses = 0;
    dCachedDt = -1;
    dStaticHeldDt = 0;
    dHeldStretchStart = dHeldRemainder = -1;
    nHeldAttempts = 0;
    bHeldMatricesChanged = bHeldStepClamped = 0;
    bMatricesChanged = 1;
    nAssembledSize = 0;
    nLargestAssembled = 0;
    nStaticPartsSize = 0;
    bMeniscusCutMoved = 0;
    nFirstActive = 1;
    nLastActive = N;
    nRecordedFirstActive = 1;
    bTruncationActive = bMeniscusCutEnabled = bPlateauCutEnabled = 0;
    bStaticChecksValid = 0;
    bStaticCopyPending = 0;

    if (!CLStartStepGuards()) {
        bNoGridCut = 0;
        return;
    }

    // 2. an empty profile stays empty: only the scans are written, at steps of 10 s
    bool any = false;
    for (int i = 1; i <= N; i++)
        if (c[i] > 0) any = true;
    if (!any) {
        dDt = 10;
        while (bStepping) {
            dTime += dDt;
            nSteps++;
            CLEachIterationOutput(1.0);
        }
        bNoGridCut = 0;
        return;
    }

    // 3. solvent factors and the full assembly
    dStartConcentration = c[1];
    dStaticCheckLevel = 1e-4 * std::max(dStartConcentration, 0.0);
    if (bInhomogeneousSolvent) CLInitSolventFactors(pdRadius);
    CLbShutOffBackDiffusion(N);
    nMeniscusCutLimit = static_cast<int>(std::floor(0.95 * N));

    // 4. grid cut (sedimentation only, from a uniform loading)
    if (bTruncate && dS > 0 && !bBandLoading && !bInitialDistribution) {
        bTruncationActive = 1;
        dTruncThreshold = dTruncation * c[1];
        nFirstActive = 1;
        const double w = dCurrentRpm * kRadPerRpm;
        dSW2Cut = w * w * dS * 1e-13;
        dPlateauValue = c[1];
        dPlateauTime = dTime;
        nPlateauStep = static_cast<int>(std::floor(0.1 * N));
        bMeniscusCutEnabled = 1;
        if (bBackDiffusionShutOffActive && !bInhomogeneousSolvent && !bSpeedSteps && !bNoGridCut &&
            nPlateauStep >= 3) {
            bPlateauCutEnabled = 1;
            nLastActive = nPlateauStep;
            CLUpdateGridCut(nPlateauStep);
        } else {
            bPlateauCutEnabled = 0;
            nLastActive = N;
        }
    } else {
        double level = c[1];
        if (c[1] <= 0) {
            level = 0;
            for (int i = 1; i <= N; i++)
                level += c[i];
            level /= N;
        }
        dTruncThreshold = dTruncation * level;
        nFirstActive = 1;
        nLastActive = N;
    }
    nWidestActive = nNarrowestActive = nLastActive - nFirstActive;

    // 5. largest step
    if (bDtScaleSet)
        dMaxDt = dDtScale;
    else if (dS != 0)
        dMaxDt = 0.5 * dCurrentRpm * dCurrentRpm * dD / dS;
    else
        dMaxDt = 1000;
    dMaxDt = std::clamp(dMaxDt, 10.0, 1000.0);

    // 6. early-stop reference
    CLSetPlateauReference();
    if (bBandLoading || bInitialDistribution) dDt = 0.1;

    // 7. the steps (a sedimenting cosolute on its own grid follows every solute step)
    if (bTimeDependentSolvent && bCosoluteOwnGrid && !CLInitCosolute()) {
        bCosoluteInitFailed = 1;
        bNoGridCut = 0;
        return;
    }
    EquilibriumStop equilibrium(dEquilibriumLevel);
    while (bStepping && !bStepControlFailed && !bTridagFailed) {
        const double dtPlan = dDt == 0 ? 1.0 : dDt;
        const double tBefore = dTime;
        const int scanBefore = nCurrentScan;
        result = CLStaticStep();
        if (bTruncationActive) {
            CLAdvanceMeniscusCut();
            CLAdvancePlateauCut(dTime);
        }
        if (bTimeDependentSolvent && bCosoluteOwnGrid) CLAdvanceCosolute();
        if (bTimeDependentSolvent && bInhomogeneousSolvent) {
            CLUpdateCosoluteFactors(pdRadius);
            CLbShutOffBackDiffusion(nLastActive);
            bMatricesChanged = 1;
        }
        if (dDt < 1e-12) {
            if (++nTinyStepPasses > 100) bStepControlFailed = 1;
        } else {
            nTinyStepPasses = 0;
        }
        CLEachIterationOutput(result);
        CLCheckProgress(tBefore, scanBefore);
        // an oscillation (a boundary too sharp for this grid) fails the adaptive step control: the retries of
        // CLSolve take the moving frame; fixed steps (the user's choice) only count it
        if (CLStaticNegativeValues() > 0 && !bFixedDt) bStepControlFailed = 1;
        result /= dtPlan;
        if (CLBoundaryCleared()) bStepping = 0;
        if (equilibrium.Reached(dTime, dtPlan, result, bSpeedSteps && !bLastStepReached)) {
            bStoppedEarly = 1;
            bStepping = 0;
        }
    }
    // 8.
    CLCloseHeldStretch(dTime);
    bNoGridCut = 0;
}

void CLammIdeal::CLRedistributeNegativeValues(double* c, const double* r, int n) {
    const bool band = (bBandLoading || bInitialDistribution) && dTime < 10;
    if (!band && !bSpeedSteps) return;
    // the checks of a static-grid step under speed steps found no value below 0: nothing to give away
    if (!band && bStaticChecksValid && !staticChecks.bNegative) return;
    bStaticChecksValid = 0;
    // a repaired value below -1e-3 c0 is an oscillation all the same: it is counted first
    int worst = 0, count = 0;
    for (int j = 1; j <= n; j++) {
        if (c[j] < -dNegativeLevel) {
            count++;
            if (!worst || c[j] < c[worst]) worst = j;
        }
    }
    const double lowest = worst ? c[worst] : 0.0;
    // The amount is sum w_i c_i with the node weights w_i = int r phi_i dr (fe_node_weight; here times 6,
    // which cancels in their ratio). Inside a uniform grid they go as r_i, but an end node has about half the
    // weight of its neighbour: a value handed on by the ratio of the radii would double the amount node 1
    // gives to node 2. At an emptied meniscus, which the scheme keeps drawing slightly below zero, that
    // surplus comes back with every step and grows without bound.
    auto weight = [&](int i) {
        double w = 0;
        if (i > 1) w += (r[i] - r[i - 1]) * (r[i - 1] + 2 * r[i]);
        if (i < n) w += (r[i + 1] - r[i]) * (2 * r[i] + r[i + 1]);
        return w;
    };
    auto giveAway = [&](int j, int to, double fraction) {
        c[to] += fraction * c[j] * weight(j) / weight(to);
    };
    auto giveToNeighbours = [&](int j) {
        giveAway(j, j - 1, 0.5);
        giveAway(j, j + 1, 0.5);
        c[j] = 0;
    };
    if (band) {
        for (int j = 2; j <= n - 1; j++)
            if (c[j] < 1e-10 && c[j] != 0) giveToNeighbours(j);
    }
    if (bSpeedSteps) {
        if (c[1] < 0) {
            giveAway(1, 2, 1.0);
            c[1] = 0;
        }
        for (int j = 2; j <= n - 1; j++)
            if (c[j] < 0 && c[j - 1] > 0 && c[j + 1] > 0) giveToNeighbours(j);
    }
    if (!count) return;
    // the values still negative are counted after the step
    for (int j = 1; j <= n; j++)
        count -= c[j] < -dNegativeLevel;
    if (count > 0) CLNoteNegativeValues(count, worst, lowest);
}

double CLammIdeal::CLStaticStep() {
    const int N = nNodes;
    double* c = pdConcentration;

    // 1.
    dPrevDt = 1.0;
    if (bFixedDt) dDt = dMaxDcOverCSetting; // "max dc/c" read as seconds

    // 2. c_old over the copied range: copied by the sweep of the first solve below
    bStaticCopyPending = 1;

    // 3. clamps: rotor acceleration, then the next output time
    bool shortened = false;
    dDt = CLAccelerationClamp(dDt, false, &shortened);
    bool outputClamped = CLClampToOutputTime();
    bHeldStepClamped = uint8_t(outputClamped || std::fabs(dTime + dDt - dNextOutputTime) <=
                                                    1e-9 * std::max(1.0, std::fabs(dNextOutputTime)));
    // 4.
    if (dDt == 0) {
        CLStaticCopyOld();
        dDt = 1.0;
        return 1.0;
    }

    // 5.
    CLStaticCrankNicolsonStep(dDt);

    // 6. overflow
    if (!(bStaticChecksValid ? staticChecks.bWithin : AllWithin(c, N, 1e100))) {
        bStepControlFailed = 1;
        return 0;
    }

    // 7. negative values given away to the neighbours (the amount sum w c is kept)
    CLRedistributeNegativeValues(c, pdRadius, N);

    // 8. a step that ends on the output time
    if (nSteps >= 1 &&
        std::fabs(dTime + dDt - dNextOutputTime) <= 1e-9 * std::max(1.0, std::fabs(dNextOutputTime))) {
        CLStaticAdvanceTime();
        return 1.0;
    }
    // 9. the first step is not error-controlled
    if (nSteps == 0 && (c[1] > 0 || bBandLoading || bInitialDistribution)) {
        const double dt = dDt;
        CLStaticAdvanceTime();
        return dt;
    }
    // 10.
    if (bFixedDt) {
        CLStaticAdvanceTime();
        return 1.0;
    }

    // 11. error control: shorter steps from c_old until the relative change is within the tolerance
    double err = CLStaticStepError();
    while (err > dTolerance) {
        if (nHalvings > 10) {
            bStepControlFailed = 1;
            break;
        }
        if (bTridagFailed) break;
        const double p = err == 0 ? 0 : dToleranceTarget / err * dDt;
        dPrevDt = dDt;
        const double g = dDt / dStepFactor;
        dDt = g + (p - g) * dStepWeight;
        if (dDt >= 0.8 * dPrevDt && dDt <= 1.2 * dPrevDt) dDt *= 0.5;
        dDt = std::min({dDt, 10 * dPrevDt, dMaxDt});
        if (dDt < 1e-15) {
            dDt = 1e-15;
            nHalvings++;
        }
        dDt = std::max(dDt, 0.1 * dPrevDt);
        bool sh = false;
        dDt = CLAccelerationClamp(dDt, false, &sh);
        CLStaticCrankNicolsonStep(dDt);
        err = CLStaticStepError();
    }
    // a shortened step no longer reaches the output time: keep it pending
    if (outputClamped && dTime + dDt < dNextOutputTime) bOutputPending = 1;

    // 12.
    nHalvings = 1;
    CLStaticAdvanceTime();

    // 13. the next step
    if (err == 0) {
        dDt = std::min(10 * dDt, dMaxDt);
    } else if (err < dToleranceLow) {
        const double p = dToleranceTarget / err * dDt;
        dPrevDt = dDt;
        const double g = dDt * dStepFactor;
        dDt = g + (p - g) * dStepWeight;
        if (dDt >= 0.9 * dPrevDt && dDt <= 1.1 * dPrevDt) dDt *= 2;
        dDt = std::min({dDt, 10 * dPrevDt, dMaxDt});
        dDt = std::max({dDt, 1e-15, 0.1 * dPrevDt});
    }

    // 14.
    if (bOutputPending && dTime + dDt > dNextOutputTime) dDt = dNextOutputTime - dTime;
    bool sh = false;
    dDt = CLAccelerationClamp(dDt, false, &sh);
    bMeniscusCutMoved = 0;
    return err;
}

// Relative change of the last step over the active nodes, ignoring nodes below 1e-4 of the peak.
// The checks of the step's sweep serve when they were made with this h; otherwise one pass with it.
double CLammIdeal::CLStaticStepError() {
    const double* c = pdConcentration;
    const double* cOld = pdSavedConcentration;
    const int first = nFirstActive, last = nLastActive;
    double cmax = bStaticChecksValid ? staticChecks.dLargest : LargestOrZero(c, first, last);
    if (bInhomogeneousSolvent && cmax < dClearingLevel) return 0;
    cmax = std::max(cmax, dStartConcentration);
    const double h = kStaticLevelPerLargest * cmax;
    TStaticStepChecks checks;
    if (bStaticChecksValid && h == dStaticCheckLevel) {
        checks = staticChecks;
    } else {
        dStaticCheckLevel = h; // the level the next steps check with
        StaticStepCheckRows(c, cOld, first, last, CLStaticStepRules(h), checks);
    }
    if (checks.bEarlyFail) {
        nHalvings++;
        return 2 * dTolerance;
    }
    return checks.Change();
}

void CLammIdeal::CLStaticCrankNicolsonStep(double dt) {
    const int N = nNodes;
    double* c = pdConcentration;
    const double* cOld = pdSavedConcentration;
    bStaticChecksValid = 0;

    // 1. an accelerating rotor: the effective speed of this step
    if (bAccelerating) {
        dCurrentRpm = CLEffectiveRpm(dTime, dt);
        CLbShutOffBackDiffusion(nLastActive);
    }
    // 2. the cut
    if (nLastActive != nAssembledSize) CLUpdateGridCut(nLastActive);
    // 3. factor only when dt or the matrices changed
    bool swept = true;
    const bool changed = bMatricesChanged || bAccelerating || bAssemblyChanged;
    const bool refactor = changed || dt != dCachedDt;
    bHeldMatricesChanged |= uint8_t(changed);
    ++nHeldAttempts;
    if (refactor) {
        dCachedDt = dt;
        swept = CLStaticSolveProduct(true, dt);
        bMatricesChanged = 0;
        bAssemblyChanged = 0;
    } else {
        CLStaticSolveProduct();
    }
    CLStaticCopyOld(); // nothing was swept: c_old still to be taken

    // 4. smoothing of a thin layer at the meniscus cut, below ten times the truncation level, that oscillates
    // or is not monotone (the five values keep their sum). Such a layer is the ringing of the depleted tail,
    // whose stiff modes the Crank-Nicolson step leaves undamped at steps far beyond h^2/D; a monotone layer
    // is the depleted profile itself, left as it is.
    if (nFirstActive > 3 && !bTridagFailed) {
        const int k = nFirstActive;
        if (k + 3 <= N) {
            const double H = (c[k - 1] + c[k] + c[k + 1] + c[k + 2] + c[k + 3]) * 0.2;
            if (10 * dTruncThreshold > H) {
                const bool alternating = !((c[k - 1] - H) * (c[k] - H) >= 0 || (c[k] - H) * (c[k + 1] - H) == 0);
                if (alternating || !Monotone(c, k - 1, k + 3)) {
                    c[k - 1] = H * 5 / 27;
                    c[k] = H * 10 / 27;
                    c[k + 1] = H * 20 / 27;
                    c[k + 2] = H * 40 / 27;
                    c[k + 3] = H * 60 / 27;
                }
            }
        }
    }
    // 5. restore after a failure; otherwise the plateau beyond the cut
    const int copyFrom = nFirstActive < 4 ? 1 : nFirstActive - 2;
    if (bTridagFailed) {
        for (int i = copyFrom; i <= nLastActive; i++)
            c[i] = cOld[i];
    } else if (nLastActive < N) {
        if (dt != dPlateauDecayDt || dSW2Cut != dPlateauDecaySW2) { // the decay of a step of this length
            dPlateauDecayDt = dt;
            dPlateauDecaySW2 = dSW2Cut;
            dPlateauDecay = std::exp(-2 * dSW2Cut * dt);
        }
        Fill(c, nLastActive + 1, N, dPlateauDecay * dPlateauValue);
    }
    // 6. the checks of the swept rows and of the first plateau row (the plateau is all one value); the rows
    // before k_first - 1 are 0
    if (swept && !bTridagFailed) {
        const TStaticStepRules rules = CLStaticStepRules(dStaticCheckLevel);
        const int n = std::min(N, nLastActive), from = CLStaticFirstRow();
        StaticStepCheckRows(c, cOld, from, n < N ? n + 1 : n, rules, staticChecks);
        bStaticChecksValid = 1;
    }
}

void CLammIdeal::CLStaticAdvanceTime() {
    nSteps++;
    dTime += dDt;
    CLCountHeldStep(dDt);
    const int reassembleTo = bTimeDependentSolvent ? nLastActive : nNodes;
    // 2. the end of the ramp (or of the first step's acceleration)
    if (bAccelerating && dTime >= dAccelerationEnd && (!bSpeedSteps || nCurrentStep == 1)) {
        dCurrentRpm = CLEffectiveRpm(dTime, dDt);
        CLbShutOffBackDiffusion(reassembleTo);
        CLUpdateGridCut(nLastActive);
        bAccelerating = 0;
    }
    // 3. speed steps
    if (bSpeedSteps && !bLastStepReached) {
        if (bAccelerating) {
            dCurrentRpm = CLEffectiveRpm(dTime, dDt);
            CLbShutOffBackDiffusion(reassembleTo);
            CLUpdateGridCut(nLastActive);
        }
        CLUpdateSpeedStep(dTime);
    }
    // 4.
    if (pdConcentration[1] < 0 && pdConcentration[1] > -dTruncThreshold) CLMeniscusDepletionFix();
    // 5.
    if (nMassCheck) dTotalAmount = CLStaticTotalAmount();
}

// A small negative value at the meniscus in a retry: mirrored, its amount taken from node 2.
void CLammIdeal::CLMeniscusDepletionFix() {
    double* c = pdConcentration;
    if (!bRetry || !(c[1] < 0 && c[1] > -dTruncThreshold)) return;
    double w1, w2;
    if (bGridStretched) {
        w1 = CLStaticNodeWeight(1, nNodes);
        w2 = CLStaticNodeWeight(2, nNodes);
    } else {
        const double h = (dBottom - dMeniscus) / (nNodes - 1);
        w1 = (3 * pdRadius[1] + h) * h / 6;
        w2 = h * pdRadius[2];
    }
    const double b = w1 * (-c[1]) / w2;
    c[1] = -c[1];
    c[2] -= 2 * b;
    bStaticChecksValid = 0;
}

void CLammIdeal::CLAdvanceMeniscusCut() {
    const double* c = pdConcentration;
    const int entry = nFirstActive;
    if (!bMeniscusCutEnabled || bNoGridCut) {
        nFirstActive = 1;
    } else {
        for (int i = nFirstActive; i <= nLastActive - 10; i++) {
            if (ThirdAbove(c[i] + c[i + 1] + c[i + 2], dTruncThreshold)) break;
            nFirstActive = i;
        }
        nFirstActive = std::min(nFirstActive, nMeniscusCutLimit);
        nFirstActive = std::max(nFirstActive, 1);
    }
    nWidestActive = std::max(nWidestActive, nLastActive - nFirstActive);
    nNarrowestActive = std::min(nNarrowestActive, nLastActive - nFirstActive);
    if (entry != nRecordedFirstActive) {
        bMeniscusCutMoved = 1;
        nRecordedFirstActive = entry;
    }
}

void CLammIdeal::CLAdvancePlateauCut(double t) {
    const int N = nNodes;
    const double* c = pdConcentration;
    if (!bPlateauCutEnabled || bNoGridCut) {
        nLastActive = N;
        return;
    }
    if (nLastActive == N) return;
    if (bRampSpeed || bSpeedSteps)
        dPlateauValue = std::exp(-2 * dSW2Cut * (t - dPlateauTime)) * dPlateauValue;
    else
        dPlateauValue = std::exp(-2 * dSW2Cut * (t - dStartTime)) * dStartConcentration;
    dPlateauTime = t;
    const double level = (1 - dTruncThreshold) * dPlateauValue;
    if (AnyThirdBelow(c, std::max(nLastActive - nPlateauStep, 3), nLastActive, level)) {
        int next = nLastActive + nPlateauStep;
        if (next > N - 10) next = N;
        nLastActive = next;
        CLUpdateGridCut(nLastActive);
    }
    nWidestActive = std::max(nWidestActive, nLastActive - nFirstActive);
    nNarrowestActive = std::min(nNarrowestActive, nLastActive - nFirstActive);
}

// ---------------------------------------------------------------- step guards (every scheme)

bool CLammIdeal::CLStartStepGuards() {
    nStalledPasses = 0;
    nNegativeValues = 0;
    double top = 0;
    for (int i = 1; i <= nNodes; i++)
        top = std::max(top, pdConcentration[i]);
    dNegativeLevel = kNegativeFraction * (top > 0 ? top : std::fabs(dC0));
    if (dTolerance > 0) return true;
    bStepControlFailed = 1;
    return false;
}

void CLammIdeal::CLCheckProgress(double tBefore, int scanBefore) {
    if (dTime - tBefore >= kStalledStep || nCurrentScan != scanBefore) {
        nStalledPasses = 0;
        return;
    }
    if (++nStalledPasses > kMaxStalledPasses) bStepControlFailed = 1;
}

int CLammIdeal::CLCountNegativeValues() {
    const double* c = pdConcentration;
    const double level = -dNegativeLevel;
    // the common case, none below the level: four independent flags, no chain of comparisons through one
    // running minimum
    int below0 = 0, below1 = 0, below2 = 0, below3 = 0;
    int i = 1;
    for (; i + 3 <= nNodes; i += 4) {
        below0 |= c[i] < level;
        below1 |= c[i + 1] < level;
        below2 |= c[i + 2] < level;
        below3 |= c[i + 3] < level;
    }
    for (; i <= nNodes; i++)
        below0 |= c[i] < level;
    if (!(below0 | below1 | below2 | below3)) return 0;
    int worst = 0, count = 0;
    for (int i = 1; i <= nNodes; i++) {
        if (c[i] < -dNegativeLevel) {
            count++;
            if (!worst || c[i] < c[worst]) worst = i;
        }
    }
    if (count) CLNoteNegativeValues(count, worst, c[worst]);
    return count;
}

void CLammIdeal::CLNoteNegativeValues(int count, int node, double value) {
    if (!nNegativeValues) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "negative concentration %.4g (below %.3g) at node %d of %d (r = %.5f cm), t = %.1f s\n",
                      value, -dNegativeLevel, node, nNodes, pdRadius[node], dTime);
        CLWriteDebugLog(text);
    }
    nNegativeValues += count;
}

// ---------------------------------------------------------------- early stop (every scheme)

// Reference node: for sedimentation the first node beyond the outer fitting limit, for flotation the
// last node inside the inner one; the run has cleared when that node falls below the clearing fraction
// of its start value.
void CLammIdeal::CLSetPlateauReference() {
    const int N = nNodes;
    nPlateauRefNode = dS >= 0 ? N : 1;
    if (dS > 0) {
        for (int i = 1; i <= N; i++) {
            if (pdRadius[i] > fFitLimitOuter) {
                nPlateauRefNode = i;
                break;
            }
        }
    } else if (dS < 0) {
        for (int i = 1; i <= N; i++)
            if (pdRadius[i] <= fFitLimitInner) nPlateauRefNode = i;
    }
    dClearingLevel = fClearingFraction * pdConcentration[nPlateauRefNode];
}

bool CLammIdeal::CLBoundaryCleared() {
    if (bInhomogeneousSolvent || bBandLoading || bInitialDistribution) return false;
    // A cleared node holds almost nothing; a large negative value is an oscillation of a coarse grid (a
    // pile-up next to it), not a boundary that has passed.
    const bool cleared = std::fabs(pdConcentration[nPlateauRefNode]) < dClearingLevel ||
                         (bClaverie && nPlateauRefNode < nFirstActive);
    if (cleared) bStoppedEarly = 1;
    return cleared;
}
