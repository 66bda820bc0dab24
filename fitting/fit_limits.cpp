// Automatic ranges of a floated meniscus and bottom.
#include "fitting/fit_limits.h"

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"

char bUserFitLimits = 0;

long double MeniscusHalfWidth() {
    return bFluorescenceData ? 0.1L : 0.02L;
}

long double BottomHalfWidth() {
    return bFluorescenceData ? 0.1L : 0.05L;
}

void SetDefaultMeniscusBottomLimits() {
    // Ranges set by the user are not even recentred when the meniscus or bottom has moved since.
    if (bUserFitLimits) return;
    const long double dMeniscusHalfWidth = MeniscusHalfWidth();
    const long double dBottomHalfWidth = BottomHalfWidth();
    // With absorbance-like half-widths, a meniscus at 6.00 gets 5.98 to 6.02; if the fitted data
    // start at 6.01, the maximum is then lowered to 6.009.
    fMaxMeniscus = float((long double)fMeniscus + dMeniscusHalfWidth);
    fMinMeniscus = float((long double)fMeniscus - dMeniscusHalfWidth);
    fMaxBottom = float((long double)fBottom + dBottomHalfWidth);
    fMinBottom = float((long double)fBottom - dBottomHalfWidth);
    // Limits not set yet (0) leave the ranges as they are.
    if (fFitLeftLim > 0.0f && fMaxMeniscus >= fFitLeftLim)
        fMaxMeniscus = float((long double)fFitLeftLim - 0.001L);
    if (fFitRightLim > 0.0f && fMinBottom <= fFitRightLim)
        fMinBottom = float((long double)fFitRightLim + 0.001L);
}

void ClearMeniscusBottomLimitState() {
    bUserFitLimits = 0;
}

TFitRange ProposedFitRange(float fPosition, float fLow, float fHigh, long double dHalfWidth) {
    const float fBelow = float((long double)fPosition - dHalfWidth),
                fAbove = float((long double)fPosition + dHalfWidth);
    // Strictly outside, the old range is dropped: 6.05 against 5.98 to 6.02 with half-width 0.02
    // gives 6.03 to 6.07. On an edge only that side moves, so 6.02 gives 5.98 to 6.04.
    if (fPosition < fLow || fPosition > fHigh) return {fBelow, fAbove};
    return {fPosition <= fLow ? fBelow : fLow, fPosition >= fHigh ? fAbove : fHigh};
}

const char* FitLimitHolding(bool bFloated, float fPosition, float fLow, float fHigh) {
    // An empty or inverted range, such as 0 to 0 before limits are set, holds nothing and gives no
    // text.
    if (!bFloated || !(fLow < fHigh)) return "";
    if (fPosition <= fLow) return " (held at its lower fit limit)";
    if (fPosition >= fHigh) return " (held at its upper fit limit)";
    return "";
}
