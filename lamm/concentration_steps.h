// The two step limits of the relative concentration change that follow the Lamm setting "max dc/c"
// (0.05 and 0.2 times it), and the largest relative increase of the time step of the adaptive schemes,
// which takes the value of "max dc/c" when a saved analysis is restored. The Lamm-solution settings dialog
// and the parameter backup file set them; the model evaluations hand them to the solvers.
#pragma once

extern double dConcentrationStepSmall; // [0.05]
extern double dConcentrationStepLarge; // [0.2]
extern double dAdjustDtMaxIncrease;    // [1.0]

void SetConcentrationStepLimits(double dSmall, double dLarge);
// The values of the program's start (tests).
void ResetConcentrationStepLimits();
