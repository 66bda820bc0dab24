// The direct boundary model of a g(s*) curve against the sedimentation of sharp boundaries without
// diffusion: each boundary at r_m e^(w2t s), its plateau diluted radially by e^(-2 w2t s).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "data/scan_set.h"
#include "distributions/direct_boundary.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

class DirectBoundaryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        AllocParameterStore();
    }
    void TearDown() override {
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        Writable(fMeniscus) = Writable(fBottom) = 0;
    }
};

} // namespace

// Two scans at w2t 4e10 and 8e10: two boundaries of g 1 and 2 at 3 and 5 S (ds 2 S, so heights 2 and 4
// before dilution). Beyond both boundaries the fit is the sum of the diluted plateaus, between them the
// first alone, before them zero. Without a cell nothing changes.
TEST_F(DirectBoundaryTest, StepsSitAtTheBoundariesWithDilutedPlateaus) {
    ScanSetFixture set({1000.0, 2000.0}, 201, 6.0, 7.2);
    pScanHeaders[1].dOmega2t = 4e10;
    pScanHeaders[2].dOmega2t = 8e10;
    Writable(pfFitVector)[13] = Writable(fMeniscus) = 6.0f;
    Writable(pfFitVector)[14] = Writable(fBottom) = 7.2f;
    Writable(fBaseline) = 0;
    float x[] = {3.0f, 5.0f};
    float g[] = {1.0f, 2.0f};
    CVector vx, vg;
    vx.Wrap(x, 2, 0);
    vg.Wrap(g, 2, 0);
    CCurve curve(&vx, &vg);
    ASSERT_TRUE(ModelDirectBoundaries(&curve, 2));
    for (int j = 1; j <= 2; ++j) {
        const double w2t = pScanHeaders[j].dOmega2t;
        const double q1 = w2t * 3e-13, q2 = w2t * 5e-13;
        const double r1 = 6.0 * std::exp(q1), r2 = 6.0 * std::exp(q2);
        ASSERT_LT(r2, 7.2);
        for (int k = 1; k <= 201; ++k) {
            const double r = ppfRadius[j][k];
            const double expected =
                (r >= r1 ? 2 * std::exp(-2 * q1) : 0) + (r >= r2 ? 4 * std::exp(-2 * q2) : 0);
            EXPECT_NEAR(ppfFit[j][k], expected, 1e-5) << j << " " << r;
        }
    }

    ppfFit[1][100] = -3;
    Writable(fMeniscus) = 0;
    Writable(pfFitVector)[13] = 0;
    EXPECT_FALSE(ModelDirectBoundaries(&curve, 2));
    EXPECT_EQ(ppfFit[1][100], -3);
    EXPECT_FALSE(ModelDirectBoundaries(nullptr, 2));
    EXPECT_FALSE(ModelDirectBoundaries(&curve, 0));
}
