/*
 * Plans which scans each fit of the time-dependent analysis covers, and writes the finished M and
 * s values against time as two curves. The functions here neither read nor set the three state
 * variables.
 */
#include "fitting/time_dependent_fit.h"

#include <algorithm>

#include "data/scan_set.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"

char bTimeDependentFit = 0;
int nTimeFitFirstScan = 0;
int nTimeFitLastScan = 0;

std::vector<TTimeDependentSet> TimeDependentSets(bool bMovingSets, int nScans, int nScansPerSet,
                                                 const std::function<double(int position)>& elapsed) {
    std::vector<TTimeDependentSet> sets;
    if (!bMovingSets) {
        for (int i = 2; i <= nScans; ++i)
            sets.push_back({1, i, i - 1, 0, elapsed(i)});
        return sets;
    }
    // With 5 scans and W = 3 the sets are 1..2, 1..3, 1..4 and 2..5 for elements 1 to 4, so a
    // moving set spans W + 1 scans. When W reaches nScans, no set moves.
    const int W = std::max(nScansPerSet, 1);
    for (int i = 2; i <= std::min(W, nScans); ++i)
        sets.push_back({1, i, i - 1, 0, (elapsed(1) + elapsed(i)) / 2});
    for (int k = 1; k <= nScans - W; ++k)
        sets.push_back({k, k + W, k + W - 1, k, (elapsed(k) + elapsed(k + W)) / 2});
    return sets;
}

void WriteTimeDependentFiles(bool bIncreasingSets, const float* times, const float* m, const float* s, int n) {
    const bool increasing = bIncreasingSets;
    const auto write = [&](const float* y, const char* name) {
        CVector t, v;
        for (int i = 1; i <= n; ++i) {
            t.Append(times[i]);
            v.Append(y[i]);
        }
        CCurve curve(&t, &v);
        curve.WriteFile(DataFolderFile(name).c_str());
    };
    write(m, increasing ? "MW(t).dat" : "MWdcdt.dat");
    write(s, increasing ? "S(t).dat" : "Sdcdt.dat");
}

