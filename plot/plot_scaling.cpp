// CWINPlot placement, axis ranges, the data-to-logical transform and the tick positions.
//
// logical x = x * fXScale + fXOffset maps fXMin to nLeft and fXMax to nRight;
// logical y = y * fYScale + fYOffset maps fYMin to nBottom and fYMax to nTop (fYScale < 0).
// Automatic ranges take the extremes of the curves' finite values and add 5 % margins.

#include <cmath>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "plot/winplot.h"

const float fPlotScale = 1.4f;
const float fThousand = 1000.0f;
const int nTickLength = 8;
const int nMinorTickLength = 5;
const int nLabelGap = 2;
const int nMinMajorTicks = 3;
const int nTickFontHeight = 16;
const int nTitleFontHeight = 30;

int bDecadeTickMode = 0;

namespace {

const float fMinSpan = 1e-10f; // narrower fixed ranges are ignored
const int nMaxPlainTicks = 10000;

// Smallest (largest) finite element among lo..hi (clamped to the vector); 0 when there is none.
// Values that are not finite never reach a range: they are not drawn either.
float FiniteExtremeInRange(const CVector* v, int lo, int hi, bool bMax) {
    if (!v || !v->pfData || v->nCount == 0) return 0;
    if (lo < 0) lo = 0;
    if (hi > int(v->nCount) - 1) hi = int(v->nCount) - 1;
    bool bFound = false;
    float best = 0;
    for (int i = lo; i <= hi; ++i) {
        const float f = v->pfData[i];
        if (!std::isfinite(f)) continue;
        if (!bFound || (bMax ? f > best : f < best)) {
            best = f;
            bFound = true;
        }
    }
    return best;
}

// Smallest (largest) finite y of the points lo..hi whose x lies in [xlo, xhi]; the walk ends at the
// first x above xhi (x ascends). 0 when no point counts.
float FiniteExtremeYInXRange(const CCurve* c, float xlo, float xhi, int lo, int hi, bool bMax) {
    if (!c || !c->pX || !c->pY || !c->pX->pfData || !c->pY->pfData) return 0;
    const int n = int(c->pX->nCount < c->pY->nCount ? c->pX->nCount : c->pY->nCount);
    if (lo < 0) lo = 0;
    if (hi > n - 1) hi = n - 1;
    bool bFound = false;
    float best = 0;
    for (int i = lo; i <= hi; ++i) {
        const float x = c->pX->pfData[i];
        const float y = c->pY->pfData[i];
        if (x > xhi) break;
        if (!(x >= xlo) || !std::isfinite(y)) continue;
        if (!bFound || (bMax ? y > best : y < best)) {
            best = y;
            bFound = true;
        }
    }
    return best;
}

// Equal or nearly equal ends (1e-15 relative) are widened by 1 on each side.
void WidenDegenerate(float& lo, float& hi) {
    if (hi == lo) {
        hi += 1;
        lo -= 1;
    } else if ((hi != 0 && std::fabs((hi - lo) / hi) < 1e-15f) ||
               (hi == 0 && lo != 0 && std::fabs((hi - lo) / lo) < 1e-15f)) {
        hi += 1;
        lo -= 1;
    }
}

// The first multiple of step not below lo and the number of multiples from there up to hi.
void FirstAndCount(float lo, float hi, float step, float& first, long& count) {
    const float k = std::floor(lo / step);
    first = (k * step == lo) ? lo : (k + 1) * step;
    const double c = std::floor((hi - first) / step) + 1;
    count = c < 0 ? 0 : (c > 1e9 ? long(1e9) : long(c));
}

} // namespace

// ----- placement -----

