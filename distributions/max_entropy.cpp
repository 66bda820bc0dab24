// Maximum-entropy regularization (see max_entropy.h).
#include "distributions/max_entropy.h"

#include <cmath>
#include <cstdio>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/nnls.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "fitting/model_flags.h"
#include "numerics/error_box.h"
#include "numerics/linalg.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/statistics.h"
#include "platform/dc.h"
#include "platform/dialogs.h"

// Chooses how strongly a distribution is smoothed by maximum entropy: as strongly as possible
// while chi-square rises above its unregularized minimum by a chosen ratio. MaxEntRegularization
// first gets that minimum from NNLS, then MaxEntAlphaSearch varies the logarithm of a relative
// alpha until MaxEntRatioOffset is near zero. Each trial alpha passes through
// MaxEntSolutionAtAlpha to MaxEntSolve, which runs damped Newton steps on the normal equations.
// MaxEntState carries tolerances, damping, clamp marks and the best solution between these layers,
// and pdSolution holds the current distribution. The work arrays must exist and pdStart must be
// filled before the search begins.
TMaxEntState MaxEntState;
TMaxEntCounters MaxEntStatistics;

namespace {

// Components of the regularized system: the 2-D grid's points, or N (N - 1 with a fixed buffer column).
int Components() {
    if (bSizeShapeGrid) return nSizeShapePoints;
    if (nRegularizedUnknowns > 0) return nRegularizedUnknowns;
    return bFixedBufferColumn ? nDistributionPoints - 1 : nDistributionPoints;
}

// Raises the flag without stopping anything: the Marquardt iterations run on, and the alpha search
// looks at bAbort when it falls back to its best point.
void PollKey() {
    if (KeyPressed()) bAbort = true;
}

// Solves c d = rhs (rows that are all zero give d = 0).
void DenseSolve(double** c, const double* rhs, int n, double* d, double* work) {
    ++MaxEntStatistics.nDenseSolves;
    dsolve_nonzero(c, rhs, n, d, work, 0);
}

// Objective, gradient (half the negative derivative of Q) and curvature diagonal at the trial solution x.
void MaxEntMrqCof(double** A, const double* b, double yy, double alpha, const double* x, double** H, double* g,
                  int n, double& Q) {
    // Of H only the diagonal is written, so the caller must have put the off-diagonal elements of
    // A there beforehand. The trial evaluation relies on this: it passes a work matrix and reads
    // back nothing but its diagonal. pdCholeskyDiagonal serves as scratch for the logarithms,
    // which need every x[i] above zero.
    TMaxEntState& s = MaxEntState;
    double* L = pdCholeskyDiagonal;
    const bool discrete = MaxEntLeadingDiscrete();
    const bool prior = s.bUsePrior;
    const double h = alpha / 2;
    for (int i = 1; i <= n; ++i)
        L[i] = std::log(x[i] / (prior ? pdPriorProbability[i] : s.dReferenceSum));
    // Lowers the reference of component 1 to a thousandth, which makes a large first component
    // costly in entropy. The entropy sum below still adds the full prior of that component, hence
    // the correction by 0.999 of it at the end.
    if (bSuppressBaselineCorrelation) L[1] -= std::log(0.001);
    double xb = 0, xAx = 0, entropy = 0;
    for (int i = 1; i <= n; ++i) {
        double Ax = 0;
        for (int j = 1; j <= n; ++j)
            Ax += A[i][j] * x[j];
        xb += x[i] * b[i];
        xAx += x[i] * Ax;
        g[i] = b[i] - Ax;
        H[i][i] = A[i][i];
        // A leading discrete component is fitted by least squares alone: it gets no entropy term
        // in gradient, curvature or objective.
        if (i == 1 && discrete) continue;
        // Half the derivative of alpha * x ln(x/ref) is h (ln(x/ref) + 1). With a prior the term
        // is x ln(x/p) + p - x, whose derivative has no 1, so the entropy term then vanishes
        // exactly at x = p.
        g[i] -= h * (prior ? L[i] : L[i] + 1);
        // Half the second derivative of the entropy term. It grows without bound as x goes to 0,
        // which is why trial solutions are held at a small positive floor.
        H[i][i] += h / x[i];
        entropy += prior ? x[i] * L[i] + (pdPriorProbability[i] - x[i]) : x[i] * L[i];
    }
    Q = yy - 2 * xb + xAx + alpha * entropy;
    s.dEntropy = -entropy;
    // With the reference of component 1 at 0.001 p, its term should add 0.001 p but the loop added
    // p. Taking off 0.999 p keeps Q consistent with the gradient.
    if (bSuppressBaselineCorrelation && prior && !discrete) {
        s.dEntropy += 0.999 * pdPriorProbability[1];
        Q -= alpha * 0.999 * pdPriorProbability[1];
    }
    PollKey();
}

// C := H with its diagonal scaled by 1 + lambda.
void TrialCurvature(double** C, double** H, int n, double lambda) {
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j)
            C[i][j] = H[i][j];
        C[i][i] *= 1 + lambda;
    }
}

