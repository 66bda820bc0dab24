// Scheme choice, radial grid and work arrays of CLammIdeal.
//
// The number of nodes follows the diffusional spread of the boundary when it reaches the inner fitting
// limit, sigma = sqrt(D t), with "points per sigma" nodes across it; the static grid may widen beyond
// that limit (optimized grid), and the back-diffusion from the bottom may be shut off when the
// equilibrium gradient at the outer fitting limit is steep enough that almost nothing diffuses back.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "numerics/scan_header.h"
#include "lamm/lamm_ideal.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"

namespace {

constexpr double kRadPerRpm = 2.0 * M_PI / 60.0;

// One zero-filled block of k vectors of N + 1 doubles; ptrs[1..k] point at them. False when it failed.
bool AllocBlock(double**& ptrs, int k, int N) {
    ptrs = nullptr;
    double* block = static_cast<double*>(std::calloc(static_cast<size_t>(k) * (N + 1), sizeof(double)));
    if (!block) return false;
    ptrs = new double*[k + 1];
    ptrs[0] = block; // the block itself, released by FreeBlock
    for (int i = 1; i <= k; i++)
        ptrs[i] = block + static_cast<size_t>(i - 1) * (N + 1);
    return true;
}

// Lays the block ptrs[0] out again as k zero-filled vectors of N + 1 doubles, ptrs[1..k]; the block must
// hold at least k (N + 1) doubles.
void LayoutBlock(double** ptrs, int k, int N) {
    double* block = ptrs[0];
    std::fill(block, block + static_cast<size_t>(k) * (N + 1), 0.0);
    for (int i = 1; i <= k; i++)
        ptrs[i] = block + static_cast<size_t>(i - 1) * (N + 1);
}

void FreeBlock(double**& ptrs) {
    if (!ptrs) return;
    std::free(ptrs[0]);
    delete[] ptrs;
    ptrs = nullptr;
}

// Clamp a grid-size estimate (possibly huge or not finite) into [lo, hi] before converting it.
int ClampSize(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;
    if (v > hi) return hi;
    return static_cast<int>(std::floor(v));
}

} // namespace

double CLammIdeal::CLNormalizedS() const {
    double rpm = 0;
    if (pHeaders && pnScanIndex && nOutputScans > 0) rpm = pHeaders[pnScanIndex[nOutputScans]].fRotorSpeed;
    return std::fabs(dS) * (rpm / 30000.0) * (rpm / 30000.0);
}

void CLammIdeal::CLChooseScheme() {
    if (bNonidealActive) {
        bClaverie = 1;
        bFixedDt = 0;
        bMovingHat = 0;
        bOptimizeGrid = 0;
        bDynamicGridSize = 0;
        return;
    }
    if (!bAutoScheme) return;
    double a = (bOptimizeGrid && bDynamicGridSize && !bBandLoading) ? dSNormWhenOptimized : dSNormAutoChange;
    if (dS < 0 && dD < 1e-8) a *= 0.1;
    if (!bSpeedSteps && CLNormalizedS() >= a) {
        if (!bMovingHat) {
            bMovingHat = 1;
            bClaverie = 0;
            bAutoSGridValue = 1;
        }
        return;
    }
    bClaverie = 1;
    bFixedDt = 0;
    bMovingHat = 0;
}

bool CLammIdeal::CLStaticGridOscillates() const {
    if (!bClaverie || bMovingHat || bNonidealActive || bFixedDt || bSpeedSteps || bBandLoading || !(dD > 0) ||
        dS == 0 || nNodes < 3 || !pdRadius)
        return false;
    double rpm = 0;
    if (pHeaders && pnScanIndex && nOutputScans > 0) rpm = pHeaders[pnScanIndex[nOutputScans]].fRotorSpeed;
    const double w = rpm * kRadPerRpm;
    const double rate = std::fabs(dS) * 1e-13 * w * w / dD; // 1/cm^2: Peclet number per r h
    const double* r = pdRadius;
    const int N = nNodes;
    const double meniscus = rate * r[1] * (r[2] - r[1]), bottom = rate * r[N] * (r[N] - r[N - 1]);
    // the end the boundary leaves, and the end it piles up against (open with the back-diffusion shut-off)
    const double leaving = dS > 0 ? meniscus : bottom, pileUp = dS > 0 ? bottom : meniscus;
    const bool closed = !bBackDiffusionShutOffActive;
    return leaving > 4 || (closed && pileUp > 2);
}

