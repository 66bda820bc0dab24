// Monte Carlo confidence analysis of a continuous distribution: with the nonlinear parameters held fixed,
// the best fit at P = 0 is computed once; then n_it times Gaussian noise of the fit's rmsd is added to it, the
// right-hand side of the normal equations is rebuilt from the synthetic grid data (distributions/
// monte_carlo_rhs.h; the kernels and the normal matrix are reused) and the distribution regularized. Every
// iteration's distribution is kept, so that percentile bands and the mean (ShowMonteCarloBands) and the
// confidence interval of the integrated sw and signal (ReportMonteCarloSw) can be formed, and formed again
// with other levels or limits, until EndMonteCarlo.
//
// Storage: block 1 holds rows 1..n_it + 1 of n + 1 floats (n the unknowns: grid points, or the points of the
// s x f/f0 grid), row k the distribution of iteration k, the mean row at float (n + 1)(n_it + 3); block 2
// the same layout over nDistributionPoints, holding the marginal c(s) of each iteration in the c(s,f/f0)
// models; block 3 the lower and upper band (1..nDistributionPoints each).
//
// Files: every file lies in the folder of the given file name, named "%d" (iteration k, with writeEach),
// "lim%3.0f" (the bands, 1000 x their percentile), "mean" and "_sum" (c(s,f/f0) models), extension "dat".
//
// User-interface thread only (the right-hand sides start their own workers).
#pragma once

class TXLAWindow;

// ---- state ----
extern int nMonteCarloIterations;    // n_it of the allocated arrays (0 without arrays)
extern float fMonteCarloRmsd;        // rmsd of the best fit, the sigma of the added noise
extern char bMonteCarloBandsInPlot;  // the two band curves were added to the distribution plot
extern char bMonteCarloBandObjects;  // the band views and curves exist
extern float** ppfMonteCarloRows;    // [1..n_it + 1] rows of block 1, elements [1..n]
extern float** ppfMonteCarloMarginalRows; // [1..n_it + 1] rows of block 2, elements [1..nDistributionPoints]
extern float* pfMonteCarloLowerBand; // [1..nDistributionPoints]
extern float* pfMonteCarloUpperBand; // [1..nDistributionPoints]

// The eight values of the last ReportMonteCarloSw (every call stores them): mean, standard deviation, lower
// and upper limit of sw, then the same four of the integrated signal c. The serial fits read them.
extern float SerialMonteCarloResult[8];

// ---- the run ----
// Nothing without a window, without scans or with nIt <= 1. Both regularizations selected: the box "only
// calculating for maximum entropy regularization" first (not in a quiet batch). Light-scattering data are
// refused ("Monte Carlo analysis not available for this data type"). A failed grid set-up or block
// allocation shows "could not allocate arrays, increase memory or take fewer scans" (in a quiet batch the
// failure code kMonteCarloAllocationFailed instead). Afterwards the grid holds the measured data again, the
// displayed distribution is the mean (not in a quiet batch) and the arrays stay for the commands below.
void RunMonteCarloDistributions(TXLAWindow* window, int nIt, float level, const char* fileName, bool writeEach);
// The run followed by ReportMonteCarloSw(window, sFrom, sTo, level).
void RunMonteCarloSw(TXLAWindow* window, int nIt, float level, float sFrom, float sTo, const char* fileName,
                     bool writeEach);
// Mean, standard deviation and percentile limits of the integrated signal c (every iteration) and of the
// weight-average s (iterations with c > 0) between sFrom and sTo; the box "Monte Carlo for Distributions"
// (not in a quiet batch); SerialMonteCarloResult always. The displayed c values are left as they were found.
// Nothing without arrays.
void ReportMonteCarloSw(TXLAWindow* window, float sFrom, float sTo, float level);
// Bands and mean at the given level: written as lim<upper>.dat, lim<lower>.dat and mean.dat, the displayed c
// values left holding the mean, the plot autoscaled and rendered. Nothing without arrays.
void ShowMonteCarloBands(float level);
// Frees the arrays, removes the bands and redisplays the current solution (StoreDistributionResult).
void EndMonteCarlo(TXLAWindow* window);

// ---- storage ----
bool AllocMonteCarloArrays(int nIt); // frees earlier blocks first; false when a block cannot be had
void FreeMonteCarloArrays();
void AllocMonteCarloBestFit();       // one copy per scan of the fitted values
void FreeMonteCarloBestFit();
extern float** ppfMonteCarloBestFit; // [1..nScans][1..pnScanPoints[i]]
void AddMonteCarloBands();    // the band views and their curves over the distribution's grid vector
void RemoveMonteCarloBands(); // deletes them; takes the two band curves off the plot when they are in it

// ---- helpers ----
// The folder of the run's files: that of fileName (name and extension are not used); the run sets it.
void SetMonteCarloFileName(const char* fileName);
// The ranks of the lower and upper percentile limit at level L over m values, brought into 1..m:
// floor(m (1 - L) / 2) and floor(m ((1 - L) / 2 + L)), L in single precision, products in double.
void MonteCarloRanks(int m, float level, int& lower, int& upper);
// The k-th smallest of a[1..n] (median-of-three partitioning; a is reordered). k is brought into 1..n.
float QuickSelect(unsigned k, unsigned n, float* a);
// The two-dimensional distribution, one line "%e %e %e %e %e %e\n" per point of the s x f/f0 grid: s, M,
// f/f0, D, Stokes radius (nm), c. "\n\aAttention: could not open %s" (not fatal) when it cannot be created.
void WriteSizeShapeDistribution(const char* path);

// nSerialFitState after a failed grid set-up or block allocation in a quiet batch.
constexpr int kMonteCarloAllocationFailed = 11;
