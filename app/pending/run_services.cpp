/*
 * Defines the two per-run flags, both cleared at program start.
 */
#include "app/pending/run_services.h"

char bAdaptiveSolverUsed = 0;
char bNewBestRmsd = 0;
