#include "app/pending/display_panel_services.h"

#include "fitting/fit_info.h"
#include "platform/dc.h"

CWINPlot* pHingePlot = nullptr;
CWINPlot* pEqTestPlot = nullptr;
uint8_t bShowHingePlot = 0;
uint8_t bEqTestDisplay = 0;
uint8_t bEqTestPending = 0;
uint8_t bEqTestPlotShown = 0;
uint8_t bRealtimeUpdate = 0;
std::string szRealtimeStatus[2];
void RenderEqTestPlot() {}
void ShowMStarCMStatistics(TXLAWindow*, TDC&) {}



