// The commands that switch the fluorescence detection corrections on or off and ask their values and fit
// flags. Both command ids of a pair reach the same handler, which checks or unchecks both menu items. A
// command changes settings only; the corrections take effect at the next Run or Fit.
#include <cmath>

#include "app/txla_window.h"
#include "data/scan_file.h"
#include "distributions/nonlinear_detection.h"
#include "fitting/fluorescence_corrections.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "resources/command_ids.h"

namespace {

// Only Yes gives true; any other way of ending the box counts as No. Handlers store this result
// directly as a fit flag.
bool Ask(TXLAWindow* pWindow, const char* question, const char* caption) {
    return MessageBox(pWindow, question, caption, TBoxButtons::YesNo) == kIdYes;
}

// On data that are not fluorescence data the user confirms first; false ends the command.
bool ProceedOnThisData(TXLAWindow* pWindow, const char* caption) {
    // Fluorescence data skip the question because the left side already decides the result.
    return bFluorescenceData || Ask(pWindow, "this is intended for fluorescence data - proceed anyway?", caption);
}

// Asks a number showing the current value x scale; stores the answer / scale, keeps the value on Cancel.
void AskScaled(float& value, float scale, const char* prompt) {
    float answer = 0;
    // With scale 100 a stored 0.02 is offered as 2, and an answer of 3 is stored as 0.03. The
    // scale must not be 0.
    if (AskFloat(answer, value * scale, true, prompt)) value = answer / scale;
}

void AskValue(float& value, const char* prompt) { AskScaled(value, 1.0f, prompt); }

void CheckPair(TXLAWindow* pWindow, int a, int b, bool bOn) {
    pWindow->CheckMenuItem(a, bOn);
    pWindow->CheckMenuItem(b, bOn);
}

} // namespace

// Saying No to either question switches the correction off, even if it was on before, and drops
// its fit flag. The width and the cutoff are kept and offered again the next time.
void TXLAWindow::CmSignalRadialConvolution() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Signal Radial Convolution";
    // The second question appears only after the first has been passed, because the or stops at
    // the first refusal.
    if (!ProceedOnThisData(this, caption) || !Ask(this, "use radial convolution?", caption)) {
        c.bRadialConvolution = c.bFitConvolutionWidth = 0;
        CheckPair(this, CM_SIGNAL_RADIAL_CONVOLUTION, CM_SIGNAL_RADIAL_CONVOLUTION_MENU, false);
        return;
    }
    // The flag is set before the values are asked. Cancelling a value prompt therefore leaves the
    // correction on with the former number; it does not undo the command.
    c.bRadialConvolution = 1;
    CheckPair(this, CM_SIGNAL_RADIAL_CONVOLUTION, CM_SIGNAL_RADIAL_CONVOLUTION_MENU, true);
    AskValue(c.fConvolutionWidth, "characteristic width (cm)");
    c.bFitConvolutionWidth = Ask(this, "fit characteristic convolution width?", caption);
    AskValue(c.fConvolutionCutoff, "consider dist factor");
}

// Same course as the radial convolution: a refusal clears the switch and the fit flag, while
// consent sets the switch, then asks for the radius and whether to fit it.
void TXLAWindow::CmExcitationShadow() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Signal Excitation Shadow";
    if (!ProceedOnThisData(this, caption) ||
        !Ask(this, "account for excitation shadow at bottom of cell??", caption)) {
        // The fit flag goes with the switch, so a later fit is not left with a free cone radius
        // for a correction that is off. The radius itself stays.
        c.bExcitationShadow = c.bFitConeRadius = 0;
        CheckPair(this, CM_EXCITATION_SHADOW, CM_EXCITATION_SHADOW_MENU, false);
        return;
    }
    c.bExcitationShadow = 1;
    CheckPair(this, CM_EXCITATION_SHADOW, CM_EXCITATION_SHADOW_MENU, true);
    AskValue(c.fConeRadius, "cone radius (cm)");
    c.bFitConeRadius = Ask(this, "fit cone radius?", caption);
}