void CWINPlot::SetRect(int top, int left, int bottom, int right) {
    nLeft = int(float(left) * fPlotScale);
    nRight = int(float(right) * fPlotScale);
    nBottom = bottom;
    nTop = top;
    if (nCurves > 0 && bFixedXRange && bFixedYRange && fXMin != fXMax && fYMin != fYMax) {
        // Fixed ranges keep their values but map onto the new frame.
        bScaleChanged = 0;
        ComputeXTransform();
        ComputeYTransform();
    } else if (nCurves > 0) {
        UpdateScaling();
    }
    nOuterLeft = bNoYAxis ? nLeft - 5 : nLeft - nTickLength;
    nOuterBottom = nBottom + nTickLength + 20;
    nOuterRight = bNoYAxis ? nRight + 5 : nRight + nTickLength;
    nOuterTop = nTop - nTickLength;
}

// ----- the transform -----

void CWINPlot::SetEmptyState() {
    fXScale = fYScale = fXOffset = fYOffset = 0;
    fXMin = fYMin = -1;
    fXMax = fYMax = 1;
}

// bScaleChanged reports that an existing, non-zero value was changed; callers clear it first.
void CWINPlot::ComputeXTransform() {
    const float scale = float(nRight - nLeft) / (fXMax - fXMin);
    if (scale != fXScale && fXScale != 0) bScaleChanged = 1;
    fXScale = scale;
    const float offset = float(nLeft) - fXMin * scale;
    if (offset != fXOffset && fXOffset != 0) bScaleChanged = 1;
    fXOffset = offset;
}

void CWINPlot::ComputeYTransform() {
    const float scale = float(nTop - nBottom) / (fYMax - fYMin);
    if (scale != fYScale && fYScale != 0) bScaleChanged = 1;
    fYScale = scale;
    const float offset = float(nBottom) - fYMin * scale;
    if (offset != fYOffset && fYOffset != 0) bScaleChanged = 1;
    fYOffset = offset;
}

void CWINPlot::IndexWindow(int i, int& lo, int& hi) const {
    const CCurve* c = vCurves[i].pCurve;
    lo = 0;
    hi = (c && c->pX ? int(c->pX->nCount) : 0) - 1;
    if (vCurves[i].bRangeSet) {
        const int first = vCurves[i].nRangeFirst;
        const int last = vCurves[i].nRangeLast;
        const int top = hi;
        if (first >= 0 && first <= top) lo = first;
        if (last >= 0 && last <= top) hi = last;
    }
}

// ----- ranges -----

void CWINPlot::UpdateScaling() {
    if (nCurves <= 0) {
        SetEmptyState();
        rawExtremes = CRawExtremes();
        return;
    }
    if (bFixedXRange && bFixedYRange) return;
    rawExtremes = CRawExtremes();
    rawExtremes.bX = !bFixedXRange;
    rawExtremes.bY = !bFixedYRange;
    rawExtremes.bSecondaryRule = bColorValues && bSecondaryY;
    rawExtremes.iSecondaryCurve = iColorCurve;
    rawExtremes.vCurvesRead.reserve(std::size_t(nCurves));
    for (int i = 0; i < nCurves; ++i)
        FoldCurveExtremes(i);
    ApplyRawExtremes();
}

// The x range counts every curve; the y range leaves out a curve drawn against the second y scale
// (never the first curve).
void CWINPlot::FoldCurveExtremes(int i) {
    CRawExtremes& r = rawExtremes;
    int lo, hi;
    IndexWindow(i, lo, hi);
    const CCurve* c = vCurves[i].pCurve;
    if (r.bX) {
        const float mn = FiniteExtremeInRange(c ? c->pX : nullptr, lo, hi, false);
        const float mx = FiniteExtremeInRange(c ? c->pX : nullptr, lo, hi, true);
        r.fXMin = i == 0 ? mn : PlotFloatMin(r.fXMin, mn);
        r.fXMax = i == 0 ? mx : PlotFloatMax(r.fXMax, mx);
    }
    if (r.bY && !(i > 0 && IsSecondaryCurve(i))) {
        const float mn = FiniteExtremeInRange(c ? c->pY : nullptr, lo, hi, false);
        const float mx = FiniteExtremeInRange(c ? c->pY : nullptr, lo, hi, true);
        r.fYMin = r.bYFound ? PlotFloatMin(r.fYMin, mn) : mn;
        r.fYMax = r.bYFound ? PlotFloatMax(r.fYMax, mx) : mx;
        r.bYFound = true;
    }
    CCurveEntry read;
    read.pCurve = vCurves[i].pCurve;
    read.bRangeSet = vCurves[i].bRangeSet;
    read.nRangeFirst = vCurves[i].nRangeFirst;
    read.nRangeLast = vCurves[i].nRangeLast;
    r.vCurvesRead.push_back(read);
}

