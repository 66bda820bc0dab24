// Detection corrections of the solver output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/lamm/lamm_test_support.h"

using namespace lamm_test;

namespace {

std::vector<float> Uniform(double from, double to, int n) {
    std::vector<float> r(n + 1);
    for (int j = 1; j <= n; j++)
        r[j] = static_cast<float>(from + (to - from) * (j - 1) / (n - 1));
    return r;
}

} // namespace

// Photobleaching towards the level L at rate k: factor L + (1 - L) exp(-k t); L = 0.3, k = 3600/h = 1/s,
// t = 1 s: 0.3 + 0.7 / e = 0.557516.
TEST(Detection, SignalFactors) {
    CLammIdeal l;
    std::vector<float> r = Uniform(6.0, 7.0, 5);
    l.CLSetSignalTimeDrift(1, 0, 0.0f, 1, 3600.0f, 0.3f);
    ASSERT_TRUE(l.CLSignalFactors(1.0, 5, r.data(), 40000, 4.0));
    EXPECT_NEAR(l.pdSignalFactor[3], 0.3 + 0.7 * std::exp(-1.0), 1e-6);
    EXPECT_NEAR(l.pdSignalFactor[1], 0.55752, 5e-6);

    l.CLSetSignalTimeDrift(1, 1, 36.0f, 0, 0.0f, 0.3f); // 36 per hour: 0.01 per second
    ASSERT_TRUE(l.CLSignalFactors(10.0, 5, r.data(), 40000, 4.0));
    EXPECT_NEAR(l.pdSignalFactor[2], 1.1, 1e-12);

    l.CLSetSignalTimeDrift(0, 1, 36.0f, 0, 0.0f, 0.3f);
    EXPECT_FALSE(l.CLSignalFactors(10.0, 5, r.data(), 40000, 4.0));
    EXPECT_EQ(l.pdSignalFactor[2], 1.0);
}

TEST(Detection, MagnificationOfOneLeavesTheSignal) {
    CLammIdeal l;
    l.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    l.CLSetRadialMagnificationGradient(1, 1.0f);
    EXPECT_EQ(l.dMagnificationGradient, 0.0);
    l.CLSetRadialMagnificationGradient(1, 1.1f);
    EXPECT_NEAR(l.dMagnificationGradient, 0.1, 1e-6);
    l.CLSetRadialMagnificationGradient(0, 1.1f);
    EXPECT_EQ(l.dMagnificationGradient, 0.0);
}

// The bottom cuts the excitation cone of radius R: a point at distance d = R/2 keeps
// 1 - (2 R^2 acos(1/2) - (R/2) R sin(acos(1/2))) / (2 pi R^2) = 0.735583 of its signal; d = 0 keeps 1/2.
TEST(Detection, ExcitationShadowNearTheBottom) {
    CLammIdeal l;
    float radii[5] = {0, 7.0f, 7.15f, 7.2f, 7.25f};
    float row[5] = {0, 1, 1, 1, 1};
    l.CLApplyExcitationShadow(row, radii, 4, 7.2, 0.1);
    EXPECT_EQ(row[1], 1.0f) << "0.2 cm before the bottom";
    EXPECT_NEAR(row[2], 0.735583, 1e-5);
    EXPECT_NEAR(row[3], 0.5, 1e-6);
    EXPECT_LT(row[4], 0.5f);
}

// A Gaussian beam spreads a constant signal into itself wherever the whole beam lies inside the cell;
// near the ends the part of the beam outside the cell sees no signal.
TEST(Detection, ConvolutionKeepsAConstantRowInsideTheCell) {
    LammRun run;
    run.points = 201;
    run.m = 6.0;
    run.b = 7.2;
    for (bool perScan : {false, true}) {
        run.perScanRadii = perScan;
        auto st = Configure(run);
        CLammIdeal& l = *st->lamm;
        l.CLSetRadialConvolution(1, 0.02f, 2.0f);
        if (!perScan) {
            ASSERT_EQ(l.nRadiiUniform, 1); // kernel of Gaussian weights
            ASSERT_NE(l.pfConvolutionKernel, nullptr);
        } // float per-scan radii are not uniform to 1e-8 cm: the direct sum
        std::vector<float> row(run.points + 1, 2.5f);
        l.CLApplyRadialConvolution(row.data(), st->radii.data(), run.points, 0.02, 2.0, run.m, run.b);
        for (int j = 10; j <= run.points - 10; j++)
            EXPECT_NEAR(row[j], 2.5, 1e-5) << "point " << j << (perScan ? " per scan" : "");
        EXPECT_LT(row[1], 2.4f);
        EXPECT_LT(row[run.points], 2.4f);
    }
    CLammIdeal off;
    off.CLSetRadialConvolution(1, 0.001f, 2.0f);
    EXPECT_EQ(off.bRadialConvolution, 0);
}

