// The Lamm-equation kernels of a continuous distribution: for every grid point j the signal a unit loading of
// that species gives in every scan, pppfKernel[j][scan][1..nGridPoints] on the common grid
// (distributions/normal_equations.h). All grid points are solved as one list by the thread pool; the
// nonideal c(s) model solves them in a measured total-concentration field (distributions/conti_nonid.h).
// Also here: the boundary without diffusion (ls-g*(s) kernels, discrete evaluation) and the resampling of
// a solver profile into a kernel column.
#pragma once

#include <cstdint>

class TXLAWindow;

extern char bFixedDistribution; // kernels are taken on the radii of the first loaded scan
extern double dStepRate; // rate of the boundary without diffusion: omega^2 s 1e-13 (1/s), or cm/s (migration)

// Buffer mismatch: the buffer signal of grid point 1 (installed by the special solvers; null: nothing is
// done). Its amplitude and fit flag are the model's own, BufferMismatchModel.dBufferSignal and
// bFitBufferSignal (fitting/model_settings.h).
extern void (*pfnSetupBufferSedimentation)();

// All kernels pppfKernel[1..n] from s[1..n] (S), D[1..n] (cm^2/s, 0: no diffusion), vbar[1..n] (ml/g):
// one CLammIdeal template from the settings and the list runner with nLammThreads workers; failures are
// shown by ReportLammSolverError.
void RunSVContiSedList(TXLAWindow* window, int n, const double* s, const double* D, const double* vbar);

// The boundary without diffusion at time t (s) into out[1..n] at radii[1..n] (rate dStepRate).
void StepFunctionBoundary(float amplitude, double time, const float* radii, float* out, int n);

// Interpolates (x, y)[1..m] into the kernel column pppfKernel[iCurrentGridPoint][scan]: onto the common grid,
// or onto the first scan's radii under bFixedDistribution; absorbance data with radial resolution are then
// convolved. The Add variant adds, without convolution.
void ResampleIntoKernel(int scan, const double* x, const double* y, int m);
void AddResampledIntoKernel(int scan, const double* x, const double* y, int m);
