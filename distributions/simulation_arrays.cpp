/*
 * Owns the radial grid and the profile and work arrays that the solvers share, and holds the
 * boundary and signal corrections applied to profiles. AllocSimulationArrays sizes the arrays from
 * LammSolverState.nGridSizeInUse and then fills pdSimRadius through BuildSimulationGrid; the
 * optimized Claverie grid passes its parameters to that step in file-level variables, and the
 * bottom-graded grid reshapes an existing nonuniform one. Arrays are used from index 1. Freeing or
 * resizing replaces the blocks, so pointers kept elsewhere become invalid.
 */
#include "distributions/simulation_arrays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/roots.h"

int iNextScan = 0;
double dNextScanTime = 0;
int iCurrentSpecies = 1;
int iCurrentGridPoint = 1;
float fCurrentM = 0;

char bShowSimulationProgress = 0;
char bBackDiffusionShutOff = 0;

double* pdRecordedProfile = nullptr;
double* pdSimProfile = nullptr;
double* pdSimRadius = nullptr;
double* ppdSimWork[kSimWorkArrays] = {};
double* ppdSimWorkBlock[4] = {};
double* ppdMovingFrameWork[17] = {};
double* pdMovingFrameAlias[3] = {};
double* ppdHeteroWork[34] = {};
double* ppdSelfAssociationWork[17] = {};
CCurve* pMovingFrameCurve = nullptr;
CVector* pMovingFrameX = nullptr;
CVector* pMovingFrameY = nullptr;

namespace {

// The size the blocks were made for is kept separately, since LammSolverState.nGridSizeInUse may
// change while they exist.
bool bAllocated = false;
int nAllocatedSize = 0;
bool bGridNonuniform = false;
// The optimized Claverie grid while BuildOptimizedClaverieGrid allocates.
bool bOptimizedGridPending = false;
// Cut radius and uniform step for the pending grid, handed over this way because
// AllocSimulationArrays takes no arguments.
double dOptimizedCut = 0, dOptimizedStep = 0;

// The blocks themselves (each carved into its arrays).
std::vector<double*> vBlocks;

// Makes zeroed room for nArrays arrays of n + 1 values, index 0 being spare for counting from 1. A
// failed allocation is pushed as null too, which std::free accepts.
double* NewBlock(int nArrays, int n) {
    double* p = static_cast<double*>(std::calloc(std::size_t(nArrays) * std::size_t(n + 1), sizeof(double)));
    vBlocks.push_back(p);
    return p;
}

// Array i starts at i (n + 1): with n = 100 the third one starts at element 202. A null block
// gives null pointers, which the AllSet test in AllocSimulationArrays then catches.
void Carve(double* block, double** arrays, int nArrays, int n) {
    for (int i = 0; i < nArrays; ++i)
        arrays[i] = block ? block + std::size_t(i) * std::size_t(n + 1) : nullptr;
}

bool SelfAssociationModelOn() {
    return bModelMonomerDimer || bModelMonomerTrimer || bModelMonomerDimerTetramer ||
           bModelMonomerTetramerOctamer || bModelNonidealSingle || bModelNonidealCofS;
}

template <size_t N> bool AllSet(double* const (&a)[N]) {
    return std::all_of(std::begin(a), std::end(a), [](const double* p) { return p != nullptr; });
}

// The optimized grid: uniform steps h from m to the first radius beyond rCut, then steps growing as
// h sqrt((rCut/x)(x - m)/(rCut - m)) while they stay below b and the index below nMax - 1; the last point is
// b. Writes r[1..] when r is given; returns the number of points.
int OptimizedGridWalk(double m, double b, double rCut, double h, int nMax, double* r) {
    // Without r this only counts. Repeating the walk with nMax set to that count gives the same
    // points, which lets the caller allocate between the two passes.
    int i = 1;
    double x = m;
    if (r) r[1] = m;
    while (x <= rCut && i < nMax - 1 && x + h < b) {
        ++i;
        // Computed from the index rather than by adding h, so rounding does not build up along the
        // uniform part.
        x = m + (i - 1) * h;
        if (r) r[i] = x;
    }
    while (i < nMax - 1) {
        // The root is 1 at rCut, so the steps join on smoothly. With m = 6, rCut = 6.1 and h =
        // 0.01, the step at x = 6.4 is 0.01 sqrt(0.953 * 4), about 0.0195.
        const double step = h * std::sqrt((rCut / x) * ((x - m) / (rCut - m)));
        if (!(x + step < b)) break;
        ++i;
        x += step;
        if (r) r[i] = x;
    }
    // Both loops stop at index nMax - 1 at the latest, which leaves room for the bottom point. The
    // last interval takes whatever remains and may be shorter or longer than its neighbour.
    ++i;
    if (r) r[i] = b;
    return i;
}

// Geometric grading towards the bottom (BuildBottomGradedGrid).
double dGradeStart = 0, dGradeStep = 0, dGradeBottom = 0;
// zbrent takes a plain function of one variable, so the other quantities are set here before the
// call.
int nGradeSteps = 0;
// Distance left to the bottom after nGradeSteps steps, each g times the one before. From 7.0 with
// step 0.01, two steps at g = 0.5 end at 7.0075; a positive result means the grid falls short.
double BottomGridResidual(double g) {
    double x = dGradeStart, step = dGradeStep;
    for (int j = 1; j <= nGradeSteps; ++j) {
        step *= g;
        x += step;
    }
    return dGradeBottom - x;
}

} // namespace

