/*
 * Fits the nonlinear parameters of a continuous distribution with a restarted simplex, simulated
 * annealing or Marquardt steps. FitContiModel picks the optimiser; each optimiser packs the
 * floating parameters into a 1-based vector and calls ContiSimplexSim, which unpacks a vector into
 * the global model, runs the distribution analysis and returns the rmsd. The optimisers share
 * global counters, best values and stop flags, which a fit must reset before its first evaluation.
 * At the end the best recorded point gets one regularized evaluation, and that result is displayed
 * and stored.
 */
#include "distributions/commands/conti_fit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "app/diagnostics.h"
#include "display/commands/display_plots.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/marquardt_fit.h"
#include "display/commands/paint.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_info_lines.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/simulation_arrays.h"
#include "fitting/annealing.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "fitting/simplex.h"
#include "lamm/lamm_settings.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "plot/progress_line.h"
#include "plot/winplot.h"

namespace {

// Tells the status lines which counters and test values to print. It does not choose the
// algorithm; FitContiModel does that from the model settings.
enum class Optimiser { kSimplex, kAnnealing, kMarquardt };

Optimiser eOptimiser = Optimiser::kSimplex;
// Set at the start of a simplex or Marquardt fit so that the first completed evaluation becomes
// the baseline instead of an improvement. With a first rmsd of 0.02 the best becomes 0.02, and
// 0.02 < 0.02 is false; a following 0.015 counts as better.
bool bFirstEvaluation = false;
// Lowest rmsd of the running fit, used to decide whether an evaluation is worth a full display.
// The 1e10 stands for "none yet".
float fBestFitRmsd = 1e10f;

// The value handed to an optimiser for a point without a computed rmsd. It is finite, so
// comparisons still work, and so large that such a point loses against a computed one.
constexpr long double kStoppedObjective = 1e10L;

// Keeps bShowSimulationProgress cleared during a fit and puts it back (and clears bFitRunning) on every exit;
// the fit's optimiser and best rmsd go with it.
class ContiFitScope {
  public:
    // The old value is copied in the initialiser, before the body clears the flag; the destructor
    // depends on that order.
    ContiFitScope() : saved(bShowSimulationProgress) { bShowSimulationProgress = 0; }
    ~ContiFitScope() {
        bFitRunning = 0;
        eOptimiser = Optimiser::kSimplex; // a later lone evaluation shows the plain counters
        bFirstEvaluation = false;          // and is measured against no best of this fit
        fBestFitRmsd = 1e10f;
        bShowSimulationProgress = saved;
    }
    // A copy would run the destructor twice and reset the fit state while the first object is
    // still in scope.
    ContiFitScope(const ContiFitScope&) = delete;
    ContiFitScope& operator=(const ContiFitScope&) = delete;

