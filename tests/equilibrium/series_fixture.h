// Scans for the approach-to-equilibrium test written straight into the scan-set globals: each with its cell,
// wavelength, rotor speed, time, file name and a signal over 6.9..7.2 cm (0.002 cm spacing), released at the
// end of the test.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/equilibrium_groups.h"
#include "data/scan_set.h"
#include "numerics/nrutil.h"

// One scan to be simulated; the signal is a function that the fixture evaluates at each radius.
struct SeriesScan {
    int cell;
    float wavelength;
    float rpm;
    double hours;
    std::string name;
    std::function<double(double)> signal; // of the radius
};

// Owns the scan globals for the length of a test. Only one may exist at a time, since a second
// would overwrite the pointers of the first.
struct SeriesFixture {
    int scans = 0;
    // 151 points at 0.002 cm reach from 6.9 to 6.9 + 150 x 0.002 = 7.2 cm. The destructor uses
    // this count as a bound, so it must not change after construction.
    int points = 151;
    explicit SeriesFixture(const std::vector<SeriesScan>& list) : scans(int(list.size())) {
        nScans = scans;
        // One element more than there are scans, because scans count from 1; the parentheses zero
        // every header field not set below.
        pScanHeaders = new ScanHeader[size_t(scans) + 1]();
        pnScanPoints = ivector(1, scans);
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        pnScanOrder = ivector(1, scans);
        ppfRadius = new float*[size_t(scans) + 1]();
        ppfSignal = new float*[size_t(scans) + 1]();
        ppszScanFileNames = new char*[size_t(scans) + 1]();
        for (int i = 1; i <= scans; ++i) {
            // The list counts from 0 and the globals from 1.
            const SeriesScan& s = list[size_t(i - 1)];
            pScanHeaders[i].nCell = s.cell;
            pScanHeaders[i].fWavelength = s.wavelength;
            pScanHeaders[i].fRotorSpeed = s.rpm;
            pScanHeaders[i].dTime = s.hours * 3600.0;
            pScanHeaders[i].fTemperature = 20.0f;
            pnScanPoints[i] = points;
            pnScanOrder[i] = i;
            // Five points are left out at each end: indices 6 to 146, or 6.91 to 7.19 cm.
            pnFitLeftIndex[i] = 6;
            pnFitRightIndex[i] = points - 5;
            ppfRadius[i] = vector(1, points);
            ppfSignal[i] = vector(1, points);
            for (int k = 1; k <= points; ++k) {
                ppfRadius[i][k] = float(6.9 + 0.002 * (k - 1));
                // The signal is taken at the radius as rounded to float, so data and stored radii
                // belong together exactly.
                ppfSignal[i][k] = float(s.signal(ppfRadius[i][k]));
            }
            ppszScanFileNames[i] = new char[s.name.size() + 1];
            std::strcpy(ppszScanFileNames[i], s.name.c_str());
        }
    }
    ~SeriesFixture() {
        // The rows go before the pointer arrays that hold them.
        for (int i = 1; i <= scans; ++i) {
            free_vector(ppfRadius[i], 1, points);
            free_vector(ppfSignal[i], 1, points);
            delete[] ppszScanFileNames[i];
        }
        delete[] ppfRadius;
        delete[] ppfSignal;
        delete[] ppszScanFileNames;
        delete[] pScanHeaders;
        free_ivector(pnScanPoints, 1, scans);
        free_ivector(pnFitLeftIndex, 1, scans);
        free_ivector(pnFitRightIndex, 1, scans);
        free_ivector(pnScanOrder, 1, scans);
        // Null pointers and a scan count of 0 keep later tests from reaching the released memory.
        ppfRadius = ppfSignal = nullptr;
        ppszScanFileNames = nullptr;
        pScanHeaders = nullptr;
        pnScanPoints = pnFitLeftIndex = pnFitRightIndex = pnScanOrder = nullptr;
        nScans = 0;
        FreeSeries();
    }
    // A copy would release the same globals a second time.
    SeriesFixture(const SeriesFixture&) = delete;
    SeriesFixture& operator=(const SeriesFixture&) = delete;
};
