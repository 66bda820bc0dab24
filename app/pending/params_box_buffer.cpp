// Stand-in for the model-parameter dialog's buffer.
#include "app/pending/startup_services.h"

void InitParamsBoxBuffer(TParamsBoxTransfer&) {}
