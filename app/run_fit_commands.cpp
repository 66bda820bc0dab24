// Run, Fit, the g(s*) transform into a direct boundary model, the hidden solver switch and the notes file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "distributions/commands/conti_fit.h"
#include "display/display_state.h"
#include "display/commands/panel_overlays.h"
#include "distributions/commands/time_course.h"
#include "fitting/commands/fit_runner.h"
#include "app/help.h"
#include "app/params_box.h"
#include "display/commands/paint.h"
#include "display/commands/screen_buttons.h"
#include "app/run_fit.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/direct_boundary.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/prior_knowledge.h"
#include "distributions/simulation_arrays.h"
#include "equilibrium/commands/eq_test_commands.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "equilibrium/transform_display.h"
#include "equilibrium/per_scan_exponential.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm_variants/adaptive_lamm.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "platform/services.h"

namespace {

constexpr const char* kLimitCaption = "PROBLEM WITH FITTING";

// Asks whether to move a meniscus or bottom limit that overlaps the fitting limit; Yes moves it (and its
// marker) to fNewValue, No returns false.
bool MoveOverlappingLimit(TXLAWindow* pWindow, const char* pszQuestion, float& fLimit, float fNewValue) {
    if (MessageBox(pWindow, pszQuestion, kLimitCaption, TBoxButtons::YesNo, TBoxIcon::Question) != kIdYes)
        return false;
    const float fOld = fLimit;
    fLimit = fNewValue;
    MoveLimitMarker(pWindow, fOld, fLimit);
    return true;
}

// A cell whose meniscus is not left of its bottom has no model: the box names both values and the Run or Fit
// fails without computing (light-scattering data have no cell).
bool CellRefused(TXLAWindow* pWindow) {
    const float fRunMeniscus = pfFitVector[13], fRunBottom = pfFitVector[14]; // what the engines unpack
    if (bDlsData || !RefuseMeniscusNotBelowBottom(pWindow, fRunMeniscus, fRunBottom)) return false;
    char reason[120];
    std::snprintf(reason, sizeof reason, "meniscus %.4f cm is not below bottom %.4f cm", double(fRunMeniscus),
                  double(fRunBottom));
    FailRun(reason);
    return true;
}

// A sedimenting cosolute whose density, viscosity, s(c) or D(c) relation leaves its range at a concentration
// the cosolute can reach in this cell: the box names the file and the concentration, and the Run or Fit fails
// without computing.
bool SolventRefused() {
    const std::string fault = CosoluteRelationsFault();
    if (fault.empty()) return false;
    ShowError(fault.c_str(), 0);
    FailRun("a cosolute relation leaves its range in the cell");
    return true;
}

// The noise buttons act on the noise of the loaded scans that a Run or Fit has computed.
void ShowComputedNoiseButtons() {
    if (bFitAvailable && (bFitTINoise || bFitRINoise)) ShowNoiseButtons(nullptr);
}

// A model that could not be computed leaves no result: no distribution, fit curve, residuals or rmsd is
// shown for it, and the parameters are those from before the command (not the amplitudes, baseline or
// concentrations it solved on its way to the failure).
void ClearFailedResult(const TParameterValues& before) {
    if (!bRunFailed) return;
    RestoreParameterValues(before);
    bFitAvailable = 0;
    RemoveNoiseButtons(nullptr); // the noise they act on was not computed
    if (bModelContinuous) ResetDistributionData();
    fCurrentRmsd = 0;
    fRmsdPoints = 0;
}

} // namespace

namespace {

// The equilibrium transform display shows the transforms of the data with the baselines of the model before:
// a Run or Fit leaves it, as Esc does, so that it never stands beside a model it was not computed from.
void LeaveTransformDisplayForNewModel(TXLAWindow* pWindow) {
    if (bEqTransformActive || bMStarMode) LeaveMStarDisplay(pWindow);
}

} // namespace

void TXLAWindow::CmRun() {
    bFofMPlotPending = 0;
    if (bFlagTooStrongGradients && !CheckGradients(this)) return;
    LeaveTransformDisplayForNewModel(this);
    bRunning = true;
    if (bDropDiscretePriorAtNextRun) { // the discrete-species prior served its one run
        bDropDiscretePriorAtNextRun = 0;
        bDiscreteSpeciesPrior = 0;
        SyncPriorTable();
    }
    bAdaptiveSolverUsed = 0;
    bComputing = 1;
    ClearRunFailure();
    ForgetFitInfoLiveLines(); // a Run shows no fit's progress
    ShowWaitCursor();
    const TErrorBoxScope oneErrorBox;
    const TShowSimulationProgress showProgress; // read-outs, live curves and repaints while it runs
    const TParameterValues before = SaveParameterValues();

    if (!CellRefused(this) && !SolventRefused()) {
        if (bEqTestMode)
            RunEquilibriumTest(this);
        else if (bModelContinuous && !bVanHoldeWeischet && bModelDlsIRhTime)
            RunTimeCourseDistributions(this);
        else if (bModelContinuous && !bVanHoldeWeischet) {
            RunContiSed(this);
            ScanSetRmsd(); // the distribution run leaves the rmsd of its fit, as the discrete evaluation does
        } else if (bEqExponentialModel || bEqModel523)
            RunPerScanExponentialModel(this);
        else if (bVanHoldeWeischet)
            bAreaFractionExtrapolation ? ExtrapolateAreaFractions(this) : RunVanHoldeWeischet(this);
        else
            EvaluateDiscreteModel(this);
    }

    ClearFailedResult(before);
    ShowComputedNoiseButtons();
    ShowArrowCursor();
    bComputing = 0;
    bModelComputed = 1;
    bDataChanged = 0;
    bRunning = false;
    Repaint(this); // with the fit information, which every paint of the panels writes
    if (bWizardMessages && !bEqTestMode && !bRunFailed) CheckResidualsWizard(this);
}

