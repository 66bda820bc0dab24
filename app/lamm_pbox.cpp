// The dialog of the Lamm-solution settings and the command "Lamm Equation Parameters".
#include "app/lamm_pbox.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "app/lamm_settings_file.h"
#include "lamm/solver_state.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"
#include "numerics/services/services.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "resources/resources.h"

namespace {

constexpr int kEntryTimesFromW2t = 8;
constexpr int kEntryCheckRotorAcceleration = 26;
constexpr const char* kApplicationCaption = "RIVOrazezuv"; // boxes without a caption of their own
constexpr double dRpmToRadPerS = 0.10471975511965977;      // 2 pi / 60

bool IsTextEntry(const LammSettingEntry& e) {
    return e.pszDialogFormat != nullptr;
}

// The leading decimal number of a field's text; 0 when there is none.
double TextValue(const std::string& text) {
    const char* p = text.c_str();
    double dValue = 0.0;
    return ScanDouble(p, p + text.size(), dValue) ? dValue : 0.0;
}

// The value an entry's text stands for, as the setting holds it (percent and log10 undone).
double HeldValueOfText(const LammSettingEntry& e, const std::string& text) {
    double dValue = TextValue(text);
    if (e.scale == kLammScaleDialogPercent) dValue *= 0.01;
    if (e.scale == kLammScaleLog10) dValue = std::pow(10.0, dValue);
    return dValue;
}

// The close check of a number field: a number whose value lies in the entry's range.
bool TextPasses(const LammSettingEntry& e, const std::string& text) {
    return IsNumber(text.c_str()) && LammSettingAccepts(e, HeldValueOfText(e, text));
}

std::string FormatEntry(const LammSettingEntry& e) {
    double dValue = GetLammSetting(e);
    if (e.scale == kLammScaleDialogPercent) dValue *= 100.0;
    if (e.scale == kLammScaleLog10) dValue = std::log10(dValue);
    char sz[64];
    if (e.type == kLammSettingInt)
        std::snprintf(sz, sizeof sz, e.pszDialogFormat, int(dValue));
    else
        std::snprintf(sz, sizeof sz, e.pszDialogFormat, dValue);
    return sz;
}

const LammSettingEntry& EntryOfControl(int nControl) {
    for (const LammSettingEntry& e : kLammSettings)
        if (e.nControl == nControl) return e;
    return kLammSettings[0];
}

void SetFromControl(const TLammPBoxTransfer& buffer, int nControl) {
    const LammSettingEntry& e = EntryOfControl(nControl);
    SetLammSetting(e, LammPBoxValue(buffer, e));
}

// The settings as one list, compared before and after the dialog to decide whether to offer saving.
// Every switch has its own position, so any change of a switch changes the list; the check of the
// rotor acceleration is left out (changing it alone asks nothing). Floats, as the file holds them.
std::array<float, 29> SettingsList() {
    return {float(bIntensityData ? 1 : 0),
            float(bModelZoneCentrifugation ? 1 : 0),
            fSNormAutoChange,
            float(bShutOffBackDiffusion),
            float(dBackDiffusionLevel),
            float(bAutoGridSize),
            float(nGridSize),
            fPointsPerSigma,
            float(nGridUpperLimit),
            float(nGridLowerLimit),
            float(bTimesFromW2t),
            float(bAutoFEAlgorithm),
            float(bFixedTimeStep),
            float(bClaverieAlgorithm),
            float(bMovingHatAlgorithm),
            float(bAutoSGrid),
            float(dSGrid),
            fLammTolerance,
            float(dMaxDcOverC),
            fSNormWhenOptimized,
            float(bOptimizeTimeInvariantGrid),
            float(bExperimentalInitialDistribution),
            float(bTruncateGrid),
            float(dTruncationLevel),
            float(bSimulateTimeResolution),
            float(bSimulateRadialResolution),
            fScanVelocity,
            fConvolutionRange,
            float(dVariableSpeedDShutOff)};
}

// Intensity data and the zone-centrifugation model need the constant initial distribution.
void ForceConstantInitialDistributionWhereNeeded() {
    if (bIntensityData || bModelZoneCentrifugation) {
        bConstantInitialDistribution = 1;
        bExperimentalInitialDistribution = 0;
    }
}

// Every scan's time from the time source: w^2t / omega^2, or the time recorded in its file. Light-
// scattering data have no such times.
void ApplyTimeSourceToScans() {
    if (bDlsData || !pScanHeaders) return;
    for (int i = 1; i <= nScans; ++i) {
        ScanHeader& h = pScanHeaders[i];
        if (bTimesFromW2t) {
            const double dOmega = double(h.fRotorSpeed) * dRpmToRadPerS;
            if (dOmega > 0.0) h.dTime = h.dOmega2t / (dOmega * dOmega);
        } else {
            h.dTime = h.dRecordedTime;
        }
    }
}

} // namespace

