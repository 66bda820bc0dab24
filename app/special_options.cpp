// The special options of the analysis menus: solvent values, the radial resolution of loaded data, reloading
// with another cell or without the worst scan, the gradient and spike checks of the loader, the extrapolation
// of the initial profile, whole-fringe offsets of interference data, the start-time offset of the
// sedimentation, the simplex tolerances and the chi-square contour maps.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/commands/display_plots.h" // iWorstScan
#include "fitting/commands/error_projection.h"
#include "app/help.h"
#include "app/preferences.h"
#include "app/run_fit.h"
#include "app/txla_window.h"
#include "data/commands/scan_set_edits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/initial_profile.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/solver_state.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "resources/command_ids.h"

namespace {

constexpr int kSlotDensity = 7;   // continuous models: buffer density
constexpr int kSlotStartTime = 24; // start-time offset of the sedimentation, s
constexpr const char* kResolutionCaption = "SET RADIAL RESOLUTION";
constexpr const char* kSolventCaption = "INHOMOGENEOUS SOLVENT";
constexpr float kMinRadialResolution = 0.001f; // cm: every data point
constexpr int kMaxPolynomOrder = 20;           // the extension is fitted through order + 1 bins of data

bool AskYes(TWindow* pWindow, const char* pszQuestion, const char* pszCaption = "") {
    return MessageBox(pWindow, pszQuestion, pszCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// Asks a number showing the current value and stores it on OK (Cancel keeps it).
void AskInto(float& fTarget, const char* pszPrompt, const char* pszTitle = nullptr) {
    float fValue = 0;
    if (AskFloat(fValue, fTarget, true, pszPrompt, pszTitle)) fTarget = fValue;
}
// The same for a model value, written where the current model keeps it.
void AskModelValue(const float& value, const char* pszPrompt) {
    float fValue = 0;
    if (AskFloat(fValue, value, true, pszPrompt, nullptr)) SetModelValue(value, fValue);
}

// The ranges of a contour map: a rising range needs a positive increment, a falling one a negative
// increment; equal bounds pass with any increment.
bool RangeCanBeWalked(float fMin, float fMax, float fStep) {
    if (fMax > fMin) return fStep > 0;
    if (fMax < fMin) return fStep < 0;
    return true;
}

// One answer of a contour map; false on Cancel. bPositive: only numbers >= 0; bShowCurrent false: the field
// starts empty.
bool AskMapValue(TXLAWindow* pWindow, float& fValue, float fCurrent, bool bPositive, const char* pszPrompt,
                 const char* pszCaption, bool bShowCurrent = true) {
    return bPositive ? AskPositiveFloatInWindow(pWindow, fValue, fCurrent, bShowCurrent, pszPrompt, pszCaption) != 0
                     : AskFloatInWindow(pWindow, fValue, fCurrent, bShowCurrent, pszPrompt, pszCaption) != 0;
}

// Bounds and increment of one axis of a contour map, the increment proposed as fStepShare of the range.
// False when a question is cancelled or the increment cannot walk the range.
bool AskMapRange(TXLAWindow* pWindow, float fCurrent, float fStepShare, bool bPositiveStep, const char* pszMin,
                 const char* pszMax, const char* pszStep, const char* pszCaption, float (&range)[3]) {
    if (!AskMapValue(pWindow, range[0], fCurrent, true, pszMin, pszCaption) ||
        !AskMapValue(pWindow, range[1], fCurrent, true, pszMax, pszCaption) ||
        !AskMapValue(pWindow, range[2], fStepShare * (range[1] - range[0]), bPositiveStep, pszStep, pszCaption))
        return false;
    return RangeCanBeWalked(range[0], range[1], range[2]);
}

// The file the map is written to; false on Cancel.
bool ChooseMapFile(TXLAWindow* pWindow, const char* pszProposedName, std::string& path) {
    TFileDialogRequest request;
    request.sTitle = "save generated data as";
    request.sProposedName = pszProposedName;
    request.sInitialFolder = szDataDirectory;
    return RunSaveFileDialog(pWindow, request, path);
}

} // namespace

void TXLAWindow::CmSetVRho() {
    // While the inhomogeneous-solvent model is on it holds the buffer at standard conditions, its apparent
    // vbar is the vbar of its buoyancy, and its density gradient is what a floating vbar is fitted against.
    TInhomogeneousSolvent& solvent = InhomogeneousSolvent;
    const bool bModelOn = solvent.bInhomogeneousSolvent != 0;
    if (bModelOn) {
        MessageBox(this,
                   "note: vbar at standard conditions and apparent vbar will be different \n(due to different "
                   "chemical composition of solvent, causing hydration or preferential solvation)",
                   kSolventCaption);
        AskModelValue(fVbar, "vbar (sequence) = ");
        AskInto(solvent.fSolventVbar, "apparent vbar = ");
    } else {
        AskModelValue(fVbar, "partial spec. volume = ");
        AskInto(fVbar20, "partial spec. volume at 20C = ");
    }
    if (bModelOn) {
        PlayErrorSound();
        MessageBox(this, "buffer conditions cannot be changed - if this is necessary switch off inhomogeneous solvent",
                   "Error");
    } else {
        AskModelValue(fBufferDensity, "buffer density = ");
    }
    solvent.bFitSolventVbar =
        bModelOn && AskYes(this, "fit for partial specific volume of macromolecule?", kSolventCaption);
}

void TXLAWindow::CmSetRadialResolution() {
    float fValue = 0;
    if (!AskFloat(fValue, fRadialResolution, true, "defaut 0.001 (=all data):", kResolutionCaption)) return;
    if (fValue < kMinRadialResolution) {
        fValue = kMinRadialResolution;
        MessageBox(this, "setting to minimum 0.001 (all data)", kResolutionCaption);
    }
    if (fValue == fRadialResolution) return;
    fRadialResolution = fValue;
    if (AskYes(this, "save as startup default?")) WritePreferences(this);
    if (nScans > 0 && AskYes(this, "need to reload files for the change to take effect\nreload now?")) {
        BuildFileList(0);
        ReloadScanSet(this);
    }
}

void TXLAWindow::CmChangeCell() {
    if (nScans == 0) {
        CmLoadNewFiles();
        if (nScans == 0) return; // nothing loaded: no cell to change
    }
    BuildFileList(0);
    const int nFirstCell = pScanHeaders[pnScanOrder[1]].nCell;
    float fCell = float(nFirstCell);
    AskFloat(fCell, float(nFirstCell), true, "cell number:", "LOAD DATA");
    // SetFileListCell leaves the list unchanged for a number that is no cell. The load names the new cell in
    // the title; a refused cell keeps the set loaded, its title and its list.
    const std::vector<std::string> listBefore = FileListPaths();
    const int nCell = fCell >= 0 && fCell < 9 ? int(fCell) : -1;
    SetFileListCell(nCell);
    // A cell without any file of the set has no scans: said so, rather than each file named as missing.
    const std::vector<std::string> listed = FileListPaths();
    if (nCell >= 0 && !listed.empty() && std::none_of(listed.begin(), listed.end(), FileExists)) {
        PlayErrorSound();
        MessageBox(this,
                   "cell " + std::to_string(nCell) + " has no scans: none of " + FileNameOfPath(listed.front()) +
                       (listed.size() > 1 ? " ... " + FileNameOfPath(listed.back()) : std::string()) + " is in " +
                       FolderOfPath(listed.front()),
                   "LOAD ERROR");
        SetFileList(listBefore);
        return;
    }
    if (!LoadFileListData(this)) SetFileList(listBefore);
}

void TXLAWindow::CmExcludeWorstScan() {
    if (iWorstScan < 1 || iWorstScan > nScans) return;
    MessageBox(this, std::string("removing ") + ppszScanFileNames[iWorstScan], "REMOVING SCAN");
    BuildFileList(iWorstScan);
    ReloadScanSet(this);
}

void TXLAWindow::CmFlagTooStrongGradients() {
    if (bFlagTooStrongGradients) {
        bFlagTooStrongGradients = 0;
        CheckMenuItem(CM_FLAG_TOO_STRONG_GRADIENTS, false);
        return;
    }
    AskInto(fMaxGradient, "maximum gradient allowed (signal/cm):", "EXCLUDE EXCESS GRADIENTS");
    bFlagTooStrongGradients = 1;
    CheckMenuItem(CM_FLAG_TOO_STRONG_GRADIENTS, true);
}

void TXLAWindow::CmDontLoadSpikes() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bDontLoadSpikes) {
        bDontLoadSpikes = 0;
        CheckMenuItem(CM_DONT_LOAD_SPIKES, false);
        return;
    }
    AskInto(fAbsorbanceSpikeThreshold, "level considered as spike when occuring isolated:", "EXCLUDE SPIKES");
    AskInto(fFluorescenceSpikeThreshold, "spike threshold for FDS:", "EXCLUDE SPIKES");
    bDontLoadSpikes = 1;
    CheckMenuItem(CM_DONT_LOAD_SPIKES, true);
}

