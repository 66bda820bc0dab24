#include "app/pending/run_services.h"

char bPriorOnceFromDiscreteSpecies = 0;
char bAdaptiveSolverUsed = 0;
char bNewBestRmsd = 0;