void CLammIdeal::CLCheckAccelerationDt() {
    if (!(bRampSpeed && bClaverie && !bAutoScheme)) return;
    double a = (bOptimizeGrid && bDynamicGridSize) ? dSNormWhenOptimized : dSNormAutoChange;
    if (dS < 0 && dD < 1e-8) a *= 0.1;
    if (CLNormalizedS() > a) dAccelerationDtCap = 1.0;
}

void CLammIdeal::CLSetupGrid() {
    bOptimizedGrid = 0;
    bool buildOptimized = false;
    int N = nDefaultGrid;
    double startRadius = std::max(static_cast<double>(fFitLimitInner), dMeniscus + 0.001);

    if (bNonidealActive) {
        bNoGridCut = 1;
        N = nDefaultGrid;
        nNodes = N;
        CLAllocateWorkArrays();
        bBackDiffusionShutOffActive = CLBackDiffusionNegligible(dS, dD) ? 1 : 0;
        return;
    }

    if (bSpeedSteps) {
        bNoGridCut = 0; // the static-grid stepping keeps the plateau cut off under a schedule
        N = nDefaultGrid;
        bBackDiffusionShutOffActive = 0;
    } else if (bDynamicGridSize && !bBandLoading && dD > 0) {
        if (fFf0 < 0.5f) {
            bNoGridCut = 1;
            N = nDefaultGrid;
            bBackDiffusionShutOffActive = 0;
        } else {
            bNoGridCut = 0;
            bBackDiffusionShutOffActive = CLBackDiffusionNegligible(dS, dD) ? 1 : 0;
            const double m = dMeniscus, b = startRadius;
            const double wdot = dAccelerationRate * kRadPerRpm; // rad/s^2
            const double ta = dAccelerationEnd;
            const double l =
                std::fabs(dS) * 1e-13 / 3 * wdot * wdot * m * ta * ta * ta; // travel during the ramp
            const double sw2 = std::fabs(dSW2);
            const double c = (b - m > l) ? (b - l - m) / (b * sw2) + ta : (b - m) / (b * sw2);
            const double sigma = std::max(std::sqrt(dD * c), 0.001);
            const double estimate = std::floor((dBottom - m) * fGridPointsPerSigma / sigma);
            fStaticGridSize = static_cast<float>(std::min(estimate, 1e9));
            fOptimizedGridStart = static_cast<float>(b);
            // moving frame: the smallest size whose second element still spans sigma / points per sigma
            double size = std::min(estimate, 1e7);
            const double q = dBottom / m;
            while (nGridMin < size) {
                if (m * (std::pow(q, 1.5 / (size - 1)) - std::pow(q, 0.5 / (size - 1))) >
                    sigma / fGridPointsPerSigma) {
                    size += 1;
                    break;
                }
                size -= 1;
            }
            fMovingFrameGridSize = static_cast<float>(size);
            N = ClampSize(bMovingHat ? fMovingFrameGridSize : fStaticGridSize, nGridMin, nGridMax);
            buildOptimized = bClaverie && bOptimizeGrid && bBackDiffusionShutOffActive && !bBandLoading;
        }
    } else {
        N = nDefaultGrid;
        bBackDiffusionShutOffActive = 0;
    }

    nNodes = N;
    CLAllocateWorkArrays();

    if (dD == 0) {
        bBackDiffusionShutOffActive = 0;
        return;
    }
    const double Mb = dS * 1e-13 * (fTemperature + 273.15) * 8.31451e7 / dD;
    if (Mb < -1e7 && dD < 1e-8 && dS < -10) { // a strongly floating species
        bBackDiffusionShutOffActive = 1;
        return;
    }
    if (buildOptimized) CLBuildOptimizedGrid(startRadius);
}