  private:
    char saved;
};

// The attribute lets the compiler check literal formats against their arguments; formats chosen at
// run time, as in ContiStatusLines, escape that check.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints in two passes: the first measures the text, the second fills a string of exactly that
// length. A negative length, meaning a formatting error, gives an empty string.
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the original stays fresh
    // for the second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? std::size_t(length) : 0, '\0');
    // The size includes the terminating null, which lands on the string's own terminator. A text
    // of 5 characters is written with a limit of 6; a limit of 5 would cut the last character.
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

void Log(TXLAWindow* window, const char* text) {
    WriteDebugInfo(window, text);
}

// Stops at the first failure: a null window is rejected before it is used, and the grid is set up
// once the preconditions hold. The fits call this before packing or allocating anything.
bool Prepared(TXLAWindow* window) {
    return window && CheckFitPreconditions(window) && SetupDistributionGrid();
}

// The first line of the status: the optimiser and its counters.
std::string OptimiserLine() {
    switch (eOptimiser) {
    case Optimiser::kMarquardt:
        return Format("sim #%d, ML step #%d, step #%d         ", nFitSim, nFitRun, nFitStep);
    case Optimiser::kAnnealing:
        return Format("sim #%d, SA step #%d, step #%d, T=%.3f        ", nFitSim, nFitRun, nFitStep,
                      double(fSATemperature));
    case Optimiser::kSimplex:
        break;
    }
    return Format("s%d, step #%d        ", nFitRun, nFitStep);
}

// Rows 2..n+1 (all but keep) set afresh around row keep: a Gaussian spread of 0.1 times the step scale of
// each position, relative to the value.
void SpreadSimplex(float** simplex, int n, int keep) {
    // The width is proportional to the value: a step scale of 2 and a value of 5 give 2 * 0.1 * 5
    // = 1. Row keep is left untouched, so the simplex retains the point it is spread around.
    for (int r = 1; r <= n + 1; ++r) {
        if (r == keep) continue;
        for (int j = 1; j <= n; ++j)
            simplex[r][j] = simplex[keep][j] + GaussianDeviate(ContiSimplexStepScale(j) * 0.1f * simplex[keep][j]);
    }
}

// The models whose parameters are saved to the backup file at the end of a fit.
bool SavesBestParameters() {
    // A model may have a general flag and a variant flag set together, so the exclusions win over
    // the kind. bModelCofS alone gives true; bModelCofS with bEquilibriumData gives false.
    const bool kind = bModelCofSDiscrete2 || bModelCofS || bModelCofSff0 || bModelCofSff0Discrete ||
                      bModelScalingLaw || bModelFofM;
    const bool excluded = bModelLsgStar || bModelHybridCsLsg || bModel521 || bModelInvariantD ||
                          bModelCofSWithMsTable || bModelNonidealCofS || bModelConformationalChange ||
                          bModelFixedFf0FloatVbar || bModelWormlikeChain || bModelBimodalFf0 ||
                          bModelBimodalFf0Discrete || bModelCofMVbarOfM || bModelLsgStarDiscrete || bDlsData ||
                          bModelElectrophoresisCofV || bEquilibriumData;
    return kind && !excluded;
}

// Turns a stop into a state in which the closing steps can run. bFitAbort must be cleared before
// FinalEvaluation, because ContiSimplexSim returns at once while it is set and the best point
// would get no regularized distribution. The stop stays on record in the other two flags.
void AfterInterruption() {
    bRealtimeStopRequest = 1;
    bSerialFitInterrupted = 1;
    bFitAbort = 0;
    SetupDistributionGrid();
}

// The final, regularized evaluation; the flag is cleared right after it so that later quiet runs (time
// course, Monte Carlo) do not regularize because of the last fit.
void FinalEvaluation(float* p, TXLAWindow* window) {
    bFitRunning = 0;
    bFinalContiEvaluation = 1;
    ContiSimplexSim(p, window);
    bFinalContiEvaluation = 0;
}

// No floating parameter: the current distribution is stored as it is, and the user told.
bool StoreWithoutFitting(TXLAWindow* window) {
    bFitRunning = 0;
    // Without this check the store below would save arrays that do not belong to the present model
    // and data.
    if (!bFitAvailable) { // no distribution computed to store: the arrays hold nothing of this model and data
        SayNothingFloated(window);
        return false;
    }
    StoreDistributionResult(window);
    SayNothingFloated(window);
    return true;
}

// Renders the distribution plot for a new best point of a fit. With both regularizations the plot holds the
// second solution's curve once, after the first curve (appended when the plot was built without it). The
// evaluations of a fit solve the plain non-negative problem, so the second solution is still the one from
// before the fit: it is rendered white, out of sight, and coloured blue again afterwards, so that the repaint
// after the final, regularized evaluation (which stores both solutions) shows it.
void RenderDistributionDuringFit() {
    // Dereferences the plot unchecked, so the caller must have tested pDistributionPlot.
    CWINPlot& plot = *pDistributionPlot;
    if (!bShowBothRegularizations || !pDistributionCurve2 || bModelCofSff0 || bModelCofSff0Discrete) {
        plot.Render();
        return;
    }
    // The curve is looked up by pointer because its index depends on how the plot was built; -1
    // means it is not in the plot yet.
    int second = -1;
    for (int c = 0; c < plot.nCurves; ++c)
        if (plot.vCurves[std::size_t(c)].pCurve == pDistributionCurve2) second = c;
    if (second < 0) {
        plot.AddCurve(pDistributionCurve2);
        second = plot.nCurves - 1;
    }
    plot.SetCurveColor(second, MakeColor(255, 255, 255));
    plot.Render();
    // The colour changes back after rendering, so the picture just made keeps the white curve and
    // the next rendering gets the blue one.
    plot.SetCurveColor(second, MakeColor(0, 0, 255));
}

} // namespace

