/*
 * Shows the M* transformation of equilibrium scans as four plots with a set of buttons, and turns
 * button presses and dragged ranges into changes of eqTransforms followed by a recomputation.
 * OpenTransformDisplay installs the hooks, prepares the data, creates plots and buttons and
 * computes last, because the computation comes back through UpdateHook to refresh them. The curves
 * are views of the transform arrays and are rebuilt at each refresh. While the display is open
 * pDataPlot points at its signal plot; CloseTransformDisplay gives the former plot back. Painting
 * replays the rendered plots, draws the buttons and uses up the hinge marks.
 */
#include "equilibrium/transform_display.h"

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "data/cell_limits.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/services/services.h"
#include "distributions/distribution_results.h"
#include "fitting/fit_state.h"
#include "fitting/model_settings.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "platform/window.h"
#include "plot/screen_button.h"
#include "plot/winplot.h"

char bMStarMode = 0;
// Owned here and null while the display is closed; refreshing, painting and hinge marking test
// them for null first.
CWINPlot *pEqSignalPlot = nullptr, *pMStarPlot = nullptr, *pLnCPlot = nullptr, *pMwAppPlot = nullptr;
// The plot pDataPlot pointed at before the display took its place; not owned here.
CWINPlot* pSavedDataPlot = nullptr;
// Indexed from 1, entry 0 stays null. With n scans, 1 to 8 are the single switches, 8 + i shows
// Mwavg, 8 + n + i the straight-line result, 8 + 2n + i the baseline, 8 + 3n + i the meniscus
// signal, and 8 + 4n + 1 the abscissa of the Mwapp plot. For n = 3 the baseline of scan 2 is
// button 16 and the last is 21. Buttons that the current mode does not use are null.
std::vector<CScreenButton*> ppTransformButtons;
int nTransformButtons = 0;
// Raised when the user agrees to drag a new extrapolation range, lowered when
// ApplyMStarRangeSelection receives it or the display closes.
char bMeniscusRangePending = 0, bBottomRangePending = 0;
char bRangeCursorShown = 0;
// Client width in pixels, the divisor that turns a mouse position into layout units; at 1400 one
// pixel is one unit.
float fEqClientWidth = 1400.0f;
// Line segments in layout units, filled by DrawHingeMarks and emptied by the next
// PaintEquilibriumTransforms.
std::vector<HingeMark> vHingeMarks;