// One Marquardt-Levenberg step; x, H, g, Q and lambda in place.
void MaxEntMrqStep(double** A, const double* b, double yy, double alpha, double* x, double** H, double* g, int n,
                   double& Q, double& lambda) {
    // The sign of lambda steers the call: negative means evaluate afresh at x and start with
    // 0.001, zero means solve without moving x. Above 1e70 it is set to zero, after which further
    // calls leave x and Q alone and the caller's tests see a settled state.
    TMaxEntState& s = MaxEntState;
    PollKey();
    if (lambda > 1e70) {
        lambda = 0;
        return;
    }
    double** C = ppdWorkMatrix;
    double* xTry = pdTrialSolution;
    double* d = pdPassiveSolution;
    if (lambda < 0) {
        lambda = 0.001;
        MaxEntMrqCof(A, b, yy, alpha, x, H, g, n, Q);
        s.dPreviousObjective = Q;
        for (int i = 1; i <= n; ++i)
            xTry[i] = x[i];
    }
    ++MaxEntStatistics.nMarquardtSteps;
    // The step may not decrease the candidates (the components at zero, and the ones the clamp holds): those
    // that it would are held at zero, all at once, and the system of the others is solved once, starting from
    // the set held at the step before (again only where that set was not right). When a passive system is not
    // positive definite, the whole system is solved by dsolve_nonzero and the negative candidates are dropped,
    // all at once, until none is left.
    int* clampable = s.pnClampable;
    int* candidate = s.pnCandidate;
    double* diagonal = s.pdTrialDiagonal;
    for (int i = 1; i <= n; ++i) {
        // The damped diagonal is kept apart so that H stays unscaled: after a rejected step the
        // same H is used again with a larger lambda.
        diagonal[i] = H[i][i] * (1 + lambda);
        candidate[i] = x[i] <= 1e-14 || (s.bClampActive && !clampable[i]);
    }
    const bool solved = ProjectedSolve(s.solve, H, diagonal, g, candidate, d);
    MaxEntStatistics.nDenseSolves += s.solve.nFactorisations;
    if (solved) {
        MaxEntStatistics.nProjectedComponents += s.solve.nRemoved;
        for (int k = 1; k <= s.solve.nFactorisations; ++k)
            MaxEntStatistics.Factored(s.solve.pnFactorSizes[k]);
    } else {
        TrialCurvature(C, H, n, lambda);
        DenseSolve(C, g, n, d, pdMaxEntropyWork);
        for (bool dropped = true; dropped;) {
            dropped = false;
            for (int i = 1; i <= n; ++i)
                if (d[i] < 0 && candidate[i]) {
                    ++MaxEntStatistics.nProjectedComponents;
                    // Clearing row and column, diagonal included, makes dsolve_nonzero return 0
                    // for this component. It therefore cannot be negative in the next pass, and
                    // the loop ends after at most one pass per candidate.
                    for (int j = 1; j <= n; ++j)
                        C[i][j] = C[j][i] = 0;
                    dropped = true;
                }
            if (dropped) DenseSolve(C, g, n, d, s.pdSolverWork);
        }
    }
    if (lambda == 0) return;

    // While the clamp is active this branch is taken even if nothing would cross zero. The loop
    // below then leaves f at 1, which releases the clamp and takes the full step.
    bool project = s.bClampActive != 0;
    for (int i = 1; i <= n && !project; ++i)
        if (x[i] + d[i] <= 0) project = true;
    if (project) {
        // Without the clamp every component is marked clampable before any is caught: a mark left from before
        // (or from the allocation) would have the next step hold every later component that it lowers, a step
        // that changes nearly nothing and passes for convergence.
        double f = 1;
        if (!s.bClampActive)
            for (int i = 1; i <= n; ++i)
                clampable[i] = 1;
        for (int i = 1; i <= n; ++i) {
            if (x[i] + d[i] > 0) continue;
            if (x[i] < 0) return; // abandoned step
            // The fraction of the step at which this component reaches zero. With x = 1 and d = -4
            // it is 0.25, and the whole step is shortened to a quarter. With x = 0.001 and d =
            // -0.5 it is 0.002, which would nearly stall the other components, so this one is
            // marked and held against decrease in the next step.
            const double r = std::fabs(x[i] / d[i]);
            if (r < 0.01) {
                clampable[i] = 0;
                s.bClampActive = 1;
            }
            if (r < f) f = r;
        }
        if (f > 0.01)
            s.bClampActive = 0;
        else
            f *= s.dStepShortening;
        for (int i = 1; i <= n; ++i)
            xTry[i] = x[i] + f * d[i];
    } else {
        for (int i = 1; i <= n; ++i)
            xTry[i] = x[i] + d[i];
    }
    // The logarithm and h / x need positive values. A component at this floor lies below 1e-14 and
    // so counts as a candidate in the next step.
    for (int i = 1; i <= n; ++i)
        if (xTry[i] < 1e-20) xTry[i] = 1e-20;
    MaxEntMrqCof(A, b, yy, alpha, xTry, C, d, n, Q);
    // Acceptance copies just the diagonal of the curvature, because the off-diagonal elements do
    // not depend on x. On rejection x, H and g are untouched and Q is put back, so the next call
    // retries from the same point with ten times the damping. A Q that is not a number fails the
    // comparison and is rejected too.
    if (Q < s.dPreviousObjective) {
        lambda *= 0.1;
        s.dPreviousObjective = Q;
        for (int i = 1; i <= n; ++i) {
            H[i][i] = C[i][i];
            g[i] = d[i];
            x[i] = xTry[i];
        }
    } else {
        lambda *= 10;
        Q = s.dPreviousObjective;
    }
}

