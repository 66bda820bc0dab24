// Settings that the continuous, ls-g*(s) and boundary-analysis model commands keep beside the model flags
// (fitting/model_flags.h) and the model settings (fitting/model_settings.h). Initial values in brackets;
// ResetContinuousModelState restores them. User-interface thread only.
#pragma once

// The confidence level that c(M) writes to slot 2 when the continuous family is entered; the ls-g*(s),
// zone and electrophoresis commands set it with fRegularizationLevel [0.95].
extern float fConfidenceLevelEntry;
// The "Please Note" notices of the regularization switch are not shown while the hybrid c(s)/ls-g*(s)
// command selects its inner model [0].
extern char bSuppressRegularizationNotice;
// The boundary analyses also show s(app) against 1/sqrt(t) [0].
extern char bShowBoundaryExtrapolationPlot;

void ResetContinuousModelState();
