// The linear problem of a continuous distribution: the data of all scans inside the fit limits are a
// non-negative combination of kernel columns, one per grid point (the signal of a unit concentration of that
// species in every scan). This file owns the two storage blocks of that problem (the kernel matrix and the
// normal-equation block) and builds the normal equations A'A x = A'b with the systematic noise of the chosen
// noise model eliminated algebraically:
//   plain      y - baseline                          (the fixed baseline fDistributionBaseline)
//   baseline   y - <y>                                (grand mean over the scans and the fit range)
//   TI         y - <y>_r                              (mean over the scans at each radius)
//   RI         y - <y>_j                              (mean over the fit range of each scan)
//   TI+RI      y + <y> - <y>_r - <y>_j
// and every kernel centred in the same way, so that the least-squares problem in x alone has the same
// solution as the one with the noise as further unknowns. The centring P is a projector, so the rows are
// built from the kernels as they are: A'b = A'(Py) from the data centred in double over the fit range
// iGridFitFirst..iGridFitLast, and A'PA = A'A minus the products of the kernels' noise means, which the rows
// sum as they go (the baseline builder alone centres data and kernels in place and restores them to float
// rounding). Data (ppfGridSignal, data/scan_set.h) and kernels are otherwise left as they are.
//
// Sums are in double, kernels and data stay float. Only the lower triangle of A'A is accumulated, then
// mirrored. Rows call ShowNormalEquationsProgress with i^2/n^2 (the work done grows as the triangle): the
// first and the last row and at most one row per progress interval between (numerics/progress_clock.h). Each row
// polls KeyPressed once per scan: a key press (or a set bAbort) sets bAbort and leaves the row, so the
// rows after it stay zero; the caller sees bAbort and discards the result.
//
// n, the number of unknowns, is DistributionUnknowns() (distributions/distribution_state.h) everywhere.
// All routines run on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>

// ---- the kernel matrix ----
// pppfKernel[i][j][k]: kernel of unknown i = 1..n for scan j = 1..nScans at grid radius k = 1..nGridPoints,
// in one zero-filled block of n x nScans x (nGridPoints + 1) floats; row [i][j] starts at float
// ((i - 1) nScans + (j - 1)) (nGridPoints + 1) of the block (element 0 of each row is spare). A freed matrix
// is kept aside and serves the next allocation of the same shape, cleared in place; its memory goes when a
// matrix of another shape is allocated or ReleaseKernelMatrix runs (the scan set's release does).
extern float*** pppfKernel;

// ---- the normal-equation block: one zero-filled block of doubles, carved in this order ----
extern double** ppdKernelScanMean;   // [1..n][1..nScans] kernel mean over the fit range (RI noise)
extern double** ppdKernelRadiusMean; // [1..n][1..nGridPoints] kernel mean over the scans (TI noise)
extern double* pdDataScanMean;       // [1..nScans] data mean over the fit range
extern double* pdDataRadiusMean;     // [1..nGridPoints] data mean over the scans, at every radius
extern double* pdNormalVector;       // [1..n] A'b
extern double** ppdNormalMatrix;     // [1..n][1..n] A'A
extern double** ppdWorkMatrix;       // [1..n][1..n] A'A + alpha B, the matrix NNLS solves
extern double* pdSolution;           // [1..n] x
extern double* pdGradient;           // [1..n] NNLS: b - M x
extern double** ppdPassiveMatrix;    // [1..n][1..n] NNLS: packed passive system and its Cholesky factor
extern double* pdPassiveVector;      // [1..n] NNLS: packed passive right-hand side
extern double* pdCholeskyDiagonal;   // [1..n] NNLS: diagonal of the factor
extern double* pdPassiveSolution;    // [1..n] NNLS: packed passive solution
extern double* pdTrialSolution;      // [1..n] NNLS: the passive solution spread to 1..n
extern double* pdKernelMean;         // [1..n] kernel mean over all scans and the fit range
extern double* pdMaxEntropyWork;     // [1..n] work vector of the maximum-entropy regularization
extern double* pdSolution2;          // [1..n] a second solution kept by the run
extern int* pnPassiveSet;            // [1..n] NNLS: 1 passive, 0 held at zero (ivector, beside the block)

