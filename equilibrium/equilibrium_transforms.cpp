/*
 * Turns the loaded equilibrium scans into molar mass estimates in kDa: the M* function and its
 * value at the cell bottom, a straight line through ln c against r^2, and point-wise apparent
 * masses. ComputeMStarTransform drives the work: PrepareTransformData copies the scans into
 * working arrays reaching from meniscus to bottom, then the scans go one by one through the other
 * steps. The steps hand results on through the shared eqTransforms, so their order matters: the
 * meniscus signal feeds M*, and the phi stored by ComputeMStar scales the later masses. With
 * bCMSmoothing set, the c(M) fit is carried along beside the measured signal.
 */
#include "equilibrium/equilibrium_transforms.h"

#include <algorithm>
#include <cmath>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "equilibrium/polyfit.h"
#include "fitting/parameter_store.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/hydro/solvent.h"
#include "platform/dialogs.h"

EquilibriumTransforms eqTransforms;

namespace {

// Called once at the end of a completed ComputeMStarTransform; while null, nothing is notified.
EqTransformUpdateHook pUpdateHook = nullptr;
// Takes over the reaction to missing data in PrepareTransformData; while null, c(M) smoothing is
// switched off there instead.
EqCMMissingDataHook pMissingDataHook = nullptr;

// Also the accuracy to which the added points overshoot the meniscus or bottom: the last one lies
// less than about one step beyond.
constexpr float kStep = 0.001f;     // spacing of the points added beyond the measured radii, cm
constexpr int kMaxAddedPoints = 100000; // a meniscus or bottom this far away is not extended further

const char kOrderError[] = "Error: extrapolation order higher than number of data points";

// Only the number of rows is set here, with row 0 unused; rows that exist keep their contents. The
// row lengths are set per scan in PrepareTransformData.
void Resize(EqRows& rows, int n, int nScans) {
    rows.resize(nScans + 1);
    (void)n;
}

// Row i of every per-point array gets n + 1 zero-filled elements.
void SizeScanRows(EquilibriumTransforms& t, int i, int n) {
    // Since the rows are refilled with zeros on each preparation, a step that returns early leaves
    // zeros here and not the values of a previous run. The c(M) fit row is not in this list
    // because its length tells whether a fit is present.
    for (EqRows* rows : {&t.ppfIntegrandSignal, &t.ppfMStar, &t.ppfMStarCM, &t.ppfRSquared, &t.ppfLnC,
                         &t.ppfConc, &t.ppfLnCSmoothed, &t.ppfConcSmoothed, &t.ppfLnCFitLine, &t.ppfMwAppLnC,
                         &t.ppfMwAppDcDr, &t.ppfLnCCM, &t.ppfMwAppCM})
        (*rows)[i].assign(n + 1, 0.0f);
}

// 100-point grid from a to b into x[1..100].
void FillGrid(std::vector<float>& x, float a, float b) {
    x.assign(kEqCurvePoints + 1, 0.0f);
    // The 100 points span 99 intervals, so x[1] is a and x[100] is b: from 6.00 to 6.99 the
    // spacing is 0.01. The extrapolations rely on this, reading the meniscus value at index 1 and
    // the bottom value at index 100.
    for (int j = 1; j <= kEqCurvePoints; j++) x[j] = a + (j - 1) * (b - a) / (kEqCurvePoints - 1);
}

// Needs n >= 1. On a tie the lower index wins, because a later point must be strictly closer to
// replace it.
int NearestIndex(const std::vector<float>& r, int n, float value) {
    int best = 1;
    for (int k = 2; k <= n; k++)
        if (std::fabs(r[k] - value) < std::fabs(r[best] - value)) best = k;
    return best;
}

// Working points with low <= r <= high: from the first at or above low to the last at or below high.
int RangePoints(const std::vector<float>& r, int n, float low, float high, int& first) {
    first = 0;
    int count = 0;
    for (int k = 1; k <= n; k++) {
        // Stopping here relies on ascending radii, which also makes the counted points contiguous,
        // so that callers can read them as first..first + count - 1. Without a match the count and
        // first are both 0.
        if (r[k] > high) break;
        if (r[k] >= low) {
            if (count == 0) first = k;
            count++;
        }
    }
    return count;
}

// Puts an extrapolation range in ascending order, then inside the cell, then inside the fit
// limits; the fit limits come last and so decide. With the meniscus at 6.00 and the left fit limit
// at 6.05, a start of 5.90 becomes 6.01 and then 6.05. A range lying wholly outside can end up
// reversed; RangePoints then finds no points and the extrapolation is refused.
void NormaliseRange(float* range) {
    if (range[0] > range[1]) std::swap(range[0], range[1]);
    if (range[0] < fMeniscus) range[0] = fMeniscus + 0.01f;
    if (range[1] > fBottom) range[1] = fBottom - 0.01f;
    if (range[0] < fFitLeftLim) range[0] = fFitLeftLim;
    if (range[1] > fFitRightLim) range[1] = fFitRightLim;
}

// The integrand of the integrals: 0 below the meniscus, the straight line from the meniscus value to the
// first fitted point up to the left fit limit, the measured signal up to the bottom, 0 beyond; never
// negative.
void BuildIntegrand(EquilibriumTransforms& t, int i) {
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& s = t.ppfWorkSignal[i];
    std::vector<float>& integrand = t.ppfIntegrandSignal[i];
    // The clamp keeps the index inside the working points; it needs n >= 1, which
    // ComputeMStarTransform checks before the extrapolation.
    const int f = std::min(std::max(t.pnFirstFitPoint[i], 1), n);
    // The meniscus signal is stored above the baseline while the integrand stays on the scale of
    // the raw signal, so the baseline is added back here and subtracted again by the users of the
    // integrand.
    const float y0 = t.pfMeniscusSignal[i] + EqBaseline(i);
    const float slope = r[f] != fMeniscus ? (s[f] - y0) / (r[f] - fMeniscus) : 0.0f;
    // The row of the c(M) fit is empty unless PrepareTransformData filled it, so its size is
    // tested along with the flag before it is indexed up to n.
    const bool bCM = t.bCMSmoothing && static_cast<int>(t.ppfCMFitSignal[i].size()) > n;
    for (int k = 1; k <= n; k++) {
        float v = 0.0f;
        if (r[k] < fMeniscus || r[k] > fBottom)
            v = 0.0f;
        else if (r[k] <= fFitLeftLim)
            v = bCM ? t.ppfCMFitSignal[i][k] : y0 + slope * (r[k] - fMeniscus);
        else
            v = s[k];
        integrand[k] = v < 0.0f ? 0.0f : v;
    }
}

// The running integral of c(r) r outward from the meniscus, c = values - baseline - meniscus signal; the first
// segment from the meniscus counts in full (no factor 1/2).
std::vector<double> ExcessIntegral(const std::vector<float>& r, const std::vector<float>& values, int n, double b,
                                   double a0) {
    std::vector<double> integral(n + 1, 0.0);
    // Ends at the last point at or below the meniscus; the integral starts with the point after
    // it, and everything up to j stays 0. When no point lies beyond the meniscus the whole
    // integral is 0.
    int j = 1;
    while (j < n && !(r[j + 1] > fMeniscus)) j++;
    if (j < n) {
        auto c = [&](int k) { return static_cast<double>(values[k]) - b - a0; };
        double sum = c(j + 1) * r[j + 1] * (static_cast<double>(r[j + 1]) - fMeniscus);
        integral[j + 1] = sum;
        for (int k = j + 1; k < n; k++) {
            // Trapezoidal rule on c r, accumulated in double because many small segments are
            // added.
            sum += 0.5 * (c(k) * r[k] + c(k + 1) * r[k + 1]) * (static_cast<double>(r[k + 1]) - r[k]);
            integral[k + 1] = sum;
        }
    }
    return integral;
}

// M* at one point in kDa; 0 where the denominator is 0 or not finite.
float MStarValue(double value, double b, double a0, double phi, double r, double integral) {
    // Without any excess and without a meniscus signal there is nothing to divide by.
    if (integral == 0.0 && a0 == 0.0) return 0.0f;
    // This is 2 phi times the integral of the full concentration times r: the constant part a0
    // integrates to a0 (r^2 - meniscus^2) / 2, and the integral argument holds only the excess
    // over a0. With value 2.1, b 0.1, a0 1, phi 1e-5, r^2 - meniscus^2 = 10 and integral 5, the
    // denominator is 1e-4 + 1e-4 = 2e-4 and M* is 1 / 2e-4 * 0.001 = 5 kDa.
    const double denominator = phi * a0 * (r * r - static_cast<double>(fMeniscus) * fMeniscus) + 2.0 * phi * integral;
    if (denominator == 0.0 || !std::isfinite(denominator)) return 0.0f;
    const double m = (value - b - a0) / denominator * 0.001;
    return std::isfinite(m) ? static_cast<float>(m) : 0.0f;
}

// The meniscus signal of scan i above the baseline; one under it is taken as 0 and marks the scan as having no
// molar mass.
void SetMeniscusSignal(EquilibriumTransforms& t, int i, float a0) {
    t.pbMeniscusUnderBaseline[size_t(i)] = a0 < 0.0f;
    t.pfMeniscusSignal[size_t(i)] = a0 < 0.0f ? 0.0f : a0;
}

} // namespace