void TXLAWindow::CmFit() {
    bFofMPlotPending = 0;
    if (bFlagTooStrongGradients && !CheckGradients(this)) return;
    LeaveTransformDisplayForNewModel(this);
    bFitting = true;
    if (bVanHoldeWeischet) { // a boundary analysis has nothing to fit
        CmRun();
        bFitting = false;
        return;
    }
    if (bFitMeniscus && fFitLeftLim > 0 && fMaxMeniscus > 0 && fFitLeftLim < fMaxMeniscus &&
        !MoveOverlappingLimit(
            this,
            "Left fitting limit is at smaller radius than maximum potential meniscus value.\n"
            "This could cause problems during the fit.\nFix by repositioning maximum meniscus?",
            fMaxMeniscus, fFitLeftLim - 0.001f)) {
        bFitting = false;
        return;
    }
    if (bFitBottom && fFitRightLim > 0 && fMinBottom > 0 && fFitRightLim > fMinBottom &&
        !MoveOverlappingLimit(
            this,
            "Right fitting limit is at higher radius than minimum potential bottom value.\n"
            "This could cause problems during the fit.\nFix by repositioning minimum bottom?",
            fMinBottom, fFitRightLim + 0.001f)) {
        bFitting = false;
        return;
    }

    ShowWaitCursor();
    ClearRunFailure();
    bFitInterrupted = 0;
    const TParameterValues before = SaveParameterValues();
    {
        const TErrorBoxScope oneErrorBox;
        if (!CellRefused(this) && !SolventRefused()) {
            if (bEqTestMode)
                RunEquilibriumTest(this);
            else if (bModelContinuous)
                FitContiModel(this);
            else if (bEqExponentialModel || bEqModel523)
                FitPerScanExponentialModel(this);
            else
                RunFit(this);
        }
    }
    ClearFailedResult(before);
    ForgetFitInfoLiveLines(); // the fit is over: its result, not its progress
    // A fit the user stopped says so where its progress stood, until the next Run or Fit.
    if (bFitInterrupted) SetFitInfoLiveLine(30, kFitInterruptedText);
    ShowComputedNoiseButtons();

    ShowArrowCursor();
    PlayFitDoneSound();
    bFitting = false;
    bModelComputed = 1;
    bDataChanged = 0;
    WriteFitInfo(this);
    // The residuals of a stopped fit are those of an unfinished one: they tell nothing of the data or model.
    if (bWizardMessages && !bRunFailed && !bFitInterrupted) CheckResidualsWizard(this);
}

void RunCurrentModel(TXLAWindow* pWindow) {
    pWindow->CmRun();
}

void TXLAWindow::CmGsToDirectBoundary() {
    if (nScans == 0) return;
    MessageBox(this,
               "1) calculate g(s*) by dcdt (uncorrected s)\n2) write graph data to disk as ASCII (with error "
               "estimates)",
               "Make direct boundary model from g(s*)");
    const bool bMultiSelectBefore = ofnFiles.request.bMultiSelect;
    ofnFiles.vSelected.clear();
    ofnFiles.request.sTitle = "select g*(s) ASCII file from dcdt analysis";
    ofnFiles.request.bMultiSelect = false;
    const bool bChosen =
        RunOpenFileDialog(this, ofnFiles.request, ofnFiles.vSelected) && !ofnFiles.vSelected.empty();
    ofnFiles.request.bMultiSelect = bMultiSelectBefore;
    if (!bChosen) return;

    constexpr int kColumns = 6;
    int nLines = 0;
    float** ppfMatrix = ReadMatrixFileColumns(ofnFiles.vSelected.front().c_str(), kColumns, nLines);
    if (!ppfMatrix) return; // the reader has shown why
    // Column 1 holds s*, column 2 g(s*).
    const std::string fault = GStarFileFault(ofnFiles.vSelected.front(), ppfMatrix[1], ppfMatrix[2], nLines);
    if (!fault.empty()) {
        free_matrix(ppfMatrix, 1, kColumns, 1, nLines);
        ShowError(fault.c_str(), 0);
        return;
    }
    CVector x, g;
    x.Wrap(ppfMatrix[1], nLines, 1);
    g.Wrap(ppfMatrix[2], nLines, 1);
    CCurve curve(&x, &g);
    DirectBoundaryFromDistribution(&curve, nLines);
    free_matrix(ppfMatrix, 1, kColumns, 1, nLines);
    bFitAvailable = 1;
    CmDataRange();
    WriteFitInfo(this);
}

void TXLAWindow::CmToggleHiddenSolverFlag() {
    bHiddenSolverOption = !bHiddenSolverOption;
    CheckMenuItem(CM_TOGGLE_HIDDEN_SOLVER_FLAG, bHiddenSolverOption);
}

void TXLAWindow::CmOpenNoteFile() {
    if (OfferHelpInsteadOfCommand(this)) return;
    std::error_code error;
    if (szNotesPath.empty() || !std::filesystem::is_regular_file(szNotesPath, error)) return;
    OpenWithDesktop(szNotesPath);
}
