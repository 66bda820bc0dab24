// Calculator / weight-average s by the second moment of the boundary, with radial dilution of the plateau:
// integrated from time 0 (462) or differentially between successive scans (545). Both write the equivalent
// boundary of each scan as a step function into the fit values and put a table of s against time on the
// clipboard. A scan without plateau points, or whose boundary or logarithm cannot be computed, is left out of
// the averages and the table.
#include <cmath>
#include <limits>
#include <vector>

#include "app/calculator_text.h"
#include "display/commands/paint.h"
#include "app/clipboard_tables.h"
#include "app/txla_window.h"
#include "data/scan_set.h"
#include "data/second_moment.h"
#include "fitting/run_state.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kCaption = "CALCULATE SW BY SECOND MOMENT";

// The common steps; false (after the box) without fit limits.
bool SecondMomentOrBox(TXLAWindow* window, TSecondMoment& sm) {
    const TSecondMomentStatus status = ComputeSecondMoment(sm);
    if (status == TSecondMomentStatus::kNoFitLimits) {
        PlayInfoSound();
        MessageBox(window, "Set Fitting Limits First", "ERROR");
        return false;
    }
    MessageBox(
        window,
        "subtract all systematic noise from raw data first\n(this will involve integrating the area under "
        "the raw data)\ncheck that plateaus are established (within 0.1cm of right fit limit)",
        kCaption);
    return true;
}

void Finish(TXLAWindow* window, const std::vector<float>& times, const std::vector<float>& s,
            const std::string& text) {
    const int rows = static_cast<int>(times.size()) - 1;
    float* columns[2] = {nullptr, const_cast<float*>(s.data())};
    CopyColumnsToClipboard(window, times.data(), columns, 1, rows, 1, nullptr);
    MessageBox(window, text + "\n(table sw vs time is stored in clipboard)", kCaption);
    bFitAvailable = 1;
    Repaint(window);
}

} // namespace

// Calculator / calculate weight-average s by second moment integration
void TXLAWindow::CmCalcSwSecondMoment() {
    if (nScans <= 0) return;
    TSecondMoment sm;
    if (!SecondMomentOrBox(this, sm)) return;
    std::vector<float> times(1), s(1);
    double sumS = 0, sumE = 0;
    for (int k = 1; k <= nScans; ++k) {
        const int j = pnScanOrder[k];
        const double w2t = pScanHeaders[j].dOmega2t;
        const double sj = sm.y[j] / w2t;
        const double e = (1.0 - std::exp(-2.0 * w2t * sj)) * sm.c0 / (2.0 * w2t * sj);
        if (!sm.Valid(j) || !std::isfinite(sj) || !std::isfinite(e)) continue;
        times.push_back(float(pScanHeaders[j].dTime));
        s.push_back(float(sj * 1e13));
        sumS += sj * 1e13;
        sumE += e;
    }
    const int n = static_cast<int>(times.size()) - 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Finish(this, times, s,
           FormatResult(
               "sw = %.4f S\nsw was averaged over scans, each integrated from 0 to t\naverage effective "
               "concentration is %f\ncalculated loading concentration is %f",
               {n > 0 ? sumS / n : nan, n > 0 ? sumE / n : nan, sm.c0}));
}

// Calculator / calculate weight-average s by differential second moment integration
void TXLAWindow::CmCalcSwDifferentialSecondMoment() {
    if (nScans <= 0) return;
    TSecondMoment sm;
    if (!SecondMomentOrBox(this, sm)) return;
    std::vector<double> x(nScans + 1);
    double sumP = 0;
    int nP = 0;
    for (int j = 1; j <= nScans; ++j) {
        const double w = pScanHeaders[j].fRotorSpeed * 0.10471975511965977;
        x[j] = sm.y[j] / (w * w) * 1e13;
        if (sm.Valid(j) && std::isfinite(sm.P[j])) {
            sumP += sm.P[j];
            ++nP;
        }
    }
    // successive usable scans in time order
    std::vector<int> order;
    for (int k = 1; k <= nScans; ++k) {
        const int j = pnScanOrder[k];
        if (sm.Valid(j) && std::isfinite(x[j])) order.push_back(j);
    }
    std::vector<float> times(1), s(1);
    double sumS = 0;
    for (std::size_t k = 0; k + 1 < order.size(); ++k) {
        const int a = order[k], a2 = order[k + 1];
        const double dt = pScanHeaders[a2].dTime - pScanHeaders[a].dTime;
        const double sa = (x[a2] - x[a]) / dt;
        if (!std::isfinite(sa)) continue;
        times.push_back(float(pScanHeaders[a].dTime));
        s.push_back(float(sa));
        sumS += sa;
    }
    const int n = static_cast<int>(times.size()) - 1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Finish(this, times, s,
           FormatResult("sw = %.4f S\nsw was averaged over scans, each determined by differential second "
                        "moment\naverage plateau concentration is %f\ncalculated loading concentration is %f",
                        {n > 0 ? sumS / n : nan, nP > 0 ? sumP / nP : nan, sm.c0}));
}
