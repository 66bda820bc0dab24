// The common radial grid, the fit limits and the interference corrections.
#include "data/radial_grid.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/nrutil.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/preference_values.h"

GridServiceHook pfnReapplyNonlinearDetection = nullptr;
GridServiceHook pfnComputeMeanScanProfile = nullptr;
GridServiceHook pfnExtendInitialProfileToMeniscus = nullptr;
GridServiceHook pfnExtendInitialProfileToBottom = nullptr;
void (*pfnRenderDataPlot)(int bRescale) = nullptr;

namespace {

// The caller owns the array, which is indexed 1..n like the other grid arrays, so element 0 is not
// part of it.
float* ZeroVector(int n) {
    float* v = vector(1, n);
    for (int j = 1; j <= n; ++j)
        v[j] = 0.f;
    return v;
}

// The first index 1..n whose radius is >= r, 0 when there is none.
int FirstAtOrBeyond(const float* radius, int n, float r) {
    for (int j = 1; j <= n; ++j)
        if (radius[j] >= r) return j;
    return 0;
}

// The last index 1..n whose radius is <= r, 0 when there is none.
int LastAtOrBelow(const float* radius, int n, float r) {
    // Walks down from the end, so with ascending radii the first hit is the outermost point inside
    // the limit.
    for (int j = n; j >= 1; --j)
        if (radius[j] <= r) return j;
    return 0;
}

// Sum, count and per-scan means of the grid values inside iGridFitFirst..iGridFitLast.
void ComputeWindowValues() {
    if (!pfGridMeanPerPoint || !pfGridMeanPerScan || !ppfGridSignal) return;
    float sum = 0.f;
    int count = 0;
    // With a first index of 0 the test j >= 1 fails at once: the window is empty and element 0 is
    // not read.
    for (int j = iGridFitFirst; j >= 1 && j <= iGridFitLast && j <= nGridPoints; ++j) {
        sum += pfGridMeanPerPoint[j];
        ++count;
    }
    // The per-point means times the number of scans give the sum over all scans: means 0.2 and 0.4
    // over 5 scans give 0.6 * 5 = 3, with a count of 2 * 5 = 10.
    fGridSignalSum = sum * float(nScans);
    fGridSignalCount = float(count) * float(nScans);
    for (int i = 1; i <= nScans; ++i) {
        float s = 0.f;
        for (int j = iGridFitFirst; j >= 1 && j <= iGridFitLast && j <= nGridPoints; ++j)
            s += ppfGridSignal[i][j];
        pfGridMeanPerScan[i] = count > 0 ? s / float(count) : 0.f;
    }
}

// Shared grid: interference or light-scattering scans that all have scan 1's point count and first radius.
bool ScansShareRadii() {
    for (int i = 2; i <= nScans; ++i)
        if (pnScanPoints[i] != pnScanPoints[1] || ppfRadius[i][1] != ppfRadius[1][1]) return false;
    return true;
}

// Signal of scan i resampled onto the grid (intensity data: log10(signal / third column)).
void ResampleScanOntoGrid(int i, float* row) {
    int n = pnScanPoints[i];
    const float* values = ppfSignal[i];
    float* pseudo = nullptr;
    if (bIntensityData && ppfThirdColumn[i]) {
        pseudo = vector(1, n);
        for (int k = 1; k <= n; ++k) {
            float s = ppfSignal[i][k], t = ppfThirdColumn[i][k];
            // A non-positive signal or third column has no usable logarithm and counts as 0. A
            // signal of 2000 over a third column of 1000 gives log10(2) = 0.301.
            pseudo[k] = s > 0.f && t > 0.f ? std::log10(s / t) : 0.f;
        }
        values = pseudo;
    }
    // A single point spans no curve to interpolate, so its value fills the whole row.
    if (n == 1) {
        for (int j = 1; j <= nGridPoints; ++j)
            row[j] = values[1];
    } else {
        ResampleCurve(nGridPoints, pfGridRadius, row, n, ppfRadius[i], values);
    }
    if (pseudo) free_vector(pseudo, 1, n);
}

// 1 + the number of steps x = a, a + h, ... with x <= b, counted in integers from the range (a sum of floats
// stops advancing once h falls below half its spacing).
int GridPointCount(float a, float b, float h) {
    if (!(b >= a)) return 1;
    double steps = std::floor((double(b) - double(a)) / double(h));
    // The negated comparison also catches a NaN quotient. The cap comes before the cast, so
    // neither the cast nor the k + 2 below can overflow an int.
    if (!(steps < double(INT_MAX) - 2.0)) return INT_MAX - 1;
    int k = int(steps);
    while (k > 0 && a + float(k) * h > b) // the last step lies within b as floats compare
        --k;
    // With a = 6, b = 7 and h = 0.25, k is 4 and the result 6. The caller's radii a + j h then run
    // from 6.25 to 7.5.
    return k + 2;
}

void RenderData() {
    if (pfnComputeMeanScanProfile) pfnComputeMeanScanProfile();
    if (pfnRenderDataPlot) pfnRenderDataPlot(0);
}

} // namespace

