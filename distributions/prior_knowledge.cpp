// Prior tables from discrete species and boundaries, and the two-point delta peak (see prior_knowledge.h).
#include "distributions/prior_knowledge.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/peak_info.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/error_box.h"
#include "numerics/interpolation.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/roots.h"

// Builds a table of prior values on the distribution grid and publishes it to the prior set-up
// through SyncPriorTable. ImportBoundaryPrior fills the table from a file,
// MakeDiscreteSpeciesPrior from the peaks that FindPeakRange measures in the current distribution.
// Both place narrow species with TwoPointDeltaPeak, which splits an amplitude between two
// neighbouring grid points by finding a root of PriorWidthRoot. The table is published only while
// one of its two flags is set, so SyncPriorTable has to run after a flag or the table changes.
// DiscreteSpeciesReport then integrates the distribution over the ranges stored with the accepted
// peaks.
std::string szLastPriorFile;
char bDiscreteSpeciesPrior = 0;
char bBoundaryPriorLoaded = 0;
char bDropDiscretePriorAtNextRun = 0;
char bSelectPeaksForDialog = 0;
int nPriorTable = 0;
double* pdPriorGrid = nullptr;
double* pdPriorTable = nullptr;
// Carries the inputs of PriorWidthRoot, since zbrent passes its function nothing but x.
// TwoPointDeltaPeak overwrites it before each root search.
TDeltaPeakContext DeltaPeakContext;

namespace {

// pdPriorGrid and pdPriorTable point into these vectors, so they may be resized only together with
// those pointers, as AllocPriorTable and FreePriorTable do.
std::vector<double> gPriorGrid, gPriorTable; // storage of the table, [0] unused

// The distribution grid in double, [1..n]; empty without a grid.
std::vector<double> Grid() {
    std::vector<double> g;
    if (nDistributionPoints < 1 || !pDistribution[0]) return g;
    g.assign(std::size_t(nDistributionPoints) + 1, 0.0);
    for (int j = 1; j <= nDistributionPoints; ++j)
        g[std::size_t(j)] = pDistribution[0][j];
    return g;
}

// The -1 marks a row as absent; occupied rows carry 0 there. Rows outside the list are ignored, so
// callers may pass the row after the last one.
void AbsentRow(int row) {
    if (row >= 1 && row <= kPriorPeaks) PriorPeaks[row] = TPriorPeak{0, -1, 0};
}

// The trapezoid area and first moment of the segment from (a, ya) to (b, yb) of a linear profile.
void Segment(double a, double ya, double b, double yb, double& area, double& moment) {
    // Adds to area and moment, so the caller sets both to 0 before the first segment. From (1, 0)
    // to (2, 2) the area is 1 and the moment 2 x 7 / 3 - 2 x 3 / 2 = 1.667.
    const double d = b - a;
    area += 0.5 * (ya + yb) * d;
    // A segment of no width adds nothing and would divide by zero in the slope.
    if (d == 0) return;
    // y(s) = ya + m (s - a): integral of s y(s) over [a, b].
    const double m = (yb - ya) / d;
    const double c = ya - m * a;
    moment += m * (b * b * b - a * a * a) / 3.0 + c * (b * b - a * a) / 2.0;
}

} // namespace

void AllocPriorTable(int n) {
    FreePriorTable();
    if (n < 1) return;
    gPriorGrid.assign(std::size_t(n) + 1, 0.0);
    gPriorTable.assign(std::size_t(n) + 1, 0.0);
    // The pointers are taken after assign, which may move the storage.
    pdPriorGrid = gPriorGrid.data();
    pdPriorTable = gPriorTable.data();
    nPriorTable = n;
    SyncPriorTable();
}

void FreePriorTable() {
    gPriorGrid.clear();
    gPriorTable.clear();
    pdPriorGrid = pdPriorTable = nullptr;
    nPriorTable = 0;
    // Withdraws the published pointers too, which would otherwise still refer to the cleared
    // storage.
    SyncPriorTable();
}

// Publishes pointers, not copies: values written to pdPriorTable afterwards reach the reader
// without another call.
void SyncPriorTable() {
    const bool bTable = (bDiscreteSpeciesPrior || bBoundaryPriorLoaded) && nPriorTable > 0;
    bPriorFromCurve = bTable ? 1 : 0;
    nPriorCurvePoints = bTable ? nPriorTable : 0;
    pdPriorCurveX = bTable ? pdPriorGrid : nullptr;
    pdPriorCurveY = bTable ? pdPriorTable : nullptr;
}