void ClearLammPBoxBuffer(TLammPBoxTransfer& buffer) {
    buffer = TLammPBoxTransfer{};
}

void FillLammPBoxBuffer(TLammPBoxTransfer& buffer) {
    for (const LammSettingEntry& e : kLammSettings) {
        if (IsTextEntry(e))
            buffer.aszText[e.nEntry] = FormatEntry(e);
        else
            buffer.abState[e.nEntry] = GetLammSetting(e) > 0.0;
    }
    buffer.abState[kEntryTimesFromW2t] = bTimesFromW2t;
    buffer.bRampRotorSpeed = !bTimesFromW2t;
    buffer.bUseSpeedSteps = false;
    if (bSpeedProfileActive) {
        buffer.bUseSpeedSteps = true;
        buffer.abState[kEntryTimesFromW2t] = false;
        buffer.bRampRotorSpeed = false;
        buffer.abState[kEntryCheckRotorAcceleration] = false;
    }
    buffer.abState[EntryOfControl(624).nEntry] = bClaverieAlgorithm && !bAutoFEAlgorithm;
    buffer.abState[EntryOfControl(625).nEntry] = bMovingHatAlgorithm && !bAutoFEAlgorithm;
}

double LammPBoxValue(const TLammPBoxTransfer& buffer, const LammSettingEntry& e) {
    if (!IsTextEntry(e)) return buffer.abState[e.nEntry] ? 1.0 : 0.0;
    return HeldValueOfText(e, buffer.aszText[e.nEntry]);
}

LammPBox::LammPBox(TWindow* parent, const TDialogDef& resource, TLammPBoxTransfer& buffer)
    : TDialog(parent, resource) {
    for (const LammSettingEntry& e : kLammSettings) {
        if (IsTextEntry(e))
            BindEdit(e.nControl, buffer.aszText[e.nEntry]);
        else
            BindCheck(e.nControl, buffer.abState[e.nEntry]);
    }
    BindCheck(621, buffer.bRampRotorSpeed);
    BindCheck(944, buffer.bUseSpeedSteps);
}

bool LammPBox::CanClose() {
    bool bValid = true;
    for (const LammSettingEntry& e : kLammSettings)
        if (IsTextEntry(e) && !TextPasses(e, GetControlText(e.nControl))) bValid = false;
    if (bValid && int(TextValue(GetControlText(618))) > int(TextValue(GetControlText(619))))
        bValid = false; // lower grid limit above the upper
    if (bValid) return true;
    MessageBeep();
    MessageBox(this, "Invalid Entry", "Input Error", TBoxButtons::Ok);
    return false;
}

