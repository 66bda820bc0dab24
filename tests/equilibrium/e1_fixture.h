// Fixture E1: ideal sedimentation equilibrium of one species of 50 kDa (vbar rho 0.73, 20 C), loading signal
// 1 above a baseline of 0.01, meniscus 6.9 and bottom 7.2 cm, one point every `spacing` cm over the cell, fit
// limits 6.91 and 7.19; one scan per rotor speed. Written straight into the scan-set globals and released at
// the end of the test; the transform settings start from their defaults.
#pragma once

#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "equilibrium/equilibrium_transforms.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "tests/support/store_access.h"

constexpr double kE1Mass = 50000.0; // g/mol
constexpr double kE1Meniscus = 6.9, kE1Bottom = 7.2, kE1Loading = 1.0, kE1Baseline = 0.01;

inline double E1Phi(double rpm) {
    const double omega = rpm * 2.0 * M_PI / 60.0;
    return (1.0 - 0.73) * omega * omega / (2.0 * 293.15 * 8.31451e7);
}

// Signal above baseline at radius r: c(r) = c0 A exp(A (r^2 - m^2)) (b^2 - m^2) / (exp(A (b^2 - m^2)) - 1).
inline double E1Concentration(double r, double rpm) {
    const double a = E1Phi(rpm) * kE1Mass;
    const double span = kE1Bottom * kE1Bottom - kE1Meniscus * kE1Meniscus;
    return kE1Loading * a * span * std::exp(a * (r * r - kE1Meniscus * kE1Meniscus)) / (std::exp(a * span) - 1.0);
}

struct E1Fixture {
    int scans = 0;
    std::vector<int> points;
    bool bLoaded = false;

    explicit E1Fixture(const std::vector<double>& rpms, double spacing = 0.001) : scans(int(rpms.size())) {
        eqTransforms = EquilibriumTransforms();
        nScans = scans;
        Writable(fMeniscus) = float(kE1Meniscus);
        Writable(fBottom) = float(kE1Bottom);
        fFitLeftLim = 6.91f;
        fFitRightLim = 7.19f;
        Writable(fVbarRho) = 0.73f;
        fRT = float(293.15 * 8.31451e7);
        Writable(fBaseline) = float(kE1Baseline);
        bFitRINoise = 0;
        const int n = int(std::lround((kE1Bottom - kE1Meniscus) / spacing)) + 1;
        pScanHeaders = new ScanHeader[std::size_t(scans) + 1]();
        pnScanPoints = ivector(1, scans);
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        ppfRadius = new float*[std::size_t(scans) + 1]();
        ppfSignal = new float*[std::size_t(scans) + 1]();
        pfRINoise = vector(1, scans);
        for (int i = 1; i <= scans; ++i) {
            points.push_back(n);
            pnScanPoints[i] = n;
            pScanHeaders[i].fRotorSpeed = float(rpms[std::size_t(i - 1)]);
            pScanHeaders[i].fTemperature = 20.0f; // the profiles are those of 293.15 K
            pScanHeaders[i].nPoints = n;
            pfRINoise[i] = 0.0f;
            ppfRadius[i] = vector(1, n);
            ppfSignal[i] = vector(1, n);
            pnFitLeftIndex[i] = 0;
            for (int k = 1; k <= n; ++k) {
                const double r = kE1Meniscus + spacing * (k - 1);
                ppfRadius[i][k] = float(r);
                ppfSignal[i][k] = float(kE1Baseline + E1Concentration(r, rpms[std::size_t(i - 1)]));
                if (pnFitLeftIndex[i] == 0 && ppfRadius[i][k] >= fFitLeftLim) pnFitLeftIndex[i] = k;
                if (ppfRadius[i][k] <= fFitRightLim) pnFitRightIndex[i] = k;
            }
        }
        InitExtrapolationRanges();
    }
    // What a loaded scan set has besides the scans, for the runs of the models: the fit, model and residual
    // rows of every scan and the common radial grid (scans in time order as given, the grid shared with the
    // scans). Released with the fixture.
    void CompleteAsLoaded() {
        pnScanOrder = ivector(1, scans);
        ppfFit = new float*[std::size_t(scans) + 1]();
        ppfModelWork = new float*[std::size_t(scans) + 1]();
        ppfResiduals = new float*[std::size_t(scans) + 1]();
        for (int i = 1; i <= scans; ++i) {
            pnScanOrder[i] = i;
            const int n = points[std::size_t(i - 1)];
            for (float** rows : {ppfFit, ppfModelWork, ppfResiduals}) {
                rows[i] = vector(1, n);
                for (int k = 1; k <= n; ++k)
                    rows[i][k] = rows == ppfResiduals ? ppfSignal[i][k] : 0.0f;
            }
        }
        free_vector(pfRINoise, 1, scans); // the grid allocates its own
        pfRINoise = nullptr;
        BuildRadialGrid();
        bLoaded = true;
    }
    ~E1Fixture() {
        if (bLoaded) {
            FreeRadialGrid(scans); // also releases pfRINoise
            free_ivector(pnScanOrder, 1, scans);
            pnScanOrder = nullptr;
            for (float*** rows : {&ppfFit, &ppfModelWork, &ppfResiduals}) {
                for (int i = 1; i <= scans; ++i)
                    free_vector((*rows)[i], 1, points[std::size_t(i - 1)]);
                delete[] *rows;
                *rows = nullptr;
            }
        } else {
            free_vector(pfRINoise, 1, scans);
        }
        for (int i = 1; i <= scans; ++i) {
            free_vector(ppfRadius[i], 1, points[std::size_t(i - 1)]);
            free_vector(ppfSignal[i], 1, points[std::size_t(i - 1)]);
        }
        delete[] ppfRadius;
        delete[] ppfSignal;
        delete[] pScanHeaders;
        free_ivector(pnScanPoints, 1, scans);
        free_ivector(pnFitLeftIndex, 1, scans);
        free_ivector(pnFitRightIndex, 1, scans);
        ppfRadius = ppfSignal = nullptr;
        pScanHeaders = nullptr;
        pnScanPoints = pnFitLeftIndex = pnFitRightIndex = nullptr;
        pfRINoise = nullptr;
        nScans = 0;
        fFitLeftLim = fFitRightLim = 0;
        eqTransforms = EquilibriumTransforms();
    }
    E1Fixture(const E1Fixture&) = delete;
    E1Fixture& operator=(const E1Fixture&) = delete;
};
