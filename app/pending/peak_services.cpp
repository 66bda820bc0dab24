// Stand-ins; see peak_services.h.
#include "app/pending/peak_services.h"

#include "distributions/distribution_state.h"

namespace {

// Trapezoidal area and first moment of c over the grid indices a..b.
void Integrate(int a, int b, double& area, double& moment) {
    const float* s = pDistribution[0];
    const float* c = pDistribution[1];
    area = moment = 0.0;
    for (int j = a; j < b; ++j) {
        const double h = double(s[j + 1]) - s[j];
        area += 0.5 * h * (double(c[j]) + c[j + 1]);
        moment += 0.5 * h * (double(c[j]) * s[j] + double(c[j + 1]) * s[j + 1]);
    }
}

} // namespace

void FindPeakRange(int k, float& sLeft, float& sRight, float& sw, int& iLeft, int& iRight, float& fraction,
                   float& signal, float level) {
    const int N = nDistributionPoints;
    const float* s = pDistribution[0];
    const float* c = pDistribution[1];
    sLeft = sRight = sw = signal = fraction = 0.0f;
    iLeft = iRight = 0;
    if (N < 1 || !s || !c || k < 1 || k > N) return;
    sLeft = sRight = sw = s[k];
    if (k < 3 || k > N - 2 || !(c[k] > c[k - 1] && c[k] > c[k + 1])) return;
    const float v = c[k];
    int n = 0, m = 0;
    if (v != 0.0f) {
        for (;;) {
            if (k - n == 1) break;
            if (!(c[k - n - 1] > level * v || c[k - n - 1] < c[k - n])) break;
            if (c[k - n] / v < 0.01f) break;
            if (n > 1 && c[k - n] > c[k - n + 1]) {
                --n;
                break;
            }
            ++n;
        }
        for (;;) {
            if (!(c[k + m + 1] > level * v || c[k + m + 1] < c[k + m])) break;
            if (c[k + m] / v < 0.01f) break;
            if (k + m + 1 == N) {
                ++m;
                break;
            }
            if (m > 1 && c[k + m] > c[k + m - 1]) {
                --m;
                break;
            }
            ++m;
        }
    }
    iLeft = k - n;
    iRight = k + m;
    sLeft = s[iLeft];
    sRight = s[iRight];
    double area = 0.0, moment = 0.0, whole = 0.0, wholeMoment = 0.0;
    Integrate(iLeft, iRight, area, moment);
    Integrate(1, N, whole, wholeMoment);
    signal = float(area);
    if (area > 0.0) sw = float(moment / area);
    fraction = whole > 0.0 ? float(area / whole) : 0.0f;
}

double MofSFromTable(double, double) {
    return 1.0;
}
