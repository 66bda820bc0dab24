#include "fitting/simplex.h"

#include <cmath>

#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"

namespace {

FitVertexHook pfnSimplexVertexHook = ShowBestVertex;

// True when every coordinate of every vertex lies within kSimplexCollapseTolerance of the vertex ilo:
// relative to its coordinate, or absolute where that coordinate is 0.
bool SimplexCollapsed(float** p, int ndim, int ilo) {
    for (int j = 1; j <= ndim; j++) {
        const float best = p[ilo][j];
        for (int k = 1; k <= ndim + 1; k++) {
            const float distance = best == 0 ? std::fabs(p[k][j]) : std::fabs((p[k][j] - best) / best);
            if (distance > kSimplexCollapseTolerance) return false;
        }
    }
    return true;
}

void SwapRows(float** p, float* y, int ndim, int a, int b) {
    if (a == b) return;
    float t = y[a];
    y[a] = y[b];
    y[b] = t;
    for (int j = 1; j <= ndim; j++) {
        t = p[a][j];
        p[a][j] = p[b][j];
        p[b][j] = t;
    }
}

} // namespace

void SimplexColumnSums(float** p, int ndim, float* psum) {
    for (int j = 1; j <= ndim; j++) {
        float sum = 0;
        for (int i = 1; i <= ndim + 1; i++)
            sum += p[i][j];
        psum[j] = sum;
    }
}

int LowestVertex(const float* y, int ndim) {
    int best = 1;
    for (int i = 2; i <= ndim + 1; ++i)
        if (y[i] < y[best]) best = i;
    return best;
}

float RelativeSpread(float a, float b) {
    const double denominator = std::fabs(double(a)) + std::fabs(double(b));
    if (denominator == 0) return 0;
    return float(2.0 * std::fabs(double(a) - double(b)) / denominator);
}

void ShowBestVertex(TXLAWindow* window, float* vertex, int ndim, float value) {
    fCurrentRmsd = value;
    WriteFitInfo(window);
}

FitVertexHook SetSimplexVertexHook(FitVertexHook hook) {
    const FitVertexHook previous = pfnSimplexVertexHook;
    pfnSimplexVertexHook = hook ? hook : ShowBestVertex;
    return previous;
}

float NelderMeadTrial(TXLAWindow* window, float** p, float* y, float* psum, int ndim, FitObjective funk,
                      int ihi, float fac) {
    float* ptry = vector(1, ndim);
    const float fac1 = (1.0f - fac) / ndim;
    const float fac2 = fac1 - fac;
    for (int j = 1; j <= ndim; j++)
        ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
    const float ytry = float(funk(ptry, window));
    if (ytry < y[ihi]) {
        y[ihi] = ytry;
        for (int j = 1; j <= ndim; j++) {
            psum[j] += ptry[j] - p[ihi][j];
            p[ihi][j] = ptry[j];
        }
    }
    free_vector(ptry, 1, ndim);
    return ytry;
}

FitVertexHook InstalledSimplexVertexHook() {
    return pfnSimplexVertexHook;
}

int RestartedSimplex(TXLAWindow* window, float** simplex, float* values, int n, float ftol, FitObjective funk,
                     int* evaluations, FitVertexHook show, const TSimplexRestartSteps& steps) {
    steps.spread(simplex, n, 1);
    for (int k = 1; k <= n + 1; ++k) {
        const int i = steps.firstRowsDownward ? n + 2 - k : k;
        values[i] = float(funk(simplex[i], window));
    }
    NelderMeadWithProgress(window, simplex, values, n, ftol, funk, evaluations, show);
    int best = LowestVertex(values, n);
    steps.writeBack(simplex[best]);
    steps.settled(values[best], simplex[best], true);
    while (!bFitAbort) {
        steps.spread(simplex, n, best);
        for (int i = 1; i <= n + 1; ++i)
            if (steps.reevaluateKeptRow || i != best) values[i] = float(funk(simplex[i], window));
        NelderMeadWithProgress(window, simplex, values, n, ftol, funk, evaluations, show);
        best = LowestVertex(values, n);
        steps.writeBack(simplex[best]);
        if (steps.settled(values[best], simplex[best], false)) break;
    }
    return best;
}

void NelderMead(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk,
                int* nfunk) {
    NelderMeadWithProgress(window, p, y, ndim, ftol, funk, nfunk, pfnSimplexVertexHook);
}

void NelderMeadWithProgress(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk,
                            int* nfunk, FitVertexHook show) {
    *nfunk = 0;
    if (ndim < 1) return;
    nFitRun++;
    nFitStep = 0;
    float* psum = vector(1, ndim);
    SimplexColumnSums(p, ndim, psum);

    while (!bFitAbort) {
        // Lowest (ilo), highest (ihi) and next-highest (inhi) vertex; the last of equal lowest values wins.
        int ilo = 1;
        int ihi, inhi;
        if (y[1] > y[2]) {
            ihi = 1;
            inhi = 2;
        } else {
            ihi = 2;
            inhi = 1;
        }
        for (int i = 1; i <= ndim + 1; i++) {
            if (y[i] <= y[ilo]) ilo = i;
            if (y[i] > y[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (y[i] > y[inhi] && i != ihi) {
                inhi = i;
            }
        }
        if (show) show(window, p[ilo], ndim, y[ilo]);

        if (RelativeSpread(y[ihi], y[ilo]) < ftol) {
            SwapRows(p, y, ndim, 1, ilo);
            break;
        }
        if (*nfunk >= kSimplexEvaluationLimit) {
            if (bQuietBatch)
                nSerialFitState = kSerialFitSimplexNotConverged;
            else
                ShowError("Nelder-Mead not converged", 0);
            break;
        }
        if (SimplexCollapsed(p, ndim, ilo)) break; // the best vertex stays where it is

        *nfunk += 2;
        float ytry =
            NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, -1.0f); // reflect through the centroid
        if (ytry <= y[ilo]) {
            NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, 2.0f); // better than the best: expand
        } else if (ytry >= y[inhi]) {
            const float ysave = y[ihi];
            ytry = NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, 0.5f); // still the worst: contract
            if (ytry >= ysave) {
                // Contraction failed too: shrink every vertex halfway towards the best one.
                for (int i = 1; i <= ndim + 1; i++) {
                    if (i == ilo) continue;
                    for (int j = 1; j <= ndim; j++)
                        psum[j] = p[i][j] = 0.5f * (p[i][j] + p[ilo][j]);
                    y[i] = float(funk(psum, window));
                }
                *nfunk += ndim;
                SimplexColumnSums(p, ndim, psum);
            }
        } else {
            --*nfunk; // the reflection alone was taken: one evaluation
        }
    }
    free_vector(psum, 1, ndim);
}