void SwitchPriorFileOff() {
    szPriorFileName.clear();
}

bool SwitchPriorFileOn() {
    if (szLastPriorFile.empty()) return false;
    szPriorFileName = szLastPriorFile;
    return true;
}

double PriorWidthRoot(double x) {
    const TDeltaPeakContext& c = DeltaPeakContext;
    double area = 0, moment = 0;
    // x moves height from g[2] to g[1]. On an even grid the area stays the same for every x and
    // only the centre of mass shifts.
    Segment(c.g[0], 0, c.g[1], c.h + x, area, moment);
    Segment(c.g[1], c.h + x, c.g[2], c.h - x, area, moment);
    Segment(c.g[2], c.h - x, c.g[3], 0, area, moment);
    if (area == 0) return c.s0;
    return moment / area - c.s0;
}

// On the grid 4, 5, 6, 7 with A = 1 and s0 = 5.25, h is 2 / (2 + 2) = 0.5 and the root lies at x =
// 0.25. The two points get 0.75 and 0.25, whose centre of mass is 5.25.
bool TwoPointDeltaPeak(const double* g, int n, int j, double A, double s0, double& valueJ, double& valueJ1) {
    // The profile needs g[j - 1] and g[j + 2], hence the limits on j.
    if (!g || j < 2 || j > n - 2) return false;
    const double h = 2 * A / ((g[j + 1] - g[j - 1]) + (g[j + 2] - g[j]));
    if (g[j] == s0) {
        valueJ = 2 * h;
        valueJ1 = 0;
        return true;
    }
    DeltaPeakContext = TDeltaPeakContext{{g[j - 1], g[j], g[j + 1], g[j + 2]}, h, s0};
    // Ordering the ends keeps the bracket valid for a negative amplitude. Within it neither h + x
    // nor h - x changes sign against h; on an even grid the ends put the whole peak on one of the
    // two points.
    const double lo = std::fmin(-h, h), hi = std::fmax(-h, h);
    const double x = zbrent(PriorWidthRoot, lo, hi, 1e-4);
    valueJ = h + x;
    valueJ1 = h - x;
    return true;
}

bool BoundaryPriorModel() {
    // Tested first, so the c(s,f/f0) models pass whatever the flags below say.
    if (bModelCofSff0 || bModelCofSff0Discrete) return true;
    return bModelContinuous && !bVanHoldeWeischet && !bModelHybridCsLsg && !bModelLsgStar &&
           !bModelLsgStarDiscrete && !bModelElectrophoresisLsg && !bModelZoneLsg;
}

// The same conditions as in BoundaryPriorModel but without its shortcut, so a c(s,f/f0) flag alone
// is not enough here.
bool DiscreteSpeciesPriorModel() {
    return bModelContinuous && !bVanHoldeWeischet && !bModelHybridCsLsg && !bModelLsgStar &&
           !bModelLsgStarDiscrete && !bModelElectrophoresisLsg && !bModelZoneLsg;
}

