// Integration of a computed distribution over chosen ranges: the ranges of the integration-range file
// (named by the pointer file "integratrangefile.txt" in the program folder), the report of all ranges, and
// the text of the integral of one range.
//
// User-interface thread only; reads the displayed distribution through IntegrateDistribution.
#pragma once

#include <string>
#include <vector>

extern std::string szIntegrationRangeFile;    // path of the range file, from the pointer file
extern float** ppfIntegrationRanges;          // [1..nIntegrationRanges][1..2]: lower and upper limit
extern int nIntegrationRanges;

// The pointer file's path: szProgramFolder + "integratrangefile.txt".
std::string IntegrationRangePointerPath();
// Reads the pointer file (its first line, a trailing CR removed) and the range file it names. No pointer file
// (or a folder of its name): false, nothing shown. A range file that cannot be read or holds no range: "could
// not load distribution ranges from file %s" (caption "SET INTEGRATION RANGE", no owner), false. True when the
// ranges are loaded.
bool LoadIntegrationRanges();
// Reads the ranges of the file at path (one "lower upper" pair a line, the first two numbers of the line as
// decimal numbers whatever the locale; a line without two finite numbers holds no range); false without any.
// Frees the old.
bool ReadIntegrationRangeFile(const std::string& path);
void FreeIntegrationRanges();

// The integral of every loaded range: lower, upper, signal, percent of range 1 (0 when range 1 has no
// signal), sw (0 without signal).
struct TRangeIntegral {
    float fLower, fUpper, fSignal, fPercent, fSw;
};
std::vector<TRangeIntegral> IntegrateLoadedRanges();
// The text of the report file "integrals.dat" (with its closing blank) for the integrals of the range file.
std::string IntegrationReportText(const std::vector<TRangeIntegral>& ranges);

// The text of the box "INTEGRATE DISTRIBUTION" for [s1, s2] under the current model; signal and sw return the
// integral for the clipboard, pTotal (when given) the whole signal. For the c(s,f/f0) models s1, s2 and y1,
// y2 are the rectangle's edges on the display's axes (either order) and every number of the box is of the
// grid points inside it (IntegrateSizeShape); the other models integrate [s1, s2] and ignore y1, y2.
std::string IntegrateRangeText(float s1, float s2, float y1, float y2, float& signal, float& sw,
                               float* pTotal = nullptr);

// The part of the distribution curve between a and b (either order) that ShadeDistributionRange draws: the
// start point (lo, c interpolated), the grid points inside, the end point (hi, c interpolated); a range
// beyond the grid is clipped to its ends. Empty when a equals b, without a distribution, or when the range
// lies outside the grid. x is the grid value, or the molar mass of each point when molarMassAxis is set.
struct TCurvePoint {
    float x, y;
};
std::vector<TCurvePoint> DistributionRangePoints(float a, float b, const float* molarMassAxis = nullptr);
