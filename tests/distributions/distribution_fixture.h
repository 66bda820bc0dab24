// A small distribution problem on the global scan set for the tests of the distributions folder: nScans
// scans on a common grid of nRadii radii r_k = 6.0 + 0.1 k, a fit window, n kernels and the data, all
// written directly into the globals (data/scan_set.h, distributions/normal_equations.h) and released at
// the end of the test.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"

struct DistributionProblem {
    int n, scans, radii;

    // kernel(i, j, k) and data(j, k) fill the kernels and the data over every radius.
    DistributionProblem(int nUnknowns, int nScansIn, int nRadii, int fitFirst, int fitLast,
                        const std::function<double(int, int, int)>& kernel,
                        const std::function<double(int, int)>& data)
        : n(nUnknowns), scans(nScansIn), radii(nRadii) {
        nScans = scans;
        nGridPoints = radii;
        pfGridRadius = vector(1, radii);
        for (int k = 1; k <= radii; ++k)
            pfGridRadius[k] = float(6.0 + 0.1 * k);
        ppfGridSignal = matrix(1, scans, 1, radii);
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= radii; ++k)
                ppfGridSignal[j][k] = float(data(j, k));
        iGridFitFirst = fitFirst;
        iGridFitLast = fitLast;
        fGridSignalCount = float(scans * (fitLast - fitFirst + 1));
        nDistributionPoints = n;
        nRegularizedUnknowns = n;
        bSizeShapeGrid = 0;
        bSizeShapeDiscrete = 0;
        bFirstGridPointDiscrete = 0;
        bFixedBufferColumn = 0;
        bTimeCourseModel = 0;
        bUsePriorProbability = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        fDistributionBaseline = 0;
        fConfidenceLevel = 0.95f;
        dLnAlphaCap = 100.0;
        hProgressDC = nullptr;
        bAbort = false;
        allocated = AllocKernelMatrix(n, scans, radii) && AllocNormalEquations(n, scans, radii);
        for (int i = 1; i <= n && allocated; ++i)
            for (int j = 1; j <= scans; ++j)
                for (int k = 1; k <= radii; ++k)
                    pppfKernel[i][j][k] = float(kernel(i, j, k));
    }
    ~DistributionProblem() {
        FreeKernelMatrix(n);
        FreeNormalEquations(n);
        free_matrix(ppfGridSignal, 1, scans, 1, radii);
        free_vector(pfGridRadius, 1, radii);
        ppfGridSignal = nullptr;
        pfGridRadius = nullptr;
        nScans = nGridPoints = 0;
        nDistributionPoints = nRegularizedUnknowns = 0;
        bFixedBufferColumn = 0;
        bAbort = false;
    }
    DistributionProblem(const DistributionProblem&) = delete;
    DistributionProblem& operator=(const DistributionProblem&) = delete;

    // Copies of the data and the kernels, [j][k] and [i][j][k] flattened.
    std::vector<float> Data() const {
        std::vector<float> v;
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= radii; ++k)
                v.push_back(ppfGridSignal[j][k]);
        return v;
    }
    std::vector<float> Kernels() const {
        std::vector<float> v;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= scans; ++j)
                for (int k = 1; k <= radii; ++k)
                    v.push_back(pppfKernel[i][j][k]);
        return v;
    }

    bool allocated = false;
};

// The fixture of the noise-elimination checks: 3 unknowns, 4 scans, 8 radii, fit window 2..7; boundaries
// K_i(j, k) = 1 / (1 + exp((6.0 + 0.15 i j - r_k) / 0.05)), data a combination of them with a parabolic
// time-invariant term, a linear radially invariant term and alternating noise.
inline double BoundaryKernel(int i, int j, int k) {
    const double r = 6.0 + 0.1 * k;
    return 1.0 / (1.0 + std::exp((6.0 + 0.15 * i * j - r) / 0.05));
}
inline double SmallNoise(int j, int k) {
    return 0.005 * (((j + k) % 2) ? -1.0 : 1.0) * (1 + (j * k) % 3);
}
inline double NoisyData(double c1, double c2, double c3, int j, int k) {
    return c1 * BoundaryKernel(1, j, k) + c2 * BoundaryKernel(2, j, k) + c3 * BoundaryKernel(3, j, k) +
           0.05 * (k - 4) * (k - 4) / 16.0 + 0.02 * j + SmallNoise(j, k);
}
