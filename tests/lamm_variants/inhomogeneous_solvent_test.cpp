// The solvent relations, the factor arrays of the three cases and the hand-over to a Lamm solver object.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/lamm_template.h"
#include "fitting/inhomogeneous_solvent.h"
#include "lamm/lamm_ideal.h"
#include "lamm/solver_state.h"
#include "lamm_variants/inhomogeneous_solvent.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/scan_header.h"
#include "tests/support/store_access.h"

namespace {

// Fixture that puts a known run into the program's globals: one scan at 60000 rpm, meniscus 6 cm,
// vbar 0.73 and eleven radii from 6.0 to 7.0 cm. SetUp resets the solvent and solver state first,
// then saves the globals it replaces, and TearDown puts them back, so a test may change
// InhomogeneousSolvent freely. Pointers to a test's local arrays are the exception and must be
// cleared by the test itself.
class SolventTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetInhomogeneousSolvent();
        ResetLammSolverState();
        savedMeniscus = fMeniscus;
        savedVbar = fVbar;
        Writable(fMeniscus) = 6.0f;
        Writable(fVbar) = 0.73f;
        // Headers count from 1 like the radii, so slot 0 stays blank and the single scan sits in
        // slot 1.
        headers[1].fRotorSpeed = 60000;
        savedHeaders = pScanHeaders;
        savedScans = nScans;
        pScanHeaders = headers;
        nScans = 1;
        for (int i = 1; i <= 11; ++i)
            radii[i] = 6.0 + 0.1 * (i - 1);
        // Matches the eleven radii filled above; PrepareSolventFactors is called with the radii
        // alone and gets no count.
        LammSolverState.nGridSizeInUse = 11;
    }
    void TearDown() override {
        FreeSolventFactors();
        ResetInhomogeneousSolvent();
        ResetLammSolverState();
        Writable(fMeniscus) = savedMeniscus;
        Writable(fVbar) = savedVbar;
        // The headers array is a member of the fixture, so the global pointer must leave it before
        // the fixture is destroyed.
        pScanHeaders = savedHeaders;
        nScans = savedScans;
    }
    ScanHeader headers[2] = {};
    ScanHeader* savedHeaders = nullptr;
    int savedScans = 0;
    float savedMeniscus = 0, savedVbar = 0;
    double radii[12] = {};
    // Widened from the float constants, so expected values carry the same float rounding as the
    // constants themselves.
    const double rhoW = double(fWaterDensity20), etaW = double(fWaterViscosity20);
};

} // namespace

// 60000 rpm, meniscus 6 cm, r = 7 cm, rho0 = 1, 4.591e-4 per MPa: P = 500 omega^2 13 1e-10 MPa = 25.66 MPa.
TEST_F(SolventTest, CompressedDensity) {
    double rho[12];
    CompressedSolventDensity(rho, radii, 11, 1.0, 4.591e-4);
    const double omega = 2 * M_PI * 60000 / 60, P = 1000 * 0.5 * omega * omega * (49 - 36) * 1e-10;
    EXPECT_NEAR(P, 25.66, 0.005);
    // 1 / (1 - 4.591e-4 * 25.66) = 1 / 0.98822 = 1.01192.
    EXPECT_NEAR(rho[11], 1.01192, 1e-5);
    // The pressure term r^2 - m^2 vanishes at the meniscus, and 6.0 is exact as a float, so
    // equality holds without a tolerance.
    EXPECT_EQ(rho[1], 1.0);
    CompressedSolventDensity(rho, radii, 11, 1.0, 0);
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(rho[i], 1.0);
}

TEST_F(SolventTest, SolutionRelations) {
    EXPECT_NEAR(CosoluteSolutionDensity(2.0), rhoW, 1e-7) << "no coefficients: water";
    EXPECT_NEAR(CosoluteSolutionViscosity(2.0), etaW, 1e-12);
    { std::ofstream("density_only.dat") << "0.998\n"; }
    // The braces around the stream above close the file before it is read here.
    InhomogeneousSolvent.pdDensityCoefficients = ReadCheckedCoefficientFile(
        kDensityCoefficients, "density_only.dat", 3.0, &InhomogeneousSolvent.nDensityCoefficients);
    ASSERT_EQ(InhomogeneousSolvent.nDensityCoefficients, 1);
    // A single coefficient is the constant term, so the density must not depend on the
    // concentration.
    for (double c : {0.0, 0.5, 3.0})
        EXPECT_NEAR(CosoluteSolutionDensity(c), 0.998, 1e-7) << c;
    // Slot 0 is unused. At c = 4 the root is 2, so the factor is 1 + 0.002 * 2 + 0.03 * 4 = 1.124:
    // the second coefficient is scaled by 1e-3, the third by 1e-2.
    double viscosity[4] = {0, 1.0, 2.0, 3.0};
    InhomogeneousSolvent.pdViscosityCoefficients = viscosity;
    InhomogeneousSolvent.nViscosityCoefficients = 3;
    EXPECT_NEAR(CosoluteSolutionViscosity(4.0), etaW * (1 + 2e-3 * 2 + 3e-2 * 4), 1e-12);
    // The array is local to this test, so the global must not keep its address after the test
    // returns.
    InhomogeneousSolvent.pdViscosityCoefficients = nullptr;
    InhomogeneousSolvent.nViscosityCoefficients = 0;
}

