// The extrapolation of a boundary analysis (see boundary_extrapolation.h).
#include "distributions/boundary_extrapolation.h"

#include <cmath>

TBoundaryExtrapolation BoundaryExtrapolation(const float* times, float* const* s, int n, int K,
                                             const float* intercepts, const float* slopes) {
    TBoundaryExtrapolation e;
    if (n < 1 || K < 1) return e;
    e.n = n;
    e.K = K;
    std::vector<float> x(std::size_t(n) + 1);
    // Input arrays are 1-based while x and rows are 0-based, so row k lands at index k - 1; t = 4
    // gives x = 0.5.
    for (int k = 1; k <= n; ++k)
        x[std::size_t(k - 1)] = times[k] > 0 ? 1.0f / std::sqrt(times[k]) : 0.f;
    // The extra last point at x = 0 stands for infinite time, so each line ends at its intercept.
    x[std::size_t(n)] = 0;
    e.x = x;
    for (int k = 1; k <= n; ++k)
        e.rows.emplace_back(&s[k][1], &s[k][1] + K);
    for (int j = 1; j <= K; ++j) {
        std::vector<float> y(std::size_t(n) + 1);
        for (std::size_t k = 0; k <= std::size_t(n); ++k)
            y[k] = slopes[j] * x[k] + intercepts[j];
        e.lines.push_back(y);
    }
    return e;
}

bool BoundaryExtrapolationTable(const TBoundaryExtrapolation& e, std::vector<float>& x,
                                std::vector<std::vector<float>>& columns) {
    if (e.n < 1) return false;
    x.assign(1, 0.f); // 1-based
    x.insert(x.end(), e.x.begin(), e.x.end());
    // Index 0 of each column is padding. With n = 3 and K = 2 there are four columns of five
    // entries; the measured ones, 2 and 3, keep 0 at entry 4 because no row was measured at
    // infinite time.
    columns.assign(std::size_t(2 * e.K), std::vector<float>(std::size_t(e.n) + 2, 0.f));
    for (int j = 0; j < e.K; ++j)
        for (int k = 0; k <= e.n; ++k) {
            columns[std::size_t(j)][std::size_t(k) + 1] = e.lines[std::size_t(j)][std::size_t(k)];
            if (k < e.n)
                columns[std::size_t(e.K + j)][std::size_t(k) + 1] = e.rows[std::size_t(k)][std::size_t(j)];
        }
    return true;
}
