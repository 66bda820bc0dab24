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

void RunTimeCourseDistributions(TXLAWindow*) {
    Record("RunTimeCourseDistributions");
}
void FitContiModel(TXLAWindow*) {
    Record("FitContiModel");
}

bool CurrentDistribution(int& nPoints, const float*& pfGrid, const float*& pfValues) {
    if (nDistributionPoints < 1 || !pDistribution[0] || !pDistribution[1]) return false;
    nPoints = nDistributionPoints;
    pfGrid = pDistribution[0];
    pfValues = pDistribution[1];
    return true;
}
bool BufferMismatchModelActive() {
    return false;
}
void DirectBoundaryFromDistribution(TXLAWindow*, float** ppfMatrix, int nColumns, int nLines) {
    // The table as read, one row per column: "DirectBoundaryFromDistribution(6x3: 1 2 3|4 5 6|...)".
    std::string call =
        "DirectBoundaryFromDistribution(" + std::to_string(nColumns) + "x" + std::to_string(nLines) + ":";
    for (int c = 1; ppfMatrix && c <= nColumns; ++c) {
        for (int l = 1; l <= nLines; ++l) {
            char szValue[32];
            std::snprintf(szValue, sizeof szValue, " %g", double(ppfMatrix[c][l]));
            call += szValue;
        }
        call += c < nColumns ? " |" : "";
    }
    vPendingEngineCalls.push_back(call + ")");
}

void MoveLimitMarker(TXLAWindow*, float fOldRadius, float fNewRadius) {
    char szCall[80];
    std::snprintf(szCall, sizeof szCall, "MoveLimitMarker(%.4f,%.4f)", double(fOldRadius),
                  double(fNewRadius));
    Record(szCall);
}
