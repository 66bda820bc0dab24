// Stand-ins for the state and services of other parts of the program that the analysis screens of the paint
// read: the equilibrium screens and the realtime update, the peak labels, the area-fraction screen, and the
// printed fit information. Each is replaced by its owner's real one.
#pragma once

#include <cstdint>
#include <string>

class CWINPlot;
class TDC;
class TXLAWindow;

// Equilibrium transform screen (null or clear until it exists); the test's state: equilibrium/eq_test.h.
extern CWINPlot* pHingePlot;
extern uint8_t bShowHingePlot;   // the transform screen shows the hinge plot alone

// Peak labels of the distribution: app/distribution_commands.h.
#include "app/distribution_commands.h"


