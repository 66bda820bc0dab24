// The copy commands of the equilibrium transform display: the curves of one data set (scan) at a time go to
// the clipboard as text tables, each followed by a box that waits until the table has been pasted.
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/clipboard_tables.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"

namespace {

// The data set to copy: 1 with one scan, else the integer part of the answer; 0 when there is none to copy.
int ChooseDataSet(const char* pszCaption) {
    // The transform arrays are indexed by data set number, so their scan count has to equal the
    // loaded one before i may index them.
    const EquilibriumTransforms& t = eqTransforms;
    if (nScans < 1 || !(bEqTransformActive || bMStarMode) || t.nScans != nScans) return 0;
    int i = 1;
    if (nScans >= 2) {
        float answer = 1.0f;
        if (AskFloat(answer, 1.0f, true, "which data set?", pszCaption)) {
            // A NaN answer fails both comparisons and is refused through the negation, and the
            // range test comes before the cast so that the cast stays in range. With 3 scans, 3.9
            // selects data set 3 and 4.0 is refused.
            if (!(answer >= 1.0f && answer < float(nScans) + 1.0f)) return 0;
            i = int(std::floor(answer));
        }
    }
    // With a single scan no question is asked, so this is the check that the chosen set has work
    // points at all.
    if (i < 1 || i > t.nScans || t.pnWorkPoints[size_t(i)] < 1) return 0;
    return i;
}

// Copies x[first..last] against y[first..last] (both 1-based working arrays) and shows the message; an empty
// or inverted range, or one outside the arrays, copies nothing and says so. False when nothing was copied.
bool CopyTable(TXLAWindow* pWindow, const std::vector<float>& x, const std::vector<float>& y, int first, int last,
               int nDataSet, const char* pszMessage, const char* pszCaption) {
    // Slot 0 of the working arrays is not a point, so the last usable index is one below the
    // shorter length. Two empty arrays give -1, and no range passes the test that follows.
    const int size = int(std::min(x.size(), y.size())) - 1;
    if (first < 1 || last < first || last > size) {
        char text[100];
        std::snprintf(text, sizeof text, "no points to copy for data set %d", nDataSet);
        MessageBox(pWindow, text, pszCaption);
        return false;
    }
    // The y column sits in slot 1 and slot 0 stays null, the same counting from 1 as in the
    // arrays.
    const float* columns[2] = {nullptr, y.data()};
    CopyColumnsToClipboard(pWindow, x.data(), columns, first, last, 1, nullptr);
    // The box has to come after the copy and hold the command, because the next table would
    // replace this one on the clipboard.
    MessageBox(pWindow, pszMessage, pszCaption);
    return true;
}

} // namespace

// Offers two tables in turn: the transform inside the fit limits, then either the c(M)-based curve
// or the extrapolation. If the first has no points the second is not attempted.
void TXLAWindow::CmCopyMStarData() {
    const char* caption = "COPY M* DATA";
    const int i = ChooseDataSet(caption);
    if (i == 0) return;
    const EquilibriumTransforms& t = eqTransforms;
    const size_t s = size_t(i);
    // The last fit point itself is left out: fit points 10 and 50 copy rows 10 to 49.
    if (!CopyTable(this, t.ppfWorkRadius[s], t.ppfMStar[s], t.pnFirstFitPoint[s], t.pnLastFitPoint[s] - 1, i,
                   "r vs M*(r) is in clipboard - paste before continuing", caption))
        return;
    // The c(M)-based curve covers the points strictly between meniscus and bottom, so points 5 and
    // 80 copy rows 6 to 79. The extrapolation has its own x values and a fixed number of points
    // instead.
    if (t.bCMSmoothing)
        CopyTable(this, t.ppfWorkRadius[s], t.ppfMStarCM[s], t.pnMeniscusPoint[s] + 1, t.pnBottomPoint[s] - 1, i,
                  "r vs fit of M*(r) [c(M)-based] is in clipboard - paste before continuing", caption);
    else
        CopyTable(this, t.ppfBottomCurveX[s], t.ppfBottomCurveY[s], 1, kEqCurvePoints, i,
                  "extrapolation of r vs M*(r) is in clipboard - paste before continuing", caption);
}

