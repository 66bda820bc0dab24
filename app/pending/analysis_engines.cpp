// Stand-ins that record their calls; see analysis_engines.h.
#include "app/pending/analysis_engines.h"

#include <cstdio>

#include "app/pending/startup_services.h"
#include "distributions/distribution_state.h"

std::vector<std::string> vPendingEngineCalls;

namespace {
void Record(const char* pszName) {
    vPendingEngineCalls.emplace_back(pszName);
}
} // namespace

// On success the pointers refer to the live distribution arrays, not copies, so they last only as
// long as those arrays do; on false the three outputs stay untouched.
bool CurrentDistribution(int& nPoints, const float*& pfGrid, const float*& pfValues) {
    if (nDistributionPoints < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    nPoints = nDistributionPoints;
    pfGrid = pDistribution[0];
    pfValues = pDistribution[1];
    return true;
}
void MoveLimitMarker(TXLAWindow*, float fOldRadius, float fNewRadius) {
    char szCall[80];
    // Radii 6.1 and 6.25 are recorded as "MoveLimitMarker(6.1000,6.2500)"; snprintf cuts longer
    // text to fit.
    std::snprintf(szCall, sizeof szCall, "MoveLimitMarker(%.4f,%.4f)", double(fOldRadius),
                  double(fNewRadius));
    Record(szCall);
}