// Returns the hook replaced, so that a caller can put it back afterwards.
EqCMMissingDataHook SetEqCMMissingDataHook(EqCMMissingDataHook hook) {
    EqCMMissingDataHook previous = pMissingDataHook;
    pMissingDataHook = hook;
    return previous;
}

EqTransformUpdateHook SetEqTransformUpdateHook(EqTransformUpdateHook hook) {
    EqTransformUpdateHook previous = pUpdateHook;
    pUpdateHook = hook;
    return previous;
}

// The baseline of scan i: its own value when the radially invariant noise is fitted and its array
// exists, else the one common to the scans.
float EqBaseline(int i) {
    return (bFitRINoise && pfRINoise) ? pfRINoise[i] : fBaseline;
}

// Default ranges take the outer fifths of the fit range, the bottom one shifted inward by 0.005.
// For fit limits 6.0 and 7.0 the meniscus range is 6.0 to 6.2 and the bottom range 6.795 to 6.995.
void InitExtrapolationRanges() {
    EquilibriumTransforms& t = eqTransforms;
    const float width = fFitRightLim - fFitLeftLim;
    t.pfMeniscusRange[0] = fFitLeftLim;
    t.pfMeniscusRange[1] = fFitLeftLim + 0.2f * width;
    t.pfBottomRange[1] = fFitRightLim - 0.005f;
    t.pfBottomRange[0] = t.pfBottomRange[1] - 0.2f * width;
}

