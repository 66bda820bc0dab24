/*
 * Fits normalised parameters by damped least squares: an objective writes the model into ppfFit,
 * and its differences from ppfSignal between the fit indices give chi-square, gradient and
 * curvature. Step solves the damped system for a trial point, has Curvature evaluate it there and
 * keeps or drops it by its chi-square, while RunMarquardtSteps repeats such steps until they
 * settle. The work arrays are global, so AllocMarquardArrays has to run before a curvature is
 * taken. A negative lambda starts a fit, and a lambda of 0 closes it with the covariance that
 * WriteCovarianceFile prints. bFitAbort is read after each objective call and turns into a false
 * return.
 */
#include "fitting/marquardt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/paths.h"
#include "plot/progress_line.h"

TMarquardtState MarquardtState;
TMarquardtArrays MarquardtArrays;
int bSmallParameterChange = 0;

namespace {

constexpr double kParamTolerance = 1e-4;
// Bounds a trial value to ten times the current one in magnitude, so one poorly determined
// direction cannot throw a parameter far away.
constexpr double kMaxChangeFactor = 10.0;

CProgressLine* pMLProgressLine = nullptr;
TFrameWindow* pProgressWindow = nullptr;

double** NewMatrix(int n) {
    return dmatrix(1, n, 1, n);
}

// x solves m x = e_i for i = 1..n into the rows of out.
void Invert(double** m, int n, double** out) {
    double* e = dvector(1, n);
    double* work = dvector(1, n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j)
            e[j] = i == j ? 1.0 : 0.0;
        if (!dsolve_nonzero(m, e, n, out[i], work, 0))
            for (int j = 1; j <= n; ++j)
                out[i][j] = 0;
    }
    free_dvector(e, 1, n);
    free_dvector(work, 1, n);
}

// Evaluates the objective once at a and once or twice per parameter. Sums are formed after the
// last derivative, so a false return leaves *chisq at 0 and a untouched. On success ppfFit holds
// the last displaced model, not the one at a.
bool Curvature(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
               FitObjective funk) {
    TMarquardtArrays& w = MarquardtArrays;
    for (int j = 1; j <= n; ++j) {
        beta[j] = 0;
        for (int k = 1; k <= j; ++k)
            alpha[j][k] = 0;
    }
    *chisq = 0;
    float* ptry = vector(1, n);
    auto release = [&] { free_vector(ptry, 1, n); };
    MarquardtParameters(a, n, ptry);
    funk(ptry, pWindow);
    if (bFitAbort) {
        release();
        return false;
    }
    // The reference model at a: the fit of every fitted point.
    // the points the derivative arrays hold (the fitted points when they were allocated)
    const long points = std::min(CountFittedPoints(), w.nPoints);
    std::unique_ptr<double[]> reference(new double[std::size_t(points + 1)]);
    std::unique_ptr<double[]> signal(new double[std::size_t(points + 1)]);
    long q = 0;
    // The copy is needed because the next objective call overwrites ppfFit. Point q is defined by
    // this scan and index order, which the derivative loop repeats to pair the same points.
    for (int i = 1; i <= nScans; ++i)
        for (int p = pnFitLeftIndex[i]; p <= pnFitRightIndex[i] && q < points; ++p) {
            ++q;
            reference[std::size_t(q)] = ppfFit[i][p];
            signal[std::size_t(q)] = ppfSignal[i][p];
        }
    dTestPoints = double(q);
    ComputeDerivativeSteps(n, a);
    double* atry = dvector(1, n);
    for (int m = 1; m <= n; ++m) {
        if (pMLProgressLine && pProgressWindow) pMLProgressLine->Update(float(m) / float(n), pProgressWindow);
        // Starting again from a removes the displacement of the previous parameter, so each
        // derivative moves one parameter alone.
        for (int j = 1; j <= n; ++j)
            atry[j] = a[j];
        atry[m] = MarquardtState.pdDisplaced[m];
        const double d = atry[m] - a[m];
        if (d != 0) {
            // The derivative of the model displaced by d; false when stopped, changed when anything moved.
            bool changed = false;
            auto derivative = [&](double step) {
                atry[m] = a[m] + step;
                MarquardtParameters(atry, n, ptry);
                funk(ptry, pWindow);
                if (bFitAbort) return false;
                long r = 0;
                changed = false;
                for (int i = 1; i <= nScans; ++i)
                    for (int p = pnFitLeftIndex[i]; p <= pnFitRightIndex[i] && r < points; ++p) {
                        ++r;
                        // Dividing by the signed step keeps the slope's sign in both directions: a
                        // fit going from 2.00 to 2.02 over 0.01, or to 1.98 over -0.01, gives 2
                        // either way.
                        w.derivatives[m][r] = (ppfFit[i][p] - reference[std::size_t(r)]) / step;
                        changed = changed || w.derivatives[m][r] != 0;
                    }
                return true;
            };
            // A parameter at the edge of its range (a meniscus or bottom at its limit) is held there by the
            // model: displaced outward it changes nothing, and the fit could never move it back. Then the
            // derivative is taken inward.
            bool ok = derivative(d);
            // The second pass overwrites the row of the first. If it changes nothing either, the
            // row stays 0, and so do this parameter's gradient and curvature entries.
            if (ok && !changed) ok = derivative(-d);
            if (!ok) {
                free_dvector(atry, 1, n);
                release();
                return false;
            }
        } else {
            // The step is 0 when the relative factor is exactly 1, or when both the value and its
            // absolute step are 0; dividing by it is avoided here.
            if (!bQuietBatch)
                ShowError("zero differential in mlcof", false);
            else
                nSerialFitState = kMlcofZeroDifferential;
            for (long r = 1; r <= w.nPoints; ++r)
                w.derivatives[m][r] = 0;
        }
    }
    free_dvector(atry, 1, n);
    // One point with residual 0.5 and derivative 2 adds 4 to alpha, 1 to beta and 0.25 to
    // chi-square; undamped, that asks for a step of 1/4, which raises the model by just 0.5.
    for (long r = 1; r <= q; ++r) {
        const double dy = signal[std::size_t(r)] - reference[std::size_t(r)];
        for (int l = 1; l <= n; ++l) {
            const double wl = w.derivatives[l][r];
            if (wl == 0) continue;
            for (int k = 1; k <= l; ++k)
                alpha[l][k] += wl * w.derivatives[k][r];
            beta[l] += dy * wl;
        }
        *chisq += dy * dy;
    }
    // Only the lower triangle was summed; Step copies and inverts the full matrix, so the upper
    // one is mirrored.
    for (int j = 2; j <= n; ++j)
        for (int k = 1; k < j; ++k)
            alpha[k][j] = alpha[j][k];
    dTestRmsd = q > 0 ? std::sqrt(*chisq / double(q)) : 0.0;
    release();
    return true;
}

