/*
 * Walks the 1-based point arrays of the scans between their left and right fit indices.
 * FindSteepGradient returns at the first run of four steep slopes, while EdgeResidualRms pools the
 * squared residuals across scans before it takes the roots. Missing arrays give the default
 * result, and scans with a null row are passed over.
 */
#include "display/residual_checks.h"

#include <cmath>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"

TSteepGradient FindSteepGradient(float maxGradient) {
    TSteepGradient steep;
    if (bFluorescenceData) return steep;
    const bool bLimitsInOrder = fMeniscus != 0 && fBottom != 0 && fFitLeftLim != 0 && fFitRightLim != 0 &&
                                fMeniscus < fFitLeftLim && fFitLeftLim < fFitRightLim &&
                                fFitRightLim < fBottom;
    if (!bLimitsInOrder || !pnFitLeftIndex || !pnFitRightIndex || !pnScanPoints || !ppfRadius || !ppfSignal)
        return steep;
    for (int i = 1; i <= nScans; ++i) {
        const float* r = ppfRadius[i];
        const float* y = ppfSignal[i];
        if (!r || !y) continue;
        const int nFirst = pnFitLeftIndex[i] < 1 ? 1 : pnFitLeftIndex[i];
        // The second condition keeps r[j + 4] inside the scan: with 100 points j ends at 95 and
        // the last slope reads point 99. The right fit index bounds the start of the run, not its
        // last point.
        for (int j = nFirst; j <= pnFitRightIndex[i] && j < pnScanPoints[i] - 4; ++j) {
            float fLargest = 0.0f;
            bool bAllExceed = true;
            for (int k = 0; k < 4 && bAllExceed; ++k) {
                const float dr = r[j + k + 1] - r[j + k];
                const float g = dr > 0 ? (y[j + k + 1] - y[j + k]) / dr : 0.0f; // unsorted radii: no slope
                bAllExceed = g > maxGradient;
                if (k == 0 || g > fLargest) fLargest = g;
            }
            if (!bAllExceed) continue;
            steep.iScan = i;
            steep.fRadius = r[j];
            steep.fGradient = fLargest;
            return steep;
        }
    }
    return steep;
}

TEdgeResiduals EdgeResidualRms() {
    double dSum[2] = {0, 0};
    long nCount[2] = {0, 0};
    if (pnFitLeftIndex && pnFitRightIndex && pnScanPoints && ppfSignal && ppfFit) {
        for (int i = 1; i <= nScans; ++i) {
            if (!ppfSignal[i] || !ppfFit[i]) continue;
            const int nLeft = pnFitLeftIndex[i] < 1 ? 1 : pnFitLeftIndex[i];
            const int nRight = pnFitRightIndex[i] > pnScanPoints[i] ? pnScanPoints[i] : pnFitRightIndex[i];
            if (nRight < nLeft) continue;
            // A window from point 101 to 200 gives floor(9.9) = 9, so the edges are points 101 to
            // 110 and 191 to 200. Below a span of 10 an edge shrinks to one point, and a window of
            // one point counts at both edges.
            const int nEdge = int(std::floor(0.1 * (nRight - nLeft)));
            const int nFrom[2] = {nLeft, nRight - nEdge};
            for (int e = 0; e < 2; ++e) {
                for (int j = nFrom[e]; j <= nFrom[e] + nEdge; ++j) {
                    const double d = double(ppfSignal[i][j]) - double(ppfFit[i][j]);
                    dSum[e] += d * d;
                    ++nCount[e];
                }
            }
        }
    }
    TEdgeResiduals out;
    out.dMeniscusRms = nCount[0] ? std::sqrt(dSum[0] / double(nCount[0])) : 0.0;
    out.dBottomRms = nCount[1] ? std::sqrt(dSum[1] / double(nCount[1])) : 0.0;
    return out;
}
