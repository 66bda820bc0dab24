/*
 * Makes two passes over the fitted points of the scans, one for the rmsd that sets the bin width
 * and one that counts. The 1-based work vectors stay local until the end, where Hand copies the
 * requested ones into new arrays, so a return of 0 leaves the caller's pointers untouched. The
 * normal curve is scaled to the finished counts, and its misfit is derived from that.
 */
#include "display/residual_histogram.h"

#include <cmath>
#include <vector>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/nrutil.h"

int ComputeResidualHistogram(float** ppfCentres, float** ppfLeft, float** ppfRight, float** ppfCounts,
                             float** ppfNormal, float* pfPercentage) {
    if (bDlsData || nScans < 1 || !pnScanPoints || !ppfResiduals) return 0;
    double sum = 0.0;
    long total = 0;
    for (int s = 1; s <= nScans; ++s) {
        int first = 0, last = 0;
        ScanFitRange(s, first, last);
        for (int k = first; k <= last; ++k, ++total)
            sum += double(ppfResiduals[s][k]) * ppfResiduals[s][k];
    }
    // This is the root mean square about zero, not about the mean. A value of 0 covers both no
    // points and an exact fit, and would make the bins zero wide.
    const double sigma = total > 0 ? std::sqrt(sum / double(total)) : 0.0;
    if (sigma <= 0.0) return 0;

    auto Hand = [](float** out, const std::vector<float>& v) {
        if (!out) return;
        const int n = int(v.size()) - 1;
        *out = vector(1, n);
        for (int j = 1; j <= n; ++j)
            (*out)[j] = v[size_t(j)];
    };
    double d = bAbsorbanceData ? 100.0 : 1000.0;
    int n = 2 * int(std::floor(double(total) / (2.0 * d))) + 1;
    // Halving d adds bins until there are enough: 3000 residuals give 3 bins at d = 1000, 7 at 500
    // and 13 at 250. Starting from 1000, fewer than 20 residuals bring d below 1 and take the
    // one-bin exit.
    while (n < 10) {
        d /= 2.0;
        n = 2 * int(std::floor(double(total) / (2.0 * d))) + 1;
        if (d < 1.0) {
            const std::vector<float> zero(2, 0.f);
            for (float** out : {ppfCentres, ppfLeft, ppfRight, ppfCounts, ppfNormal})
                Hand(out, zero);
            if (pfPercentage) *pfPercentage = 0.f;
            return 1;
        }
    }
    const double w = 10.0 * sigma / (n - 1);
    const size_t size = size_t(n) + 1;
    std::vector<float> centre(size), left(size), right(size), count(size), normal(size);
    for (size_t j = 1; j <= size_t(n); ++j) {
        centre[j] = float(-5.0 * sigma + double(j - 1) * w);
        left[j] = float(centre[j] - w / 2.0);
        right[j] = float(left[j] + w);
    }
    // A residual's bin is the first whose right edge is at or above it (the last one beyond them all): found
    // from the bin width, then settled against the stored edges.
    const auto Bin = [&](float r) {
        if (!(r > left[1])) return 1; // and NaN, which compares with no edge
        const double position = (double(r) - double(left[1])) / w;
        // The comparison comes before the cast, as a position far beyond the last bin may not fit
        // an int.
        int bin = position < double(n) ? int(position) + 1 : n;
        while (bin > 1 && r <= right[size_t(bin) - 1])
            --bin;
        while (bin < n && r > right[size_t(bin)])
            ++bin;
        return bin;
    };
    for (int s = 1; s <= nScans; ++s) {
        int first = 0, last = 0;
        ScanFitRange(s, first, last);
        for (int k = first; k <= last; ++k)
            count[size_t(Bin(ppfResiduals[s][k]))] += 1.f;
    }
    double cg = 0.0, gg = 0.0;
    for (size_t j = 1; j <= size_t(n); ++j) {
        const double g = std::exp(-double(centre[j]) * centre[j] / (2.0 * sigma * sigma));
        normal[j] = float(g);
        cg += count[j] * g;
        gg += g * g;
    }
    double misfit = 0.0, scaledSquares = 0.0;
    for (size_t j = 1; j <= size_t(n); ++j) {
        // cg / gg is the height that minimises the squared differences between counts and curve.
        // gg stays above 0 because the middle bin, centred at 0, adds about 1.
        normal[j] = float(normal[j] * cg / gg);
        misfit += std::pow(double(normal[j]) - count[j], 2);
        scaledSquares += double(normal[j]) * normal[j];
    }
    if (pfPercentage) *pfPercentage = scaledSquares > 0.0 ? float(100.0 * misfit / scaledSquares) : 0.f;
    Hand(ppfCentres, centre);
    Hand(ppfLeft, left);
    Hand(ppfRight, right);
    Hand(ppfCounts, count);
    Hand(ppfNormal, normal);
    return n;
}
