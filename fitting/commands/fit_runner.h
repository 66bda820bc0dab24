// The Fit of the discrete-species and interacting models: the runner that chooses the optimiser (restarted
// Nelder-Mead simplex by default, simulated annealing, Marquardt-Levenberg), the objective all three
// minimise, the checks before a fit, the random start simplex and the drawing of the result.
//
// The objective writes a packed vector (fitting/fit_packing.h) into the model, evaluates the model for every scan
// and returns the rmsd of the fitted scans. A key press seen by the objective sets bFitAbort; from then on
// every objective call returns 1e10 without computing and the optimiser ends at its next test; the runner
// keeps the best point. User-interface thread only.
#pragma once

class TXLAWindow;

constexpr long double kAbortedObjective = 1e10L;
// The progress line of a Fit that a key stopped, shown in the fit information until the next Run or Fit.
constexpr const char* kFitInterruptedText = "fit stopped by a key: the best parameters so far";

// Runs the fit chosen by the algorithm settings. False for a null window or failed preconditions; the
// annealing's or Marquardt-Levenberg's result when it hands over to them; true otherwise (also after an
// interruption and when nothing floats). On return the store holds the best parameters and the scans their
// fit.
bool RunFit(TXLAWindow* pWindow);
// At the start of an optimiser of the discrete-species fit: no stop request is pending, neither the fit's
// (bFitAbort) nor one the window handlers made before the optimiser ran (bAbort).
void StartInterruptibleFit();
// "no parameter is floated": the box of a Fit that finds nothing to fit (none in a serial fit's batch). Without
// a computed model to show (bFitAvailable off) the Fit fails with kNothingFloatedNoModel as its reason.
constexpr const char* kNothingFloatedNoModel = "no parameter is floated and no model is computed";
void SayNothingFloated(TXLAWindow* pWindow);
// "load data first", "set meniscus and bottom first" (false); moves fit limits outside the cell to the
// meniscus or bottom with a box (true). Light-scattering data need only scans.
bool CheckFitPreconditions(TXLAWindow* pWindow);
// The objective: rmsd of the model with x[1..n] in packing order; 1e10 once bFitAbort is set.
long double SimplexSim(float* x, TXLAWindow* pWindow);
// At every iteration of an optimiser, after the best vertex was written into the parameters: the fit
// information, at most once per update interval (FitProgressDue).
void ShowFitProgress(TXLAWindow* pWindow);
// The fit information and the fit curves (and the residual panels) over the data at the end of a fit.
void DrawFitResult(TXLAWindow* pWindow);
// The simplex annealing of the discrete model (then optionally a final Marquardt-Levenberg or simplex fit).
bool AnnealingFit(TXLAWindow* pWindow);

// The vertex hooks of the simplex and the annealing for the discrete and continuous fits; installed at
// start-up (InstallFitHooks).
void ShowSimplexVertex(TXLAWindow* pWindow, float* vertex, int ndim, float value);
void ShowAnnealingVertex(TXLAWindow* pWindow, float* vertex, int ndim, float value);
void InstallFitHooks();
// The texts of the fit information from state above the fitting library (vbar, buffer, regularization).
void InstallFitInfoTexts();