bool CLammIdeal::CLBackDiffusionNegligible(double s, double D) const {
    double rpm = 0;
    if (pHeaders && pnScanIndex && nOutputScans > 0) rpm = pHeaders[pnScanIndex[nOutputScans]].fRotorSpeed;
    if (bForceBackDiffusionShutOff) return true;
    if (!bBackDiffusionShutOff || !(s > 0) || !(D > 0)) return false;
    return CLBackDiffusionNegligibleAt(-1, rpm, s, D);
}

// The back-diffusion criterion: with sigma = M_b w^2 / (2 R T) per cm^2 the equilibrium profile is
// exp(sigma (r^2 - L^2)) relative to the outer fitting limit L; the shut-off applies when the mean of that
// profile over the cell, relative to its value at L, is so large that 1/ratio falls below the level.
// t < 0: the constant-speed form (no schedule test).
bool CLammIdeal::CLBackDiffusionNegligibleAt(double t, double rpm, double s, double D) const {
    if (bForceBackDiffusionShutOff) return true;
    if (!bBackDiffusionShutOff || !(s > 0) || !(D > 0)) return false;
    if (t >= 0 && !(bSpeedSteps && CLScheduleNotSlowing(t))) return false;
    double Th = fTemperature;
    if (pHeaders && pnScanIndex && nOutputScans > 0) Th = pHeaders[pnScanIndex[nOutputScans]].fTemperature;
    const double w = rpm * kRadPerRpm;
    const double a = s * 9.999999999999999e-14 * (Th + 273.15) * 8.31451e7 / D;
    const double g = w * w / ((Th + 273.15) * 166289440.0);
    const double ag = a * g;
    const double L = fFitLimitOuter, m = dMeniscus, b = dBottom;
    if (ag > 100 || ag * (b * b - L * L) > 100) return true;
    if (ag <= 0) return false;
    const double ratio = ((std::exp(ag * (b * b - L * L)) - std::exp(ag * (m * m - L * L))) / (2 * ag)) /
                         ((b * b - m * m) / 2);
    return 1 / ratio < dBackDiffusionThreshold;
}

bool CLammIdeal::CLAllocateWorkArrays() {
    const int N = nNodes;
    if (N <= 0) {
        CLFreeWorkArrays();
        return false;
    }
    const bool wantMoving = bMovingHat;
    const bool wantConcDep =
        bConcentrationDependent || bNonidealSingle || bNonidealTabulated || bCoSedimenting;
    const bool wantSecond = bSecondSignal;
    const int wantComponents = std::max(nComponents, 0);
    // Arrays that exist for this size and set are kept; only the grid is placed again.
    const bool sameSet = bArraysAllocated && ppdStep && (ppdMovingFrame != nullptr) == wantMoving &&
                         (ppdConcDependent != nullptr) == wantConcDep &&
                         (ppdSecondSignal != nullptr) == wantSecond &&
                         nComponentRowsAllocated == wantComponents && nAllocatedNodes == N && pdRadius;
    if (!sameSet && !CLRelayWorkArrays(N, wantMoving, wantConcDep, wantSecond, wantComponents)) {
        CLFreeWorkArrays();
        nNodes = N;
        double** core =
            nullptr; // concentration, scan profile, radii, saved concentration, rhs, 12 stepping vectors
        bool ok = AllocBlock(core, 17, N);
        if (ok) {
            pdConcentration = core[1];
            pdScanProfile = core[2];
            pdRadius = core[3];
            pdSavedConcentration = core[4];
            pdRhs = core[5];
            ppdStep = new double*[13];
            ppdStep[0] = core[0];
            for (int i = 1; i <= 12; i++)
                ppdStep[i] = core[5 + i];
            delete[] core;
        }
        ok = ok && AllocBlock(ppdMass, 5, N);
        ok = ok && AllocBlock(ppdStaticParts, 6, N);
        if (ok && wantSecond) ok = AllocBlock(ppdSecondSignal, 2, N);
        if (ok && wantMoving) ok = AllocBlock(ppdMovingFrame, 17, N);
        if (ok && wantConcDep) ok = AllocBlock(ppdConcDependent, 18, N);
        if (ok && wantComponents > 0) {
            for (auto& m : ppdComponentRows) {
                m = dmatrix(1, wantComponents, 0, N);
                std::fill(&m[1][0], &m[1][0] + static_cast<size_t>(wantComponents) * (N + 1), 0.0);
            }
            nComponentRowsAllocated = wantComponents;
        }
        if (!ok) {
            CLFreeWorkArrays();
            return false;
        }
        bArraysAllocated = 1;
        nAllocatedNodes = N;
        nWorkCapacity = N;
    }
    CLPlaceGrid();
    return true;
}