// Marquardt-Levenberg iterations at the current alpha until Q and x settle (twice, with a restart between).
void MaxEntSolve() {
    TMaxEntState& s = MaxEntState;
    const int n = Components();
    double** A = ppdNormalMatrix;
    const double* b = pdNormalVector;
    const double yy = dSumSquaresData;
    double* x = pdSolution;
    double** H = ppdPassiveMatrix;
    double* g = pdPassiveVector;
    double& Q = s.dObjective;
    const double tM = s.dMarquardtTolerance;
    auto rememberX = [&]() {
        for (int i = 1; i <= n; ++i)
            s.pdPrevious[i] = x[i];
    };
    // A negative lambda makes the first step evaluate objective, gradient and curvature at the
    // starting x. Without it the step would work with the Q, g and diagonal of another alpha.
    s.dLambda = -1;
    MaxEntMrqStep(A, b, yy, s.dAlpha, x, H, g, n, Q, s.dLambda);
    rememberX();
    bool restarted = false;
    for (int count = 0; count < s.nIterationLimit;) {
        PollKey();
        ++count;
        const double qPrev = Q;
        rememberX();
        MaxEntMrqStep(A, b, yy, s.dAlpha, x, H, g, n, Q, s.dLambda);
        // A rejected step returns Q and x unchanged and passes this test and the step test below
        // as well, so it leads to the restart or, after that, to the end.
        if (!(Q <= qPrev && std::fabs((qPrev - Q) / qPrev) < tM)) continue;
        double sum = 0;
        for (int i = 1; i <= n; ++i)
            sum += x[i];
        s.dMean = sum / n;
        bool gradientLarge = false, stepLarge = false;
        for (int i = 1; i <= n; ++i) {
            // Components practically at zero are left out, since their relative changes would say
            // nothing about convergence.
            if (x[i] <= 1e-14) continue;
            if (std::fabs(g[i] * s.dMean / Q) > tM) gradientLarge = true;
            if (std::fabs((x[i] - s.pdPrevious[i]) / s.pdPrevious[i]) > tM) stepLarge = true;
        }
        // Iteration goes on with stronger damping when both tests fail; a small gradient or a
        // small step is enough to count as settled.
        if (gradientLarge && stepLarge) {
            s.dLambda *= 10;
            continue;
        }
        if (restarted) break;
        restarted = true;
        // The restart drops the accumulated damping and evaluates again at the present x, so that
        // a stop caused by a very large lambda is not taken for the minimum at once.
        s.dLambda = -1;
        MaxEntMrqStep(A, b, yy, s.dAlpha, x, H, g, n, Q, s.dLambda);
        rememberX();
    }
    // the closing solve-only step changes nothing and is left out
}