// The old grid is released before the scan count is tested, so a call without scans still drops
// it. Each build starts the noise arrays at 0 again, so callers must not expect earlier noise
// values to survive.
void BuildRadialGrid() {
    if (pfnReapplyNonlinearDetection) pfnReapplyNonlinearDetection();
    if (ppfGridSignal || pfGridMeanPerPoint) FreeRadialGrid(nScans);
    if (nScans < 1) return;

    bool interpolate = bAbsorbanceData || bIntensityData || !ScansShareRadii();
    bGridInterpolated = interpolate ? 1 : 0;
    ppfGridSignal = new float*[nScans + 1]();
    if (interpolate) {
        double a = 0.0, b = 0.0;
        for (int i = 1; i <= nScans; ++i) {
            a += ppfRadius[i][1];
            b += ppfRadius[i][pnScanPoints[i]];
        }
        // Scans that start at 6.00 and 6.02 give a grid origin of 6.01. A resolution that is not
        // positive falls back to 0.001.
        float fa = float(a / nScans), fb = float(b / nScans);
        float h = fRadialResolution > 0.f ? fRadialResolution : 0.001f;
        nGridPoints = GridPointCount(fa, fb, h);
        pfGridRadius = vector(1, nGridPoints);
        for (int j = 1; j <= nGridPoints; ++j)
            pfGridRadius[j] = fa + float(j) * h;
        for (int i = 1; i <= nScans; ++i) {
            ppfGridSignal[i] = ZeroVector(nGridPoints);
            ResampleScanOntoGrid(i, ppfGridSignal[i]);
        }
    } else {
        // The grid borrows the scans' arrays here instead of copying them. A change to ppfSignal
        // shows in ppfGridSignal at once, and code that frees or corrects grid rows must first
        // look at bGridInterpolated.
        pfGridRadius = ppfRadius[pnScanOrder[1]];
        nGridPoints = pnScanPoints[pnScanOrder[1]];
        for (int i = 1; i <= nScans; ++i)
            ppfGridSignal[i] = ppfSignal[i];
    }

    pfGridMeanPerPoint = ZeroVector(nGridPoints);
    pfGridMeanPerScan = ZeroVector(nScans);
    for (int j = 1; j <= nGridPoints; ++j) {
        float s = 0.f;
        for (int i = 1; i <= nScans; ++i)
            s += ppfGridSignal[i][j];
        pfGridMeanPerPoint[j] = s / float(nScans);
    }
    for (int i = 1; i <= nScans; ++i) {
        float s = 0.f;
        for (int j = 1; j <= nGridPoints; ++j)
            s += ppfGridSignal[i][j];
        pfGridMeanPerScan[i] = s / float(nGridPoints);
    }
    pfTINoise = ZeroVector(nGridPoints);
    pfTINoiseSubtracted = ZeroVector(nGridPoints);
    pfRINoise = ZeroVector(nScans);

    iGridFitFirst = 1;
    iGridFitLast = nGridPoints;
    float sum = 0.f;
    for (int j = 1; j <= nGridPoints; ++j)
        sum += pfGridMeanPerPoint[j];
    fGridSignalSum = sum * float(nScans);
    fGridSignalCount = float(nGridPoints) * float(nScans);

    // Left goes before right because the right clamp compares its limit with fFitLeftLim. The left
    // clamp also reads fFitRightLim; while that is 0, no grid radius lies at or below it and
    // iGridFitLast stays at the last grid point.
    if (fFitLeftLim != 0.f) ClampLeftFitLimit();
    if (fFitRightLim != 0.f) ClampRightFitLimit();
    AllocSpeciesSignals();
}

