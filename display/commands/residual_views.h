// The two compact views of the residuals beside and above the residuals plot: the histogram of the residuals
// inside the fit limits with its normal curve, and the residuals bitmap (one pixel row per scan, one column per
// grid point inside the fit limits, shaded by sign and size of the residual).
#pragma once

#include <cstdint>

#include "platform/types.h"

class CCurve;
class CVector;
class TBitmap;
class TXLAWindow;

// The histogram panel's arrays (1..nHistogramBins), their views and curves (centres against counts, against
// the normal curve); owned here from one CreateHistogramCurves to the next or to FreeHistogramCurves.
extern int nHistogramBins;
extern float* HistogramX[3]; // centres, left edges, right edges
extern float* HistogramY[2]; // counts, normal curve
extern CVector* ppHistogramXVectors[2];
extern CVector* ppHistogramYVectors[2];
extern CCurve* ppHistogramCurves[2];
void ComputeHistogramArrays();
void CreateHistogramCurves();
void FreeHistogramCurves();
// A new histogram plot: the counts as grey bars, the normal curve in red.
void RebuildHistogramPlot();
// Rebuilds, autoscales and renders the histogram while it is shown (the flag is not used).
void UpdateHistogramPlot(int bRescale);

// Range highlight of the residuals bitmap, set by the peak tools: for scan k the points
// pnRangeFirstPoint[k]..pnRangeLastPoint[k] (1-based by scan index, not owned) that a selected range of the
// distribution explains are tinted.
extern uint8_t bRangeShading;
extern int* pnRangeFirstPoint;
extern int* pnRangeLastPoint;

// Colour of one bitmap pixel for residual v at full scale s (> 0; 0 gives grey) under the bitmap options,
// with the range tint (tr, tg, tb) subtracted where it applies.
TColor ResidualBitmapColor(float v, float s, int tr = 0, int tg = 0, int tb = 0);
// The bitmap of all scans at its own size (grid points inside the fit limits x nScans); empty without
// scans or grid. Recomputes the residuals first (UpdateResidualsPlot(1)).
TBitmap BuildResidualsBitmap(bool bRangeTint);
// Rows of the bitmap on the window: one pixel per scan up to 40 % of the residual panel's height, squeezed
// into that band beyond.
int ResidualsBitmapRows(int nClientHeightPixels);
// Per mille above the residuals plot that the bitmap takes: nScans, or the per mille of nScans pixel rows of
// the client (nClientHeight) when that is more; at most 40 % of the residual panel; 0 while the bitmap is
// hidden.
int ResidualsBitmapBand();
// Draws the bitmap above the residuals plot, stretched over the plot's width; the Into form into a context in
// device pixels of a client area of the given size.
void DrawResidualsBitmap(TXLAWindow* pWindow);
class TDC;
void DrawResidualsBitmapInto(TDC& dc, int nWidth, int nHeight);
// The bitmap, unstretched and without range tint, to the clipboard (unchanged when it cannot be opened).
void CopyResidualsBitmap(TXLAWindow* pWindow);
