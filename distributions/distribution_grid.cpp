/*
 * Builds the grid on which a size distribution is computed and keeps the distribution's arrays,
 * its prior probability and later changes of its axis. SetupDistributionGrid frees the old arrays,
 * fills the grid as the model flags and the data call for, puts the prior on it and then allocates
 * the kernel and the normal equations to match. LoadDistributionFromFile takes grid and values
 * from a file instead; the Transform and Divide functions rework the values in place. The arrays
 * run from 1 and are freed by the sizes in gPoints, gShapePoints and gFf0Values, so these counts
 * must change together with the arrays. Model flags and grid limits come in as globals and have to
 * be set before a grid is built.
 */
#include "distributions/distribution_grid.h"
#include "distributions/prior_knowledge.h" // TwoPointDeltaPeak

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/cell_limits.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/conti_nonid.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/interpolation.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/roots.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dialogs.h"

// The second axis of the grid, whose content depends on the model: molar mass, log10 of D for
// light scattering, a copy of the s axis where no mass is computed, and 0 for an s distribution
// read from file.
float* pfMolarMassGrid = nullptr;
// The abscissa of the prior, copied from the s or the mass axis by SetupPriorProbability; peaks
// and curves are read against it.
double* pdPriorWork = nullptr;
// The two-dimensional arrays are flat: value k of the s grid at f/f0 value f sits at (f - 1) * n +
// k, so s runs fastest. With n = 100, f = 2 and k = 5 this is element 105.
float* pfSizeShapeM = nullptr;
float* pfSizeShapeD = nullptr;
float* pfSizeShapeRh = nullptr;
float* pfFrictionalRatioValues = nullptr;

// The spacing of a light-scattering grid; SetLightScatteringGridSpacing sets exactly one of the
// three.
char bDlsGridLogRh = 1;
char bDlsGridLogD = 0;
char bDlsGridLinearD = 0;

std::string szPriorFileName;
// Used from index 1. A position or amplitude of 0 or a width of -1 leaves a peak out; a width of 0
// makes it a single spike shared by two grid points.
TPriorPeak PriorPeaks[kPriorPeaks + 1];
TPriorPeak Ff0PriorPeaks[kPriorPeaks + 1];
char bPriorFromCurve = 0;
int nPriorCurvePoints = 0;
double* pdPriorCurveX = nullptr;
double* pdPriorCurveY = nullptr;

char bDistributionIsRh = 0;
char bDistributionIsS20w = 0;
char bDistributionTransformed = 0;
char bSizeShapeGridChanged = 0;
char bNormalizeLoadedDistribution = 0;
// Written only when LoadDistributionFromFile normalizes. An area of 0 or less leaves the scale at
// its earlier value and the distribution undivided.
float fDistributionSum = 0, fDistributionArea = 0, fDistributionScale = 1;
std::string sDistributionXTitle;
DistributionGridHooks DistributionGridServices;

