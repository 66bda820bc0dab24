/*
 * Holds the two settings and restores their start values together.
 */
#include "fitting/discrete_geometry.h"

float fOilVolume = 0.01f;
char bFaxenApproximation = 0;

void ResetDiscreteGeometry()
{
    fOilVolume = 0.01f;
    bFaxenApproximation = 0;
}