bool SimulationArraysExist() {
    return bAllocated;
}
int SimulationArraysSize() {
    return bAllocated ? nAllocatedSize : 0;
}
bool SimulationGridNonuniform() {
    return bGridNonuniform;
}

// Returns 1 with arrays and grid ready, 0 otherwise. Existing arrays are kept at their size and
// only the grid is rebuilt. A model flag switched on since then finds its arrays null, and
// everything is freed; free the arrays before changing the model.
int AllocSimulationArrays() {
    const int n = LammSolverState.nGridSizeInUse;
    if (!bAllocated) {
        if (n < 2) return 0;
        pdRecordedProfile = NewBlock(1, n);
        pdSimProfile = NewBlock(1, n);
        pdSimRadius = NewBlock(1, n);
        for (auto& p : ppdSimWork)
            p = NewBlock(1, n);
        Carve(NewBlock(4, n), ppdSimWorkBlock, 4, n);
        if (bMovingHatAlgorithm) {
            Carve(NewBlock(17, n), ppdMovingFrameWork, 17, n);
            // Aliases of the first three work arrays, not memory of their own, so they are cleared
            // but not freed separately.
            for (int i = 0; i < 3; ++i)
                pdMovingFrameAlias[i] = ppdSimWork[i];
        } else {
            Carve(nullptr, ppdMovingFrameWork, 17, n);
            std::fill(std::begin(pdMovingFrameAlias), std::end(pdMovingFrameAlias), nullptr);
        }
        if (bModel267) Carve(NewBlock(34, n), ppdHeteroWork, 34, n);
        if (SelfAssociationModelOn()) Carve(NewBlock(17, n), ppdSelfAssociationWork, 17, n);
        nAllocatedSize = n;
        bAllocated = true;
    }
    bool ok =
        pdRecordedProfile && pdSimProfile && pdSimRadius && AllSet(ppdSimWork) && AllSet(ppdSimWorkBlock);
    if (bMovingHatAlgorithm) ok = ok && AllSet(ppdMovingFrameWork);
    if (bModel267) ok = ok && AllSet(ppdHeteroWork);
    if (SelfAssociationModelOn()) ok = ok && AllSet(ppdSelfAssociationWork);
    if (!ok) {
        // A partial allocation is given back as a whole, so bAllocated does not stay set with
        // arrays missing.
        FreeSimulationArrays();
        return 0;
    }
    BuildSimulationGrid();
    if (LammSolverState.bShowTotalAmount && bMovingHatAlgorithm && !pMovingFrameCurve) {
        pMovingFrameX = new CVector(nAllocatedSize);
        pMovingFrameY = new CVector(nAllocatedSize);
        pMovingFrameCurve = new CCurve(pMovingFrameX, pMovingFrameY);
    }
    return 1;
}

// Does nothing when no arrays exist, not even storing n. Otherwise the old contents are lost and
// the new arrays start at zero.
int ResizeSimulationArrays(int n) {
    if (!bAllocated) return 0;
    FreeSimulationArrays();
    LammSolverState.nGridSizeInUse = n;
    return AllocSimulationArrays();
}

