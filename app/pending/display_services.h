// Stand-ins for display services that the Display, Copy and noise commands call, until the display panels
// provide them. Each records its call in vPendingEngineCalls (app/pending/analysis_engines.h).
#pragma once

class TXLAWindow;

#include "app/display_plots.h"   // LayoutDataPlot, LayoutResidualsPlot
#include "app/residual_views.h"  // UpdateHistogramPlot, CopyResidualsBitmap, ComputeResidualHistogram

#include "app/boundary_analysis_plot.h" // AreaFractionPlot
// The area-fraction extrapolation's table (fitted lines and measured fractions against 1/sqrt(t)), and
// with bScanGroups its ls-g*(s) distributions of the scan groups, to the clipboard.
void CopyAreaFractionTable(TXLAWindow* pWindow, bool bScanGroups);
// The five result arrays of the two-dimensional c(s,ff0) distribution to the clipboard.
void CopyTwoDimensionalDistribution(TXLAWindow* pWindow);
