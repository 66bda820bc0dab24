#include "data/cell_limits.h"

// Written by the parameter store only (fitting/parameter_store.cpp); everything else reads them as const.
namespace {
float fMeniscusValue = 0.f;
float fBottomValue = 0.f;
} // namespace
const float& fMeniscus = fMeniscusValue;
const float& fBottom = fBottomValue;

int pnSpeciesIncluded[5] = {0, 1, 0, 0, 0};