// The search works with f = ratio - target, so adding the target gives back the chi-square ratio,
// which is then turned into a confidence level.
double CurrentP(double f) {
    const TMaxEntState& s = MaxEntState;
    return 1.0 - CalculateFProbability(f + s.dTargetRatio, s.fDegreesOfFreedom, s.fDegreesOfFreedom);
}

void DrawProgress(double f, bool fixedAlpha) {
    if (bMonteCarloRunning || !hProgressDC) return;
    const TMaxEntState& s = MaxEntState;
    const double P = fConfidenceLevel;
    char text[200];
    const char* alphaFormat = fixedAlpha ? "%f" : "%e";
    // The text is built in two passes: this one yields a format in which each %%f has become %f
    // and the alpha format is inserted. The number of arguments below must match it, one more when
    // P >= 1. There P is itself the target ratio, so P + f is the current one.
    char format[160];
    std::snprintf(format, sizeof format, "Regularization:  entropy = %%f, alpha=%s, P = %%f%s (please wait...)",
                  alphaFormat, P >= 1 ? ", F = %f" : "");
    if (P >= 1)
        std::snprintf(text, sizeof text, format, s.dEntropy, s.dAlpha, CurrentP(f), P + f);
    else
        std::snprintf(text, sizeof text, format, s.dEntropy, s.dAlpha, CurrentP(f));
    hProgressDC->TextOut(10, 70, text);
}

void CopyVector(const double* from, double* to, int n) {
    for (int i = 1; i <= n; ++i)
        to[i] = from[i];
}

} // namespace

// Tells whether component 1 is a discrete species rather than a point of the distribution. It is
// then left out of both the entropy and the reference sum.
bool MaxEntLeadingDiscrete() {
    return bModelLsgStarDiscrete || (bModelHybridCsLsg && bContinuousModelOption) || bModelNonidealCofS ||
           bModelCofSDiscrete || bModelCofSDiscrete2 || bModelCofSWithMsTable;
}

bool MaxEntAllocWork(int n) {
    // Releases the arrays of an earlier call first, so repeated allocation does not leak. The
    // arrays are 1-based, and nWork records the length that the release needs.
    MaxEntFreeWork();
    TMaxEntState& s = MaxEntState;
    s.pdStart = dvector(1, n);
    s.pdPrevious = dvector(1, n);
    s.pdSolverWork = dvector(1, n);
    s.pnClampable = ivector(1, n);
    s.pnCandidate = ivector(1, n);
    s.pdTrialDiagonal = dvector(1, n);
    const bool solveWork = ProjectedSolveAlloc(s.solve, n);
    s.nWork = n;
    for (int i = 1; i <= n; ++i) {
        s.pdStart[i] = s.pdPrevious[i] = s.pdSolverWork[i] = 0;
        s.pnClampable[i] = s.pnCandidate[i] = 0;
    }
    // the clampable marks are new: a flag left from an earlier regularization would block shrinking components
    s.bClampActive = 0;
    return s.pdStart && s.pdPrevious && s.pdSolverWork && s.pnClampable && s.pnCandidate && s.pdTrialDiagonal &&
           solveWork;
}

