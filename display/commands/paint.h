// Painting services of the main window.
//
// Paint maps a logical space of 1400 x 1000 units (anisotropic) onto the client area and plays the pictures
// that computations rendered into their plots; the build's user-interface mode picks the body.
#pragma once

class TDC;
class TXLAWindow;

// Invalidates the whole client area with erase (nothing while bQuietBatch is set): the common way for
// commands and computations to show new results.
void Repaint(TXLAWindow* pWindow);
// Forgets the planning tool's ad-hoc plot (pKivaAdHocPlot, pKivaApproachPlot) without deleting it (its owner
// frees it) and clears bKeepAdHocPlots.
void DetachAdHocPlots(TXLAWindow* pWindow);
// Releases the auxiliary plot with its curves and arrays (aux_plot_series.h) and the planning tool's inset
// with all their data; clears the speed-profile overlay.
void FreePlotArrays(TXLAWindow* pWindow);

// The two bodies of TXLAWindow::Paint, each after the mapping is set: the planning tool's result plot and
// status lines, and the analysis modes' screens. dc is the window's or the printer's context.
void PaintPlanningToolBody(TXLAWindow* pWindow, TDC& dc);
void PaintAnalysisBody(TXLAWindow* pWindow, TDC& dc, bool bErase);

// The disclaimer lines of the first analysis paint.
constexpr int kDisclaimerLines = 9;
extern const char* const kDisclaimerText[kDisclaimerLines];