namespace {

// Sizes the arrays were allocated with.
int gPoints = 0;      // the one-dimensional arrays
// Can exceed the number of points filled, as it is the larger of nSizeShapePoints and the product
// of the two grid lengths.
int gShapePoints = 0; // the two-dimensional per-point arrays
int gFf0Values = 0;   // f/f0 values and prior

// The settings of the last grid, for SizeShapeGridChanged: the grid, and the solvent its kernels' D values
// were computed in (a Run after a new vbar, density, viscosity or temperature needs new kernels).
struct LastGrid {
    // The -1 differs from any resolution SetupDistributionGrid accepts, so a two-dimensional model
    // counts as changed until a first grid has been set up.
    float fResolution = -1;
    int nShapePoints = -1;
    float fFf0Count = -1, fMin = 0, fMax = 0, fFf0Min = 0, fFf0Max = 0;
    float fVbar = 0, fDensity = 0, fViscosity = 0, fTemperatureK = 0;
} gLast;

// The split of a width-0 prior peak: its two grid values, density and position.

const char* const kTooFewPoints = "grid needs at least 2 points";

// Allocates without freeing, so the caller must have called FreeGridArrays first. Apart from the
// prior, the values are not set here; the caller fills them.
void AllocateGridArrays(int n) {
    pDistribution[0] = vector(1, n);
    pDistribution[1] = vector(1, n);
    pDistribution[2] = vector(1, n);
    pfMolarMassGrid = vector(1, n);
    pdPriorProbability = dvector(1, n);
    // A flat prior, which stays in force when no prior is used and for light-scattering data,
    // where SetupPriorProbability is not called.
    for (int j = 1; j <= n; ++j)
        pdPriorProbability[j] = 0.01;
    pdPriorWork = dvector(1, n);
    gPoints = n;
    nDistributionPoints = n;
}

// Frees by gPoints, the size at allocation, not by the current resolution, which may have changed
// since. The pointers are cleared, so a second call does nothing.
void FreeGridArrays() {
    if (gPoints > 0) {
        for (float*& p : pDistribution) {
            if (p) free_vector(p, 1, gPoints);
            p = nullptr;
        }
        if (pfMolarMassGrid) free_vector(pfMolarMassGrid, 1, gPoints);
        if (pdPriorProbability) free_dvector(pdPriorProbability, 1, gPoints);
        if (pdPriorWork) free_dvector(pdPriorWork, 1, gPoints);
    }
    pfMolarMassGrid = nullptr;
    pdPriorProbability = nullptr;
    pdPriorWork = nullptr;
    gPoints = 0;
}

// The six per-point arrays go by gShapePoints, the f/f0 values and their prior by gFf0Values; each
// count is cleared only after the arrays that need it are freed.
void FreeSizeShapeArrays() {
    for (float** pp : {&pfSizeShapeC, &pfSizeShapeM, &pfSizeShapeS, &pfSizeShapeFf0, &pfSizeShapeD, &pfSizeShapeRh}) {
        if (*pp) free_vector(*pp, 1, gShapePoints);
        *pp = nullptr;
    }
    gShapePoints = 0;
    if (pfFrictionalRatioValues) free_vector(pfFrictionalRatioValues, 1, gFf0Values);
    if (pfFf0Prior) free_vector(pfFf0Prior, 1, gFf0Values);
    pfFrictionalRatioValues = nullptr;
    pfFf0Prior = nullptr;
    gFf0Values = 0;
}

// These models solve for pairs of s and f/f0: they need the size-and-shape arrays, and their
// number of unknowns is nSizeShapePoints instead of the length of the s grid.
bool TwoDimensionalModel() {
    return bModelCofSff0 || bModelCofSff0Discrete;
}

// The models of an s grid (or velocity grid) rather than a molar-mass grid.
bool SGridModel() {
    return bModelLsgStar || bModelLsgStarDiscrete || bModelHybridCsLsg || bModelElectrophoresisCofV || bModelCofS ||
           bModelConformationalChange || bModelCofSff0 || bModelCofSff0Discrete || bModelFixedFf0FloatVbar ||
           bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0Discrete || bModelBimodalFf0 ||
           bModelCofSDiscrete || bBufferMismatch || bModelCofSDiscrete2 || bModelCofSWithMsTable ||
           bModelInvariantD || bModel521 || bModelNonidealCofS || bVanHoldeWeischet;
}

// The s-grid models of a distribution read from file: the first column is the grid.
bool FileSGridModel() {
    return bModelCofS || bModelElectrophoresisCofV || bModelConformationalChange || bModelFixedFf0FloatVbar ||
           bModelScalingLaw || bModelWormlikeChain || bModelBimodalFf0Discrete || bModelBimodalFf0 ||
           bModelCofSDiscrete || bBufferMismatch || bModelCofSWithMsTable || bModelCofSDiscrete2 ||
           bModelInvariantD || bModelNonidealCofS || bModel521;
}

// y[1..n] linear from y1 to yn, ends exact.
void Linear(float* y, int n, double y1, double yn) {
    // Needs n of at least 2, since the step divides by n - 1; SetupDistributionGrid turns smaller
    // grids away before it comes here.
    for (int j = 1; j <= n; ++j)
        y[j] = float(y1 + (j - 1) * (yn - y1) / (n - 1));
    y[n] = float(yn);
}

// Both arrays describe the same points in log10: pDistribution[0] the Stokes radius,
// pfMolarMassGrid the diffusion coefficient. One is laid out evenly and the other computed from it
// point by point. For bModelDlsID the limits are D values scaled by 1e-7, otherwise radii in nm.
void LightScatteringGrid(int n) {
    // The temperature of the first loaded light-scattering data set goes before the general
    // setting, which is in kelvin and is converted to Celsius here.
    const float T = (pDlsHeaders && nScans > 0) ? pDlsHeaders[1].fTemperature : fTemperatureK - 273.15f;
    float* x = pDistribution[0];
    float* y = pfMolarMassGrid;
    // By the Stokes-Einstein relation D times radius is constant at a given temperature and
    // solvent, so the same function turns a radius into D and D into a radius. The lambda is used
    // in both directions below.
    auto logD = [T](double logR) { return std::log10(DFromStokesRadius(float(std::pow(10.0, logR)), T)); };
    if (bModelDlsID) {
        if (bDlsGridLogRh) {
            // The smallest D belongs to the largest radius, so the radius in x falls from the
            // first point to the last.
            Linear(x, n, std::log10(DFromStokesRadius(fGridMin * 1e-7f, T)),
                   std::log10(DFromStokesRadius(fGridMax * 1e-7f, T)));
            for (int j = 1; j <= n; ++j)
                y[j] = float(logD(x[j]));
            return;
        }
        if (bDlsGridLinearD) {
            // Even steps in D itself; the logarithm is taken afterwards. Limits 1 and 3 with n = 3
            // give D of 1e-7, 2e-7 and 3e-7, stored as -7, -6.70 and -6.52.
            Linear(y, n, fGridMin * 1e-7, fGridMax * 1e-7);
            for (int j = 1; j <= n; ++j)
                y[j] = float(std::log10(y[j]));
        } else {
            Linear(y, n, std::log10(fGridMin * 1e-7), std::log10(fGridMax * 1e-7));
        }
        for (int j = 1; j <= n; ++j)
            x[j] = float(logD(y[j]));
        return;
    }
    if (bDlsGridLogD || bDlsGridLinearD) {
        // The limits are radii here, so d1, from the smaller radius, is the larger D. D falls
        // along the grid while the radius in x still rises.
        const double d1 = DFromStokesRadius(fGridMin * 1e-9f, T), dn = DFromStokesRadius(fGridMax * 1e-9f, T);
        if (bDlsGridLogD) {
            Linear(y, n, std::log10(d1), std::log10(dn));
        } else {
            Linear(y, n, d1, dn);
            for (int j = 1; j <= n; ++j)
                y[j] = float(std::log10(y[j]));
        }
        for (int j = 1; j <= n; ++j)
            x[j] = float(logD(y[j]));
        return;
    }
    // Limits of 1 and 100 nm with n = 3 give x = -9, -8 and -7, the logarithms of the radius in
    // metres.
    Linear(x, n, std::log10(fGridMin * 1e-9), std::log10(fGridMax * 1e-9));
    for (int j = 1; j <= n; ++j)
        y[j] = float(logD(x[j]));
}

// Even steps in M^(2/3), the power with which s of compact particles of equal shape grows, so the
// points lie about evenly in s. From 1000 to 27000 with n = 3, u runs 100, 500, 900 and the middle
// mass is 500^1.5, about 11180.
void MolarMassGrid(int n) {
    const double u1 = std::pow(double(fGridMin), 0.66666666), un = std::pow(double(fGridMax), 0.66666666);
    for (int j = 1; j <= n; ++j) {
        const double u = u1 + (j - 1) * (un - u1) / (n - 1);
        pfMolarMassGrid[j] = float(std::pow(u, 1.5));
        pDistribution[0][j] = pDistribution[1][j] = pDistribution[2][j] = 0;
    }
    // The ends are set again because the two powers do not give the limits back exactly.
    pfMolarMassGrid[1] = fGridMin;
    pfMolarMassGrid[n] = fGridMax;
}

// The s grid: from the "sdist" file, or linear or logarithmic (then written to "sdist"). False when the file
// is missing or empty.
bool SGrid(int& n) {
    if (bSGridFromFile) {
        SetModelValue(bLogGrid, 0); // flag 4, and the store's flag of M or D 4
        int count = 0;
        float* v = LoadDistributionVector(&count);
        if (!v || count < 1) {
            FailRun("the grid file \"sdist\" holds no grid");
            return false;
        }
        // A single value cannot make a grid: the range and the steps need two different ends.
        if (count < 2) {
            free_vector(v, 1, count);
            MessageBox(nullptr, kTooFewPoints, "ERROR");
            FailRun(kTooFewPoints);
            return false;
        }
        // The arrays were allocated for the resolution setting and must take the length of the
        // file. FreeGridArrays alone is called, so that the size-and-shape arrays stay. As n is a
        // reference, the caller goes on with the new length.
        FreeGridArrays();
        n = count;
        AllocateGridArrays(n);
        for (int j = 1; j <= n; ++j)
            pDistribution[0][j] = v[j];
        free_vector(v, 1, count);
        // The settings follow the file, so that resolution and limits describe the grid in use.
        SetModelValue(fGridResolution, float(n));
        SetModelValue(fGridMin, pDistribution[0][1]);
        SetModelValue(fGridMax, pDistribution[0][n]);
    } else {
        float* x = pDistribution[0];
        if (bLogGrid) {
            double low = fGridMin;
            // A logarithmic grid cannot start at 0 and starts at 0.01 instead; the setting
            // fGridMin keeps its 0. From 0 to 100 with n = 5 the points are 0.01, 0.1, 1, 10 and
            // 100.
            if (fGridMin == 0 && fGridMax > 0) low = 0.01;
            if (low > 0 && fGridMax > 0) {
                const double l1 = std::log(low), ln = std::log(double(fGridMax));
                for (int j = 1; j <= n; ++j)
                    x[j] = float(std::exp(l1 + (j - 1) * (ln - l1) / (n - 1)));
            } else {
                // A negative limit, as for flotation, has no logarithm. Clearing the flag sends
                // the grid into the linear branch below, which is why that branch tests the flag
                // again and is not an else.
                SetModelValue(bLogGrid, 0);
            }
        }
        if (!bLogGrid) {
            x[1] = fGridMin;
            for (int j = 2; j <= n; ++j)
                x[j] = float(fGridMin + double(j - 1) * (fGridMax - fGridMin) / (n - 1));
        }
        SaveDistributionVector(x, n);
    }
    // Without a usable s-to-mass relation, as for electrophoresis or a vbar of 0, the second axis
    // repeats x.
    const bool bMassIsX = bModelElectrophoresisLsg || bModelElectrophoresisCofV || bModelZoneLsg || fVbar == 0;
    for (int j = 1; j <= n; ++j) {
        pDistribution[1][j] = pDistribution[2][j] = 0;
        const float x = pDistribution[0][j];
        if (bMassIsX)
            pfMolarMassGrid[j] = x;
        else
            pfMolarMassGrid[j] = float(CalculateM(fVbarRho <= 1 ? std::fabs(x) : x));
    }
    return true;
}

// Lays the s grid out once for each f/f0 value, then derives the other quantities in a second
// pass. It reads pDistribution[0], so SGrid has to run first.
void SizeShapeGrid(int n) {
    const float T = fTemperatureK - 273.15f;
    int p = 0;
    for (int f = 1; f <= gFf0Values && float(f) <= fFf0Count; ++f) {
        // With limits 1 and 2 and a count of 11, the step is 0.1 and f = 3 gives 1.2.
        const float ff = float(fFf0Min + double(f - 1) * (fFf0Max - fFf0Min) / (fFf0Count - 1));
        pfFrictionalRatioValues[f] = ff;
        // The test on p keeps the writes inside the arrays, which were sized before SGrid could
        // take another n from the file.
        for (int k = 1; k <= n && p < gShapePoints; ++k) {
            p = (f - 1) * n + k;
            pfSizeShapeS[p] = pDistribution[0][k];
            pfSizeShapeFf0[p] = ff;
        }
    }
    // The order matters: M comes from s and f/f0, D from M and s, and the radius from D, again by
    // the Stokes-Einstein relation, in nm.
    for (int q = 1; q <= p; ++q) {
        pfSizeShapeM[q] = float(CalculateMff02(pfSizeShapeS[q], pfSizeShapeFf0[q]));
        pfSizeShapeD[q] = DFromMS(pfSizeShapeM[q], pfSizeShapeS[q], T);
        pfSizeShapeRh[q] = float(DFromStokesRadius(pfSizeShapeD[q], T) * 1e9);
    }
}

// The s-range questions of the ls-g*(s) models; false when the user declines. Scans taken at rising speed steps
// (as the load classified them) have no single speed to judge the range by: no question.
bool SRangeAccepted(int n) {
    if (!(bModelLsgStar || bModelHybridCsLsg) || bRisingSpeedSteps || nScans < 1 || !pnScanOrder) return true;
    const ScanHeader& last = pScanHeaders[pnScanOrder[nScans]];
    const ScanHeader& first = pScanHeaders[pnScanOrder[1]];
    const double w = last.fRotorSpeed * 2 * M_PI / 60;
    // In units of 1/(S s), since 1 S is 1e-13 s. A boundary that starts at the meniscus m is at m
    // * exp(k * s * t) after time t, and the two logarithms below invert this.
    const double k = w * w * 1e-13;
    const double m = fMeniscus;
    const double sLeft = std::log(fFitLeftLim / m) / (k * last.dTime);
    // The s at which a boundary is already at the right fit limit in the first scan; anything
    // faster has left the fitted range by then.
    const double sRight = std::log(fFitRightLim / m) / (k * first.dTime);
    const float x1 = pDistribution[0][1], xn = pDistribution[0][n];
    char text[400];
    if (x1 <= sRight) {
        const double kt = k * xn * last.dTime;
        // Where the fastest species of the grid stands in the last scan, with 10.0 in place of
        // very large exponents. At 50000 rpm k is about 2.74e-6, so 5 S after 10000 s gives kt =
        // 0.137 and moves a boundary from 6.0 to 6.88 cm. The question comes only if this is short
        // of the left fit limit.
        const double r = kt <= 2 ? m * std::exp(kt) : 10.0;
        if (bGridLimitWarningAccepted || !(r < fFitLeftLim)) return true;
        std::snprintf(text, sizeof text,
                      "smax %.2f too low - boundary does not reach left fit limit in last scan!\nnote: fit limits "
                      "correspond to s-values of %.2f-%.2f\ncontinue anyway? (maybe looking at flotation?)",
                      double(xn), sLeft, sRight);
    } else {
        if (bGridLimitWarningAccepted) return true;
        std::snprintf(text, sizeof text,
                      "smin %.2f too low - boundary would be beyond right fit limit in last scan!\nnote: fit limits "
                      "correspond to s-values of %.2f-%.2f\ncontinue anyway (may cause crash)?",
                      double(x1), sLeft, sRight);
    }
    if (MessageBox(nullptr, text, "ERROR", TBoxButtons::YesNo) != kIdYes) return false;
    // The answer is remembered, so later grids are accepted without asking again.
    bGridLimitWarningAccepted = 1;
    return true;
}

// The Gaussian prior peak A e^(-(X - a)^2 / W^2) / (1.772 W).
double GaussianPeak(const TPriorPeak& peak, double a) {
    // 1.772 is the square root of pi, so the area of the peak is its amplitude. The width must not
    // be 0; both callers deal with that case first. Amplitude 1 and width 0.5 give 1.129 at the
    // centre.
    const float e = float(-(peak.fPosition - a) * (peak.fPosition - a) / (double(peak.fWidth) * peak.fWidth));
    return peak.fAmplitude * std::exp(e) / (1.772 * peak.fWidth);
}

void PriorFromPeaks(int n) {
    const double* a = pdPriorWork;
    // A small floor keeps the prior above zero between the peaks; the peaks add to it, so
    // overlapping ones sum.
    for (int j = 1; j <= n; ++j)
        pdPriorProbability[j] = 0.001;
    for (int p = 1; p <= kPriorPeaks; ++p) {
        const TPriorPeak& peak = PriorPeaks[p];
        if (peak.fPosition == 0 || peak.fWidth == -1 || peak.fAmplitude == 0) continue;
        if (peak.fWidth != 0) {
            for (int j = 1; j <= n; ++j)
                pdPriorProbability[j] += GaussianPeak(peak, a[j]);
            continue;
        }
        const double X = peak.fPosition;
        int i = 0;
        // The search ends at a[n - 1], so a position in the last interval is not found and i stays
        // 0. With the test below, i lies between 2 and n - 2, which leaves a grid point on either
        // side of the pair.
        for (int j = 1; j <= n - 2; ++j)
            if (a[j] <= X && X < a[j + 1]) {
                i = j;
                break;
            }
        if (i <= 1) continue; // outside the grid or in its first interval
        double vi = 0, vi1 = 0;
        if (!TwoPointDeltaPeak(a, n, i, peak.fAmplitude, X, vi, vi1)) continue;
        pdPriorProbability[i] += vi;
        pdPriorProbability[i + 1] += vi1;
    }
}

} // namespace

