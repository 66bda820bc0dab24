// Direct drawing onto the main window without a paint message: replaying the data, residual and distribution
// panels (during fits, after a marker moved), the vertical marker lines of meniscus, bottom and fit limits in
// solid, dashed and inverting form, the inverting rectangle of the right-button selection, and the shading of
// the fits by a range of sedimentation coefficients of the distribution.
//
// Marker routines draw in client pixels: x is a device column; vertical bands are per-mille values of the
// panel layout converted with floor(value x client height / 1000).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/marker_rules.h"
#include "platform/types.h"

class TXLAWindow;
class TPicture;

// Marker colours.
constexpr TColor crMeniscus = 0x0000FF;         // red
constexpr TColor crBottom = 0xFF0000;           // blue
constexpr TColor crFitLimits = 0x00FF00;        // green
constexpr TColor crMismatchMeniscus = 0xFF00FF; // magenta: the buffer-mismatch model's second meniscus
constexpr TColor crMarkerBounds = 0xC8C8C8;     // light grey: the bounds of meniscus and bottom

// Marker band of the equilibrium transform screen without its signal plot; with it, the plot's top and bottom.
constexpr int nEqPanelTop = 50, nEqPanelBottom = 450;

// A double-click mark that waits for confirmation hides the line it replaces.
extern uint8_t bPendingMeniscusOrBottom; // the meniscus line (and its bounds)
extern uint8_t bPendingMismatchMeniscus; // the second meniscus line
extern uint8_t bPendingFitLimit;         // the left fit-limit line
extern uint8_t bMarkedRadiusShown;       // the inverting line of a dragged marker at fMarkedRadius
extern float fMarkedRadius;
extern int nXorMarkerLastX;              // device column of the last inverting line (0: none)
// The rubber band of the right-button selection is drawn while set.
extern uint8_t bRubberBandActive;

// Device column of the data plot's logical x of radius v (0 without data plot or client).
int DataPlotDeviceX(float v);
// The same, -1 without data plot (for callers that test for a plot).
int DataPlotPixelOfRadius(float v);
// Device rows of the top and bottom of a marker band (1: the data panel, or the equilibrium band while the
// transform display is on; 2: the same, or the residual panel while the residuals are hidden, for the
// inverting line). False for other bands.
bool MarkerBandRows(int nBand, bool bXor, int& y0, int& y1);

// Solid line at column x over band 1 or 2 (the data band); nothing for other bands.
void DrawMarkerLine(TXLAWindow* pWindow, int x, TColor colour, int nBand);
// n dashes over the data band (n = 1: one solid line; n <= 0: nothing).
void DrawMarker(TXLAWindow* pWindow, int x, TColor colour, int n, int nBand);
// Inverting line at column x (none for 0); with bErase the previous one is inverted back first.
void DrawXorMarkerLine(TXLAWindow* pWindow, int x, bool bErase, int nBand);
// Inverting rectangle outline with corners (x0, y0), (x1, y1) in pixels, while bRubberBandActive is set; each
// pixel once, so drawing the same rectangle again restores the window. Nothing for equal corners.
void DrawRubberBand(TXLAWindow* pWindow, int x0, int y0, int x1, int y1);
// The same three into a context whose mapping is device pixels (the paint's own context: a second context
// on the window cannot draw while the paint draws).
class TDC;
void DrawMarkerLineInto(TDC& dc, int x, TColor colour, int nBand);
void DrawMarkerInto(TDC& dc, int x, TColor colour, int n, int nBand);
void DrawXorMarkerLineInto(TDC& dc, int x, bool bErase, int nBand);
// A meniscus or bottom bound moved from fOldRadius to fNewRadius: its dashed marker is erased in white and drawn
// at the new radius in the bounds colour (nothing without a data plot).
void MoveLimitMarker(TXLAWindow* pWindow, float fOldRadius, float fNewRadius);
// Fit limits, meniscus, bottom and their bounds (dashed) over the data panel.
void DrawAllMarkers(TXLAWindow* pWindow);
// The buffer-mismatch model's reference meniscus as a line in crMismatchMeniscus over the data panel, while
// it is shown and inside the plot (MismatchMeniscusInPlot; nothing without a data plot).
void DrawMismatchMeniscusLine(TXLAWindow* pWindow);
// The reference meniscus is shown (MismatchMeniscusShown) and lies inside the data plot's x range: a line
// outside it would stand beside the plot's frame.
bool MismatchMeniscusInPlot();
// The full x range of the data, widened to hold the reference meniscus while it is shown (0.01 cm to its
// left, as Data Range takes it), rendered and painted afresh.
void ShowFullRangeWithReferenceMeniscus(TXLAWindow* pWindow);

// The fit, TI-noise and initial-profile overlays of the data plot, played into a mapped context.
void PlayDataOverlays(TDC& dc);
// The same overlays as pictures of the logical space (for a copy of the data plot); with bBlack in black.
std::vector<std::unique_ptr<TPicture>> DataOverlayPictures(bool bBlack);
// The data panel with its marker lines and the fit, noise and initial-profile overlays.
void ShowDataPanel(TXLAWindow* pWindow);
// The fit curve of every scan over the data panel, each in the colour of its scan's data (the end of a fit).
void DrawScanFitOverlays(TXLAWindow* pWindow);
// The residuals plot and the histogram as last rendered.
void ShowResidualsPanel(TXLAWindow* pWindow);
// The distribution plot re-rendered, for the continuous models and the boundary analyses.
void ShowDistributionPanel(TXLAWindow* pWindow);
// Shades the fits by the range s1..s2 (S) of the shown sedimentation-coefficient distribution: points whose
// apparent s* = ln(r/m) / (w^2 t) lies in (s1, s2] red, fading to grey outside over the diffusion width of a
// species at s1. With pnFirst and pnLast (1-based by scan, both or neither) records the point range of each
// scan that the range explains (-1: none); pfError receives the error-propagation term per scan. Nothing for
// light-scattering data, models without an s distribution, ls-g*(s) with a discrete species, the van
// Holde-Weischet analysis, without meniscus, and for scans of time or speed 0.
void ShadeDataByDistributionRange(TXLAWindow* pWindow, float s1, float s2, int* pnFirst, int* pnLast,
                                  float* pfError);
// The data panel at once (ShowDataPanel, DrawAllMarkers), unless in a quiet batch.
void RedrawDataPanel(TXLAWindow* pWindow);