// Finite radial resolution averages transmitted light: a constant absorbance stays, saturated values
// (>= 100) are left alone, and a step is smoothed into an absorbance between its two sides.
TEST(Detection, RadialResolutionAveragesTransmittedLight) {
    CLammIdeal l;
    const int n = 101;
    std::vector<float> r = Uniform(6.0, 7.0, n);
    std::vector<float> flat(n + 1, 0.8f);
    l.CLRadialResolutionOnRow(n, 0.05, r.data(), flat.data());
    for (int j = 1; j <= n; j++)
        EXPECT_NEAR(flat[j], 0.8, 1e-6);

    std::vector<float> step(n + 1);
    for (int j = 1; j <= n; j++)
        step[j] = j <= 50 ? 0.0f : (j >= 52 ? 150.0f : 1.0f);
    l.CLRadialResolutionOnRow(n, 0.05, r.data(), step.data());
    EXPECT_EQ(step[60], 150.0f);
    EXPECT_GT(step[51], 0.0f);
    EXPECT_LT(step[51], 1.0f); // mostly light from the clear side
    EXPECT_GT(step[49], 0.0f); // the clear side sees the absorbing neighbours
    EXPECT_EQ(step[40], 0.0f); // beyond 2 sigma nothing changes

    std::vector<double> grid(n + 1), prof(n + 1, 0.3);
    for (int j = 1; j <= n; j++)
        grid[j] = r[j];
    l.CLRadialResolutionOnGrid(n, 0.05, grid.data(), prof.data());
    EXPECT_NEAR(prof[50], 0.3, 1e-12);
}

// The settings as the fluorescence commands store them: drift as a fraction per hour, rate per hour, level
// as a fraction. A scan at 3600 s: drift 0.025 gives 1.025; rate 1/h to level 0.8 gives 0.8 + 0.2/e; both
// multiply. Gradient 1.1 with the meniscus at 6 cm: x1.1 at 7 cm, x1 at the meniscus.
TEST(Detection, StoredFluorescenceSettingsOnAScanAtOneHour) {
    struct Case {
        uint8_t linear, photo;
        float drift, rate, level;
        double factor;
    };
    const Case cases[] = {
        {1, 0, 0.025f, 0, 1, 1.025},
        {0, 1, 0, 1, 0.8f, 0.873576},
        {1, 1, 0.025f, 1, 0.8f, 1.025 * 0.873576},
    };
    std::vector<float> r = Uniform(6.0, 7.0, 3);
    for (const Case& c : cases) {
        CLammIdeal l;
        l.CLSetSignalTimeDrift(1, c.linear, c.drift, c.photo, c.rate, c.level);
        ASSERT_TRUE(l.CLSignalFactors(3600.0, 3, r.data(), 40000, 4.0));
        EXPECT_NEAR(l.pdSignalFactor[2], c.factor, 2e-6) << int(c.linear) << int(c.photo);
    }
    CLammIdeal g;
    g.CLSetSpecies(4.0, 6e-7, 6.0, 7.2, 1.0, 6.1f, 7.1f);
    g.CLSetRadialMagnificationGradient(1, 1.1f);
    EXPECT_NEAR((7.0 - g.dMeniscus) * g.dMagnificationGradient + 1, 1.1, 1e-6);
    EXPECT_NEAR((6.0 - g.dMeniscus) * g.dMagnificationGradient + 1, 1.0, 1e-12);
    CLammIdeal w;
    w.CLSetRadialConvolution(1, 0.0005f, 2.0f);
    EXPECT_EQ(w.bRadialConvolution, 0) << "a width of 0.0005 cm leaves the signal";
}