// The objective shared by the three optimisers. It works through global state: the vector goes
// into the model, the run fills the distribution and the fit, and the rmsd is read back from
// fCurrentRmsd. The caller's vector must have the layout that PackContiParams produces for the
// present settings.
long double ContiSimplexSim(float* p, TXLAWindow* window) {
    // Once a stop is requested the optimiser may still ask for points while it unwinds; these
    // return immediately and leave the model as it is.
    if (bFitAbort) return kStoppedObjective;
    Log(window, "\nEntering ContiSimplexSim");
    // The step counter rises here and again after a completed evaluation, so a full evaluation
    // adds 2 and a stopped one 1. nFitSim counts completed evaluations alone.
    ++nFitStep;
    UnpackContiParams(p);
    dChiSquareFinal = 1e10;
    // Marks the run as one of a fit; it has to be cleared again after the fit below, before any of
    // the returns further down.
    bQuietContiRun = 1;
    if (bModelZoneCentrifugation) DisplayBestContiParams(window);
    RunContiSed(window);
    Log(window, "\n start CalculateppAFit in ContiSimplexSim");
    // With the nonlinear detection the run has made the fit inside its bracket already.
    if (!FluorescenceCorrections.bNonlinearDetection) CalculateppAFit();
    Log(window, " --> done");
    bQuietContiRun = 0;
    // A key press stops the run inside: its distribution and fit are incomplete, and its rmsd is no value
    // of the model at p.
    const bool stopped = bAbort;
    // The abort state was copied into stopped before this call, so the test further down sees what
    // the run left behind, whatever the call does with the request.
    if (TakeFitStopRequest(false)) {
        bRealtimeStopRequest = 1;
        bSerialFitInterrupted = 1;
    }
    // The rmsd over the data points in the fitting range (as a Run shows it and the residuals hold), with
    // their count; the chi-square of the common radial grid is not per data point.
    ScanSetRmsd();
    // With nonlinear detection the rmsd belonging to that bracketed fit replaces the one
    // ScanSetRmsd has just produced.
    if (FluorescenceCorrections.bNonlinearDetection) fCurrentRmsd = GetNonlinearDetectionRmsd();
    // Must come before the recording: an incomplete run would otherwise enter the best-point
    // record or fBestFitRmsd with an rmsd that does not belong to p.
    if (stopped || bRunFailed) return kStoppedObjective; // no model computed at p
    // PackContiParams with 0 and a null pointer writes nothing and returns the number of floating
    // parameters, here the length of p.
    RecordFitEvaluation(p, PackContiParams(0, nullptr), fCurrentRmsd);
    if (bFirstEvaluation) {
        fBestFitRmsd = fCurrentRmsd;
        bFirstEvaluation = false;
    }
    ++nFitStep;
    ++nFitSim;
    Log(window, "\n start info output  in ContiSimplexSim");
    // Asked once and kept, so that the text lines and the drawing below act on the same answer.
    // Calculation and best value do not depend on it.
    const bool draw = FitProgressDue(FitProgress::kEvaluation);
    if (draw) {
        SetFitInfoLiveLine(30, OptimiserLine());
        SetFitInfoLiveLine(50, eOptimiser == Optimiser::kMarquardt
                                   ? Format("testrmsd=%f (n=%.0f,lambda=%.1e)     ", dTestRmsd, dTestPoints, dLambda)
                                   : Format("testrmsd=%e             ", double(fCurrentRmsd)));
    }
    Log(window, " --> done(1)");
    const bool bBest = fCurrentRmsd < fBestFitRmsd;
    // Updated even when no drawing is due, so later points are compared with the true best and not
    // with the best one drawn.
    if (bBest) fBestFitRmsd = fCurrentRmsd;
    // DisplayBestContiParams ends with its own DrawFitInfo, hence the else: the info is drawn once
    // per evaluation.
    if (draw && bBest)
        DisplayBestContiParams(window); // the status lines with the best point's, drawn once
    else if (draw)
        DrawFitInfo(window);
    Log(window, " --> done(2)");
    Log(window, "\nExit ContiSimplexSim");
    return fCurrentRmsd;
}

