// The plots of the analysis screen built from the scan set: the data plot (signals, in scan order), the
// residuals plot and the residuals histogram (pDataPlot, pResidualsPlot, pResidualsHistogramPlot of
// data/scan_set.h), their panels and the scan colours.
#pragma once

#include "data/panel_layout.h" // nPanelLeft, nDataPanelTop, ... (per mille of the client area)
#include "platform/types.h"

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
// Sets the rectangles of the plots that exist from the panel layout and the display switches.
void LayoutPlotPanels();
// Renders the data plot, autoscaled first when bRescale is set; nothing without it.
void RenderDataPlot(int bRescale);
