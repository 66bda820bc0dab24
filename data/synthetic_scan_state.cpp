#include "data/synthetic_scan_state.h"

char bSimulateFromDistribution = 0;
char bDistributionNormalized = 0;
char bInvertBandProfile = 0;
