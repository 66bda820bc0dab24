// What a solved distribution becomes: the fitted curve of every scan with its systematic-noise terms, the
// displayed distribution as a density on its abscissa with its totals, its cumulative form, and the integral
// of the distribution between two limits with its averages (peaks, serial fits, synthetic data, the
// equilibrium tools).
//
// Reads the grid (distributions/distribution_grid.h), the solution pdSolution (pdSolution2) and the noise
// means of the normal equations (distributions/normal_equations.h). User-interface thread only.
#pragma once

class TXLAWindow;

// Models whose grid point 1 is a discrete species (or the buffer signal), not part of the distribution:
// it keeps its amplitude and stays out of the totals and integrals.
bool DistributionPointOneDiscrete();
// Models whose abscissa is the molar-mass grid pfMolarMassGrid (c(M) and its kin); all others use the grid
// values pDistribution[0].
bool DistributionOnMolarMassAxis();

// ppfFit of every scan from pdSolution and the kernels, with the noise terms of the noise model
// (pfTINoise, pfRINoise, fBaseline and slot 15 of pfFitVector). Kernel columns are resampled from the
// common grid onto each scan's radii (ppfModelWork is scratch).
void CalculateppAFit();

// Amplitudes per grid point into densities per unit of the abscissa (central differences), after
// fDistributionSum took their sum; ls-g*(s) first zeroes the points beyond the largest observable s.
void ComputeDistributionTotals();

// The result of a run: fits (in the light-scattering time course those of the current time window only), c
// (the marginal over f/f0 for the two-dimensional models), totals, the kernel arrays freed (one-dimensional
// models) and the distribution plot rendered; bFitAvailable set.
void StoreDistributionResult(TXLAWindow* window);

// c replaced by its running integral from the first distribution point (trapezoids on the abscissa).
void IntegralDistribution();

// What lies inside a rectangle of the two-dimensional c(s,f/f0) distribution: the signal (the sum of the
// amplitudes of the grid points inside), the signal of the whole distribution, the signal averages of M, Rs,
// f/f0, s and D, the M of the mean s and D, the z-average M (sum c M^2 / sum c M) and the square roots of the
// second central moments of s, M and Rs. All averages 0 when no signal lies inside.
struct TSizeShapeIntegrals {
    float fSignal = 0, fTotal = 0;
    float fMeanM = 0, fMeanRh = 0, fMeanFf0 = 0, fMeanS = 0, fMeanD = 0, fMOfMeanSD = 0;
    float fSSpread = 0, fRhSpread = 0, fMSpread = 0;
    float fZAverageM = 0;
};
// The grid points of the two-dimensional distribution with x in [x1, x2] and y in [y1, y2] (either order),
// x and y two of the 1-based point arrays pfSizeShapeS, pfSizeShapeM, pfSizeShapeFf0, pfSizeShapeRh,
// pfSizeShapeD. The discrete species of c(s,f/f0) with one discrete component (point 1) is not part of the
// distribution and is never counted.
TSizeShapeIntegrals IntegrateSizeShape(const float* x, float x1, float x2, const float* y, float y1,
                                       float y2);
// The point arrays of the display's axes: s and f/f0 on the map; in a projection M or s, and f/f0, M, Rs or
// D.
struct TSizeShapeAxes {
    float* pfX;
    float* pfY;
};
TSizeShapeAxes SizeShapeDisplayAxes();
// The projection of the c(s,f/f0) distribution that the parameter dialog chooses, and so the quantities of
// the display's axes and of the integration's ranges: x is M instead of s (with f/f0 as y: M-f/f0), y is M,
// the Stokes radius or D instead of f/f0; none set: the map of s against f/f0. All 0 initially and after the
// c(s,ff0) model commands.
extern char bFirstRangeIsM, bSecondRangeIsM, bSecondRangeIsRh, bSecondRangeIsD;

// The distribution, taken as piecewise linear between its points, integrated over [lo, hi]: signal, mean
// and the total of the whole distribution always; spread when the signal is not 0 and spread is given;
// number and z averages when in addition all three are given (0 unless lo > 0 and hi > 0). Null outputs are
// not written. Light scattering: mean returned as nm (I(Rh)) or 1e-7 cm^2/s (I(D)), spread 0. For the
// c(s,f/f0) models this is the marginal over f/f0; IntegrateSizeShape integrates a rectangle.
void IntegrateDistribution(float lo, float hi, float* signal, float* mean, float* total, float* spread,
                           float* numberMean, float* zMean);
