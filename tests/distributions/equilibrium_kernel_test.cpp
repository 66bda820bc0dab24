// The ideal equilibrium kernel against its closed form: the mean over r^2 between meniscus and bottom is the
// amplitude, the exponent follows each scan's own speed and temperature, and the three targets (fit, species
// signal, kernel column) receive the same profile.
#include <gtest/gtest.h>

#include <cmath>

#include "data/scan_file.h"
#include "distributions/equilibrium_kernel.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "kernel_fixture.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "scan_set_fixture.h"

namespace {

int nPolls = 0;
bool KeyAtFirstPoll() { return ++nPolls == 1; }

class EquilibriumKernelTest : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        saved = pfnEquilibriumKernel;
        pfnEquilibriumKernel = nullptr;
        InstallIdealEquilibriumKernel();
        FluorescenceCorrections = TFluorescenceCorrections{};
        bSolveAmplitudes = 0;
        bFitTINoise = bFitRINoise = 0;
    }
    void TearDown() override {
        pfnEquilibriumKernel = saved;
        SetKeyPollHook(nullptr);
        bAbort = false;
        KernelTest::TearDown();
    }
    EquilibriumKernelHook saved = nullptr;
};

// Closed form of the profile at r for one scan.
double Profile(double Mb, double amplitude, double rpm, double T, double m, double b, double r) {
    const double w = rpm * 2 * M_PI / 60;
    const double k = Mb * w * w / (2 * 8.31451e7 * (T + 273.15));
    const double mean = (std::exp(k * (b * b - r * r)) - std::exp(k * (m * m - r * r))) / (k * (b * b - m * m));
    return amplitude / mean;
}

TEST_F(EquilibriumKernelTest, FitTargetFollowsEachScansSpeedAndTemperatureAndSums) {
    ScanSetFixture set({1000, 2000}, 101, 6.8, 7.2);
    pScanHeaders[2].fRotorSpeed = 20000;
    pScanHeaders[2].fTemperature = 4;
    BuildEquilibriumKernel(2000, 0.8);
    for (int i = 1; i <= 2; ++i) {
        const auto& h = pScanHeaders[i];
        double sumOverR2 = 0;
        for (int p = 1; p <= 101; p += 25) {
            const double r = ppfRadius[i][p];
            const double expected = Profile(2000, 0.8, h.fRotorSpeed, h.fTemperature, fMeniscus, fBottom, r);
            EXPECT_NEAR(ppfFit[i][p], expected, 2e-6 * expected);
        }
        // trapezoid mean over r^2 (dr^2 = 2 r dr)
        for (int p = 1; p < 101; ++p) {
            const double r0 = ppfRadius[i][p], r1 = ppfRadius[i][p + 1];
            sumOverR2 += 0.5 * (ppfFit[i][p] + ppfFit[i][p + 1]) * (r1 * r1 - r0 * r0);
        }
        EXPECT_NEAR(sumOverR2 / (double(fBottom) * fBottom - double(fMeniscus) * fMeniscus), 0.8, 1e-3 * 0.8);
    }
    EXPECT_GT(ppfFit[1][101] / ppfFit[1][1], ppfFit[2][101] / ppfFit[2][1]); // the faster scan is steeper
    const float before = ppfFit[1][50];
    BuildEquilibriumKernel(0, 0.25); // flat, added to what the fit holds
    EXPECT_NEAR(ppfFit[1][50], before + 0.25f, 1e-6);
}

TEST_F(EquilibriumKernelTest, SpeciesSignalAndKernelColumnTargets) {
    ScanSetFixture set({1000, 2000}, 51, 6.8, 7.2);
    pppfSpeciesSignal[2] = matrix(1, 2, 1, 51);
    iCurrentSpecies = 2;
    bFitTINoise = 1;
    BuildEquilibriumKernel(20000, 1.0);
    for (int p = 1; p <= 51; p += 10)
        EXPECT_NEAR(pppfSpeciesSignal[2][1][p], Profile(20000, 1.0, 50000, 20, fMeniscus, fBottom, pfGridRadius[p]),
                    2e-6 * pppfSpeciesSignal[2][1][p]);
    EXPECT_EQ(ppfFit[1][1], 0.0f); // nothing added to the fit
    free_matrix(pppfSpeciesSignal[2], 1, 2, 1, 51);
    pppfSpeciesSignal[2] = nullptr;

    bModelContinuous = 1;
    ASSERT_TRUE(AllocKernelMatrix(3, 2, 51));
    iCurrentGridPoint = 2;
    nPolls = 0;
    SetKeyPollHook(&KeyAtFirstPoll); // a key at the first scan: flagged, both scans still done
    BuildEquilibriumKernel(20000, 1.0);
    EXPECT_TRUE(bAbort);
    for (int s = 1; s <= 2; ++s) {
        EXPECT_NEAR(pppfKernel[2][s][51], Profile(20000, 1.0, 50000, 20, fMeniscus, fBottom, pfGridRadius[51]), 2e-6 * 63);
        EXPECT_EQ(pppfKernel[1][s][51], 0.0f);
        EXPECT_EQ(pppfKernel[3][s][51], 0.0f);
    }
    FreeKernelMatrix(3);
    bModelContinuous = 0;
    iCurrentGridPoint = 0;
}

TEST_F(EquilibriumKernelTest, WithoutAnInstalledKernelNothingIsDone) {
    ScanSetFixture set({1000}, 11);
    pfnEquilibriumKernel = nullptr;
    BuildEquilibriumKernel(20000, 1.0);
    EXPECT_EQ(ppfFit[1][5], 0.0f);
}

} // namespace