bool DistributionGridIsS() {
    return SGridModel();
}

// Releases the grid only; the kernel and the normal equations have their own functions for this.
void FreeDistributionGrid() {
    FreeGridArrays();
    FreeSizeShapeArrays();
    nDistributionPoints = 0;
}

// Makes an empty one-dimensional result of n points with all axes and values at 0, for a caller
// that fills it itself. With n below 1 the old grid is still freed and none takes its place.
void AllocateDistributionResult(int n) {
    FreeDistributionGrid();
    if (n < 1) return;
    AllocateGridArrays(n);
    for (int j = 1; j <= n; ++j)
        pDistribution[0][j] = pDistribution[1][j] = pDistribution[2][j] = pfMolarMassGrid[j] = 0;
}

void SetupPriorProbability() {
    const int n = gPoints;
    if (n < 1 || !pdPriorWork || !pdPriorProbability) return;
    const bool bOnS = bModelCofS || TwoDimensionalModel() || bModelConformationalChange || bModelBimodalFf0 ||
                      bModelBimodalFf0Discrete || bModelScalingLaw || bModelWormlikeChain ||
                      bModelFixedFf0FloatVbar || bModelNonidealCofS || bModelCofSWithMsTable ||
                      bModelCofSDiscrete2 || bModelCofSDiscrete || bModelInvariantD || bModelDlsIRh ||
                      bVanHoldeWeischet;
    // The axis must be copied before a source is read, since each source is evaluated at these
    // positions.
    for (int j = 1; j <= n; ++j)
        pdPriorWork[j] = bOnS ? pDistribution[0][j] : pfMolarMassGrid[j];
    // A file name goes before a curve in memory, and the curve before the peaks; only one source
    // is used.
    if (bUsePriorProbability) {
        if (!szPriorFileName.empty()) {
            int lines = 0;
            float** cols = ReadMatrixFileColumns(szPriorFileName.c_str(), 2, lines);
            if (!cols || lines < 1) {
                if (cols) free_matrix(cols, 1, 2, 1, lines);
                if (!bQuietBatch) ShowError("Could Not Open MaxEnt Prior File", 0);
                // An unreadable file turns the prior off and leaves pdPriorProbability as it was,
                // so the run goes on without it.
                bUsePriorProbability = 0;
            } else {
                ResampleCurveToDouble(n, pdPriorWork, pdPriorProbability, lines, cols[1], cols[2]);
                free_matrix(cols, 1, 2, 1, lines);
            }
        } else if (bPriorFromCurve && nPriorCurvePoints > 0 && pdPriorCurveX && pdPriorCurveY) {
            ResampleCurveDouble(n, pdPriorWork, pdPriorProbability, nPriorCurvePoints, pdPriorCurveX,
                                pdPriorCurveY);
        } else {
            PriorFromPeaks(n);
        }
    }
    if (TwoDimensionalModel() && bUseFf0Prior && pfFf0Prior && pfFrictionalRatioValues) {
        for (int f = 1; f <= gFf0Values; ++f) {
            double v = 0.001;
            for (int p = 1; p <= kPriorPeaks; ++p) {
                const TPriorPeak& peak = Ff0PriorPeaks[p];
                // Peaks of width 0 are left out here, because GaussianPeak divides by the width
                // and no two-point split is made on the f/f0 axis.
                if (peak.fPosition == 0 || peak.fWidth == 0 || peak.fAmplitude == 0) continue;
                v += GaussianPeak(peak, pfFrictionalRatioValues[f]);
            }
            pfFf0Prior[f] = float(v);
        }
    }
}

