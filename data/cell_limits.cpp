#include "data/cell_limits.h"

float fMeniscus = 0.f;
float fBottom = 0.f;
int pnSpeciesIncluded[5] = {0, 1, 0, 0, 0};