void ClampLeftFitLimit() {
    bDataChanged = 1;
    float L = fFitLeftLim;
    // Raises L to the largest first radius of the scans, so that no scan with points starts beyond
    // the limit.
    for (int i = 1; i <= nScans; ++i)
        if (pnScanPoints[i] > 0 && L < ppfRadius[i][1]) L = ppfRadius[i][1];
    if (!bDlsData && (fMeniscus + 0.01f > L || L > fBottom)) L = fMeniscus + 0.01f;
    fFitLeftLim = L;
    // The hook takes no arguments, so the clamped limit has to be in fFitLeftLim before it runs.
    if (pfnExtendInitialProfileToMeniscus) pfnExtendInitialProfileToMeniscus();
    for (int i = 1; i <= nScans; ++i) {
        // A scan without a point at or beyond L keeps the index it had.
        int k = FirstAtOrBeyond(ppfRadius[i], pnScanPoints[i], L);
        if (k > 0) pnFitLeftIndex[i] = k;
    }
    if (pfGridRadius) {
        int first = FirstAtOrBeyond(pfGridRadius, nGridPoints, L);
        if (first > 0) iGridFitFirst = first;
        int last = LastAtOrBelow(pfGridRadius, nGridPoints, fFitRightLim);
        if (last > 0) iGridFitLast = last;
        ComputeWindowValues();
    }
}

void ClampRightFitLimit() {
    bDataChanged = 1;
    float R = fFitRightLim;
    if (!bDlsData) {
        // R shrinks as the loop runs, so each scan is compared with the limit left by those before
        // it. With R = 7.2 and scans ending at 7.1, 7.15 and 7.05, the first and third are
        // reported and R ends at 7.05.
        for (int i = 1; i <= nScans; ++i) {
            int n = pnScanPoints[i];
            if (n < 1 || !(ppfRadius[i][n] < R)) continue;
            if (!bQuietBatch) {
                char text[64];
                std::snprintf(text, sizeof text, "\nsetting right limit to %1.3f", double(ppfRadius[i][n]));
                std::string message = std::string("possible problem with right limit in file ") +
                                      (ppszScanFileNames && ppszScanFileNames[i] ? ppszScanFileNames[i] : "") +
                                      text;
                ShowError(message.c_str(), 0);
            }
            R = ppfRadius[i][n];
        }
        // Comes after the loop because a short scan can pull R below the meniscus or the left
        // limit; R then goes back to just inside the bottom.
        if (R < fMeniscus || R < fFitLeftLim || R > fBottom - 0.01f) R = fBottom - 0.01f;
    }
    fFitRightLim = R;
    if (pfnExtendInitialProfileToBottom) pfnExtendInitialProfileToBottom();
    for (int i = 1; i <= nScans; ++i) {
        int k = LastAtOrBelow(ppfRadius[i], pnScanPoints[i], R);
        if (k > 0) pnFitRightIndex[i] = k;
    }
    if (pfGridRadius) {
        int last = LastAtOrBelow(pfGridRadius, nGridPoints, R);
        if (last > 0) iGridFitLast = last;
        ComputeWindowValues();
    }
}

void AllocSpeciesSignals() {
    bool any = false;
    for (int s = 1; s <= 4; ++s)
        any = any || pppfSpeciesSignal[s];
    // Old arrays are released even when there is nothing to allocate afterwards.
    if (any) FreeSpeciesSignals();
    if (nScans < 1 || nGridPoints < 1) return;
    for (int s = 1; s <= 4; ++s) {
        if (!pnSpeciesIncluded[s]) continue;
        pppfSpeciesSignal[s] = new float*[nScans + 1]();
        for (int i = 1; i <= nScans; ++i)
            pppfSpeciesSignal[s][i] = ZeroVector(nGridPoints);
        ppfSpeciesGridVector[s] = ZeroVector(nGridPoints);
        ppfSpeciesScanVector[s] = ZeroVector(nScans);
    }
    // Kept apart from nScans and nGridPoints, so that the size of these arrays stays known once
    // those two change.
    nSpeciesSignalScans = nScans;
    nSpeciesSignalGridPoints = nGridPoints;
}

void RemoveInterferenceOffsets(float offset, float r0) {
    if (nScans < 1) return;
    int ref = pnScanOrder[1];
    int kRef = FirstAtOrBeyond(ppfRadius[ref], pnScanPoints[ref], r0);
    if (kRef > 0) {
        float reference = ppfSignal[ref][kRef];
        for (int k = 2; k <= nScans; ++k) {
            int i = pnScanOrder[k];
            int p = FirstAtOrBeyond(ppfRadius[i], pnScanPoints[i], r0);
            if (p == 0) continue;
            float f = ppfSignal[i][p] - reference;
            float d = 0.f;
            // Rounds to the nearest whole fringe and leaves the fractional part in the signal: 1.7
            // gives floor(2.2) = 2, -1.7 gives -2, and exactly 0.5 gives no shift.
            if (f > 0.5f) d = std::floor(f + 0.5f);
            else if (f < -0.5f) d = -std::floor(-f + 0.5f);
            if (d != 0.f)
                for (int j = 1; j <= pnScanPoints[i]; ++j)
                    ppfSignal[i][j] -= d;
        }
    }
    // Applied after the alignment and to the reference scan too, so it moves all scans alike and
    // leaves their differences as they are.
    if (offset != 0.f)
        for (int i = 1; i <= nScans; ++i)
            for (int j = 1; j <= pnScanPoints[i]; ++j)
                ppfSignal[i][j] += offset;
    RenderData();
}

