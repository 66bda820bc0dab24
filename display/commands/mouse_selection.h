// The right-button rectangle of the main window: zoom of the data plot (ten levels, undone one at a time by a
// right double click), radius ranges for the equilibrium transforms, and ranges of the distribution plot to
// integrate or rescale. Also the conversions between client pixels and plot values that every mouse handler
// uses, and the panel hit tests.
//
// Pixels are client-area device pixels; the window's logical space is 1400 x 1000 over the client size of the
// last paint (TXLAWindow::fClientWidth, fClientHeight).
#pragma once

#include <cstdint>

#include "display/marker_rules.h"
#include "platform/types.h"

class CWINPlot;
class TXLAWindow;

// ---- the rectangle ----
extern uint8_t bRubberBandShown;          // a rectangle started in a panel is being drawn
extern uint8_t bRubberBandInDataPanel;    // ... in the data panel
extern uint8_t bRubberBandInDistribution; // ... in the distribution panel
extern TPoint ptRubberAnchor, ptRubberCorner, ptRubberPrevious; // start, corner now, corner as last drawn
extern TPoint ptRubberRightmost, ptRubberLeftmost; // the corners of largest and smallest column so far
extern uint8_t bZoomStoresYRange; // set by the first accepted rectangle and by Set Range; never cleared

// The distribution range tool's flags (bRangeSelectionPending, bRangeForIntegration, bRangeForRescale) are
// those of distributions/commands/distribution_commands.h: a press in the distribution panel arms a rescale, which the
// integration's return to full scale disarms again.

// ---- the marker move that a rectangle may follow (the left button's drag) ----
extern uint8_t bMarkerMovePending;   // a marker stands at nPendingMarkerX and waits for confirm or cancel
extern int nPendingMarkerX;          // column of the pending inverting line

// ---- conversions ----
int LogicalXOfColumn(const TXLAWindow& window, int px); // trunc(px * 1400 / width); 0 without width
int LogicalYOfRow(const TXLAWindow& window, int py);    // trunc(py * 1000 / height); 0 without height
// Value of a logical coordinate on a plot's axis; a decade x axis (bDecadeTicksX) gives 10^(...).
float PlotXOfLogical(const CWINPlot& plot, int L);
float PlotYOfLogical(const CWINPlot& plot, int L);
// The same from client pixels.
float PlotXOfColumn(const TXLAWindow& window, const CWINPlot& plot, int px);
float PlotYOfRow(const TXLAWindow& window, const CWINPlot& plot, int py);
// Column of a value on a plot's x axis: floor(L * width / 1400) with L = trunc(v * scale + offset) (on a decade
// axis log10(v), and the frame's left edge for v <= 0).
int ColumnOfPlotX(const TXLAWindow& window, const CWINPlot& plot, float v);

// ---- panels ----
// The row lies strictly inside the data panel (0 without data plot or while the data are hidden).
int IsInDataPanel(const TXLAWindow& window, const TPoint& point);
// The row lies below 95 % of the distribution panel's top (false without distribution plot).
bool IsInDistributionPanel(const TXLAWindow& window, const TPoint& point);

// ---- the steps of the handlers (after the common guard) ----
void RubberBandButtonDown(TXLAWindow* pWindow, const TPoint& point);
// The tracking step of a pointer move while a rectangle started in a panel is drawn.
void RubberBandTrack(TXLAWindow* pWindow, const TPoint& point);
void RubberBandButtonUp(TXLAWindow* pWindow);
// One zoom level back (level 0: the automatic range); at level 0 only the ok sound.
void UnzoomDataPlot(TXLAWindow* pWindow);

// Confirms or cancels a pending marker move (the cancel leaves every marker where it was).
void FinishMouseSelection(TXLAWindow* pWindow, bool bConfirm);