void FreeSimulationArrays() {
    // The blocks are freed through this list because most of the carved pointers lie inside a
    // block and cannot be freed themselves.
    for (double* p : vBlocks)
        std::free(p);
    vBlocks.clear();
    pdRecordedProfile = pdSimProfile = pdSimRadius = nullptr;
    std::fill(std::begin(ppdSimWork), std::end(ppdSimWork), nullptr);
    std::fill(std::begin(ppdSimWorkBlock), std::end(ppdSimWorkBlock), nullptr);
    std::fill(std::begin(ppdMovingFrameWork), std::end(ppdMovingFrameWork), nullptr);
    std::fill(std::begin(pdMovingFrameAlias), std::end(pdMovingFrameAlias), nullptr);
    std::fill(std::begin(ppdHeteroWork), std::end(ppdHeteroWork), nullptr);
    std::fill(std::begin(ppdSelfAssociationWork), std::end(ppdSelfAssociationWork), nullptr);
    delete pMovingFrameCurve;
    delete pMovingFrameX;
    delete pMovingFrameY;
    pMovingFrameCurve = nullptr;
    pMovingFrameX = pMovingFrameY = nullptr;
    bAllocated = false;
    nAllocatedSize = 0;
}

void BuildSimulationGrid() {
    if (!bAllocated || bDlsData) return;
    // Cleared before the cell limits are tested, so a call without a valid cell also marks the old
    // radii as uniform.
    bGridNonuniform = false;
    const double m = fMeniscus, b = fBottom;
    const int n = nAllocatedSize;
    double* r = pdSimRadius;
    if (!(m > 0) || !(b > m)) return; // no cell yet: the radii stay as they are
    if (bMovingHatAlgorithm) {
        const double q = std::pow(b / m, 1.0 / (n - 1));
        r[1] = m;
        // Radii grow by the factor q, with a half step at one end and one and a half at the other.
        // For n = 101 the powers of q are 0, 0.5, 1.5, ..., 98.5, 100 when dSGrid >= 0, and 0,
        // 1.5, 2.5, ..., 99.5, 100 otherwise.
        r[2] = m * std::pow(b / m, (dSGrid >= 0 ? 0.5 : 1.5) / (n - 1));
        for (int i = 3; i <= n - 1; ++i)
            r[i] = r[i - 1] * q;
        r[n] = b;
    } else if (bClaverieAlgorithm && bOptimizedGridPending) {
        OptimizedGridWalk(m, b, dOptimizedCut, dOptimizedStep, n, r);
        bGridNonuniform = true;
    } else if (bClaverieAlgorithm) {
        for (int i = 1; i <= n; ++i)
            r[i] = m + (i - 1) * (b - m) / (n - 1);
        // Set outright so that rounding cannot leave the last point beside the bottom.
        r[n] = b;
    } else {
        // Here the points are the centres of n equal cells and touch neither end: m = 6, b = 7, n
        // = 100 gives 6.005 to 6.995.
        for (int i = 1; i <= n; ++i)
            r[i] = m + (i - 0.5) * (b - m) / n;
    }
}

// Returns the number of grid points and leaves it in nGridSizeInUse. If the limits, the cut, the
// size or the algorithm do not suit, the ordinary grid of n points is rebuilt.
int BuildOptimizedClaverieGrid(float rCut) {
    const int n = LammSolverState.nGridSizeInUse;
    const double m = fMeniscus, b = fBottom;
    if (m == 0 || b == 0 || rCut <= m || n < 50 || bMovingHatAlgorithm || !bClaverieAlgorithm) {
        ResizeSimulationArrays(n);
        return n;
    }
    // The spacing of the uniform grid with n points; since the steps widen beyond the cut, fewer
    // points are usually needed.
    const double h = (b - m) / (n - 1);
    const int nMax = std::max(2, std::min(n, nGridUpperLimit));
    int nNew = OptimizedGridWalk(m, b, rCut, h, nMax, nullptr);
    FreeSimulationArrays();
    if (nNew < 50) {
        // Below 50 points the optimized grid is dropped for a uniform one of 50, as the pending
        // flag is still off.
        LammSolverState.nGridSizeInUse = 50;
        AllocSimulationArrays();
        return 50;
    }
    LammSolverState.nGridSizeInUse = nNew;
    bOptimizedGridPending = true;
    dOptimizedCut = rCut;
    dOptimizedStep = h;
    AllocSimulationArrays();
    // The flag covers this one allocation only; a later BuildSimulationGrid call gives the uniform
    // grid.
    bOptimizedGridPending = false;
    return nNew;
}

