// The correlation model writes where the distribution and discrete evaluations read: the kernel column of
// the current grid point, the component array of the current species, and the scans of the time slice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_state.h"
#include "distributions/dls_targets.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/dls_model.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"

namespace {

// Checks the correlation model by pointing the program's global arrays and counts at small vectors
// owned by the fixture, running the model and comparing what it wrote with a closed-form
// exponential. SetUp wires the globals, allocates the kernel matrix and installs the model
// services; each test then picks a target through the flags and current indices. TearDown undoes
// the wiring, since the globals outlive the vectors they point into.
class DlsTargetsTest : public ::testing::Test {
  protected:
    // Three different sizes, so an exchange of scan, point and unknown indices is less likely to
    // go unnoticed.
    static constexpr int kScans = 2, kPoints = 4, kUnknowns = 3;
    // Arrays are used from index 1, hence the extra element; slot 0 is only padding.
    std::vector<DlsHeader> headers = std::vector<DlsHeader>(kScans + 1);
    std::vector<int> points = std::vector<int>(kScans + 1, kPoints);
    std::vector<int> order = {0, 1, 2};
    // Base-10 logarithms of the delay time: -6 stands for 1e-6 s.
    std::vector<float> grid = {0, -6, -5, -4, -3};
    // Every scan row aliases the one grid, which must therefore be declared before this member.
    std::vector<float*> radiusRows = std::vector<float*>(kScans + 1, grid.data());
    std::vector<std::vector<float>> species = std::vector<std::vector<float>>(kScans + 1,
                                                                              std::vector<float>(kPoints + 1));
    std::vector<float*> speciesRows = std::vector<float*>(kScans + 1);

    void SetUp() override {
        ResetModelFlagState();
        bFitTINoise = 0;
        for (int i = 1; i <= kScans; ++i) {
            headers[i] = DlsHeader{};
            headers[i].fRefractiveIndex = 1.333f;
            headers[i].fWavelength = 6.328e-7f;
            headers[i].fScatteringAngle = 90.0f;
            headers[i].nPoints = kPoints;
            headers[i].bFieldAcf = 1;
            speciesRows[i] = species[i].data();
        }
        nScans = kScans;
        pDlsHeaders = headers.data();
        pnScanPoints = points.data();
        pnScanOrder = order.data();
        ppfRadius = radiusRows.data();
        pfGridRadius = grid.data();
        nGridPoints = kPoints;
        nDistributionPoints = kUnknowns;
        ASSERT_TRUE(AllocKernelMatrix(kUnknowns, kScans, kPoints));
        InstallDlsModelServices();
        dCurrentD = 1e-7;
        dDlsAmplitude = 1.0;
    }
    void TearDown() override {
        FreeKernelMatrix(kUnknowns);
        SetDlsModelServices(DlsModelServices{});
        // This pointer refers to a fixture vector, so it must not survive the test.
        pppfSpeciesSignal[2] = nullptr;
        nSpeciesSignalScans = nSpeciesSignalGridPoints = 0;
        iCurrentGridPoint = 0;
        iCurrentSpecies = 1;
        bSolveAmplitudes = 0;
        iTimeWindowFirst = iTimeWindowLast = 0;
        nScans = 0;
        pDlsHeaders = nullptr;
        pnScanPoints = pnScanOrder = nullptr;
        ppfRadius = nullptr;
        pfGridRadius = nullptr;
        nGridPoints = nDistributionPoints = 0;
        ResetModelFlagState();
    }
    // exp(-1e-4 D q^2 t), q of water at 632.8 nm and 90 degrees
    static double Exponential(double D, double x) {
        // q is about 1.872e7 per metre. The 1e-4 below turns D from cm^2/s into m^2/s, so D = 1e-7
        // decays at about 3504 per second: 0.9965 at x = -6 and 0.030 at x = -3.
        const double q = 4 * M_PI * 1.333 * std::sin(M_PI / 4) / 6.328e-7;
        return std::exp(-1e-4 * D * q * q * std::pow(10.0, x));
    }
};

TEST_F(DlsTargetsTest, KernelColumnOfTheCurrentGridPoint) {
    bModelDlsID = 1;
    iCurrentGridPoint = 2;
    ASSERT_TRUE(ComputeDlsModel());
    for (int j = 1; j <= kScans; ++j)
        for (int k = 1; k <= kPoints; ++k) {
            EXPECT_NEAR(pppfKernel[2][j][k], Exponential(1e-7, grid[k]), 2e-6);
            // Neighbouring columns must keep their zeros.
            EXPECT_EQ(pppfKernel[1][j][k], 0.0f);
            EXPECT_EQ(pppfKernel[3][j][k], 0.0f);
        }
    // a grid point outside the matrix has no column
    iCurrentGridPoint = kUnknowns + 1;
    EXPECT_FALSE(ComputeDlsModel());
}

TEST_F(DlsTargetsTest, TimeSliceAndSpeciesComponent) {
    bModelDlsIRhTime = 1;
    iCurrentGridPoint = 1;
    // First and last are inclusive, so 2..2 selects scan 2 alone and scan 1 stays zero.
    iTimeWindowFirst = iTimeWindowLast = 2;
    ASSERT_TRUE(BuildDlsDistributionKernel());
    EXPECT_EQ(pppfKernel[1][1][1], 0.0f);
    EXPECT_NEAR(pppfKernel[1][2][1], Exponential(1e-7, grid[1]), 2e-6);

    ResetModelFlagState();
    pppfSpeciesSignal[2] = speciesRows.data();
    nSpeciesSignalScans = kScans;
    nSpeciesSignalGridPoints = kPoints;
    iCurrentSpecies = 2;
    bSolveAmplitudes = 1;
    // The slice is still 2..2, yet row 1 is expected to be filled: it does not restrict this
    // target.
    ASSERT_TRUE(ComputeDlsModel());
    for (int k = 1; k <= kPoints; ++k)
        EXPECT_NEAR(species[1][k], Exponential(1e-7, grid[k]), 2e-6);
}

} // namespace