// Suggests a mass range from half the smallest to twice the largest average mass, rounded down to
// whole kDa: averages of 40.6 and 55.3 give 20 and 110. Without scans lo stays above hi and both
// results are 0.
void CMMassRangeDefault(float& fMin, float& fMax) {
    const EquilibriumTransforms& t = eqTransforms;
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= t.nScans && i < int(t.pfMwAvg.size()); i++) {
        lo = std::min(lo, t.pfMwAvg[size_t(i)]);
        hi = std::max(hi, t.pfMwAvg[size_t(i)]);
    }
    fMin = lo <= hi ? std::floor(0.5f * lo) : 0.0f;
    fMax = lo <= hi ? std::floor(2.0f * hi) : 0.0f;
}

// Builds the working copy of the scans and clears the derived arrays. False means that the
// transform must not go on: either no scans are loaded, or c(M) smoothing was asked for data that
// do not reach both meniscus and bottom.
bool PrepareTransformData() {
    EquilibriumTransforms& t = eqTransforms;
    if (nScans < 1 || !pnScanPoints || !ppfRadius || !ppfSignal) return false;
    const int ns = nScans;
    const bool bNewScanCount = t.nScans != ns;
    t.nScans = ns;
    // Resizing keeps the entries of scans that remain, which a fixed meniscus signal depends on:
    // it is read back from pfMeniscusSignal after this call.
    for (std::vector<int>* v : {&t.pnWorkPoints, &t.pnAddedBelow, &t.pnFirstFitPoint, &t.pnLastFitPoint,
                                &t.pnMeniscusPoint, &t.pnBottomPoint})
        v->resize(ns + 1, 0);
    t.pbMeniscusUnderBaseline.resize(ns + 1, 0);
    for (std::vector<float>* v : {&t.pfPhi, &t.pfMeniscusSignal, &t.pfMwAvg, &t.pfLnCFitMw, &t.pfMeniscusMarkerX,
                                  &t.pfMeniscusMarkerY, &t.pfMwAvgMarkerX, &t.pfMwAvgMarkerY})
        v->resize(ns + 1, 0.0f);
    for (EqRows* rows : {&t.ppfWorkSignal, &t.ppfWorkRadius, &t.ppfIntegrandSignal, &t.ppfMStar, &t.ppfRSquared,
                         &t.ppfLnC, &t.ppfConc, &t.ppfLnCSmoothed, &t.ppfConcSmoothed, &t.ppfLnCFitLine,
                         &t.ppfMwAppLnC, &t.ppfMwAppDcDr, &t.ppfCMFitSignal, &t.ppfMStarCM, &t.ppfLnCCM,
                         &t.ppfMwAppCM, &t.ppfBaselineX, &t.ppfBaselineY, &t.ppfMeniscusCurveX,
                         &t.ppfMeniscusCurveY, &t.ppfBottomCurveX, &t.ppfBottomCurveY})
        Resize(*rows, 0, ns);
    // Set when the number of scans differs from the last call, and further down when any scan's
    // number of working points does.
    t.bTransformDataRebuilt = bNewScanCount;
    bool bAdded = false;
    for (int i = 1; i <= ns; i++) {
        const int count = pnScanPoints[i];
        const float* radius = ppfRadius[i];
        const float* signal = ppfSignal[i];
        int below = 0, above = 0;
        if (count >= 1 && fMeniscus < radius[1]) {
            // Points are added until one lies at or below the meniscus or the cap is reached. With
            // the first radius at 6.000 and the meniscus at 5.9975, three are added: 5.997, 5.998
            // and 5.999. The bottom side below works the same way outward.
            below = 1;
            while (radius[1] - kStep * below > fMeniscus && below < kMaxAddedPoints) below++;
        }
        if (count >= 1 && fBottom > radius[count]) {
            above = 1;
            while (radius[count] + kStep * above < fBottom && above < kMaxAddedPoints) above++;
        }
        const int n = count + below + above;
        std::vector<float>& r = t.ppfWorkRadius[i];
        std::vector<float>& s = t.ppfWorkSignal[i];
        r.assign(n + 1, 0.0f);
        s.assign(n + 1, 0.0f);
        // The offset counts down so that the radii stay ascending; the added points keep the
        // signal 0 set above.
        for (int k = 1; k <= below; k++) r[k] = radius[1] - kStep * (below - k + 1);
        for (int k = 1; k <= count; k++) {
            r[below + k] = radius[k];
            s[below + k] = signal[k];
        }
        for (int k = 1; k <= above; k++) r[below + count + k] = radius[count] + kStep * k;
        if (below + above > 0) bAdded = true;
        std::vector<float>& cm = t.ppfCMFitSignal[i];
        // An empty row marks that there is no c(M) fit; later steps compare its size with n.
        cm.clear();
        if (t.bCMSmoothing) {
            // The c(M) fit: 0 outside meniscus..bottom and at the points added below, 1 at those added above.
            cm.assign(n + 1, 0.0f);
            const float* fit = ppfFit ? ppfFit[i] : nullptr;
            for (int k = 1; k <= count; k++)
                cm[below + k] = (fit && radius[k] >= fMeniscus && radius[k] <= fBottom) ? fit[k] : 0.0f;
            for (int k = 1; k <= above; k++) cm[below + count + k] = 1.0f;
        }
        if (t.pnWorkPoints[i] != n) t.bTransformDataRebuilt = 1;
        t.pnWorkPoints[i] = n;
        t.pnAddedBelow[i] = below;
        // The fit indices refer to the recorded points, so they move up by the points put in
        // front: index 5 with three added points becomes 8. Without index arrays the whole scan
        // counts as fitted.
        t.pnFirstFitPoint[i] = (pnFitLeftIndex ? pnFitLeftIndex[i] : 1) + below;
        t.pnLastFitPoint[i] = (pnFitRightIndex ? pnFitRightIndex[i] : count) + below;
        SizeScanRows(t, i, n);
        // A first version of the integrand, the raw signal strictly inside the cell.
        // BuildIntegrand replaces it, but it stays in use when the meniscus extrapolation refuses
        // its order.
        for (int k = 1; k <= n; k++)
            t.ppfIntegrandSignal[i][k] = (r[k] > fMeniscus && r[k] < fBottom) ? s[k] : 0.0f;
    }
    // The c(M) fit has values only at recorded radii, so one scan that needed added points is
    // enough to stop the whole transform.
    if (t.bCMSmoothing && bAdded) {
        MessageBox(nullptr,
                   "ERROR:  Data Range Must Include Meniscus and Bottom for c(M) smoothing of MSTAR\n(manually edit "
                   "the data file and append a few 'data points' beyond the desired bottom radius)",
                   "MISSING DATA");
        // An installed hook decides about bCMSmoothing itself; if the flag stays set, the next run
        // on the same data stops here again.
        if (pMissingDataHook)
            pMissingDataHook();
        else
            t.bCMSmoothing = 0;
        return false;
    }
    return true;
}