void MaxEntFreeWork() {
    TMaxEntState& s = MaxEntState;
    ProjectedSolveFree(s.solve);
    // nWork is zero when nothing is allocated, so a second call does not free the arrays twice.
    if (s.nWork < 1) return;
    const int n = s.nWork;
    free_dvector(s.pdStart, 1, n);
    free_dvector(s.pdPrevious, 1, n);
    free_dvector(s.pdSolverWork, 1, n);
    free_ivector(s.pnClampable, 1, n);
    free_ivector(s.pnCandidate, 1, n);
    free_dvector(s.pdTrialDiagonal, 1, n);
    s.pdStart = s.pdPrevious = s.pdSolverWork = s.pdTrialDiagonal = nullptr;
    s.pnClampable = s.pnCandidate = nullptr;
    s.nWork = 0;
}

void MaxEntSolutionAtAlpha(double alpha) {
    TMaxEntState& s = MaxEntState;
    const int n = Components();
    ++MaxEntStatistics.nAlphaEvaluations;
    s.dAlpha = alpha;
    // Restores the off-diagonal elements of the curvature matrix from the normal matrix, since the
    // solver itself updates no more than the diagonal.
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j)
            ppdPassiveMatrix[i][j] = ppdNormalMatrix[i][j];
        pdPassiveVector[i] = pdNormalVector[i];
        // Zeros left by NNLS would break the logarithm. With a mean of 0.5 they become 5e-8, which
        // is above the 1e-14 limit, so these components are free to move at first.
        if (pdSolution[i] == 0) pdSolution[i] = s.dMean * 1e-7;
    }
    s.dObjective = 0;
    if (bMaxEntRegularization || bShowBothRegularizations) MaxEntSolve();
}

double MaxEntRatioOffset(double x) {
    TMaxEntState& s = MaxEntState;
    // x is the logarithm of alpha relative to the scale of the normal matrix; the cap at 100 keeps
    // the exponential finite.
    const double alpha = std::exp(x < 100 ? x : 100) * s.dScale;
    fRegularizationAlpha = float(alpha);
    // Each trial starts from the best solution kept by the search, not from the last trial, which
    // may have been a bad one.
    CopyVector(s.pdStart, pdSolution, Components());
    MaxEntSolutionAtAlpha(alpha);
    // Positive means that chi-square has risen more than allowed and alpha is too large; negative
    // means that there is room for more smoothing.
    return ChiSquareFromNormalEquations() / s.dChi2Min - s.dTargetRatio;
}