TEST_F(SolventTest, FactorArraysOfTheCases) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    // Buoyancy in water at 20 degrees, 1 - 0.73 * 0.99823 = 0.27129; the buoyancy factors below
    // are relative to it.
    const double ref = 1 - 0.73 * rhoW;
    // case 1 without compressibility: the buoyancy factor is constant
    is.bCompressibleSolvent = 1;
    is.dSolventCompressibility = 0;
    is.fSolventDensity = 1.05f;
    is.fSolventRelViscosity = 1.25f;
    ASSERT_TRUE(PrepareSolventFactors(radii));
    for (int i = 1; i <= 11; ++i) {
        // (1 - 0.73 * 1.05) / 0.27129 = 0.8607 at every radius.
        EXPECT_NEAR(SolventFactors.pdBuoyancyFactor[i], (1 - 0.73 * double(1.05f)) / ref, 1e-6) << i;
        // The viscosity factor is the reciprocal of the relative viscosity, 1 / 1.25.
        EXPECT_NEAR(SolventFactors.pdViscosityFactor[i], 0.8, 1e-7);
    }
    // Both corrections multiply: 4 * 0.8 * 0.8607 = 2.754.
    EXPECT_NEAR(ExperimentalFromStandard(4.0), 4.0 / 1.25 * (1 - 0.73 * double(1.05f)) / ref, 1e-6);
    // case 1 compressible: denser, so less buoyant towards the bottom
    is.dSolventCompressibility = 4.591e-4;
    // The factors are prepared again after each change of the settings, since the arrays hold
    // results for the settings at the time of the call.
    ASSERT_TRUE(PrepareSolventFactors(radii));
    EXPECT_LT(SolventFactors.pdBuoyancyFactor[11], SolventFactors.pdBuoyancyFactor[1]);
    // neither case
    is.bCompressibleSolvent = 0;
    ASSERT_TRUE(PrepareSolventFactors(radii));
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(SolventFactors.pdBuoyancyFactor[i] * SolventFactors.pdViscosityFactor[i], 1.0);
    EXPECT_EQ(ExperimentalFromStandard(4.0), 4.0);
    // case 2 without and with the compressibility of water
    is.bSedimentingCosolute = 1;
    // From here the numerator uses 0.75, while the reference keeps 0.73.
    is.fSolventVbar = 0.75f;
    double density[3] = {0, 1.0, 10.0}; // rho = 1 + 1e-3 sqrt(c)... here 1 + 0.01 sqrt(c)
    is.pdDensityCoefficients = density;
    is.nDensityCoefficients = 2;
    is.dCosoluteLoading = 4.0;
    is.bAddWaterCompressibility = 0;
    ASSERT_TRUE(PrepareSolventFactors(radii));
    // The loading of 4 has the root 2, so rho0 = 1.02 and the factor is 0.235 / 0.27129 = 0.8662.
    const double rho0 = 1 + 10 * 1e-3 * 2;
    for (int i = 1; i <= 11; ++i)
        EXPECT_NEAR(SolventFactors.pdBuoyancyFactor[i], (1 - 0.75 * rho0) / ref, 1e-6) << i;
    is.bAddWaterCompressibility = 1;
    ASSERT_TRUE(PrepareSolventFactors(radii));
    EXPECT_NEAR(SolventFactors.pdBuoyancyFactor[1], (1 - 0.75 * rho0) / ref, 1e-6)
        << "meniscus: uncompressed";
    // Only the gain in density of compressed water is added to the solution density, about 0.0119
    // at 7 cm, which gives 1.0319. The speed appears as 1000 revolutions per second.
    const double rhoBottom =
        rho0 + rhoW / (1 - 4.591e-4 * rhoW * 1000 * 0.5 * std::pow(2 * M_PI * 1000, 2) * (49 - 36) * 1e-10) -
        rhoW;
    EXPECT_NEAR(SolventFactors.pdBuoyancyFactor[11], (1 - 0.75 * rhoBottom) / ref, 1e-6);
    // Clears the pointer to the local array before it goes out of scope.
    is.pdDensityCoefficients = nullptr;
    is.nDensityCoefficients = 0;
}

