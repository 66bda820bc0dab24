// State of the main window's display that painting, the mouse and key handlers and the tools share.
#pragma once

#include <cstdint>

class CWINPlot;

// Client size in pixels, stored at the start of every paint (1400 x 1000 before the first).
extern int nClientWidth, nClientHeight;

extern uint8_t bShowDisclaimerText;      // the first analysis paint writes the disclaimer, then clears it (1)
extern uint8_t bRepaintWithErase;        // a paint without erase asked for a full repaint (0)
extern uint8_t bLoadingData;             // scan files are being loaded: nothing is painted (0)
extern uint8_t bKivaPlotShown;           // the last paint showed the planning result plot; clicks are ignored
extern uint8_t bAuxPlotShown;            // the last paint showed (and released) the auxiliary plot
extern uint8_t bKeepAdHocPlots;          // the planning tool's ad-hoc plot survives the paint that shows it
extern uint8_t bAuxPlotFixedRange;       // the auxiliary plot keeps its own range
extern uint8_t bShowSpeedProfileOverlay; // the rotor-speed profile is drawn over the auxiliary plot

// The auxiliary plot of the analysis modes (calculators, logs, estimates); owned through this pointer and
// released by FreePlotArrays.
extern CWINPlot* pAuxPlot;

// ---- what the analysis screen shows of the data and the fit (the Display menu's switches) ----
extern uint8_t bShowData;                // the data panel (item 232) (1)
extern uint8_t bShowResiduals;           // the residuals panel (item 209) (1)
extern uint8_t bShowResidualsBitmap;     // the residuals bitmap above the residuals (item 504) (1)
extern uint8_t bShowResidualsHistogram;  // the residuals histogram panel (item 943); cleared at window set-up
extern float fBitmapFullScale;           // residual of full brightness in the bitmap; 0: autoscale (0.05)
extern uint8_t bBitmapBlackWhite;        // grey-scale bitmap (item 505), else red and blue (1)
extern uint8_t bBitmapHighlightExtremes; // grey scale: residuals beyond full scale red/magenta (1)
extern uint8_t bBitmapContinuousShading; // continuous shading (item 506), else three levels (1)
extern uint8_t bDataMarksAsLines;        // the scans of the data plot are drawn as lines (0)
extern uint8_t bOption210;               // the pointer over a plot names the nearest scan's file (1)

// The on-screen button "remove TI and RI" beside the data plot (null when not shown; owned by the display).
// The other on-screen buttons are those of display/commands/screen_buttons.h; PlayScreenButtons (there) draws them all
// into the paint's context in their drawing order.
class CScreenButton;
class TDC;
extern CScreenButton* pRemoveNoiseButton;
void PlayScreenButtons(TDC& dc);