// Picks the optimiser and runs the simplex itself. Temperature doubles as a stage marker: above 0
// annealing starts, while exactly 0 means annealing is done and a closing fit is wanted, by
// Marquardt if bSAFinalML is set and by the simplex below otherwise. An interrupted simplex fit
// still evaluates and stores its best point and returns true.
bool FitContiModel(TXLAWindow* window) {
    if (bAlgorithmAnnealing && fSATemperature > 0) return ContiAnnealingFit(window);
    if (bAlgorithmMarquardt || (bAlgorithmAnnealing && bSAFinalML && fSATemperature == 0))
        return MLContiFit(window);

    bFinalContiEvaluation = 0;
    // Created before the first return, so a failed preparation also leaves the progress flag and
    // the fit state restored.
    ContiFitScope scope;
    if (!Prepared(window)) return false;
    // Nothing floated: no fit starts, and nothing of one is drawn.
    const int n = PackContiParams(0, nullptr);
    if (n == 0) return StoreWithoutFitting(window);
    eOptimiser = Optimiser::kSimplex;
    bFitRunning = 1;
    bFirstEvaluation = true;
    fBestFitRmsd = 1e10f;
    nFitStep = nFitSim = 0;
    ForgetFitInfoLiveLines(); // the progress lines of the fit before go
    // With both at 1e10 the display below accepts an rmsd still present from an earlier run. The
    // first settled call replaces them with the real starting value.
    fStartRmsd = fShownBestRmsd = 1e10f;
    DisplayBestContiParams(window);

    // The record is emptied before the first evaluation; otherwise TakeBestFitPoint could return a
    // point of an earlier fit, perhaps with another number of parameters.
    ForgetBestFitPoint();
    RestartFitProgress();
    // Vertices are rows 1..n+1 and parameters columns 1..n. The same bounds must be passed to the
    // matching free calls at the end.
    float** simplex = matrix(1, n + 1, 1, n);
    float* values = vector(1, n + 1);
    float* reference = vector(1, n);
    bFitAbort = 0;
    // Row 1 holds the current parameters; SpreadSimplex makes the other vertices around a kept
    // row.
    PackContiParams(n, simplex[1]);
    int evaluations = 0;
    float referenceRmsd = 0;
    TSimplexRestartSteps steps;
    steps.spread = &SpreadSimplex;
    steps.writeBack = [](float* vertex) { UnpackContiParams(vertex); };
    steps.reevaluateKeptRow = false;
    // Decides whether another restart is needed by comparing this result with the previous one.
    // Both the rmsd and each parameter must have settled. Example: 0.0100 followed by 0.00999 is a
    // relative change of 0.001, which passes a tolerance of 0.002. The first call has no previous
    // result and cannot converge.
    steps.settled = [&](float value, const float* vertex, bool first) {
        // Relative changes against |reference|; a reference of 0 takes the absolute value.
        const float change = std::fabs(value - referenceRmsd);
        bool converged = !first && (referenceRmsd != 0 ? change / std::fabs(referenceRmsd) <= fLammTolerance
                                                       : std::fabs(value) <= fLammTolerance);
        // One parameter that still moves is enough to go on, even with a steady rmsd; the loop
        // ends at the first such parameter.
        for (int j = 1; converged && j <= n; ++j) {
            const float b = vertex[j], r = reference[j];
            converged = r != 0 ? std::fabs(r - b) / std::fabs(r) <= fLammTolerance : std::fabs(b) <= fLammTolerance;
        }
        // The new reference is read from the model, not copied from vertex, and is replaced on
        // each call, so the comparison is between successive restarts and not with the start.
        PackContiParams(n, reference);
        referenceRmsd = value;
        if (first) fStartRmsd = fShownBestRmsd = referenceRmsd;
        return converged;
    };
    const int best = RestartedSimplex(window, simplex, values, n, kContiSimplexFtol, &ContiSimplexSim,
                                      &evaluations, InstalledSimplexVertexHook(), steps);
    // Has to precede the final evaluation, which would return at once with bFitAbort still set.
    if (bFitAbort) AfterInterruption();
    // Row and value are the fallback; a better point from the record of the evaluations replaces
    // the row's content in place.
    TakeBestFitPoint(simplex[best], n, values[best]);
    FinalEvaluation(simplex[best], window);
    // The model is set to the best vector once more, so that the status lines and the stored
    // result describe that vector.
    UnpackContiParams(simplex[best]);
    Repaint(window);
    DisplayBestContiParams(window);
    StoreDistributionResult(window);
    free_matrix(simplex, 1, n + 1, 1, n);
    free_vector(values, 1, n + 1);
    free_vector(reference, 1, n);
    if (SavesBestParameters()) TmpSaveBestParams(window, 0);
    return true;
}

