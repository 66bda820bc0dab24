/*
 * Holds three settings whose starting values appear twice, here and in the reset function, and
 * must agree.
 */
#include "fitting/continuous_model_state.h"

float fConfidenceLevelEntry = 0.95f;
char bSuppressRegularizationNotice = 0;
char bShowBoundaryExtrapolationPlot = 0;

void ResetContinuousModelState() {
    fConfidenceLevelEntry = 0.95f;
    bSuppressRegularizationNotice = 0;
    bShowBoundaryExtrapolationPlot = 0;
}
