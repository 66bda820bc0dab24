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

template <class T> void GrowPointerArray(T**& array, int m, int n) {
    T** grown = new T*[n + 1]();
    for (int i = 1; i <= m; ++i)
        grown[i] = array ? array[i] : nullptr;
    delete[] array;
    array = grown;
}

void GrowIntArray(int*& array, int m, int n) {
    int* grown = ivector(1, n);
    for (int i = 1; i <= n; ++i)
        grown[i] = i <= m && array ? array[i] : 0;
    if (array) free_ivector(array, 1, m);
    array = grown;
}

// Enlarges the per-scan arrays of the set from m to n scans; entries 1..m are kept (the scans' own arrays are
// not touched), the new ones are empty with pnScanOrder[i] = i. nScans stays m.
void GrowScanSet(int m, int n) {
    ReleaseDetectionCopies(); // the copies have the shape of the m scans
    GrowPointerArray(ppszScanFileNames, m, n);
    for (float*** a : {&ppfRadius, &ppfSignal, &ppfThirdColumn, &ppfFit, &ppfModelWork, &ppfResiduals})
        GrowPointerArray(*a, m, n);
    for (CVector*** v :
         {&pRadiusVector, &pSignalVector, &pThirdColumnVector, &pFitValuesVector, &pResidualsVector})
        GrowPointerArray(*v, m, n);
    for (CCurve*** c : {&pSignalCurve, &pThirdColumnCurve, &pFitCurve, &pResidualsCurve})
        GrowPointerArray(*c, m, n);
    ScanHeader* headers = new ScanHeader[n + 1]();
    for (int i = 1; i <= m; ++i)
        headers[i] = pScanHeaders[i];
    delete[] pScanHeaders;
    pScanHeaders = headers;
    for (int** p : {&pnScanPoints, &pnScanOrder, &pnFitLeftIndex, &pnFitRightIndex})
        GrowIntArray(*p, m, n);
    for (int i = m + 1; i <= n; ++i)
        pnScanOrder[i] = i;
}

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
    pRotorSpeedProfile->ReloadSpeedStepsFile();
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
        LoadAllData(pWindow, selection);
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
    const int m = nScans;
    const int n = m + int(names.size());
    if (n > kMaxScans) {
        RefuseAdd(pWindow, "too many scans selected");
        return;
    }

    FreeRadialGrid(m);
    GrowScanSet(m, n);
    if (pfnDeleteNonidealWork) pfnDeleteNonidealWork();
    const std::string previousFolder = szDataDirectory;
    szDataDirectory = folder;

    // nScans keeps the old count while the files are read, so that nothing drawn meanwhile (behind a box)
    // reaches a scan not yet read.
    int failures = 0;
    bool tagReported = false;
    for (int i = m + 1; i <= n; ++i) {
        const std::string& path = paths[size_t(i - m - 1)];
        std::string problem;
        if (!ReadScanIntoSet(i, path, names[size_t(i - m - 1)], merge, bTimesFromW2t != 0, &problem)) {
            RefuseAdd(pWindow, RefusedScanText(path, problem));
            ++failures;
            continue;
        }
        if (bCheckTimeStamps && !bEquilibriumData && !tagReported &&
            (pScanHeaders[i].bTimeStampTagged != 0) != (pScanHeaders[1].bTimeStampTagged != 0)) {
            tagReported = true;
            RefuseAdd(pWindow, path + "\n time stamp correction discrepancy with previous data!");
        }
    }
    if (failures > 0) {
        // A refused file costs only the files of this call: the scans loaded before stay as they were.
        for (int i = m + 1; i <= n; ++i)
            FreeScanEntry(i);
        szDataDirectory = previousFolder;
        BuildRadialGrid();
        BuildDataAndResidualPlots();
        RenderDataPlot(1);
        if (pWindow) pWindow->Invalidate();
        return;
    }
    nScans = n;

    RenewSpeedProfile(pWindow);
    bDataPanelOverlay = 0;
    // Of the paths beside the data only the saved-parameter file follows the added files' folder.
    const std::string ext = szDataExt, notes = szNotesPath, sdist = szSdistPath;
    SetDataFolderPaths(szDataDirectory, ppszScanFileNames[1], ppszScanFileNames[nScans]);
    szDataExt = ext;
    szNotesPath = notes;
    szSdistPath = sdist;
    SetTemperatureFromLastScan();
    SortScanOrderByTime();
    BuildRadialGrid(); // clamps the limits that are set

    BuildDataAndResidualPlots();
    bRepaintAfterContiRun = 0;
    RenderDataPlot(1);
    if (pWindow) pWindow->Invalidate();
    WarnOfRepeatedScans(pWindow, nScans);
}