namespace {

// Data panel limits from before the display opened, put back when it closes.
int nSavedPanelTop = 0, nSavedPanelBottom = 0;
// Set to 0.01 whenever the hinge dialogue starts; an answer given for one scan is the proposal for
// the next.
float fHingeInterval = 0.01f;

// A curve of the display: two views of transform arrays and the curve over them.
struct PlotCurve {
    CVector x, y;
    // The curve keeps the addresses of x and y, so a PlotCurve must not move once made; this is
    // why the list holds pointers to them and not the objects.
    CCurve curve{&x, &y};
};
std::vector<std::unique_ptr<PlotCurve>> vCurves; // every curve of the four plots, rebuilt with them

constexpr TColor kBlack = MakeColor(0, 0, 0);
constexpr TColor kRed = MakeColor(255, 0, 0);

// Adds (x[1..n], y[1..n]) to plot with its style, colour and drawn working points first..last (1-based).
void AddPlotCurve(CWINPlot* plot, std::vector<float>& x, std::vector<float>& y, int n, int style, TColor colour,
                  int first = 1, int last = -1) {
    auto c = std::make_unique<PlotCurve>();
    // Element 0 of the arrays is unused, so an array of size s offers s - 1 points; an empty array
    // gives -1 here and is treated as no points by the next line.
    n = std::min({n, int(x.size()) - 1, int(y.size()) - 1});
    if (n < 1) n = 0;
    c->x.Wrap(x.data(), n, 1);
    c->y.Wrap(y.data(), n, 1);
    plot->AddCurve(&c->curve);
    const int i = plot->nCurves - 1;
    plot->SetCurveStyle(i, style);
    plot->SetCurveColor(i, colour);
    if (last < 0) last = n;
    // Turns the 1-based working range into 0-based curve indices and keeps it inside the data:
    // first 5 and last 20 with n = 15 become 4 and 14. Without points both ends are 0.
    plot->SetCurveRange(i, std::max(first, 1) - 1, std::max(std::min(last, n), 1) - 1);
    vCurves.push_back(std::move(c));
}

// One marker point (x, y) kept in the per-scan marker arrays.
std::vector<std::vector<float>> vMarkerStore;
void AddMarker(CWINPlot* plot, float x, float y, TColor colour) {
    vMarkerStore.push_back({0.0f, x});
    vMarkerStore.push_back({0.0f, y});
    // The references are taken only after both insertions, since the second push_back could move
    // the elements and leave a reference from the first one dangling.
    std::vector<float>& mx = vMarkerStore[vMarkerStore.size() - 2];
    std::vector<float>& my = vMarkerStore.back();
    AddPlotCurve(plot, mx, my, 1, 1, colour);
}

// Owns the mark vectors whose bare pointers the plots hold; BuildPlots empties the plots' lists
// before it clears this one.
std::vector<std::unique_ptr<CVector>> vXMarks;
void AddRangeMarks(CWINPlot* plot, const float* range) {
    auto v = std::make_unique<CVector>(2);
    v->pfData[0] = range[0];
    v->pfData[1] = range[1];
    plot->AddXMarks(v.get());
    vXMarks.push_back(std::move(v));
}

const char* MwAppYTitle() {
    const EquilibriumTransforms& t = eqTransforms;
    if (t.bMwAppVsSignal)
        return t.bMwAppByDcDr ? "Mwapp(c) [=(1/k)*{(1/2)(1/(c*r))*(dc/dr)}] (kDa)" : "Mwapp(c) [=(1/k)*dlnc/dr^2] (kDa)";
    return t.bMwAppByDcDr ? "Mwapp(r) [=(1/k)*{(1/2)(1/(c*r))*(dc/dr)}] (kDa)" : "Mwapp(r) [=(1/k)*dlnc/dr^2] (kDa)";
}

// The bottom margin is taken from the span already widened at the top, so it is slightly larger: 0
// to 1 with fraction 0.05 becomes -0.0525 to 1.05. Equal limits give no span and are spread by 1
// to each side, so that the axis has a length.
void Widen(float lo, float hi, float fraction, float& bottom, float& top) {
    top = hi + fraction * (hi - lo);
    bottom = lo - fraction * (top - lo);
    if (top == bottom) {
        top += 1.0f;
        bottom -= 1.0f;
    }
}

// The display's layout in the 1400 x 1000 layout units. The plots stand as two rows of two; the buttons
// keep off them and their axis labels: a table above the upper plots (a header row with the switches, then
// one row per scan with its baseline, A0 or Ja, Mwavg and, at the right, its straight-line result), and one
// row between the upper and the lower plots (the bottom extrapolation and the Mwapp switches). The upper
// plots give up at their top what the table needs, down to kMinUpperPlotHeight; the rows of a longer table
// are squeezed. The c(M) report fills rows 1 to 5 of the table at its right.
constexpr float kPlotLeft = 105.0f, kLeftPlotRight = 630.0f, kRightPlotLeft = 770.0f, kPlotRight = 1365.0f;
constexpr float kGap = 8.0f;                // between buttons of a row
constexpr float kTableTop = 4.0f;           // first row of the table
constexpr float kRowPitch = 20.0f, kButtonHeight = 18.0f;
constexpr float kUpperPlotBottom = 450.0f;  // per mille: the upper plots end here, the lower run 525-925
constexpr float kMinUpperPlotHeight = 150.0f;
constexpr float kTableToPlot = 12.0f;       // the plot's top ticks and a margin
constexpr float kMiddleRow = 498.0f;        // under the upper plots' x titles, over the lower plots' ticks
constexpr int kCMReportRows = 5;

// Row 0 is the header and row i belongs to scan i. Buttons and c(M) report both take their heights
// from here, which keeps their lines level.
struct TTransformLayout {
    float fPitch = kRowPitch, fRowHeight = kButtonHeight;
    int nUpperTop = 50; // per mille
    float fMiddleRow = kMiddleRow;
    float Row(int k) const { return kTableTop + fPitch * float(k); }
};

TTransformLayout TransformLayout(int nScans, bool bCMSmoothing) {
    TTransformLayout layout;
    const int rows = std::max(nScans + 1, bCMSmoothing ? kCMReportRows + 1 : 1);
    // The height the table may take, 450 - 150 - 12 - 4 = 284 units. At a pitch of 20 that holds
    // 14 rows; from 15 rows on the pitch shrinks, to about 13.5 for 20 scans with their header.
    const float room = kUpperPlotBottom - kMinUpperPlotHeight - kTableToPlot - kTableTop;
    layout.fPitch = std::min(kRowPitch, room / float(rows));
    layout.fRowHeight = std::min(kButtonHeight, layout.fPitch - 2.0f);
    const float tableBottom = layout.Row(rows - 1) + layout.fRowHeight;
    // Three scans without c(M) make 4 rows ending at 4 + 60 + 18 = 82, so the upper plots start at
    // 94. With c(M) the five report lines demand at least 6 rows, ending at 122, and the plots
    // start at 134 or lower.
    layout.nUpperTop = std::max(50, int(std::ceil(tableBottom + kTableToPlot)));
    return layout;
}

void NewPlot(CWINPlot*& plot, int top, int left, int bottom, int right) {
    // The old plot is deleted through the caller's pointer, which must therefore be null or own
    // its plot.
    delete plot;
    plot = new CWINPlot;
    plot->SetRect(top, left, bottom, right);
}

// A molar mass of scan i in kDa; one that is not positive (a falling ln c, a failed extrapolation), or any of
// a scan whose meniscus signal lies under the baseline, is no molar mass of the scan: it is shown as none and
// has no marker.
bool MassShown(int i, float kDa) {
    const std::vector<char>& under = eqTransforms.pbMeniscusUnderBaseline;
    // A scan without an entry in the flag array counts as not under the baseline.
    const bool bUnder = size_t(i) < under.size() && under[size_t(i)];
    return !bUnder && std::isfinite(kDa) && kDa > 0.0f;
}

// Rebuilds the curves, markers and range marks of the four plots from the present transform
// arrays. All four plots must exist. Axis ranges are left to SetAxisRanges, which
// UpdateTransformPlots calls next.
void BuildPlots() {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.nScans;
    // The plots let go of their curves and marks before vCurves, vMarkerStore and vXMarks are
    // cleared below; in the other order they would hold pointers to freed objects.
    for (CWINPlot* p : {pEqSignalPlot, pMStarPlot, pLnCPlot, pMwAppPlot})
        if (p) {
            p->ClearCurves();
            p->nXMarks = 0;
            p->ppXMarks.clear();
        }
    vCurves.clear();
    vMarkerStore.clear();
    // A scan has at most two markers, each with an x and a y array, so no more than 4n entries are
    // added and the list does not reallocate while curves view its arrays.
    vMarkerStore.reserve(size_t(8 * n + 8));
    vXMarks.clear();
    const int lnW = t.nLnCSmoothHalfWidth, mwW = t.nMwSmoothHalfWidth;

    for (int i = 1; i <= n; i++)
        AddPlotCurve(pEqSignalPlot, t.ppfWorkRadius[i], t.ppfWorkSignal[i], t.pnWorkPoints[i], -1, kBlack);
    for (int i = 1; i <= n; i++)
        AddPlotCurve(pEqSignalPlot, t.ppfBaselineX[i], t.ppfBaselineY[i], kEqCurvePoints, 14,
                     MakeColor(150, 200, 250));
    const bool cm = t.bCMSmoothing != 0;
    // With c(M) smoothing the red curve is the c(M) fit strictly between meniscus and bottom
    // point; otherwise it is the extrapolation to the meniscus, with a marker at the signal found
    // there.
    if (cm) {
        for (int i = 1; i <= n; i++)
            AddPlotCurve(pEqSignalPlot, t.ppfWorkRadius[i], t.ppfCMFitSignal[i], t.pnWorkPoints[i], -1, kRed,
                         t.pnMeniscusPoint[i] + 1, t.pnBottomPoint[i] - 1);
    } else {
        for (int i = 1; i <= n; i++)
            AddPlotCurve(pEqSignalPlot, t.ppfMeniscusCurveX[i], t.ppfMeniscusCurveY[i], kEqCurvePoints, -1, kRed);
        for (int i = 1; i <= n; i++) AddMarker(pEqSignalPlot, t.pfMeniscusMarkerX[i], t.pfMeniscusMarkerY[i], kRed);
    }
    AddRangeMarks(pEqSignalPlot, t.pfMeniscusRange);
    AddRangeMarks(pEqSignalPlot, t.pfBottomRange);

    for (int i = 1; i <= n; i++)
        AddPlotCurve(pMStarPlot, t.ppfWorkRadius[i], t.ppfMStar[i], t.pnWorkPoints[i], -1, MakeColor(100, 0, 0),
                     t.pnFirstFitPoint[i], t.pnLastFitPoint[i] - 1);
    for (int i = 1; i <= n; i++) {
        if (cm)
            AddPlotCurve(pMStarPlot, t.ppfWorkRadius[i], t.ppfMStarCM[i], t.pnWorkPoints[i], -1, kRed,
                         t.pnMeniscusPoint[i] + 1, t.pnBottomPoint[i] - 1);
        else
            AddPlotCurve(pMStarPlot, t.ppfBottomCurveX[i], t.ppfBottomCurveY[i], kEqCurvePoints, -1, kRed);
    }
    // The marker follows the same test as the button text, so a scan reported as "none" has no
    // point in the plot either.
    for (int i = 1; i <= n; i++)
        if (MassShown(i, t.pfMwAvg[i])) AddMarker(pMStarPlot, t.pfMwAvgMarkerX[i], t.pfMwAvgMarkerY[i], kRed);
    AddRangeMarks(pMStarPlot, t.pfBottomRange);

    for (int i = 1; i <= n; i++)
        AddPlotCurve(pLnCPlot, t.ppfRSquared[i], t.ppfLnC[i], t.pnWorkPoints[i], -1,
                     cm ? kBlack : MakeColor(175, 175, 255), t.pnFirstFitPoint[i], t.pnLastFitPoint[i] - 1);
    // Smoothing needs lnW neighbours on each side, so the smoothed curve is shorter than the data:
    // fit points 10 to 200 with lnW = 5 are drawn from 15 to 194.
    for (int i = 1; i <= n; i++) {
        if (cm)
            AddPlotCurve(pLnCPlot, t.ppfRSquared[i], t.ppfLnCCM[i], t.pnWorkPoints[i], -1, MakeColor(255, 50, 50),
                         t.pnMeniscusPoint[i] + 1, t.pnBottomPoint[i] - 1);
        else
            AddPlotCurve(pLnCPlot, t.ppfRSquared[i], t.ppfLnCSmoothed[i], t.pnWorkPoints[i], -1,
                         MakeColor(0, 200, 0), t.pnFirstFitPoint[i] + lnW, t.pnLastFitPoint[i] - lnW - 1);
    }
    for (int i = 1; i <= n; i++)
        AddPlotCurve(pLnCPlot, t.ppfRSquared[i], t.ppfLnCFitLine[i], t.pnWorkPoints[i], 14, MakeColor(100, 100, 200),
                     t.pnFirstFitPoint[i], t.pnLastFitPoint[i] - 1);

    // Two smoothings follow each other here, so both half-widths are cut off at each end: fit
    // points 10 to 200 with lnW = 5 and mwW = 3 leave 18 to 191. The same pair of flags that
    // chooses the arrays also chooses the axis titles below.
    for (int i = 1; i <= n; i++)
        AddPlotCurve(pMwAppPlot, t.bMwAppVsSignal ? t.ppfWorkSignal[i] : t.ppfWorkRadius[i],
                     t.bMwAppByDcDr ? t.ppfMwAppDcDr[i] : t.ppfMwAppLnC[i], t.pnWorkPoints[i], -1,
                     MakeColor(0, 100, 0), t.pnFirstFitPoint[i] + lnW + mwW, t.pnLastFitPoint[i] - lnW - mwW - 1);
    if (cm)
        for (int i = 1; i <= n; i++)
            AddPlotCurve(pMwAppPlot, t.bMwAppVsSignal ? t.ppfCMFitSignal[i] : t.ppfWorkRadius[i], t.ppfMwAppCM[i],
                         t.pnWorkPoints[i], -1, MakeColor(255, 50, 50), t.pnMeniscusPoint[i] + 1,
                         t.pnBottomPoint[i] - 1);

    pEqSignalPlot->nSymbolHalfSize = 3;
    pEqSignalPlot->SetXLabel("radius (cm)");
    pEqSignalPlot->SetYLabel(bInterferenceData ? "signal (fringes)" : "signal (OD)");
    pMStarPlot->SetXLabel("radius (cm)");
    pMStarPlot->SetYLabel("M* (kDa)");
    pLnCPlot->SetXLabel("r^2(cm^2)");
    pLnCPlot->SetYLabel("ln(signal-baseline)");
    pMwAppPlot->SetXLabel(t.bMwAppVsSignal ? "total signal" : "radius (cm)");
    pMwAppPlot->SetYLabel(MwAppYTitle());
}

// Finds the range of each plot from the values it shows. Every section restarts lo and hi as an
// inverted pair, so lo <= hi afterwards means that at least one finite value was taken; otherwise
// the plot falls back to 0 to 1.
void SetAxisRanges() {
    const EquilibriumTransforms& t = eqTransforms;
    const int n = t.nScans;
    float lo = 1e30f, hi = -1e30f;
    auto take = [&](float v) {
        // One infinite or undefined value would otherwise spoil the range of the whole plot.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    float bottom = 0, top = 1;
    // signal
    for (int i = 1; i <= n; i++) {
        for (int k = t.pnMeniscusPoint[i] + 1; k < t.pnBottomPoint[i]; k++) take(t.ppfWorkSignal[i][k]);
        // The size test keeps the loop off a c(M) array that has not been filled for this scan;
        // the meniscus curve is then used if it is there.
        if (t.bCMSmoothing && int(t.ppfCMFitSignal[i].size()) > t.pnWorkPoints[i]) {
            for (int k = t.pnMeniscusPoint[i] + 1; k < t.pnBottomPoint[i] && k <= t.pnLastFitPoint[i]; k++)
                take(t.ppfCMFitSignal[i][k]);
        } else if (t.ppfMeniscusCurveY[i].size() > size_t(kEqCurvePoints)) {
            // Only the two end points of the extrapolation curve are taken, the last one included
            // because it can lie beyond the measured signals.
            take(t.ppfMeniscusCurveY[i][1]);
            take(t.ppfMeniscusCurveY[i][kEqCurvePoints]);
        }
    }
    if (lo <= hi) Widen(lo, hi, 0.05f, bottom, top);
    pEqSignalPlot->SetRange(fMeniscus - 0.01f, fBottom + 0.01f, bottom, top);
    // M*
    lo = 1e30f, hi = -1e30f;
    float maxMw = -1e30f;
    for (int i = 1; i <= n; i++) {
        for (int k = t.pnFirstFitPoint[i] + 1; k < t.pnLastFitPoint[i] && k <= t.pnWorkPoints[i]; k++)
            take(t.ppfMStar[i][k]);
        if (t.bCMSmoothing && int(t.ppfMStarCM[i].size()) > t.pnWorkPoints[i]) {
            // Zero entries of the c(M) curve are passed over, so that they do not pull the axis
            // down to 0.
            for (int k = 1; k < t.pnBottomPoint[i] && k <= t.pnWorkPoints[i]; k++)
                if (t.ppfMStarCM[i][k] != 0.0f) take(t.ppfMStarCM[i][k]);
        } else if (t.ppfBottomCurveY[i].size() > size_t(kEqCurvePoints)) {
            take(t.ppfBottomCurveY[i][kEqCurvePoints]);
        }
        maxMw = std::max(maxMw, t.pfMwAvg[i]);
    }
    bottom = 0, top = 1;
    if (lo <= hi) {
        // The top is capped at 1.5 times the largest Mwavg, so that a few steep M* values do not
        // flatten the rest. With values from 20 to 900 and a largest Mwavg of 100, the top is 150,
        // then 156.5 with its margin, and the bottom about 13.2.
        top = std::min(hi, 1.5f * maxMw);
        bottom = lo < 0.0f ? 0.0f : lo;
        const float span = top - bottom;
        top += 0.05f * span;
        if (bottom > 0.0f) bottom -= 0.05f * (top - bottom);
        // Without a positive Mwavg the cap lies at or under the bottom; the axis then gets a span
        // of 1.
        if (top <= bottom) top = bottom + 1.0f;
    }
    pMStarPlot->SetRange(fMeniscus - 0.01f, fBottom + 0.01f, bottom, top);
    // ln c
    lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= n; i++)
        for (int k = t.pnFirstFitPoint[i] + 1; k < t.pnLastFitPoint[i] && k <= t.pnWorkPoints[i]; k++)
            take(t.ppfLnC[i][k]);
    bottom = 0, top = 1;
    if (lo <= hi) Widen(lo, hi, 0.05f, bottom, top);
    // The abscissa is r^2, so meniscus and bottom enter squared and without the 0.01 cm margin of
    // the radius plots.
    pLnCPlot->SetRange(fMeniscus * fMeniscus, fBottom * fBottom, bottom, top);
    // Mwapp
    lo = 1e30f, hi = -1e30f;
    float maxSignal = 0.0f;
    const int w = t.nLnCSmoothHalfWidth + t.nMwSmoothHalfWidth;
    // The apparent masses of the scans that have a molar mass set the range (a scan shown as none has no
    // meaningful one); no molar mass is negative.
    for (int i = 1; i <= n; i++) {
        // The range matches the drawn part of the Mwapp curve, and is clamped to the points that
        // exist; when the smoothing takes up all points, last falls below first and the loop is
        // empty.
        const int first = std::max(t.pnFirstFitPoint[i] + w, 1), last = std::min(t.pnLastFitPoint[i] - w - 1, t.pnWorkPoints[i]);
        if (MassShown(i, t.pfMwAvg[i]))
            for (int k = first; k <= last; k++)
                take(t.ppfMwAppLnC[i][k]);
        // Only the outermost drawn point of each scan is read, which gives the largest signal of a
        // scan that rises towards the bottom.
        if (last >= 1) maxSignal = std::max(maxSignal, t.ppfWorkSignal[i][last]);
    }
    bottom = 0, top = 1;
    if (lo <= hi) Widen(lo, hi, 0.3f, bottom, top);
    // The 30 % margin can push the lower limit under zero: values from 40 to 60 give 32.2 to 66,
    // but 5 to 60 would start at about -16.5 and is cut to 0.
    bottom = std::max(bottom, 0.0f);
    if (top <= bottom) top = bottom + 1.0f;
    if (t.bMwAppVsSignal)
        pMwAppPlot->SetRange(0.0f, maxSignal > 0.0f ? 1.1f * maxSignal : 1.0f, bottom, top);
    else
        pMwAppPlot->SetRange(fMeniscus, fBottom, bottom, top);
}

std::string Format(const char* format, double a) {
    char text[200];
    std::snprintf(text, sizeof text, format, a);
    return text;
}
std::string Format(const char* format, int a, double b) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A molar mass of scan i in kDa, or "none" (MassShown).
std::string MassText(const char* format, const char* none, int i, float kDa) {
    // The text for no mass has no place for a number; printf ignores the surplus argument, so both
    // texts can go through the same Format.
    return MassShown(i, kDa) ? Format(format, i, kDa) : Format(none, i, 0.0);
}

CScreenButton* Button(int index) {
    // Null for an index out of range as well as for a button not made in this mode, so callers
    // test the pointer and not the mode.
    return index >= 1 && index <= nTransformButtons ? ppTransformButtons[size_t(index)] : nullptr;
}

void SetText(CScreenButton* b, const std::string& off, const std::string& on) {
    if (!b) return;
    b->SetTexts(off.c_str(), int(off.size()), on.c_str(), int(on.size()));
}

std::string MeniscusText(int i) {
    return Format(bInterferenceData ? "Ja(%d) = %.4f" : "A0(%d) = %.4f", i, eqTransforms.pfMeniscusSignal[i]);
}

// With fitted radially invariant noise each scan has its own baseline, otherwise all scans share
// fBaseline and the text carries no scan number.
std::string BaselineText(int i) {
    return bFitRINoise && pfRINoise ? Format("Baseline(%d) = %.4f", i, pfRINoise[i]) : Format("Baseline = %.4f", fBaseline);
}

void SetButtonState(CScreenButton* b, bool on) {
    if (b) b->bState = on;
}

// Width in layout units for the widest of texts in the button font, with room for a window whose height
// is up to 1.08 times its width / 1.4 (the font follows the height, the layout unit the width).
float ButtonWidth(std::initializer_list<std::string> texts) {
    TPictureDC dc;
    dc.SelectFont(hButtonFont);
    int widest = 0;
    for (const std::string& text : texts)
        widest = std::max(widest, dc.GetTextExtent(text).cx);
    // A widest text of 95 pixels gives 102.6, rounded up to 103, and 12 units for the border: 115.
    return std::ceil(1.08f * float(widest)) + 12.0f;
}

// Asks an integer setting again until its integer part is at least minimum; Cancel keeps the old value.
void AskInteger(int& value, int minimum, const char* prompt, const char* title) {
    for (;;) {
        float answer = 0.0f;
        if (!AskFloat(answer, float(value), true, prompt, title)) return;
        // Fractions are dropped, so 2.7 is taken as 2. The upper bound keeps the conversion to int
        // defined, and an undefined number fails both comparisons and is asked again.
        if (std::floor(answer) >= minimum && answer < 1e6f) {
            value = int(answer);
            return;
        }
    }
}

// Asks a smoothing distance in percent (0.1 x half-width) until the half-width is at least 0.
void AskHalfWidth(int& halfWidth) {
    for (;;) {
        float answer = 0.0f;
        // The present half-width is offered as its tenth, so confirming the proposal must give the
        // same number back: 17 points are shown as 1.7 and return as 17.
        if (!AskFloat(answer, 0.1f * halfWidth, true, "SG smooth %distance:", "lnc-r2 transformation")) return;
        const float scaled = 10.0f * answer;
        if (scaled >= 0.0f && scaled < 1e6f) {
            halfWidth = int(scaled + 1e-4f); // 2.5 % is 25 points despite the float's representation
            return;
        }
    }
}

void RecomputeAndShow(TFrameWindow* pWindow) {
    ComputeMStarTransform(); // ends in UpdateTransformPlots through the hook
    if (pWindow) pWindow->Invalidate(true);
}

void UpdateHook() {
    UpdateTransformPlots();
    // The report is refilled after each computation because it is kept as finished text and does
    // not follow the distribution by itself.
    if (eqTransforms.bCMSmoothing) ShowCMReport();
}

TFrameWindow* pDisplayWindow = nullptr; // owner of the display's boxes
// Starts the c(M) fit for the display; null until one is set, and both callers test it.
EqCMSmoothingStarter pCMStarter = nullptr;

// The c(M) button switched off: the display rebuilt without c(M) smoothing.
void SwitchCMSmoothingOff() {
    EquilibriumTransforms& t = eqTransforms;
    // With no display open there is nothing to rebuild and only the setting changes.
    if (!bEqTransformActive) {
        t.bCMSmoothing = 0;
        return;
    }
    if (CScreenButton* b = Button(6)) b->bState = false;
    // Closing deletes the buttons, so b must not be used after this. The setting is changed
    // between closing and opening because the layout and the set of buttons depend on it.
    CloseTransformDisplay();
    t.bTransformDataRebuilt = 0;
    t.bCMSmoothing = 0;
    // Keeps OpenTransformDisplay from asking about c(M) smoothing that has just been switched off;
    // it raises the flag again for later openings.
    t.bAskCMSmoothing = 0;
    OpenTransformDisplay(pDisplayWindow);
}

// The plain continuous c(M) model, without any of the c(s) kinds and their variants.
bool PlainCMModel() {
    if (!bModelContinuous) return false;
    for (char flag : {bModelCofS, bModel521, bModelConformationalChange, bModelCofSWithMsTable, bModelCofSff0,
                      bModelCofSff0Discrete, bModelScalingLaw, bModelWormlikeChain, bModelFixedFf0FloatVbar,
                      bModelBimodalFf0Discrete, bModelBimodalFf0, bModelLsgStarDiscrete, bModelHybridCsLsg,
                      bModelCofSDiscrete2, bModelNonidealCofS, bModelCofSDiscrete, bModelInvariantD})
        if (flag) return false;
    return true;
}

} // namespace

