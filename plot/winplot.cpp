// CWINPlot: construction, the curve list and the setters.

#include "plot/winplot.h"

#include "numerics/ccurve.h"
#include "numerics/cvector.h"

namespace {

// Keeps what a plot needs before it is drawn: the lent curves with their settings, the colour
// values, the x marks and the texts. The setters here only store values and leave redrawing to a
// later Render; AddCurve is the exception, as it rescales and may render. nCurves repeats the size
// of vCurves and is what IsCurve tests, so both must change together.
const int nMaxTextLength = 99; // texts and legends live in 100-character buffers

std::string Clipped(const char* text) {
    if (!text) return std::string();
    std::string s(text);
    if (s.size() > size_t(nMaxTextLength)) s.resize(nMaxTextLength);
    return s;
}

int CurvePointCount(const CCurve* curve) {
    return curve && curve->pX ? int(curve->pX->nCount) : 0;
}

} // namespace

// A comparison with NaN is false, so b is returned: (NaN, 3) gives 3 but (3, NaN) gives NaN.
float PlotFloatMin(float a, float b) {
    return a < b ? a : b;
}
float PlotFloatMax(float a, float b) {
    return a > b ? a : b;
}

CWINPlot::CWINPlot() {
    InitPalette();
}

CWINPlot::~CWINPlot() {
    if (hMetaFile && bOwnsMetaFile) delete hMetaFile;
    hMetaFile = nullptr;
}

void CWINPlot::InitPalette() {
    static const TColor kPalette[10] = {
        0x000000, // black
        0x0000FF, // red
        0x00FFFF, // yellow
        0x00FF00, // green
        0x6464FF, // light red
        0xFFFF00, // cyan
        0xFF0000, // blue
        0xFFC864, // light blue
        0xFF00FF, // magenta
        0x006464, // olive
    };
    for (int k = 0; k < 10; ++k)
        pnPalette[k] = kPalette[k];
}

TColor CWINPlot::GetPaletteColor(int k) const {
    // A negative k would leave a negative remainder and index before the array. From 10 on the
    // colours repeat, so 13 gives entry 3.
    if (k < 0) return pnPalette[0];
    return pnPalette[k % 10];
}

// ----- the curve list -----

void CWINPlot::AddCurve(CCurve* curve) {
    CCurveEntry entry;
    entry.pCurve = curve;
    entry.nStyle = -1;
    // The first two curves share entry 1: curve i > 0 takes entry i.
    entry.nColor = GetPaletteColor(nCurves == 0 ? 1 : nCurves);
    // The entry must be in the list and counted before the scaling below, which reads it by its
    // index nCurves - 1.
    vCurves.push_back(entry);
    nCurves = int(vCurves.size());
    // Loading many scans adds many curves: the ranges grow by the new curve instead of reading all again
    // (the earlier curves' data are taken as they were when they were read).
    if (CanExtendRawExtremes()) {
        FoldCurveExtremes(nCurves - 1);
        ApplyRawExtremes();
    } else {
        UpdateScaling();
    }
    if (bScaleChanged == 0 && nCurves == 1) Render();
}

void CWINPlot::RemoveLastCurve() {
    if (nCurves <= 0) return;
    vCurves.pop_back();
    nCurves = int(vCurves.size());
    if (nCurves == 0) {
        // Only an emptied list resets the transform; while curves remain, it still includes the
        // removed curve until the next scaling.
        fXScale = fYScale = fXOffset = fYOffset = 0;
        vCurves.clear();
    }
}

void CWINPlot::ClearCurves() {
    if (nCurves <= 0) return;
    vCurves.clear();
    ppBarLeftEdges.clear();
    ppBarRightEdges.clear();
    bShowLegend = 0;
    nCurves = 0;
    nBarEdgeSlots = 100;
}

// ----- per-curve settings -----

void CWINPlot::SetCurveStyle(int i, int style) {
    if (IsCurve(i)) vCurves[i].nStyle = style;
}

int CWINPlot::GetCurveStyle(int i) const {
    return IsCurve(i) ? vCurves[i].nStyle : 0;
}

void CWINPlot::SetCurveColor(int i, TColor color) {
    if (IsCurve(i)) vCurves[i].nColor = color;
}

TColor CWINPlot::GetCurveColor(int i) const {
    return IsCurve(i) ? vCurves[i].nColor : 0;
}

