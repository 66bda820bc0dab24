/*
 * Minimises an objective over a simplex of ndim + 1 points, where random fluctuations let a worse
 * point be accepted. The schedule runs one simplex stage per temperature on the same p, y, pb and
 * yb, so a stage starts from the rows the last one left. A stage ranks the vertices with fresh
 * fluctuations, shows the lowest, tests for the end, then moves the highest by trial steps or
 * shrinks the simplex. Rows and columns are 1-based, and y must hold the objective values of the
 * rows on entry.
 */
#include "fitting/annealing.h"

#include <cmath>

#include "fitting/fit_state.h"
#include "numerics/nrutil.h"
#include "numerics/random.h"

namespace {

FitVertexHook pfnAnnealingVertexHook = ShowBestVertex;

// tt ln u for a fresh uniform deviate: the (non-positive) thermal fluctuation of one value.
float Fluctuation(float tt) {
    // With tt below 0 and ln u negative the product is positive: tt = -2 and u = 0.5 give about
    // 1.39.
    return tt * std::log(ran1(&idumMarquardt));
}

} // namespace

float AnnealingScheduleTemperature(int i, int nTemps, float maxTemp) {
    if (nTemps <= 1) return maxTemp;
    // Five temperatures from 8 run at 8, 4.5, 2, 0.5 and 0. The return above keeps a single
    // temperature from dividing by zero.
    const float f = 1.0f - float(i) / float(nTemps - 1);
    return maxTemp * f * f;
}

FitVertexHook AnnealingVertexHook() {
    return pfnAnnealingVertexHook;
}

void RunAnnealingSchedule(TXLAWindow* window, float** p, float* y, int ndim, float* pb, float* yb, float ftol,
                          FitObjective funk, FitVertexHook show) {
    // A negative seed makes ran1 rebuild its shuffle table at the next draw, so nothing from an
    // earlier fit carries over.
    idumMarquardt = -3;
    ran1(&idumMarquardt);
    for (int i = 0; i < nSANumberOfTemps && !bFitAbort; ++i) {
        ++nFitRun;
        nFitStep = 0;
        int iterations = nSAItMax;
        fSATemperature = AnnealingScheduleTemperature(i, nSANumberOfTemps, SAmaxTemp);
        AnnealingSimplexWithProgress(fSATemperature, window, p, y, ndim, pb, yb, ftol, funk, &iterations,
                                     show);
        // A budget of exactly 0 counts as not converged, and the next temperature runs.
        if (iterations > 0) break;
    }
}

FitVertexHook SetAnnealingVertexHook(FitVertexHook hook) {
    const FitVertexHook previous = pfnAnnealingVertexHook;
    pfnAnnealingVertexHook = hook ? hook : ShowBestVertex;
    return previous;
}

float AnnealingTrial(float tt, TXLAWindow* window, float** p, float* y, float* psum, int ndim, float* pb,
                     float* yb, FitObjective funk, int ihi, float* yhi, float fac) {
    float* ptry = vector(1, ndim);
    // psum includes row ihi, so the point is (1 - fac) times the centroid of the other rows plus
    // fac times row ihi. With ndim = 1, rows 1 and 3, ihi at 3 and fac = -1: 4 * 2 - 3 * 3 = -1,
    // the reflection of 3 through 1.
    const float fac1 = (1.0f - fac) / ndim;
    const float fac2 = fac1 - fac;
    for (int j = 1; j <= ndim; j++)
        ptry[j] = psum[j] * fac1 - p[ihi][j] * fac2;
    const float ytry = float(funk(ptry, window));
    // Compared without a fluctuation, so the best point is recorded even when the step is then
    // rejected.
    if (ytry <= *yb) {
        for (int j = 1; j <= ndim; j++)
            pb[j] = ptry[j];
        *yb = ytry;
    }
    const float yflu = ytry - Fluctuation(tt); // new points are favoured: a fluctuation subtracted
    if (yflu < *yhi) {
        // y keeps the plain value, while the fluctuated one lives only in *yhi until the next
        // ranking.
        y[ihi] = ytry;
        *yhi = yflu;
        for (int j = 1; j <= ndim; j++) {
            psum[j] += ptry[j] - p[ihi][j];
            p[ihi][j] = ptry[j];
        }
    }
    free_vector(ptry, 1, ndim);
    return yflu;
}

