// Stand-ins for the services the scan-set loaders call (see load_services.h).
#include "app/pending/load_services.h"

char bRepaintAfterContiRun = 0;
char bDataPanelOverlay = 0;