// Anneals from the current parameters, then evaluates the best point and optionally hands over to
// a closing fit. The temperature ends at SAmaxTemp once preparation has succeeded, so that the
// next Fit command anneals again.
bool ContiAnnealingFit(TXLAWindow* window) {
    bFinalContiEvaluation = 0;
    bFirstEvaluation = false;
    bool bFinalStage = false;
    {
        // The inner block ends the scope before the closing fit, which opens its own and must find
        // the progress flag and fit state already restored.
        ContiFitScope scope;
        if (!Prepared(window)) return false;
        const int n = PackContiParams(0, nullptr);
        if (n == 0) {
            // Leaving the temperature at 0 here would make the next fit skip annealing.
            fSATemperature = SAmaxTemp;
            return StoreWithoutFitting(window);
        }
        eOptimiser = Optimiser::kAnnealing;
        fSATemperature = SAmaxTemp;
        nFitRun = 0;
        Repaint(window);
        bFitRunning = 1;
        bFitAbort = 0;
        nFitStep = nFitSim = 0;
        ForgetFitInfoLiveLines(); // the progress lines of the fit before go
        fBestFitRmsd = 1e10f;
        DisplayBestContiParams(window);
        fStartRmsd = fShownBestRmsd = fCurrentRmsd;
        float** simplex = matrix(1, n + 1, 1, n);
        float* values = vector(1, n + 1);
        float* pb = vector(1, n);
        float yb = 1e10f;
        ForgetBestFitPoint();
        RestartFitProgress();
        PackContiParams(n, simplex[1]);
        SpreadSimplex(simplex, n, 1);
        // Runs backwards so that row 1, the starting point, is evaluated last: with n = 3 the
        // order is rows 4, 3, 2, 1. The vertex values must all be known before the schedule
        // begins.
        for (int i = n + 1; i >= 1; --i)
            values[i] = float(ContiSimplexSim(simplex[i], window));
        const int best = LowestVertex(values, n);
        // The best vertex goes through the model into pb, so pb holds it as the model packs it; pb
        // and yb must describe the same point from here on.
        UnpackContiParams(simplex[best]);
        PackContiParams(n, pb);
        yb = values[best];
        fStartRmsd = fShownBestRmsd = yb;

        RunAnnealingSchedule(window, simplex, values, n, pb, &yb, kContiSimplexFtol, &ContiSimplexSim,
                             AnnealingVertexHook());
        if (bFitAbort) AfterInterruption();
        // Noted in a variable outside the block, since the closing fit may start only after the
        // scope and the arrays are gone.
        bFinalStage = bSAFinalML || bSAFinalSimplex;
        // The regularized evaluation at the best point ever evaluated: the distribution shown belongs to the
        // parameters stored.
        TakeBestFitPoint(pb, n, yb);
        FinalEvaluation(pb, window);
        UnpackContiParams(pb);
        free_matrix(simplex, 1, n + 1, 1, n);
        free_vector(values, 1, n + 1);
        free_vector(pb, 1, n);
    }
    // Zero tells FitContiModel that annealing is over; with a positive temperature it would come
    // straight back here.
    fSATemperature = 0;
    if (bFinalStage) {
        FitContiModel(window);
    } else {
        // Needed only without a closing fit; with one, that fit stores, saves and displays its own
        // result.
        StoreDistributionResult(window);
        if (SavesBestParameters()) TmpSaveBestParams(window, 0);
        Repaint(window);
        DisplayBestContiParams(window);
    }
    fSATemperature = SAmaxTemp;
    return true;
}

