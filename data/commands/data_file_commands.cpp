// The file commands of the Data menu and the files dropped onto the main window: they choose files (dialogs,
// list files, drops), decide how a selection is read and hand it to the loaders; the save commands ask for
// names and pass them to the writers.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "equilibrium/commands/equilibrium_modes.h"
#include "app/help.h"
#include "app/menu_state.h"
#include "fitting/commands/best_params_file.h"
#include "display/commands/panel_overlays.h"
#include "app/parameter_report.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/commands/add_scan_files.h"
#include "data/commands/equilibrium_sort.h"
#include "data/commands/fit_files.h"
#include "data/commands/scan_set_edits.h"
#include "data/commands/scan_set_loader.h"
#include "data/commands/xp_file.h"
#include "data/file_list.h"
#include "data/initial_profile.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "data/scan_time_stamps.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "planning/speed_profile_at_load.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

// Sets a flag for the lifetime of the guard (the paint block of the questions and dialogs).
class CFlagGuard {
  public:
    // The flag's earlier value is put back, not simply false, so guards can be nested.
    // CmAutoLoadMultiSpeedData holds one on bInModalDialog while LoadFilesByDialogSwitchingKind
    // sets a second on the same flag; when the inner one ends, the flag stays true for the outer
    // one. The destructor also covers early returns.
    explicit CFlagGuard(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~CFlagGuard() { flag_ = before_; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

  private:
    // Held by reference, so the flag must outlive the guard; here it is a member of the window
    // that runs the command.
    bool& flag_;
    bool before_;
};

bool EquilibriumTransformDisplayActive() { return bEqTransformActive || bMStarMode; }

// "load every n'th file:" (caption "LOAD FILES"): floored, below 1 gives 1; Cancel keeps the default.
int AskStride(TXLAWindow* pWindow, int nDefault) {
    int n = nDefault;
    AskIntInWindow(pWindow, n, nDefault, "load every n'th file:", "LOAD FILES");
    // The result lies between 1 and 1000000: an answer of 0 gives 1 and 2500000 gives 1000000.
    // EvDropFiles uses it as the step of a loop, which would never end with a step of 0.
    return n < 1 ? 1 : n > 1000000 ? 1000000 : n;
}

// The save dialog of the file commands: proposed name, title; new names are accepted (the folder must
// exist). The main open block is left as it was.
bool AskSaveName(TXLAWindow* pWindow, const std::string& proposed, const std::string& title, std::string& path) {
    TFileDialogRequest request;
    request.sTitle = title;
    request.filters = {{"All Files (*.*)", "*.*"}};
    request.sInitialFolder = szDataDirectory;
    request.sProposedName = proposed;
    return RunSaveFileDialog(pWindow, request, path);
}

// The framework open dialog of 201 and 202.
bool AskScanFile(TXLAWindow* pWindow, const std::string& title, std::string& path) {
    TFileDialogRequest request;
    request.sTitle = title;
    request.filters = {{"ZIV Files (*.R*)", "*.r*"}, {"All Files (*.*)", "*.*"}};
    request.sInitialFolder = szDataDirectory;
    std::vector<std::string> paths;
    // On Cancel the caller's path is left untouched and the result is false; on success only the
    // first chosen file counts.
    if (!RunOpenFileDialog(pWindow, request, paths) || paths.empty()) return false;
    path = paths.front();
    return true;
}

// A selection of absolute paths as folder and names (one path: the path itself, no name).
ScanSelection SelectionOfPaths(const std::vector<std::string>& paths) {
    // Expects at least one path. With a single path sFolder is a file path, so whoever reads the
    // selection must look at vNames before taking sFolder for a folder.
    ScanSelection selection;
    if (paths.size() == 1) {
        selection.sFolder = paths.front();
        return selection;
    }
    // The folder comes from the first path alone and the others keep only their file names, so all
    // paths must lie in one folder. For /d/a.ra1 and /d/b.ra1 the selection is folder /d with the
    // names a.ra1 and b.ra1.
    selection.sFolder = WithoutTrailingSeparator(FolderOfPath(paths.front()));
    for (const std::string& p : paths)
        selection.vNames.push_back(FileNameOfPath(p));
    return selection;
}

// Decides whether the fit parameters are kept by TmpSaveBestParams. One of the four c(s) flags
// must be set and none of the excluded ones: an excluded flag wins, because it can be set together
// with a c(s) flag.
bool IsCofSTypeModel() {
    const bool cofs = bModelCofS || bModelCofSDiscrete2 || bModelCofSff0 || bModelCofSff0Discrete;
    const bool excluded = bModelLsgStar || bModel521 || bModelHybridCsLsg || bModelInvariantD ||
                          bModelCofSWithMsTable || bModelNonidealCofS || bModelConformationalChange ||
                          bModelFixedFf0FloatVbar || bModelBimodalFf0Discrete || bModelBimodalFf0 ||
                          bModelCofMVbarOfM || bModelLsgStarDiscrete || bDlsData || bModelElectrophoresisCofV ||
                          bEquilibriumData;
    return cofs && !excluded;
}

enum class TLoadKind { Sedimentation, Equilibrium };

// The two results are independent: a cancelled dialog gives the defaults, so the menus are updated
// although nothing was loaded, while an unreadable list file ends without either.
struct TDialogLoad {
    bool bUpdateMenus = true; // false: the command ended without the menu update
    bool bLoaded = false;     // a new set was loaded
};

// Load New Files (200) and load sedimentation equilibrium data (515). A refused load leaves the set loaded
// before with its data kind, and the list file beside the data as it was.
TDialogLoad LoadFilesByDialogSwitchingKind(TXLAWindow* pWindow, TLoadKind kind);

TDialogLoad LoadFilesByDialog(TXLAWindow* pWindow, TLoadKind kind) {
    // The flags are copied before the inner function runs, since it changes them before its dialog
    // opens and has several ways out. Restoring them in this one place covers each of its returns;
    // a new return there only has to report bLoaded correctly.
    const char equilibriumBefore = bEquilibriumData, electrophoresisBefore = bElectrophoresisData;
    const char twoNumberHeaderBefore = bTwoNumberHeader;
    const TDialogLoad load = LoadFilesByDialogSwitchingKind(pWindow, kind);
    if (!load.bLoaded) { // nothing loaded (cancelled or refused): the data kind stays that of the set before
        bEquilibriumData = equilibriumBefore;
        bElectrophoresisData = electrophoresisBefore;
        bTwoNumberHeader = twoNumberHeaderBefore;
    }
    return load;
}

// LoadFilesByDialog; the data kind flags are set for the load and left so whether it loads or not.
TDialogLoad LoadFilesByDialogSwitchingKind(TXLAWindow* pWindow, TLoadKind kind) {
    const bool eq = kind == TLoadKind::Equilibrium;
    if (eq) bElectrophoresisData = 0;
    else {
        bElectrophoresisData = bElectrophoresisLoad;
        bEquilibriumData = 0;
    }
    // Only the electrophoresis load reads the two-number header: the scans loaded after it have their own.
    bTwoNumberHeader = bElectrophoresisLoad && !eq;
    LoadLastDirectory(pWindow, szLastDataFolder);
    TOpenFileBlock& block = pWindow->ofnFiles;
    block.request.sInitialFolder = szLastDataFolder;
    block.request.sTitle = eq ? "select files in set 1 to fit" : "select files to fit";
    block.request.bMultiSelect = true;
    block.vSelected.clear();
    bool ok = false;
    {
        // The inner block ends the guard together with the dialog, so the questions and the load
        // that follow run with the flag back at its earlier value.
        CFlagGuard dialogOpen(pWindow->bInModalDialog);
        ok = RunOpenFileDialog(pWindow, block.request, block.vSelected) && !block.vSelected.empty();
    }
    if (!ok) return {};
    // Set only once files are chosen, but still before they are read, so that the load and the
    // title already see the equilibrium kind.
    if (eq) bEquilibriumData = 1;
    block.vSelected = ScanNamesOfSelection(pWindow, block.vSelected);

    const std::string first = block.vSelected.front();
    const TPathParts parts = SplitPath(first);
    // An experiment file is read by its own reader and returns here, so no stride is asked for and
    // no list file is written. The extension must be ".xp" in lower case, and a name that begins
    // with an underscore is not taken this way but goes on as an ordinary selection.
    if (!eq && parts.sExtension == ".xp" && (parts.sName.empty() || parts.sName[0] != '_'))
        return {true, ReadXpFile(pWindow, first.c_str())};

    ScanSelection selection;
    std::string listText;
    // A list file counts as one only when it is chosen alone: LIST.RA1 by itself is read as a
    // list, but together with a scan it is treated as another scan. The name "list_corr" is
    // accepted for sedimentation data only.
    const bool isList = block.vSelected.size() == 1 &&
                        (EqualsNoCase(parts.sName, "list") || (!eq && EqualsNoCase(parts.sName, "list_corr")));
    if (isList) {
        int stride = 1;
        // A list that cannot be read ends the command before the loader is called, so the scans
        // loaded before are still there; the wrapper then restores their data kind.
        if (std::string problem; !ReadListSelection(first, selection, stride, &problem)) {
            PlayErrorSound();
            MessageBox(pWindow, RefusedScanText(first, problem), "LOAD ERROR");
            return {false, false};
        }
        // The stride read with the list is taken over, so no question is asked here.
        nListLinesPerEntry = stride;
        SaveLastDirectory(pWindow, WithTrailingSeparator(selection.sFolder));
    } else {
        // Equilibrium files are not thinned out: each chosen file is loaded and the user is not
        // asked.
        if (eq) nListLinesPerEntry = 1;
        else {
            CFlagGuard dialogOpen(pWindow->bInModalDialog);
            // Every file is offered, as for dropped files: a stride remembered from a list loaded before would
            // make Enter load part of the set.
            nListLinesPerEntry = AskStride(pWindow, 1);
        }
        selection = SelectionOfPaths(block.vSelected);
        // For one file its whole path is remembered, for several the common folder.
        SaveLastDirectory(pWindow, block.vSelected.size() == 1 ? first : WithTrailingSeparator(selection.sFolder));
        // The text is only prepared here, with the stride just chosen; it is written after the
        // load has succeeded.
        listText = ListFileText(selection, nListLinesPerEntry);
    }

    std::string display = selection.sFolder + "/" + (selection.vNames.empty() ? "" : selection.vNames.front());
    // A list can name a folder that no longer holds its scans, for example after the data were
    // moved. The user may then take the files from the folder of the list itself. After No the
    // load still runs with the folder named in the list.
    if (isList && !eq && !FileExists(display)) {
        const std::string listFolder = FolderOfPath(first);
        if (MessageBox(pWindow, "could not find files in " + display + " - use file from " + listFolder + " ?",
                       "LOAD ERROR", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes) {
            bUseListFileFolder = 1;
            szListFileFolder = listFolder;
            display = listFolder;
            SaveLastDirectory(pWindow, listFolder);
        }
    }
    const char* prefix = eq                     ? "SEDIMENTATION EQUILIBRIUM ANALYSIS -> "
                         : bElectrophoresisData ? "ELECTROPHORESIS ANALYSIS -> "
                                                : "SEDIMENTATION ANALYSIS -> ";
    ShowWaitCursor();
    const bool loaded = LoadAllDataTitled(pWindow, selection, prefix + display + "...");
    // The replacement folder holds for this one load. It is switched off before the result is
    // tested, so that a refused load does not pass it on to the next one.
    bUseListFileFolder = 0;
    ShowArrowCursor();
    if (!loaded) return {true, false};

    // The list names the set loaded now; a refused selection never replaces the list of the set before.
    if (!isList) {
        // When a.ra1 and b.ra1 were chosen in /d, display is /d/a.ra1 and the list becomes
        // /d/list.ra1. The list test above recognises that name when the file is opened alone
        // later.
        const std::string listPath = FolderOfPath(display) + "list" + SplitPath(display).sExtension;
        // Binary mode writes the line ends just as ListFileText made them, without translation by
        // the platform.
        std::ofstream list(listPath, std::ios::binary);
        if (!list) return {false, true};
        list << listText;
    }
    return {true, true};
}

} // namespace

// Returns true only when a new set was loaded, which CmAutoLoadMultiSpeedData needs before it
// touches time stamps or speed steps. The transform display is checked first, so a refused command
// does not leave the equilibrium test mode.
bool LoadNewFiles(TXLAWindow* pWindow) {
    if (EquilibriumTransformDisplayActive()) return false;
    if (bEqTestMode) LeaveEquilibriumTestMode(pWindow);
    if (OfferHelpInsteadOfCommand(pWindow)) return false;
    const TDialogLoad load = LoadFilesByDialog(pWindow, TLoadKind::Sedimentation);
    if (load.bUpdateMenus) UpdateMenusForDataKind(pWindow);
    return load.bLoaded;
}

void TXLAWindow::CmLoadNewFiles() {
    LoadNewFiles(this);
}

void TXLAWindow::CmLoadEquilibriumData() {
    if (bEqTestMode) LeaveEquilibriumTestMode(this);
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!LoadFilesByDialog(this, TLoadKind::Equilibrium).bUpdateMenus) return;
    if (!bSpeciesByMolarMass) CmFitMAndS();
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmAutoLoadMultiSpeedData() {
    // The update of the residuals bitmap is held off during the whole sequence and its earlier
    // setting is put back in the last line, provided the set is small enough.
    const bool residualsBitmap = bUpdateResidualsBitmap;
    bUpdateResidualsBitmap = false;
    bAutoLoadRunning = 1;
    {
        CFlagGuard dialogOpen(bInModalDialog);
        // The corrections belong to the files just loaded: a refused load leaves the set before untouched.
        const bool loaded = LoadNewFiles(this);
        // Read from left to right: time stamps are checked only after a successful load and only
        // while bCheckTimeStamps is off. When the check returns true, the set is loaded again from
        // its file list.
        if (loaded && !bCheckTimeStamps && CheckScanTimeStamps(this)) LoadFileListData(this);
        if (loaded) {
            // The plot is shown only when speed steps could be built, but the rotor stretch step
            // runs after every successful load.
            if (BuildSpeedStepsFromScans(280.f, 100.f)) CmShowRotorSpeedPlot();
            CmUndoRotorStretch();
        }
        if (iLsgRampMenu) {
            // The command for the ls-g* model is issued only when none of the three related models
            // is active, so a variant chosen before is kept.
            if (!(bModelLsgStar || bModelLsgStarDiscrete || bModelHybridCsLsg)) {
                CmLsGs();
                UnpackParameterVector();
            }
            bLsgTakeDefaults = 1;
        }
    }
    bAutoLoadRunning = 0;
    // A large set leaves the bitmap update off. With 150 scans the earlier setting returns in the
    // normal case (limit 200) but not with the ramp option (limit 100).
    const int limit = iLsgRampMenu ? 100 : 200;
    bUpdateResidualsBitmap = nScans < limit ? residualsBitmap : false;
}

void TXLAWindow::CmAddMoreFiles() {
    if (EquilibriumTransformDisplayActive()) return;
    if (bEqTestMode) LeaveEquilibriumTestMode(this);
    if (OfferHelpInsteadOfCommand(this)) return;
    // This is the shared open block, not a copy: the old selection is removed, while settings such
    // as the filters and the start folder carry over from its earlier use.
    ofnFiles.vSelected.clear();
    ofnFiles.request.sTitle = "select files to add to set 1";
    bool ok = false;
    {
        CFlagGuard dialogOpen(bInModalDialog);
        ok = RunOpenFileDialog(this, ofnFiles.request, ofnFiles.vSelected) && !ofnFiles.vSelected.empty();
    }
    // The adding starts after the guard has ended. AddScanFiles shows its own refusals, so nothing
    // is reported here.
    if (ok) {
        ShowWaitCursor();
        AddScanFiles(this, SelectionOfPaths(ofnFiles.vSelected));
        ShowArrowCursor();
    }
    // Reached after Cancel as well, since the equilibrium test mode may have been left above.
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmEditDataFiles() {
    if (OfferHelpInsteadOfCommand(this)) return;
    std::string path;
    // The file goes to the desktop's program for it; the scans in memory are not read again, so
    // edits show only after a new load.
    if (AskScanFile(this, "Select File to Edit", path)) OpenWithDesktop(path);
}

void TXLAWindow::CmSetInitialData() {
    if (OfferHelpInsteadOfCommand(this)) return;
    std::string path;
    if (!AskScanFile(this, "Select Initial Data", path)) return;
    ShowWaitCursor();
    // The panel is redrawn only when the profile was loaded and a data plot exists to draw into.
    if (LoadInitialProfile(this, path, bTimesFromW2t != 0) && pDataPlot) RedrawDataPanel(this);
    ShowArrowCursor();
}

void TXLAWindow::CmUpdateSavedFitParameters() {
    if (IsCofSTypeModel()) TmpSaveBestParams(this, 0);
}

void TXLAWindow::CmSaveFitData() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // Done before the dialogs, so the parameters are kept even when the user cancels all of them.
    if (IsCofSTypeModel()) TmpSaveBestParams(this, 0);
    // Lives to the end of the method and so covers all three save dialogs and the question between
    // them.
    CFlagGuard paintBlock(bInModalDialog);
    std::string fitPath;
    if (AskSaveName(this, bOldFileNameConvention ? "fit.rxx" : "f0000x.rxx", "save fitted data as", fitPath)) {
        // The question comes only for intensity data; for other data convert is false without
        // asking.
        const bool convert = bIntensityData && MessageBox(this, "convert intensities to absorbance data?", "SAVE FITS",
                                                          TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
        SaveFittedScans(fitPath, convert);
    }
    // For DLS data the command ends with the fitted data; residuals and report are not offered.
    if (bDlsData) return;
    // The residuals and the report are proposed in the folder of the fitted data (when chosen), so that the
    // three dialogs open in one folder.
    const TPathParts kept = SplitPath(fitPath.empty() ? std::string("fit.rxx") : fitPath);
    std::string path;
    if (AskSaveName(this, kept.sFolder + (bOldFileNameConvention ? "res.rxx" : "r0000x.rxx"), "save residuals as",
                    path))
        SaveResidualScans(path);
    // With fitted data saved as /d/f0000x.ra1, the report is proposed as /d/f0000x.par under the
    // old naming convention and as /d/fitparams.ra1 otherwise. It is offered even when the
    // residuals dialog was cancelled.
    const std::string report = kept.sFolder + (bOldFileNameConvention ? kept.sName + ".par" : "fitparams" + kept.sExtension);
    if (AskSaveName(this, report, "save some fit parameters as", path)) SaveParametersText(this, path);
}

void TXLAWindow::CmSaveRawDataSet() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1) return;
    CFlagGuard paintBlock(bInModalDialog);
    // DLS data skip the question and go straight to the saving with a name prefix.
    const bool renamed = !bDlsData && MessageBox(this,
                                                 "save data with wavelenth/speed information in filename (e.g. "
                                                 "'20k280_001.ra1')?",
                                                 "", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
    std::string path;
    if (renamed) {
        if (AskSaveName(this, bOldFileNameConvention ? "data.rxx" : "20k280_001.ra1", "select directory ", path))
            SaveRawDataRenamed(this, path);
    } else if (AskSaveName(this, bOldFileNameConvention ? "data.rxx" : "x.rxx", "save raw data in new directory",
                           path)) {
        SaveRawDataPrefixed(this, path);
    }
}

void TXLAWindow::CmSaveSixChannelSubsets() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (nScans < 1) return;
    // Proposed cuts for the three channels of a cell half: with 6.2 and 6.75 a point at radius 6.5
    // belongs to the middle channel. The current value is also passed as the default of each
    // question.
    float a = 6.2f, b = 6.75f;
    AskFloatInWindow(this, a, a, true, "radius to cut between inner and middle channel", "cut 6-channel data files");
    AskFloatInWindow(this, b, b, true, "radius to cut between middle and outer channel", "cut 6-channel data files");
    ShowWaitCursor();
    SplitSixChannelScans(a, b);
    ShowArrowCursor();
}

void TXLAWindow::CmTransformMstar() {
    if (bEquilibriumData) StartMStarTransform(this);
    else MessageBox(this, "equilibrium data set must be loaded for MSTAR", "ERROR");
}

void TXLAWindow::CmSaveNoise() {
    if (OfferHelpInsteadOfCommand(this)) return;
    CFlagGuard paintBlock(bInModalDialog);
    std::string path;
    // The two noise components are independent: each is offered only if it was fitted, and
    // cancelling the first dialog still leads to the second. With neither fitted the command ends
    // without a dialog.
    if (bFitTINoise && AskSaveName(this, bOldFileNameConvention ? "xxx.TIN" : "TIN.rxx",
                                   "save time independent noise component as", path))
        SaveTINoiseFile(path);
    if (bFitRINoise && AskSaveName(this, bOldFileNameConvention ? "xxx.RIN" : "RIN.rxx",
                                   "save radial independent noise component as", path))
        SaveRINoiseFile(path);
}

void TXLAWindow::CmSubtractNoiseFromEqData() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // Without fitted time independent noise there is nothing to subtract, so no file is asked for.
    if (!bFitTINoise) return;
    TFileDialogRequest request;
    request.sTitle = "select equilbrium scan";
    request.sInitialFolder = szDataDirectory;
    std::vector<std::string> paths;
    if (!RunOpenFileDialog(this, request, paths) || paths.empty()) {
        MessageBox(this, "GetOpenFileName returned Error", "WARNING", TBoxButtons::Ok, TBoxIcon::Error);
        return;
    }
    const TPathParts scan = SplitPath(paths.front());
    // For the scan /d/eq.ra1 the proposal is /d/eq.RTI under the old naming convention and
    // /d/RTI.ra1 otherwise, so in both cases it lies beside the scan.
    const std::string proposed =
        scan.sFolder + (bOldFileNameConvention ? scan.sName + ".RTI" : "RTI" + scan.sExtension);
    std::string target;
    if (!AskSaveName(this, proposed, "save corrected data as", target)) return;
    ShowWaitCursor();
    SubtractTINoiseFromEqFile(this, paths.front(), target);
    ShowArrowCursor();
}

