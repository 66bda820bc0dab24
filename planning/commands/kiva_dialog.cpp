// The planning tool's parameter dialog: its controls bound to the transfer block (planning/kiva_transfer.h),
// the close check, and the parameter step of the minimum-time-to-equilibrium command.
#include "planning/kiva_dialog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "display/commands/paint.h"
#include "app/file_choosers.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "resources/resources.h"

namespace {

// Runs the parameter dialog and turns accepted entries into consistent global settings. Values go
// from the globals into a transfer buffer, through the bound controls and, once CanClose accepts
// them, back again. RunKivaParametersDialog then fills in defaults, drops outdated results and
// saves the settings; RunMinimumTimeParameters builds on it to settle the history, the speed file
// and the result folder. Both return false when the caller must not go on to a run.
constexpr const char* kMinTimeCaption = "CALCULATE MINIMUM TIME TO EQ";
constexpr const char* kPickSpeedFileTitle = "Pick Rotor Speed File";
constexpr float fCompareFromOffset = 0.02f; // inner comparison radius behind the meniscus, cm

// Returns a reference, so assigning to it changes the shared parameter. Use it only for slots held
// as float; others hold a count in n or a pointer in p.
float& Slot(int i) {
    return fSimAppEqParams[i].f;
}

} // namespace

// The controls are bound to fields of the caller's buffer, so the buffer must outlive the box.
TimeToEQPBox::TimeToEQPBox(TWindow* parent, const TDialogDef& resource, TKivaTransfer& buffer)
    : TDialog(parent, resource), Transfer(buffer) {
    for (const KivaSettingEntry& e : kKivaSettings) {
        if (KivaEntryIsEdit(e)) BindEdit(e.nControl, buffer.aszText[KivaEntryIndex(e)]);
        if (KivaEntryIsCheck(e)) BindCheck(e.nControl, buffer.abState[KivaEntryIndex(e)]);
    }
    BindCheck(832, buffer.bInitialEq);
    BindCheck(621, buffer.bUseS1);
    BindCheck(624, buffer.bUseS2);
    BindCheck(640, buffer.bCheck640);
}

// TransferOut comes first so that the check sees what is on screen, not the values from opening.
// Control number 0 means that no entry is invalid.
bool TimeToEQPBox::CanClose() {
    TransferOut();
    const int nInvalid = FirstInvalidKivaControl(Transfer);
    if (!nInvalid) return true;
    MessageBeep();
    MessageBox(this, InvalidEntryText(nInvalid), kInputErrorCaption, TBoxButtons::Ok);
    return false;
}

bool RunKivaParametersDialog(TXLAWindow* pWindow) {
    FillInKivaSolvent();
    TKivaTransfer& buffer = pWindow->KivaTransfer;
    // Writing, choosing the resource and reading back must use the same mode, or fields and
    // controls would not match.
    WriteKivaTransfer(buffer, iUserInterfaceMode != 0);
    TimeToEQPBox box(pWindow, iUserInterfaceMode != 0 ? DIALOG_942 : DIALOG_926, buffer);
    if (box.Execute() != kIdOk) return false;
    ReadKivaTransfer(buffer, iUserInterfaceMode != 0);
    // A density or viscosity of 0 entered means the buffer's, as when the dialog opened.
    if (fKivaDensity == 0.f) fKivaDensity = fBufferDensity;
    // The buffer viscosity is relative to water, hence the factor: 1.05 gives 1.05 times the
    // viscosity of water at 20 C.
    if (fKivaViscosity == 0.f) fKivaViscosity = fBufferViscosity * fWaterViscosity20;
    // The reference and the plan computed for the parameters before are shown and saved no more.
    bKivaConstSpeedValid = bKivaResultValid = false;
    Repaint(pWindow); // their times and curves leave the screen now, not at the next paint
    // Derived anew so that it follows a changed meniscus: 6.50 cm gives 6.52 cm.
    Slot(kKivaCompareFrom) = Slot(kKivaMeniscus) + fCompareFromOffset;
    if (!bSpeciesDistribution) CompleteKivaSpecies();
    // The outcome is kept until after the save, so the accepted settings reach the file even when
    // no folder could be created.
    const bool bFolder = CreateBackupResultsFolder() == 0;
    SaveKivaParameterFile(pWindow, szSimAppEqParamsIniPath.c_str());
    if (!bFolder) {
        MessageBox(pWindow, kNoResultsFolderMessage, "");
        return false;
    }
    return true;
}

bool RunMinimumTimeParameters(TXLAWindow* pWindow) {
    if (!RunKivaParametersDialog(pWindow)) return false;

    if (bContinueHistory) {
        if (nScans > 0) {
            // The scan order counts from 1, so index nScans is the last scan, whose speed the
            // simulation continues from.
            Slot(kKivaInitialRpm) = pScanHeaders[pnScanOrder[nScans]].fRotorSpeed;
        } else {
            MessageBox(pWindow, "sorry, no scan files are loaded, simulating from rest at 0 rpm", kMinTimeCaption);
            bContinueHistory = false;
            Slot(kKivaInitialRpm) = 0.f;
        }
    }
    if (bExtrapolateGivenData) {
        MessageBox(pWindow, "sorry, extrapolation of given data not yet implemented, switching off",
                   kMinTimeCaption);
        bExtrapolateGivenData = false;
    }

    if (bRunGivenSpeedFile) {
        if (!ChooseOpenFile(pWindow, szSpeedProfileFileName, kPickSpeedFileTitle)) return false;
        // Looks beside the chosen file: runs/a/steps.txt gives runs/a/simparams.txt. The name is
        // kept only if that file exists and the user accepts it.
        szKivaParamFileName =
            (std::filesystem::path(szSpeedProfileFileName).parent_path() / "simparams.txt").string();
        if (FileExists(szKivaParamFileName)) {
            if (MessageBox(pWindow, "also use associated simparams.txt file?", kPickSpeedFileTitle,
                           TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes)
                ReadKivaParameterFile(pWindow, szKivaParamFileName.c_str());
            else
                szKivaParamFileName.clear();
        } else {
            szKivaParamFileName.clear();
        }
    } else {
        szSpeedProfileFileName.clear();
        szKivaParamFileName.clear();
    }

    szMinTimeResultsPath = FreeNumberedPath("optimizedoverspeedsteps%d/optimizedoverspeedsteps%d.txt");
    const std::filesystem::path folder = std::filesystem::path(szMinTimeResultsPath).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Success is judged by the folder being there, not by ec, so an existing folder counts too.
    if (!std::filesystem::is_directory(folder, ec)) {
        MessageBox(pWindow, kNoResultsFolderMessage, "");
        return false;
    }
    return true;
}
