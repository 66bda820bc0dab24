#include "fitting/continuous_model_state.h"

float fConfidenceLevelEntry = 0.95f;
char bSuppressRegularizationNotice = 0;
double dPriorPowerLawA = 0.0159;
double dPriorPowerLawB = 0.47;
char bShowBoundaryExtrapolationPlot = 0;

void ResetContinuousModelState() {
    fConfidenceLevelEntry = 0.95f;
    bSuppressRegularizationNotice = 0;
    dPriorPowerLawA = 0.0159;
    dPriorPowerLawB = 0.47;
    bShowBoundaryExtrapolationPlot = 0;
}
