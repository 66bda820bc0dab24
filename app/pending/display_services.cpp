#include "app/pending/display_services.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/pending/analysis_engines.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/nrutil.h"

void LayoutDataPlot() {
    vPendingEngineCalls.emplace_back("LayoutDataPlot");
}
void LayoutResidualsPlot() {
    vPendingEngineCalls.emplace_back("LayoutResidualsPlot");
}
void UpdateHistogramPlot(int bRescale) {
    vPendingEngineCalls.push_back("UpdateHistogramPlot(" + std::to_string(bRescale) + ")");
}
void CopyResidualsBitmap(TXLAWindow*) {
    vPendingEngineCalls.emplace_back("CopyResidualsBitmap");
}

int ComputeResidualHistogram(float** ppfCentres, float** ppfLeft, float** ppfRight, float** ppfCounts,
                             float** ppfNormal, float* pfPercentage) {
    vPendingEngineCalls.emplace_back("ComputeResidualHistogram");
    if (bDlsData || nScans < 1 || !pnScanPoints || !ppfResiduals) return 0;
    auto First = [](int s) { return pnFitLeftIndex && pnFitLeftIndex[s] > 0 ? pnFitLeftIndex[s] : 1; };
    auto Last = [](int s) {
        return pnFitRightIndex && pnFitRightIndex[s] > 0 ? pnFitRightIndex[s] : pnScanPoints[s];
    };
    double sum = 0.0;
    long total = 0;
    for (int s = 1; s <= nScans; ++s)
        for (int k = First(s); k <= Last(s); ++k, ++total)
            sum += double(ppfResiduals[s][k]) * ppfResiduals[s][k];
    const double sigma = total > 0 ? std::sqrt(sum / double(total)) : 0.0;
    if (sigma <= 0.0) return 0;

    auto Hand = [](float** out, std::vector<float>& v) {
        if (!out) return;
        const int n = int(v.size()) - 1;
        *out = vector(1, n);
        for (int j = 1; j <= n; ++j)
            (*out)[j] = v[size_t(j)];
    };
    double d = bAbsorbanceData ? 100.0 : 1000.0;
    int n = 2 * int(std::floor(double(total) / (2.0 * d))) + 1;
    while (n < 10) {
        d /= 2.0;
        n = 2 * int(std::floor(double(total) / (2.0 * d))) + 1;
        if (d < 1.0) {
            std::vector<float> zero(2, 0.f);
            for (float** out : {ppfCentres, ppfLeft, ppfRight, ppfCounts, ppfNormal})
                Hand(out, zero);
            if (pfPercentage) *pfPercentage = 0.f;
            return 1;
        }
    }
    const double w = 10.0 * sigma / (n - 1);
    std::vector<float> centre(size_t(n) + 1), left(size_t(n) + 1), right(size_t(n) + 1), count(size_t(n) + 1),
        normal(size_t(n) + 1);
    for (int j = 1; j <= n; ++j) {
        centre[size_t(j)] = float(-5.0 * sigma + (j - 1) * w);
        left[size_t(j)] = float(centre[size_t(j)] - w / 2.0);
        right[size_t(j)] = float(left[size_t(j)] + w);
    }
    for (int s = 1; s <= nScans; ++s)
        for (int k = First(s); k <= Last(s); ++k) {
            const float r = ppfResiduals[s][k];
            int bin = n;
            if (r <= left[1])
                bin = 1;
            else
                for (int j = 1; j <= n; ++j)
                    if (right[size_t(j)] >= r) {
                        bin = j;
                        break;
                    }
            count[size_t(bin)] += 1.f;
        }
    double cg = 0.0, gg = 0.0;
    for (int j = 1; j <= n; ++j) {
        const double g = std::exp(-double(centre[size_t(j)]) * centre[size_t(j)] / (2.0 * sigma * sigma));
        normal[size_t(j)] = float(g);
        cg += count[size_t(j)] * g;
        gg += g * g;
    }
    double misfit = 0.0, scaledSquares = 0.0;
    for (int j = 1; j <= n; ++j) {
        normal[size_t(j)] = float(normal[size_t(j)] * cg / gg);
        misfit += std::pow(double(normal[size_t(j)]) - count[size_t(j)], 2);
        scaledSquares += double(normal[size_t(j)]) * normal[size_t(j)];
    }
    if (pfPercentage) *pfPercentage = scaledSquares > 0.0 ? float(100.0 * misfit / scaledSquares) : 0.f;
    Hand(ppfCentres, centre);
    Hand(ppfLeft, left);
    Hand(ppfRight, right);
    Hand(ppfCounts, count);
    Hand(ppfNormal, normal);
    return n;
}

void CopyAreaFractionTable(TXLAWindow*, bool bScanGroups) {
    vPendingEngineCalls.push_back(std::string("CopyAreaFractionTable(") + (bScanGroups ? "1" : "0") + ")");
}
void CopyTwoDimensionalDistribution(TXLAWindow*) {
    vPendingEngineCalls.emplace_back("CopyTwoDimensionalDistribution");
}