// Finds the signal at the meniscus in one of three ways, tried in this order: a line through the
// c(M) fit, the value held fixed, or a polynomial through the measured points in pfMeniscusRange.
// Each ends by building the integrand, which depends on that signal. The curve radii must have
// been filled before the call.
void ExtrapolateToMeniscus(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& s = t.ppfWorkSignal[i];
    const float b = EqBaseline(i);
    std::vector<float>& gx = t.ppfMeniscusCurveX[i];
    std::vector<float>& gy = t.ppfMeniscusCurveY[i];
    if (static_cast<int>(gy.size()) != kEqCurvePoints + 1) gy.assign(kEqCurvePoints + 1, 0.0f);
    if (t.bCMSmoothing && static_cast<int>(t.ppfCMFitSignal[i].size()) > n && n >= 2) {
        // The straight line through the first two points of positive c(M) fit, at the meniscus.
        const std::vector<float>& cm = t.ppfCMFitSignal[i];
        int f = 1;
        while (f < n && !(cm[f] > 0.0f)) f++;
        // Without a positive value that has a successor, the first two points are used.
        if (f >= n) f = 1;
        const float dr = r[f + 1] - r[f];
        // With the meniscus at 6.000 and fit values 0.50 at 6.002 and 0.52 at 6.004, the line
        // gives 0.50 - 0.02 = 0.48.
        const float atMeniscus = dr != 0.0f ? cm[f] + (cm[f + 1] - cm[f]) * (fMeniscus - r[f]) / dr : cm[f];
        SetMeniscusSignal(t, i, atMeniscus - b);
        BuildIntegrand(t, i);
        return;
    }
    if (t.bMeniscusSignalFixed) {
        // The fixed value is taken over rather than computed; only the curve is refilled, as the
        // line from the meniscus to the first fitted point and the interpolated signal beyond the
        // left fit limit.
        SetMeniscusSignal(t, i, t.pfMeniscusSignal[i]);
        const int f = std::min(std::max(t.pnFirstFitPoint[i], 1), n);
        const float y0 = t.pfMeniscusSignal[i] + b;
        for (int j = 1; j <= kEqCurvePoints; j++) {
            const float x = gx[j];
            if (x <= fFitLeftLim) {
                gy[j] = r[f] != fMeniscus ? y0 + (s[f] - y0) * (x - fMeniscus) / (r[f] - fMeniscus) : y0;
                continue;
            }
            int k = 1;
            while (k < n - 1 && r[k + 1] < x) k++;
            const float dr = r[k + 1] - r[k];
            gy[j] = n >= 2 && dr != 0.0f ? s[k] + (s[k + 1] - s[k]) * (x - r[k]) / dr : s[k];
        }
        BuildIntegrand(t, i);
        return;
    }
    int first = 0;
    const int count = RangePoints(r, n, t.pfMeniscusRange[0], t.pfMeniscusRange[1], first);
    // A polynomial of order p has p + 1 coefficients and needs at least that many points: order 2
    // is refused with two points and accepted with three. On refusal the meniscus signal keeps its
    // previous value.
    if (t.nMeniscusOrder >= count) {
        ShowError(kOrderError, 0);
        return;
    }
    std::vector<double> x(count + 1), y(count + 1);
    for (int k = 1; k <= count; k++) {
        x[k] = r[first + k - 1];
        y[k] = s[first + k - 1];
    }
    polyfit(t.nMeniscusOrder, x.data(), y.data(), count, gx.data(), gy.data(), kEqCurvePoints);
    // The curve grid starts at the meniscus, so its first value is the extrapolated signal.
    SetMeniscusSignal(t, i, gy[1] - b);
    BuildIntegrand(t, i);
}

