// The gradient check and the edge residuals of the loaded scans without a window.
#include "display/residual_checks.h"
#include "tests/support/store_access.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/nrutil.h"

namespace {

class ResidualChecksTest : public ::testing::Test {
  protected:
    // Scans of 21 points 0.01 cm apart from 6.0 cm, fitted over all points, with the signals given (fit 0).
    void Load(const std::vector<std::vector<float>>& signals) {
        AllocateScanSet(int(signals.size()));
        for (int i = 1; i <= nScans; ++i) {
            pnScanPoints[i] = 21;
            pnFitLeftIndex[i] = 1;
            pnFitRightIndex[i] = 21;
            for (float** a : {ppfRadius, ppfSignal, ppfFit})
                a[i] = vector(1, 21);
            for (int j = 1; j <= 21; ++j) {
                ppfRadius[i][j] = 6.0f + 0.01f * float(j - 1);
                ppfSignal[i][j] = signals[std::size_t(i) - 1][std::size_t(j) - 1];
                ppfFit[i][j] = 0.f;
            }
        }
        Writable(fMeniscus) = 5.9f;
        fFitLeftLim = 6.0f;
        fFitRightLim = 6.2f;
        Writable(fBottom) = 7.2f;
    }
    void TearDown() override {
        FreeScanSet();
        Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0.f;
        bFluorescenceData = 0;
    }
    // A signal rising by rise per point (0.01 cm) from point from on, for count slopes, flat elsewhere.
    static std::vector<float> Ramp(int from, int count, float rise) {
        std::vector<float> y(21, 0.f);
        for (int j = 1; j < 21; ++j)
            y[std::size_t(j)] = y[std::size_t(j) - 1] + (j >= from && j < from + count ? rise : 0.f);
        return y;
    }
};

// Four successive slopes above the limit are steep, three are not; the first steep scan by index is named,
// with the radius where the slopes start and the largest of them.
TEST_F(ResidualChecksTest, SteepGradients) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> signals;
        int scan;
        float radius, gradient;
    } cases[] = {
        {"gentle", {Ramp(1, 20, 4.f)}, 0, 0, 0},            // 400 per cm
        {"three steep slopes", {Ramp(5, 3, 6.f)}, 0, 0, 0}, // 600 per cm, too short
        {"four steep slopes", {Ramp(1, 20, 1.f), Ramp(8, 4, 6.f)}, 2, 6.07f, 600.f},
        {"the first scan first", {Ramp(10, 5, 7.f), Ramp(2, 6, 8.f)}, 1, 6.09f, 700.f},
    };
    for (const Case& k : cases) {
        FreeScanSet();
        Load(k.signals);
        const TSteepGradient steep = FindSteepGradient(500.f);
        EXPECT_EQ(steep.iScan, k.scan) << k.name;
        if (k.scan == 0) continue;
        EXPECT_FLOAT_EQ(steep.fRadius, k.radius) << k.name;
        EXPECT_NEAR(steep.fGradient, k.gradient, 0.01f * k.gradient) << k.name;
    }
    // not checked: fluorescence data, fit limits out of order
    bFluorescenceData = 1;
    EXPECT_EQ(FindSteepGradient(500.f).iScan, 0);
    bFluorescenceData = 0;
    fFitLeftLim = 5.8f; // before the meniscus
    EXPECT_EQ(FindSteepGradient(500.f).iScan, 0);
}

// 21 points in the fit window: each edge is floor(0.1 x 20) + 1 = 3 points. Residuals 0.3 on the left edge
// and -0.4 on the right edge of one scan, 0 elsewhere, and a second scan without residuals: the rms over both
// scans' edges is 0.3 / sqrt(2) and 0.4 / sqrt(2).
TEST_F(ResidualChecksTest, EdgeResidualsOfTheFitWindows) {
    std::vector<float> edges(21, 0.f);
    for (int j = 0; j < 3; ++j) {
        edges[std::size_t(j)] = 0.3f;
        edges[std::size_t(20 - j)] = -0.4f;
    }
    Load({edges});
    TEdgeResiduals r = EdgeResidualRms();
    EXPECT_NEAR(r.dMeniscusRms, 0.3, 1e-7);
    EXPECT_NEAR(r.dBottomRms, 0.4, 1e-7);
    FreeScanSet();
    Load({edges, std::vector<float>(21, 0.f)});
    r = EdgeResidualRms();
    EXPECT_NEAR(r.dMeniscusRms, 0.3 / std::sqrt(2.0), 1e-7);
    EXPECT_NEAR(r.dBottomRms, 0.4 / std::sqrt(2.0), 1e-7);
    FreeScanSet();
    r = EdgeResidualRms();
    EXPECT_EQ(r.dMeniscusRms, 0.0);
    EXPECT_EQ(r.dBottomRms, 0.0);
}

} // namespace
