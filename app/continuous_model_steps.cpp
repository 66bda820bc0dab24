/*
 * Shared steps of the continuous-model commands, which keep the grid settings and the parameter
 * slots showing them in agreement. A command sets up the plot first and then converts, sets or
 * writes the limits, because the plot set-up can change the limits without updating slots 1 and 5.
 */
#include "app/continuous_model_steps.h"

#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "fitting/continuous_model_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

void WriteGridLimitSlots() {
    SetSlot(1, fGridMin);
    SetSlot(5, fGridMax);
}

void SetGridLimits(float fMin, float fMax) {
    SetModelValue(fGridMin, fMin);
    SetModelValue(fGridMax, fMax);
    WriteGridLimitSlots();
}

void ConvertGridLimitsToS(float fDefaultMin, float fDefaultMax, bool bKeepOtherwise) {
    // Only the lower limit decides: 5000 to 200000 is converted as molar masses, while 0.5 to 20
    // gives way to the defaults or is kept.
    if (nScans > 0 && fGridMin > 1000) {
        float T = fTemperatureK - 273.15f;
        if (!bDlsData && pScanHeaders) T = pScanHeaders[nScans].fTemperature;
        const float fMin = fGridMin, fMax = fGridMax;
        // s needs both M and D, so D is first estimated from M at the same Celsius temperature.
        SetModelValue(fGridMin, static_cast<float>(SFromMD(fMin, static_cast<float>(DFromM(fMin, T)), T)));
        SetModelValue(fGridMax, static_cast<float>(SFromMD(fMax, static_cast<float>(DFromM(fMax, T)), T)));
    } else if (!bKeepOtherwise) {
        SetModelValue(fGridMin, fDefaultMin);
        SetModelValue(fGridMax, fDefaultMax);
    }
    WriteGridLimitSlots();
}

void SetConfidenceLevel(float fLevel) {
    SetSlot(2, fLevel);
    // Entering the continuous family anew fills slot 2 from this entry, so a level put only in the
    // slot would be lost.
    fConfidenceLevelEntry = fLevel;
    SetModelValue(fRegularizationLevel, fLevel);
}

void SetGridResolution(float fResolution) {
    SetModelValue(fGridResolution, fResolution);
    SetSlot(9, fResolution);
}

void SetupContinuousDistributionPlot() {
    const char bHeld = bContinuousModel;
    // Without a plot the set-up only puts its default range into the limits; the c(s) commands convert or
    // keep the limits the user had, so those stay.
    const bool bPlot = pDistributionPlot != nullptr;
    const float fMin = fGridMin, fMax = fGridMax;
    // Raised only during the set-up; the caller's value returns afterwards.
    bContinuousModel = 1;
    SetupDistributionPlot();
    bContinuousModel = bHeld;
    if (!bPlot) {
        SetModelValue(fGridMin, fMin);
        SetModelValue(fGridMax, fMax);
    }
}

void SwitchToTikhonovRegularization(TXLAWindow* pWindow, bool bNotice) {
    if (bNotice) MessageBox(pWindow, "Please Note: Switching now to Tikhonov-Phillips Regularization", "ls-g(s)");
    bTikhonovRegularization = true;
    pWindow->CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, true);
    bMaxEntRegularization = false;
    pWindow->CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
}
