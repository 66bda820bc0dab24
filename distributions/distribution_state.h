// The program-wide state of the continuous-distribution problem: the grid counts and priors that the
// normal equations, the regularization and NNLS read, the switches of the run that calls them, and the
// settings of the regularization.
//
// The grid set-up fills the grid and the priors; the run (and the fits and the Monte Carlo analysis that
// evaluate a model through it) set the run switches; everything here is read and written on the
// user-interface thread only. Arrays are 1-based and not owned here.
#pragma once

#include <cstdint>

#include "fitting/model_settings.h" // nSizeShapePoints and fFf0Count: the 2-D grid of the c(s,f/f0) models

class CProgressLine;
class TDC;

// ---- the grid ----
extern int nDistributionPoints; // N, the points of the one-dimensional grid
extern float* pDistribution[3]; // [0] grid values, [1] c, [2] c of the second solution; [1..N]
// The current distribution: grid and values [1..n]; false (and nothing set) while none exists.
bool CurrentDistribution(int& nPoints, const float*& pfGrid, const float*& pfValues);
extern float* pfSizeShapeS;     // [1..nSizeShapePoints] s of each point of the 2-D grid, S
extern float* pfSizeShapeFf0;   // [1..nSizeShapePoints] f/f0 of each point
extern float* pfSizeShapeC;     // [1..nSizeShapePoints] c of each point

// ---- what the current model asks of the problem (set by the run from the model flags) ----
// The unknowns are the points of the 2-D grid (the c(s,f/f0) models; with one discrete component too).
extern char bSizeShapeGrid;
// The c(s,f/f0) model with one discrete component: its first f/f0 level is not smoothed along s.
extern char bSizeShapeDiscrete;
// Grid point 1 is not part of the distribution (a discrete species or the floated buffer signal) and is
// left out of the smoothness penalty.
extern char bFirstGridPointDiscrete;
// The light-scattering I(Rh,t) time course: the equations cover the scans of the time window only.
extern char bTimeCourseModel;
// The fixed baseline that the plain equations subtract from the data, signal units (the parameter store's
// baseline, copied in by the run; CalculateTimeWindowFit leaves the baseline of a window here).
extern float fDistributionBaseline;

// ---- priors (grid set-up) ----
extern char bUsePriorProbability;  // the penalty is weighted by pdPriorProbability
extern double* pdPriorProbability; // [1..N] prior expectation per grid point (by s index in 2-D)
extern char bUseFf0Prior;          // the f/f0 penalty is weighted by pfFf0Prior
extern float* pfFf0Prior;          // [1..f/f0 levels]

// ---- run switches ----
extern char bQuietContiRun;        // a fit, the time course or the Monte Carlo evaluates the model
extern char bFinalContiEvaluation; // the final evaluation of a continuous fit: regularize although quiet
extern char bMonteCarloRunning;    // the Monte Carlo analysis of the distribution runs
extern uint8_t bExportMatrices;    // the distribution problem is written to files (DumpNormalEquations)
extern int nRegularizedUnknowns;   // N, or N - 1 when grid point 1 is a fixed buffer column
extern char bFixedBufferColumn;    // kernel 1 is a buffer signal of fixed concentration (not an unknown)
extern double dFixedBufferConc;    // that concentration
extern int iTimeWindowFirst;       // the scans of the current light-scattering time window
extern int iTimeWindowLast;

// ---- regularization settings ----
extern float fConfidenceLevel;         // P of the F test (0.95); <= 0.5 or 1 off, > 1 the chi-square ratio
extern float fFf0RegularizationWeight; // weight of the f/f0 direction of the 2-D penalty (10)
extern double dLnAlphaCap;             // ln(alpha / scale) is never taken above this (100)

// ---- progress display of the run (not owned) ----
extern TDC* hProgressDC;             // the main window's client context while the run computes, or null
extern CProgressLine* pProgressLine; // the run's progress bar, or null
extern char bShowProgressArc;        // progress goes to the bar instead of the text line

// The number of unknowns of the distribution problem: nSizeShapePoints under the c(s,f/f0) models,
// nDistributionPoints otherwise.
inline int DistributionUnknowns() {
    return bSizeShapeGrid ? nSizeShapePoints : nDistributionPoints;
}
