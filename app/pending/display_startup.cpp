// Stand-ins for the display's start-up services.
#include "app/pending/startup_services.h"

void ProbeExternalPlotTools(TXLAWindow*) {}