bool Step(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
          FitObjective funk, double* alamda, TMarquardtMinState& state) {
    TMarquardtArrays& w = MarquardtArrays;
    nFitStep = 0;
    // Initialising does not end the call: the first damped step follows at once, leaving lambda at
    // 0.001 if accepted or 0.1 if rejected.
    if (*alamda < 0) {
        *alamda = 0.01;
        if (!Curvature(pWindow, a, n, alpha, w.beta, chisq, funk)) return false;
        state.previousChiSquare = *chisq;
        for (int j = 1; j <= n; ++j)
            w.atry[j] = a[j];
    }
    // Damping goes into a copy, so alpha stays valid for another try with a larger lambda without
    // new derivatives. A diagonal of 100 becomes 101 at lambda 0.01.
    for (int j = 1; j <= n; ++j) {
        for (int k = 1; k <= n; ++k)
            covar[j][k] = alpha[j][k];
        covar[j][j] = alpha[j][j] * (1.0 + *alamda);
    }
    if (*alamda == 0) {
        // The covariance: the inverse curvature, first in normalised units, then in parameter units.
        double** normalised = NewMatrix(n);
        Invert(alpha, n, normalised);
        free_dmatrix(normalised, 1, n, 1, n);
        const float* scale = MarquardtState.pfParameterScale;
        double** scaled = NewMatrix(n);
        // A derivative per parameter unit is the normalised one divided by the scale, so
        // alpha[i][j] loses both scales. With scale 4 a curvature of 32 becomes 2 and its variance
        // 0.5. beta is converted in place while alpha stays normalised, so a further step has to
        // start with a negative lambda.
        for (int i = 1; i <= n; ++i) {
            if (scale[i] != 0) w.beta[i] /= scale[i];
            for (int j = 1; j <= n; ++j) {
                scaled[i][j] = alpha[i][j];
                if (scale[i] != 0) scaled[i][j] /= scale[i];
                if (scale[j] != 0) scaled[i][j] /= scale[j];
            }
        }
        Invert(scaled, n, covar);
        free_dmatrix(scaled, 1, n, 1, n);
        return true;
    }
    double* work = dvector(1, n);
    const bool solved = dsolve_nonzero(covar, w.beta, n, w.da, work, 0);
    free_dvector(work, 1, n);
    if (!solved) {
        // An unsolvable damped system: no step, counted as rejected.
        for (int j = 1; j <= n; ++j)
            w.da[j] = 0;
        *alamda *= 10;
        *chisq = state.previousChiSquare;
        return true;
    }
    bSmallParameterChange = 1;
    for (int j = 1; j <= n; ++j) {
        // A parameter at 0 has no relative change, so its absolute change is held against the same
        // tolerance.
        const double change = a[j] != 0 ? std::fabs(w.da[j] / a[j]) : std::fabs(w.da[j]);
        if (change > kParamTolerance) {
            bSmallParameterChange = 0;
            break;
        }
    }
    // Returns before the objective runs, with a, lambda and *chisq as they were; the loop
    // recognises this case by the flag.
    if (bSmallParameterChange) return true;
    for (int j = 1; j <= n; ++j) {
        w.atry[j] = a[j] + w.da[j];
        // With a = 1, a trial of 15 is cut to 10 and one of -15 to -10; the sign of the trial
        // value survives, also for negative a.
        if (a[j] != 0 && std::fabs(w.atry[j] / a[j]) > kMaxChangeFactor)
            w.atry[j] = ((w.atry[j] > 0) == (a[j] > 0) ? kMaxChangeFactor : -kMaxChangeFactor) * a[j];
    }
    // covar and da are reused for the trial's curvature and gradient, since the step is already in
    // atry. They reach alpha and beta only on acceptance, so a rejected trial leaves the accepted
    // point intact.
    if (!Curvature(pWindow, w.atry, n, covar, w.da, chisq, funk)) return false;
    // An equal chi-square counts as rejected. *chisq is put back because Curvature has overwritten
    // it with the trial's value.
    if (*chisq >= state.previousChiSquare) {
        *alamda *= 10;
        *chisq = state.previousChiSquare;
    } else {
        *alamda *= 0.1;
        state.previousChiSquare = *chisq;
        for (int j = 1; j <= n; ++j) {
            for (int k = 1; k <= n; ++k)
                alpha[j][k] = covar[j][k];
            w.beta[j] = w.da[j];
            a[j] = w.atry[j];
        }
    }
    return true;
}

} // namespace

