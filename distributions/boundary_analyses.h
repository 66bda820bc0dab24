// The boundary analyses that correct a distribution of sedimentation coefficients for diffusion without a
// diffusion model, by extrapolating against 1/sqrt(t) to infinite time:
//  - area fractions of ls-g*(s): ls-g*(s) of groups of successive scans, each cut into K fractions of equal
//    area; the s at the middle of every fraction is extrapolated, optionally refined against the raw data by
//    a model of K sharp boundaries (ExtrapolateAreaFractions);
//  - van Holde-Weischet: every boundary divided into K slices of equal height between baseline and plateau;
//    the mean radius of each slice gives an apparent s (RunVanHoldeWeischet).
// Both leave an integral distribution G(s) (K points: the intercepts against the cumulative signal) in the
// distribution result and can show the extrapolation plot through an installed hook.
//
// Arrays are 1-based. User-interface thread only.
#pragma once

#include "numerics/hook_list.h"

#include <vector>

class TXLAWindow;

// ---- settings and results ----
extern float fMeanGroupArea;             // mean total area of the group distributions ("loccload")
extern float fGroupSMax;                 // largest s observable within the current group, S

// The boundary arrays shared by both analyses, [scan][fraction 1..K] and per scan / per fraction.
extern float** ppfFractionRadius;
extern float** ppfBoundaryRadius;
extern float** ppfBoundaryExponent;
extern float* pfPlateau;
extern float* pfFractionIntercept;
extern float* pfFractionSlope;
extern int nBoundaryArrayScans, nBoundaryArrayFractions; // dimensions of the block (0: none)

// The services of the display (null: nothing is done).
// pfnBuildExtrapolationPlot: the extrapolation plot: n rows at times t[1..n] with s[row][1..K], the lines
//   intercept + slope x.
// pfnReleaseExtrapolationPlot: releases the plot (every run starts without it).
// pfnShowGroupDistribution: shows the group distribution g (values[1..N] over the grid) during the group
//   loop.
#define TOLVEX_BOUNDARY_ANALYSIS_HOOKS(X)                                                                  \
    X(pfnBuildExtrapolationPlot, void(const float*, float* const*, int, int, const float*, const float*)) \
    X(pfnReleaseExtrapolationPlot, void())                                                                \
    X(pfnShowGroupDistribution, void(TXLAWindow*, int, const float*, int))

struct BoundaryAnalysisHooks {
    TOLVEX_BOUNDARY_ANALYSIS_HOOKS(TOLVEX_DECLARE_HOOK)
};
extern BoundaryAnalysisHooks BoundaryAnalysisServices;

// ---- groups ----
// Number of groups of l scans (l below 2 counts as 2) among nScans: disjoint or sliding.
int ScanGroupCount(int nScanCount, int l, bool bDisjoint);
// First position (scan order) of group g (1-based).
int ScanGroupFirst(int g, int l, bool bDisjoint);

// ---- tabulated distributions ----
// Trapezoid area of values[1..n] over grid[1..n] between from and to (negated when from > to).
float DistributionArea(const float* grid, const float* values, float from, float to, int n);
// The abscissa at which the area from grid[1] reaches target.
float DistributionQuantile(float target, const float* grid, const float* values, int n);
// Least-squares straight line through (x, y)[1..n] (float arithmetic, as the analyses have always used).
void LinearRegression(float& intercept, float& slope, const float* x, const float* y, int n);

// ---- boundary arrays ----
bool AllocBoundaryArrays(int scans, int fractions);
void FreeBoundaryArrays();

// ---- area fractions ----
bool ExtrapolateAreaFractions(TXLAWindow* window);
// ls-g*(s) of the scans at positions first..last into pDistribution[1]; false on a stop request.
bool LsgOfScanGroup(int first, int last);
// The K boundary model of the current lines: fit, noise and rmsd.
double BoundaryModelRmsd(const float* slopes, const float* intercepts);
void FitFractionBoundaries(TXLAWindow* window);
void ShowAreaFractionProgress(TXLAWindow* window);
void ShowSimplexProgress(TXLAWindow* window, float* vertex, int ndim, float value);
// Results of the last area-fraction run (group times and the fraction s [group][fraction]), kept for tests
// and the copy command.
const std::vector<float>& AreaFractionGroupTimes();
const std::vector<std::vector<float>>& AreaFractionGroupS();
// The ls-g*(s) distributions of the scan groups of the last area-fraction run, [group 0..n-1][1..N], over the
// grid values [1..N] they were computed on (kept for the copy command).
const std::vector<float>& AreaFractionGroupGrid();
const std::vector<std::vector<float>>& AreaFractionGroupDistributions();
// Number of objective evaluations of the last boundary fit.
long BoundaryFitEvaluations();

// ---- van Holde-Weischet ----
bool RunVanHoldeWeischet(TXLAWindow* window);
