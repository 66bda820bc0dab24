// Stand-in for the planning tool's start-up: its dialog buffer. The settings file is read by
// LoadDefaultKivaParameters (planning/kiva_parameters.h).
#include "app/pending/startup_services.h"

void InitKivaTransfer(TKivaTransfer&) {}
