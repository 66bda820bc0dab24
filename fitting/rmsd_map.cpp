// rmsd maps over one or two fixed parameters (see rmsd_map.h).
#include "fitting/rmsd_map.h"

#include <cmath>

#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/statistics.h"

namespace {

// The rows of a map, [1..rows][1..columns], zero at the start.
struct TMapTable {
    float** m;
    int rows, columns;
    TMapTable(int nRows, int nColumns) : m(matrix(1, nRows, 1, nColumns)), rows(nRows), columns(nColumns) {
        for (int i = 1; i <= rows; ++i)
            for (int j = 1; j <= columns; ++j)
                m[i][j] = 0;
    }
    ~TMapTable() { free_matrix(m, 1, rows, 1, columns); }
    // The destructor frees m, so a copy would free the same rows twice.
    TMapTable(const TMapTable&) = delete;
    TMapTable& operator=(const TMapTable&) = delete;
};

// x within [min, max], allowing for the rounding of steps added up.
bool InRange(float x, float min, float max, float step) {
    // The step may be negative (downward walks), hence fabs.
    const float slack = 1e-5f * std::fabs(step);
    return x >= min - slack && x <= max + slack;
}

// True when a and b are the same grid node: they differ by at most a thousandth of a step.
bool Same(float a, float b, float step) {
    return std::fabs(a - b) <= 1e-3f * std::fabs(step);
}

} // namespace

// Scales rmsd by sqrt(F N / (N - 1)): with N = 101 and F = 1.4 the factor is sqrt(1.414) = 1.19.
// Below two points N - 1 would be 0, so rmsd comes back unchanged.
double CriticalRmsd(double rmsd, double P, long N) {
    if (N < 2) return rmsd;
    const double F = CalculateFRatio(P, double(N - 1), double(N));
    return rmsd * std::sqrt(F * double(N) / double(N - 1));
}

// Counts both ends: 0 to 1 in steps of 0.3 gives floor(3.33) + 1 = 4 nodes. The small addend keeps
// a quotient such as 9.999999 from losing the last node. Check the range with MapRangeValid first.
int MapGridSize(float min, float max, float step) {
    return int(std::floor((max - min) / step + 0.00001f)) + 1;
}

bool MapRangeValid(float min, float max, float step) {
    // Written as a negated conjunction so that a NaN, which fails every comparison, is rejected
    // too.
    if (!(step > 0 && max >= min && std::isfinite(min) && std::isfinite(max) && std::isfinite(step))) return false;
    return double(max - min) / double(step) < kMaxMapGridSize; // before the count is converted to int
}

// Walks the grid in a serpentine, so that successive evaluations are neighbours: with y from 0 to
// 2 the first column runs 0, 1, 2 and the next 2, 1, 0. Rows the walk does not reach stay zero and
// are still written.
void WriteFullRmsdMap(const std::string& path, const TMapGrid& a, float xStart, float yStart,
                      const MapPointFunction& evaluate) {
    const int n = MapGridSize(a.min1, a.max1, a.d1) * MapGridSize(a.min2, a.max2, a.d2);
    TMapTable table(n, 3);
    float** rows = table.m;
    int row = 0;
    float x = xStart, y = yStart, d2 = a.d2;
    while (x <= a.max1 + 1e-5f * a.d1) {
        while (InRange(y, a.min2, a.max2, d2) && row < n) {
            ++row;
            rows[row][1] = x;
            rows[row][2] = y;
            rows[row][3] = evaluate(x, y, row);
            y += d2;
        }
        x += a.d1;
        d2 = -d2;
        // The column ended one step outside the range; the reversed step brings y back onto the
        // edge.
        if (!InRange(y, a.min2, a.max2, d2)) y += d2;
    }
    WriteMatrixFileRows(rows, 1, n, 1, 3, path.c_str());
}