// Fits with Marquardt steps on scaled parameters. True means the fit ran to its end and the
// covariance was written, or that nothing floated and the distribution was stored. An interruption
// returns false, although the best point is then evaluated and stored all the same.
bool MLContiFit(TXLAWindow* window) {
    Log(window, "\nEntering MLContiFit");
    bFinalContiEvaluation = 0;
    ContiFitScope scope;
    if (!Prepared(window)) return false;
    const int n = PackContiParams(0, nullptr);
    if (n == 0) return StoreWithoutFitting(window);
    eOptimiser = Optimiser::kMarquardt;
    CProgressLine progress;
    progress.Start(window, 10, 10);
    SetMarquardtProgressLine(&progress, window);
    // The registered pointer refers to a local object, so each return after the registration has
    // to pass through this call; otherwise the Marquardt code would keep a dangling pointer.
    auto finishProgress = [&] {
        progress.Finish(window);
        SetMarquardtProgressLine(nullptr, nullptr);
    };
    bFitRunning = 1;
    bFirstEvaluation = true;
    fBestFitRmsd = 1e10f;
    nFitStep = nFitSim = 0;
    ForgetFitInfoLiveLines(); // the progress lines of the fit before go
    fStartRmsd = fShownBestRmsd = 1e10f;
    DisplayBestContiParams(window);
    if (!AllocMarquardArrays(n, CountFittedPoints())) {
        finishProgress();
        return false;
    }
    TMarquardtArrays& w = MarquardtArrays;
    SetContiDerivativeSteps(n);
    float* p = vector(1, n);
    PackContiParams(n, p);
    double* a = dvector(1, n);
    // The optimiser sees each parameter relative to its start. A start of 6.05 becomes a = 1 with
    // scale 6.05, so a = 1.01 stands for 6.1105. A start of 0 is entered as 0.
    for (int i = 1; i <= n; ++i) {
        MarquardtState.pfParameterScale[i] = p[i];
        a[i] = p[i] != 0 ? 1.0 : 0.0;
    }
    auto save = [&] {
        if (SavesBestParameters() && bSaveBestParameters) TmpSaveBestParams(window, 0);
        DisplayBestContiParams(window);
    };
    ForgetBestFitPoint();
    RestartFitProgress();
    bFitAbort = 0;
    dChiSquare = 0;
    // By the usual Marquardt convention a negative lambda makes the first call initialise its
    // matrices and evaluate the starting point.
    dLambda = -1;
    bool interrupted = !Contimlmin(window, a, n, w.covar, w.alpha, &dChiSquare, &ContiSimplexSim, &dLambda);
    save();
    // An abort may be raised without the call reporting it, so the flag is checked as well before
    // further steps are allowed.
    if (bFitAbort) interrupted = true;
    if (!interrupted)
        interrupted = !RunMarquardtSteps(
            n,
            [&] {
                return Contimlmin(window, a, n, w.covar, w.alpha, &dChiSquare, &ContiSimplexSim, &dLambda);
            },
            [&](bool settling) {
                if (settling) save();
            });
    // The interrupted path skips the closing call and the covariance file, but still brings the
    // model to the best point known.
    if (interrupted) {
        AfterInterruption();
        for (int i = 1; i <= n; ++i)
            p[i] = float(a[i]);
        // a is relative, while ContiSimplexSim expects real values, so the scale must be applied
        // before the evaluation.
        UnscaleFitParameters(p, n);
        TakeBestFitPoint(p, n, kStoppedObjective); // a was evaluated: the best point is a or better
        FinalEvaluation(p, window);
        FreeMarquardArrays();
        Repaint(window);
        DisplayBestContiParams(window);
        StoreDistributionResult(window);
        save();
        finishProgress();
        free_vector(p, 1, n);
        free_dvector(a, 1, n);
        return false;
    }
    // Lambda 0 asks for the closing call, which leaves the covariance matrix for the current
    // parameters in w.covar instead of taking another step.
    dLambda = 0;
    Contimlmin(window, a, n, w.covar, w.alpha, &dChiSquare, &ContiSimplexSim, &dLambda);
    for (int i = 1; i <= n; ++i)
        p[i] = float(a[i]);
    UnscaleFitParameters(p, n);
    TakeBestFitPoint(p, n, kStoppedObjective);
    FinalEvaluation(p, window);
    // Must run before the arrays are freed, since the covariance lives in them.
    WriteCovarianceFile(a, n);
    FreeMarquardArrays();
    finishProgress();
    Repaint(window);
    DisplayBestContiParams(window);
    StoreDistributionResult(window);
    if (SavesBestParameters()) TmpSaveBestParams(window, 0);
    free_vector(p, 1, n);
    free_dvector(a, 1, n);
    Log(window, " --> MLContiFit done.");
    return true;
}

// The model is updated on every call, even when no drawing is due, so code that reads the model
// afterwards sees v.
void DisplayContiParamsFromVector(TXLAWindow* window, float* v) {
    UnpackContiParams(v);
    if (FitProgressDue(FitProgress::kBestPoint)) DisplayBestContiParams(window);
}