// A scale of 0 marks a parameter that is not normalised and passes unchanged.
void UnscaleFitParameters(float* x, int n) {
    for (int i = 1; i <= n && i <= kMaxFitParameters; ++i)
        if (MarquardtState.pfParameterScale[i] != 0) x[i] *= MarquardtState.pfParameterScale[i];
}

// A factor of 1.01 displaces 2 to 2.02. For a value of 0 the absolute step is itself the displaced
// value.
void ComputeDerivativeSteps(int n, const double* a) {
    for (int i = 1; i <= n && i <= kMaxFitParameters; ++i) {
        const double displaced = MarquardtState.pdRelIncrement[i] * a[i];
        MarquardtState.pdDisplaced[i] = displaced == 0 ? MarquardtState.pdAbsIncrement[i] : displaced;
    }
}

void MarquardtParameters(const double* a, int n, float* p) {
    for (int i = 1; i <= n; ++i)
        p[i] = float(a[i]);
    UnscaleFitParameters(p, n);
}

bool MarquardtCurvature(TXLAWindow* pWindow, double* a, int n, double** alpha, double* beta, double* chisq,
                        FitObjective funk) {
    return Curvature(pWindow, a, n, alpha, beta, chisq, funk);
}

bool MarquardtStep(TXLAWindow* pWindow, double* a, int n, double** covar, double** alpha, double* chisq,
                   FitObjective funk, double* alamda, TMarquardtMinState& state) {
    return Step(pWindow, a, n, covar, alpha, chisq, funk, alamda, state);
}