extern double dDataSum, dDataCount, dDataMean; // grand sum, count and mean of the data in the fit limits
extern double dSumSquaresData;                 // sum of squares of the data after noise elimination
extern double dDistributionChiSquare; // the last ChiSquareFromNormalEquations (NNLS reuses it as work)

// Empty when the kernels and the normal equations of a grid of n points over nScans scans of nRadii radii fit
// in the memory of this computer; otherwise the message that says so and names the grid as the cause.
std::string GridTooLargeText(int n, int nScans, int nRadii);
// Allocates the kernel matrix for n unknowns, nScans scans and nRadii grid radii, releasing an existing one
// first. False (nothing shown; the caller reports) when the block cannot be had, true otherwise.
bool AllocKernelMatrix(int n, int nScans, int nRadii);
// Releases the kernel matrix (pppfKernel null), its memory kept for the next matrix of the same shape;
// nothing when there is none.
void FreeKernelMatrix(int n);
// Releases the kernel matrix and the memory kept for the next one.
void ReleaseKernelMatrix();
// Allocates and carves the normal-equation block and pnPassiveSet, releasing existing ones first. On failure
// shows "could not allocate arrays, increase memory or take fewer scans" (ShowError, not fatal) and returns
// false with every pointer cleared.
bool AllocNormalEquations(int n, int nScans, int nRadii);
// Releases the block, its row arrays and pnPassiveSet and clears every pointer; nothing when there is none.
void FreeNormalEquations(int n);

// The builders: ppdNormalMatrix, pdNormalVector and dSumSquaresData from the kernels and the data.
void NormalEquationsPlain();
void NormalEquationsBaseline();
void NormalEquationsTI();
void NormalEquationsRI();
void NormalEquationsTIRI();
// The five builders above in three steps, for the threaded build (distributions/normal_equation_threads.h):
// the preparation (the data's means and centred data, the kernels' sums cleared; the baseline centring) and
// the completion (the kernels' means, the noise taken off A'A, the mirror; the baseline centring undone) on
// the user-interface thread, the rows in between by any thread that owns them (and the completion's means
// and noise folds of kernel or row i too: NoiseMeansOfKernel, FoldNoiseIntoRow). The variant follows the
// noise flags: TI and RI, TI, RI, baseline, plain.
enum class NoiseVariant { kPlain, kBaseline, kTI, kRI, kTIRI };
NoiseVariant CurrentNoiseVariant();
// TI, RI and TI+RI: the kernels' noise means are summed by the rows and folded into A'A at the completion.
bool FoldsNoise(NoiseVariant v);
// Also sets dSumSquaresData to 0.
void PrepareNormalEquations(NoiseVariant v);
// The preparation without the baseline means and centring of the kernels, which the caller does with
// BaselineKernelMeans and CentreBaselineKernel (after this, before the rows); the same results.
void PrepareNormalEquationData(NoiseVariant v);
// The baseline variant's kernel i: its grand mean pdKernelMean[i] taken off (sign +1) or added back
// (sign -1). Each kernel is its own: any thread may do any kernel.
void CentreBaselineKernel(int i, double sign);
// The grand means of kernels i1..i2 over the scans and the fit range into pdKernelMean (BlockSum's sums in
// its order, several kernels side by side).
void BaselineKernelMeans(int i1, int i2);
// The data of scan j over the fit range (element 0 is iGridFitFirst) as the rows read it: minus the
// baseline, the grand mean or the noise term of the variant, in double. Valid until the next preparation.
const double* NormalEquationData(int j);
// Kernel i of scan j into the sums of the variant's noise means: every radius into ppdKernelRadiusMean[i]
// (TI), the fit range into ppdKernelScanMean[i][j] (RI); nothing for the other variants. Each i takes its
// scans 1..nScans in this order, so the means come out the same whoever sums them.
void AddKernelNoiseSums(NoiseVariant v, int i, int j);
// The same for the scans j1..j2 in this order (several scans in one pass).
void AddKernelNoiseSums(NoiseVariant v, int i, int j1, int j2);
// Row i of A'A (lower triangle, the rest zeroed) and A'b from NormalEquationData, and kernel i's noise sums;
// for i = 1 the sum of squares is added to *ss scan by scan. Leaves the row when bAbort is set (with
// bPollKeys also on a key press, setting bAbort).
void NormalEquationRow(NoiseVariant v, int i, double* ss, bool bPollKeys);
void CompleteNormalEquations(NoiseVariant v);
// The completion without the restoring of the kernels of the baseline variant (CentreBaselineKernel with
// sign -1, kernel by kernel, left to the caller). meansDone[i] / rowsFolded[i] (when given, [1..n]): kernel
// i's means / row i's noise fold already done by NoiseMeansOfKernel / FoldNoiseIntoRow.
void CompleteNormalEquationData(NoiseVariant v, const uint8_t* meansDone = nullptr,
                                const uint8_t* rowsFolded = nullptr);