// Follows the contour rmsd = level by stepping across it from column to column instead of
// evaluating the whole grid, then interpolates the crossings between successive points.
void WriteRmsdContour(const std::string& path, const TMapGrid& a, float level, float xStart, float yStart,
                      bool endAtStartColumn, const MapPointFunction& evaluate) {
    const int n = MapGridSize(a.min1, a.max1, a.d1) * MapGridSize(a.min2, a.max2, a.d2);
    TMapTable table(n, 3);
    float** rows = table.m;
    const float d1 = a.d1, d2 = a.d2, L = level;
    // i1 and i2 are the walking directions (+1 or -1). xTurn is the last column where the walk
    // found a point below the level; it starts outside the grid so that it matches no column.
    float i1 = 1, i2 = 1, xTurn = a.min1 - d1;
    bool ySwitched = false, yPending = false, crossed = false, xReversed = false, done = false;
    int used = 0, stored = 0; // table rows taken by the walk, rows holding points
    float x = xStart, y = yStart;

    auto store = [&](float rmsd) {
        ++stored;
        rows[stored][1] = x;
        rows[stored][2] = y;
        rows[stored][3] = rmsd;
    };
    float rmsd = evaluate(x, y, 1);
    ++used;
    store(rmsd);
    bool seenBelow = rmsd <= L;
    bool wasAbove = !seenBelow, above = wasAbove;
    float prev = rmsd;
    y += d2;

    // Every pass costs one unit of used even without an evaluation, so the walk must end, and
    // stored never exceeds n.
    while (InRange(x, a.min1, a.max1, d1) && !(Same(x, a.min1, d1) && Same(y, a.min2, d2)) && used < n) {
        ++used; // the walk's test
        // evaluations in this column until the walk turns
        for (;;) {
            if (!InRange(y, a.min2, a.max2, d2) || used >= n) break;
            ++used;
            rmsd = evaluate(x, y, used);
            const float previousY = rows[stored][2];
            store(rmsd);
            above = rmsd >= L;
            crossed = above != wasAbove;
            if (!above) {
                xTurn = x;
                seenBelow = true;
            }
            bool stayInColumn;
            if (!ySwitched && !yPending) {
                // Leave the column when the rmsd rises above the level in a column that had a
                // point below it, or when it falls or stays level below it.
                stayInColumn = !((Same(x, xTurn, d1) && above && rmsd > prev) || (!above && rmsd <= prev));
                if (!stayInColumn) {
                    i2 = -i2;
                    ySwitched = true;
                }
            } else {
                ySwitched = yPending = false;
                stayInColumn = !crossed;
                if (crossed) {
                    if (Same(y, previousY, d2)) {
                        i2 = -i2;
                        // Cancels the column step below, so the walk stays in this column and
                        // moves one row on.
                        x -= i1 * d1;
                        y += i2 * d2;
                    } else {
                        y -= i2 * d2;
                    }
                    ySwitched = true;
                }
            }
            if (!stayInColumn) {
                prev = rmsd;
                break;
            }
            y += i2 * d2;
            prev = rmsd;
            wasAbove = above;
        }
        // the column step
        if (endAtStartColumn && done && Same(x, xStart, d1)) break;
        // This column had no point below the level, so the region has been passed. The first time,
        // the walk turns back; x is set one step short so that the step below lands on xTurn. The
        // second time it stops, or goes on to the start column if endAtStartColumn is set.
        if (!Same(x, xTurn, d1) && seenBelow && !crossed) {
            if (!xReversed) {
                i1 = -i1;
                xReversed = true;
                x = xTurn - i1 * d1;
            } else if (endAtStartColumn) {
                done = true;
            } else {
                break;
            }
        }
        x += i1 * d1;
        // The column ended without a turn; yPending makes the next column's first point be judged
        // as after one.
        if (!ySwitched) {
            i2 = -i2;
            yPending = true;
        }
        wasAbove = above;
        if (!InRange(y, a.min2, a.max2, d2)) y += i2 * d2;
    }

    CVector* px = new CVector(0);
    CVector* py = new CVector(0);
    CCurve line(px, py);
    // The curve takes over both vectors, so nothing here deletes them.
    line.bOwnsVectors = 1;
    for (int i = 1; i < stored; ++i) {
        const float* r0 = rows[i];
        const float* r1 = rows[i + 1];
        const bool bothSides = (r0[3] >= L && r1[3] <= L) || (r0[3] <= L && r1[3] >= L);
        if (!bothSides || (r1[1] == 0 && r1[2] == 0) || r1[3] == r0[3]) continue;
        // Linear interpolation: 0.008 and 0.012 with L = 0.009 give f = 0.25. Equal values were
        // skipped above, so the divisor is not 0.
        const float f = (L - r0[3]) / (r1[3] - r0[3]);
        px->Append(r0[1] + (r1[1] - r0[1]) * f);
        py->Append(r0[2] + (r1[2] - r0[2]) * f);
    }
    // Repeats the first point to close the line; without crossings there is none to repeat.
    if (px->nCount > 0) {
        px->Append(px->Element(0));
        py->Append(py->Element(0));
    }
    line.WriteFile(path.c_str());
}

void WriteRmsdProfile(const std::string& path, float min, float max, float step,
                      const MapPointFunction& evaluate) {
    const int n = MapGridSize(min, max, step);
    TMapTable table(n, 2);
    int row = 0;
    // The row test keeps rounding in the summed x from running past the table.
    for (float x = min; InRange(x, min, max, step) && row < n; x += step) {
        ++row;
        table.m[row][1] = x;
        table.m[row][2] = evaluate(x, 0, row);
    }
    WriteMatrixFileRows(table.m, 1, n, 1, 2, path.c_str());
}
