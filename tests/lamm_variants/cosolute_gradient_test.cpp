// The sedimenting cosolute: its relations, conservation of the amount by the ideal and the nonideal step,
// the loading profile, the nonideal element tables and missing coefficient files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/cosolute.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "lamm_variants/cosolute_gradient.h"
#include "lamm_variants/element_entries.h"
#include "numerics/error_box.h"
#include "numerics/services/paths.h"

namespace {

std::vector<std::string> vErrors;
void RecordError(const char* text, int) {
    vErrors.push_back(text);
}

class CosoluteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetLammSolverState();
        ResetInhomogeneousSolvent();
        fMeniscus = 6.0f;
        fBottom = 7.2f;
        bModelZoneCentrifugation = 0;
        bRampRotorSpeed = 0;
        LammSolverState.dRotorSpeed = 50000;
        InhomogeneousSolvent.bSedimentingCosolute = InhomogeneousSolvent.bDynamicCosoluteGradient = 1;
        InhomogeneousSolvent.nCosoluteGridSize = 50;
    }
    void TearDown() override {
        FreeCosoluteSolverArrays();
        ResetInhomogeneousSolvent();
        ResetLammSolverState();
        SetErrorBoxHandler(previous);
        szSNonidPath.clear();
        szDNonidPath.clear();
    }
    ErrorBoxHandler previous = nullptr;

    // int c r dr of the finite-element profile (the mass entries' column sums times c).
    static double Amount() {
        const int n = CosoluteGridSize();
        const double* r = CosoluteRadius();
        const double* c = CosoluteConcentration();
        double sum = 0;
        for (int j = 1; j <= n; ++j)
            sum += SectorLoadWeight(r, j, n) * c[j];
        return sum;
    }
    // Host steps of dt, as the host calls them.
    static void HostSteps(int count, double dt) {
        for (int k = 0; k < count; ++k) {
            InhomogeneousSolvent.dCosoluteStepStart = LammSolverState.dSimTime;
            LammSolverState.dSimTime += dt;
            AdvanceCosoluteGradient();
        }
    }
    static std::vector<double> Profile() {
        return std::vector<double>(CosoluteConcentration() + 1,
                                   CosoluteConcentration() + 1 + CosoluteGridSize());
    }
};

} // namespace

TEST(CosoluteRelations, CsClAndPolynomial) {
    EXPECT_NEAR(CsClSedimentationCoefficient(0), 0.5327, 1e-12);
    EXPECT_NEAR(CsClDiffusionCoefficient(0), 2.03e-5, 1e-15);
    const double a[4] = {0, 1, 2, 3};
    EXPECT_EQ(EvaluatePolynomial(a, 3, 2), 17);
    EXPECT_EQ(EvaluatePolynomial(nullptr, 3, 2), 0);
    EXPECT_EQ(EvaluatePolynomial(a, 0, 2), 0);
}

TEST_F(CosoluteTest, IdealAndNonidealStepsConserveTheAmount) {
    InhomogeneousSolvent.dCosoluteS = 0.5;
    InhomogeneousSolvent.dCosoluteD = 2e-5;
    ASSERT_TRUE(StartCosoluteGradient());
    const double amount = Amount();
    HostSteps(200, 20);
    EXPECT_NEAR(Amount(), amount, 1e-10 * amount) << "ideal";
    const auto ideal = Profile();
    EXPECT_GT(ideal.back(), ideal.front()) << "the cosolute sediments";

    InhomogeneousSolvent.bNonidealCosolute = 1;
    InhomogeneousSolvent.bCosoluteCsCl = 1;
    LammSolverState.dSimTime = 0;
    ASSERT_TRUE(StartCosoluteGradient());
    HostSteps(200, 20);
    EXPECT_NEAR(Amount(), amount, 1e-10 * amount) << "nonideal CsCl";
    const auto nonideal = Profile();
    EXPECT_GT(nonideal.back(), nonideal.front());
    EXPECT_TRUE(vErrors.empty());
}

TEST_F(CosoluteTest, NoSedimentationAndNoTimeChangeNothing) {
    InhomogeneousSolvent.dCosoluteS = 0;
    InhomogeneousSolvent.dCosoluteD = 2e-5;
    ASSERT_TRUE(StartCosoluteGradient());
    HostSteps(50, 30);
    for (double c : Profile())
        EXPECT_NEAR(c, 1.5, 1e-12) << "s = 0: stays uniform";

    InhomogeneousSolvent.dCosoluteS = 0.5;
    LammSolverState.dSimTime = 0;
    ASSERT_TRUE(StartCosoluteGradient());
    HostSteps(10, 20);
    const auto before = Profile();
    HostSteps(3, 0);
    EXPECT_EQ(Profile(), before) << "a host step of length 0";
}

TEST_F(CosoluteTest, ZoneLoadingLeavesTheLamellaEmpty) {
    bModelZoneCentrifugation = 1;
    const float lamella = fLamellaWidth;
    fLamellaWidth = 0.05f;
    ASSERT_TRUE(StartCosoluteGradient());
    const double* r = CosoluteRadius();
    const double* c = CosoluteConcentration();
    for (int i = 1; i <= CosoluteGridSize(); ++i)
        EXPECT_EQ(c[i], r[i] < 6.0 + 0.05f ? 0.0 : 1.5) << "r = " << r[i];
    EXPECT_EQ(c[1], 0.0);
    EXPECT_EQ(c[4], 1.5);
    fLamellaWidth = lamella;
    bModelZoneCentrifugation = 0;
}

TEST_F(CosoluteTest, NonidealTablesEqualTheirClosedForms) {
    ASSERT_TRUE(AllocCosoluteSolverArrays());
    const double r1 = 6.0, h = (double(7.2f) - 6.0) / 49; // the cell limits are floats
    EXPECT_NEAR(CosoluteDiffusionTable(1, 1, 1), (3 * r1 + h) / (6 * h), 1e-9);
    EXPECT_NEAR(CosoluteSedimentationTable(1, 1, 1), -(h * h + 5 * h * r1 + 10 * r1 * r1) / 30, 1e-12);
    EXPECT_EQ(CosoluteDiffusionTable(1, 3, 1), 0);
}

TEST_F(CosoluteTest, UnreadableCoefficientFileLeavesTheCosoluteInPlace) {
    { std::ofstream("dnonid_test.dat") << "2.0e-5\n"; }
    szDNonidPath = "dnonid_test.dat";
    szSNonidPath = "no_such_snonid.dat";
    InhomogeneousSolvent.bNonidealCosolute = 1;
    ASSERT_TRUE(StartCosoluteGradient());
    ASSERT_EQ(vErrors, std::vector<std::string>{"\nAttention: could not open no_such_snonid.dat"});
    EXPECT_EQ(CosoluteCoefficients.pdCosoluteSCoefficients, nullptr);
    HostSteps(20, 50);
    for (double c : Profile())
        EXPECT_NEAR(c, 1.5, 1e-12) << "s = D = 0";
}
