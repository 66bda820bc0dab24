// The extrapolation plot of the boundary analyses: the apparent s of every fraction against 1/sqrt(t) for each
// scan group (area fractions) or scan (van Holde-Weischet), with each fraction's straight line down to
// x = 0, over the data and residual panels. It lives from a run until Esc, the model reset, the next run or
// the van Holde-Weischet command releases it (FreeAreaFractionArrays).
#pragma once

#include <vector>

class CWINPlot;

// Installs the plot hooks of BoundaryAnalysisServices (distributions/boundary_analyses.h).
void InstallBoundaryAnalysisDisplay();
// The plot, or null.
CWINPlot* AreaFractionPlot();
bool AreaFractionPlotExists();
// The table of the plot: x[1..n+1] = 1/sqrt(t) of the n rows and 0; for the K fractions columns 0..K-1 the
// fitted lines at x, columns K..2K-1 the measured s (0 in row n+1), each 1-based. False without the plot.
bool AreaFractionTable(std::vector<float>& x, std::vector<std::vector<float>>& columns);
// Releases the plot with its vectors and curves.
void FreeAreaFractionArrays();
