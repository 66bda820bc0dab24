/*
 * Shows the fluorescence correction settings on one dialog page and writes them back when the user
 * accepts. FillFloToolTransfer turns the global FluorescenceCorrections into check states and
 * scaled texts, the dialog edits that block in place, and CmVodAdudu converts the block back once
 * the dialog ends with OK. The scale factors used in filling and in reading back have to stay
 * inverse to each other. Menu check marks are renewed along with the settings, and nonlinear
 * detection alone may also call ApplyNonlinearDetection at once.
 */
#include "lamm_variants/commands/flo_tool_box.h"

#include <cmath>
#include <cstdio>

#include "app/txla_window.h"
#include "data/scan_file.h"
#include "distributions/nonlinear_detection.h"
#include "fitting/fluorescence_corrections.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "resources/resources.h"

namespace {

// A longer result is cut to 63 characters and still terminated. The largest float times 1e7 needs
// 46 digits, a point and four decimals, so the scaled settings fit.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

float Value(const std::string& text) { return TextToFloat(text.c_str()); }

// Both items stand for the same correction, so they are set together and can't show different
// states.
void CheckPair(TXLAWindow* pWindow, int a, int b, bool bOn) {
    pWindow->CheckMenuItem(a, bOn);
    pWindow->CheckMenuItem(b, bOn);
}

} // namespace

void InitFloToolTransfer(TFloToolTransfer& buffer) { buffer = TFloToolTransfer{}; }

// Every member of the block is overwritten, so edits left from an earlier, cancelled dialog don't
// reappear the next time it opens.
void FillFloToolTransfer(TFloToolTransfer& t) {
    const TFluorescenceCorrections& c = FluorescenceCorrections;
    t.bFitRadialGradient = c.bFitRadialGradient;
    t.sRadialGradient = Format("%.4f", c.fRadialGradient);
    t.bRadialGradient = c.bRadialGradient;
    t.bLinearTimeDrift = c.bLinearTimeDrift;
    t.bFitLinearTimeDrift = c.bFitLinearTimeDrift;
    // A stored drift of 0.015 is shown as 1.5000; CmVodAdudu multiplies by 0.01 to get back.
    t.sLinearTimeDrift = Format("%.4f", 100.0 * c.fLinearTimeDrift);
    t.bPhotophysicsModel = c.bPhotophysicsModel;
    t.sPhotophysicsRate = Format("%.3f", c.fPhotophysicsRate);
    t.sLimitingSignalLevel = Format("%.3f", 100.0 * c.fLimitingSignalLevel);
    t.bFitPhotophysicsRate = c.bFitPhotophysicsRate;
    t.bFitLimitingSignalLevel = c.bFitLimitingSignalLevel;
    t.bFitConeRadius = c.bFitConeRadius;
    t.sConeRadius = Format("%.4f", c.fConeRadius);
    t.bExcitationShadow = c.bExcitationShadow;
    t.bFitConvolutionWidth = c.bFitConvolutionWidth;
    t.sConvolutionWidth = Format("%.4f", c.fConvolutionWidth);
    t.sConvolutionCutoff = Format("%.4f", c.fConvolutionCutoff);
    t.bRadialConvolution = c.bRadialConvolution;
    t.bNonlinearDetection = c.bNonlinearDetection;
    t.sDetectionPower = Format("%.4f", c.fDetectionPower);
    t.sDetectionBaseline = Format("%.4f", c.fDetectionBaseline);
    t.bFitDetectionPower = c.bFitDetectionPower;
    t.bShowTransformedData = c.bShowTransformedData;
    t.bSignalDepletion = c.bSignalDepletion;
    t.sDepletionS = Format("%.4f", c.fDepletionS);
    // Without this factor a typical value such as 6e-7 would print as 0.0000; with it the field
    // shows 6.0000.
    t.sDepletionD = Format("%.4f", 1e7 * double(c.fDepletionD));
    t.sDepletionAmplitude = Format("%.4f", c.fDepletionAmplitude);
    // The setting holds the logarithm but the user sees ks: -3 is shown as 0.00100, and the floor
    // of -8 as 0.00000, which reads back as -8.
    t.sDepletionKs = Format("%.5f", std::pow(10.0, double(c.fDepletionLogKs)));
    t.bFitDepletionS = c.bFitDepletionS;
    t.bFitDepletionD = c.bFitDepletionD;
    t.bFitDepletionAmplitude = c.bFitDepletionAmplitude;
    t.bFitDepletionKs = c.bFitDepletionKs;
}