std::vector<std::string> vCMReport;

EqCMSmoothingStarter SetEqCMSmoothingStarter(EqCMSmoothingStarter starter) {
    EqCMSmoothingStarter previous = pCMStarter;
    // The former starter is handed back so that a caller can put it in place again.
    pCMStarter = starter;
    return previous;
}

// Integrates the distribution over the whole mass grid and stores the result as text for
// PaintCMReport, with masses scaled from Da to kDa. The five lines match kCMReportRows, for which
// TransformLayout reserves space; a further line needs that constant raised too.
void ShowCMReport() {
    float signal = 0.0f, mean = 0.0f, total = 0.0f, spread = 0.0f, numberMean = 0.0f, zMean = 0.0f;
    IntegrateDistribution(fGridMin, fGridMax, &signal, &mean, &total, &spread, &numberMean, &zMean);
    char text[200];
    vCMReport.clear();
    std::snprintf(text, sizeof text, "rmsd = %.5f", double(fCurrentRmsd));
    vCMReport.push_back(text);
    std::snprintf(text, sizeof text, "total loading signal c(M) = %.3f", double(signal));
    vCMReport.push_back(text);
    std::snprintf(text, sizeof text, "signal average Mw = %.1f kDa", 0.001 * mean);
    vCMReport.push_back(text);
    std::snprintf(text, sizeof text, "std (sqrt(2nd central moment) = %.1f kDa", 0.001 * spread);
    vCMReport.push_back(text);
    std::snprintf(text, sizeof text, "Mz = %.1f kDa", 0.001 * zMean);
    vCMReport.push_back(text);
}

