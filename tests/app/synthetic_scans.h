// Scan files of one ideal species simulated by CLammIdeal with Gaussian noise: absorbance scans at 50 000 rpm
// and 20 C every 600 s, radii from 6.0 cm at a fixed spacing, loading 1.0 between meniscus 6.0 and bottom
// 7.2 cm, written as "%05d.RA1" into a folder for the loader.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/scan_file.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "numerics/nrutil.h"

struct SyntheticScanSet {
    int nScans;
    int nPoints;
    double dSpacing; // cm
    double dS;       // S
    double dD;       // cm^2/s
    double dNoise;   // standard deviation of the added noise
    unsigned nSeed;
};

// The file names written, in time order. configure (optional) is handed the solver after its solvent.
inline std::vector<std::string> WriteSyntheticScans(const std::string& folder, const SyntheticScanSet& set,
                                                    void (*configure)(CLammIdeal&) = nullptr) {
    const int n = set.nScans, points = set.nPoints;
    std::vector<ScanHeader> headers(std::size_t(n) + 1);
    float** radii = matrix(1, n, 1, points);
    float** values = matrix(1, n, 1, points);
    std::vector<int> counts(std::size_t(n) + 1, points);
    const double w = 50000 * 2 * M_PI / 60;
    for (int i = 1; i <= n; ++i) {
        ScanHeader& h = headers[std::size_t(i)];
        h = ScanHeader{};
        h.dTime = 600.0 * i;
        h.fRotorSpeed = 50000;
        h.fTemperature = 20;
        h.dOmega2t = w * w * h.dTime;
        h.dAccelerationRate = 1e6;
        for (int k = 1; k <= points; ++k)
            radii[i][k] = float(6.0 + set.dSpacing * (k - 1));
        std::fill(values[i] + 1, values[i] + points + 1, 0.0f); // the solver adds into the matrix
    }
    CLammIdeal lamm;
    lamm.CLSetModelLoaded();
    lamm.CLSetSpecies(set.dS, set.dD, 6.0, 7.2, 1.0, 6.0f, 7.2f);
    lamm.CLSetOutput(nullptr, nullptr, headers.data(), values, nullptr, 0, radii, counts.data(), 0, nullptr, n, 1,
                     1, 1, 0, 0, 0, 0, 1);
    lamm.CLSetDiscretization(nGridLowerLimit, nGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel,
                             bShutOffBackDiffusion, bOptimizeTimeInvariantGrid, bAutoGridSize, 1.0f, 0,
                             bFixedTimeStep, 0, 1e-6, dSGrid, bAutoSGrid, 0, bAutoFEAlgorithm, dMaxDcOverC,
                             0.05 * dMaxDcOverC, 0.2 * dMaxDcOverC, dMaxDcOverC, nGridSize, nGridSize,
                             bMovingHatAlgorithm, bClaverieAlgorithm, 1e-4f, dTruncationLevel, bTruncateGrid, 1.0,
                             2.0, fSNormAutoChange, fSNormWhenOptimized);
    lamm.CLSetSolvent(20, 0.73, 1.0, 1.0);
    if (configure) configure(lamm);
    EXPECT_EQ(lamm.CLSolve(), 0);
    std::mt19937 random(set.nSeed);
    std::normal_distribution<double> noise(0.0, set.dNoise);
    std::vector<std::string> names;
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= n; ++i) {
        char name[16], line[200];
        std::snprintf(name, sizeof name, "%05d.RA1", i);
        std::ofstream out(folder + name, std::ios::binary);
        std::snprintf(line, sizeof line, "synthetic scan\nR 1 20.0 50000 %.0f %.4e 280 1\n", 600.0 * i,
                      headers[std::size_t(i)].dOmega2t);
        out << line;
        for (int k = 1; k <= points; ++k) {
            std::snprintf(line, sizeof line, "%.4f %.5f 0.001\n", double(radii[i][k]), values[i][k] + noise(random));
            out << line;
        }
        names.push_back(name);
    }
    free_matrix(radii, 1, n, 1, points);
    free_matrix(values, 1, n, 1, points);
    return names;
}