// Needs the meniscus signal and the integrand of ExtrapolateToMeniscus, and stores the phi that
// FitLnCLine and ComputeMwApp divide by.
void ComputeMStar(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& integrand = t.ppfIntegrandSignal[i];
    std::vector<float>& mstar = t.ppfMStar[i];
    const float b = EqBaseline(i);
    const float a0 = t.pfMeniscusSignal[i];
    // Converts revolutions per minute to radians per second: 10000 becomes about 1047.2. Without
    // scan headers the speed is 0, phi is 0 and the masses come out as 0.
    const double omega = (pScanHeaders ? pScanHeaders[i].fRotorSpeed : 0.0f) * 2.0 * M_PI / 60.0;
    const float omega2 = static_cast<float>(omega * omega);
    // For an ideal single species ln c rises by M phi per unit of r^2, so dividing such a slope by
    // phi gives the molar mass.
    const float phi = static_cast<float>((1.0 - fVbarRho) * omega2 / (2.0 * fRT));
    t.pfPhi[i] = phi;
    const std::vector<double> integral = ExcessIntegral(r, integrand, n, b, a0);
    for (int k = 1; k <= n; k++) {
        mstar[k] = 0.0f;
        // Only M* is blanked outside the fit limits; the integral still runs from the meniscus,
        // since M* at any radius depends on all the material further in.
        if (r[k] < fFitLeftLim || r[k] > fFitRightLim) continue;
        mstar[k] = MStarValue(integrand[k], b, a0, phi, r[k], integral[k]);
    }
    if (!t.bCMSmoothing || static_cast<int>(t.ppfCMFitSignal[i].size()) <= n) return;
    const std::vector<float>& cm = t.ppfCMFitSignal[i];
    const std::vector<double> cmIntegral = ExcessIntegral(r, cm, n, b, a0);
    std::vector<float>& mstarCM = t.ppfMStarCM[i];
    for (int k = 1; k <= n; k++)
        mstarCM[k] = (r[k] > fMeniscus && r[k] < fBottom) ? MStarValue(cm[k], b, a0, phi, r[k], cmIntegral[k]) : 0.0f;
}