// Makes the buttons for the present number of scans and c(M) mode, both of which fix the indices
// and positions, so a change of either needs a new call. Texts that show results or settings are
// filled in later by UpdateTransformPlots.
void CreateTransformButtons() {
    DeleteTransformButtons();
    const EquilibriumTransforms& t = eqTransforms;
    const int n = t.nScans;
    const bool cm = t.bCMSmoothing != 0;
    const TTransformLayout layout = TransformLayout(n, cm);
    nTransformButtons = 8 + 4 * n + 1;
    ppTransformButtons.assign(size_t(nTransformButtons + 1), nullptr);
    // The list owns the new button; the pointer returned is only for setting it up. Arguments run
    // index, on colour, off colour, top, left, width.
    auto make = [&](int index, TColor on, TColor off, float top, float left, float width) {
        auto* b = new CScreenButton;
        b->iKind = 1;
        b->crOnFace = on;
        b->crOffFace = off;
        b->SetPosition(top, left, top + layout.fRowHeight, left + width);
        ppTransformButtons[size_t(index)] = b;
        return b;
    };
    const TColor pink = MakeColor(255, 200, 200), grey = MakeColor(240, 240, 240), white = MakeColor(255, 255, 255);
    const TColor blue = MakeColor(220, 220, 255), darkerBlue = MakeColor(210, 210, 255);

    // The table above the upper plots: the header row, then one row per scan.
    const float header = layout.Row(0);
    // Widths are measured once with long sample values and the highest scan number, and include
    // the alternative text such as "drag right mouse", so that a later change of text needs no new
    // layout.
    const float wBaseline = ButtonWidth({Format("Baseline(%d) = %.4f", n, -0.9999), "set"});
    const float wMeniscus = ButtonWidth({Format("A0(%d) = %.4f (fix)", n, -0.9999), "drag right mouse"});
    const float wMwAvg = ButtonWidth({Format("Mwavg(%d) = %.1f (kDa)", n, 99999.9)});
    const float wLine = ButtonWidth({Format("linear fit to lnc(r^2)(%d) --> %.1f (kDa)", n, 99999.9)});
    const float xBaseline = kPlotLeft, xMeniscus = xBaseline + wBaseline + kGap, xMwAvg = xMeniscus + wMeniscus + kGap;
    // The noise switch appears only for two or more scans; with one scan slot 5 stays null and
    // ExtrapolateMStar ignores it.
    if (n >= 2) {
        CScreenButton* ri = make(5, MakeColor(255, 250, 200), grey, header, xBaseline, ButtonWidth({"RI off", "RI on "}));
        ri->iKind = 2;
        SetText(ri, "RI off", "RI on ");
        ri->bState = bFitRINoise != 0;
    }
    const float wCM = ButtonWidth({"c(M) off", "c(M) on "});
    // Placed to end one gap before the meniscus column, so it is positioned from its right edge.
    CScreenButton* cmButton = make(6, pink, grey, header, xMeniscus - kGap - wCM, wCM);
    cmButton->iKind = 2;
    SetText(cmButton, "c(M) off", "c(M) on ");
    cmButton->bState = cm;
    if (!cm) SetText(make(1, pink, grey, header, xMeniscus, ButtonWidth({"extrap."})), "extrap.", "extrap.");
    SetText(make(7, pink, grey, header, xMwAvg, ButtonWidth({" hinge point info "})), " hinge point info ",
            " hinge point info ");
    const float wSmoothLnC = ButtonWidth({"SG smooth = 99.9 %(99)"});
    make(2, pink, MakeColor(230, 230, 255), header, kPlotRight - wSmoothLnC, wSmoothLnC);
    for (int i = 1; i <= n; i++) {
        const float row = layout.Row(i);
        make(8 + 2 * n + i, MakeColor(255, 150, 150), MakeColor(150, 199, 255), row, xBaseline, wBaseline);
        make(8 + 3 * n + i, pink, MakeColor(255, 240, 240), row, xMeniscus, wMeniscus);
        make(8 + i, white, white, row, xMwAvg, wMwAvg);
        // No straight-line results with c(M) smoothing: the report is painted in this part of the
        // table.
        if (!cm) make(8 + n + i, white, white, row, kPlotRight - wLine, wLine);
    }

    // The row between the upper and the lower plots: the bottom extrapolation at the right of the M* plot, the
    // Mwapp switches above the Mwapp plot.
    const float middle = layout.fMiddleRow;
    const float wExtrap = ButtonWidth({"extrap.", "drag right mouse in A(r)"});
    if (!cm) SetText(make(4, pink, grey, middle, kLeftPlotRight - wExtrap, wExtrap), "extrap.", "extrap.");
    const float wLast = ButtonWidth({"go to Mwapp(r)", "go to Mwapp(c)"});
    CScreenButton* last = make(8 + 4 * n + 1, blue, darkerBlue, middle, kRightPlotLeft, wLast);
    last->iKind = 2;
    SetText(last, "go to Mwapp(r)", "go to Mwapp(c)");
    // The text names the view a press leads to, not the one shown: plotted against radius the
    // state is on and the button reads "go to Mwapp(c)". The button for the form of Mwapp works
    // the same way.
    last->bState = !t.bMwAppVsSignal;
    const float wForm = ButtonWidth({" toggle to dlnc/dr2", " toggle to (1/2)(1/(c*r))(dc/dr)"});
    CScreenButton* form = make(8, blue, darkerBlue, middle, kRightPlotLeft + wLast + kGap, wForm);
    form->iKind = 2;
    SetText(form, " toggle to dlnc/dr2", " toggle to (1/2)(1/(c*r))(dc/dr)");
    form->bState = !t.bMwAppByDcDr;
    const float wSmoothMw = ButtonWidth({"SG smooth = 99.9 %(box)"});
    make(3, pink, MakeColor(230, 230, 255), middle, kPlotRight - wSmoothMw, wSmoothMw);
}