// Blocks of the wanted set allocated for at least N nodes (an earlier grid of this solver, or the solver of
// the previous equation of a list) serve N nodes, zero-filled as if new. False when they do not fit.
bool CLammIdeal::CLRelayWorkArrays(int N, bool moving, bool concDep, bool second, int components) {
    if (!ppdStep || !ppdMass || !ppdStaticParts || N > nWorkCapacity) return false;
    if ((ppdMovingFrame != nullptr) != moving || (ppdConcDependent != nullptr) != concDep ||
        (ppdSecondSignal != nullptr) != second || components > 0 || nComponentRowsAllocated > 0)
        return false;
    nNodes = N;
    // the core block ppdStep[0]: the five profile vectors, then the twelve stepping vectors ppdStep[1..12]
    double* core = ppdStep[0];
    const size_t stride = static_cast<size_t>(N) + 1;
    std::fill(core, core + 17 * stride, 0.0);
    pdConcentration = core;
    pdScanProfile = core + stride;
    pdRadius = core + 2 * stride;
    pdSavedConcentration = core + 3 * stride;
    pdRhs = core + 4 * stride;
    for (int i = 1; i <= 12; i++)
        ppdStep[i] = core + (4 + i) * stride;
    LayoutBlock(ppdMass, 5, N);
    LayoutBlock(ppdStaticParts, 6, N);
    if (second) LayoutBlock(ppdSecondSignal, 2, N);
    if (moving) LayoutBlock(ppdMovingFrame, 17, N);
    if (concDep) LayoutBlock(ppdConcDependent, 18, N);
    bArraysAllocated = 1;
    nAllocatedNodes = N;
    return true;
}

void CLammIdeal::CLReleaseWorkArrays() {
    bArraysAllocated = 0;
}

void CLammIdeal::CLTakeWorkArrays(CLammIdeal* from) {
    if (!from || from == this || ppdStep || !from->ppdStep) return;
    std::swap(ppdStep, from->ppdStep);
    std::swap(ppdMass, from->ppdMass);
    std::swap(ppdStaticParts, from->ppdStaticParts);
    std::swap(ppdSecondSignal, from->ppdSecondSignal);
    std::swap(ppdMovingFrame, from->ppdMovingFrame);
    std::swap(ppdConcDependent, from->ppdConcDependent);
    for (int k = 0; k < 8; k++)
        std::swap(ppdComponentRows[k], from->ppdComponentRows[k]);
    std::swap(nComponentRowsAllocated, from->nComponentRowsAllocated);
    std::swap(nAllocatedNodes, from->nAllocatedNodes);
    std::swap(nWorkCapacity, from->nWorkCapacity);
    from->pdConcentration = from->pdScanProfile = from->pdRadius = from->pdSavedConcentration = from->pdRhs =
        nullptr;
    from->bArraysAllocated = 0;
    bArraysAllocated = 0; // no grid yet: the next allocation lays the blocks out
}

void CLammIdeal::CLTakeOutputTable(CLammIdeal* from) {
    if (!from || from == this || pOutputTable || !from->pOutputTable) return;
    pOutputTable = from->pOutputTable;
    from->pOutputTable = nullptr;
    pOutputTable->Recheck();
}

void CLammIdeal::CLFreeWorkArrays() {
    FreeBlock(ppdStep); // ppdStep[0] is the core block of the first five vectors and the twelve
    pdConcentration = pdScanProfile = pdRadius = pdSavedConcentration = pdRhs = nullptr;
    FreeBlock(ppdMass);
    FreeBlock(ppdStaticParts);
    nStaticPartsSize = 0;
    FreeBlock(ppdSecondSignal);
    FreeBlock(ppdMovingFrame);
    FreeBlock(ppdConcDependent);
    for (auto& m : ppdComponentRows) {
        if (m) free_dmatrix(m, 1, nComponentRowsAllocated, 0, nAllocatedNodes);
        m = nullptr;
    }
    nComponentRowsAllocated = 0;
    bArraysAllocated = 0;
    nAllocatedNodes = 0;
    nWorkCapacity = 0;
}