bool CWINPlot::CanExtendRawExtremes() const {
    const CRawExtremes& r = rawExtremes;
    if (nCurves < 2 || r.vCurvesRead.size() != std::size_t(nCurves - 1)) return false;
    if (r.bX != !bFixedXRange || r.bY != !bFixedYRange || !(r.bX || r.bY)) return false;
    if (r.bSecondaryRule != (bColorValues && bSecondaryY) || r.iSecondaryCurve != iColorCurve) return false;
    for (int i = 0; i < nCurves - 1; ++i) {
        const CCurveEntry &a = r.vCurvesRead[std::size_t(i)], &b = vCurves[std::size_t(i)];
        if (a.pCurve != b.pCurve || a.bRangeSet != b.bRangeSet || a.nRangeFirst != b.nRangeFirst ||
            a.nRangeLast != b.nRangeLast)
            return false;
    }
    return true;
}

// Degenerate ranges widened, 5 % margins (a positive y range keeps its floor at 0 or above), transform.
void CWINPlot::ApplyRawExtremes() {
    const CRawExtremes& r = rawExtremes;
    if (r.bX) {
        fXMin = r.fXMin;
        fXMax = r.fXMax;
        WidenDegenerate(fXMin, fXMax);
        const float span = fXMax - fXMin;
        fXMin -= 0.05f * span;
        fXMax += 0.05f * span;
    }
    if (r.bY) {
        fYMin = r.fYMin;
        if (fYMin > 0 && bYFromZero) fYMin = 0;
        fYMax = r.fYMax;
        WidenDegenerate(fYMin, fYMax);
        fYMax += 0.05f * (fYMax - fYMin);
        if (!bYFromZero && fYMin > 0) {
            const float t = fYMin - 0.05f * (fYMax - fYMin);
            fYMin = t < 0 ? 0 : t;
        }
    }
    bScaleChanged = 0;
    ComputeXTransform();
    ComputeYTransform();
}

void CWINPlot::Autoscale() {
    UpdateScaling();
}

void CWINPlot::ResetRange() {
    bFixedXRange = bFixedYRange = 0;
    UpdateScaling();
}

void CWINPlot::SetRange(float xmin, float xmax, float ymin, float ymax) {
    if (nCurves <= 0) {
        SetEmptyState();
        return;
    }
    // Also refuses ends that are not numbers (their difference is no number either).
    if (!(std::fabs(ymin - ymax) >= fMinSpan) || !(std::fabs(xmin - xmax) >= fMinSpan)) return;
    bFixedXRange = bFixedYRange = 1;
    fXMin = xmin;
    fXMax = xmax;
    fYMin = ymin;
    fYMax = ymax;
    if (ymax > 1e10f) fYMax = 1;
    if (fXMin == fXMax || fYMin == fYMax) {
        bScaleChanged = 0;
        return;
    }
    bScaleChanged = 0;
    ComputeXTransform();
    ComputeYTransform();
}

void CWINPlot::SetXRange(float xmin, float xmax) {
    if (nCurves <= 0) {
        SetEmptyState();
        return;
    }
    if (!(std::fabs(xmin - xmax) >= fMinSpan))
        return; // a range this narrow would divide by zero: ignored like SetRange
    bFixedXRange = 1;
    fXMin = xmin;
    fXMax = xmax;
    bScaleChanged = 0;
    ComputeXTransform();
}

