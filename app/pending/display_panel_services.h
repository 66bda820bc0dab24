// Stand-ins for the state and services of other parts of the program that the analysis screens of the paint
// read: the equilibrium screens and the realtime update, the peak labels, the area-fraction screen, and the
// printed fit information. Each is replaced by its owner's real one.
#pragma once

#include <cstdint>
#include <string>

class CWINPlot;
class TDC;
class TXLAWindow;

// Equilibrium transform screen and the approach-to-equilibrium test (null or clear until they exist).
extern CWINPlot* pHingePlot;
extern CWINPlot* pEqTestPlot;
extern uint8_t bShowHingePlot;   // the transform screen shows the hinge plot alone
extern uint8_t bEqTestDisplay;   // the approach-to-equilibrium test owns the screen
extern uint8_t bEqTestPending;   // ... and hides the bitmap and histogram
extern uint8_t bEqTestPlotShown; // ... and keeps the auxiliary plot
extern uint8_t bRealtimeUpdate;  // the realtime update writes its two status texts
extern std::string szRealtimeStatus[2];
void RenderEqTestPlot();
void ShowMStarCMStatistics(TXLAWindow* pWindow, TDC& dc);

// Peak labels of the distribution: app/distribution_commands.h.
#include "app/distribution_commands.h"


