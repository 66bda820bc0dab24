// The options of the continuous distributions: the choice of regularization, the transforms of a computed s
// distribution to standard conditions and to Stokes radii, saving the distribution as text, and the fit of
// time-dependent apparent s and M.
#include <cstdio>
#include <string>

#include "app/help.h"
#include "display/commands/screen_buttons.h" // RemoveIntegrateButton
#include "fitting/commands/time_dependent_sm.h"
#include "distributions/monte_carlo.h" // WriteSizeShapeDistribution
#include "app/preferences.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "lamm/lamm_settings.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "resources/command_ids.h"

namespace {

constexpr int kEntryRegularization = 9; // "tolvexparams.ini": 1 maximum entropy, 2 second derivative, 3 both
constexpr const char* kTransformTitle = "Transform s to Rh Distribution";
constexpr const char* kTimeDependenceCaption = "FIT TIME DEPENDENT s,M";

void ShowTransformError(TXLAWindow* pWindow, const char* pszText) {
    PlayErrorSound();
    MessageBox(pWindow, pszText, "ERROR", TBoxButtons::Ok, TBoxIcon::Error);
}

bool AskYes(TXLAWindow* pWindow, const char* pszQuestion, const char* pszCaption = "") {
    return MessageBox(pWindow, pszQuestion, pszCaption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// Sets the chosen regularization with its check mark, clears the other two, and offers to store the choice.
void SelectRegularization(TXLAWindow* pWindow, bool bTikhonov, bool bMaxEnt, bool bBoth, int nEntry) {
    bTikhonovRegularization = bTikhonov;
    bMaxEntRegularization = bMaxEnt;
    bShowBothRegularizations = bBoth;
    pWindow->CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, bTikhonov);
    pWindow->CheckMenuItem(CM_REGULARIZATION_MAX_ENT, bMaxEnt);
    pWindow->CheckMenuItem(CM_SHOW_BOTH_REGULARIZATIONS, bBoth);
    if (!AskYes(pWindow, "save new regularization as default setting?", "SET PREFERENCE")) return;
    if (!SetPreferenceEntry(pWindow, kEntryRegularization, nEntry)) WritePreferences(pWindow);
}

// The first part of both transforms: the solvent values, then the s distribution on the s20,w axis. False
// when the command ends here (refused, cancelled or failed). The transform flag is set only once the
// distribution has changed, so a cancelled question leaves a further attempt open.
bool TransformToS20w(TXLAWindow* pWindow, float& fVbar20Entered) {
    const float fVbarNoted = fVbar;
    const float fVbar20Noted = fVbar20;
    const float fDensityNoted = 1.0f;
    const float fViscosityNoted = 0.01002f * fBufferViscosity; // poise
    if (bDistributionTransformed) {
        ShowTransformError(pWindow, "distribution is already transformed - need to recalculate first");
        return false;
    }
    if (!AskYes(pWindow, "transform s to s20?")) return false;
    float vbar20 = 0, vbar = 0, density = 0, viscosity = 0;
    if (!AskFloat(vbar20, fVbar20Noted, true, "enter partial specific volume [ml/g] at 20C", kTransformTitle) ||
        !AskFloat(vbar, fVbarNoted, true, "enter partial specific volume [ml/g] in experiment", kTransformTitle) ||
        !AskFloat(density, fDensityNoted, true, "enter buffer density [g/ml] in experiment", kTransformTitle) ||
        !AskFloat(viscosity, fViscosityNoted, true, "enter absolute viscosity (Poise) in experiment",
                  "CALCULATE FRICTIONAL AND AXIAL RATIOS"))
        return false;
    fVbar20 = vbar20;
    fVbar20Entered = vbar20;
    if (!TransformDistributionToS20w(vbar, vbar20, density, viscosity * 0.1f)) {
        ShowTransformError(pWindow, "could not calculate s20 from sapp in distribution");
        return false;
    }
    bDistributionTransformed = 1;
    bDistributionIsS20w = 1;
    RemoveIntegrateButton();
    pWindow->Invalidate();
    return true;
}

// The current one-dimensional distribution, or false when none has been computed.
bool HasDistribution() {
    return nDistributionPoints > 0 && pDistribution[0] && pDistribution[1];
}

} // namespace

void TXLAWindow::CmRegularizationSecondDerivative() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bTikhonovRegularization) return;
    SelectRegularization(this, true, false, false, 2);
}

