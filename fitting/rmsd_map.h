// rmsd maps over a grid of one or two fixed parameters and the critical rmsd of an F test. The value at a
// grid point comes from the caller (the constrained refit of the discrete-species fit, with both parameters
// held at the point).
#pragma once

#include <functional>
#include <string>

// The rmsd at (first, second); row is the number of the point in the walk, for the progress display.
using MapPointFunction = std::function<float(float first, float second, int row)>;

// The grid: first coordinate min1..max1 by d1, second min2..max2 by d2.
struct TMapGrid {
    float min1, max1, d1, min2, max2, d2;
};

// The critical rmsd of an F test at confidence level P over N data points: rmsd sqrt(F N / (N - 1)) with
// F = F^-1(P; N - 1, N); the rmsd itself for N < 2.
double CriticalRmsd(double rmsd, double P, long N);

// Grid size of a map coordinate: floor((max - min) / step + 1e-5) + 1.
int MapGridSize(float min, float max, float step);
// Points of one map coordinate at most: every point is a refit, and the table of a map holds them all.
constexpr int kMaxMapGridSize = 1000;
// A coordinate range a map can walk: finite, step > 0, max >= min and at most kMaxMapGridSize points.
bool MapRangeValid(float min, float max, float step);

// The full map: walks the grid column by column in a serpentine from the start point (the second coordinate
// reverses its direction at every column) and writes one row (first, second, rmsd) per grid point in the
// order of the walk ("\t%f" cells), the rows left over by a start inside the grid as zeros.
void WriteFullRmsdMap(const std::string& path, const TMapGrid& grid, float xStart, float yStart,
                      const MapPointFunction& evaluate);
// The contour line rmsd = level: follows the line through the grid from the start point and writes the
// crossing points, interpolated linearly between neighbouring points of the walk ("%e %e" lines, the first
// repeated at the end; an empty file when none was found). With endAtStartColumn the walk ends when it comes
// back to the start column after turning.
void WriteRmsdContour(const std::string& path, const TMapGrid& grid, float level, float xStart, float yStart,
                      bool endAtStartColumn, const MapPointFunction& evaluate);
// One coordinate from min to max: rows (x, rmsd), evaluate called with second 0.
void WriteRmsdProfile(const std::string& path, float min, float max, float step,
                      const MapPointFunction& evaluate);
