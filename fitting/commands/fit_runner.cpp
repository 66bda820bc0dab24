/*
 * Runs a fit of the discrete model from the checks before it to the drawing of its result. RunFit
 * picks simplex, annealing or Marquardt from the algorithm flags and the annealing temperature;
 * annealing can call RunFit again at temperature 0 for a final stage. Simplex and annealing both
 * minimise SimplexSim, which writes a trial vector to the parameters, evaluates the model and
 * returns the rmsd. They share global flags for stopping, progress and the best point, which have
 * to be reset before the first evaluation. Each ends with one more evaluation at the best point,
 * so that model and parameters agree.
 */
#include "fitting/commands/fit_runner.h"

#include <cmath>
#include <string>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "app/diagnostics.h"
#include "display/display_state.h"
#include "distributions/commands/conti_fit.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/marquardt_fit.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "fitting/commands/serial_fit.h"
#include "display/commands/display_plots.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_run.h"
#include "distributions/simulation_arrays.h"
#include "fitting/annealing.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/simplex.h"
#include "lamm/lamm_settings.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr float kSimplexFtol = 0.0005f;

// Saves bShowSimulationProgress, clears it, and puts it back (and clears bFitRunning) on every exit.
class FitScope {
  public:
    // Built before the checks of a fit, so that an early return also clears bFitRunning and
    // restores the display flag.
    FitScope() : saved(bShowSimulationProgress) { bShowSimulationProgress = 0; }
    ~FitScope() {
        bFitRunning = 0;
        bShowSimulationProgress = saved;
    }
    FitScope(const FitScope&) = delete;
    FitScope& operator=(const FitScope&) = delete;

  private:
    char saved;
};

// Every packable parameter and all fit-vector slots, floating or not: the restart loop compares them.
std::vector<double> SnapshotParameters() {
    // The comparison goes by index, so the order must be the same at each call. Slots that do not
    // float are included because an evaluation can change them too, as with the derived oligomer
    // masses.
    const TFluorescenceCorrections& f = FluorescenceCorrections;
    const TBufferMismatchRecord& b = BufferMismatchModel;
    std::vector<double> v = {fVbar,
                             InhomogeneousSolvent.fSolventVbar,
                             f.fConeRadius,
                             f.fPhotophysicsRate,
                             f.fLimitingSignalLevel,
                             f.fLinearTimeDrift,
                             f.fConvolutionWidth,
                             f.fRadialGradient,
                             f.fDetectionPower,
                             f.fDepletionS,
                             f.fDepletionD,
                             f.fDepletionAmplitude,
                             f.fDepletionLogKs,
                             b.dBufferSignal,
                             b.dBufferM,
                             b.dBufferD,
                             b.dBufferS,
                             b.dMeniscusDifference,
                             b.dRelativeConcentration,
                             b.dReferenceM,
                             b.dReferenceD,
                             b.dReferenceS};
    for (int k = 1; k <= kFitVectorSlots; ++k)
        v.push_back(pfFitVector[k]);
    return v;
}

// |new - old| <= tol |old|, or |new - old| <= tol when old is 0.
bool WithinTolerance(double now, double before, double tol) {
    // With a tolerance of 0.001, a change from 200 to 200.1 passes (0.0005) and one to 201 does
    // not (0.005). A NaN fails the comparison and so counts as not settled.
    const double change = std::fabs(now - before);
    return before == 0 ? change <= tol : change / std::fabs(before) <= tol;
}

void ErrorBox(TXLAWindow* pWindow, const char* text) {
    PlayErrorSound();
    MessageBox(pWindow, text, "ERROR");
    AfterDialogHook();
}

} // namespace

// Missing data, meniscus or bottom refuse the fit, whereas fit limits that are unset or outside
// the cell are moved and reported. Zero means not set.
bool CheckFitPreconditions(TXLAWindow* pWindow) {
    if (nScans == 0 || !pDataPlot || !pnFitLeftIndex || !pnFitRightIndex) {
        ErrorBox(pWindow, "load data first");
        return false;
    }
    // DLS data need only the loaded scans; the meniscus, bottom and fit limits are not looked at.
    if (bDlsData) return true;
    if (fMeniscus == 0 || fBottom == 0) {
        ErrorBox(pWindow, "set meniscus and bottom first");
        return false;
    }
    // With the meniscus at 6.0, a left limit of 5.9 or 0 becomes 6.0. The new limit is stored
    // before ClampLeftFitLimit runs.
    if (fFitLeftLim == 0 || fFitLeftLim < fMeniscus) {
        fFitLeftLim = fMeniscus;
        MessageBox(pWindow, "setting left fit limit to meniscus", "");
        ClampLeftFitLimit();
    }
    if (fFitRightLim > fBottom || fFitRightLim == 0) {
        fFitRightLim = fBottom;
        MessageBox(pWindow, "setting right fit limit to bottom", "");
        ClampRightFitLimit();
    }
    return true;
}

