// The window side of a computed distribution: the peak labels with their "PEAK INFO" boxes, the integration
// of a range drawn with the right mouse button (or of the ranges of the range file), the shading of a range
// of the distribution curve, and the display commands (rescale to a range, full scale, integral
// distribution, c(s) as c(M)). The mouse handlers call the entry points below with their values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "distributions/distribution_integration.h" // TCurvePoint
#include "distributions/distribution_plot.h"        // bKeepDistributionRange
#include "platform/types.h"

class TXLAWindow;
class CScreenButton;

// ---- range selection by rectangle (read by the mouse handlers) ----
extern char bRangeSelectionPending; // a rectangle is expected
extern char bRangeForIntegration;   // ... for an integration
extern char bRangeForRescale;       // ... for a rescale

// ---- peak labels, slots 1..10 ----
constexpr int kPeakLabelSlots = 10;
extern int nPeakLabels;
extern CScreenButton* apPeakLabelButton[kPeakLabelSlots + 1];
extern float afPeakLabelSw[kPeakLabelSlots + 1];
extern float afPeakLabelSignal[kPeakLabelSlots + 1];
extern float afPeakLabelFraction[kPeakLabelSlots + 1];
extern int anPeakLabelIndex[kPeakLabelSlots + 1];
// The repaint clears the labels unless they are kept (bKeepPeakLabels: set by the labelling and by the
// molar-mass labels of a Ctrl + right double click, and while a "PEAK INFO" box is open) or were just made or
// their box has just closed (bPeakLabelsFresh: the labels survive that one repaint).
extern uint8_t bKeepPeakLabels;
extern uint8_t bPeakLabelsFresh;

// Starts a rectangle selection over the distribution plot: with wizard messages the box "determine the range
// by drawing a rectangle while the right mouse button is down" ("SELECT INTEGRATION RANGE" for an
// integration, else "SELECT RANGE"); then bRangeSelectionPending. Nothing without a distribution plot.
void SelectDistributionRange(TXLAWindow* pWindow);
// The plot's x range [xmin, xmax] and y from 0 to the largest value there (the y range stays when that is
// 0); kept for the realtime update while it runs.
void RescaleDistributionPlotToRange(TXLAWindow* pWindow, float xmin, float xmax);
// x over the whole distribution, y from 0 to its largest value (of the projection in the c(s,f/f0) models).
void FullscaleDistributionPlot(TXLAWindow* pWindow);
// Draws the part of the distribution curve between a and b over the plot (style, colour, symbol size 0);
// returns the points drawn (none for a == b, without a plot, for light-scattering data or boundary analyses).
std::vector<TCurvePoint> ShadeDistributionRange(TXLAWindow* pWindow, float a, float b, int style, TColor color);
// The integral of [s1, s2] (y1, y2 the rectangle's y edges): shading, the box "INTEGRATE DISTRIBUTION",
// the clipboard row c, sw, then full scale.
void IntegrateDistributionRange(TXLAWindow* pWindow, float s1, float s2, float y1, float y2);
// The integrate button's click: cancels a pending selection; with the range file on integrates its ranges;
// else starts a rectangle selection for an integration.
void OnIntegrateButton(TXLAWindow* pWindow);
// The file chooser of the range file ("Select 2 col file with s-min/s-max pairs"); the choice is written into
// the pointer file and loaded. False on Cancel, a pointer file that cannot be written, or a failed load.
bool SelectIntegrationRangeFile(TXLAWindow* pWindow);

// ---- peaks ----
// Labels over the peaks of the displayed distribution (at most 10, fraction above 0.0001).
void LabelPeaks(TXLAWindow* pWindow);
// Removes the labels (their window areas restored) with the molar-mass labels; clears bPeakLabelsFresh and
// bKeepPeakLabels.
void ClearPeakLabels();
// The slot whose label contains the point (per mille of the client area), in slot order; 0 for none.
int PeakLabelAt(float x, float y);
// The "PEAK INFO" box of a slot (owned by the main window) with the peak drawn in red meanwhile.
void ShowPeakInfo(TXLAWindow* pWindow, int slot);
// Shades the fits that the range s1..s2 (S) of the distribution explains and marks those points in the
// residuals bitmap (when shown). With error propagation of residuals to sw on, no speed profile, fraction
// above 0.05 and signal above 0.001, returns the line of the sw error from the transport of the shaded
// residuals between consecutive scans (more than 3 usable pairs); else an empty text.
std::string ShadeDataAndEstimateSwError(TXLAWindow* pWindow, float s1, float s2, float fraction, float signal);
