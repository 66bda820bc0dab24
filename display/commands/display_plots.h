// The plots of the analysis screen built from the scan set: the data plot (signals, in scan order), the
// residuals plot and the residuals histogram (pDataPlot, pResidualsPlot, pResidualsHistogramPlot of
// data/scan_set.h), their panels and the scan colours.
#pragma once

#include <cstdint>
#include <string>

#include "data/panel_layout.h" // nPanelLeft, nDataPanelTop, ... (per mille of the client area)
#include "platform/types.h"

class TPicture;
class TXLAWindow;

constexpr int nHistogramWidth = 200; // width of the histogram panel right of the residuals (per mille)

struct TPanelRect {
    int top, left, bottom, right;
};
// The data panel: (50, 75, 475, 975) in the two-panel layout, down to the residuals' bottom while the
// residuals are hidden.
TPanelRect DataPanelRect();

// Colour of display position p (1..nScans): the rainbow of p / nScans when scan colours follow time, else a
// cycle of 14 colours repeated once darker; black outside 1..nScans.
TColor ScanColor(int p);
// Black (0) through blue, cyan, yellow and red to dark red for i / n from 0 to 1.
TColor RainbowColor(int i, int n);

// Deletes the three plots and builds them again over the scan set's curves in scan order (nothing without
// the first signal curve): data as symbols (style 6; fluorescence data as lines), residuals as lines, the
// colours by position, and the panels laid out.
void BuildDataAndResidualPlots();
// The residuals plot holds the residual curves of the scans with a fit (ScanHasFit) only, as lines in the
// colours of their positions: none before a Run or Fit or after a failed one. (The equilibrium test keeps
// its own curves there.)
void ShowResidualsOfFittedScans();
// Sets the rectangles of the plots that exist from the panel layout and the display switches.
void LayoutPlotPanels();
// The histogram plot's rectangle alone, while it is shown.
void LayoutHistogramPlot();
// The residuals plot's rectangle under the data panel: its top moved down by the bitmap band.
void LayoutResidualsPanel();
// Renders the data plot, autoscaled first when bRescale is set; nothing without it.
void RenderDataPlot(int bRescale);
// The data plot, respectively the residuals plot, alone over the full height of both panels, then rendered
// ("Show Data" and "Show Residuals" with the other panel switched off).
void LayoutDataPlot();
void LayoutResidualsPlot();
// The upper panel's top follows the fit information's band (DataPanelTop) for the current client size: the
// plot there is laid out and rendered again when it moved (true). The equilibrium displays keep their plots.
bool FollowFitInfoBand();
// LayoutPlotPanels, then renders the data, residuals and histogram plots that exist.
void LayoutAndRenderPlots();

// Recomputes the residuals (signal - fit inside each scan's fit range, 0 outside; every point while either
// fit limit is 0; 0 for a scan without a fit), shows those of the fitted scans, rescales the residuals plot
// when asked (to the fit limits with an automatic y range, or autoscaled), writes the ScanRms file while fit
// limits are set, and renders the plot. Nothing without the residuals plot or scans.
void UpdateResidualsPlot(int bRescale);

// "ScanRms.dat" in the folder of the loaded data: one line "<file name> \t<rms>" per scan in display order,
// ending early (info sound) at a scan with an empty fit range; sets iWorstScan to the scan of largest rms.
// A file that cannot be created is reported once ("could not open ScanRms file") and never written again.
extern const char* const pszScanRmsFile;
extern uint8_t bWriteScanRmsFile; // (1); cleared for the rest of the run by a failed open
extern int iWorstScan;            // scan index with the largest rms of the last ScanRms file; 0: none
void WriteScanRmsFile();

// Redraws the panels chosen by the update preferences straight onto the window after an improvement of a
// fit, at most once per update interval (fPreference15 s) on the monotonic clock; the first call of a run
// always draws.
extern uint8_t bUpdateStarted;
extern std::int64_t nLastUpdateTick;
void RedrawDuringFit(TXLAWindow* pWindow);