// Leaves an empty list and a count of 0, with which Button returns null for each index; a repeated
// call does nothing.
void DeleteTransformButtons() {
    for (CScreenButton* b : ppTransformButtons) delete b;
    ppTransformButtons.clear();
    nTransformButtons = 0;
}

void UpdateTransformPlots() {
    // The computation can call back before all four plots exist or after they are gone; nothing is
    // refreshed then.
    if (!pEqSignalPlot || !pMStarPlot || !pLnCPlot || !pMwAppPlot) return;
    BuildPlots();
    SetAxisRanges();
    const EquilibriumTransforms& t = eqTransforms;
    const int n = t.nScans;
    // Button indices depend on the number of scans. If the buttons were made for another number,
    // the texts would land on the wrong ones, so they are left alone.
    if (nTransformButtons != 8 + 4 * n + 1) return;
    char text[200];
    std::snprintf(text, sizeof text, "SG smooth = %.1f %%(%d)", 0.1 * t.nLnCSmoothHalfWidth, t.nLnCSmoothOrder);
    SetText(Button(2), text, text);
    std::snprintf(text, sizeof text, "SG smooth = %.1f %%(box)", 0.1 * t.nMwSmoothHalfWidth);
    SetText(Button(3), text, text);
    for (int i = 1; i <= n; i++) {
        const std::string mw = MassText("Mwavg(%d) = %.1f (kDa)", "Mwavg(%d) = none", i, t.pfMwAvg[i]);
        SetText(Button(8 + i), mw, mw);
        const std::string line = MassText("linear fit to lnc(r^2)(%d) --> %.1f (kDa)",
                                          "linear fit to lnc(r^2)(%d) --> none", i, t.pfLnCFitMw[i]);
        SetText(Button(8 + n + i), line, line);
        SetText(Button(8 + 2 * n + i), BaselineText(i), "set");
        CScreenButton* a0 = Button(8 + 3 * n + i);
        // While a meniscus range is awaited these buttons keep their "drag right mouse" prompt;
        // the signals return with the refresh after the drag.
        if (a0 && !bMeniscusRangePending) {
            const std::string s = MeniscusText(i) + (t.bMeniscusSignalFixed ? " (fix)" : "");
            SetText(a0, s, s);
        }
    }
}

