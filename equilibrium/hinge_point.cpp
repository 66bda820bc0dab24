// The hinge point: the radius where the locally averaged signal first exceeds the loading signal that mass
// conservation gives, and the apparent molar mass averaged there.
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "equilibrium/polyfit.h"
#include "numerics/error_box.h"

// Integrates the signal above baseline times r dr from meniscus to bottom by trapezoids and
// divides by the integral of r dr. The loading signal that spreads the same amount evenly over the
// cell is the result.
float EstimateLoadingSignal(int i) {
    const EquilibriumTransforms& t = eqTransforms;
    if (i < 1 || i > t.nScans) return 0.0f;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& s = t.ppfIntegrandSignal[i];
    const double b = EqBaseline(i);
    int k = 1;
    while (k < n && !(r[k + 1] > fMeniscus)) k++;
    double sum = 0.0;
    for (; k < n; k++) {
        sum += ((s[k] + s[k + 1]) / 2.0 - b) * (r[k] + r[k + 1]) / 2.0 * (r[k + 1] - r[k]);
        if (r[k] > fFitRightLim) break;
    }
    // The part beyond the right fit limit from the polynomial through the bottom range.
    int first = 0, count = 0;
    // Stopping at the first radius past the range relies on the working radii ascending, which
    // also makes the chosen points one contiguous run starting at first.
    for (int p = 1; p <= n; p++) {
        if (r[p] > t.pfBottomRange[1]) break;
        if (r[p] >= t.pfBottomRange[0]) {
            if (count == 0) first = p;
            count++;
        }
    }
    // A polynomial of order 2 needs at least 3 points, so count must exceed the order; an empty
    // range is refused here too.
    if (t.nMeniscusOrder >= count) {
        ShowError("Error: extrapolation order higher than number of data points", 0);
        return 0.0f;
    }
    std::vector<double> x(count + 1), y(count + 1);
    for (int p = 1; p <= count; p++) {
        x[p] = r[first + p - 1];
        y[p] = s[first + p - 1];
    }
    std::vector<float> gx(kEqCurvePoints + 1, 0.0f), gy(kEqCurvePoints + 1, 0.0f);
    for (int j = 1; j <= kEqCurvePoints; j++)
        gx[j] = fFitRightLim + (j - 1) * (fBottom - fFitRightLim) / (kEqCurvePoints - 1);
    polyfit(t.nMeniscusOrder, x.data(), y.data(), count, gx.data(), gy.data(), kEqCurvePoints);
    for (int j = 1; j < kEqCurvePoints; j++)
        sum += ((gy[j] + gy[j + 1]) / 2.0 - b) * (gx[j] + gx[j + 1]) / 2.0 * (gx[j + 1] - gx[j]);
    // Integral of r dr over the cell: for 6.0 and 7.2 cm it is (51.84 - 36) / 2 = 7.92.
    const double area = (static_cast<double>(fBottom) * fBottom - static_cast<double>(fMeniscus) * fMeniscus) / 2.0;
    return area > 0.0 ? static_cast<float>(sum / area) : 0.0f;
}

// Slides a window along the points and stops at the first whose mean signal above baseline exceeds
// c0. So c0 must itself be baseline-free, as EstimateLoadingSignal returns it.
float FindHingePoint(int i, float c0, float w, float& fHingeRadius, float& fFirstRadius, float& fLastRadius) {
    const EquilibriumTransforms& t = eqTransforms;
    if (i < 1 || i > t.nScans) return 0.0f;
    const int n = t.pnWorkPoints[i];
    const std::vector<float>& r = t.ppfWorkRadius[i];
    const std::vector<float>& s = t.ppfIntegrandSignal[i];
    const std::vector<float>& mw = t.bMwAppByDcDr ? t.ppfMwAppDcDr[i] : t.ppfMwAppLnC[i];
    const double b = EqBaseline(i);
    for (int p = 1; p < n; p++) {
        // The window holds at least two points and grows until it spans w or meets the last point.
        // With points 0.01 cm apart and w = 0.025 it ends at a = 3, four points.
        int a = 1;
        while (r[p] + w > r[p + a] && p + a < n) a++;
        double mean = 0.0;
        for (int k = p; k <= p + a; k++) mean += s[k];
        mean = mean / (a + 1) - b;
        if (mean <= c0) continue;
        double radius = 0.0, mass = 0.0;
        for (int k = p; k <= p + a; k++) {
            radius += r[k];
            mass += mw[k];
        }
        fHingeRadius = static_cast<float>(radius / (a + 1));
        fFirstRadius = r[p];
        fLastRadius = r[p + a];
        return static_cast<float>(mass / (a + 1));
    }
    return 0.0f;
}
