// Automatic ranges of a floated meniscus and bottom.
#include "fitting/fit_limits.h"

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "fitting/parameter_store.h"

char bUserFitLimits = 0;

void SetDefaultMeniscusBottomLimits() {
    if (bUserFitLimits) return;
    const long double dMeniscusHalfWidth = bFluorescenceData ? 0.1L : 0.02L;
    const long double dBottomHalfWidth = bFluorescenceData ? 0.1L : 0.05L;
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
