// The constant-coefficient Crank-Nicolson kernel: matrix forms, conservation of the amount, the analytic
// sedimentation equilibrium, the kept factorisation and the zero-pivot failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lamm_variants/element_entries.h"
#include "lamm_variants/uniform_kernel.h"
#include "numerics/error_box.h"

namespace {

// Messages in the order raised. The suffix added for fatal errors means that comparing with the
// bare text also checks that the error was not fatal.
std::vector<std::string> vErrors;
void RecordError(const char* text, int fatal) {
    vErrors.push_back(std::string(text) + (fatal ? " (fatal)" : ""));
}

class UniformKernelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
    }
    void TearDown() override { SetErrorBoxHandler(previous); }
    // The handler found at SetUp, put back at TearDown so that later tests do not report into
    // vErrors. The kernels get the address of failed and set it to 1 when a step fails.
    ErrorBoxHandler previous = nullptr;
    int failed = 0;

    // The amount int c r dr of the finite-element solution: 1^T B c.
    static double Amount(const CUniformLammKernel& k) {
        // The bands are indexed by row, so column j of B holds massSuper[j - 1] from the row above
        // and massSub[j + 1] from the row below. The first and last columns lack one of these.
        const int n = k.Size();
        double sum = 0;
        for (int j = 1; j <= n; ++j) {
            const double column =
                k.massDiag[j] + (j > 1 ? k.massSuper[j - 1] : 0) + (j < n ? k.massSub[j + 1] : 0);
            sum += column * k.c[j];
        }
        return sum;
    }
    // Sets the current and the previous profile alike, so that the run starts from a consistent
    // state.
    static void Fill(CUniformLammKernel& k, double value) {
        for (int i = 1; i <= k.Size(); ++i)
            k.c[i] = k.cOld[i] = value;
    }
    // Step works from cOld, so the last result has to be copied there first; without the copy each
    // call would repeat the step from the old profile.
    static void Advance(CUniformLammKernel& k, double dt) {
        for (int i = 1; i <= k.Size(); ++i)
            k.cOld[i] = k.c[i];
        k.Step(dt, false);
    }
};

} // namespace

TEST_F(UniformKernelTest, ThreePointsUseTheRowForms) {
    CUniformLammKernel k(&failed);
    ASSERT_TRUE(k.Allocate(3));
    k.SetGrid(6.0, 7.0);
    k.BuildUniformLammMatrices(5, 6e-7, 40000);
    // Two elements span 6.0 to 7.0, hence h = 0.5. The factor 1e-13 turns s = 5 S into seconds,
    // and sigma = omega^2 s scales the sedimentation rows.
    const double h = 0.5, omega = 40000 * 2 * M_PI / 60, sigma = omega * omega * 5e-13;
    for (int i = 1; i <= 3; ++i) {
        const double ri = 6.0 + (i - 1) * h;
        const TTridiagonalRow B = UniformSectorMassRow(ri, h, i, 3),
                              S = UniformSectorSedimentationRow(ri, h, i, 3),
                              K = UniformSectorDiffusionRow(ri, h, i, 3);
        EXPECT_DOUBLE_EQ(k.massDiag[i], B.diag) << i;
        EXPECT_DOUBLE_EQ(k.stiffDiag[i], sigma * S.diag - 6e-7 * K.diag) << i;
        EXPECT_DOUBLE_EQ(k.stiffSub[i], sigma * S.sub - 6e-7 * K.sub) << i;
        EXPECT_DOUBLE_EQ(k.stiffSuper[i], sigma * S.super - 6e-7 * K.super) << i;
    }
    // The middle row must be filled on both sides, while the entries left of the first row and
    // right of the last lie outside the matrix and have to be exactly 0.
    EXPECT_NE(k.stiffSub[2], 0);
    EXPECT_NE(k.stiffSuper[2], 0);
    EXPECT_EQ(k.stiffSub[1], 0);
    EXPECT_EQ(k.stiffSuper[3], 0);
}

TEST_F(UniformKernelTest, NoTransportAndPureDiffusion) {
    CUniformLammKernel k(&failed);
    ASSERT_TRUE(k.Allocate(20));
    k.SetGrid(6.0, 7.0);
    // With s = D = 0 the stiffness vanishes and both sides of the step hold only the mass matrix,
    // so even a sloping profile must come back.
    k.BuildUniformLammMatrices(0, 0, 50000);
    for (int i = 1; i <= 20; ++i)
        k.c[i] = 1 + 0.1 * i;
    Advance(k, 100);
    for (int i = 1; i <= 20; ++i)
        EXPECT_NEAR(k.c[i], 1 + 0.1 * i, 1e-14) << "s = D = 0 leaves c unchanged at " << i;

    // Diffusion acts on the gradient, which is 0 for a constant c, so each stiffness row has to
    // cancel. The rotor speed plays no part while s = 0.
    k.BuildUniformLammMatrices(0, 1e-5, 50000);
    for (int i = 1; i <= 20; ++i)
        EXPECT_NEAR(k.stiffSub[i] + k.stiffDiag[i] + k.stiffSuper[i], 0, 1e-15)
            << "row " << i << " sums to 0";
    Fill(k, 2.5);
    for (int step = 0; step < 10; ++step)
        Advance(k, 50);
    for (int i = 1; i <= 20; ++i)
        EXPECT_NEAR(k.c[i], 2.5, 1e-12) << "a uniform c stays uniform at " << i;
}

