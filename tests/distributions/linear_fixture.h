// The scan set of the linear-solve and evaluation tests: ScanSetFixture plus what a loaded set holds for the
// linear solves (grid means, noise, fit-limit indices, the per-species signals with their mean profiles),
// with every species included; released (and the globals cleared) at the end of the test.
#pragma once

#include <vector>

#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "numerics/nrutil.h"
#include "scan_set_fixture.h"

struct LinearScanSetFixture : ScanSetFixture {
    LinearScanSetFixture(const std::vector<double>& times, int nPoints, double m = 6.0, double b = 7.2,
                         float rpm = 50000, double rFirst = -1, double rLast = -1)
        : ScanSetFixture(times, nPoints, m, b, rpm, 20, rFirst, rLast) {
        pfGridMeanPerPoint = vector(1, points);
        pfGridMeanPerScan = vector(1, scans);
        pfTINoise = vector(1, points);
        pfTINoiseSubtracted = vector(1, points);
        pfRINoise = vector(1, scans);
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        for (int s = 1; s <= scans; ++s) {
            pnFitLeftIndex[s] = 1;
            pnFitRightIndex[s] = points;
            for (int p = 1; p <= points; ++p)
                ppfFit[s][p] = ppfModelWork[s][p] = ppfSignal[s][p] = 0;
        }
        for (int j = 1; j <= points; ++j)
            pfTINoise[j] = pfTINoiseSubtracted[j] = 0;
        for (int k = 1; k <= 4; ++k) {
            pppfSpeciesSignal[k] = matrix(1, scans, 1, points);
            for (int s = 1; s <= scans; ++s)
                for (int j = 1; j <= points; ++j)
                    pppfSpeciesSignal[k][s][j] = 0;
            ppfSpeciesGridVector[k] = vector(1, points);
            ppfSpeciesScanVector[k] = vector(1, scans);
        }
        nSpeciesSignalScans = scans;
        nSpeciesSignalGridPoints = points;
    }
    // The fit window on the grid, and the same points on every scan.
    void Window(int first, int last) {
        iGridFitFirst = first;
        iGridFitLast = last;
        for (int s = 1; s <= scans; ++s) {
            pnFitLeftIndex[s] = first;
            pnFitRightIndex[s] = last;
        }
    }
    ~LinearScanSetFixture() {
        free_vector(pfGridMeanPerPoint, 1, points);
        free_vector(pfGridMeanPerScan, 1, scans);
        free_vector(pfTINoise, 1, points);
        free_vector(pfTINoiseSubtracted, 1, points);
        free_vector(pfRINoise, 1, scans);
        free_ivector(pnFitLeftIndex, 1, scans);
        free_ivector(pnFitRightIndex, 1, scans);
        pfGridMeanPerPoint = pfGridMeanPerScan = pfTINoise = pfTINoiseSubtracted = pfRINoise = nullptr;
        pnFitLeftIndex = pnFitRightIndex = nullptr;
        for (int k = 1; k <= 4; ++k) {
            free_matrix(pppfSpeciesSignal[k], 1, scans, 1, points);
            free_vector(ppfSpeciesGridVector[k], 1, points);
            free_vector(ppfSpeciesScanVector[k], 1, scans);
            pppfSpeciesSignal[k] = nullptr;
            ppfSpeciesGridVector[k] = ppfSpeciesScanVector[k] = nullptr;
        }
        nSpeciesSignalScans = nSpeciesSignalGridPoints = 0;
        fGridSignalSum = fGridSignalCount = 0;
    }
};
