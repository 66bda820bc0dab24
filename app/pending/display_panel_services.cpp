#include "app/pending/display_panel_services.h"

#include "fitting/fit_info.h"
#include "platform/dc.h"

// Null means no hinge plot exists, so test before dereferencing.
CWINPlot* pHingePlot = nullptr;
uint8_t bShowHingePlot = 0;



