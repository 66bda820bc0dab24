// The Fit of the continuous-distribution models. The distribution is linear and is solved anew at every
// evaluation; the fit refines the nonlinear parameters around it: meniscus, bottom, frictional ratios, the
// discrete component, the buffer-mismatch and fluorescence parameters and those of the special c(s)
// variants. The objective ContiSimplexSim unpacks a vector into the model, runs one quiet distribution
// analysis (plain non-negative least squares) and returns its rmsd; only the final evaluation of a fit is
// regularized (bFinalContiEvaluation, cleared right after it). The packed vector and its order:
// distributions/conti_fit_packing.h. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "distributions/conti_fit_packing.h"

class TXLAWindow;

constexpr float kContiSimplexFtol = 0.005f;

// The objective: rmsd of the quiet distribution analysis at p (1e10 once bFitAbort is set).
long double ContiSimplexSim(float* p, TXLAWindow* window);
bool FitContiModel(TXLAWindow* window);
bool ContiAnnealingFit(TXLAWindow* window);
bool MLContiFit(TXLAWindow* window);
// UnpackContiParams(v), then DisplayBestContiParams at most once per update interval (FitProgressDue).
void DisplayContiParamsFromVector(TXLAWindow* window, float* v);
// The current parameters in the status lines (y 70..210); the distribution redrawn when the rmsd improved.
void DisplayBestContiParams(TXLAWindow* window);
// The eight status lines of DisplayBestContiParams, y 70 to 210 in order.
std::vector<std::string> ContiStatusLines();
