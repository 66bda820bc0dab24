// The adaptive single-component solver: V1 against CLammIdeal's static grid (closed and open bottom), the
// window with the analytically diluted plateau, the approach to sedimentation equilibrium, the step rules,
// the depletion stop, the geometries and the inhomogeneous solvent, and the repair of the window edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "lamm_variants/adaptive_lamm.h"
#include "tests/lamm_variants/variant_run_fixture.h"

namespace {

class AdaptiveLammTest : public VariantRunTest {
protected:
    void SetUp() override {
        VariantRunTest::SetUp();
        AdaptiveLamm = TAdaptiveLammState{};
    }
};

// V1 with the closed bottom: every scan within 0.5 % of the plateau of CLammIdeal's static grid up to
// 7.15 cm (the bottom pile-up is interpolated differently onto the scan radii).
TEST_F(AdaptiveLammTest, FiveHourRunMatchesTheStaticGrid) {
    VariantCase v;
    Prepare(v);
    RunAdaptiveLammSolver();
    EXPECT_EQ(LammSolverState.bTridagFailed, 0);
    EXPECT_EQ(LammSolverState.bDiscretizationFailed, 0);
    EXPECT_DOUBLE_EQ(LammSolverState.dSimTime, 18000);
    auto ref = Reference(v, false);
    const double worst = WorstDifference(*ref, 7.15);
    EXPECT_LT(worst, 0.005 * v.c0);
}

} // namespace