// Follows the same pattern. The number is stored just as it is typed, with no scaling, and matches
// what the tools dialog shows for the same setting.
void TXLAWindow::CmRadialMagnificationGradient() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Signal Amplitude Change With Radius";
    if (!ProceedOnThisData(this, caption) || !Ask(this, "use radial magnification gradient?", caption)) {
        c.bRadialGradient = c.bFitRadialGradient = 0;
        CheckPair(this, CM_RADIAL_MAGNIFICATION_GRADIENT, CM_RADIAL_MAGNIFICATION_GRADIENT_MENU, false);
        return;
    }
    c.bRadialGradient = 1;
    CheckPair(this, CM_RADIAL_MAGNIFICATION_GRADIENT, CM_RADIAL_MAGNIFICATION_GRADIENT_MENU, true);
    AskValue(c.fRadialGradient, "1+da/dr");
    c.bFitRadialGradient = Ask(this, "fit radial magnification gradient?", caption);
}

// Unlike the other handlers this one clears everything first and then builds the state up from the
// answers. Refusing at any point thus needs no clean-up, and a model that was on must be confirmed
// again to stay on.
void TXLAWindow::CmSignalTimeDrift() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Signal Amplitude Change With Time";
    // Only the switches and fit flags are reset. The drift, rate and signal level survive and are
    // offered as defaults.
    c.bSignalTimeDrift = c.bLinearTimeDrift = c.bFitLinearTimeDrift = 0;
    c.bPhotophysicsModel = c.bFitPhotophysicsRate = c.bFitLimitingSignalLevel = 0;
    CheckPair(this, CM_SIGNAL_TIME_DRIFT, CM_SIGNAL_TIME_DRIFT_MENU, false);
    if (!ProceedOnThisData(this, caption)) return;
    if (Ask(this, "use linear temporal magnification drift?", caption)) {
        c.bSignalTimeDrift = c.bLinearTimeDrift = 1;
        // Stored as a fraction and asked in percent: 0.015 is offered as 1.5, and an answer of 2
        // is stored as 0.02.
        AskScaled(c.fLinearTimeDrift, 100.0f, "(df/dt) [%/h]");
        c.bFitLinearTimeDrift = Ask(this, "fit temporal magnification drift?", caption);
    }
    // This question does not depend on the answer to the first, so both models can be on together;
    // either one sets the common flag.
    if (Ask(this, "use exponential photophysics model?", caption)) {
        c.bSignalTimeDrift = c.bPhotophysicsModel = 1;
        AskValue(c.fPhotophysicsRate, "rate [per h]");
        AskScaled(c.fLimitingSignalLevel, 100.0f, "limiting signal level [%]");
        c.bFitLimitingSignalLevel = Ask(this, "fit limiting signal level?", caption);
        c.bFitPhotophysicsRate = Ask(this, "fit temporal magnification drift?", caption);
    }
    // The items were unchecked at the start, so they need setting only when at least one model was
    // accepted.
    if (c.bSignalTimeDrift) CheckPair(this, CM_SIGNAL_TIME_DRIFT, CM_SIGNAL_TIME_DRIFT_MENU, true);
}