double MaxEntAlphaSearch(double (*objective)(double), double x0, double dx0, double t, double tP) {
    TMaxEntState& s = MaxEntState;
    const int n = Components();
    const double dxMax = 0.25;
    const double P = fConfidenceLevel;
    const bool reportsBox = !bQuietBatch && !bMonteCarloRunning;
    int c = 1;
    bool halved = false;
    double dx = dx0, x = x0;
    double f = objective(x0);
    DrawProgress(f, true);
    bool above;
    if (f > t)
        above = true;
    else if (f < -t)
        above = false;
    else
        return x0;
    double xBest = x0, fBest = f;
    CopyVector(pdSolution, s.pdStart, n);
    // The inner solve must converge more tightly than the root is sought, or its scatter would
    // hide the changes of f. A root tolerance of 1e-4 gives 1e-6 here, unless the ceiling is
    // lower.
    s.dMarquardtTolerance = std::fmin(0.01 * t, s.dMarquardtToleranceCeiling);
    dx = above ? -std::fabs(dx) : std::fabs(dx);
    auto keepAsBest = [&]() {
        xBest = x, fBest = f;
        CopyVector(pdSolution, s.pdStart, n);
    };
    char text[200];
    for (;;) {
        if (-t <= f && f <= t) return x;
        ++c;
        // Taken before the new evaluation, so further down it tells on which side the previous
        // point lay, while f belongs to the new one.
        above = f > t;
        const double fPrev = f;
        x += dx;
        f = objective(x);
        if (std::fabs(f) < t) return x;
        // An unchanged f gives no direction, so the search walks on the same way, doubling the
        // step while it is below 0.25: 0.01, 0.02 and so on up to 0.32. After 101 such repeats it
        // gives up and returns the best point.
        for (int unchanged = 1; f == fPrev; ++unchanged) {
            if (unchanged >= 102) {
                std::snprintf(text, sizeof text, "problem with regularization, caught at P = %f", CurrentP(f));
                if (bQuietBatch)
                    nSerialFitState = 6;
                else if (!bMonteCarloRunning)
                    ShowError(text, 0);
                CopyVector(s.pdStart, pdSolution, n);
                return xBest;
            }
            if (std::fabs(dx) < dxMax) dx *= 2;
            x += dx;
            f = objective(x);
            DrawProgress(f, false);
        }
        const bool worse = std::fabs(f) > std::fabs(fBest) + t;
        // Far from the root the step is 0.25 in x, a factor of about 1.28 in alpha, towards the
        // root. Once the sign differs from that of the best point the root is bracketed: the step
        // is halved and the finer rules below take over.
        if (!worse && std::fabs(f) > 0.02 && !halved) {
            dx = f < 0 ? 0.25 : -0.25;
            if (f * fBest < 0) {
                dx /= 2;
                halved = true;
            }
            if (fBest != 0) keepAsBest();
        } else if (!worse && fBest != 0 && (std::fabs(f) <= 0.02 || halved)) {
            if (std::fabs(f) > 0.001) {
                if (f < 0) {
                    // A previous point on the other side means that the root was stepped over, so
                    // the search turns back with a smaller step; otherwise the step grows. For f >
                    // 0 the factors are 0.3 and 1.7, and a step grown beyond 0.1 jumps to 0.25:
                    // 0.05 becomes 0.085, but 0.08 becomes 0.25.
                    if (above) {
                        dx = std::fabs(dx) / 2;
                        halved = true;
                    } else {
                        dx = std::fmin(2 * std::fabs(dx), 0.25);
                    }
                } else if (f > 0) {
                    if (!above) {
                        dx = -0.3 * std::fabs(dx);
                        halved = true;
                    } else {
                        dx = -1.7 * std::fabs(dx);
                        if (std::fabs(dx) > 0.1) dx = -0.25;
                    }
                }
            } else if (f * fBest < 0) {
                // Must be computed before the best point is overwritten. With the best at x = -5,
                // f = -0.0008 and the new point at x = -4.9, f = 0.0004, the line crosses zero at
                // -4.9333, so dx = -0.0333.
                dx = xBest - fBest * (x - xBest) / (f - fBest) - x; // secant step
            }
            keepAsBest();
        } else {
            // The trial was worse by more than the tolerance: go back to the best point and try
            // half the step in the same direction. Clearing halved allows the coarse steps again.
            x = xBest, f = fBest;
            if (fBest != 0) halved = false;
            dx /= 2;
            if (std::fabs(dx) <= 1e-10 || KeyPressed() || bAbort) {
                std::snprintf(text, sizeof text, "caught in local minimum or user interrupt at P = %f",
                              CurrentP(fBest));
                if (bQuietBatch)
                    nSerialFitState = 6;
                else if (reportsBox)
                    MessageBox(nullptr, text, "ATTENTION");
                // The last trial has overwritten pdSolution, so the solution belonging to the
                // returned xBest is put back.
                CopyVector(s.pdStart, pdSolution, n);
                return xBest;
            }
        }
        DrawProgress(f, false);
        // For a target given as a confidence level, being close enough in P also ends the search,
        // even if f is still outside its own tolerance.
        if (P < 1 && std::fabs(CurrentP(f) - P) < tP) return x;
        if (c > 1000) {
            if (bQuietBatch)
                nSerialFitState = 8;
            else if (!bMonteCarloRunning)
                ShowError("too many iterations finding root", 0);
            return x;
        }
    }
}

