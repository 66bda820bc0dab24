// A small scan set written straight into the globals of data/scan_set.h for the kernel, recording and grid
// tests: scans at given times (time order = scan order), all on the same radii m + (b - m)(k - 1)/(n - 1),
// which are also the common grid; fit and model-work rows zero. Released (and the globals cleared) at the
// end of the test.
#pragma once

#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "numerics/nrutil.h"
#include "tests/support/store_access.h"

// Fills the scan globals in its constructor and frees them in its destructor, so the data live as
// long as the local object in a test. Arrays run from 1, and scans and points are kept because the
// free calls need the bounds used for the allocations. The constructor overwrites the global
// pointers without freeing what they held, so only one object may exist at a time. Tests adjust
// single globals after constructing it.
struct ScanSetFixture {
    int scans, points;

    ScanSetFixture(const std::vector<double>& times, int nPoints, double m = 6.0, double b = 7.2,
                   float rpm = 50000, float temperature = 20, double rFirst = -1, double rLast = -1)
        : scans(int(times.size())), points(nPoints) {
        nScans = scans;
        Writable(fMeniscus) = float(m);
        Writable(fBottom) = float(b);
        // A negative radius means "not given": the grid then starts at m, and in the same way ends
        // at b.
        if (rFirst < 0) rFirst = m;
        if (rLast < 0) rLast = b;
        pScanHeaders = new ScanHeader[std::size_t(scans) + 1]();
        pnScanOrder = ivector(1, scans);
        pnScanPoints = ivector(1, scans);
        ppfRadius = new float*[std::size_t(scans) + 1]();
        ppfSignal = new float*[std::size_t(scans) + 1]();
        ppfFit = new float*[std::size_t(scans) + 1]();
        ppfModelWork = new float*[std::size_t(scans) + 1]();
        pfGridRadius = vector(1, points);
        // Needs at least two points because of the division by points - 1; 25 points from 6.0 to
        // 7.2 lie 1.2/24 = 0.05 apart.
        for (int k = 1; k <= points; ++k)
            pfGridRadius[k] = float(rFirst + (rLast - rFirst) * (k - 1) / (points - 1));
        nGridPoints = points;
        ppfGridSignal = new float*[std::size_t(scans) + 1]();
        for (int i = 1; i <= scans; ++i) {
            pnScanOrder[i] = i;
            pnScanPoints[i] = points;
            ScanHeader& h = pScanHeaders[i];
            h.dTime = times[std::size_t(i - 1)];
            h.fRotorSpeed = rpm;
            h.fTemperature = temperature;
            h.nPoints = points;
            h.cType = 'R';
            ppfRadius[i] = vector(1, points);
            ppfSignal[i] = vector(1, points);
            ppfFit[i] = vector(1, points);
            ppfModelWork[i] = vector(1, points);
            for (int k = 1; k <= points; ++k)
                ppfRadius[i][k] = pfGridRadius[k];
            // The grid rows are the signal rows themselves, which works because both lie on the
            // same radii; a write through one shows in the other.
            ppfGridSignal[i] = ppfSignal[i];
        }
        iGridFitFirst = 1;
        iGridFitLast = points;
        fFitLeftLim = pfGridRadius[1];
        fFitRightLim = pfGridRadius[points];
    }
    ~ScanSetFixture() {
        // Rows are freed before the arrays that point to them, and the shared signal rows once,
        // through ppfSignal.
        for (int i = 1; i <= scans; ++i) {
            free_vector(ppfRadius[i], 1, points);
            free_vector(ppfSignal[i], 1, points);
            free_vector(ppfFit[i], 1, points);
            free_vector(ppfModelWork[i], 1, points);
        }
        delete[] ppfRadius;
        delete[] ppfSignal;
        delete[] ppfFit;
        delete[] ppfModelWork;
        delete[] ppfGridSignal;
        delete[] pScanHeaders;
        free_ivector(pnScanOrder, 1, scans);
        free_ivector(pnScanPoints, 1, scans);
        free_vector(pfGridRadius, 1, points);
        ppfRadius = ppfSignal = ppfFit = ppfModelWork = ppfGridSignal = nullptr;
        pScanHeaders = nullptr;
        pnScanOrder = pnScanPoints = nullptr;
        pfGridRadius = nullptr;
        nScans = 0;
        nGridPoints = 0;
        fFitLeftLim = fFitRightLim = 0;
    }
};
