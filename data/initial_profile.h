// The initial profile: one more scan file read as the initial concentration profile of the Lamm equation
// models instead of a uniform loading.
//
// Between the fit limits the profile holds the file's values. Outside them the values are rewritten at every
// clamp of a fit limit: toward the meniscus and toward the bottom the profile is extended by the polynomial
// of order n through n + 1 binned means of the profile itself next to the limit, never below the baseline;
// toward the meniscus the extension is also made non-rising (a sedimenting boundary never rises toward the
// meniscus).
#pragma once

#include <string>

#include "numerics/scan_header.h"

// ---- InitialProfile ----
extern int nInitialProfilePoints;   // 0 when no initial profile is set
extern float* pfInitialRadius;      // [1..nInitialProfilePoints] cm
extern float* pfInitialSignal;      // [1..nInitialProfilePoints]
extern float* pfInitialThirdColumn; // [1..nInitialProfilePoints], or null when the reader kept none
extern ScanHeader InitialProfileHeader;
extern char bInitialIsFirstScan; // the profile is the first scan in time order
extern int nInitialPolynomOrder; // order n of the extension (1)
extern float
    fInitialExtrapolationFactor; // reach of the extension toward the meniscus, in (limit - meniscus) (1.0)

class TWindow;

// Releases the three arrays; nInitialProfilePoints = 0. Safe without a profile.
void FreeInitialProfile();

// Set Initial Data: reads the scan file at path as the initial profile (replacing an earlier one) with the
// loaders' merge step, takes its time from w^2t when the scans do (timesFromW2t, the Lamm setting), marks
// whether it is the first scan in time order (whose fitted values then become its signal) and extends it to
// the fit limits through their clamps. Without loaded scans: "please load data files first" and nothing is
// read. A file that cannot be read, or holds no point: its path in a "LOAD ERROR" box and the profile set
// before (or none) kept.
// A time-stamp tag other than scan 1's (while the check is on): "%s\n time stamp correction discrepancy with
// previous data!" ("LOAD ERROR"), the profile kept. Returns 1 when the profile was read, else 0.
int LoadInitialProfile(TWindow* pWindow, const std::string& path, bool timesFromW2t);

// The extensions of the initial profile (when one is set) to the current fit limits, meniscus and bottom,
// with the polynomial order nInitialPolynomOrder and, toward the meniscus, the reach factor
// fInitialExtrapolationFactor; values below the baseline (signal units) become the baseline. Only while the
// time-invariant grid optimisation is on (optimizeGrid), toward the meniscus only for a left limit above the
// meniscus and toward the bottom for a right limit below the bottom. Intensity data: the info sound and
// "initial extrapolation not implemented yet!" ("ERROR"), the profile unchanged. The clamps of the fit limits
// call them through pfnExtendInitialProfileToMeniscus / ...ToBottom (data/radial_grid.h), which the
// application installs with the model's baseline and the Lamm setting.
void ExtrapolateInitialProfileToMeniscus(float baseline, bool optimizeGrid);
void ExtrapolateInitialProfileToBottom(float baseline, bool optimizeGrid);

// Extends the profile (r, c)[1..N] from the left fit limit L toward the meniscus M: the points up to the
// first at or beyond L get the polynomial of order n through the means of n + 1 equal bins of the points from
// there up to the reach L + (L - M) f, raised to the baseline, and are then made non-rising toward the
// meniscus. Returns false and leaves c unchanged when L is not above M, the profile does not reach M and L, a
// bin would hold no point, or two bin radii coincide.
bool ExtendProfileTowardMeniscus(const float* r, float* c, int N, int n, float f, float L, float M,
                                 float baseline);

// Extends the profile from the right fit limit R0 toward the bottom B: the points from the last at or below
// R0 to the end get the polynomial through the means of n + 1 equal bins of the points down to the reach
// R0 - 3 (B - R0), raised to the baseline. Returns false and leaves c unchanged when R0 is not below B, no
// point lies at or below B and R0, a bin would hold no point, or two bin radii coincide.
bool ExtendProfileTowardBottom(const float* r, float* c, int N, int n, float R0, float B, float baseline);
