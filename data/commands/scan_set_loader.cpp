// The loaders of the scan set.
#include "data/commands/scan_set_loader.h"

#include <algorithm>
#include <cstdio>

#include "fitting/commands/best_params_file.h"
#include "app/diagnostics.h"
#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/commands/paint.h"
#include "display/commands/residual_views.h"
#include "app/run_fit.h"
#include "display/commands/screen_buttons.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "data/scan_time_stamps.h"
#include "distributions/distribution_plot.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_run.h"
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/error_box.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dc.h"
#include "plot/progress_line.h"

namespace {

bool bPreviousAnalysisTaken = false; // the last load took the previous analysis over

constexpr const char* kFrameworkCaption = "RIVOrazezuv"; // boxes without a caption of their own

// The progress line of a load at (10, 10) of the main window.
class CLoadProgress {
  public:
    explicit CLoadProgress(TXLAWindow* pWindow) : pWindow_(pWindow) {
        if (pWindow_) line_.Start(pWindow_, 10, 10);
    }
    ~CLoadProgress() { Finish(); }
    CLoadProgress(const CLoadProgress&) = delete;
    CLoadProgress& operator=(const CLoadProgress&) = delete;
    CProgressLine& Line() { return line_; }
    void Finish() {
        if (pWindow_ && !bFinished_) line_.Finish(pWindow_);
        bFinished_ = true;
    }

  private:
    TXLAWindow* pWindow_;
    CProgressLine line_;
    bool bFinished_ = false;
};

// Releases the loaded set before a load (light-scattering data also forget their meniscus and bottom).
void ReleaseLoadedSet() {
    if (nScans <= 0) return;
    bool wasDls = bDlsData;
    // A distribution computed from the released scans is not shown under the next ones.
    if (pDistributionPlot) ResetDistributionData();
    FreeScanSet(); // its release hook deletes the nonideal c(s) work object
    if (wasDls) {
        SetSlot(13, 0.f); // fMeniscus
        SetSlot(14, 0.f); // fBottom
    }
}

// A meniscus or bottom kept from the set loaded before that lies outside the new scans (beyond kMarkerSlack of
// their radii) is dropped with a word, so that the load places it on the new data as for a first load.
constexpr float kMarkerSlack = 0.1f; // cm

void ForgetMarkersOutsideData(TXLAWindow* pWindow) {
    if (bDlsData || nScans < 1) return;
    float lo = ppfRadius[1][1], hi = ppfRadius[1][pnScanPoints[1]];
    for (int i = 2; i <= nScans; ++i) {
        lo = std::min(lo, ppfRadius[i][1]);
        hi = std::max(hi, ppfRadius[i][pnScanPoints[i]]);
    }
    auto outside = [lo, hi](float r) { return r != 0.f && (r < lo - kMarkerSlack || r > hi + kMarkerSlack); };
    // A notice of the load, not a failure: the load's own caption.
    auto tell = [pWindow, lo, hi](const char* what, float r) {
        if (bQuietBatch) return;
        char text[160];
        std::snprintf(text, sizeof text, "%s at %1.3f cm lies outside the loaded data (%1.3f to %1.3f cm)\nplaced on the new data",
                      what, double(r), double(lo), double(hi));
        PlayInfoSound();
        MessageBox(pWindow, text, "LOAD FILES");
    };
    const bool meniscus = outside(fMeniscus), bottom = outside(fBottom);
    if (meniscus) tell("meniscus", fMeniscus);
    if (bottom) tell("bottom", fBottom);
    if (meniscus) SetSlot(13, 0.f); // fMeniscus
    if (bottom) SetSlot(14, 0.f);   // fBottom
    if (meniscus || bottom) fFitLeftLim = fFitRightLim = 0.f; // the fit limits belonged to those markers
}

// The loaded scans, folder and name: a load of other scans is told from a reload of these.
std::vector<std::string> LoadedScanPaths() {
    std::vector<std::string> paths;
    for (int i = 1; ppszScanFileNames && i <= nScans; ++i)
        paths.push_back(WithTrailingSeparator(szDataDirectory) + ppszScanFileNames[i]);
    return paths;
}

// Other scans than those loaded before (not the growing set of the real-time update): the meniscus, bottom
// and fit limits placed on the scans before are not carried over; the new scans get theirs as at a first
// load, or from the saved parameters of an earlier analysis of them.
void ForgetMarkersOfOtherScans(const std::vector<std::string>* pPathsBefore) {
    if (!pPathsBefore || pPathsBefore->empty() || bRealtimeActive || LoadedScanPaths() == *pPathsBefore) return;
    SetSlot(13, 0.f); // fMeniscus
    SetSlot(14, 0.f); // fBottom
    fFitLeftLim = fFitRightLim = 0.f;
}

// Nothing computed for the scans released stays on screen: their fit curves and fitted noise (bFitAvailable),
// a failed Run's reason,
// the run and step counts of their fit, the noise buttons (shown again when a Run or Fit has computed the
// noise of the new scans) and the edit buttons of a scan.
void ForgetResultsOfReleasedScans() {
    bFitAvailable = 0;
    ClearRunFailure(); // a failed Run of the scans before is not told over the new ones
    nFitRun = nFitStep = nFitSim = 0;
    RemoveNoiseButtons(nullptr);
    RemoveScanEditButtons(nullptr);
}

void RefuseLoad(TXLAWindow* pWindow, const std::string& text, const char* caption, bool bRealtimeFails) {
    PlayErrorSound();
    MessageBox(pWindow, text, caption);
    if (bRealtimeFails && bRealtimeActive) bRealtimeStopRequest = 1;
}

std::vector<std::string> PathsWithNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths)
        names.push_back(FileNameOfPath(p));
    return names;
}