// Opens the display for the loaded scans. The order matters: hooks before any computation, the
// c(M) choice before the layout, data before the ranges and plots, and the computation at the end.
void OpenTransformDisplay(TFrameWindow* pWindow) {
    EquilibriumTransforms& t = eqTransforms;
    // Remembered because the hook that switches c(M) off has no window argument but must reopen
    // the display.
    pDisplayWindow = pWindow;
    SetEqTransformUpdateHook(&UpdateHook);
    SetEqCMMissingDataHook(&SwitchCMSmoothingOff);
    // The question comes only when c(M) is off, asking has not been suppressed and the model is
    // the plain c(M) one. The suppression lasts for one opening, as the flag is raised again
    // below.
    if (!t.bCMSmoothing && t.bAskCMSmoothing && PlainCMModel())
        t.bCMSmoothing = MessageBox(pWindow, "use c(M) smoothing?", "M* transformation", TBoxButtons::YesNo) == kIdYes;
    t.bAskCMSmoothing = 1;
    bEqTransformActive = 1;
    bMStarMode = 1;
    // A copy is needed: during PrepareTransformData the missing-data hook can close and reopen the
    // display without c(M), which clears the flag itself. The copy tells that case, where the
    // display is already up, from a plain failure.
    const char bCMBefore = t.bCMSmoothing;
    if (!PrepareTransformData()) {
        // Without c(M) smoothing there is nothing to show; with it the display was rebuilt without it.
        if (!bCMBefore) {
            bEqTransformActive = 0;
            bMStarMode = 0;
        }
        return;
    }
    InitExtrapolationRanges();
    // Uses the same scan count and mode as CreateTransformButtons, so the plots begin just below
    // the table.
    const int upperTop = TransformLayout(t.nScans, t.bCMSmoothing != 0).nUpperTop;
    NewPlot(pEqSignalPlot, upperTop, 75, 450, 450);
    // Saved before pDataPlot is redirected. SwitchCMSmoothingOff closes the display before
    // reopening it, so that the program's own plot is saved here and not the signal plot.
    pSavedDataPlot = pDataPlot;
    nSavedPanelTop = nDataPanelTop;
    nSavedPanelBottom = nDataPanelBottom;
    pDataPlot = pEqSignalPlot;
    NewPlot(pMStarPlot, 525, 75, 925, 450);
    CreateTransformButtons();
    NewPlot(pLnCPlot, upperTop, 550, 450, 975);
    NewPlot(pMwAppPlot, 525, 550, 925, 975);
    // Comes last because its refresh through the hook needs the four plots and the buttons.
    ComputeMStarTransform();
}