// The position in the list fixes the place on screen, so a line that does not apply is pushed as
// an empty string rather than left out.
std::vector<std::string> ContiStatusLines() {
    std::vector<std::string> lines;
    lines.push_back(OptimiserLine());
    lines.push_back(Format("rmsd=%e             ", double(fCurrentRmsd)));

    lines.push_back(ContinuousModelLine(TContinuousModelLine::kFitProgress));
    if (bDlsData) { // light-scattering data have no cell
        lines.push_back("");
        lines.push_back("");
    } else {
        lines.push_back(bModelZoneCentrifugation
                            ? Format("Lamella thickness = %f             ", double(pfFitVector[23]))
                            : Format("Bottom = %f             ", double(pfFitVector[14])));
        lines.push_back(Format("Meniscus = %f           ", double(pfFitVector[13])));
    }

    const int count = PackContiParams(0, nullptr);
    // Tells whether the parameter of a packing row is among the floating ones. The row numbers
    // used below must agree with those of ContiPackingRow.
    auto floats = [&](int row) {
        for (int i = 1; i <= count; ++i)
            if (ContiPackingRow(i) == row) return true;
        return false;
    };
    std::string discrete;
    const TBufferMismatchRecord& b = BufferMismatchModel;
    // The first matching case wins, so a model with several flags set shows one description.
    if (bModelCofSDiscrete) {
        discrete = Format("discrete component s = %.3f, D = %.3f", double(fDiscreteComponentS),
                          double(fDiscreteComponentD));
    } else if (bBufferMismatch) {
        const char* fl = "(fl)";
        // An excess in the reference is shown as negative: a stored signal of 0.25 appears as
        // -0.250. Rows 13 and 17 serve either the diffusion coefficient or the molar mass,
        // depending on bSpeciesByMolarMass, hence the repeated numbers.
        discrete = Format("buffer: %.3f", (b.bBufferExcessInReference ? -1.0 : 1.0) * b.dBufferSignal) +
                   (floats(12) ? fl : "");
        if (!bSpeciesByMolarMass) discrete += Format(",D=%.2f", b.dBufferD) + (floats(13) ? fl : "");
        discrete += Format(",s=%.4f", b.dBufferS) + (floats(14) ? fl : "");
        if (bSpeciesByMolarMass) discrete += Format(", Mb=%.1f", b.dBufferM) + (floats(13) ? fl : "");
        if (b.bMeniscusMismatch || b.bReferenceBuffer) {
            discrete += Format(", meniscus diff (s-r)=%.4f", b.dMeniscusDifference) + (floats(15) ? fl : "");
            discrete += Format(", conc. ratio (s/r)=%.3f", b.dRelativeConcentration) + (floats(16) ? fl : "");
        }
        if (b.bReferenceBuffer) {
            if (!bSpeciesByMolarMass) discrete += Format(", refD=%.2f", b.dReferenceD) + (floats(17) ? fl : "");
            discrete += Format(", refs=%.4f", b.dReferenceS) + (floats(18) ? fl : "");
            if (bSpeciesByMolarMass)
                discrete += Format(", refMb=%.2f", b.dReferenceM) + (floats(17) ? fl : "");
        }
    } else if (bModelNonidealCofS) {
        discrete = Format("discrete component s = %.3f, M = %.3f, log(ks) = %.3f, log(kD) = %.3f",
                          double(fDiscreteComponentS), double(fDiscreteComponentM), double(fLog10Ks),
                          double(fLog10Kd));
    } else if (bModelBimodalFf0Discrete || bModelCofSff0Discrete || bModelCofSDiscrete2 ||
               bModelCofSWithMsTable || (bModelHybridCsLsg && bContinuousModelOption) ||
               bModelLsgStarDiscrete) {
        discrete = Format("discrete component s = %.3f, M = %.3f", double(fDiscreteComponentS),
                          double(fDiscreteComponentM));
    }
    lines.push_back(discrete);

    // Here row 1 refers to the apparent vbar, so the plain vbar is labelled as fixed in both
    // texts.
    if (InhomogeneousSolvent.bInhomogeneousSolvent && bApparentVbar) {
        lines.push_back(Format(floats(1) ? "vbar = %.4f (fix), apparent vbar = %.4f (floating)"
                                         : "vbar = %.4f (fix), apparent vbar = %.4f (fix)",
                               double(fVbar), double(InhomogeneousSolvent.fSolventVbar)));
    } else {
        lines.push_back(Format(floats(1) || floats(21) ? "vbar = %.4f (floating)" : "vbar = %.4f (fix)",
                               double(fVbar)));
    }

    const TFluorescenceCorrections& f = FluorescenceCorrections;
    std::string flu;
    // Both texts of a call must take the same arguments, because the chosen one is passed to
    // Format as the format string.
    auto state = [](bool on, const char* floating, const char* fix) { return on ? floating : fix; };
    if (f.bExcitationShadow)
        flu += Format(state(floats(2), " - excit. cone = %.4f (floating)", " - excit. cone = %.4f (fix)"),
                      double(f.fConeRadius));
    if (f.bSignalTimeDrift && f.bPhotophysicsModel) {
        flu += Format(state(floats(3), " - kbleach = %.4f 1/h (floating)", " - kbleach = %.4f 1/h (fix)"),
                      double(f.fPhotophysicsRate));
        // Stored as a fraction and shown in percent: 0.85 prints as 85.0000 %.
        flu += Format(state(floats(4), " - Alim = %.4f %% (floating)", " - Alim = %.4f %% (fix)"),
                      double(f.fLimitingSignalLevel) * 100);
    }
    if (f.bSignalTimeDrift && f.bLinearTimeDrift)
        flu += Format(state(floats(5), " - drift = %.3f %%/h (floating)", " - drift = %.3f %%/h (fix)"),
                      double(f.fLinearTimeDrift) * 100);
    if (f.bRadialConvolution)
        flu += floats(6) ? Format(" - w convolution %.4f (floating)", double(f.fConvolutionWidth))
                         : std::string(" - w convolution (fix)");
    if (f.bRadialGradient)
        flu += Format(state(floats(7), " - radial mag factor = %.4f (floating)", " - radial mag factor = %.4f (fix)"),
                      double(f.fRadialGradient));
    if (f.bNonlinearDetection) {
        flu += Format(state(floats(8), " - nonlin coeff = %.4f (floating), nonlin baseline = %f",
                            " - nonlin coeff = %.4f (fix), nonlin baseline = %f"),
                      double(f.fDetectionPower), double(f.fDetectionBaseline));
        flu += f.bShowTransformedData ? " [showing transformed]" : " [showing non-transformed]";
    }
    if (f.bSignalDepletion) {
        flu += Format(state(floats(9), " - JO-s = %.4f (float)", " - JO-s = %.4f (fix)"), double(f.fDepletionS));
        // Scaled for display: 5e-7 prints as 5.0000.
        flu += Format(state(floats(10), " - JO-D = %.4f (float)", " - JO-D = %.4f (fix)"),
                      double(f.fDepletionD) * 1e7);
        flu += Format(state(floats(11), " - JO-amp = %.4f (float)", " - JO-amp = %.4f (fix)"),
                      double(f.fDepletionAmplitude));
    }
    lines.push_back(flu);
    return lines;
}