void TXLAWindow::CmRegularizationMaxEnt() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (bMaxEntRegularization) return;
    SelectRegularization(this, false, true, false, 1);
}

void TXLAWindow::CmShowBothRegularizations() {
    if (bShowBothRegularizations) return;
    SelectRegularization(this, false, false, true, 3);
}

void TXLAWindow::CmTransformToS20wDistribution() {
    float vbar20 = 0;
    TransformToS20w(this, vbar20);
}

void TXLAWindow::CmTransformToRDistribution() {
    if (OfferHelpInsteadOfCommand(this)) return;
    float vbar20 = 0;
    if (!TransformToS20w(this, vbar20)) return;
    if (!AskYes(this, "transform s20 to Stokes-Radius?")) return;
    if (!TransformDistributionToRh(vbar20)) {
        ShowTransformError(this, "could not calculate Rh from s20 in distribution");
        return;
    }
    Invalidate();
    if (!AskYes(this, "correct distribution c(R) for a size-dependent signal a(R)?")) return;
    TFileDialogRequest request;
    request.sTitle = "open power series for a(R)";
    request.sProposedName = "MieScatCoeffs.dat";
    request.sDefaultExtension = "dat";
    std::vector<std::string> paths;
    if (!RunOpenFileDialog(this, request, paths) || paths.empty()) return;
    if (!DivideDistributionByPolynomial(paths.front().c_str())) {
        ShowTransformError(this, "could not calculate Rh from s20 in distribution");
        return;
    }
    Invalidate();
}

void TXLAWindow::CmSaveContinuousDistribution() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!(bModelContinuous || bVanHoldeWeischet) || !HasDistribution()) return;
    TFileDialogRequest request;
    request.sTitle = "save mass distribution as";
    request.sProposedName = "newdat.dat";
    request.sDefaultExtension = "dat";
    std::string path;
    if (!RunSaveFileDialog(this, request, path)) return;
    if ((bModelCofSff0 || bModelCofSff0Discrete) && AskYes(this, "2d distributions?")) {
        WriteSizeShapeDistribution(path.c_str());
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        ShowError(("\nAttention: could not open " + path).c_str(), 0);
        return;
    }
    for (int j = 1; j <= nDistributionPoints; ++j)
        std::fprintf(file, "%e %e\n", double(pDistribution[0][j]), double(pDistribution[1][j]));
    std::fclose(file);
}

void TXLAWindow::CmFitTimeDependentSM() {
    if (OfferHelpInsteadOfCommand(this)) return;
    if (!bExperimentalInitialDistribution) {
        MessageBox(this, "please switch to experimental initial  condition (in parameter box) and load initial scan",
                   "time dependence analysis");
        return;
    }
    float fValue = 0;
    // The answer is truncated; a count below one scan or beyond the largest scan set keeps the old one.
    if (AskFloat(fValue, float(nScansPerSet), true, "enter number of scans per set", kTimeDependenceCaption) &&
        fValue >= 1 && fValue < kMaxScans + 1)
        nScansPerSet = int(fValue);
    if (AskYes(this, "moving average (scans 1-4, 2-5, 3-6,...)", kTimeDependenceCaption))
        FitTimeDependentSMdcdt(this);
    else if (AskYes(this, "increasing set (scans 1-4, 1-5, 1-6,...)", kTimeDependenceCaption))
        FitTimeDependentSM(this);
    else
        return;
    // The picture is a value: it is released whether or not the clipboard takes it.
    CopyPictureToClipboard(RenderTimeDependentPlot(), 13000, 9000);
    FreeTimeDependentSM();
    CmRun();
}