// Expects normalised a and the covariance of the closing call with lambda 0. The folder and file
// name are joined without a separator, so the folder has to end in one.
void WriteCovarianceFile(const double* a, int n) {
    const std::string path = szProgramFolder + kCovarianceFileName;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (!bQuietBatch) ShowError(("\n\aAttention: could not open " + path).c_str(), false);
        return;
    }
    for (int j = 1; j <= n; ++j) {
        const float scale = MarquardtState.pfParameterScale[j];
        const double value = scale != 0 ? a[j] * double(scale) : a[j];
        // The absolute value keeps the square root defined for a negative diagonal element.
        std::fprintf(file, "%d: %e\t(%e)\t - ", j, value, std::sqrt(std::fabs(MarquardtArrays.covar[j][j])));
        for (int k = 1; k <= n; ++k)
            std::fprintf(file, "%e\t", MarquardtArrays.covar[j][k]);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

void WidenDerivativeIncrements(int n, double factor) {
    for (int i = 1; i <= n && i <= kMaxFitParameters; ++i) {
        MarquardtState.pdRelIncrement[i] = 1 + factor * (MarquardtState.pdRelIncrement[i] - 1);
        MarquardtState.pdAbsIncrement[i] *= factor;
    }
}

bool RunMarquardtSteps(int n, const std::function<bool()>& step,
                       const std::function<void(bool settling)>& accepted) {
    nFitRun = 0;
    bool small = false, done = false, widened = false, rejected = false;
    while (!bFitAbort && !done && nFitRun < kMarquardtMaxSteps) {
        ++nFitRun;
        const double oldLambda = dLambda, oldChi = dChiSquare;
        if (!step()) return false;
        if (bSmallParameterChange && rejected && !widened) {
            // Damping shrank a rejected step below trying: the linearisation found no way down. Once per fit
            // the derivatives are taken again over wider increments and the damping starts afresh.
            widened = true;
            rejected = false;
            WidenDerivativeIncrements(n, kMarquardtWidening);
            dLambda = -1;
            if (!step()) return false;
            // Lambda was restarted, so comparing it with oldLambda would say nothing about this
            // step.
            continue;
        }
        if (bSmallParameterChange) small = true;
        if (dLambda > oldLambda) rejected = true;
        if (dChiSquare <= oldChi && dLambda <= oldLambda) {
            // A step too small to try also gets here with equal chi-square; it must not erase the
            // memory of a rejection.
            if (dChiSquare < oldChi) rejected = false;
            const bool settling =
                dChiSquare < oldChi && ((oldChi - dChiSquare) / oldChi < kMarquardtChiSquareTolerance ||
                                        dChiSquare < kMarquardtChiSquareFloor);
            if (settling) {
                // done takes the old value of small; with these two lines swapped, the first
                // settling step would end the fit.
                done = small;
                small = true;
            }
            accepted(settling);
        }
    }
    return !bFitAbort;
}

// The pointer outlives the fit, so pass null before the line is destroyed.
void SetMarquardtProgressLine(CProgressLine* pLine, TFrameWindow* pWindow) {
    pMLProgressLine = pLine;
    pProgressWindow = pLine ? pWindow : nullptr;
}

// Both indices are inclusive: 10 to 19 counts 10 points, and a right index below the left counts
// none.
long CountFittedPoints() {
    long count = 0;
    if (!pnFitLeftIndex || !pnFitRightIndex) return 0;
    for (int i = 1; i <= nScans; ++i)
        if (pnFitRightIndex[i] >= pnFitLeftIndex[i]) count += pnFitRightIndex[i] - pnFitLeftIndex[i] + 1;
    return count;
}

bool AllocMarquardArrays(int n, long nPoints) {
    FreeMarquardArrays();
    TMarquardtArrays& w = MarquardtArrays;
    w.n = n;
    w.nPoints = nPoints;
    w.alpha = NewMatrix(n);
    w.covar = NewMatrix(n);
    w.beta = dvector(1, n);
    w.da = dvector(1, n);
    w.atry = dvector(1, n);
    // At least one column is allocated, even without points; FreeMarquardArrays must pass the same
    // bounds.
    w.derivatives = dmatrix(1, n, 1, nPoints > 0 ? nPoints : 1);
    for (int i = 1; i <= n; ++i) {
        w.beta[i] = w.da[i] = w.atry[i] = 0;
        for (int j = 1; j <= n; ++j)
            w.alpha[i][j] = w.covar[i][j] = 0;
    }
    return true;
}

void FreeMarquardArrays() {
    TMarquardtArrays& w = MarquardtArrays;
    // n doubles as the allocated mark; resetting the structure below makes a second call harmless.
    if (w.n == 0) return;
    const int n = w.n;
    free_dmatrix(w.alpha, 1, n, 1, n);
    free_dmatrix(w.covar, 1, n, 1, n);
    free_dvector(w.beta, 1, n);
    free_dvector(w.da, 1, n);
    free_dvector(w.atry, 1, n);
    free_dmatrix(w.derivatives, 1, n, 1, w.nPoints > 0 ? w.nPoints : 1);
    w = TMarquardtArrays{};
}