// The completion's parts that any thread may do for its own kernel or row: kernel i's noise sums (all its
// scans added) into its means; the noise terms taken off row i of the lower triangle of A'A (its sums
// complete and the means of kernels 1..i made).
void NoiseMeansOfKernel(NoiseVariant v, int i);
void FoldNoiseIntoRow(NoiseVariant v, int i);
// Preparation, rows 1..n with ShowNormalEquationsProgress, completion: what the five builders do.
void BuildNormalEquationsSingle(NoiseVariant v);

// The light-scattering time course: the scans iTimeWindowFirst..iTimeWindowLast only, baseline centring by
// the window's grand means, full rows (no mirror).
void NormalEquationsTimeCourse();
// Buffer mismatch with a buffer of fixed concentration whose signal is kernel 1 (already scaled by it): the
// TI+RI equations of y - K1 in the n - 1 unknowns 2..n (unknown i of the system is grid point i + 1); row
// and column n and entry n of A'b are zero. Sets bFixedBufferColumn and dFixedBufferConc.
void NormalEquationsFixedBuffer(double fixedConcentration);

// chi^2 of pdSolution from the normal equations: dSumSquaresData - 2 x'A'b + x'A'A x over n unknowns
// (nDistributionPoints - 1 with a fixed buffer column); also stored in dDistributionChiSquare.
double ChiSquareFromNormalEquations();

// The fitted curves of the light-scattering time window from pdSolution: the baseline
// dDataMean - sum x_i pdKernelMean[i] (left in fDistributionBaseline and returned) plus, for every scan of
// the window positions iTimeWindowFirst..iTimeWindowLast (pnScanOrder), each kernel resampled from the
// common grid onto the scan's radii (in ppfModelWork) times x_i, in ppfFit.
float CalculateTimeWindowFit();

// Debugging files in the program's temp folder (created when missing), written only while bExportMatrices is
// set: "TOLVEXsolution.txt" (the distribution values), and "grid.txt", "dim.txt", "npoints.txt",
// "ngrid.txt", "sumsquaredata.txt", "vector.txt", "matrix.txt" in this order. A file that cannot be opened
// shows "\n\aAttention: could not open <path>" (ShowError, not fatal) and ends the dump.
void DumpContiSolution();
void DumpNormalEquations();

// The progress of a normal-equation build, fraction 0..1: nothing while an optimiser runs (bFitRunning);
// the run's progress bar when bShowProgressArc is set and there is one; otherwise the line
// "calculating normal equations (%2.0f percent done - hit any key to interrupt...)" at (10, 50) of
// hProgressDC (nothing without it).
void ShowNormalEquationsProgress(float fraction);
// The progress of worker k of a threaded build, drawn by the user-interface thread: with the bar only worker 1
// moves it; otherwise (unless a fit runs) the line above at (10 + dx, 50 + dy), (dx, dy) by k mod 8:
// (2, 0), (0, 2), (-2, 0), (0, -2), (-1, -1), (1, -1), (-1, 1), (1, 1), so that concurrent lines stay legible.
void ShowThreadProgress(int k, float fraction);
