// The extrapolation plot of the boundary analyses: the apparent s of every fraction against 1/sqrt(t) for each
// scan group (area fractions) or scan (van Holde-Weischet), with each fraction's straight line down to
// x = 0, over the data and residual panels. It lives from a run until Esc, the model reset, the next run or
// the van Holde-Weischet command releases it (FreeAreaFractionArrays).
#pragma once

class CWINPlot;

// Installs the plot hooks of BoundaryAnalysisServices (distributions/boundary_analyses.h).
void InstallBoundaryAnalysisDisplay();
// The plot, or null.
CWINPlot* AreaFractionPlot();
bool AreaFractionPlotExists();
// Releases the plot with its vectors and curves.
void FreeAreaFractionArrays();
