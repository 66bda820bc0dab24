// Stand-ins for the continuous distributions' start-up services.
#include "app/pending/startup_services.h"

void InitPriorParamsTransfer(TPriorParamsTransfer&) {}