void TXLAWindow::CmSetPolynomOrder() {
    if (OfferHelpInsteadOfCommand(this)) return;
    float fValue = 0;
    if (!AskFloat(fValue, float(nInitialPolynomOrder), true, "polynom order = ")) return;
    // An order outside 0..kMaxPolynomOrder keeps the current one.
    if (fValue >= 0 && fValue < kMaxPolynomOrder + 1) nInitialPolynomOrder = int(std::floor(fValue));
    AskInto(fInitialExtrapolationFactor, "extrapolation distance factor");
}

void TXLAWindow::CmEliminateInterferenceOffset() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bInterferenceData) return;
    float fRadius = 0;
    if (!AskFloat(fRadius, 7.0f, true, "sort at radius (cm)")) return;
    RemoveInterferenceOffsets(0.0f, fRadius);
    Invalidate();
    if (!AskYes(this, "save new interference data?", "SAVE DATA")) return;
    TFileDialogRequest request;
    request.sTitle = "save aligned interference data as";
    request.sProposedName = bOldFileNameConvention ? "newdat.rxx" : "a0000x.rxx";
    request.sInitialFolder = szDataDirectory;
    std::string path;
    if (RunSaveFileDialog(this, request, path)) SaveAlignedScans(path);
}

void TXLAWindow::CmFitT0() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bFitStartTime) {
        SetSlotFlag(kSlotStartTime, 0); // bFitStartTime
        CheckMenuItem(CM_FIT_T0, false);
        return;
    }
    if (!bSedimentationTimeOffset) CmSedimentationTimeOffset();
    SetSlotFlag(kSlotStartTime, 1);
    CheckMenuItem(CM_FIT_T0, true);
}