void MaxEntRegularization() {
    TMaxEntState& s = MaxEntState;
    const int n = Components();
    // The unregularized fit comes first: its chi-square is the minimum to which every later ratio
    // refers.
    AddRegularizationMatrix(0);
    if (!NNLS()) {
        for (int i = 1; i <= n; ++i)
            pdSolution[i] = 0;
        return;
    }
    s.dChi2Min = dChiSquareMin = dChiSquareFinal = ChiSquareFromNormalEquations();

    float trace = 0; // single precision, as the scale has always been
    for (int i = 1; i <= n; ++i)
        trace += float(ppdNormalMatrix[i][i]);
    // Makes the searched alpha relative to the size of the matrix. With a trace of 480 and n = 10
    // the scale is 480 / 48 = 10, and the search starts at alpha = 1e-4 * 10 = 0.001.
    s.dScale = dRegularizationScale = double(trace) / double(6 * n - 12);

    const bool discrete = MaxEntLeadingDiscrete();
    double M = 0;
    for (int i = discrete ? 2 : 1; i <= n; ++i)
        M += pdSolution[i];
    s.dReferenceSum = M;
    s.dMean = M / n;
    // The entropy is measured against this sum, so an empty distribution cannot be regularized and
    // stays as NNLS left it.
    if (M == 0) return;

    const int radii = iGridFitLast - iGridFitFirst + 1;
    float d;
    if (bDlsData)
        d = float(radii) * float(bModelDlsIRhTime ? iTimeWindowLast - iTimeWindowFirst + 1 : nScans);
    else
        d = float(radii) * float(nScans) - float(n);
    // For example, 200 radii, 50 scans and 100 unknowns give 10000 - 100 = 9900. The number serves
    // as both degrees of freedom of the F statistic.
    s.fDegreesOfFreedom = fDegreesOfFreedom = d;

    const float P = fConfidenceLevel;
    // With equal degrees of freedom the median of F is 1, so P of 0.5 or less allows no rise of
    // chi-square, and P = 1 would allow an unlimited one. The NNLS solution is then kept.
    if (P <= 0.5f || P == 1.0f || n < 4 || d < 1) {
        if (!bQuietContiRun && !bQuietBatch && !bMonteCarloRunning && bWizardMessages)
            MessageBox(nullptr, "no regularization:  either P < 0.5, P = 1, or to low resolution", "");
        return;
    }
    if (bQuietContiRun && !bFinalContiEvaluation && !bMonteCarloRunning) return;

    if (P > 1) {
        if (!bQuietBatch && !bMonteCarloRunning)
            MessageBox(nullptr, "P > 1 => interpreting P value as chi-square ratio", "");
        // P = 1.05 thus lets chi-square rise by 5 percent, and the root tolerance becomes 0.05 *
        // 0.001 = 5e-5.
        s.dTargetRatio = P;
    } else {
        s.dTargetRatio = CalculateFRatio(P, d, d);
    }
    fTargetChiSquareRatio = float(s.dTargetRatio);
    s.dRootTolerance = (s.dTargetRatio - 1) * 0.001;
    if (!MaxEntAllocWork(n)) {
        MaxEntFreeWork();
        return;
    }
    // Has to precede the search, because the objective overwrites pdSolution with pdStart before
    // each solve.
    CopyVector(pdSolution, s.pdStart, n);
    bAbort = false;
    s.bUsePrior = bUsePriorProbability && pdPriorProbability;
    // The prior is used as a divisor inside a logarithm, so a single entry that is zero, negative
    // or not finite turns it off as a whole, and the common reference sum is used instead.
    for (int i = 1; i <= n && s.bUsePrior; ++i)
        if (!(pdPriorProbability[i] > 0) || !std::isfinite(pdPriorProbability[i])) s.bUsePrior = 0;

    const double x = MaxEntAlphaSearch(&MaxEntRatioOffset, std::log(1e-4), 0.01, s.dRootTolerance, s.dPTolerance);
    // Stores the factor relative to the scale, capped; fRegularizationAlpha holds the scaled alpha
    // of the last evaluation.
    fRegularizationExp = float(std::exp(x < dLnAlphaCap ? x : dLnAlphaCap));
    dChiSquareFinal = ChiSquareFromNormalEquations();
    // A key press ends the search but is not passed on to the caller as an abort.
    bAbort = false;
    MaxEntFreeWork();
}
