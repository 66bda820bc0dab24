// Kernels of a run whose rotor accelerated from rest at a finite rate ("ramp rotor speed"): the list against
// single solutions and the boundaries against m exp(s w^2t) of the ramped run.
//
// Under the ramp the solver writes each scan at its recorded time (ScanHeader::dRecordedTime) and the
// closed form without diffusion uses the scan's w^2t; the ramp itself comes from the first scan's
// acceleration rate and duration. The scan reader fills all of these; a hand-made scan set must too, or the
// kernels are written at t = 0 (the loading profile).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/lamm_template.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "tests/distributions/kernel_fixture.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

class KernelRampTest : public KernelTest {};

// The radius where a kernel column first reaches level, interpolated between grid radii.
double Crossing(const float* column, double level) {
    for (int k = 2; k <= nGridPoints; ++k)
        if (column[k - 1] < level && column[k] >= level)
            return pfGridRadius[k - 1] + (pfGridRadius[k] - pfGridRadius[k - 1]) * (level - column[k - 1]) /
                                             (column[k] - column[k - 1]);
    return 0;
}

TEST_F(KernelRampTest, RampedRunAgainstSingleSolutionsAndBoundaryPositions) {
    const double rpm = 50000, rate = 200, ramp = rpm / rate, W = rpm * M_PI / 30; // 250 s ramp
    const std::vector<double> times{1000.0, 2000.0, 3000.0};
    const int scans = 3, points = 241; // radii 6.0 .. 7.2 every 0.005 cm
    ScanSetFixture set(times, points);
    std::vector<double> w2t(scans + 1);
    for (int i = 1; i <= scans; ++i) {
        ScanHeader& h = pScanHeaders[i];
        h.dRecordedTime = h.dTime; // times as recorded, not from w^2t
        w2t[size_t(i)] = W * W * (h.dTime - 2 * ramp / 3); // ramp from rest (W^2 ramp / 3), then W
        h.dOmega2t = w2t[size_t(i)];
        h.dAccelerationRate = rate;
        h.dAccelerationDuration = ramp;
    }
    bRampRotorSpeed = 1;
    bTimesFromW2t = 0;
    const int n = 2;
    const double s[] = {0, 4, 4}, D[] = {0, 6e-7, 0}, vbar[] = {0, 0.73, 0.73};
    ASSERT_TRUE(AllocKernelMatrix(n, scans, points));
    nDistributionPoints = n;
    LammSolverState.dSolverS = 4;
    LammSolverState.dSolverD = 6e-7;

    float** single = matrix(1, scans, 1, points);
    for (int workers : {1, 3}) {
        nLammThreads = workers;
        RunSVContiSedList(nullptr, n, s, D, vbar);
        for (int j = 1; j <= n; ++j) {
            CLammIdeal lamm;
            ConfigureKernelTemplate(lamm, nullptr, s[j], D[j]);
            lamm.CLSetSD(s[j], D[j], single, pfGridRadius, nGridPoints, nullptr, nullptr);
            ASSERT_EQ(lamm.CLSolve(), 0) << j;
            for (int i = 1; i <= scans; ++i)
                for (int k = 1; k <= points; ++k)
                    ASSERT_EQ(pppfKernel[j][i][k], single[i][k]) << workers << " workers, kernel " << j;
        }
    }
    free_matrix(single, 1, scans, 1, points);

    // Boundary at m exp(s w^2t) and plateau exp(-2 s w^2t) of the ramped run. Without the ramp (w^2t = W^2 t)
    // the boundary would lie 0.011 cm further and the plateau 0.0037 lower: both tolerances exclude that.
    for (int i = 1; i <= scans; ++i) {
        const double k = 4e-13 * w2t[size_t(i)], boundary = 6.0 * std::exp(k), plateau = std::exp(-2 * k);
        const int probe = int(std::lround((6.9 - 6.0) / 0.005)) + 1;
        // with diffusion: the half-plateau radius of the spreading boundary, and the plateau
        EXPECT_NEAR(pppfKernel[1][i][probe], plateau, 5e-4) << "scan " << i;
        EXPECT_NEAR(Crossing(pppfKernel[1][i], 0.5 * plateau), boundary, 2e-3) << "scan " << i;
        EXPECT_LT(pppfKernel[1][i][1], 0.05f) << "scan " << i; // the meniscus is cleared
        // without diffusion: a step
        for (int r = 1; r <= points; ++r) {
            const double x = pfGridRadius[r];
            if (std::fabs(x - boundary) < 0.006) continue;
            EXPECT_NEAR(pppfKernel[2][i][r], x < boundary ? 0.0 : plateau, 2e-4) << "scan " << i << " at " << x;
        }
    }
    FreeKernelMatrix(n);
}

} // namespace
