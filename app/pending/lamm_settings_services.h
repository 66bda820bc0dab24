// Services of the model, fitting and data parts that the Lamm-solution settings command calls.
// Stand-ins (see README.md) until their owners provide them.
#pragma once

class TXLAWindow;

// The two step limits of the concentration change that follow "max dc/c" (0.05 and 0.2 times it).
void SetConcentrationStepLimits(double dSmall, double dLarge);