bool CLammIdeal::CLResizeWorkArrays(int N) {
    if (!bArraysAllocated) return false;
    CLReleaseWorkArrays();
    nNodes = N;
    return CLAllocateWorkArrays();
}

int CLammIdeal::CLBuildOptimizedGrid(double x) {
    const double m = dMeniscus, b = dBottom;
    if (m != 0 && b != 0 && x != 0 && m < x && nNodes >= 50 && bClaverie && !bMovingHat) {
        const double g = (b - m) / (nNodes - 1);
        // count the nodes: uniform to x, then widening steps g sqrt((r - m)/(x - m) x / r) to the bottom
        int n = 1;
        double r = m;
        while (r <= x) {
            r += g;
            n++;
        }
        while (r < b) {
            r += g * std::sqrt((r - m) / (x - m) * x / r);
            n++;
        }
        CLReleaseWorkArrays();
        if (n < 50) {
            nNodes = 50;
            bOptimizedGrid = 0;
        } else {
            nNodes = n;
            bOptimizedGrid = 1;
            dOptimizedStart = x;
            dOptimizedSpacing = g;
        }
        CLAllocateWorkArrays();
    } else {
        CLResizeWorkArrays(nNodes);
    }
    return nNodes;
}

void CLammIdeal::CLPlaceGrid() {
    const int N = nNodes;
    const double m = dMeniscus, b = dBottom;
    double* r = pdRadius;
    bGridStretched = 0;
    if (pOutputTable) pOutputTable->Recheck(); // kept where the grid comes out the same
    if (N < 2) {
        if (N == 1) r[1] = m;
        return;
    }
    if (bMovingHat) {
        const double q = b / m;
        r[1] = m;
        r[N] = b;
        for (int i = 2; i <= N - 1; i++)
            r[i] = dSGridValue >= 0 ? m * std::pow(q, (i - 1.5) / (N - 1))
                                    : m * std::pow(q, (i - 0.5) / (N - 1));
    } else if (bClaverie && bOptimizedGrid) {
        const double x = dOptimizedStart, g = dOptimizedSpacing;
        r[1] = m;
        int i = 1;
        while (i < N - 1 && m + i * g <= x) {
            r[i + 1] = m + i * g;
            i++;
        }
        while (i < N - 1) {
            const double next = r[i] + g * std::sqrt((r[i] - m) / (x - m) * x / r[i]);
            if (next >= b) break;
            r[i + 1] = next;
            i++;
        }
        // the last node is the bottom; a count that ran short keeps the remaining nodes at the bottom's side
        if (i < N - 1) {
            const int last = i;
            for (int k = last + 1; k <= N; k++)
                r[k] = r[last] + (b - r[last]) * (k - last) / (N - last);
        }
        r[N] = b;
        bGridStretched = 1;
    } else if (bClaverie) {
        for (int i = 1; i <= N; i++)
            r[i] = m + (i - 1) * (b - m) / (N - 1);
    } else {
        for (int i = 1; i <= N; i++)
            r[i] = m + (i - 0.5) * (b - m) / N; // cell-centred
    }
}

bool CLammIdeal::CLAllocateCosoluteArrays() {
    const int Nc = nCosoluteGridPoints;
    if (ppdCosolute && nCosoluteAllocated != Nc) CLFreeCosoluteArrays();
    if (Nc < 2) return false;
    if (!ppdCosolute) {
        if (!AllocBlock(ppdCosolute, 22, Nc)) return false;
        if (bCosoluteFormula && !AllocBlock(ppdCosoluteFormula, 14, Nc)) {
            CLFreeCosoluteArrays();
            return false;
        }
    }
    const double m = dMeniscus, b = dBottom;
    for (int i = 1; i <= Nc; i++)
        ppdCosolute[1][i] = m + (i - 1) * (b - m) / (Nc - 1);
    nCosoluteAllocated = Nc;
    return true;
}

void CLammIdeal::CLFreeCosoluteArrays() {
    FreeBlock(ppdCosolute);
    FreeBlock(ppdCosoluteFormula);
    nCosoluteAllocated = 0;
}