void TXLAWindow::CmSedimentationTimeOffset() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bSedimentationTimeOffset) {
        bSedimentationTimeOffset = 0; // the simulations start at 0 (SedimentationStartTime)
        SetSlotFlag(kSlotStartTime, 0);
        CheckMenuItem(CM_SEDIMENTATION_TIME_OFFSET, false);
        CheckMenuItem(CM_FIT_T0, false);
    } else {
        bSedimentationTimeOffset = 1;
        CheckMenuItem(CM_SEDIMENTATION_TIME_OFFSET, true);
    }
    float fOffset = fStartTime;
    AskInto(fOffset, "offset by (sec)", "SET SIMULATION START TIME");
    SetSlot(kSlotStartTime, fOffset); // fStartTime
}

void TXLAWindow::CmSimplexSettings() {
    // the equilibrium stop of the Lamm solvers: the solver objects and the global-state run loop
    float fValue = 0;
    if (AskFloat(fValue, float(LammSolverState.dMaxRelativeChange), true, "maximum relativ change < "))
        LammSolverState.dMaxRelativeChange = fValue;
    AskInto(fSimplexSpread, "%initial randomization in simplex");
}

void TXLAWindow::CmSMContour() {
    if (OfferHelpInsteadOfCommand(this)) return;
    constexpr const char* kCaption = "s and M Contour";
    float s[3], m[3], fLevel = 0, fS1 = 0, fS2 = 0;
    if (!AskMapRange(this, pfS[1], 0.2f, true, "minimum s", "maximum s", "s increment", kCaption, s) ||
        !AskMapRange(this, pfMorD[1], 0.2f, true, "minimum M", "maximum M", "M increment", kCaption, m) ||
        !AskMapValue(this, fLevel, 0, true, "rmsd contour level (0 for all)", kCaption, false) ||
        !AskMapValue(this, fS1, pfS[1], false, "starting s1", "s1 and M Contour") ||
        !AskMapValue(this, fS2, pfMorD[1], false, "starting s2", "s1 and M Contour"))
        return;
    std::string path;
    if (!ChooseMapFile(this, "contour.dat", path)) return;
    ShowWaitCursor();
    ChiSquareMapSM(this, path, s[0], s[1], s[2], m[0], m[1], m[2], fLevel, fS1, fS2);
    ShowArrowCursor();
}

void TXLAWindow::CmKContour() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bModelMonomerDimer && !bModelMonomerTrimer) return;
    float k[3];
    if (!AskMapRange(this, pfFitVector[3], 0.1f, true, "minimum lg(K)", "maximum lg(K)", "lg(K) increment",
                     "K Contour", k))
        return;
    std::string path;
    if (!ChooseMapFile(this, "Kcontour.dat", path)) return;
    ShowWaitCursor();
    ChiSquareMapK(this, path, k[0], k[1], k[2]);
    ShowArrowCursor();
}

void TXLAWindow::CmS1S2Contour() {
    if (OfferHelpInsteadOfCommand(this)) return;
    constexpr const char* kCaption = "s1,s2 Contour";
    float s1[3], s2[3], fLevel = 0, fS1 = 0, fS2 = 0;
    if (!AskMapRange(this, pfS[1], 0.2f, false, "minimum s1", "maximum s1", "s1 increment", kCaption, s1) ||
        !AskMapRange(this, pfS[2], 0.2f, false, "minimum s2", "maximum s2", "s2 increment", kCaption, s2) ||
        !AskMapValue(this, fLevel, 0, true, "rmsd contour level (0 for all)", kCaption, false) ||
        !AskMapValue(this, fS1, pfS[1], false, "starting s1", kCaption) ||
        !AskMapValue(this, fS2, pfS[2], false, "starting s2", kCaption))
        return;
    std::string path;
    if (!ChooseMapFile(this, "contour.dat", path)) return;
    ShowWaitCursor();
    ChiSquareMapS1S2(this, path, s1[0], s1[1], s1[2], s2[0], s2[1], s2[2], fLevel, fS1, fS2);
    ShowArrowCursor();
}