// The old table stays untouched until every check has passed, so a failed import changes nothing
// in it. bBoundaryPriorLoaded is not set here: with both table flags clear, the new table stays
// unpublished until the flag is set and SyncPriorTable is called.
bool ImportBoundaryPrior() {
    if (!BoundaryPriorModel()) {
        ShowError("Error: Importing GJ Prior requires c(s) model to be active", 0);
        return false;
    }
    int lines = 0;
    float** cols = szLastPriorFile.empty() ? nullptr : ReadMatrixFileColumns(szLastPriorFile.c_str(), 2, lines);
    if (!cols || lines < 3) {
        if (cols) free_matrix(cols, 1, 2, 1, lines);
        ShowError("Could Not Open MaxEnt Prior File", 0);
        return false;
    }
    const int m = lines - 2;
    std::vector<double> xs(std::size_t(m) + 1), ys(std::size_t(m) + 1);
    for (int i = 1; i <= m; ++i) { // reversed: s rises
        xs[std::size_t(i)] = cols[1][m + 1 - i];
        ys[std::size_t(i)] = cols[2][m + 1 - i];
    }
    const double s1 = cols[1][lines - 1], a1 = cols[2][lines - 1];
    const double s2 = cols[1][lines], a2 = cols[2][lines];
    free_matrix(cols, 1, 2, 1, lines);

    const std::vector<double> g = Grid();
    const int N = int(g.size()) - 1;
    // The margin lets a grid point that matches an end of the shape up to rounding count as
    // inside.
    const double lo = xs[1] - 0.0001, hi = xs[std::size_t(m)] + 0.0001;
    // N is -1 without a grid; testing it first keeps g[3] and g[N - 2] from being read when they
    // do not exist.
    if (N < 4 || hi > g[std::size_t(N - 2)] || g[3] > lo) {
        ShowError("GJ boundary out of s-range", 0);
        return false;
    }
    std::vector<double> prior(std::size_t(N) + 1, 0.0);
    // Returns 0 when s lies below the grid. TwoPointDeltaPeak refuses that index, which is how a
    // species off the grid leads to the error message.
    const auto lastAtOrBelow = [&](double s) {
        int j = 0;
        for (int i = 1; i <= N; ++i)
            if (g[std::size_t(i)] <= s) j = i;
        return j;
    };
    const auto delta = [&](int j, double A, double s0) {
        double vj = 0, vj1 = 0;
        if (!TwoPointDeltaPeak(g.data(), N, j, A, s0, vj, vj1)) return false;
        prior[std::size_t(j)] = vj;
        prior[std::size_t(j + 1)] = vj1;
        return true;
    };
    if (!delta(lastAtOrBelow(s1), a1, s1)) {
        ShowError("GJ boundary out of s-range", 0);
        return false;
    }
    const int j1 = lastAtOrBelow(lo);
    int j2 = N;
    for (int i = j1 + 1; i <= N; ++i)
        if (g[std::size_t(i)] > hi) {
            j2 = i;
            break;
        }
    // True when at least one grid point lies inside the widened range. Otherwise the shape falls
    // between two neighbouring points and would be missed, so it is replaced by a delta peak.
    if (j2 > j1 + 1) {
        const int first = j1 < 1 ? 1 : j1;
        // The arrays count from 1, so the pointers are shifted by first - 1. With j1 = 10 and j2 =
        // 15 six points are passed, 10 to 15, of which 11 to 14 lie inside the range.
        InterpolateCurveDouble(j2 - first + 1, g.data() + first - 1, prior.data() + first - 1, m, xs.data(),
                               ys.data());
    } else if (!delta(j1, a2, s2)) {
        ShowError("GJ boundary out of s-range", 0);
        return false;
    }
    AllocPriorTable(N);
    for (int j = 1; j <= N; ++j) {
        pdPriorGrid[j] = g[std::size_t(j)];
        // The offset gives empty regions a small prior, 0.02 for a2 = 2, and the next line keeps
        // every entry above 0.
        const double v = prior[std::size_t(j)] + 0.01 * a2;
        pdPriorTable[j] = v > 0 ? v : 0.001;
    }
    return true;
}

