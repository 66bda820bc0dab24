#include "fitting/simplex.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// The trial point of NelderMeadTrial, psum fac1 - vertex fac2, into ptry[1..ndim].
void TrialPoint(const float* psum, const float* vertex, int ndim, float fac, float* ptry) {
    const float fac1 = (1.0f - fac) / ndim;
    const float fac2 = fac1 - fac;
    for (int j = 1; j <= ndim; j++)
        ptry[j] = psum[j] * fac1 - vertex[j] * fac2;
}

// The vertex replaced by ptry, the column sums following.
void TakeVertex(float* psum, float* vertex, const float* ptry, int ndim) {
    for (int j = 1; j <= ndim; j++) {
        psum[j] += ptry[j] - vertex[j];
        vertex[j] = ptry[j];
    }
}

// Lowest (ilo), highest (ihi) and next-highest (inhi) vertex; the last of equal lowest values wins.
void RankVertices(const float* y, int ndim, int* ilo, int* ihi, int* inhi) {
    *ilo = 1;
    if (y[1] > y[2]) {
        *ihi = 1;
        *inhi = 2;
    } else {
        *ihi = 2;
        *inhi = 1;
    }
    for (int i = 1; i <= ndim + 1; i++) {
        if (y[i] <= y[*ilo]) *ilo = i;
        if (y[i] > y[*ihi]) {
            *inhi = *ihi;
            *ihi = i;
        } else if (y[i] > y[*inhi] && i != *ihi) {
            *inhi = i;
        }
    }
}

// The reflection of the next iteration once row `row` holds point with a value below the second-highest
// (standing for it: value) and the column sums follow, into next. The simplex and its sums stay as they are.
void NextReflection(float** p, const float* y, const float* psum, int ndim, int row, const float* point,
                    float value, float* next) {
    std::vector<float> sums(psum, psum + ndim + 1), taken(p[row], p[row] + ndim + 1);
    TakeVertex(sums.data(), taken.data(), point, ndim);
    std::vector<float> values(y, y + ndim + 2);
    values[row] = value;
    int lo = 0, hi = 0, nhi = 0;
    RankVertices(values.data(), ndim, &lo, &hi, &nhi);
    TrialPoint(sums.data(), hi == row ? point : p[hi], ndim, -1.0f, next);
}

// The objective's look-ahead during one run: tells it the points likely evaluated next. A reflection is
// expected to be followed by the contraction of the highest vertex, the most common step after it when the
// search closes in.
class TLookAhead {
  public:
    TLookAhead(FitLookAhead tell, float** p, const float* y, const float* psum, int ndim)
        : tell_(tell), p_(p), y_(y), psum_(psum), ndim_(ndim), reflection_(std::size_t(ndim) + 1),
          point_(std::size_t(ndim) + 1), next_(std::size_t(ndim) + 1) {}
    ~TLookAhead() {
        if (tell_) tell_(nullptr);
    }
    TLookAhead(const TLookAhead&) = delete;
    TLookAhead& operator=(const TLookAhead&) = delete;

    // Before the progress hook, which may evaluate the lowest vertex again: the reflection of row ihi, then
    // what is expected to follow it.
    void BeforeProgress(int ihi) {
        if (!tell_) return;
        TrialPoint(psum_, p_[ihi], ndim_, -1.0f, reflection_.data());
        tell_(nullptr);
        tell_(reflection_.data());
        FollowUp(ihi);
    }
    // Before the reflection of row ihi: what is expected to follow it.
    void BeforeReflection(int ihi) {
        if (!tell_) return;
        tell_(nullptr);
        FollowUp(ihi);
    }
    // After the reflection: nothing told.
    void Reflected() {
        if (tell_) tell_(nullptr);
    }
    // Before the expansion or contraction (fac) of row ihi: the reflection of the next iteration once the
    // trial point is taken, as a new lowest value (expansion) or below the second-highest (contraction).
    void BeforeTrial(int ilo, int ihi, float fac) {
        if (!tell_) return;
        TrialPoint(psum_, p_[ihi], ndim_, fac, point_.data());
        const float below = fac > 1.0f ? -HUGE_VALF : y_[ilo];
        NextReflection(p_, y_, psum_, ndim_, ihi, point_.data(), below, next_.data());
        tell_(nullptr);
        tell_(next_.data());
    }
    // Before vertex i of a shrink towards ilo: the vertex after it, if any.
    void BeforeShrunkVertex(int i, int ilo) {
        if (!tell_) return;
        tell_(nullptr);
        const int k = i + 1 == ilo ? i + 2 : i + 1;
        if (k > ndim_ + 1) return;
        for (int j = 1; j <= ndim_; j++)
            next_[j] = 0.5f * (p_[k][j] + p_[ilo][j]);
        tell_(next_.data());
    }

  private:
    FitLookAhead tell_;
    float** p_;
    const float* y_;
    const float* psum_;
    int ndim_;
    std::vector<float> reflection_, point_, next_;

    // The point expected after the reflection of row ihi: the contraction of that row.
    void FollowUp(int ihi) {
        TrialPoint(psum_, p_[ihi], ndim_, 0.5f, next_.data());
        tell_(next_.data());
    }
};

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
    TrialPoint(psum, p[ihi], ndim, fac, ptry);
    const float ytry = float(funk(ptry, window));
    if (ytry < y[ihi]) {
        y[ihi] = ytry;
        TakeVertex(psum, p[ihi], ptry, ndim);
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
    NelderMeadLookingAhead(window, p, y, ndim, ftol, funk, nfunk, show, nullptr);
}

void NelderMeadLookingAhead(TXLAWindow* window, float** p, float* y, int ndim, float ftol, FitObjective funk,
                            int* nfunk, FitVertexHook show, FitLookAhead lookAhead) {
    *nfunk = 0;
    if (ndim < 1) return;
    nFitRun++;
    nFitStep = 0;
    float* psum = vector(1, ndim);
    SimplexColumnSums(p, ndim, psum);
    {
        TLookAhead ahead(lookAhead, p, y, psum, ndim);
        while (!bFitAbort) {
            int ilo, ihi, inhi;
            RankVertices(y, ndim, &ilo, &ihi, &inhi);
            ahead.BeforeProgress(ihi);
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
            ahead.BeforeReflection(ihi);
            float ytry =
                NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, -1.0f); // reflect through the centroid
            ahead.Reflected();
            if (ytry <= y[ilo]) {
                ahead.BeforeTrial(ilo, ihi, 2.0f);
                NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, 2.0f); // better than the best: expand
            } else if (ytry >= y[inhi]) {
                const float ysave = y[ihi];
                ahead.BeforeTrial(ilo, ihi, 0.5f);
                // still the worst: contract
                ytry = NelderMeadTrial(window, p, y, psum, ndim, funk, ihi, 0.5f);
                if (ytry >= ysave) {
                    // Contraction failed too: shrink every vertex halfway towards the best one.
                    for (int i = 1; i <= ndim + 1; i++) {
                        if (i == ilo) continue;
                        for (int j = 1; j <= ndim; j++)
                            psum[j] = p[i][j] = 0.5f * (p[i][j] + p[ilo][j]);
                        ahead.BeforeShrunkVertex(i, ilo);
                        y[i] = float(funk(psum, window));
                    }
                    *nfunk += ndim;
                    SimplexColumnSums(p, ndim, psum);
                }
            } else {
                --*nfunk; // the reflection alone was taken: one evaluation
            }
        }
    }
    free_vector(psum, 1, ndim);
}