// Tells whether the kernel of a two-dimensional model must be computed anew. A quiet run answers
// true without touching bSizeShapeGridChanged; one-dimensional models count as changed each time.
bool SizeShapeGridChanged() {
    if (bQuietContiRun) return true;
    if (!TwoDimensionalModel()) {
        bSizeShapeGridChanged = 1;
        return true;
    }
    // The floats are compared exactly, as they are copies of the same settings. A missing kernel
    // or normal matrix counts as a change even when the settings agree.
    bSizeShapeGridChanged = bDataChanged || gLast.fResolution != fGridResolution ||
                            gLast.nShapePoints != nSizeShapePoints || gLast.fFf0Count != fFf0Count ||
                            gLast.fMin != fGridMin || gLast.fMax != fGridMax || gLast.fFf0Min != fFf0Min ||
                            gLast.fFf0Max != fFf0Max || gLast.fVbar != fVbar || gLast.fDensity != fBufferDensity ||
                            gLast.fViscosity != fBufferViscosity || gLast.fTemperatureK != fTemperatureK ||
                            !pppfKernel || !ppdNormalMatrix;
    return bSizeShapeGridChanged;
}

// Linear in D applies to either kind of model. Otherwise the logarithmic spacing follows the
// model: log D for bModelDlsID, log radius for the others, so the model flag must be set before
// this call.
void SetLightScatteringGridSpacing(bool bLinearInD) {
    bDlsGridLinearD = bLinearInD;
    bDlsGridLogD = !bLinearInD && bModelDlsID;
    bDlsGridLogRh = !bLinearInD && !bModelDlsID;
}

