// The command "Lamm Equation Parameters": the dialog of the Lamm-solution settings, the time source of the
// scans and the offer to save the settings as defaults.
#include <array>
#include <cmath>

#include "app/lamm_pbox.h"
#include "app/lamm_settings_file.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/model_flags.h"
#include "lamm/solver_state.h"
#include "numerics/error_box.h"
#include "numerics/services/services.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "resources/resources.h"

namespace {

constexpr const char* kApplicationCaption = "RIVOrazezuv"; // boxes without a caption of their own
constexpr double dRpmToRadPerS = 0.10471975511965977;      // 2 pi / 60

void SetFromControl(const TLammPBoxTransfer& buffer, int nControl) {
    const LammSettingEntry& e = LammEntryOfControl(nControl);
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
        bTimesFromW2t = buffer.abState[kLammEntryTimesFromW2t];
        bRampRotorSpeed = buffer.bRampRotorSpeed;
        if (buffer.bUseSpeedSteps && !bSpeedProfileActive) {
            if (nScans == 0) {
                ShowError("Error: Please Load SV Data First - speedsteps will be automatically loaded if "
                          "speedsteps.txt is present",
                          0);
                buffer.bUseSpeedSteps = false;
                buffer.bRampRotorSpeed = true;
                buffer.abState[kLammEntryCheckRotorAcceleration] = true;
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
            SaveLammEqParameterPreferences(&DebugLog);
        return;
    }
}