// Loads the paths of the file list (LoadFileListData, ReloadScanSet) up to the plots. A file the reader refuses
// is left out, and one "LOAD ERROR" box names every such file; when none can be read the loaded set stays as it
// was (false). LoadFileListData (!bKeepFolder) takes its folder from the first file loaded and leaves the list
// naming the files loaded; a reload keeps the list, which the serial fits edit for the next set.
bool LoadFileListPaths(TXLAWindow* pWindow, CLoadProgress& progress, bool bKeepFolder) {
    // A reload (bKeepFolder) keeps the markers even when its list names other files (serial fits).
    const std::vector<std::string> before = bKeepFolder ? std::vector<std::string>() : LoadedScanPaths();
    std::vector<std::string> paths = FileListPaths();
    if (paths.empty()) {
        ReleaseLoadedSet();
        return false;
    }
    std::vector<std::string> refused, taken;
    const bool loaded = ReadScanFilesIntoSet(pWindow, progress.Line(), paths, PathsWithNames(paths), false,
                                             &refused, &taken);
    if (!refused.empty()) {
        RefuseLoad(pWindow, RefusedFilesText(refused) + (loaded ? "\n\nleft out; the other files are loaded" : ""),
                   "LOAD ERROR", !loaded);
    }
    if (!loaded) return false;
    if (!bKeepFolder) {
        szDataDirectory = FolderOfPath(taken[0]);
        if (taken.size() < paths.size()) SetFileList(taken);
    }
    bMeniscusFitWarned = 0;
    CompleteLoadedScanSet(pWindow, &before);
    return true;
}

void SetFileListCaption(TXLAWindow* pWindow) {
    if (pWindow && nFileListCount > 0)
        pWindow->SetCaption(std::string("SEDIMENTATION ANALYSIS -> ") + ppszFileListPaths[1] + "...");
}

// The time-stamp check of a finished load; corrected stamps load the corrected files.
void CheckTimeStampsAfterLoad(TXLAWindow* pWindow) {
    if (bCheckTimeStamps && nScans > 0 && CheckScanTimeStamps(pWindow)) LoadFileListData(pWindow);
}

} // namespace

std::vector<std::string> ScanNamesOfSelection(TXLAWindow* pWindow, const std::vector<std::string>& vNames) {
    if (vNames.size() < 2) return vNames;
    std::vector<std::string> names, own;
    for (const std::string& name : vNames)
        (IsProgramFileName(name) ? own : names).push_back(name);
    if (own.empty() || names.empty()) return vNames; // no scan among them: the reader says what each file is
    std::string text = "not loaded as scans (files this program writes beside the data):";
    for (const std::string& name : own)
        text += "\n" + FileNameOfPath(name);
    WriteDebugInfo(pWindow, ("\n" + text).c_str());
    if (!bRealtimeActive) MessageBox(pWindow, text, "LOAD FILES");
    return names;
}