// Call it after the last question to the user and before the first evaluation. A bFitAbort left
// set would make SimplexSim return at once without computing anything.
void StartInterruptibleFit() {
    bFitAbort = 0;
    // A request to stop made before the optimiser ran (a pointer move or key while a question of the Fit was
    // open) is not one to stop this fit: only input during its evaluations stops it.
    bAbort = false;
}

// A quiet batch gets no message box, but the run is still marked as failed when there is no model
// to show.
void SayNothingFloated(TXLAWindow* pWindow) {
    if (!bQuietBatch) MessageBox(pWindow, "no parameter is floated", "");
    // Without a computed model (a failed Run, or none since the load) the Fit has no result to show either.
    if (!bFitAvailable) FailRun(kNothingFloatedNoModel);
}

// The objective of the simplex and of annealing. It leaves the parameters, the grid and the model
// at x, so calling it once more at the best vertex restores that state.
long double SimplexSim(float* x, TXLAWindow* pWindow) {
    WriteDebugInfo(pWindow, "\nEnter SimplexSim");
    if (bFitAbort) return kAbortedObjective;
    // Zero means that no grid has been built yet. This first grid uses the parameters from before
    // x is written.
    if (fGridMeniscus == 0) {
        BuildSimulationGrid();
        fGridMeniscus = pfFitVector[13];
    }
    if (fGridBottom == 0) fGridBottom = pfFitVector[14];
    WriteObjectiveParameters(x);
    // Must stand between writing x and evaluating: when the meniscus or bottom differs from the
    // one the grid was built for, the old grid no longer spans the cell.
    if (fMeniscus != fGridMeniscus || fBottom != fGridBottom) BuildSimulationGrid();
    ++nFitStep;
    ++nFitSim;
    const bool truncating = bTruncateGrid != 0;
    char text[160];
    // Asked once per evaluation and kept, so that both live lines and the drawing follow the same
    // answer.
    const bool draw = FitProgressDue(FitProgress::kEvaluation);
    if (bAlgorithmMarquardt) {
        std::snprintf(text, sizeof text, "testrmsd=%f (n=%.0f,lambda=%.1e          )", dTestRmsd, dTestPoints,
                      dLambda);
        if (draw) SetFitInfoLiveLine(50, text);
        std::snprintf(text, sizeof text,
                      truncating ? "sim #%d, ML step #%d, step #%d    " : "sim #%d, ML step #%d, step #%d   ",
                      nFitSim, nFitRun, nFitStep);
    } else if (bAlgorithmAnnealing) {
        std::snprintf(text, sizeof text,
                      truncating ? "sim #%d, SA step #%d, step#%d, T=%.3f    "
                                 : "sim #%d, SA step #%d, step#%d, T=%.3f     ",
                      nFitSim, nFitRun, nFitStep, double(fSATemperature));
    } else {
        std::snprintf(text, sizeof text, truncating ? "s%d, step #%d     " : "s%d, step #%d    ", nFitRun,
                      nFitStep);
    }
    if (draw) {
        SetFitInfoLiveLine(30, text);
        DrawFitInfo(pWindow);
    }
    EvaluateDiscreteModel(pWindow);
    // Copied before TakeFitStopRequest, so the test below does not depend on what that call does
    // to bAbort.
    const bool stopped = bAbort; // stopped inside the evaluation: its fit is incomplete
    TakeFitStopRequest(true);
    // Rounded to float first, so the returned value equals what the float arrays of vertex values
    // can hold.
    const long double rmsd = float(ScanSetRmsd());
    WriteDebugInfo(pWindow, " --> SimplexSim DONE");
    // Leaves before RecordFitEvaluation, so an incomplete evaluation cannot be recorded as a point
    // of this fit.
    if (stopped || bRunFailed) return kAbortedObjective; // no model computed at x
    RecordFitEvaluation(x, PackFitParameters(0, nullptr), double(rmsd));
    return rmsd;
}

