/*
 * Integrates each scan from the meniscus to the right fit limit, turns the area into an equivalent
 * boundary radius and averages the plateaus into one loading concentration. That value couples the
 * scans: all first estimates must exist before it is formed, and it must exist before plateaus are
 * refined and logarithms taken. NaN marks a scan that drops out.
 */
#include "data/second_moment.h"

#include <cmath>
#include <limits>

#include "data/cell_limits.h"
#include "data/scan_set.h"

bool TSecondMoment::Valid(int i) const {
    return std::isfinite(y[i]) && std::isfinite(rho[i]);
}

TSecondMomentStatus ComputeSecondMoment(TSecondMoment& sm) {
    if (fFitRightLim == 0) return TSecondMomentStatus::kNoFitLimits;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double m = fMeniscus, b = fFitRightLim;
    const int n = nScans;
    sm.P.assign(n + 1, nan);
    sm.rho.assign(n + 1, nan);
    sm.y.assign(n + 1, nan);
    std::vector<double> A(n + 1, nan);
    std::vector<int> k0(n + 1, 1);
    auto boundary = [&](int i) {
        // Solves A = P (b^2 - rho^2) / 2 for rho: b = 7, A = 5 and P = 1 give sqrt(39) = 6.245. A
        // NaN plateau fails the comparison and stays NaN.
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
                // Radial dilution: with c0 = 1, m = 6 and rho = 6.5 the plateau is 0.852. The new
                // plateau shifts the radius, hence the second pass.
                sm.P[i] = m * m * sm.c0 / (sm.rho[i] * sm.rho[i]);
                sm.rho[i] = boundary(i);
            }
    for (int j = 1; j <= n; ++j) {
        const float* r = ppfRadius[j];
        const float* c = ppfSignal[j];
        double I = 0;
        for (int k = k0[j] + 1; k <= pnFitRightIndex[j]; ++k)
            I += 0.5 * (r[k] + r[k - 1]) * (sm.c0 - 0.5 * (c[k] + c[k - 1])) * (r[k] - r[k - 1]);
        // With a diluted plateau this equals (m / rho)^2, so half its negative logarithm is ln(rho
        // / m).
        const double arg = 1.0 - 2.0 * I / (sm.c0 * b * b);
        if (std::isfinite(sm.P[j]) && arg > 0) sm.y[j] = -std::log(arg) / 2.0;
        if (ppfFit && ppfFit[j])
            for (int k = 1; k <= pnScanPoints[j]; ++k)
                ppfFit[j][k] = sm.Valid(j) && ppfRadius[j][k] > sm.rho[j] ? float(sm.P[j]) : 0.0f;
    }
    return TSecondMomentStatus::kDone;
}
