#include "fitting/time_dependent_fit.h"

char bTimeDependentFit = 0;
int nTimeFitFirstScan = 0;
int nTimeFitLastScan = 0;
