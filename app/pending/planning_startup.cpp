// Stand-ins for the planning tool's start-up: its dialog buffer and its settings file.
#include "app/pending/startup_services.h"

void InitKivaTransfer(TKivaTransfer&) {}
void LoadDefaultKivaParameters(TXLAWindow*) {}
