// Add More Files.
#include "data/commands/add_scan_files.h"

#include <string>
#include <vector>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "distributions/distribution_run.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dialogs.h"

namespace {

// The speed profile of the enlarged set: the data folder's "speedsteps.txt" when it exists or the speeds
// vary, else none.
void RenewSpeedProfile(TXLAWindow* pWindow) {
    const std::string path = szDataDirectory + "speedsteps.txt";
    char mixed = 0, rising = 0;
    const bool variable = ClassifyScanSpeeds(nScans, pScanHeaders, &mixed, &rising);
    delete pRotorSpeedProfile;
    pRotorSpeedProfile = nullptr;
    bSpeedProfileActive = 0;
    if (!variable && !FileExists(path)) return;
    pRotorSpeedProfile = new CRotorSpeedProfile;
    pRotorSpeedProfile->szFileName = path;
    // as at the load: equilibrium scans need no speed history, so a missing file is no error for them
    if (FileExists(path) || !bEquilibriumData) pRotorSpeedProfile->ReloadSpeedStepsFile();
    // A file that could not be read cannot disagree with the scans (the profile reported it already).
    if (FileExists(path) && !pRotorSpeedProfile->CheckSpeedStepsAgainstScans(nScans, pScanHeaders))
        MessageBox(pWindow, "oops - speedsteps.txt rotor speed profile inconsistent with data", "LOAD ERROR");
    if (pRotorSpeedProfile->nSteps > 1) bSpeedProfileActive = 1;
    SwitchOffTimesFromW2t(pWindow);
}

void RefuseAdd(TXLAWindow* pWindow, const std::string& text) {
    PlayErrorSound();
    MessageBox(pWindow, text, "LOAD ERROR");
}

} // namespace

void AddScanFiles(TXLAWindow* pWindow, const ScanSelection& selection) {
    bDataChanged = 1;
    const float merge = LoadMergeStep();
    if (nScans < 1) {
        std::vector<std::string> refused;
        LoadAllDataSkippingRefused(pWindow, selection, refused);
        if (!refused.empty()) RefuseAdd(pWindow, RefusedFilesText(refused));
        return;
    }

    std::vector<std::string> names = ScanNamesOfSelection(pWindow, selection.vNames);
    std::vector<std::string> paths;
    std::string folder;
    if (names.empty()) {
        if (selection.sFolder.empty()) return;
        paths.push_back(selection.sFolder);
        names.push_back(FileNameOfPath(selection.sFolder));
        folder = FolderOfPath(selection.sFolder);
    } else {
        folder = WithTrailingSeparator(selection.sFolder);
        for (std::string& name : names) {
            name = FileNameOfPath(name);
            paths.push_back(folder + name);
        }
    }
    if (nScans + int(names.size()) > kMaxScans) {
        RefuseAdd(pWindow, "too many scans selected");
        return;
    }

    // The files read are added; each refused one is named, and costs neither the scans loaded before nor the
    // other files of the call.
    const TAddedScans added = ReadAddedScans(paths, names, folder, merge, bTimesFromW2t != 0,
                                             bCheckTimeStamps && !bEquilibriumData);
    if (!added.vRefused.empty()) RefuseAdd(pWindow, RefusedFilesText(added.vRefused));
    if (!added.sTagDiscrepancy.empty()) RefuseAdd(pWindow, added.sTagDiscrepancy);
    if (!added.bAdded) {
        if (pWindow) pWindow->Invalidate();
        return;
    }
    nScans = added.nScans;

    RenewSpeedProfile(pWindow);
    FinishAddedScans();

    BuildDataAndResidualPlots();
    bRepaintAfterContiRun = 0;
    RenderDataPlot(1);
    if (pWindow) pWindow->Invalidate();
    WarnOfRepeatedScans(pWindow, nScans);
}