// M* at the bottom is the weight-average molar mass over the whole cell, stored as pfMwAvg. When
// too few points are available the function returns early and pfMwAvg keeps its previous value.
void ExtrapolateMStarToBottom(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    if (t.bCMSmoothing && static_cast<int>(t.ppfMStarCM[i].size()) > n) {
        // The straight line through points k - 2 and k - 1 of the c(M)-based M*, k nearest to the bottom.
        const int k = NearestIndex(r, n, fBottom);
        // Point k itself is avoided because it can lie at or beyond the bottom, where the
        // c(M)-based M* is set to 0; the two points before it must exist.
        if (k < 3) return;
        const std::vector<float>& m = t.ppfMStarCM[i];
        const float dr = r[k - 1] - r[k - 2];
        t.pfMwAvg[i] = dr != 0.0f ? m[k - 2] + (m[k - 1] - m[k - 2]) * (fBottom - r[k - 2]) / dr : m[k - 1];
        return;
    }
    int first = 0;
    // ComputeMStar leaves zeros outside the fit limits. NormaliseRange has clipped this range to
    // those limits, so the zeros do not enter the polynomial.
    const int count = RangePoints(r, n, t.pfBottomRange[0], t.pfBottomRange[1], first);
    if (t.nBottomOrder >= count) {
        ShowError(kOrderError, 0);
        return;
    }
    std::vector<double> x(count + 1), y(count + 1);
    for (int k = 1; k <= count; k++) {
        x[k] = r[first + k - 1];
        y[k] = t.ppfMStar[i][first + k - 1];
    }
    std::vector<float>& gy = t.ppfBottomCurveY[i];
    if (static_cast<int>(gy.size()) != kEqCurvePoints + 1) gy.assign(kEqCurvePoints + 1, 0.0f);
    polyfit(t.nBottomOrder, x.data(), y.data(), count, t.ppfBottomCurveX[i].data(), gy.data(), kEqCurvePoints);
    // The last grid point lies at the bottom.
    t.pfMwAvg[i] = gy[kEqCurvePoints];
}

