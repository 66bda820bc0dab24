// Stand-ins for the display's start-up services.
#include "app/pending/startup_services.h"

bool bShowResidualsHistogram = true;

void ProbeExternalPlotTools(TXLAWindow*) {}
void LayoutAndRenderPlots() {}
void ClearZoomHistory() {}
