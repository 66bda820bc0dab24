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
