// Stand-in for the simulation arrays that Exit frees.
#include "app/pending/startup_services.h"

void FreeSimulationArrays() {}
