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
#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "fitting/run_state.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"

namespace {

constexpr const char* kCaption = "CALCULATE SW BY SECOND MOMENT";

// Per scan (1-based): plateau, equivalent boundary radius and y = ln(rho / m) from the second moment.
struct TSecondMoment {
    std::vector<double> P, rho, y;
    double c0 = 0;
    bool Valid(int i) const { return std::isfinite(y[i]) && std::isfinite(rho[i]); }
};

// The common steps; false (after the box) without fit limits.
bool ComputeSecondMoment(TXLAWindow* window, TSecondMoment& sm) {
    if (fFitRightLim == 0) {
        PlayInfoSound();
        MessageBox(window, "Set Fitting Limits First", "ERROR");
        return false;
    }
    MessageBox(
        window,
        "subtract all systematic noise from raw data first\n(this will involve integrating the area under "
        "the raw data)\ncheck that plateaus are established (within 0.1cm of right fit limit)",
        kCaption);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double m = fMeniscus, b = fFitRightLim;
    const int n = nScans;
    sm.P.assign(n + 1, nan);
    sm.rho.assign(n + 1, nan);
    sm.y.assign(n + 1, nan);
    std::vector<double> A(n + 1, nan);
    std::vector<int> k0(n + 1, 1);
    auto boundary = [&](int i) {
        const double arg = b * b - 2.0 * A[i] / sm.P[i];
        return arg >= 0 ? std::sqrt(arg) : nan;
    };
    for (int i = 1; i <= n; ++i) {
        const float* r = ppfRadius[i];
        const float* c = ppfSignal[i];
        double sum = 0;
        int count = 0;
        for (int k = 1; k <= pnFitRightIndex[i]; ++k)
            if (r[k] > b - 0.1) {
                sum += c[k];
                ++count;
            }
        if (count > 0) sm.P[i] = sum / count;
        for (int k = 1; k <= pnFitLeftIndex[i] && k <= pnScanPoints[i]; ++k)
            if (r[k] < m) k0[i] = k;
        double a = 0;
        for (int k = k0[i] + 1; k <= pnFitRightIndex[i]; ++k)
            a += 0.5 * (c[k] + c[k - 1]) * 0.5 * (r[k] + r[k - 1]) * (r[k] - r[k - 1]);
        A[i] = a;
        sm.rho[i] = boundary(i);
    }
    double sumC0 = 0;
    int nC0 = 0;
    for (int i = 1; i <= n; ++i) {
        const double v = sm.P[i] * sm.rho[i] * sm.rho[i] / (m * m);
        if (std::isfinite(v)) {
            sumC0 += v;
            ++nC0;
        }
    }
    sm.c0 = nC0 > 0 ? sumC0 / nC0 : nan;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 1; i <= n; ++i)
            if (std::isfinite(sm.P[i])) {
                sm.P[i] = m * m * sm.c0 / (sm.rho[i] * sm.rho[i]);
                sm.rho[i] = boundary(i);
            }
    for (int j = 1; j <= n; ++j) {
        const float* r = ppfRadius[j];
        const float* c = ppfSignal[j];
        double I = 0;
        for (int k = k0[j] + 1; k <= pnFitRightIndex[j]; ++k)
            I += 0.5 * (r[k] + r[k - 1]) * (sm.c0 - 0.5 * (c[k] + c[k - 1])) * (r[k] - r[k - 1]);
        const double arg = 1.0 - 2.0 * I / (sm.c0 * b * b);
        if (std::isfinite(sm.P[j]) && arg > 0) sm.y[j] = -std::log(arg) / 2.0;
        if (ppfFit && ppfFit[j])
            for (int k = 1; k <= pnScanPoints[j]; ++k)
                ppfFit[j][k] = sm.Valid(j) && ppfRadius[j][k] > sm.rho[j] ? float(sm.P[j]) : 0.0f;
    }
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
    if (!ComputeSecondMoment(this, sm)) return;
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
    if (!ComputeSecondMoment(this, sm)) return;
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
