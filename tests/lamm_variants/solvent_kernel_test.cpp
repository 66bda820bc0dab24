// The kernels of a distribution under the inhomogeneous-solvent model: every kernel column solves the model
// exactly as one discrete-species solution does, and without a pressure gradient the model is the plain
// Lamm equation at the solvent's experimental s and D.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "distributions/discrete_solution.h"
#include "distributions/normal_equations.h"
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/lamm_ideal.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/nrutil.h"
#include "tests/distributions/kernel_fixture.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr int kScans = 3, kPoints = 241; // radii 6.0 .. 7.2 every 0.005 cm

class SolventKernelTest : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        ResetInhomogeneousSolvent();
        savedHook = pfnConfigureInhomogeneousSolvent;
        InstallInhomogeneousSolventServices();
        for (int i = 1; i <= kScans; ++i)
            pScanHeaders[i].dAccelerationRate = 1e6; // no ramp
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        LammSolverState.dSolverS = 4;
        LammSolverState.dSolverD = 6e-7;
        ASSERT_TRUE(AllocKernelMatrix(1, kScans, kPoints));
        nDistributionPoints = 1;
    }
    void TearDown() override {
        FreeKernelMatrix(1);
        FreeSolventFactors();
        ResetInhomogeneousSolvent();
        pfnConfigureInhomogeneousSolvent = savedHook;
        KernelTest::TearDown();
    }
    // Case 1: a buffer of 1.05 g/ml and 1.2 times the viscosity of water, with the given compressibility; the
    // species at standard conditions.
    static void CompressibleSolvent(double compressibility) {
        Writable(fBufferDensity) = fWaterDensity20;
        Writable(fVbarRho) = fVbar * fBufferDensity;
        TInhomogeneousSolvent& is = InhomogeneousSolvent;
        is.bInhomogeneousSolvent = 1;
        is.bCompressibleSolvent = 1;
        is.dSolventCompressibility = compressibility;
        is.fSolventDensity = 1.05f;
        is.fSolventRelViscosity = 1.2f;
        is.fSolventViscosity = 1.2f * fWaterViscosity20;
        is.fSolventVbar = fVbar;
    }
    // The kernel list of one grid point (s in S at standard conditions while the model is on).
    void Kernel(double s, double D) {
        const double S[] = {0, s}, Ds[] = {0, D}, V[] = {0, double(fVbar)};
        RunSVContiSedList(nullptr, 1, S, Ds, V);
    }
    // One solution of a discrete species at unit loading, configured as the discrete-species evaluation does,
    // into the model work of every scan (whose radii are those of the grid).
    void DiscreteSolution(double s, double D) {
        for (int i = 1; i <= kScans; ++i)
            std::fill(ppfModelWork[i] + 1, ppfModelWork[i] + kPoints + 1, 0.0f);
        CLammIdeal lamm;
        ConfigureDiscreteSolution<CLammIdeal>(lamm, nullptr, 1, s, D, 1.0, false, pfnConfigureInhomogeneousSolvent);
        ASSERT_EQ(lamm.CLSolve(), 0);
    }
    // Over radii up to rMax: the pile-up at the bottom, many times the loading, is left out where it is not
    // what is compared.
    static double MaxDifference(float* const* a, float* const* b, double rMax = 7.2) {
        double d = 0;
        for (int i = 1; i <= kScans; ++i)
            for (int k = 1; k <= kPoints && pfGridRadius[k] <= rMax; ++k)
                d = std::max(d, double(std::fabs(a[i][k] - b[i][k])));
        return d;
    }
    ScanSetFixture set{{1000.0, 2000.0, 3000.0}, kPoints};
    void (*savedHook)(CLammIdeal&) = nullptr;
};

} // namespace

// The kernel column with the model on is the discrete solution with the model (the same solver, so to float
// rounding), and differs from the column without the model by what the model changes: a denser and more
// viscous buffer slows the boundary, so that near the meniscus of the last scan the signal differs by far
// more than the tolerance of the comparison.
TEST_F(SolventKernelTest, KernelColumnSolvesTheModelAsOneDiscreteSolution) {
    const double s = 4, D = 6e-7;
    Kernel(s, D);
    float** off = matrix(1, kScans, 1, kPoints);
    for (int i = 1; i <= kScans; ++i)
        std::copy(pppfKernel[1][i] + 1, pppfKernel[1][i] + kPoints + 1, off[i] + 1);

    CompressibleSolvent(4.591e-4);
    for (int workers : {1, 3}) {
        nLammThreads = workers;
        Kernel(s, D);
        DiscreteSolution(s, D);
        EXPECT_LT(MaxDifference(pppfKernel[1], ppfModelWork), 1e-5) << workers << " workers";
    }
    EXPECT_GT(MaxDifference(pppfKernel[1], off, 7.1), 0.05) << "the model changes the kernel";
    free_matrix(off, 1, kScans, 1, kPoints);
}

// Without compressibility the solvent is uniform: the model at standard conditions is the plain Lamm equation
// with s and D converted to the buffer, s (1 - vbar rho)/(1 - vbar rho_w20) / eta_rel and D / eta_rel
// (equal within the discretisation of the weighted and the plain element integrals, 4e-3 of the unit loading,
// up to 7.1 cm before the pile-up at the bottom; 0.2 % in s alone would make 0.1).
TEST_F(SolventKernelTest, UniformSolventIsThePlainLammEquationAtExperimentalConditions) {
    const double s20 = 5, D20 = 7e-7;
    CompressibleSolvent(0);
    Kernel(s20, D20);
    float** model = matrix(1, kScans, 1, kPoints);
    for (int i = 1; i <= kScans; ++i)
        std::copy(pppfKernel[1][i] + 1, pppfKernel[1][i] + kPoints + 1, model[i] + 1);

    const double v = fVbar;
    const double sExp = s20 * (1 - v * 1.05) / (1 - v * double(fWaterDensity20)) / 1.2, DExp = D20 / 1.2;
    EXPECT_NEAR(ExperimentalFromStandard(s20), sExp, 1e-5);
    InhomogeneousSolvent.bInhomogeneousSolvent = 0;
    Kernel(sExp, DExp);
    EXPECT_LT(MaxDifference(model, pppfKernel[1], 7.1), 4e-3);
    Kernel(s20, D20);
    EXPECT_GT(MaxDifference(model, pppfKernel[1], 7.1), 0.05) << "standard conditions are not the buffer's";
    free_matrix(model, 1, kScans, 1, kPoints);
}