// On false the caller must not go on to compute a distribution: depending on the step that failed,
// the grid may exist without kernel or normal equations.
bool SetupDistributionGrid() {
    if (DistributionGridServices.pfnResetDistributionData) DistributionGridServices.pfnResetDistributionData();
    FreeDistributionGrid();
    // Noted after the old grid is gone, so that SizeShapeGridChanged compares later settings with
    // the ones used here.
    gLast = {fGridResolution, nSizeShapePoints, fFf0Count, fGridMin, fGridMax, fFf0Min, fFf0Max,
             fVbar, fBufferDensity, fBufferViscosity, fTemperatureK};
    const bool b2D = TwoDimensionalModel();
    int n = int(std::floor(fGridResolution));
    if (n < 2 || (b2D && int(fFf0Count) < 2)) {
        MessageBox(nullptr, kTooFewPoints, "ERROR");
        FailRun(kTooFewPoints);
        return false;
    }
    AllocateGridArrays(n);
    if (b2D) {
        // The count setting is a float and is cut to a whole number, 12.7 becoming 12. The arrays
        // are sized by this integer.
        SetModelValue(nFf0Values, int(fFf0Count));
        gFf0Values = nFf0Values;
        gShapePoints = std::max(nSizeShapePoints, nFf0Values * n);
        for (float** pp :
             {&pfSizeShapeC, &pfSizeShapeM, &pfSizeShapeS, &pfSizeShapeFf0, &pfSizeShapeD, &pfSizeShapeRh})
            *pp = vector(1, gShapePoints);
        pfFrictionalRatioValues = vector(1, gFf0Values);
        pfFf0Prior = vector(1, gFf0Values);
    }
    if (bDlsData) {
        LightScatteringGrid(n);
    } else {
        if (!SGridModel()) {
            MolarMassGrid(n);
        } else {
            // SGrid may replace n with the length of the file, so the steps from here on use the
            // new value.
            if (!SGrid(n)) return false;
            if (b2D) SizeShapeGrid(n);
        }
        // Needs the finished axes, and for a two-dimensional model the f/f0 values too, so it
        // follows the grid.
        SetupPriorProbability();
    }
    if (!SRangeAccepted(n)) {
        FailRun("the range of the grid was not accepted");
        return false;
    }
    if (DistributionGridServices.pfnBuildDistributionPlot) DistributionGridServices.pfnBuildDistributionPlot();
    const int unknowns = b2D ? nSizeShapePoints : n;
    // The size is judged before the large arrays are requested, so that a resolution set far too
    // high gets its own message.
    if (const std::string tooLarge = GridTooLargeText(unknowns, nScans, nGridPoints); !tooLarge.empty()) {
        MessageBox(nullptr, tooLarge, "ERROR"); // the resolution asked for, not the memory, is at fault
        return false;
    }
    if (!AllocKernelMatrix(unknowns, nScans, nGridPoints)) {
        ShowError("could not allocate arrays, increase memory or take fewer scans", 0);
        FailRun("the distribution's arrays could not be allocated");
        return false;
    }
    if (!AllocNormalEquations(unknowns, nScans, nGridPoints)) {
        // Kernel and normal equations are kept as a pair; when the second fails, the first is
        // given back.
        FreeKernelMatrix(unknowns);
        FailRun("the distribution's arrays could not be allocated");
        return false;
    }
    if (!b2D) {
        if (bModelCofSWithMsTable &&
            !(DistributionGridServices.pfnLoadMofSTable && DistributionGridServices.pfnLoadMofSTable())) {
            FailRun("the M(s) table could not be loaded");
            return false;
        }
        if (bModelNonidealCofS && !CreateContiNonidSim()) {
            FailRun("the table of the nonideal c(s) model could not be made");
            return false;
        }
    }
    return true;
}