// Takes the display down and restores the data plot and panel limits. Each part is tested or
// harmless when empty, so it can also be called when opening stopped halfway.
void CloseTransformDisplay() {
    for (CWINPlot* p : {pMwAppPlot, pLnCPlot, pMStarPlot})
        if (p) p->ClearCurves();
    delete pMwAppPlot;
    delete pLnCPlot;
    delete pMStarPlot;
    pMwAppPlot = pLnCPlot = pMStarPlot = nullptr;
    if (pEqSignalPlot) {
        // pDataPlot is put back only if it still points at the signal plot, so a plot set by
        // others in the meantime is kept.
        if (pDataPlot == pEqSignalPlot) pDataPlot = pSavedDataPlot;
        nDataPanelTop = nSavedPanelTop;
        nDataPanelBottom = nSavedPanelBottom;
        pEqSignalPlot->ClearCurves();
        delete pEqSignalPlot;
        pEqSignalPlot = nullptr;
        pSavedDataPlot = nullptr;
    }
    // The curves go after the plots that refer to them.
    vCurves.clear();
    vMarkerStore.clear();
    vXMarks.clear();
    vHingeMarks.clear();
    DeleteTransformButtons();
    bEqTransformActive = 0;
    bMStarMode = 0;
    eqTransforms.bTransformDataRebuilt = 0;
    bMeniscusRangePending = bBottomRangePending = 0;
    bRangeCursorShown = 0;
    ShowArrowCursor();
}

// Carries out the press of button index: changes one setting, then recomputes and redraws at the
// end. Branches that rebuild the whole display return early, since b then points at a deleted
// button and the computation has already run.
void ExtrapolateMStar(TFrameWindow* pWindow, int index) {
    EquilibriumTransforms& t = eqTransforms;
    const int n = t.nScans;
    CScreenButton* b = Button(index);
    if (b) b->bPressed = true;
    bool bKeepPressed = false; // a pending range selection keeps its button pressed until the drag
    if (index == 1) {
        AskInteger(t.nMeniscusOrder, 0, "polynomial order (1 or 2):", "M* transformation");
        if (MessageBox(pWindow, "change extrapolation basis?", "M* transformation", TBoxButtons::YesNo) == kIdYes) {
            // The range is not read here. The flag, the prompts and the cursor stay up until
            // ApplyMStarRangeSelection receives the drag with the right mouse button.
            bMeniscusRangePending = 1;
            for (int i = 1; i <= n; i++) SetText(Button(8 + 3 * n + i), "drag right mouse", "drag right mouse");
            bRangeCursorShown = 1;
            bKeepPressed = true;
        } else {
            // Keeping the old range still releases a typed meniscus signal, so the rows lose their
            // "(fix)".
            t.bMeniscusSignalFixed = 0;
            Delay(0.1f);
            for (int i = 1; i <= n; i++) SetButtonState(Button(8 + 3 * n + i), false);
        }
    } else if (index == 2) {
        AskHalfWidth(t.nLnCSmoothHalfWidth);
        AskInteger(t.nLnCSmoothOrder, 1, "SG smooth order (box=1):", "lnc-r2 transformation");
    } else if (index == 3) {
        AskHalfWidth(t.nMwSmoothHalfWidth);
    } else if (index == 4) {
        AskInteger(t.nBottomOrder, 0, "polynomial order (1 or 2):", "M* transformation");
        if (MessageBox(pWindow, "change extrapolation basis (in A(r) plot)?", "M* transformation",
                       TBoxButtons::YesNo) == kIdYes) {
            bBottomRangePending = 1;
            SetText(b, "drag right mouse in A(r)", "drag right mouse in A(r)");
            bRangeCursorShown = 1;
            bKeepPressed = true;
        }
    } else if (index == 5 && b) {
        b->bState = !b->bState;
        bFitRINoise = !bFitRINoise;
        // The c(M) fit depends on the noise setting and has to be run again; bAskCMMassRange is
        // lowered only for this run, because the mass range has not changed.
        if (t.bCMSmoothing && pCMStarter) {
            t.bAskCMMassRange = 0;
            pCMStarter(pWindow);
            t.bAskCMMassRange = 1;
            return; // the display was rebuilt and computed
        }
    } else if (index == 6) {
        // With c(M) on this is the off switch. It deletes and remakes the buttons, hence the
        // return without touching b.
        if (t.bCMSmoothing) {
            SwitchCMSmoothingOff();
            return;
        }
        if (b) b->bState = true;
        if (pCMStarter) {
            pCMStarter(pWindow);
            return;
        }
    } else if (index == 7) {
        ShowHingePointInfo(pWindow);
    } else if (index == 8 && b) {
        b->bState = !b->bState;
        t.bMwAppByDcDr = !t.bMwAppByDcDr;
    } else if (index > 8 + 2 * n && index <= 8 + 3 * n) {
        // Counts back from the button to its scan: with 3 scans, index 16 gives 16 - 8 - 6 = 2.
        const int i = index - 8 - 2 * n;
        float value = 0.0f;
        if (bFitRINoise && pfRINoise) {
            char prompt[64];
            std::snprintf(prompt, sizeof prompt, "new baseline %d signal:", i);
            if (AskFloat(value, pfRINoise[i], true, prompt, "M* transformation"))
                pfRINoise[i] = value;
        } else if (AskFloat(value, fBaseline, true, "new baseline signal:", "M* transformation")) {
            SetSlot(15, value); // fBaseline with its slot
        }
    } else if (index > 8 + 3 * n && index <= 8 + 4 * n) {
        const int i = index - 8 - 3 * n;
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, bInterferenceData ? "new Ja(%d):" : "new A0(%d):", i);
        float value = 0.0f;
        if (AskFloat(value, t.pfMeniscusSignal[size_t(i)], true, prompt, "M* transformation"))
            t.pfMeniscusSignal[size_t(i)] = value;
        // One flag serves all scans, so after this each row shows "(fix)"; button 1 or a new
        // meniscus range clears it.
        t.bMeniscusSignalFixed = 1;
        SetButtonState(b, true);
    } else if (index == 8 + 4 * n + 1 && b) {
        t.bMwAppVsSignal = !t.bMwAppVsSignal;
        b->bState = !b->bState;
    }
    // A button waiting for a drag stays down; ApplyMStarRangeSelection releases it.
    if (b && !bKeepPressed) b->bPressed = false;
    RecomputeAndShow(pWindow);
}