// Each control id is tied to one member of the block. CanClose looks up edit fields by the same
// ids, so an id that changes must change in both places.
FloToolBox::FloToolBox(TWindow* parent, TFloToolTransfer& t) : TDialog(parent, DIALOG_916) {
    BindCheck(613, t.bFitRadialGradient);
    BindEdit(612, t.sRadialGradient);
    BindCheck(615, t.bRadialGradient);
    BindCheck(621, t.bLinearTimeDrift);
    BindCheck(620, t.bFitLinearTimeDrift);
    BindEdit(614, t.sLinearTimeDrift);
    BindCheck(835, t.bPhotophysicsModel);
    BindEdit(834, t.sPhotophysicsRate);
    BindEdit(450, t.sLimitingSignalLevel);
    BindCheck(832, t.bFitPhotophysicsRate);
    BindCheck(449, t.bFitLimitingSignalLevel);
    BindCheck(622, t.bFitConeRadius);
    BindEdit(616, t.sConeRadius);
    BindCheck(623, t.bExcitationShadow);
    BindCheck(624, t.bFitConvolutionWidth);
    BindEdit(617, t.sConvolutionWidth);
    BindEdit(619, t.sConvolutionCutoff);
    BindCheck(625, t.bRadialConvolution);
    BindCheck(626, t.bNonlinearDetection);
    BindEdit(618, t.sDetectionPower);
    BindEdit(627, t.sDetectionBaseline);
    BindCheck(630, t.bFitDetectionPower);
    BindCheck(640, t.bShowTransformedData);
    BindCheck(401, t.bSignalDepletion);
    BindEdit(414, t.sDepletionS);
    BindEdit(413, t.sDepletionD);
    BindEdit(405, t.sDepletionAmplitude);
    BindEdit(412, t.sDepletionKs);
    BindCheck(404, t.bFitDepletionS);
    BindCheck(403, t.bFitDepletionD);
    BindCheck(402, t.bFitDepletionAmplitude);
    BindCheck(409, t.bFitDepletionKs);
}

// Tests run in list order and stop mattering once nInvalid is set, so one message appears per
// attempt, for the first failure. Control id 0 can't be used here because 0 means that nothing has
// failed yet.
bool FloToolBox::CanClose() {
    int nInvalid = 0; // the first field that fails
    for (int id : {612, 614, 627})
        if (!nInvalid && !IsNumber(GetControlText(id).c_str())) nInvalid = id;
    // These fields reject negative numbers. The gradient, the drift and the detection baseline are
    // in the list above because they may be below zero.
    for (int id : {834, 450, 616, 617, 619, 618, 414, 413, 405, 412})
        if (!nInvalid && !IsNonNegativeNumber(GetControlText(id).c_str())) nInvalid = id;
    if (!nInvalid) return true;
    MessageBeep();
    MessageBox(this, InvalidEntryText(nInvalid), kInputErrorCaption, TBoxButtons::Ok);
    return false;
}