namespace {

// Records what a Lamm solver object receives.
struct TRecordingSolver {
    std::vector<double> solvent;
    std::vector<double> cosolute;
    std::string folder, sFile, DFile;
    // The arguments are stored in call order as doubles. Widening a float is exact, so the test
    // can compare with float literals by equality.
    void CLSetInhomogeneousSolvent(uint8_t a, uint8_t b, uint8_t c, uint8_t d, double e, float f, float g,
                                   float h, float i, float j, float k, float l, float m, float n, double o,
                                   double p, double q, double r) {
        solvent = {double(a), double(b), double(c), double(d), e, f, g, h, i, j, k, l, m, n, o, p, q, r};
    }
    // The coefficient arrays are left unnamed and dropped; only their counts are kept, as the last
    // two entries. The texts are copied into strings of their own.
    void CLSetSedimentingCosolute(uint8_t a, uint8_t b, uint8_t c, double d, double e, uint8_t f, int g,
                                  uint8_t h, uint8_t i, double j, uint8_t k, uint8_t l, double m,
                                  const char* folderIn, uint8_t n, const char* s, const char* D,
                                  const double*, int nv, const double*, int nd) {
        cosolute = {double(a), double(b), double(c), d,         e, double(f), double(g),  double(h),
                    double(i), j,         double(k), double(l), m, double(n), double(nv), double(nd)};
        folder = folderIn;
        sFile = s;
        DFile = D;
    }
};

} // namespace

TEST_F(SolventTest, HandOverToTheSolverObject) {
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    TRecordingSolver off;
    HandInhomogeneousSolvent(off, 1.0f, 1.0f, 0.73f, 0.73f);
    EXPECT_TRUE(off.solvent.empty()) << "nothing while the model is off";

    is.bInhomogeneousSolvent = 1;
    is.bCompressibleSolvent = 0;
    is.bSedimentingCosolute = is.bDynamicCosoluteGradient = 1;
    is.bNonidealCosolute = 1;
    is.nCosoluteGridSize = 60;
    szSNonidPath = "s.dat";
    szDNonidPath = "d.dat";
    TRecordingSolver on;
    HandInhomogeneousSolvent(on, 1.1f, 1.02f, 0.72f, 0.7344f);
    ASSERT_EQ(on.solvent.size(), 18u);
    // Arguments 7 to 10 are the four values given to the call above; the others come from the
    // settings and constants.
    const std::vector<double> solvent = {1,    1,          0,     0,       4.591e-4, 0.73f,
                                         1.1f, 1.02f,      0.72f, 0.7344f, 0.99823f, 0.001002f,
                                         1,    0.7287079f, 1,     1,       1,        1};
    for (std::size_t k = 0; k < solvent.size(); ++k)
        EXPECT_EQ(on.solvent[k], solvent[k]) << "argument " << k + 1;
    // The seventh entry is the grid size of 60; the two closing zeros are the coefficient counts,
    // as no coefficients were loaded.
    const std::vector<double> cosolute = {1, 1, 0, 0.2, 3e-6, 1, 60, 0, 1, 1.5, 0, 0, 4.591e-4, 0, 0, 0};
    // A wrong length must stop the test here, before the loop indexes both vectors.
    ASSERT_EQ(on.cosolute.size(), cosolute.size());
    for (std::size_t k = 0; k < cosolute.size(); ++k)
        EXPECT_EQ(on.cosolute[k], cosolute[k]) << "argument " << k + 1;
    EXPECT_EQ(on.sFile, "s.dat");
    EXPECT_EQ(on.DFile, "d.dat");
    szSNonidPath.clear();
    szDNonidPath.clear();
}

TEST_F(SolventTest, InstalledIntoTheSolutionsAndKernels) {
    // TearDown does not restore this hook, so the test saves it and puts it back at the end.
    auto previous = pfnConfigureInhomogeneousSolvent;
    InstallInhomogeneousSolventServices();
    ASSERT_NE(pfnConfigureInhomogeneousSolvent, nullptr);
    InhomogeneousSolvent.bInhomogeneousSolvent = 1;
    InhomogeneousSolvent.fSolventDensity = 1.05f;
    CLammIdeal lamm;
    // Calls through the installed pointer with a real solver, so the check covers the hook as well
    // as the values that arrive in the object.
    pfnConfigureInhomogeneousSolvent(lamm);
    EXPECT_EQ(lamm.bInhomogeneousSolvent, 1);
    EXPECT_EQ(lamm.fSolventDensity0, 1.05f);
    pfnConfigureInhomogeneousSolvent = previous;
}