// One-dimensional models only, since a file of two columns has no f/f0 axis. The model flags must
// be set, as they decide whether the first column is s or molar mass.
bool LoadDistributionFromFile(const char* path) {
    if (TwoDimensionalModel()) return false;
    if (DistributionGridServices.pfnResetDistributionData) DistributionGridServices.pfnResetDistributionData();
    int lines = 0;
    float** cols = ReadMatrixFileColumns(path, 2, lines);
    if (!cols || lines < 1) {
        if (cols) free_matrix(cols, 1, 2, 1, lines);
        return false;
    }
    // The old grid is freed only after the file has been read, so it survives an unreadable file,
    // although the reset hook has already been called.
    FreeDistributionGrid();
    const int n = lines;
    AllocateGridArrays(n);
    const bool bS = FileSGridModel();
    for (int j = 1; j <= n; ++j) {
        pfMolarMassGrid[j] = bS ? 0.0f : cols[1][j];
        pDistribution[0][j] = bS ? cols[1][j] : 0.0f;
        pDistribution[1][j] = cols[2][j];
        pDistribution[2][j] = 0;
    }
    free_matrix(cols, 1, 2, 1, lines);
    if (bNormalizeLoadedDistribution) {
        const float* a = bS ? pDistribution[0] : pfMolarMassGrid;
        const float* c = pDistribution[1];
        double sum = 0, area = 0;
        for (int j = 1; j <= n; ++j)
            sum += c[j];
        for (int j = 1; j < n; ++j)
            area += (c[j] + c[j + 1]) / 2.0 * (a[j + 1] - a[j]);
        fDistributionSum = float(sum);
        fDistributionArea = float(area);
        if (area > 0) {
            // Dividing by sum over area makes the sum of the values equal to the former area.
            // Values 2, 4, 2 at 1, 1.5 and 2 have sum 8 and area 3; the scale is 2.667 and they
            // become 0.75, 1.5, 0.75, with sum 3.
            fDistributionScale = float(sum / area);
            for (int j = 1; j <= n; ++j)
                pDistribution[1][j] /= fDistributionScale;
        }
    }
    if (DistributionGridServices.pfnBuildDistributionPlot) DistributionGridServices.pfnBuildDistributionPlot();
    // Without scans the distribution is loaded and plotted, but the answer is false because there
    // is nothing to size the kernel by.
    if (nScans < 1) return false;
    const int radii = bDlsData && pDlsHeaders ? pDlsHeaders[1].nPoints : pScanHeaders[1].nPoints;
    if (!AllocKernelMatrix(n, nScans, radii)) return false;
    if (!AllocNormalEquations(n, nScans, radii)) {
        FreeKernelMatrix(n);
        return false;
    }
    return true;
}