void CWINPlot::SetCurveRange(int i, int first, int last) {
    if (!IsCurve(i)) return;
    CCurveEntry& e = vCurves[i];
    const unsigned count = unsigned(CurvePointCount(e.pCurve));
    e.bRangeSet = 1;
    // With 50 points, first = -3 and last = 60 become 0 and 49. A curve without points gets last =
    // -1, an empty range.
    e.nRangeFirst = first < 0 ? 0 : first;
    // A negative last, compared as unsigned, is beyond the curve: it becomes the last index.
    e.nRangeLast = unsigned(last) < count ? last : int(count) - 1;
}

void CWINPlot::SetCurveLegend(int i, const char* text) {
    if (!IsCurve(i)) return;
    vCurves[i].sLegend = Clipped(text);
    vCurves[i].bHasLegend = true;
}

void CWINPlot::SetCurveBarEdges(int i, float* left, float* right, int n) {
    if (!IsCurve(i)) return;
    if (ppBarLeftEdges.empty()) {
        // One slot more than nBarEdgeSlots lets the curve index be used directly: with 100 slots,
        // index 100 is accepted and 101 ignored.
        ppBarLeftEdges.resize(size_t(nBarEdgeSlots) + 1);
        ppBarRightEdges.resize(size_t(nBarEdgeSlots) + 1);
    }
    if (i > nBarEdgeSlots || n != CurvePointCount(vCurves[i].pCurve)) return;
    auto l = std::make_unique<CVector>();
    l->Wrap(left, n, 1);
    auto r = std::make_unique<CVector>();
    r->Wrap(right, n, 1);
    // Replacing an entry frees the earlier view. The views refer to the caller's arrays, which
    // must stay alive as long as they are used.
    ppBarLeftEdges[i] = std::move(l);
    ppBarRightEdges[i] = std::move(r);
}

// ----- colour values, x marks -----

void CWINPlot::SetColorValues(int i, float* values, int first, int last) {
    if (!values) return;
    // The pointer is shifted so that point 0 reads values[first]; last is inclusive, so first = 1
    // and last = 50 give 50 values. One curve at a time has colour values: a second call replaces
    // the first.
    pfColorValues = values + first;
    nColorValues = last - first + 1;
    bColorValues = true;
    iColorCurve = i;
}

void CWINPlot::SetSecondaryYRange(float a, float b) {
    if (a == b) {
        bSecondaryY = false;
        fSecondaryYMin = fSecondaryYMax = 0;
        return;
    }
    bSecondaryY = true;
    fSecondaryYMin = a < b ? a : b;
    fSecondaryYMax = a < b ? b : a;
}

void CWINPlot::AddXMarks(CVector* v) {
    if (ppXMarks.empty()) ppXMarks.assign(size_t(nMaxXMarks) + 1, nullptr);
    // Marks fill slots 1 to nMaxXMarks, hence the extra element above; further marks are dropped
    // without notice.
    if (nXMarks < nMaxXMarks) {
        ++nXMarks;
        ppXMarks[nXMarks] = v;
    }
}

// ----- texts and options -----

void CWINPlot::SetXLabel(const char* text) {
    szXLabel = Clipped(text);
    bXLabel = 1;
}

void CWINPlot::SetYLabel(const char* text) {
    szYLabel = Clipped(text);
    bYLabel = 1;
}

void CWINPlot::SetTitle(const char* text) {
    szTitle = Clipped(text);
    bTitle = 1;
}

void CWINPlot::SetLowerCornerText(const char* text) {
    szLowerCornerText = Clipped(text);
    bLowerCornerText = 1;
}

void CWINPlot::SetUpperCornerText(const char* text) {
    szUpperCornerText = Clipped(text);
    bUpperCornerText = 1;
}

void CWINPlot::SetTitleOffsetY(int offset) {
    nTitleOffsetY = offset;
}
void CWINPlot::ShowLegend() {
    bShowLegend = 1;
}
void CWINPlot::ToggleYFromZero() {
    bYFromZero = !bYFromZero;
}
void CWINPlot::ToggleConnectPoints() {
    bConnectPoints = !bConnectPoints;
}
void CWINPlot::SetRightScale(float a, float b, const char* title) {
    // Unlike the secondary range, the ends are not sorted: a = 5, b = 2 puts 5 at the bottom and 2
    // at the top.
    bRightScale = a != b;
    fRightScaleMin = bRightScale ? a : 0;
    fRightScaleMax = bRightScale ? b : 0;
    szRightScaleTitle = bRightScale ? Clipped(title) : std::string();
}

void CWINPlot::ShowRightTickLabels() {
    bRightTickLabels = true;
}
void CWINPlot::HideTickLabels() {
    bNoTickLabels = true;
}
void CWINPlot::SetBackgroundFill(bool bFill) {
    bFillBackground = bFill;
}
