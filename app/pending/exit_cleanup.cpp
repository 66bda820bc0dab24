// Stand-ins for the simulation arrays and the initial profile that Exit frees.
#include "app/pending/startup_services.h"

void FreeSimulationArrays() {}
void FreeInitialProfile() {}