bool ReadScanFilesIntoSet(TXLAWindow* pWindow, CProgressLine& progress, const std::vector<std::string>& paths,
                          const std::vector<std::string>& names, bool bDiagnostics,
                          std::vector<std::string>* vSkipped, std::vector<std::string>* vTaken) {
    const TScanTypeFlags before = CurrentScanTypeFlags();
    TReadScans read = ReadScans(paths, names, LoadMergeStep(), bTimesFromW2t != 0, [&](int k, int n) {
        if (pWindow) progress.Update(float(k) / float(n), pWindow);
    });
    RefuseScansOutOfTimeOrder(read, 0);
    // The set loaded before stays until the files are taken: a refusal costs nothing that was loaded.
    auto refuse = [&](const std::string& text, const char* caption, bool bRealtimeFails) {
        RestoreScanTypeFlags(before);
        RefuseLoad(pWindow, text, caption, bRealtimeFails);
        return false;
    };
    if (!read.vRefused.empty()) {
        if (!vSkipped) return refuse(RefusedFilesText(read.vRefused), "LOAD ERROR", true);
        vSkipped->insert(vSkipped->end(), read.vRefused.begin(), read.vRefused.end());
        if (read.vScans.empty()) return false;
    }
    std::vector<std::string> taken;
    for (const TReadScan& scan : read.vScans)
        taken.push_back(scan.sName);
    if (NamesMixIntensity(taken)) return refuse("mixed data types", "ERROR", false);

    if (vTaken) {
        vTaken->clear();
        for (const TReadScan& scan : read.vScans)
            vTaken->push_back(scan.sPath);
    }
    ReleaseLoadedSet();
    AllocateScanSet(int(read.vScans.size()));
    for (int i = 1; i <= nScans; ++i) {
        InstallScan(i, read.vScans[size_t(i - 1)]);
        if (bDiagnostics) {
            char text[64];
            std::snprintf(text, sizeof text, " (%d data points)", pnScanPoints[i]);
            WriteDebugInfo(pWindow, ("\n --> " + read.vScans[size_t(i - 1)].sPath + text).c_str());
        }
    }
    return true;
}

void WarnOfRepeatedScans(TXLAWindow* pWindow, int n) {
    if (bRealtimeActive) return; // the loads of a running experiment are not held up by a box
    if (const std::string repeated = RepeatedScanText(n); !repeated.empty())
        MessageBox(pWindow, repeated + "; both are kept", "LOAD FILES");
}

void CompleteLoadedScanSet(TXLAWindow* pWindow, const std::vector<std::string>* pPathsBefore) {
    PrepareSpeedProfileAtLoad(pWindow, szDataDirectory);
    ForgetResultsOfReleasedScans();
    ForgetMarkersOfOtherScans(pPathsBefore);
    bDlsData = 0;
    SetDataFolderPaths(szDataDirectory, ppszScanFileNames[1], ppszScanFileNames[nScans]);
    SetTemperatureFromLastScan();

    ForgetMarkersOutsideData(pWindow);
    if (fMeniscus == 0.f) SetSlot(13, ppfRadius[1][1]);                // fMeniscus
    if (fBottom == 0.f) SetSlot(14, ppfRadius[1][pnScanPoints[1]]); // fBottom
    if (fFitLeftLim == 0.f) fFitLeftLim = fMeniscus + 0.005f;
    if (fFitRightLim == 0.f) fFitRightLim = fBottom - 0.15f;
    ClearMeniscusBottomLimitState();
    SetDefaultMeniscusBottomLimits();

    SortScanOrderByTime();
    if (bEqExponentialModel && bInterferenceData) {
        bInterferenceData = 0;
        bAbsorbanceData = 1;
    }
    BuildRadialGrid(); // clamps the limits that are set

    if (!bRealtimeActive) {
        if (bInterferenceData || bEqExponentialModel) bFitTINoise = bFitRINoise = 1;
        // The user's baseline setting (bFloatBaseline with flag 15), which the Parameters dialog shows and
        // CheckParameterConsistency turns into bFitBaseline.
        SetSlotFlag(15, 1);
        if (bElectrophoresisData) {
            SwitchOffRampRotorSpeed(pWindow);
            SwitchOffTimesFromW2t(pWindow);
        }
    }
    dSignalPerMgMl = bInterferenceData ? 3.3 : 1.0;
    CreateHistogramCurves();
    WarnOfRepeatedScans(pWindow, nScans);
}