// This correction has a single menu item, hence the direct call instead of CheckPair. Each
// parameter is asked together with its fit flag, and cancelling a number keeps the old one but
// still leads to the fit question.
void TXLAWindow::CmJohnstonOgstonDepletion() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Johnston Ogston Signal Depletion";
    if (!ProceedOnThisData(this, caption) ||
        !Ask(this, "account for Johnston Ogston anomaly of moving signal depletion?", caption)) {
        c.bSignalDepletion = c.bFitDepletionS = c.bFitDepletionD = c.bFitDepletionAmplitude = 0;
        CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, false);
        return;
    }
    c.bSignalDepletion = 1;
    CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, true);
    AskValue(c.fDepletionS, "s-value of depletion (S)");
    c.bFitDepletionS = Ask(this, "fit s-value?", caption);
    // The prompt works in units of 1e-7: a stored 6e-7 is offered as 6, and an answer of 5 is
    // stored as 5e-7.
    AskScaled(c.fDepletionD, 1e7f, "D-value of depletion (F)");
    c.bFitDepletionD = Ask(this, "fit D-value?", caption);
    AskValue(c.fDepletionAmplitude, "amplitude of depletion (S)");
    c.bFitDepletionAmplitude = Ask(this, "fit amplitude?", caption);
    float ks = 0;
    // The setting is a logarithm but the user is asked for ks itself: -3 is offered as 0.001, and
    // 0.01 is stored as -2. On Cancel the stored logarithm is not touched, which avoids a needless
    // conversion there and back.
    if (AskFloat(ks, std::pow(10.0f, c.fDepletionLogKs), true, "ks-value"))
        c.fDepletionLogKs = ks > 0 ? std::log10(ks) : -8.0f; // no logarithm: the smallest ks of the tools dialog
    c.bFitDepletionKs = Ask(this, "fit ks-value?", caption);
}

// The menu items of the pairs.
void TXLAWindow::CmSignalRadialConvolutionMenu() { CmSignalRadialConvolution(); }
void TXLAWindow::CmExcitationShadowMenu() { CmExcitationShadow(); }
void TXLAWindow::CmRadialMagnificationGradientMenu() { CmRadialMagnificationGradient(); }
void TXLAWindow::CmSignalTimeDriftMenu() { CmSignalTimeDrift(); }

// Differs from the other corrections in that it calls ApplyNonlinearDetection at once instead of
// waiting for a run.
void TXLAWindow::CmNonlinearDetection() {
    TFluorescenceCorrections& c = FluorescenceCorrections;
    const char* caption = "Nonlinear Detection";
    if (ProceedOnThisData(this, caption) && Ask(this, "account for nonlinear detection", caption)) {
        c.bNonlinearDetection = 1;
        CheckPair(this, CM_NONLINEAR_DETECTION, CM_NONLINEAR_DETECTION_MENU, true);
        // The answer goes into a local copy, so a rejected entry never reaches the settings while
        // the question is repeated. The test is written as a negated comparison so that it also
        // catches a value that is not a number.
        float power = c.fDetectionPower;
        // A power at or below 0 has no inverse transform: asked again.
        while (AskFloat(power, c.fDetectionPower, true, "power coeff d(log(a))/dc") && !(power > 0)) {
        }
        // Cancel ends the loop whatever the copy then holds, so the sign is tested once more
        // before it is stored.
        if (power > 0) c.fDetectionPower = power;
        c.bFitDetectionPower = Ask(this, "fit power coefficient?", caption);
        AskValue(c.fDetectionBaseline, "baseline for power law");
        c.bShowTransformedData = Ask(this, "want to show transformed data (YES) or original (NO)?", caption);
        // Called after all three answers are in, since it takes the power, the baseline and the
        // choice of display together. The window is then redrawn to show the result.
        ApplyNonlinearDetection(c.fDetectionPower, c.fDetectionBaseline, c.bShowTransformedData);
        Invalidate();
        return;
    }
    // Only data now shown transformed have to be switched back. The power and baseline last
    // applied are passed, as the settings may have changed since.
    if (c.bNonlinearDetection && NonlinearDetection.bTransformedShown) {
        c.bShowTransformedData = 0;
        ApplyNonlinearDetection(NonlinearDetection.dAppliedDetectionPower,
                                NonlinearDetection.dAppliedDetectionBaseline, 0);
    }
    // Reached on refusal of either question, whether or not the correction was on before. Power
    // and baseline stay as defaults for the next time.
    c.bNonlinearDetection = c.bFitDetectionPower = 0;
    CheckPair(this, CM_NONLINEAR_DETECTION, CM_NONLINEAR_DETECTION_MENU, false);
}

void TXLAWindow::CmNonlinearDetectionMenu() { CmNonlinearDetection(); }
