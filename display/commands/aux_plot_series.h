// Series of the auxiliary plot built by the calculators and the planning estimates: each curve holds copies
// of its points, kept here until the next auxiliary plot is built (the plot lends its curves).
#pragma once

#include <vector>

class CCurve;
class CWINPlot;

// A curve over copies of x[1..n] and y[1..n] (element 0 of the vectors unused), kept until
// ReleaseAuxPlotSeries.
CCurve* NewAuxPlotCurve(const std::vector<float>& x, const std::vector<float>& y);

// A copy of a[0..n] (1-based values, element 0 unused), kept until ReleaseAuxPlotSeries: for arrays the plot
// borrows beside its curves (bar edges).
float* KeepAuxPlotArray(const std::vector<float>& a);

// Releases the auxiliary plot pAuxPlot (FreePlotArrays) and every curve made by NewAuxPlotCurve, then makes
// pAuxPlot a new plot in the data panel (50, 75, 950, 975) and returns it.
CWINPlot* NewAuxPlot();

// Releases the curves and kept arrays (the plot that lends them must be gone or rebuilt first).
void ReleaseAuxPlotSeries();
