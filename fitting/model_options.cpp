/*
 * Defines the model switches and values that the parameter dialog sets. The initialisers and
 * ResetModelOptions hold the same start values separately, so a changed default has to be entered
 * in both places or a reset would differ from the program's start.
 */
#include "fitting/model_options.h"

char bParametersConfirmed = 0;
char bNonidealRepulsive = 0, bNonidealSecond = 0, bNonidealPolynomial = 0, bNonidealCsCl = 0;
char bInvertBand = 0;
char bNonidealEstimateFromData = 0;
float fRegularization2D = 0.01f;
float fHybridLsgThreshold = 10.0f;
int bFitPowerLawKb = 0;
char bAreaFractionDisjointGroups = 1, bFitBoundaryFractions = 0, bAreaFractionFitInfoOff = 0;
char bDlsLinearIntegration = 1;

void ResetModelOptions() {
    bParametersConfirmed = 0;
    bNonidealRepulsive = bNonidealSecond = bNonidealPolynomial = bNonidealCsCl = 0;
    bInvertBand = 0;
    bNonidealEstimateFromData = 0;
    fRegularization2D = 0.01f;
    fHybridLsgThreshold = 10.0f;
    bFitPowerLawKb = 0;
    bAreaFractionDisjointGroups = 1;
    bFitBoundaryFractions = bAreaFractionFitInfoOff = 0;
    bDlsLinearIntegration = 1;
}