// Refreshes the distribution and its plot when the present rmsd beats both the start and the best
// shown so far, then rewrites the status lines in any case. An equal rmsd causes no redraw.
void DisplayBestContiParams(TXLAWindow* window) {
    Log(window, "\nStarting DisplayBestContiParams");
    if (fCurrentRmsd < fStartRmsd && fCurrentRmsd < fShownBestRmsd) {
        fShownBestRmsd = fCurrentRmsd;
        CalculateppAFit();
        const int n = nDistributionPoints;
        if (pDistribution[1] && pdSolution) {
            if (!(bModelCofSff0 || bModelCofSff0Discrete)) {
                for (int j = 1; j <= n; ++j)
                    pDistribution[1][j] = float(pdSolution[j]);
            } else if (pfSizeShapeC) {
                // The solution is a flat list over all size and shape points, kept in full and
                // then summed over the levels into one value per grid position.
                for (int i = 1; i <= nSizeShapePoints; ++i)
                    pfSizeShapeC[i] = float(pdSolution[i]);
                for (int k = 1; k <= n; ++k) {
                    double c = 0;
                    for (int level = 1; level <= nFf0Values; ++level) {
                        // Levels follow one another in blocks of n: with n = 100, level 3 and k =
                        // 5 give index 205. The check below drops indices beyond the solved
                        // points.
                        const int i = (level - 1) * n + k;
                        if (i <= nSizeShapePoints) c += pfSizeShapeC[i];
                    }
                    pDistribution[1][k] = float(c);
                }
            }
            // Has to follow the copying, since the totals belong to the new values in
            // pDistribution.
            ComputeDistributionTotals();
        }
        if (pDistributionPlot) {
            pDistributionPlot->Autoscale();
            RenderDistributionDuringFit();
        }
        RedrawDuringFit(window);
    }
    const std::vector<std::string> lines = ContiStatusLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        SetFitInfoLiveLine(70 + 20 * int(i), lines[i]);
    DrawFitInfo(window);
    Log(window, " --> DONE");
}
