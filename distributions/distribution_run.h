// One complete analysis of the loaded data with the selected continuous-distribution model: the checks, the
// largest observable s, the grid, s, D and M of every grid point by the model, the kernels, the normal
// equations with the noise model, the regularized solution and (in run mode) the stored and displayed result.
//
// Run mode (bQuietContiRun clear) is the Run command of every continuous model and the synthetic-data
// generator; quiet mode is one evaluation inside a fit, the light-scattering time course or the Monte Carlo
// analysis: the grid stays, nothing is displayed, the caller reads pdSolution and the fits.
// User-interface thread only; the Lamm list and the threaded normal equations start their own workers.
#pragma once

#include <cstdint>

class TXLAWindow;

extern float fMaxObservableS; // S: the largest s whose boundary the first scan still shows inside the fit limit
extern float fOmegaSquared;   // rad^2/s^2 of the first scan in time order
extern char bRealtimeStopRequest; // the last run or fit was stopped by a key press
extern char bRepaintAfterContiRun; // a continuous run asked for a repaint of the data panels
// Lamm list of the run [1..N]: s (S), D (cm^2/s), vbar (ml/g) of every grid point; only inside a run.
extern double* pdKernelListS;
extern double* pdKernelListD;
extern double* pdKernelListVbar;
// Set while a Run computes the distribution without regularization (the best fit that the Monte Carlo
// analysis compares with): the Run's confidence level is then 0 whatever the model's level.
extern uint8_t bRunWithoutRegularization;

// fOmegaSquared and fMaxObservableS from the first scan in time order and the right fit limit:
// ln(r / meniscus) x 1e13 / w^2t of the earliest scan.
void ComputeMaxObservableS();

// s, D and M of grid point i by the current model (the rows of the model table), written into the grid
// arrays as the model asks; T in C; *pVbar (when given) the point's partial-specific volume (its own with
// vbar(M), else fVbar). False (after its message) when a two-dimensional model meets D = 0.
bool PrepareGridPoint(int i, float T, double& s, double& D, float& M, double* pVbar = nullptr);

void RunContiSed(TXLAWindow* window);
// One quiet evaluation: false at once with bFitAbort; otherwise the fits of the current time window, c and
// the totals, bFitAvailable; false when bFitAbort was set meanwhile.
bool RunContiSedQuiet(TXLAWindow* window);
