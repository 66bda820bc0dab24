// Stand-ins for the dialog buffers of the special solvers.
#include "app/pending/startup_services.h"

void InitBufferSedTransfer(TBufferSedTransfer&) {}
