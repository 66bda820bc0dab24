// Stand-ins for display services that the Display, Copy and noise commands call, until the display panels
// provide them. Each records its call in vPendingEngineCalls (app/pending/analysis_engines.h).
#pragma once

class TXLAWindow;

// Lays out and renders the data plot alone (the residuals hidden), or the residuals plot alone.
void LayoutDataPlot();
void LayoutResidualsPlot();
// Rebuilds and renders the residuals histogram when it is shown.
void UpdateHistogramPlot(int bRescale);
// The residuals bitmap of all scans to the clipboard.
void CopyResidualsBitmap(TXLAWindow* pWindow);

// Histogram of the residuals inside the fit limits over +-5 rmsd: at least 11 bins (odd), about one per
// 1000 residuals (100 for absorbance data). Each requested array (null: not wanted) is a new 1-based
// vector(1, n) that the caller frees with free_vector(p, 1, n): bin centres, left and right bar edges,
// counts, and the normal curve of the same rmsd fitted to the counts by least squares; pfPercentage the
// misfit of that curve in per cent. Returns n; 0 (nothing allocated) without residuals or for light-
// scattering data, 1 when there are too few residuals (each array one 0).
int ComputeResidualHistogram(float** ppfCentres, float** ppfLeft, float** ppfRight, float** ppfCounts,
                             float** ppfNormal, float* pfPercentage);

#include "app/boundary_analysis_plot.h" // AreaFractionPlot
// The area-fraction extrapolation's table (fitted lines and measured fractions against 1/sqrt(t)), and
// with bScanGroups its ls-g*(s) distributions of the scan groups, to the clipboard.
void CopyAreaFractionTable(TXLAWindow* pWindow, bool bScanGroups);
// The five result arrays of the two-dimensional c(s,ff0) distribution to the clipboard.
void CopyTwoDimensionalDistribution(TXLAWindow* pWindow);