namespace {

// LoadAllData; with vSkipped given, a file the reader refuses is left out of the set and its text goes there.
bool LoadSelection(TXLAWindow* pWindow, const ScanSelection& selection, std::vector<std::string>* vSkipped) {
    bPreviousAnalysisTaken = false;
    CLoadProgress progress(pWindow);
    WriteDebugInfo(pWindow, "\nEnter LoadAllData");
    bDataChanged = 1;

    std::vector<std::string> names = NamesByStride(ScanNamesOfSelection(pWindow, selection.vNames), nListLinesPerEntry);
    const char equilibriumBefore = bEquilibriumData;
    if (!bEquilibriumData && names.empty()) {
        PlayErrorSound();
        MessageBox(pWindow, "only one file selected", "ERROR");
        if (MessageBox(pWindow, "switch to Equilibrium Data Mode?", "LOAD ERROR", TBoxButtons::YesNo) != kIdYes)
            return false; // the loaded data stay as they are
        bEquilibriumData = 1;
    }
    const std::vector<std::string> before = LoadedScanPaths();
    if (int(names.size()) > kMaxScans) {
        RefuseLoad(pWindow, "too many scans selected", "LOAD ERROR", true);
        bEquilibriumData = equilibriumBefore;
        return false;
    }

    // One file: the selection's first string is its path; otherwise the folder and the names in it.
    std::vector<std::string> paths;
    std::string folder;
    if (names.empty()) {
        if (selection.sFolder.empty()) return false;
        paths.push_back(selection.sFolder);
        names.push_back(FileNameOfPath(selection.sFolder));
        folder = FolderOfPath(selection.sFolder);
    } else {
        folder = WithTrailingSeparator(selection.sFolder);
        if (bUseListFileFolder) folder = WithTrailingSeparator(szListFileFolder);
        for (std::string& name : names) {
            name = FileNameOfPath(name); // a folder part of a listed name is ignored
            paths.push_back(folder + name);
        }
    }

    if (!ReadScanFilesIntoSet(pWindow, progress.Line(), paths, names, true, vSkipped)) {
        bEquilibriumData = equilibriumBefore; // a refused load changes nothing of the set loaded before
        return false;
    }
    szDataDirectory = folder;
    bMeniscusFitWarned = 0;
    CompleteLoadedScanSet(pWindow, &before);

    bool taken = !bRealtimeActive && OfferTmpBestParams(pWindow, 1);
    bPreviousAnalysisTaken = taken;
    if (taken) {
        BuildDataAndResidualPlots();
        bRepaintAfterContiRun = 0;
        AllocSpeciesSignals();
        // What is shown is what the restored model computes on these data, or nothing: a distribution or a
        // boundary analysis waits for its Run, and a failed evaluation leaves no fit and no rmsd.
        ClearRunFailure();
        bFitAvailable = 0;
        fCurrentRmsd = 0;
        fRmsdPoints = 0;
        if (DiscreteEvaluationHasModel()) EvaluateDiscreteModel(pWindow);
        if (bRunFailed) {
            bFitAvailable = 0;
            fCurrentRmsd = 0;
            fRmsdPoints = 0;
        }
        if (pWindow && bFitAvailable) {
            char text[64];
            std::snprintf(text, sizeof text, "mean dev = %f  ", double(ScanSetRmsd()));
            TClientDC dc(*pWindow);
            dc.TextOut(10, 50, text);
        }
        RenderDataPlot(1);
        Repaint(pWindow);
    } else if (!(bRealtimeActive && bEqTestMode)) {
        BuildDataAndResidualPlots();
        bRepaintAfterContiRun = 0;
        RenderDataPlot(1);
        if (!bQuietBatch) Repaint(pWindow);
    }
    if (!bRealtimeActive && !bQuietBatch && !bEqTestMode) CheckTemperatureFluctuations(pWindow, 1.0f);
    progress.Finish();

    CheckTimeStampsAfterLoad(pWindow);
    if (bSimulateTimeResolution && bFluorescenceData) {
        bSimulateTimeResolution = 0;
        MessageBox(pWindow, "scan time correction for fluorescence data not yet implemented, switching off",
                   kFrameworkCaption);
    }
    return true;
}

} // namespace