TEST_F(UniformKernelTest, KeptFactorisationEqualsAFreshOne) {
    CUniformLammKernel kept(&failed), fresh(&failed);
    for (CUniformLammKernel* k : {&kept, &fresh}) {
        ASSERT_TRUE(k->Allocate(50));
        k->SetGrid(6.0, 7.2);
        k->BuildUniformLammMatrices(8, 5e-7, 45000);
        Fill(*k, 1.0);
    }
    for (int step = 0; step < 5; ++step) {
        Advance(kept, 20);
        // Restart drops the stored factors, so this kernel factorises in each of the five steps
        // while the other reuses those of its first step. The profiles may differ by rounding
        // only.
        fresh.Restart();
        Advance(fresh, 20);
        for (int i = 1; i <= 50; ++i)
            ASSERT_NEAR(kept.c[i], fresh.c[i], 1e-13 * std::fabs(fresh.c[i]) + 1e-15)
                << "step " << step << ", " << i;
    }
    EXPECT_EQ(kept.nFactorisations, 1);
    EXPECT_EQ(fresh.nFactorisations, 5);
    // The factors depend on dt, so going from 20 to 25 makes the stored ones useless and the count
    // rises from 1 to 2.
    Advance(kept, 25);
    EXPECT_EQ(kept.nFactorisations, 2) << "a new dt factorises again";
}

TEST_F(UniformKernelTest, ZeroPivotsFailWithoutLosingTheProfile) {
    CUniformLammKernel k(&failed);
    ASSERT_TRUE(k.Allocate(10));
    k.SetGrid(6.0, 7.0);
    k.BuildUniformLammMatrices(0, 0, 0); // I = B
    for (int i = 1; i <= 10; ++i)
        k.c[i] = k.cOld[i] = i;
    // With no transport the system matrix is the mass matrix itself, so an edit here after the
    // build reaches the elimination directly.
    k.massDiag[1] = 0; // first pivot
    k.Step(10, false);
    ASSERT_EQ(vErrors, std::vector<std::string>{"Error 1 in tridag"});
    EXPECT_EQ(failed, 1);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(k.c[i], i) << "back at the start of the step";

    failed = 0;
    vErrors.clear();
    // Building again restores the diagonal entry zeroed above; otherwise the first pivot would
    // fail before the third is reached.
    k.BuildUniformLammMatrices(0, 0, 0);
    // Elimination gives the third pivot as massDiag[3] minus this product. The nesting follows the
    // elimination, first row 1, then row 2, so that the rounded values cancel to exactly 0.
    k.massDiag[3] =
        k.massSub[3] * (k.massSuper[2] / (k.massDiag[2] - k.massSub[2] * (k.massSuper[1] / k.massDiag[1])));
    k.Step(10, false);
    ASSERT_EQ(vErrors, std::vector<std::string>{"Error 2 in tridag"});
    EXPECT_EQ(failed, 1);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(k.c[i], i);
}

// 50 kDa, vbar 0.73 in water at 20 C: s = 4 S, D = 7.2219e-7 cm^2/s, 12000 rpm in a 3 mm column. The amount
// int c r dr is conserved by every step; after 60 h the profile is the equilibrium exponential
// c(r) = A exp(omega^2 s (r^2 - r_m^2) / (2 D)) normalised to the loaded amount.
TEST_F(UniformKernelTest, SedimentationEquilibriumAndConservation) {
    CUniformLammKernel k(&failed);
    ASSERT_TRUE(k.Allocate(200));
    k.SetGrid(6.9, 7.2);
    k.BuildUniformLammMatrices(4, 7.2219e-7, 12000);
    Fill(k, 1.0);
    const double amount = Amount(k);
    // 2160 steps of 100 s are 216000 s, or 60 h. The constant dt is why a single factorisation
    // serves the whole run.
    for (int step = 0; step < 2160; ++step) {
        Advance(k, 100);
        ASSERT_NEAR(Amount(k), amount, 1e-9 * amount) << "step " << step;
    }
    EXPECT_EQ(k.nFactorisations, 1);
    const double expected[4] = {0.34519, 0.63395, 1.17450, 2.19505};
    for (int p = 0; p < 4; ++p) {
        // 200 nodes make 199 elements. At r = 7.0, x = 66.33 gives i = 67 and f = 0.33, a third of
        // the way from node 67 to 68. At the bottom x is 199, and the cap at i = 199 with f = 1
        // takes node 200 instead of reading past it.
        const double r = 6.9 + 0.1 * p, x = (r - 6.9) / 0.3 * 199; // between nodes 1 + floor(x) and the next
        const int i = std::min(199, 1 + int(x));
        const double f = 1 + x - i, c = (1 - f) * k.c[i] + f * k.c[i + 1];
        EXPECT_NEAR(c, expected[p], 1e-3) << "r = " << r;
    }
}