void ShowFitProgress(TXLAWindow* pWindow) {
    if (!bAreaFractionFitInfoOff && FitProgressDue(FitProgress::kBestPoint)) WriteFitInfo(pWindow);
}

void DrawFitResult(TXLAWindow* pWindow) {
    if (!pDataPlot) return;
    WriteFitInfo(pWindow);
    DrawScanFitOverlays(pWindow);
    if (bShowResiduals) {
        UpdateResidualsPlot(1);
        if (bShowResidualsHistogram) UpdateHistogramPlot(1);
        ShowResidualsPanel(pWindow);
    }
}

// Called by the optimiser with a vertex and its rmsd. Continuous models only display the vector;
// for discrete ones the vertex is written to the parameters before the fit information is drawn
// and the parameters saved.
void ShowSimplexVertex(TXLAWindow* pWindow, float* vertex, int ndim, float value) {
    if (bModelContinuous) {
        if (bVanHoldeWeischet)
            ShowSimplexProgress(pWindow, vertex, ndim, value);
        else
            DisplayContiParamsFromVector(pWindow, vertex);
        return;
    }
    WriteSimplexVertex(vertex);
    fCurrentRmsd = value;
    ShowFitProgress(pWindow);
    if (bSaveBestParameters) TmpSaveBestParams(pWindow, 1);
}

void ShowAnnealingVertex(TXLAWindow* pWindow, float* vertex, int, float value) {
    if (bModelContinuous) {
        fCurrentRmsd = value;
        DisplayContiParamsFromVector(pWindow, vertex);
        return;
    }
    // Unlike the simplex display, this applies the annealing clamps, so the values shown and saved
    // can differ from the raw vertex.
    UnpackFitParameters(vertex);
    fCurrentRmsd = value;
    ShowFitProgress(pWindow);
    if (bSaveBestParameters) TmpSaveBestParams(pWindow, 1);
}

void InstallFitHooks() {
    SetSimplexVertexHook(&ShowSimplexVertex);
    SetAnnealingVertexHook(&ShowAnnealingVertex);
    InstallFitInfoTexts();
}

bool RunFit(TXLAWindow* pWindow) {
    // The temperature tells the two passes of annealing apart: above 0 the schedule runs, at 0
    // only the final stage. That stage is Marquardt if bSAFinalML is set, otherwise the simplex
    // below.
    if (bAlgorithmAnnealing && fSATemperature > 0) return AnnealingFit(pWindow);
    if (bAlgorithmMarquardt || (bAlgorithmAnnealing && bSAFinalML && fSATemperature == 0))
        return MLOptimize(pWindow);

    nFitRun = 0;
    bFitRunning = 1;
    bDiscretizationWarned = 0;
    FitScope scope;
    if (!pWindow || !CheckFitPreconditions(pWindow)) return false;
    // Nothing floated: no fit starts, and nothing of one is drawn.
    const int n = PackFitParameters(0, nullptr);
    // Returns true although nothing was fitted; on this path false means a missing window or
    // failed preconditions.
    if (n == 0) {
        SayNothingFloated(pWindow);
        return true;
    }
    Repaint(pWindow);
    StartInterruptibleFit();
    nFitStep = nFitSim = 0;
    ForgetFitInfoLiveLines(); // the progress lines of the fit before go
    int evaluations = 0;
    WriteFitInfo(pWindow);
    fStartRmsd = fShownBestRmsd = fCurrentRmsd;

    // SimplexSim records its evaluations, so the point kept from an earlier fit must go before the
    // first call.
    ForgetBestFitPoint();
    RestartFitProgress();
    // A simplex in n dimensions has n + 1 vertices, so three floating parameters need four rows.
    // Only row 1 is filled here, with the current values.
    float** simplex = matrix(1, n + 1, 1, n);
    float* values = vector(1, n + 1);
    PackFitParameters(n, simplex[1]);
    float previousBest = 0;
    std::vector<double> previous;
    TSimplexRestartSteps steps = DiscreteSimplexRestartSteps();
    // Ends the restarts once the rmsd and every snapshot value changed by no more than
    // fLammTolerance since the previous restart. With a tolerance of 0.001, an rmsd going from
    // 0.005 to 0.004996 passes (0.0008). The first call never settles, which also keeps the still
    // empty previous vector from being indexed.
    steps.settled = [&](float value, const float*, bool first) {
        const std::vector<double> now = SnapshotParameters();
        bool converged = !first && WithinTolerance(value, previousBest, fLammTolerance);
        for (std::size_t k = 0; converged && k < now.size(); ++k)
            converged = WithinTolerance(now[k], previous[k], fLammTolerance);
        previousBest = value;
        previous = now;
        return converged;
    };
    const int best = RestartedSimplex(pWindow, simplex, values, n, kSimplexFtol, &SimplexSim, &evaluations,
                                      &ShowSimplexVertex, steps);

    bFitRunning = 0;
    // A stop is handed on to the real-time and serial fits through their flags. bFitAbort must
    // then be cleared, or the closing SimplexSim would return without evaluating the best vertex.
    if (bFitAbort) {
        bRealtimeStopRequest = 1;
        bSerialFitInterrupted = 1;
        bFitAbort = 0;
    }
    // Must come before the closing evaluation, which uses this vertex, and before the arrays are
    // freed.
    TakeBestFitPoint(simplex[best], n, values[best]);
    SimplexSim(simplex[best], pWindow);
    free_matrix(simplex, 1, n + 1, 1, n);
    free_vector(values, 1, n + 1);
    // Saved after the closing evaluation, so the file gets the parameters of the best vertex and
    // not of the last trial.
    if (bSaveBestParameters) TmpSaveBestParams(pWindow, 0);
    Repaint(pWindow);
    DrawFitResult(pWindow);
    return true;
}