void TXLAWindow::CmCopyLnCData() {
    const char* caption = "COPY LNC DATA";
    const int i = ChooseDataSet(caption);
    if (i == 0) return;
    const EquilibriumTransforms& t = eqTransforms;
    const size_t s = size_t(i);
    const int w = t.nLnCSmoothHalfWidth;
    if (!CopyTable(this, t.ppfRSquared[s], t.ppfLnC[s], t.pnFirstFitPoint[s], t.pnLastFitPoint[s] - 1, i,
                   "r^2 vs ln(c) is in clipboard - paste before continuing", caption))
        return;
    // The c(M)-based curve stands in for both the smoothed and the straight-line table, hence the
    // return.
    if (t.bCMSmoothing) {
        CopyTable(this, t.ppfRSquared[s], t.ppfLnCCM[s], t.pnMeniscusPoint[s] + 1, t.pnBottomPoint[s] - 1, i,
                  "r^2 vs fit of ln(c) [c(M)-based] is in clipboard - paste before continuing", caption);
        return;
    }
    // Smoothing with half width w has no full window near the ends, so w more points are dropped
    // on each side. Fit points 10 and 50 with w = 3 copy rows 13 to 46.
    CopyTable(this, t.ppfRSquared[s], t.ppfLnCSmoothed[s], t.pnFirstFitPoint[s] + w, t.pnLastFitPoint[s] - w - 1,
              i, "r^2 vs smoothed ln(c) is in clipboard - paste before continuing", caption);
    CopyTable(this, t.ppfRSquared[s], t.ppfLnCFitLine[s], t.pnFirstFitPoint[s], t.pnLastFitPoint[s] - 1, i,
              "r^2 vs linear fit of ln(c) is in clipboard - paste before continuing", caption);
}

void TXLAWindow::CmCopyMavgData() {
    const char* caption = "COPY MW DATA";
    const int i = ChooseDataSet(caption);
    if (i == 0) return;
    const EquilibriumTransforms& t = eqTransforms;
    const size_t s = size_t(i);
    // Both half widths are taken off at each end. With 3 and 2, fit points 10 and 50 leave rows 15
    // to 44; widths too large for the fit range invert it, and CopyTable then reports that there
    // is nothing to copy.
    const int w = t.nLnCSmoothHalfWidth + t.nMwSmoothHalfWidth;
    const std::vector<float>& mw = t.bMwAppByDcDr ? t.ppfMwAppDcDr[s] : t.ppfMwAppLnC[s];
    const int first = t.pnFirstFitPoint[s] + w, last = t.pnLastFitPoint[s] - w - 1;
    if (t.bMwAppVsSignal) {
        // This is a copy, so that subtracting the baseline changes the clipboard table and not the
        // signal the transforms work with.
        std::vector<float> signal = t.ppfWorkSignal[s];
        if (MessageBox(this, "for c vs Mapp(c), subtract baseline?", caption, TBoxButtons::YesNo) == kIdYes) {
            const float b = EqBaseline(i);
            for (size_t k = 1; k < signal.size(); k++) signal[k] -= b;
        }
        if (!CopyTable(this, signal, mw, first, last, i, "c vs Mapp(c) is in clipboard - paste before continuing",
                       caption))
            return;
        // The same signal vector serves as x here, so the baseline choice made above applies to
        // both tables.
        if (t.bCMSmoothing)
            CopyTable(this, signal, t.ppfMwAppCM[s], t.pnMeniscusPoint[s] + 1, t.pnBottomPoint[s] - 1, i,
                      "c vs fit of Mapp(c) [c(M)-based] is in clipboard - paste before continuing", caption);
        return;
    }
    if (!CopyTable(this, t.ppfWorkRadius[s], mw, first, last, i,
                   "r vs Mapp(r) is in clipboard - paste before continuing", caption))
        return;
    if (t.bCMSmoothing)
        CopyTable(this, t.ppfWorkRadius[s], t.ppfMwAppCM[s], t.pnMeniscusPoint[s] + 1, t.pnBottomPoint[s] - 1, i,
                  "r vs fit of Mapp(r) [c(M)-based] is in clipboard - paste before continuing", caption);
}
