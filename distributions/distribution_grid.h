// The grid of a continuous distribution and its prior: the abscissa values at which c is solved (s, M, D or
// the Stokes radius, or the two-dimensional grid of s and f/f0), the second value each point implies (M from
// s, or log10 D for light scattering), the prior expectation of every point, and the kernel and
// normal-equation storage sized for the grid. Also the distribution read from a file (synthetic data) and the
// three transforms of a displayed s distribution (s20,w, Stokes radius, division by a polynomial).
//
// The grid arrays are 1-based nrutil vectors owned here; they live until the next set-up, load from file or
// FreeDistributionGrid. User-interface thread only.
#pragma once

#include "numerics/hook_list.h"

#include <string>

// ---- the grid arrays, [1..nDistributionPoints] (pDistribution: distributions/distribution_state.h) ----
extern float* pfMolarMassGrid; // second grid value: M (Da) for sedimentation, log10 D for light scattering
extern double* pdPriorWork;    // the abscissa the prior is evaluated on
// The two-dimensional grid [1..nSizeShapePoints], point (f - 1) N + k for f/f0 value f and s value k
// (pfSizeShapeS, pfSizeShapeFf0, pfSizeShapeC: distributions/distribution_state.h).
extern float* pfSizeShapeM;            // Da
extern float* pfSizeShapeD;            // cm^2/s
extern float* pfSizeShapeRh;           // nm
extern float* pfFrictionalRatioValues; // [1..nFf0Values]

// ---- grid modes of the light-scattering distributions (one is set; SetLightScatteringGridSpacing) ----
extern char bDlsGridLogRh;   // equidistant in log Rh (1)
extern char bDlsGridLogD;    // equidistant in log D (0)
extern char bDlsGridLinearD; // equidistant in D (0)
// The spacing the parameter dialog offers: equidistant in 1/tau (bLinearInD: linear in D) or in log(1/tau),
// which is the log grid of the distribution's own abscissa (log D for I(D), log Rh for the radius
// distributions). Sets the three modes of the next grid.
void SetLightScatteringGridSpacing(bool bLinearInD);

// ---- prior settings ----
struct TPriorPeak {
    float fPosition = 0, fWidth = -1, fAmplitude = 0; // skipped when position 0, width -1 or amplitude 0
};
constexpr int kPriorPeaks = 10;
extern std::string szPriorFileName;           // two-column prior file; empty: none
extern TPriorPeak PriorPeaks[kPriorPeaks + 1]; // [1..10]
extern TPriorPeak Ff0PriorPeaks[kPriorPeaks + 1];
extern char bPriorFromCurve;   // the prior is a curve held in memory
extern int nPriorCurvePoints;  // its points [1..n] (not owned here)
extern double* pdPriorCurveX;
extern double* pdPriorCurveY;

// ---- state of the displayed distribution ----
extern char bDistributionIsRh;    // the displayed distribution has been transformed to Stokes radii
extern char bDistributionIsS20w;  // ... to s20,w (set by the calling command)
// A transform command has changed the displayed distribution (s20,w, Stokes radii or a corrected c(R)); the
// transforms refuse until the next distribution computation clears it.
extern char bDistributionTransformed;
extern char bSizeShapeGridChanged; // the last SizeShapeGridChanged found a change
// The distribution read from file is normalized (a density over its abscissa): the loader rescales its c to
// amounts per grid point that sum to its area. Answered by "is synthetic distribution normalized?".
extern char bNormalizeLoadedDistribution;
extern float fDistributionSum, fDistributionArea, fDistributionScale;
extern std::string sDistributionXTitle; // the x title the transforms gave the distribution plot
// The s-range questions are answered once per data set: bGridLimitWarningAccepted (data/scan_set.h).

// Services of the distribution display and of the M(s)-table model (null: nothing is done; the table
// loader then counts as failed).
// pfnResetDistributionData: discards the previous distribution and its plot.
// pfnBuildDistributionPlot: builds the plot of the new grid.
// pfnLoadMofSTable: reads the M(s) table.
// pfnRetitleDistributionPlot: gives the distribution plot a new x title, autoscales and renders it.
#define TOLVEX_DISTRIBUTION_GRID_HOOKS(X)                                                                  \
    X(pfnResetDistributionData, void())                                                                   \
    X(pfnBuildDistributionPlot, void())                                                                   \
    X(pfnLoadMofSTable, bool())                                                                           \
    X(pfnRetitleDistributionPlot, void(const char*))

struct DistributionGridHooks {
    TOLVEX_DISTRIBUTION_GRID_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern DistributionGridHooks DistributionGridServices;

// Grid, prior, plot, kernel matrix and normal equations of the current model; false when the user refused
// an s-range question, the grid file is missing or empty, the grid has fewer than 2 points on an axis, an
// allocation failed, the M(s) table cannot be read or the nonideal c(s) table cannot be built; a false
// also fails the Run with that reason (FailRun).
bool SetupDistributionGrid();
// Whether a two-dimensional grid must be rebuilt (sets bSizeShapeGridChanged; quiet runs: true, flag kept).
bool SizeShapeGridChanged();
// pdPriorWork, pdPriorProbability and pfFf0Prior of the current grid.
void SetupPriorProbability();
// Grid and c from a two-column file (first column the abscissa); false for the two-dimensional models, a
// file without points or a failed allocation.
bool LoadDistributionFromFile(const char* path);
// The displayed s distribution on the s20,w axis (area kept); false (nothing changed) for a model whose
// grid is not s.
bool TransformDistributionToS20w(float vbar, float vbar20, float density, float viscosity);
// The displayed s20,w distribution on the Stokes-radius axis (nm, area kept); sets bDistributionIsRh. False
// (nothing changed) for a grid of fewer than 2 points.
bool TransformDistributionToRh(float vbar20);
// Divides c by the polynomial a0 + a1 x + ... read from a number-list file; false (nothing changed) when the
// file holds no coefficient or there is no distribution.
bool DivideDistributionByPolynomial(const char* path);

// Releases the grid arrays (not the kernel matrix and normal equations); nDistributionPoints = 0.
void FreeDistributionGrid();
// Zero-filled grid arrays for a result of n points computed without a grid set-up (the boundary analyses).
void AllocateDistributionResult(int n);
// Whether the current model's grid is s (the s-grid models and the ls-g*(s) family).
bool DistributionGridIsS();