void RemoveFringeJumps(float x, bool bResidualMode) {
    if (fFitLeftLim == 0.f || fFitRightLim == 0.f) return;
    if (!(x >= 0.5f)) x = 0.5f; // below half a fringe the walk over a point would never end
    for (int i = 1; i <= nScans; ++i) {
        int left = pnFitLeftIndex[i], right = pnFitRightIndex[i], n = pnScanPoints[i];
        if (left <= 0 || right <= 0) continue;
        float* signal = ppfSignal[i];
        float* residual = ppfResiduals[i];
        // Starts at left + 3 because residual mode reads the three points before j. The index
        // advances only once the step is at most x: a jump of 2.3 with x = 0.5 is lowered to 1.3,
        // then to 0.3, and only then does the walk go on.
        for (int j = left + 3; j <= right && j <= n;) {
            float value = bResidualMode ? residual[j] : signal[j];
            float h = bResidualMode ? (residual[j - 1] + residual[j - 2] + residual[j - 3]) / 3.f : signal[j - 1];
            // A NaN difference passes the negated test and an infinite one the second test. Both
            // must move on, since no number of whole fringes would reduce them.
            if (!(std::fabs(value - h) > x) || !std::isfinite(value - h)) {
                ++j;
                continue;
            }
            float step = value > h ? -1.f : 1.f;
            // Shifts up to the scan's end, not just to the right limit, so that the correction
            // makes no new jump there. The residuals move along because the next test reads them.
            for (int k = j; k <= n; ++k) {
                signal[k] += step;
                if (bResidualMode) residual[k] += step;
            }
        }
    }
    if (pfnComputeMeanScanProfile) pfnComputeMeanScanProfile();
}

void EliminateJitter(float a, float b) {
    if (!bInterferenceData || nScans < 1 || !pfGridRadius || !pfRINoise) return;
    int first = FirstAtOrBeyond(pfGridRadius, nGridPoints, a);
    if (first == 0) return;
    int end = first;
    // The window is half-open: a grid radius equal to b is outside, and end is one past the last
    // point used.
    while (end <= nGridPoints && pfGridRadius[end] < b)
        ++end;
    int count = end - first;
    if (count < 1) return;
    auto windowMean = [&](int i) {
        float s = 0.f;
        for (int j = first; j < end; ++j)
            s += ppfGridSignal[i][j];
        return s / float(count);
    };
    int ref = pnScanOrder[1];
    float reference = windowMean(ref);
    pfRINoise[ref] = 0.f;
    for (int k = 2; k <= nScans; ++k) {
        int i = pnScanOrder[k];
        float c = windowMean(i) - reference;
        pfRINoise[i] = c;
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            ppfSignal[i][j] -= c;
        // On a shared grid the row is the scan's own signal array, which the loop above has
        // already corrected; a second pass would subtract c twice.
        if (bGridInterpolated)
            for (int j = 1; j <= nGridPoints; ++j)
                ppfGridSignal[i][j] -= c;
    }
    if (pfnRenderDataPlot) pfnRenderDataPlot(0);
}

// The left limit is settled first because the right clamp tests against it. A meniscus or bottom
// of 0 does not trigger the clamp of a limit that is already set.
void PlaceFitLimitsInTheCell() {
    if (fFitLeftLim == 0) {
        fFitLeftLim = fMeniscus;
        ClampLeftFitLimit();
    } else if (!bDlsData && fMeniscus > 0 && fFitLeftLim < fMeniscus) {
        ClampLeftFitLimit(); // to the meniscus + 0.01 cm
    }
    if (fFitRightLim == 0) {
        fFitRightLim = fBottom;
        ClampRightFitLimit();
    } else if (!bDlsData && fBottom > 0 && fFitRightLim > fBottom) {
        ClampRightFitLimit(); // to the bottom - 0.01 cm
    }
}