bool TransformDistributionToS20w(float vbar, float vbar20, float density, float viscosity) {
    const bool bS = bModelLsgStar || bModelCofSff0 || bModelCofSff0Discrete || bModelHybridCsLsg ||
                    bModelLsgStarDiscrete || bVanHoldeWeischet || bModelCofS || bModelConformationalChange ||
                    bModelFixedFf0FloatVbar || bModelScalingLaw || bModelWormlikeChain ||
                    bModelBimodalFf0Discrete || bModelBimodalFf0 || bModelCofSDiscrete || bBufferMismatch ||
                    bModelCofSWithMsTable || bModelCofSDiscrete2 || bModelInvariantD || bModelNonidealCofS ||
                    bModel521;
    if (!bS || gPoints < 1) return false;
    // The correction is proportional to s, so its value at 1 S is the factor for the whole axis.
    const float f = SToS20w(1.0f, viscosity, density, vbar, vbar20);
    if (!(f > 0) || !std::isfinite(f)) return false;
    // Density goes down by the factor by which the axis stretches, which keeps the area of each
    // peak. With f = 1.05, 4.00 S becomes 4.20 S and a density of 2.10 becomes 2.00. The change is
    // made in place, so a second call would scale again.
    for (int j = 1; j <= gPoints; ++j) {
        pDistribution[0][j] *= f;
        pDistribution[1][j] /= f;
        pDistribution[2][j] /= f;
    }
    sDistributionXTitle = "s20 [S]";
    if (DistributionGridServices.pfnRetitleDistributionPlot)
        DistributionGridServices.pfnRetitleDistributionPlot(sDistributionXTitle.c_str());
    return true;
}