void AnnealingSimplex(float temperature, TXLAWindow* window, float** p, float* y, int ndim, float* pb,
                      float* yb, float ftol, FitObjective funk, int* iterations) {
    AnnealingSimplexWithProgress(temperature, window, p, y, ndim, pb, yb, ftol, funk, iterations,
                                 pfnAnnealingVertexHook);
}

void AnnealingSimplexWithProgress(float temperature, TXLAWindow* window, float** p, float* y, int ndim,
                                  float* pb, float* yb, float ftol, FitObjective funk, int* iterations,
                                  FitVertexHook show) {
    nFitStep = 0;
    if (ndim < 1) return;
    float* psum = vector(1, ndim);
    SimplexColumnSums(p, ndim, psum);
    const float tt = -temperature * *yb; // fluctuation scale, relative to the best value at entry
    int ilo = 1;

    for (;;) {
        if (bFitAbort) {
            free_vector(psum, 1, ndim);
            return;
        }
        // Rank the vertices by their stored values plus a positive fluctuation each (-tt ln u >= 0).
        ilo = 1;
        int ihi = 2;
        float ylo = y[1] + Fluctuation(tt);
        float ynhi = ylo;
        float yhi = y[2] + Fluctuation(tt);
        if (ylo > yhi) {
            ihi = 1;
            ilo = 2;
            ynhi = yhi;
            yhi = ylo;
            ylo = ynhi;
        }
        for (int i = 3; i <= ndim + 1; i++) {
            const float yt = y[i] + Fluctuation(tt);
            if (yt <= ylo) {
                ilo = i;
                ylo = yt;
            }
            if (yt > yhi) {
                ynhi = yhi;
                ihi = i;
                yhi = yt;
            } else if (yt > ynhi) {
                ynhi = yt;
            }
        }
        if (show) show(window, p[ilo], ndim, y[ilo]);

        if (RelativeSpread(yhi, ylo) < ftol || *iterations < 0) break;

        *iterations -= 2;
        float ytry = AnnealingTrial(tt, window, p, y, psum, ndim, pb, yb, funk, ihi, &yhi, -1.0f);
        if (ytry <= ylo) {
            AnnealingTrial(tt, window, p, y, psum, ndim, pb, yb, funk, ihi, &yhi, 2.0f);
        } else if (ytry >= ynhi) {
            // Read after the reflection, which may already have replaced the row and lowered yhi.
            const float ysave = yhi;
            ytry = AnnealingTrial(tt, window, p, y, psum, ndim, pb, yb, funk, ihi, &yhi, 0.5f);
            if (ytry >= ysave) {
                for (int i = 1; i <= ndim + 1; i++) {
                    if (i == ilo) continue;
                    // psum serves as scratch for the shrunken vertex here, so the column sums must
                    // be rebuilt after the loop.
                    for (int j = 1; j <= ndim; j++)
                        psum[j] = p[i][j] = 0.5f * (p[i][j] + p[ilo][j]);
                    y[i] = float(funk(psum, window));
                    // The shrunken vertices are evaluated points too: the best point ever seen may be among
                    // them.
                    if (y[i] <= *yb) {
                        for (int j = 1; j <= ndim; j++)
                            pb[j] = psum[j];
                        *yb = y[i];
                    }
                }
                *iterations -= ndim;
                SimplexColumnSums(p, ndim, psum);
            }
        } else {
            ++*iterations;
        }
    }

    // Move the fluctuated-lowest vertex to row 1.
    float t = y[1];
    // ilo comes from the last ranking, so row 1 need not hold the best point; that one is in pb.
    y[1] = y[ilo];
    y[ilo] = t;
    for (int j = 1; j <= ndim; j++) {
        t = p[1][j];
        p[1][j] = p[ilo][j];
        p[ilo][j] = t;
    }
    free_vector(psum, 1, ndim);
}
