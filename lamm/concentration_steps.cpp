/*
 * Holds the limits as plain globals; the setter stores its values unchecked and leaves
 * dAdjustDtMaxIncrease alone, while the reset restores all three.
 */
#include "lamm/concentration_steps.h"

double dConcentrationStepSmall = 0.05;
double dConcentrationStepLarge = 0.2;
double dAdjustDtMaxIncrease = 1.0;

void SetConcentrationStepLimits(double dSmall, double dLarge)
{
    dConcentrationStepSmall = dSmall;
    dConcentrationStepLarge = dLarge;
}

void ResetConcentrationStepLimits()
{
    dConcentrationStepSmall = 0.05;
    dConcentrationStepLarge = 0.2;
    dAdjustDtMaxIncrease = 1.0;
}
