// Steps shared by the continuous-distribution, ls-g*(s) and light-scattering model commands, beside the
// general steps of app/model_reset.h.
#pragma once

#include "fitting/parameter_store.h" // SetSlot and SetSlotFlag, the one way into the parameter vector

class TXLAWindow;

// The grid limits: fGridMin, fGridMax and slots 1 and 5.
void SetGridLimits(float fMin, float fMax);
// Slots 1 and 5 from fGridMin and fGridMax.
void WriteGridLimitSlots();
// Molar-mass limits (scans loaded and fGridMin above 1000) become sedimentation coefficients through D(M)
// at the temperature of the data (the last scan's header unless light-scattering data are loaded); other
// limits are replaced by fDefaultMin..fDefaultMax, or kept when bKeepOtherwise. Slots 1 and 5 follow.
void ConvertGridLimitsToS(float fDefaultMin, float fDefaultMax, bool bKeepOtherwise = false);
// The confidence level of the regularization: slot 2, fConfidenceLevelEntry and fRegularizationLevel.
void SetConfidenceLevel(float fLevel);
// The grid resolution: fGridResolution and slot 9.
void SetGridResolution(float fResolution);

// The distribution plot set up with bContinuousModel held at 1.
void SetupContinuousDistributionPlot();

// Tikhonov-Phillips regularization (294 checked, maximum entropy 295 unchecked), after the notice
// "Please Note: Switching now to Tikhonov-Phillips Regularization" (caption "ls-g(s)") when bNotice.
void SwitchToTikhonovRegularization(TXLAWindow* pWindow, bool bNotice);