void ComputeLnC(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& integrand = t.ppfIntegrandSignal[i];
    const float b = EqBaseline(i);
    for (int k = 1; k <= n; k++) {
        t.ppfRSquared[i][k] = r[k] * r[k];
        // The logarithm needs a signal above the baseline; other points get 0 in both arrays, so a
        // 0 in ln c can also mean that there is no value.
        const bool inside = r[k] >= fFitLeftLim && r[k] <= fFitRightLim && integrand[k] > b;
        t.ppfLnC[i][k] = inside ? std::log(integrand[k] - b) : 0.0f;
        t.ppfConc[i][k] = inside ? integrand[k] - b : 0.0f;
        // Smoothing works on these copies, so that FitLnCLine still gets the unsmoothed ln c.
        t.ppfLnCSmoothed[i][k] = t.ppfLnC[i][k];
        t.ppfConcSmoothed[i][k] = t.ppfConc[i][k];
    }
    if (t.bCMSmoothing && static_cast<int>(t.ppfCMFitSignal[i].size()) > n)
        for (int k = 1; k <= n; k++) {
            const float cm = t.ppfCMFitSignal[i][k];
            t.ppfLnCCM[i][k] = cm > b ? std::log(cm - b) : 0.0f;
        }
    if (n < 2) return;
    // A negative half width would turn into a huge number in the unsigned conversion, so it is
    // taken as 0.
    const unsigned w = static_cast<unsigned>(std::max(t.nLnCSmoothHalfWidth, 0));
    CVector rsq, radius, lnc, conc;
    rsq.Wrap(t.ppfRSquared[i].data(), n, 1);
    radius.Wrap(r.data(), n, 1);
    lnc.Wrap(t.ppfLnCSmoothed[i].data(), n, 1);
    conc.Wrap(t.ppfConcSmoothed[i].data(), n, 1);
    // Each quantity is smoothed against the variable it is later differentiated by in
    // ComputeMwApp: ln c against r^2, the concentration against r.
    lnc.SmoothNonEquidistant(1000, rsq, w, w, t.nLnCSmoothOrder);
    conc.SmoothNonEquidistant(1000, radius, w, w, t.nLnCSmoothOrder);
}

// Least-squares line of ln c against r^2, with the sums taken about the means. An empty range or
// identical abscissas give slope 0 and hence mass 0.
void FitLnCLine(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    const int lo = std::max(t.pnFirstFitPoint[i], 1), hi = std::min(t.pnLastFitPoint[i] - 1, n);
    const std::vector<float>& x = t.ppfRSquared[i];
    const std::vector<float>& y = t.ppfLnC[i];
    float slope = 0.0f, intercept = 0.0f;
    if (hi >= lo) {
        float mx = 0.0f, my = 0.0f;
        for (int k = lo; k <= hi; k++) {
            mx += x[k];
            my += y[k];
        }
        mx /= static_cast<float>(hi - lo + 1);
        my /= static_cast<float>(hi - lo + 1);
        float sxy = 0.0f, sxx = 0.0f;
        for (int k = lo; k <= hi; k++) {
            sxy += (x[k] - mx) * (y[k] - my);
            sxx += (x[k] - mx) * (x[k] - mx);
        }
        slope = sxx != 0.0f ? sxy / sxx : 0.0f;
        intercept = my - slope * mx;
    }
    for (int k = 1; k <= n; k++) t.ppfLnCFitLine[i][k] = slope * x[k] + intercept;
    // The slope is M phi, and 0.001 converts to kDa: a slope of 0.5 with phi 1e-5 gives 50 kDa.
    t.pfLnCFitMw[i] = t.pfPhi[i] != 0.0f ? slope * 0.001f / t.pfPhi[i] : 0.0f;
}