std::vector<TDiscretePeak> MakeDiscreteSpeciesPrior(bool& found) {
    std::vector<TDiscretePeak> accepted;
    found = false;
    const int N = nDistributionPoints;
    if (!pDistributionCurve || N < 1 || !pDistribution[1]) return accepted;
    // Allocation replaces whatever table existed, an imported boundary included, since both priors
    // share the storage.
    if (!bSelectPeaksForDialog) AllocPriorTable(N);
    float xPeak[11], yPeak[11];
    int idx[11];
    const int nPeaks = pDistributionCurve->FindPeaks(xPeak, yPeak, idx, 10, 2);
    if (nPeaks < 1) {
        // Runs in dialog mode as well, so an existing table is dropped when the distribution has
        // no peak.
        FreePriorTable();
        bDiscreteSpeciesPrior = 0;
        SyncPriorTable();
        if (bSelectPeaksForDialog) AbsentRow(1);
        return accepted;
    }
    // Says only that peaks exist; the tests below may still reject all of them and leave the
    // returned list empty.
    found = true;
    bDiscreteSpeciesPrior = 1;
    bUsePriorProbability = 1;
    bDropDiscretePriorAtNextRun = 0;
    const std::vector<double> g = Grid();
    if (!bSelectPeaksForDialog) {
        for (int j = 1; j <= N; ++j) {
            pdPriorGrid[j] = g[std::size_t(j)];
            pdPriorTable[j] = 0.001;
        }
        // Needed after the flag is set: the call inside AllocPriorTable publishes nothing while
        // both flags are clear.
        SyncPriorTable();
    }
    const float* c = pDistribution[1];
    int row = 0;
    for (int p = 1; p <= nPeaks; ++p) {
        const int k = idx[p]; // curve points are the grid points
        float sLeft = 0, sRight = 0, sw = 0, fraction = 0, signal = 0;
        int iLeft = 0, iRight = 0;
        FindPeakRange(k, sLeft, sRight, sw, iLeft, iRight, fraction, signal, 0.9f);
        // Index 0 is how FindPeakRange reports that k is no peak by its own test, for example too
        // close to an end of the grid.
        if (iLeft < 1 || iRight < 1) continue;
        // Demands a peak that falls to half its height on both sides. With a height of 2 and ends
        // at 0.8 and 1.2 it is rejected, because 1.2 is above 1.
        if (!(c[iLeft] <= 0.5f * c[k] && c[iRight] <= 0.5f * c[k] && fraction > 0.01f)) continue;
        TDiscretePeak peak;
        peak.nPeak = p;
        peak.fSw = sw;
        peak.fSignal = signal;
        if (bSelectPeaksForDialog) {
            // Dialog rows are packed: if peaks 1 and 3 are accepted, they take rows 1 and 2. In
            // table mode the same peaks take rows 1 and 3.
            ++row;
            if (row <= kPriorPeaks) PriorPeaks[row] = TPriorPeak{sw, 0, signal};
            AbsentRow(row + 1);
        } else {
            int b = 0;
            // Finds the grid step that contains sw. Stopping at N - 2 and requiring b > 1 keep g[b
            // - 1] and g[b + 2] on the grid, as TwoPointDeltaPeak needs. If no step fits, the peak
            // is still returned, but without a report range.
            for (int i = iLeft; i <= N - 2; ++i)
                if (g[std::size_t(i)] <= sw && sw < g[std::size_t(i + 1)]) {
                    b = i;
                    break;
                }
            if (b > 1) {
                peak.bInTable = true;
                peak.fFrom = float(g[std::size_t(b - 1)]);
                peak.fTo = float(g[std::size_t(b + 2)]);
                double vb = 0, vb1 = 0;
                if (TwoPointDeltaPeak(g.data(), N, b, signal, sw, vb, vb1)) {
                    pdPriorTable[b] = vb;
                    pdPriorTable[b + 1] = vb1;
                }
            }
            if (p <= kPriorPeaks) PriorPeaks[p] = TPriorPeak{sw, 0, signal};
            // The next row is marked absent in advance and is overwritten if that peak is
            // accepted.
            if (p < kPriorPeaks) AbsentRow(p + 1);
        }
        accepted.push_back(peak);
    }
    // TwoPointDeltaPeak returns 0 for the second point when sw lies exactly on a grid point; such
    // entries go back to the 0.001 baseline.
    if (!bSelectPeaksForDialog)
        for (int j = 1; j <= N; ++j)
            if (!(pdPriorTable[j] > 0)) pdPriorTable[j] = 0.001;
    return accepted;
}

// Integrates the distribution as it stands at the call, over the ranges saved when the prior was
// made, so it belongs after the new run.
std::string DiscreteSpeciesReport(const std::vector<TDiscretePeak>& peaks) {
    const int N = nDistributionPoints;
    if (N < 3 || !pDistribution[0]) return std::string();
    float total = 0, sw = 0;
    IntegrateDistribution(pDistribution[0][2], pDistribution[0][N - 1], &total, &sw, nullptr, nullptr, nullptr,
                          nullptr);
    std::string text;
    char line[300];
    double listed = 0;
    for (const TDiscretePeak& peak : peaks) {
        // Peaks without a report range get no line, and their signal counts as other material.
        if (!peak.bInTable) continue;
        float signal = 0;
        IntegrateDistribution(peak.fFrom, peak.fTo, &signal, &sw, nullptr, nullptr, nullptr, nullptr);
        listed += signal;
        std::snprintf(line, sizeof line, "peak #%d: from %.2f - %.2fS, sw = %.3f, signal = %.3f (%.2f%%)\n",
                      peak.nPeak, double(peak.fFrom), double(peak.fTo), double(sw), double(signal),
                      total != 0 ? 100.0 * signal / total : 0.0);
        text += line;
    }
    // The remainder is what the listed ranges do not cover: a total of 2 with 1.5 listed gives
    // 25.00%.
    std::snprintf(line, sizeof line, "\nOTHER MATERIAL:  %.2f%% (sw=%.2f)",
                  total != 0 ? 100.0 * (total - listed) / total : 0.0, double(sw));
    text += line;
    return text;
}