void TXLAWindow::CmLammEquationParameters() {
    for (;;) {
        const bool bMovingHatBefore = bMovingHatAlgorithm;
        const bool bFixedTimeStepBefore = bFixedTimeStep;
        const bool bAutoAlgorithmBefore = bAutoFEAlgorithm;
        const double dMaxDcOverCBefore = dMaxDcOverC;
        const auto before = SettingsList();

        ForceConstantInitialDistributionWhereNeeded();
        TLammPBoxTransfer& buffer = LammPBoxTransfer;
        FillLammPBoxBuffer(buffer);
        LammPBox box(this, DIALOG_631, buffer);
        if (box.Execute() != kIdOk) return;

        // Numbers and switches that need nothing beyond their value.
        for (int nControl : {643, 612, 639, 641, 613, 614, 615, 616, 619, 618, 617})
            SetFromControl(buffer, nControl);
        if (nGridSize != LammSolverState.nGridSizeInUse) {
            LammSolverState.nGridSizeInUse = nGridSize;
            ResizeSimulationArrays(LammSolverState.nGridSizeInUse);
        }

        // Time source: times from w^2t, the ramp of the rotor speed, or the speed steps of the data.
        bTimesFromW2t = buffer.abState[kEntryTimesFromW2t];
        bRampRotorSpeed = buffer.bRampRotorSpeed;
        if (buffer.bUseSpeedSteps && !bSpeedProfileActive) {
            if (nScans == 0) {
                ShowError("Error: Please Load SV Data First - speedsteps will be automatically loaded if "
                          "speedsteps.txt is present",
                          0);
                buffer.bUseSpeedSteps = false;
                buffer.bRampRotorSpeed = true;
                buffer.abState[kEntryCheckRotorAcceleration] = true;
            } else {
                LoadSpeedStepsProfile();
            }
            bTimesFromW2t = 0;
            bRampRotorSpeed = 1;
        } else if (bSpeedProfileActive && !buffer.bUseSpeedSteps) {
            delete pRotorSpeedProfile;
            pRotorSpeedProfile = nullptr;
            bSpeedProfileActive = 0;
        }
        if (buffer.bUseSpeedSteps) bRampRotorSpeed = 1; // a speed profile never takes times from w^2t
        bTimesFromW2t = !bRampRotorSpeed;
        if (bTimesFromW2t && bSpeedProfileActive) {
            ShowError("Error: In variable rotor speed run times from wwt is not possible", 0);
            bTimesFromW2t = 0;
            bRampRotorSpeed = 1;
        }
        ApplyTimeSourceToScans();

        // Finite-element algorithm: the moving hat is the complement of Claverie.
        for (int nControl : {924, 640, 622, 623, 624, 625})
            SetFromControl(buffer, nControl);
        bMovingHatAlgorithm = !bClaverieAlgorithm;
        if (bool(bMovingHatAlgorithm) != bMovingHatBefore) FreeSimulationArrays();

        for (int nControl : {626, 627, 628, 629})
            SetFromControl(buffer, nControl);
        if (dMaxDcOverC != dMaxDcOverCBefore) {
            LammSolverState.dMinDcOverC = 0.05 * dMaxDcOverC;
            LammSolverState.dTargetDcOverC = 0.2 * dMaxDcOverC;
        }

        for (int nControl : {832, 833, 835, 834, 948})
            SetFromControl(buffer, nControl);
        if (bSimulateTimeResolution && bFluorescenceData) {
            bSimulateTimeResolution = 0;
            MessageBox(this, "scan time correction for fluorescence data not yet implemented, switching off",
                       kApplicationCaption);
        }

        SetFromControl(buffer, 630); // also sets the constant initial distribution to its complement
        ForceConstantInitialDistributionWhereNeeded();
        if (bExperimentalInitialDistribution) {
            if (bRampRotorSpeed) SwitchOffRampRotorSpeed(this);
            if (bTimesFromW2t) RestoreRecordedScanTimes();
        }

        if (bMovingHatBefore && bFixedTimeStepBefore && !bAutoAlgorithmBefore && !bMovingHatAlgorithm &&
            bFixedTimeStep) {
            bFixedTimeStep = 0;
            MessageBox(this, "switching off fixed dt - confirm", kApplicationCaption);
            continue; // the dialog again, with the corrected values
        }

        if (SettingsList() != before &&
            MessageBox(this,
                       "save new parameters as default? (reset defaults by deleting the file "
                       "'tolvexlammparams.ini' and restarting TOLVEX)",
                       "LAMM EQUATION PARAMETERS", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
            SaveLammEqParameterPreferences(this);
        return;
    }
}