// Apparent mass from the local slope between points p and p + 1, computed in two ways from the
// smoothed arrays of ComputeLnC. Neighbouring radii have to differ, as their differences are
// divisors.
void ComputeMwApp(int i) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& rsq = t.ppfRSquared[i];
    const std::vector<float>& lnc = t.ppfLnCSmoothed[i];
    const std::vector<float>& c = t.ppfConcSmoothed[i];
    std::vector<float>& mwLnC = t.ppfMwAppLnC[i];
    std::vector<float>& mwDcDr = t.ppfMwAppDcDr[i];
    const float f = t.pfPhi[i] != 0.0f ? static_cast<float>(0.001 / t.pfPhi[i]) : 0.0f;
    std::fill(mwLnC.begin(), mwLnC.end(), 0.0f);
    std::fill(mwDcDr.begin(), mwDcDr.end(), 0.0f);
    for (int p = 1; p < n; p++) {
        mwLnC[p] = (lnc[p + 1] - lnc[p]) * f / (rsq[p + 1] - rsq[p]);
        // Uses d ln c / d(r^2) = (dc/dr) / (2 r c), with c and r taken as the means of the two
        // points; where that mean concentration is 0 the mass stays 0.
        if (c[p + 1] + c[p] != 0.0f)
            mwDcDr[p] = (c[p + 1] - c[p]) / (r[p + 1] - r[p]) * 0.5f * f /
                        (0.5f * (c[p + 1] + c[p]) * 0.5f * (r[p + 1] + r[p]));
    }
    if (n >= 2) {
        // The last point has no successor and repeats the value before it.
        mwLnC[n] = mwLnC[n - 1];
        mwDcDr[n] = mwDcDr[n - 1];
    }
    if (t.bCMSmoothing) {
        std::vector<float>& mwCM = t.ppfMwAppCM[i];
        const std::vector<float>& lncm = t.ppfLnCCM[i];
        std::fill(mwCM.begin(), mwCM.end(), 0.0f);
        for (int p = 1; p < n; p++) mwCM[p] = (lncm[p + 1] - lncm[p]) * f / (rsq[p + 1] - rsq[p]);
        if (n >= 2) mwCM[n] = mwCM[n - 1];
    }
    if (n < 1) return;
    const unsigned w = static_cast<unsigned>(std::max(t.nMwSmoothHalfWidth, 0));
    CVector shown;
    // Only the variant selected by bMwAppByDcDr is smoothed, in place; the other stays raw, so
    // changing the flag calls for computing again.
    shown.Wrap((t.bMwAppByDcDr ? mwDcDr : mwLnC).data(), n, 1);
    shown.Smooth(w, w, 1);
}

// Runs the whole transform. When the preparation fails, nothing further is computed and the update
// hook is not called.
void ComputeMStarTransform() {
    EquilibriumTransforms& t = eqTransforms;
    if (!PrepareTransformData()) return;
    // This changes the global fit limits themselves. It has to come before the ranges are
    // normalised, which are clipped against them.
    if (fFitLeftLim < fMeniscus) fFitLeftLim = fMeniscus + 0.01f;
    if (fFitRightLim > fBottom) fFitRightLim = fBottom - 0.01f;
    NormaliseRange(t.pfMeniscusRange);
    NormaliseRange(t.pfBottomRange);
    for (int i = 1; i <= t.nScans; i++) {
        FillGrid(t.ppfBaselineX[i], fMeniscus, fBottom);
        t.ppfBaselineY[i].assign(kEqCurvePoints + 1, EqBaseline(i));
        t.ppfBaselineY[i][0] = 0.0f;
        const int n = t.pnWorkPoints[i];
        if (n >= 1) {
            t.pnMeniscusPoint[i] = NearestIndex(t.ppfWorkRadius[i], n, fMeniscus);
            t.pnBottomPoint[i] = NearestIndex(t.ppfWorkRadius[i], n, fBottom);
        }
        // The grid must exist before ExtrapolateToMeniscus, which evaluates its polynomial on it;
        // the bottom grid below has the same role for ExtrapolateMStarToBottom.
        FillGrid(t.ppfMeniscusCurveX[i], fMeniscus, t.pfMeniscusRange[1]);
        // A scan without points keeps its baseline and grid, while the later steps, which index
        // from point 1, are skipped.
        if (n < 1) continue;
        ExtrapolateToMeniscus(i);
        t.pfMeniscusMarkerX[i] = fMeniscus;
        t.pfMeniscusMarkerY[i] = t.pfMeniscusSignal[i] + EqBaseline(i);
        // Must come before the line fit and the apparent masses, which read phi; ComputeLnC in
        // turn supplies the r^2 and ln c arrays they use.
        ComputeMStar(i);
        ComputeLnC(i);
        FitLnCLine(i);
        ComputeMwApp(i);
        FillGrid(t.ppfBottomCurveX[i], t.pfBottomRange[0], fBottom);
        ExtrapolateMStarToBottom(i);
        t.pfMwAvgMarkerX[i] = fBottom;
        t.pfMwAvgMarkerY[i] = t.pfMwAvg[i];
    }
    if (pUpdateHook) pUpdateHook();
}
