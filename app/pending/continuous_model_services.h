// Stand-ins for the services and state of other parts of the program that the continuous, ls-g*(s) and
// boundary-analysis model commands call or read. Each function records its call in vPendingEngineCalls
// (app/pending/analysis_engines.h) until its owner replaces it.
#pragma once

class TXLAWindow;

#include "app/pending/model_command_services.h" // bTestParametersLoaded, bTwoNumberHeader

#include "distributions/distribution_plot.h" // SetupDistributionPlot

#include "app/boundary_analysis_plot.h" // AreaFractionPlotExists, FreeAreaFractionArrays