namespace {

// Written as one weight per point, so it holds for uneven spacing. For x = 1, 2, 4 and c = 1, 3, 1
// the ends give 0.5 and 1, the middle 1.5 * 3 = 4.5, together 6.
double TrapezoidArea(const float* x, const float* c, int n) {
    if (n < 2) return 0;
    double a = (double(x[2]) - x[1]) * c[1] / 2 + (double(x[n]) - x[n - 1]) * c[n] / 2;
    for (int j = 2; j <= n - 1; ++j)
        a += (double(x[j + 1]) - x[j - 1]) / 2 * c[j];
    return a;
}

} // namespace

bool TransformDistributionToRh(float vbar20) {
    const int n = gPoints;
    if (n < 2) return false;
    // The s axis is copied because it is overwritten next, while the area before the change still
    // has to be taken on it.
    std::vector<float> oldX(pDistribution[0], pDistribution[0] + n + 1);
    for (int j = 1; j <= n; ++j)
        pDistribution[0][j] = float(S20ToStokesRadius(oldX[std::size_t(j)], vbar20) * 1e9);
    const int solutions = bShowBothRegularizations ? 2 : 1;
    for (int s = 1; s <= solutions; ++s) {
        float* c = pDistribution[s];
        const double area = TrapezoidArea(oldX.data(), c, n);
        // A density per s becomes one per radius by the factor ds/dR. With s growing as the square
        // of the radius this is 2R times a constant, and the rescaling below takes care of the
        // constant by restoring the old area.
        for (int j = 1; j <= n; ++j)
            c[j] = 2 * pDistribution[0][j] * c[j];
        const double areaNew = TrapezoidArea(pDistribution[0], c, n);
        // An area of 0 leaves no scale to compute, as for a distribution of zeros, and the values
        // stay as they are.
        if (areaNew != 0)
            for (int j = 1; j <= n; ++j)
                c[j] = float(c[j] * (area / areaNew));
    }
    sDistributionXTitle = "Rh [nm]";
    if (DistributionGridServices.pfnRetitleDistributionPlot)
        DistributionGridServices.pfnRetitleDistributionPlot(sDistributionXTitle.c_str());
    bDistributionIsRh = 1;
    return true;
}

// The file holds the coefficients in rising powers of x, the constant first. Coefficients 1 and
// 0.01 give 1.05 at x = 5, so the density there is divided by 1.05. The axis does not change.
bool DivideDistributionByPolynomial(const char* path) {
    CVector coefficients;
    coefficients.ReadFile(path);
    const int count = int(coefficients.nCount);
    if (count < 1 || gPoints < 1) return false;
    // The second solution is divided only while both regularizations are shown.
    const int solutions = bShowBothRegularizations ? 2 : 1;
    for (int j = 1; j <= gPoints; ++j) {
        const double x = pDistribution[0][j];
        double p = 0, power = 1;
        for (int i = 0; i < count; ++i) {
            p += coefficients.pfData[i] * power;
            power *= x;
        }
        if (p == 0) continue; // a root of the polynomial on the grid: that point is left as it is
        for (int s = 1; s <= solutions; ++s)
            pDistribution[s][j] = float(pDistribution[s][j] / p);
    }
    return true;
}
