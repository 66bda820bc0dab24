// The ranges within which a floated meniscus and bottom may move (fMinMeniscus .. fMaxMeniscus and
// fMinBottom .. fMaxBottom of fitting/fit_state.h): set automatically around the current positions, or by the
// user (the command "Set fit limits for meniscus & bottom"), which bUserFitLimits records.
#pragma once

extern char bUserFitLimits; // the user set the ranges; every data load clears it (0)

// Unless bUserFitLimits is set: half-widths 0.1 cm for both with fluorescence data, else 0.02 cm for the
// meniscus and 0.05 cm for the bottom, around fMeniscus and fBottom; then the ranges keep clear of the fitted
// data: a maximum meniscus not below fFitLeftLim becomes fFitLeftLim - 0.001, a minimum bottom not above
// fFitRightLim becomes fFitRightLim + 0.001.
void SetDefaultMeniscusBottomLimits();
// A data load forgets that the user set the ranges.
void ClearMeniscusBottomLimitState();

struct TFitRange {
    float fLow, fHigh;
};
// The range the program proposes for a position whose range in force is [fLow, fHigh]: that range when it
// holds the position inside; the range extended by dHalfWidth beyond the position when the position stands on
// its edge; the range of dHalfWidth each side of the position when it lies outside. A proposal holds the
// position in force, away from its edges.
TFitRange ProposedFitRange(float fPosition, float fLow, float fHigh, long double dHalfWidth);
// The automatic half-widths of SetDefaultMeniscusBottomLimits, cm.
long double MeniscusHalfWidth();
long double BottomHalfWidth();

// What the fit information says of a floated position that stands on a limit of its range: " (held at its
// lower fit limit)" or " (held at its upper fit limit)"; "" when it is not floated or inside the range.
const char* FitLimitHolding(bool bFloated, float fPosition, float fLow, float fHigh);