void CWINPlot::SetXRangeAutoY(float xmin, float xmax) {
    if (nCurves <= 0) {
        SetEmptyState();
        return;
    }
    if (!(std::fabs(xmin - xmax) >= fMinSpan)) return;
    bFixedXRange = 1;
    bFixedYRange = 0;
    fXMin = xmin;
    fXMax = xmax;
    for (int i = 0; i < nCurves; ++i) {
        int lo, hi;
        IndexWindow(i, lo, hi);
        const float mn = FiniteExtremeYInXRange(vCurves[i].pCurve, xmin, xmax, lo, hi, false);
        fYMin = i == 0 ? mn : PlotFloatMin(fYMin, mn);
    }
    if (fYMin > 0 && bYFromZero) fYMin = 0;
    for (int i = 0; i < nCurves; ++i) {
        int lo, hi;
        IndexWindow(i, lo, hi);
        const float mx = FiniteExtremeYInXRange(vCurves[i].pCurve, xmin, xmax, lo, hi, true);
        fYMax = i == 0 ? mx : PlotFloatMax(fYMax, mx);
    }
    if (fYMax == fYMin) {
        fYMax += 1;
        fYMin -= 1;
    }
    bScaleChanged = 0;
    ComputeXTransform();
    ComputeYTransform();
}

float CWINPlot::SecondaryYFromPixel(int row) const {
    if (!bSecondaryY || nTop == nBottom) return 0;
    return fSecondaryYMin + float(row - nBottom) * (fSecondaryYMax - fSecondaryYMin) / float(nTop - nBottom);
}

// ----- ticks -----

std::unique_ptr<CVector> CWINPlot::ComputeTicks(bool bMajor, float lo, float hi) {
    std::vector<float> ticks;
    const bool bUsable = std::isfinite(lo) && std::isfinite(hi) && std::fabs(lo) <= 1e30f &&
                         std::fabs(hi) <= 1e30f && lo != hi;
    float step = bUsable ? std::pow(10.0f, std::floor(std::log10(std::fabs(hi - lo)))) : 0.0f;
    if (bUsable && std::isfinite(step) && step > 0) {
        float first;
        long count;
        FirstAndCount(lo, hi, step, first, count);
        if (!bDecadeTickMode || bMajor) {
            if (!bDecadeTickMode && count < nMinMajorTicks) {
                step *= 0.5f;
                FirstAndCount(lo, hi, step, first, count);
            }
            if (!bMajor) {
                step *= count > 2 ? 0.2f : 0.1f;
                FirstAndCount(lo, hi, step, first, count);
            }
            if (count > nMaxPlainTicks) count = nMaxPlainTicks;
            for (long k = 0; k < count; ++k)
                ticks.push_back(first + float(k) * step);
        } else if (count > 0) {
            // Decade minors: the axis holds log10 values, minors at log10(2..9) of each decade.
            if (count > nMaxPlainTicks) count = nMaxPlainTicks;
            for (int j = 1; j <= 8; ++j) {
                const float t = first - step * (1.0f - std::log10(float(10 - j)));
                if (!(t > lo)) break;
                ticks.push_back(t);
            }
            for (long k = 0; k + 1 < count; ++k) {
                const float m = first + float(k) * step;
                for (int d = 2; d <= 9; ++d)
                    ticks.push_back(m + step * std::log10(float(d)));
            }
            const float last = first + float(count - 1) * step;
            for (int d = 2; d <= 9; ++d) {
                const float t = last + step * std::log10(float(d));
                if (!(t < hi)) break;
                ticks.push_back(t);
            }
        }
    }
    auto v = std::make_unique<CVector>(int(ticks.size()), 1);
    for (size_t k = 0; k < ticks.size(); ++k)
        v->pfData[k] = ticks[k];
    return v;
}
