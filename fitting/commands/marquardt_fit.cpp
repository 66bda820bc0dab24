/*
 * Runs a Marquardt-Levenberg minimisation of a caller-supplied objective over the packed fit
 * parameters, and wraps the shared step and curvature routines for discrete and continuous fits.
 * The two step wrappers use separate state objects, so the chi2 remembered by one kind of fit does
 * not reach the other. The driver normalises the parameters, makes an initialising step with a
 * negative lambda, lets RunMarquardtSteps repeat the step, and closes with lambda zero for the
 * covariance. It then evaluates the best point once more, so that what is drawn and saved belongs
 * to it. The matrices are in the global MarquardtArrays, so one fit must end before another
 * starts.
 */
#include "fitting/commands/marquardt_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "fitting/commands/best_params_file.h"
#include "app/diagnostics.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "display/commands/paint.h"
#include "numerics/services/paths.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "plot/progress_line.h"
#include "platform/dialogs.h"

namespace {

// The chi2 that mlmin and Contimlmin keep between their calls.
TMarquardtMinState discreteMin, contiMin;

} // namespace

bool mlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
           FitObjective funk) {
    return MarquardtCurvature(pWindow, a, n, alpha, beta, chisq, funk);
}

bool mlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
           FitObjective funk, double* alamda) {
    WriteDebugInfo(pWindow, "\nEnter mlmin");
    const bool ok = MarquardtStep(pWindow, a, n, covar, alpha, chisq, funk, alamda, discreteMin);
    if (ok) WriteDebugInfo(pWindow, " --> done.");
    return ok;
}

bool Contimlcof(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
                FitObjective funk) {
    WriteDebugInfo(pWindow, "\nEntering Contimlcof");
    const bool ok = MarquardtCurvature(pWindow, a, n, alpha, beta, chisq, funk);
    if (ok) WriteDebugInfo(pWindow, " --> Contimlcof done.");
    return ok;
}

bool Contimlmin(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
                FitObjective funk, double* alamda) {
    WriteDebugInfo(pWindow, "\nEntering Contimlmin");
    // Read before the step, because MarquardtStep gets the pointer and may change the value; the
    // trace below needs the lambda the caller passed.
    const bool final = *alamda == 0;
    const bool ok = MarquardtStep(pWindow, a, n, covar, alpha, chisq, funk, alamda, contiMin);
    WriteDebugInfo(pWindow, !ok ? " --> JUMPOUT"
                                : final ? " --> *alamda=0 out"
                                        : bSmallParameterChange ? " --> *alambda=0 out or bpdaTooSmall"
                                                                : " --> Contimlmin done.");
    return ok;
}

bool MLOptimizeWith(TXLAWindow* pWindow, FitObjective funk) {
    WriteDebugInfo(pWindow, "\nEnter MLOptimize");
    nFitRun = 0;
    // The simulation's own progress display is off during the fit; every return below has to call
    // restore first.
    const char savedProgress = bShowSimulationProgress;
    bShowSimulationProgress = 0;
    auto restore = [&] { bShowSimulationProgress = savedProgress; };
    if (!pWindow || !CheckFitPreconditions(pWindow)) {
        restore();
        return false;
    }
    // With a null vector the call only counts the floated parameters; the second call fills p.
    const int n = PackFitParameters(0, nullptr);
    if (n == 0) {
        restore();
        SayNothingFloated(pWindow);
        return true;
    }
    Repaint(pWindow);
    StartInterruptibleFit();
    nFitStep = nFitSim = 0;
    ForgetFitInfoLiveLines(); // the progress lines of the fit before go
    WriteFitInfo(pWindow);
    AllocMarquardArrays(n, CountFittedPoints());
    SetDerivativeIncrements(n);
    float* p = vector(1, n);
    PackFitParameters(n, p);
    double* a = dvector(1, n);
    // The steps work on a, not on p: a start value of 250 is kept as scale 250 with a = 1, a start
    // value of 0 as scale 0 with a = 0.
    for (int i = 1; i <= n; ++i) {
        MarquardtState.pfParameterScale[i] = p[i];
        a[i] = p[i] != 0 ? 1.0 : 0.0;
    }
    CProgressLine progress;
    SetMarquardtProgressLine(&progress, pWindow);
    progress.Start(pWindow, 10, 10);

    TMarquardtArrays& w = MarquardtArrays;
    ForgetBestFitPoint();
    RestartFitProgress();
    bFitRunning = 1;
    dChiSquare = 0;
    // dLambda outlives the fit and may still hold the 0 of the last closing call, which mlmin
    // would take as a request for the covariance.
    dLambda = -1;
    bSmallParameterChange = 0;
    // Also true when the curvature could not be computed, not only after a key press.
    bool interrupted = !mlmin(pWindow, a, n, w.covar, w.alpha, &dChiSquare, funk, &dLambda);
    if (!interrupted && bSaveBestParameters) TmpSaveBestParams(pWindow, 0);
    if (!interrupted)
        interrupted = !RunMarquardtSteps(
            n, [&] { return mlmin(pWindow, a, n, w.covar, w.alpha, &dChiSquare, funk, &dLambda); },
            [&](bool) {
                if (bSaveBestParameters) TmpSaveBestParams(pWindow, 0);
                WriteFitInfo(pWindow);
            });
    if (!interrupted) {
        dLambda = 0;
        mlmin(pWindow, a, n, w.covar, w.alpha, &dChiSquare, funk, &dLambda);
    }
    // Back to real units; p may then be replaced by the best recorded point, since a need not be
    // the lowest one seen.
    MarquardtParameters(a, n, p);
    TakeBestFitPoint(p, n, kAbortedObjective); // a was evaluated: the best point is a or better
    bFitRunning = 0;
    // Has to be cleared before the evaluation below, as SimplexSim returns 1e10 without computing
    // while it is set.
    bFitAbort = 0;
    funk(p, pWindow);
    // Needs the covariance of the closing call, so it is skipped without one and comes before the
    // arrays are freed.
    if (!interrupted) WriteCovarianceFile(a, n);
    FreeMarquardArrays();
    free_vector(p, 1, n);
    free_dvector(a, 1, n);
    restore();
    if (bSaveBestParameters) TmpSaveBestParams(pWindow, 0);
    Repaint(pWindow);
    WriteFitInfo(pWindow);
    progress.Finish(pWindow);
    // progress is a local object, so the pointer to it must be dropped before the function
    // returns.
    SetMarquardtProgressLine(nullptr, nullptr);
    if (interrupted) return false;
    WriteDebugInfo(pWindow, " --> MLOptimize DONE");
    return true;
}

bool MLOptimize(TXLAWindow* pWindow) {
    return MLOptimizeWith(pWindow, &SimplexSim);
}