// Runs the annealing schedule and then, if chosen, a final stage through RunFit. Every exit sets
// the temperature back to SAmaxTemp; left at 0, the next RunFit would skip the schedule.
bool AnnealingFit(TXLAWindow* pWindow) {
    fSATemperature = SAmaxTemp;
    nFitRun = 0;
    bool bStarted = false;
    {
        // The inner block ends this scope before the final stage, so RunFit starts with the
        // display flag restored and opens a scope of its own.
        FitScope scope;
        if (!pWindow || !CheckFitPreconditions(pWindow)) {
            fSATemperature = SAmaxTemp;
            return false;
        }
        const int n = PackFitParameters(0, nullptr);
        if (n == 0) {
            fSATemperature = SAmaxTemp;
            SayNothingFloated(pWindow);
            return true;
        }
        Repaint(pWindow);
        StartInterruptibleFit();
        nFitStep = nFitSim = 0;
        ForgetFitInfoLiveLines(); // the progress lines of the fit before go
        bFitRunning = 1;
        WriteFitInfo(pWindow);
        fStartRmsd = fShownBestRmsd = fCurrentRmsd;
        bStarted = true;
        float** simplex = matrix(1, n + 1, 1, n);
        float* values = vector(1, n + 1);
        float* pb = vector(1, n);
        float yb = 1e10f;
        ForgetBestFitPoint();
        RestartFitProgress();
        PackFitParameters(n, simplex[1]);
        InitStartSimplex(n, simplex);
        // All n + 1 vertices need a value before the lowest can be chosen. Vertex 1 is evaluated
        // last.
        for (int i = n + 1; i >= 1; --i)
            values[i] = float(SimplexSim(simplex[i], pWindow));
        const int best = LowestVertex(values, n);
        yb = values[best];
        // Unpacking and packing again puts the clamped values into pb: a row 7 value of 2.5 is
        // stored as 2 and read back as 2.
        UnpackFitParameters(simplex[best]);
        PackFitParameters(n, pb);

        RunAnnealingSchedule(pWindow, simplex, values, n, pb, &yb, kSimplexFtol, &SimplexSim,
                             &ShowAnnealingVertex);
        bFitRunning = 0;
        // Cleared so that the closing SimplexSim evaluates pb even after the schedule was stopped.
        bFitAbort = 0;
        TakeBestFitPoint(pb, n, yb);
        UnpackFitParameters(pb);
        SimplexSim(pb, pWindow);
        free_matrix(simplex, 1, n + 1, 1, n);
        free_vector(values, 1, n + 1);
        free_vector(pb, 1, n);
    }
    if (bStarted && bSaveBestParameters) TmpSaveBestParams(pWindow, 0);
    // Makes the RunFit below go past its annealing branch; otherwise it would call this function
    // again without end.
    fSATemperature = 0;
    if (bSAFinalML || bSAFinalSimplex) {
        RunFit(pWindow);
    } else {
        Repaint(pWindow);
        WriteFitInfo(pWindow);
    }
    fSATemperature = SAmaxTemp;
    return true;
}