void TXLAWindow::CmVodAdudu() {
    // The question is put only when the data are not fluorescence data; any answer but Yes ends
    // the command with the settings untouched.
    if (!bFluorescenceData &&
        MessageBox(this, "this is intended for fluorescence data - proceed anyway?", "VodAdudu",
                   TBoxButtons::YesNo) != kIdYes)
        return;
    // A reference to the shared block, not a copy: the dialog writes into it, and the code below
    // reads the user's entries from it.
    TFloToolTransfer& t = FloToolTransfer;
    FillFloToolTransfer(t);
    FloToolBox box(this, t);
    // Up to here only the transfer block has changed, so leaving the dialog without OK keeps all
    // corrections as they were.
    if (box.Execute() != kIdOk) return;

    TFluorescenceCorrections& c = FluorescenceCorrections;
    c.bSignalDepletion = t.bSignalDepletion;
    CheckMenuItem(CM_JOHNSTON_OGSTON_DEPLETION, c.bSignalDepletion != 0);
    c.fDepletionS = Value(t.sDepletionS);
    // Inverse of the 1e7 used for display: an entry of 6 is stored as 6e-7.
    c.fDepletionD = Value(t.sDepletionD) * 1e-7f;
    c.fDepletionAmplitude = Value(t.sDepletionAmplitude);
    const float ks = Value(t.sDepletionKs);
    // The logarithm of 0 is not finite, so ks at or below 1e-8 is stored as -8. An entry of 0.001
    // gives -3.
    c.fDepletionLogKs = ks > 1e-8f ? std::log10(ks) : -8.0f;
    c.bFitDepletionS = t.bFitDepletionS;
    c.bFitDepletionD = t.bFitDepletionD;
    c.bFitDepletionAmplitude = t.bFitDepletionAmplitude;
    c.bFitDepletionKs = t.bFitDepletionKs;

    c.bFitRadialGradient = t.bFitRadialGradient;
    c.fRadialGradient = Value(t.sRadialGradient);
    c.bRadialGradient = t.bRadialGradient;
    CheckPair(this, CM_RADIAL_MAGNIFICATION_GRADIENT, CM_RADIAL_MAGNIFICATION_GRADIENT_MENU, c.bRadialGradient);

    c.bLinearTimeDrift = t.bLinearTimeDrift;
    // A fit flag without its model would free a parameter that has no effect, so it is kept only
    // while the linear drift is on. The two photophysics fit flags below follow the same rule.
    c.bFitLinearTimeDrift = t.bLinearTimeDrift && t.bFitLinearTimeDrift;
    c.fLinearTimeDrift = Value(t.sLinearTimeDrift) * 0.01f;
    c.bPhotophysicsModel = t.bPhotophysicsModel;
    c.fPhotophysicsRate = Value(t.sPhotophysicsRate);
    c.fLimitingSignalLevel = Value(t.sLimitingSignalLevel) * 0.01f;
    c.bFitPhotophysicsRate = t.bPhotophysicsModel && t.bFitPhotophysicsRate;
    c.bFitLimitingSignalLevel = t.bPhotophysicsModel && t.bFitLimitingSignalLevel;
    // Derived rather than taken from the dialog: it is set when either time model is on, and it
    // drives the one pair of menu items they share.
    c.bSignalTimeDrift = c.bLinearTimeDrift || c.bPhotophysicsModel;
    CheckPair(this, CM_SIGNAL_TIME_DRIFT, CM_SIGNAL_TIME_DRIFT_MENU, c.bSignalTimeDrift);

    c.bFitConeRadius = t.bFitConeRadius;
    c.fConeRadius = Value(t.sConeRadius);
    c.bExcitationShadow = t.bExcitationShadow;
    CheckPair(this, CM_EXCITATION_SHADOW, CM_EXCITATION_SHADOW_MENU, c.bExcitationShadow);

    c.bFitConvolutionWidth = t.bFitConvolutionWidth;
    c.fConvolutionWidth = Value(t.sConvolutionWidth);
    c.fConvolutionCutoff = Value(t.sConvolutionCutoff);
    c.bRadialConvolution = t.bRadialConvolution;
    CheckPair(this, CM_SIGNAL_RADIAL_CONVOLUTION, CM_SIGNAL_RADIAL_CONVOLUTION_MENU, c.bRadialConvolution);

    // Three cases follow: the state is unchanged, newly switched on, or newly switched off. The
    // comparison with 0 turns the stored flag into a bool first.
    if (t.bNonlinearDetection == (c.bNonlinearDetection != 0)) {
        // The old values are saved before they are overwritten, because the test below needs them
        // to tell whether anything changed.
        const float powerBefore = c.fDetectionPower, baselineBefore = c.fDetectionBaseline;
        const char showBefore = c.bShowTransformedData;
        c.bFitDetectionPower = t.bFitDetectionPower;
        c.bShowTransformedData = t.bShowTransformedData;
        c.fDetectionBaseline = Value(t.sDetectionBaseline);
        c.fDetectionPower = Value(t.sDetectionPower);
        if (c.fDetectionPower < 0) c.fDetectionPower = 0.01f;
        CheckPair(this, CM_NONLINEAR_DETECTION, CM_NONLINEAR_DETECTION_MENU, c.bNonlinearDetection);
        // Values pass through four-decimal text, so a stored power of 0.98765 returns as 0.9877
        // and counts as a change even if the user did not touch it.
        if (c.fDetectionPower != powerBefore || c.fDetectionBaseline != baselineBefore ||
            c.bShowTransformedData != showBefore)
            ApplyNonlinearDetection(c.fDetectionPower, c.fDetectionBaseline, c.bShowTransformedData);
    } else if (t.bNonlinearDetection) {
        c.bNonlinearDetection = 1;
        CheckPair(this, CM_NONLINEAR_DETECTION, CM_NONLINEAR_DETECTION_MENU, true);
    } else {
        // Going back to the original data uses the power and baseline that were last applied, not
        // the ones now typed in the dialog, since those may differ.
        if (NonlinearDetection.bTransformedShown)
            ApplyNonlinearDetection(NonlinearDetection.dAppliedDetectionPower,
                                    NonlinearDetection.dAppliedDetectionBaseline, 0);
        // The flags are cleared after the data have been switched back; power and baseline keep
        // their values for the next use.
        c.bNonlinearDetection = c.bShowTransformedData = c.bFitDetectionPower = 0;
        CheckPair(this, CM_NONLINEAR_DETECTION, CM_NONLINEAR_DETECTION_MENU, false);
    }
}