void TXLAWindow::CmSaveEquilibriumFit() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bHiddenSolverOption) return;
    std::string path;
    if (AskSaveName(this, "eq.rxx", "save equilibrium data as", path)) SaveEquilibriumFitScan(path);
}

void TXLAWindow::CmSaveIntensityAsAbsorbance() {
    if (OfferHelpInsteadOfCommand(this)) return;
    SaveIntensityAsAbsorbance();
}

void TXLAWindow::EvDropFiles(const std::vector<std::string>& paths) {
    if (iUserInterfaceMode) return; // the planning tool shows no scan set
    if (bEqTestMode) LeaveEquilibriumTestMode(this);
    if (paths.empty()) return;
    // A single file is taken only as an experiment file or, when its name begins with "~", as a
    // parameter file. Any other single file is ignored; scans have to be dropped at least in
    // pairs.
    if (paths.size() == 1) {
        const TPathParts parts = SplitPath(paths.front());
        if (parts.sExtension == ".xp") {
            ReadXpFile(this, paths.front().c_str());
        } else if (!parts.sName.empty() && parts.sName[0] == '~') {
            if (MessageBox(this, "switch to parameter file " + paths.front() + "?", "DROPPING FILES",
                           TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes) {
                // The parameter window opens only when the file was really taken over.
                if (ReloadTmpBestParams(this, paths.front())) CmParameters();
            }
        }
        return;
    }
    // The first file speaks for the whole drop. Accepted in any case of letters are .R00, .IP1 to
    // .IP8 and .RA1 to .RA8; a first file ending in .ra9 makes the drop end without a message.
    const std::string ext = SplitPath(paths.front()).sExtension;
    bool scans = EqualsNoCase(ext, ".R00");
    for (const char* kind : {".IP", ".RA"})
        for (char cell = '1'; cell <= '8'; ++cell)
            scans = scans || EqualsNoCase(ext, std::string(kind) + cell);
    if (!scans) return;
    int n = 1;
    {
        CFlagGuard paintBlock(bInModalDialog);
        // Asked only when there is something to lose; the guard restores the flag on the early
        // return too.
        if (nScans > 0 && MessageBox(this, "erase currently loaded data?", "DROPPING FILES", TBoxButtons::YesNo,
                                     TBoxIcon::Question) != kIdYes)
            return;
        n = AskStride(this, 1);
    }
    const std::vector<std::string> scanPaths = ScanNamesOfSelection(this, paths);
    std::vector<std::string> kept;
    // The stride counts from the first file: of 7 files a stride of 3 keeps numbers 1, 4 and 7.
    for (size_t k = 0; k < scanPaths.size(); k += size_t(n))
        kept.push_back(scanPaths[k]);
    // The file list names the loaded set: a refused drop leaves the list of the set before.
    const std::vector<std::string> listBefore = FileListPaths();
    SetFileList(kept);
    if (!LoadFileListData(this)) SetFileList(listBefore);
}