int BuildBottomGradedGrid(double sigma) {
    if (!bAllocated || bBackDiffusionShutOff || !bGridNonuniform) return 0;
    const double m = fMeniscus, b = fBottom;
    const int n = nAllocatedSize;
    double* r = pdSimRadius;
    const double rFloor = m + 0.1 * (b - m);
    // Solves sigma (b^2 - r^2) = 10 for r: with b = 7.2 and sigma = 20, r^2 = 51.84 - 0.5 and rc
    // is about 7.165. The negated test below also catches a NaN from the root of a negative
    // number.
    double rc = sigma > 10 ? b * std::sqrt(1.0 - 10.0 / (sigma * b * b)) : rFloor;
    if (!(rc >= rFloor)) rc = rFloor;
    int k = 0;
    for (int i = 2; i <= n - 1; ++i) {
        // Stretches distances from the meniscus by a tenth, saving points for the bottom. r[1] is
        // the meniscus and needs no change, so the step taken from r[k - 1] is a stretched one
        // too.
        r[i] = m + 1.1 * (r[i] - m);
        if (r[i] > rc) {
            k = i;
            break;
        }
    }
    // No point beyond the cut before the last one, or the stretch passed the bottom: keep what lies inside.
    if (k == 0 || r[k] >= b) {
        // The points were changed in place, so the grid has to be rebuilt; this also clears
        // bGridNonuniform.
        BuildSimulationGrid();
        return 0;
    }
    dGradeStart = r[k];
    dGradeStep = r[k] - r[k - 1];
    dGradeBottom = b;
    nGradeSteps = n - k;
    // At g = 0 the residual is b - r[k], which the test above keeps positive; g = 10 must
    // overshoot the bottom to bracket the root.
    const double g = zbrent(BottomGridResidual, 0.0, 10.0, 1e-6);
    double step = dGradeStep;
    for (int i = k + 1; i <= n; ++i) {
        step *= g;
        r[i] = r[i - 1] + step;
    }
    // Takes up the small remainder left by the root finder's tolerance.
    r[n] = b;
    bGridNonuniform = true;
    return 1;
}

// Estimates the sedimentation equilibrium concentration at the right fitting limit relative to a
// uniform loading, and returns 1 when it is below dBackDiffusionLevel. Speed and temperature come
// from the last scan in scan order.
char CanShutOffBackDiffusion(double s, double D) {
    if (!bShutOffBackDiffusion || !(s > 0) || !(D > 0) || nScans < 1) return 0;
    const ScanHeader& h = pScanHeaders[pnScanOrder ? pnScanOrder[nScans] : nScans];
    const double T = double(h.fTemperature) + 273.15;
    const double omega = double(h.fRotorSpeed) * 2.0 * M_PI / 60.0;
    // s is scaled by 1e-13 and the gas constant is in erg, so D must be in cm^2/s. k is omega^2 /
    // (2 R T), which makes the product Mb k the exponent per squared radius.
    const double Mb = T * s * 1e-13 * 8.31451 * 1e7 / D;
    const double k = omega * omega / (T * 1.6628944e8);
    // So steep a gradient counts as shut off without evaluating the exponentials, which could
    // overflow.
    if (Mb * k > 100) return 1;
    const double m = fMeniscus, b = fBottom, rR = fFitRightLim;
    // A is the integral of r exp(Mb k (r^2 - rR^2)) from m to b and B that of r alone; with mass
    // conserved, B / A is the concentration at rR for unit loading.
    const double A =
        (std::exp((b * b - rR * rR) * Mb * k) - std::exp((m * m - rR * rR) * Mb * k)) / (2 * k * Mb);
    const double B = (b * b - m * m) / 2;
    return (A > 0 && B / A < dBackDiffusionLevel) ? 1 : 0;
}

// The fit is evaluated for |x|, and negative arguments use erfc(-x) = 2 - erfc(x). The terms are
// double, so the long double result carries no extra precision.
long double ComplementaryErrorFunction(float x) {
    const double z = std::fabs(double(x));
    const double t = 1.0 / (1.0 + 0.5 * z);
    const long double ans =
        t *
        std::exp(-z * z - 1.26551223 +
                 t * (1.00002368 +
                      t * (0.37409196 +
                           t * (0.09678418 +
                                t * (-0.18628806 +
                                     t * (0.27886807 +
                                          t * (-1.13520398 +
                                               t * (1.48851587 + t * (-0.82215223 + t * 0.17087277)))))))));
    return x >= 0 ? ans : 2.0L - ans;
}

