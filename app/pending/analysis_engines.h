// Stand-ins for the computing engines and services that Run, Fit, the model reset and the model commands
// call: discrete-species evaluation and fitting, the continuous distributions, the boundary analyses, the
// equilibrium analyses and a few display and data services. Each records its call in
// vPendingEngineCalls ("Name" or "Name(arguments)") and does nothing else, until its owner replaces it.
#pragma once

#include <string>
#include <vector>

#include "distributions/boundary_analyses.h"   // ExtrapolateAreaFractions, RunVanHoldeWeischet
#include "equilibrium/per_scan_exponential.h"   // RunPerScanExponentialModel, FitPerScanExponentialModel
#include "distributions/discrete_evaluation.h" // EvaluateDiscreteModel, ScanSetRmsd
#include "distributions/distribution_plot.h"    // ResetDistributionData
#include "distributions/distribution_results.h" // IntegrateDistribution
#include "distributions/distribution_run.h"     // RunContiSed

class TXLAWindow;

extern std::vector<std::string> vPendingEngineCalls; // calls in order; tests clear it

#include "equilibrium/commands/eq_test_commands.h" // RunEquilibriumTest


// The current distribution: grid and values [1..n]; false (and nothing set) while none exists.
bool CurrentDistribution(int& nPoints, const float*& pfGrid, const float*& pfValues);

// The scan times recorded before "times from w^2t" replaced them come back.

// The display's limit marker at fOldRadius is erased (drawn in white) and drawn again at fNewRadius.
void MoveLimitMarker(TXLAWindow* pWindow, float fOldRadius, float fNewRadius);