// Takes a drag between two pixel columns in the signal plot as the new extrapolation range. Kind 1
// is the meniscus and kind 4 the bottom, the numbers of their buttons; a kind that is not pending
// changes no range.
void ApplyMStarRangeSelection(TFrameWindow* pWindow, int kind, int x1, int x2) {
    EquilibriumTransforms& t = eqTransforms;
    float r1 = 0.0f, r2 = 0.0f;
    if (pEqSignalPlot && pEqSignalPlot->fXScale != 0.0f && fEqClientWidth > 0.0f) {
        // Pixels become layout units, then the plot's scaling is inverted. In a client 700 pixels
        // wide, pixel 150 is unit 300; with offset -2700 and scale 500 that is radius 6.0.
        const float l1 = x1 * 1.4f * 1000.0f / fEqClientWidth, l2 = x2 * 1.4f * 1000.0f / fEqClientWidth;
        r1 = (l1 - pEqSignalPlot->fXOffset) / pEqSignalPlot->fXScale;
        r2 = (l2 - pEqSignalPlot->fXOffset) / pEqSignalPlot->fXScale;
    }
    // A drag may run from right to left, but the range is stored in ascending order.
    if (r1 > r2) std::swap(r1, r2);
    const int n = t.nScans;
    if (kind == 1 && bMeniscusRangePending) {
        // Lowered before the recomputation, so that UpdateTransformPlots writes the meniscus
        // signals over the prompts again.
        bMeniscusRangePending = 0;
        t.pfMeniscusRange[0] = r1;
        t.pfMeniscusRange[1] = r2;
        t.bMeniscusSignalFixed = 0;
        for (int i = 1; i <= n; i++) SetButtonState(Button(8 + 3 * n + i), false);
        if (CScreenButton* b = Button(1)) b->bPressed = false;
    } else if (kind == 4 && bBottomRangePending) {
        // The refresh does not write this button's text, so it is restored here.
        SetText(Button(4), "extrap.", "extrap.");
        if (CScreenButton* b = Button(4)) b->bPressed = false;
        bBottomRangePending = 0;
        t.pfBottomRange[0] = r1;
        t.pfBottomRange[1] = r2;
    }
    // Both ranges can be pending at once; the cursor returns to the arrow only when neither is.
    if (!bMeniscusRangePending && !bBottomRangePending && bRangeCursorShown) {
        bRangeCursorShown = 0;
        ShowArrowCursor();
    }
    RecomputeAndShow(pWindow);
}

// Goes through the scans one after the other: the loading signal is estimated or typed, the
// smoothing interval is asked, and the hinge radius with its apparent mass is found, marked and
// reported. A cancelled question keeps the estimate or the former interval.
void ShowHingePointInfo(TFrameWindow* pWindow) {
    fHingeInterval = 0.01f;
    vHingeMarks.clear();
    for (int i = 1; i <= eqTransforms.nScans; i++) {
        float c0 = EstimateLoadingSignal(i);
        char text[300];
        std::snprintf(text, sizeof text,
                      "estimated loading signal from meniscus (%.3f) to bottom (%.3f) = %.3f \n\tmanual override?",
                      fMeniscus, fBottom, c0);
        if (MessageBox(pWindow, text, "HINGE POINT INFO", TBoxButtons::YesNo) == kIdYes) {
            float value = 0.0f;
            if (AskFloat(value, c0, true, "new total signal", "HINGE POINT INFO")) c0 = value;
        }
        float value = 0.0f;
        if (AskFloat(value, fHingeInterval, true, "radial interval for smoothing Mapp(r_hinge)", "HINGE POINT INFO"))
            fHingeInterval = value;
        float hinge = 0.0f, first = 0.0f, last = 0.0f;
        const float mw = FindHingePoint(i, c0, fHingeInterval, hinge, first, last);
        std::snprintf(text, sizeof text, "Mwapp(rhinge=%.3f cm) = %.3f kDa", hinge, mw);
        // Only stores the marks; they become visible at the next painting of the display.
        DrawHingeMarks(pWindow, i, c0, mw, hinge);
        MessageBox(pWindow, text, "HINGE POINT INFO");
    }
}

// Adds five lines for one scan: the hinge radius as a vertical in three plots, the loading signal
// as a horizontal in the signal plot and the apparent mass as one in the Mwapp plot.
void DrawHingeMarks(TFrameWindow*, int scan, float c0, float fMwApp, float fHingeRadius) {
    if (!pEqSignalPlot || !pLnCPlot || !pMwAppPlot) return;
    // c0 is a signal above the baseline, while the signal plot and the Mwapp abscissa show the
    // total signal, so the baseline is added back.
    const float level = c0 + EqBaseline(scan);
    // Data to layout units with the plot's own scaling, the inverse of the step in
    // ApplyMStarRangeSelection.
    auto lx = [](const CWINPlot* p, float x) { return x * p->fXScale + p->fXOffset; };
    auto ly = [](const CWINPlot* p, float y) { return y * p->fYScale + p->fYOffset; };
    const float mwX = eqTransforms.bMwAppVsSignal ? level : fHingeRadius;
    auto vertical = [](const CWINPlot* p, float x) { return HingeMark{x, float(p->nTop), x, float(p->nBottom)}; };
    vHingeMarks.push_back(vertical(pEqSignalPlot, lx(pEqSignalPlot, fHingeRadius)));
    vHingeMarks.push_back(vertical(pLnCPlot, lx(pLnCPlot, fHingeRadius * fHingeRadius)));
    vHingeMarks.push_back(vertical(pMwAppPlot, lx(pMwAppPlot, mwX)));
    vHingeMarks.push_back({lx(pEqSignalPlot, fMeniscus), ly(pEqSignalPlot, level), lx(pEqSignalPlot, fBottom),
                           ly(pEqSignalPlot, level)});
    vHingeMarks.push_back({lx(pMwAppPlot, pMwAppPlot->fXMin), ly(pMwAppPlot, fMwApp), lx(pMwAppPlot, pMwAppPlot->fXMax),
                           ly(pMwAppPlot, fMwApp)});
}

void PaintCMReport(TDC& dc) {
    if (!bEqTransformActive || !eqTransforms.bCMSmoothing) return;
    // Must be the layout the buttons were made with, or the report lines would not stand level
    // with the table rows.
    const TTransformLayout layout = TransformLayout(eqTransforms.nScans, true);
    const TFont oldFont = dc.SelectFont(hButtonFont);
    const unsigned oldAlign = dc.SetTextAlign(kAlignLeft | kAlignTop);
    int x = int(kRightPlotLeft);
    // Button 9 is the Mwavg button of scan 1; its right edge ends the last column of the table in
    // this mode.
    if (const CScreenButton* mwAvg = Button(9)) x = std::max(x, mwAvg->nRight + int(2 * kGap)); // right of the table
    for (size_t k = 0; k < vCMReport.size(); k++)
        dc.TextOut(x, int(layout.Row(int(k) + 1)), vCMReport[k]);
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
}

void PaintEquilibriumTransforms(TDC& dc) {
    // The plots' pictures, the buttons and the hinge marks share this 1400 x 1000 space, so the
    // caller's dc has to map it to the window.
    const TRect space{0, 0, 1400, 1000};
    // A plot that is absent, fails to render or has no picture is left out and the others are
    // still drawn.
    for (CWINPlot* p : {pEqSignalPlot, pMStarPlot, pLnCPlot, pMwAppPlot})
        if (p && p->Render() && p->hMetaFile) p->hMetaFile->PlayInto(dc, space);
    for (CScreenButton* b : ppTransformButtons)
        if (b) b->Draw(dc);
    // Drawn after plots and buttons so that the lines lie on top of them; the former pen is put
    // back afterwards.
    if (!vHingeMarks.empty()) {
        const TPen old = dc.SelectPen(TPen(MakeColor(203, 0, 245)));
        for (const HingeMark& m : vHingeMarks) {
            dc.MoveTo(int(m.x1), int(m.y1));
            dc.LineTo(int(m.x2), int(m.y2));
        }
        dc.SelectPen(old);
        vHingeMarks.clear(); // gone at the next repaint
    }
}