void FaxenBoundary(float amplitude, double t, const float* r, float* out, int n, float w2s, float D,
                   float meniscus) {
    if (!(t > 0)) {
        // No time has passed: the loading concentration stands everywhere inside the cell.
        for (int i = 1; i <= n; ++i)
            out[i] = r[i] > meniscus ? amplitude : 0.0f;
    } else {
        // Needs w2s and D above zero. The boundary midpoint lies at meniscus * exp(w2s t) and the
        // plateau is diluted by exp(-f): for w2s t = 0.05 and a meniscus of 6 that is radius 6.308
        // and 0.905 of the amplitude.
        const double f = 2.0 * double(w2s) * t;
        const double eps = 2.0 * double(D) / (double(w2s) * double(meniscus) * double(meniscus));
        for (int i = 1; i <= n; ++i) {
            const double arg =
                (f - 2.0 * std::log(double(r[i]) / double(meniscus))) / (2.0 * std::sqrt(eps * f));
            out[i] = float(double(amplitude) / 2.0 * std::exp(-f) *
                           double(ComplementaryErrorFunction(float(arg))));
        }
    }
    if (bAbsorbanceData && !bIntensityData && bSimulateRadialResolution)
        ConvolveAbsorbanceRadially(n, fConvolutionRange, r, out);
}

void ConvolveSignalRadially(int n, const float* r, float* y) {
    const double w = FluorescenceCorrections.fConvolutionWidth;
    if (n < 2 || !(w > 0)) return;
    const double reach = FluorescenceCorrections.fConvolutionCutoff * w;
    const double m = fMeniscus, b = fBottom;
    const double spacing = (double(r[n]) - double(r[1])) / (n - 1);
    std::vector<double> result(std::size_t(n) + 1);
    // Beyond the array the radii go on at the mean spacing, so points near the ends still get a
    // full set of weights.
    auto radius = [&](int j) {
        if (j < 1) return double(r[1]) - (1 - j) * spacing;
        if (j > n) return double(r[n]) + (j - n) * spacing;
        return double(r[j]);
    };
    for (int i = 1; i <= n; ++i) {
        const double ri = r[i];
        double num = y[i], den = 1.0;
        for (int dir = -1; dir <= 1; dir += 2) {
            for (int j = i + dir;; j += dir) {
                const double rj = radius(j);
                const double d = rj - ri;
                const double weight = std::exp(-d * d / (w * w));
                den += weight;
                // Positions outside the array or the cell add to the weight sum but no signal, so
                // the result falls off towards the ends instead of being renormalized.
                if (j >= 1 && j <= n && rj >= m && rj <= b) num += weight * y[j];
                if (std::fabs(d) > reach) break; // the first point beyond the reach still counts
                // Without a positive spacing the radii beyond the array would not move on and the
                // loop might not end.
                if (spacing <= 0) break;
            }
        }
        result[std::size_t(i)] = num / den;
    }
    for (int i = 1; i <= n; ++i)
        y[i] = float(result[std::size_t(i)]);
}

void ApplyBottomShadow(int n, const float* r, float* y) {
    const double R = FluorescenceCorrections.fConeRadius;
    if (!(R > 0)) return;
    const double b = fBottom;
    for (int i = 1; i <= n; ++i) {
        const double d = b - double(r[i]);
        // Points farther than R above the bottom are unchanged. The factor is 1 at d = R, so it
        // sets in without a jump, and 0.5 at d = 0; from d = -R on it stays 0, which also keeps
        // acos within its domain.
        if (d > R) continue;
        double factor = 0;
        if (d > -R) {
            const double theta = std::acos(d / R);
            factor = 1.0 - (2 * R * R * theta - R * std::sin(theta) * d) / (2 * M_PI * R * R);
        }
        y[i] = float(y[i] * factor);
    }
}

// Averages transmitted light, not absorbance, over a window of the given width: absorbances 0 and
// 2 give a mean transmission of 0.505 and so about 0.297, not 1. Radii must ascend, as each search
// stops at the first point outside the window.
void ConvolveAbsorbanceRadially(int n, float width, const float* r, float* a) {
    if (n < 1) return;
    std::vector<float> result(std::size_t(n) + 1);
    const double half = double(width) / 2;
    for (int i = 1; i <= n; ++i) {
        double sum = 0;
        int count = 0;
        for (int j = i; j >= 1 && double(r[j]) >= double(r[i]) - half; --j) {
            sum += std::pow(10.0, -double(a[j]));
            ++count;
        }
        for (int j = i + 1; j <= n && double(r[j]) <= double(r[i]) + half; ++j) {
            sum += std::pow(10.0, -double(a[j]));
            ++count;
        }
        const double mean = count > 0 ? sum / count : 0;
        // If every transmission in the window underflows to zero, the result is 0 rather than the
        // infinity the logarithm would give.
        result[std::size_t(i)] = mean > 0 ? float(-std::log10(mean)) : 0.0f;
    }
    for (int i = 1; i <= n; ++i)
        a[i] = result[std::size_t(i)];
}
