// The initial profile: one more scan file read as the initial concentration profile of the Lamm equation
// models instead of a uniform loading.
//
// Between the fit limits the profile holds the file's values. Outside them the values are rewritten at every
// clamp of a fit limit: toward the meniscus and toward the bottom the profile is extended by the polynomial
// of order n through n + 1 binned means of the profile itself next to the limit, never below the baseline;
// toward the meniscus the extension is also made non-rising (a sedimenting boundary never rises toward the
// meniscus).
#pragma once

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

// Releases the three arrays; nInitialProfilePoints = 0. Safe without a profile.
void FreeInitialProfile();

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
