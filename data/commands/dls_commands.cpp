/*
 * Turns a file selection into the loaded light-scattering scan set and offers the commands that
 * then work on it. CmLoadDlsData builds a ScanSelection from the file dialog or from a saved list
 * and passes it to LoadDlsData, which tests the files in a first pass and replaces the old set
 * only when none is refused. The new set lives in globals: headers, lag times in ppfRadius, model
 * values and fit limits. Headers and lag times must be filled before the solvent and limits are
 * derived, and the limits before the grid is built. Averaging and the switch between the two
 * autocorrelation kinds need a set already loaded.
 */
#include "data/commands/dls_commands.h"

#include <fstream>
#include <vector>

#include "display/display_state.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "app/help.h"
#include "app/menu_state.h"
#include "display/commands/paint.h"
#include "display/commands/display_plots.h"
#include "app/preferences.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_loader.h"
#include "data/dls_file.h"
#include "data/dls_set.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "platform/window.h"
#include "plot/winplot.h"

namespace {

constexpr float kWaterViscosity20 = 0.01002f; // Poise

// Averages the headers 1..nScans, so it must run after every header is filled and with nScans at
// least 1, as both means divide by it. The viscosity is stored relative to kWaterViscosity20: a
// mean of 0.01002 Poise gives 1.0, one of 0.02004 gives 2.0.
void SetDlsSolvent() {
    double temperature = 0, viscosity = 0;
    for (int i = 1; i <= nScans; ++i) {
        temperature += pDlsHeaders[i].fTemperature;
        viscosity += pDlsHeaders[i].fViscosity;
    }
    // The headers hold Celsius: a mean of 20 becomes 293.15 K.
    fTemperatureK = float(temperature / nScans + 273.15);
    SetModelValue(fBufferViscosity, float(viscosity / nScans / double(kWaterViscosity20)));
    // The gas constant in J/(mol K) times 1e7 erg per joule gives RT in erg/mol, about 2.44e10 at
    // 293.15 K.
    fRT = fTemperatureK * 8.31451f * 1e7f;
}

// Meniscus and bottom at the lag-time range of measurement 1; the fit limits follow unless they lie within.
void SetDlsLimitsAndDefaults() {
    SetModelValue(fMeniscus, ppfRadius[1][1]);
    SetModelValue(fBottom, ppfRadius[1][pnScanPoints[1]]);
    // Limits are replaced as a pair when one is 0 or when their interval misses the new range
    // entirely. With a range of 0.5 to 100, limits of 200 and 300 are reset because 200 is above
    // 100, while 0.1 and 50 pass this test and are left to BuildRadialGrid.
    if (fFitLeftLim > fBottom || fFitRightLim < fMeniscus || fFitLeftLim == 0.f || fFitRightLim == 0.f) {
        fFitLeftLim = fMeniscus;
        fFitRightLim = fBottom;
    }
    bInterferenceData = bAbsorbanceData = bIntensityData = 0;
    bEqExponentialModel = 0;
    bOptimizeTimeInvariantGrid = 0;
    bFitTINoise = bFitRINoise = 0;
    SetModelValue(bFitMeniscus, 0);
    SetModelValue(bFitBottom, 0);
    bZoneLoading = 1;
    SetModelValue(bFloatBaseline, 1);
}

// Sets a flag for the lifetime of the guard (the paint block of dialogs).
class CFlagGuard {
  public:
    // Restoring the value found here, not simply false, lets guards nest: an inner one ending
    // leaves the flag set for the outer one. The guard keeps a reference, so the flag must outlive
    // it, and copying is barred because two guards would both restore.
    explicit CFlagGuard(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~CFlagGuard() { flag_ = before_; }
    CFlagGuard(const CFlagGuard&) = delete;
    CFlagGuard& operator=(const CFlagGuard&) = delete;

  private:
    bool& flag_;
    bool before_;
};

} // namespace

void ToggleAutocorrelationKind(TXLAWindow* pWindow) {
    if (nScans < 1 || !pDlsHeaders) return;
    // The conversion comes first because its return value, true for g(2)-1, picks the title both
    // plots get.
    const bool toIntensity = ToggleDlsAutocorrelation();
    const char* title = toIntensity ? "g(2)-1 intensity autocorrelation " : "g(1) field autocorrelation ";
    if (pDataPlot) pDataPlot->SetYLabel(title);
    if (pResidualsPlot) pResidualsPlot->SetYLabel(title);
    RenderDataPlot(1);
    UpdateResidualsPlot(1);
    if (pWindow) pWindow->Invalidate();
}

bool LoadDlsData(TXLAWindow* pWindow, const ScanSelection& selection) {
    bDataChanged = 1;
    // The stride is read from the global nListLinesPerEntry, so a caller must set it to match its
    // selection before this call; with a stride of 1 no name is skipped.
    std::vector<std::string> names = NamesByStride(selection.vNames, nListLinesPerEntry);
    std::vector<std::string> paths;
    std::string folder;
    if (names.empty()) { // one file: the selection is its path
        if (selection.sFolder.empty()) return false;
        paths.push_back(selection.sFolder);
        names.push_back(FileNameOfPath(selection.sFolder));
        folder = FolderOfPath(selection.sFolder);
    } else {
        folder = WithTrailingSeparator(selection.sFolder);
        // Names are cut to their last part and looked up in the one folder: "sub/a.dlsdat" with
        // folder "d:/run/" becomes "d:/run/a.dlsdat".
        for (std::string& name : names) {
            name = FileNameOfPath(name);
            paths.push_back(folder + name);
        }
    }
    if (int(names.size()) > kMaxScans) {
        PlayErrorSound();
        MessageBox(pWindow, "too many scans selected", "LOAD ERROR");
        return false;
    }
    // Every file is read before the set loaded before goes: a refused file costs nothing that was loaded, and
    // one box names each refused file.
    DlsLagRange firstRange;
    bool bFirstRead = false;
    std::vector<std::string> refused;
    for (size_t k = 0; k < paths.size(); ++k) {
        std::string problem;
        DlsLagRange range;
        bool readable = DlsMeasurementReadable(paths[k], bLoadDlsAsG2, &problem, &range);
        // The first file gives the lag-time range the others are compared with. If it could not be
        // read itself, the others are tested for readability only, so they are not refused for
        // differing from a range that was never obtained.
        if (k == 0) {
            firstRange = range;
            bFirstRead = readable;
        } else if (readable && bFirstRead) { // against the first file, when it could be read
            problem = DlsLagRangeMismatch(range, firstRange, names.front());
            // An empty text means the ranges agree.
            readable = problem.empty();
        }
        if (!readable) refused.push_back(RefusedScanText(paths[k], problem));
    }
    if (!refused.empty()) {
        PlayInfoSound();
        MessageBox(pWindow, RefusedFilesText(refused), "LOAD ERROR");
        return false;
    }
    // Nothing computed from the measurements before is shown under the new ones: their distribution, fit and
    // a failed Run's reason go with them.
    if (pDistributionPlot || nDistributionPoints > 0) ResetDistributionData();
    ClearRunFailure();
    nFitRun = nFitStep = nFitSim = 0;
    if (nScans > 0) FreeScanSet();
    // The real values come from SetDlsLimitsAndDefaults, which is reached only once all files are
    // in.
    SetModelValue(fMeniscus, 0.f);
    SetModelValue(fBottom, 0.f);
    const int n = int(names.size());
    AllocateScanSet(n);
    // The set is 1-based like the scan arrays, so element 0 stays unused and n measurements need n
    // + 1 headers.
    pDlsHeaders = new DlsHeader[n + 1]();
    for (int i = 1; i <= n; ++i) {
        std::string problem; // the file changed since it was read above
        // From here the old set is already gone, so a failure ends with no set at all, unlike a
        // refusal in the first pass, which leaves the old one in place.
        if (!ReadDlsMeasurementIntoSet(i, paths[size_t(i - 1)], names[size_t(i - 1)], bLoadDlsAsG2, &problem)) {
            PlayInfoSound();
            MessageBox(pWindow, RefusedScanText(paths[size_t(i - 1)], problem), "LOAD ERROR");
            FreeScanSet();
            return false;
        }
    }
    // The order matters. The limits come from measurement 1 as selected, before sorting can move
    // another one there, and the curves and plots are made only after the sorted set has its grid.
    bDlsData = 1;
    SetDlsSolvent();
    SetDlsLimitsAndDefaults();
    SetDataFolderPaths(folder, names.front(), names.front());
    SortDlsMeasurementsByTime();
    BuildRadialGrid(); // clamps the limits
    bFitAvailable = 0;
    bComputing = 0;
    CreateHistogramCurves();
    BuildDataAndResidualPlots();
    RenderDataPlot(1);
    Repaint(pWindow);
    return true;
}

void TXLAWindow::CmLoadDlsData() {
    if (bEqTestMode) LeaveEquilibriumTestMode(this);
    if (OfferHelpInsteadOfCommand(this)) return;
    LoadLastDirectory(this, szLastDataFolder);
    TFileDialogRequest request;
    request.sTitle = "select files in set 1 to fit";
    request.filters = {{"tolvex DLS Files (*.dlsdat*)", "*.dlsdat*"},
                       {"Previously Loaded Lists (list*.*)", "list*.*"},
                       {"All Files (*.*)", "*.*"}};
    request.sInitialFolder = szLastDataFolder;
    request.bMultiSelect = true;
    std::vector<std::string> selected;
    bool ok = false;
    {
        // The inner block ends the guard as soon as the dialog closes, so the flag is back to its
        // former value before loading and any message box.
        CFlagGuard dialogOpen(bInModalDialog);
        ok = RunOpenFileDialog(this, request, selected) && !selected.empty();
    }
    if (ok) {
        const std::string first = selected.front();
        ScanSelection selection;
        std::string listText;
        // A single file whose stem is "list", in upper or lower case, is read as a saved list;
        // when several files are selected this branch is not taken.
        const bool isList = selected.size() == 1 && EqualsNoCase(SplitPath(first).sName, "list");
        if (isList) {
            int stride = 1;
            std::string problem;
            if (!ReadListSelection(first, selection, stride, &problem) || selection.sFolder.empty()) {
                PlayInfoSound(); // the set loaded before stays
                MessageBox(this, RefusedScanText(first, problem.empty() ? "no measurement listed" : problem),
                           "LOAD ERROR");
                UpdateMenusForDataKind(this);
                return;
            }
            // Set only once the list has been accepted, and before LoadDlsData, which uses it to
            // pick the names.
            nListLinesPerEntry = stride;
            SaveLastDirectory(this, WithTrailingSeparator(selection.sFolder));
        } else {
            nListLinesPerEntry = 1;
            // One file is passed as its full path in sFolder with vNames empty, the form
            // LoadDlsData recognizes as a single measurement.
            if (selected.size() == 1) {
                selection.sFolder = first;
            } else {
                selection.sFolder = WithoutTrailingSeparator(FolderOfPath(first));
                for (const std::string& p : ScanNamesOfSelection(this, selected)) // not the list beside them
                    selection.vNames.push_back(FileNameOfPath(p));
            }
            SaveLastDirectory(this, selected.size() == 1 ? first : WithTrailingSeparator(selection.sFolder));
            // The text is composed here but written only after the load has succeeded.
            listText = ListFileText(selection, 1);
        }
        // Folder "d:/run" and first name "00001.dlsdat" give "d:/run/00001.dlsdat"; for a single
        // file sFolder is already the whole path.
        const std::string display =
            selection.vNames.empty() ? selection.sFolder : selection.sFolder + "/" + selection.vNames.front();
        ShowWaitCursor();
        const bool loaded = LoadDlsData(this, selection);
        if (loaded) SetCaption("LIGHT SCATTERING ANALYSIS -> " + display + "..."); // a refusal keeps the set's
        if (bSpeciesByMolarMass) CmFitMAndS();
        ShowArrowCursor();
        if (loaded && !isList) { // a refused selection leaves the list of the set before
            // The list goes beside the data under the stem "list" with the first file's extension,
            // so selecting it later takes the list branch above.
            const std::string listPath = FolderOfPath(display) + "list" + SplitPath(display).sExtension;
            std::ofstream list(listPath, std::ios::binary);
            if (!list) return;
            list << listText;
        }
    }
    UpdateMenusForDataKind(this);
}

void TXLAWindow::CmSaveMeanDlsData() {
    if (OfferHelpInsteadOfCommand(this)) return;
    // Tested before the dialog opens, so that no file name is asked for when there is nothing to
    // average.
    if (!bDlsData || !pDlsHeaders || nScans < 1) {
        PlayErrorSound();
        MessageBox(this, "no light-scattering data loaded", "ERROR");
        return;
    }
    TFileDialogRequest request;
    request.sTitle = "select filename for new average DLS data set";
    request.sInitialFolder = szDataDirectory;
    request.sProposedName = "mean.dlsdat";
    request.sDefaultExtension = "dlsdat";
    std::string path;
    bool ok = false;
    {
        CFlagGuard dialogOpen(bInModalDialog);
        ok = RunSaveFileDialog(this, request, path);
    }
    if (ok) SaveMeanDlsData(path);
}
