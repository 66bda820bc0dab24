// Stand-ins for the parameter store and the model-parameter dialog's buffer.
#include "app/pending/startup_services.h"

void AllocParameterStore() {}
void InitParamsBoxBuffer(TParamsBoxTransfer&) {}
