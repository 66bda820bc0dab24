// Stand-ins for the planning tool's parameter dialog.
#include "planning/kiva_dialog.h"

void InitKivaTransfer(TKivaTransfer&) {}
bool RunKivaParametersDialog(TXLAWindow*) { return false; }
bool RunMinimumTimeParameters(TXLAWindow*) { return false; }