bool LoadAllData(TXLAWindow* pWindow, const ScanSelection& selection) {
    return LoadSelection(pWindow, selection, nullptr);
}

bool LoadAllDataSkippingRefused(TXLAWindow* pWindow, const ScanSelection& selection,
                                std::vector<std::string>& vRefused) {
    return LoadSelection(pWindow, selection, &vRefused);
}

bool LoadTookPreviousAnalysis() {
    return bPreviousAnalysisTaken;
}

bool LoadAllDataTitled(TXLAWindow* pWindow, const ScanSelection& selection, const std::string& caption) {
    const std::string before = pWindow ? pWindow->GetCaption() : std::string();
    if (pWindow) pWindow->SetCaption(caption);
    if (LoadAllData(pWindow, selection)) return true;
    // The title names what is shown: the set kept from before, or none; the window shows no released scans.
    if (pWindow) {
        pWindow->SetCaption(nScans > 0 ? before : std::string(kMainWindowTitle));
        if (nScans == 0) Repaint(pWindow);
    }
    return false;
}

bool LoadFileListData(TXLAWindow* pWindow) {
    CLoadProgress progress(pWindow);
    bDataChanged = 1;
    if (!LoadFileListPaths(pWindow, progress, false)) {
        if (pWindow && nScans == 0) {
            pWindow->SetCaption(kMainWindowTitle);
            Repaint(pWindow);
        }
        return false;
    }
    BuildDataAndResidualPlots();
    bRepaintAfterContiRun = 0;
    RenderDataPlot(1);
    if (pWindow) pWindow->Invalidate();
    progress.Finish();
    CheckTimeStampsAfterLoad(pWindow);
    SetFileListCaption(pWindow);
    return true;
}

bool ReloadScanSet(TXLAWindow* pWindow) {
    CLoadProgress progress(pWindow);
    bDataChanged = 1;
    if (!LoadFileListPaths(pWindow, progress, true)) {
        if (pWindow && nScans == 0) {
            pWindow->SetCaption(kMainWindowTitle);
            Repaint(pWindow);
        }
        return false;
    }
    if (bAutoLoadRunning) {
        BuildDataAndResidualPlots();
        RenderDataPlot(1);
        SetFileListCaption(pWindow);
    } else {
        BuildDataAndResidualPlots();
        bRepaintAfterContiRun = 0;
        AllocSpeciesSignals();
        RunCurrentModel(pWindow);
    }
    progress.Finish();
    CheckTimeStampsAfterLoad(pWindow);
    return true;
}

bool ReloadListFile(TXLAWindow* pWindow, const std::string& path) {
    const std::string folderBefore = szDataDirectory;
    const std::vector<std::string> listBefore = FileListPaths();
    auto keep = [&]() {
        szDataDirectory = folderBefore;
        SetFileList(listBefore);
        return false;
    };
    ScanSelection selection;
    int nStride = 1;
    std::string problem;
    const bool readable = ReadListSelection(path, selection, nStride, &problem);
    if (!readable || (selection.sFolder.empty() && selection.vNames.empty())) {
        RefuseLoad(pWindow, RefusedScanText(path, readable ? "no scan files listed" : problem), "LOAD ERROR", false);
        return false;
    }
    if (!TakeListSelection(pWindow, selection, nStride)) return keep(); // "too many scans selected"
    return ReloadScanSet(pWindow) || keep();
}

void SwitchOffTimesFromW2t(TXLAWindow*) {
    RestoreRecordedScanTimes();
}

void SwitchOnTimesFromW2t(TXLAWindow*) {
    SetScanTimesFromW2t();
}

void SwitchOffRampRotorSpeed(TXLAWindow*) {
    ClearRampRotorSpeedFlag();
}
