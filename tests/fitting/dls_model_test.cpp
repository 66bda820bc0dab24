// The light-scattering correlation model against the closed forms of the field autocorrelation: the
// scattering vector of a known geometry, the single exponential exp(-D q^2 t), the cumulant expansion and
// the constant term, written into the fit, the component arrays and the distribution kernels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/dls_model.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// Targets of the model: one kernel column and one component array per scan, on the common grid.
std::vector<std::vector<float>> gKernel, gComponents;
bool gOnDataPoints = false, gLinear = false;
int gSliceFirst = 1, gSliceLast = 0;
DlsColumn Column(std::vector<std::vector<float>>& block, int scan) {
    if (scan < 1 || scan >= int(block.size())) return {};
    return {block[scan].data(), int(block[scan].size()) - 1};
}

int gKeyPolls = 0, gKeyAt = 0;
bool PollKey() {
    return ++gKeyPolls == gKeyAt;
}

// q^2 of water (n 1.333) at 632.8 nm and 90 degrees: q = 4 pi n sin(45 deg) / lambda, computed apart here.
const double kQ2 = std::pow(4 * M_PI * 1.333 * std::sin(M_PI / 4) / 6.328e-7, 2);

class DlsModelTest : public ::testing::Test {
  protected:
    static constexpr int kScans = 3;
    static constexpr int kPoints = 5;
    std::vector<DlsHeader> headers = std::vector<DlsHeader>(kScans + 1);
    std::vector<int> points = std::vector<int>(kScans + 1, kPoints);
    std::vector<int> order = {0, 1, 2, 3};
    std::vector<std::vector<float>> radius, fit;
    std::vector<float*> radiusRows, fitRows;
    std::vector<float> grid;
    ErrorBoxHandler previousBox = nullptr;
    KeyPollHook previousPoll = nullptr;

    void SetUp() override {
        previousBox = SetErrorBoxHandler(RecordError);
        previousPoll = SetKeyPollHook(PollKey);
        Reset();
    }
    // Three measurements of g(1) with the reference geometry, zero fits, fresh targets and inputs.
    void Reset() {
        gErrors.clear();
        gKeyPolls = gKeyAt = 0;
        bAbort = false;
        ResetModelFlagState();
        bFitTINoise = 0;
        // lag times 1e-6 .. 1e-2 s, one decade apart, in every measurement and on the common grid
        grid = {0, -6, -5, -4, -3, -2};
        radius.assign(kScans + 1, grid);
        fit.assign(kScans + 1, std::vector<float>(kPoints + 1, 0.0f));
        radiusRows.assign(kScans + 1, nullptr);
        fitRows.assign(kScans + 1, nullptr);
        for (int i = 1; i <= kScans; ++i) {
            DlsHeader& h = headers[i];
            h = DlsHeader{};
            h.fRefractiveIndex = 1.333f;
            h.fWavelength = 6.328e-7f;
            h.fScatteringAngle = 90.0f;
            h.nPoints = kPoints;
            h.bFieldAcf = 1;
            radiusRows[i] = radius[i].data();
            fitRows[i] = fit[i].data();
        }
        nScans = kScans;
        pDlsHeaders = headers.data();
        pnScanPoints = points.data();
        pnScanOrder = order.data();
        ppfRadius = radiusRows.data();
        ppfFit = fitRows.data();
        pfGridRadius = grid.data();
        nGridPoints = kPoints;
        bDlsData = 1;
        gKernel.assign(kScans + 1, std::vector<float>(kPoints + 1, -9.0f));
        gComponents.assign(kScans + 1, std::vector<float>(kPoints + 1, -9.0f));
        gOnDataPoints = gLinear = false;
        gSliceFirst = 1;
        gSliceLast = kScans;
        DlsModelServices services;
        services.pfnKernelColumn = [](int scan) { return Column(gKernel, scan); };
        services.pfnKernelOnDataPoints = [] { return gOnDataPoints; };
        services.pfnSpeciesComponent = [](int scan) { return Column(gComponents, scan); };
        services.pfnAmplitudesSolvedLinearly = [] { return gLinear; };
        services.pfnTimeSlice = [](int* first, int* last) { *first = gSliceFirst, *last = gSliceLast; };
        SetDlsModelServices(services);
        dCurrentD = 1e-7;
        dDlsAmplitude = 1.0;
        dDlsCumulantMeanD = dDlsCumulantMu2 = dDlsCumulantMu3 = 0;
    }
    void TearDown() override {
        SetDlsModelServices(DlsModelServices{});
        nScans = 0;
        pDlsHeaders = nullptr;
        pnScanPoints = pnScanOrder = nullptr;
        ppfRadius = ppfFit = nullptr;
        pfGridRadius = nullptr;
        nGridPoints = 0;
        bDlsData = 0;
        bAbort = false;
        ResetModelFlagState();
        SetKeyPollHook(previousPoll);
        SetErrorBoxHandler(previousBox);
    }
    // A exp(-1e-4 D q^2 t) at the log10 lag time x
    static double Exponential(double amplitude, double D, double x) {
        return amplitude * std::exp(-1e-4 * D * kQ2 * std::pow(10.0, x));
    }
};

TEST_F(DlsModelTest, ScatteringVectorAndDecayOfTheReferenceGeometry) {
    const float q2 = DlsScatteringVectorSquared(1.333f, 6.328e-7f, 90.0f);
    EXPECT_NEAR(std::sqrt(q2), 1.8718e7, 1e3);
    EXPECT_NEAR(q2, 3.5036e14, 1e10);
    EXPECT_NEAR(q2, kQ2, kQ2 * 1e-6);
    EXPECT_EQ(DlsScatteringVectorSquared(1.333f, 0.0f, 90.0f), 0.0f); // no wavelength: no decay, no division
    // D = 1e-7 cm^2/s decays at 3504 /s: exp(-0.35036) = 0.7044 at 1e-4 s
    ASSERT_TRUE(ComputeDlsModel());
    EXPECT_NEAR(fit[1][3], 0.7044, 1e-4);
    for (int i = 1; i <= kScans; ++i)
        for (int j = 1; j <= kPoints; ++j)
            EXPECT_NEAR(fit[i][j], Exponential(1, 1e-7, grid[j]), 2e-6) << "scan " << i << " point " << j;
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DlsModelTest, DiscreteSpeciesAddIntoTheFit) {
    struct Case {
        const char* name;
        char cumulants;
        double meanD, mu2, mu3;
    };
    // the cumulant form with both cumulants 0 is the single exponential of the mean D
    for (const Case c : {Case{"single exponentials", 0, 0, 0, 0}, Case{"cumulants of zero width", 1, 0, 0, 0}}) {
        SCOPED_TRACE(c.name);
        Reset();
        bDlsCumulants = c.cumulants;
        const double species[2][2] = {{0.6, 2e-7}, {0.3, 3e-8}}; // amplitude, D
        for (const auto& sp : species) {
            dDlsAmplitude = sp[0];
            dCurrentD = dDlsCumulantMeanD = sp[1];
            ASSERT_TRUE(ComputeDlsModel());
        }
        for (int i = 1; i <= kScans; ++i)
            for (int j = 1; j <= kPoints; ++j)
                EXPECT_NEAR(fit[i][j], Exponential(0.6, 2e-7, grid[j]) + Exponential(0.3, 3e-8, grid[j]), 2e-6)
                    << "scan " << i << " point " << j;
        EXPECT_TRUE(gComponents[1][1] == -9.0f) << "the component arrays are left alone";
    }
}

TEST_F(DlsModelTest, CumulantExpansionAndConstantTerm) {
    bDlsCumulants = 1;
    dCurrentD = dDlsCumulantMeanD = 5e-8;
    dDlsCumulantMu2 = 4e-16;
    dDlsCumulantMu3 = 1e-24;
    dDlsAmplitude = 0.8;
    ASSERT_TRUE(ComputeDlsModel());
    for (int j = 1; j <= kPoints; ++j) {
        const double ut = 1e-4 * kQ2 * std::pow(10.0, grid[j]);
        const double expected = Exponential(0.8, 5e-8, grid[j]) *
                                (1 + 0.5 * 4e-16 * ut * ut - 1e-24 * ut * ut * ut / 6);
        EXPECT_NEAR(fit[2][j], expected, 1e-5 * std::fabs(expected) + 1e-7) << "point " << j;
    }
    // D of 0 (or less) is the baseline: the amplitude at the first point only, added
    for (double D : {0.0, -1e-7}) {
        Reset();
        fit[1][1] = 0.25f;
        dCurrentD = D;
        dDlsAmplitude = 0.5;
        ASSERT_TRUE(ComputeDlsModel());
        EXPECT_FLOAT_EQ(fit[1][1], 0.75f);
        for (int j = 2; j <= kPoints; ++j)
            EXPECT_EQ(fit[1][j], 0.0f) << "D " << D << " point " << j;
    }
}

TEST_F(DlsModelTest, ComponentArraysWhenAmplitudesOrNoiseAreSolved) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "linear amplitudes" : "TI noise");
        Reset();
        gLinear = which == 0;
        bFitTINoise = which == 1;
        headers[2].bFieldAcf = 0; // a discrete model does not look at the kind of the data
        ASSERT_TRUE(ComputeDlsModel());
        for (int i = 1; i <= kScans; ++i) {
            for (int j = 1; j <= kPoints; ++j) {
                EXPECT_NEAR(gComponents[i][j], Exponential(1, 1e-7, grid[j]), 2e-6);
                EXPECT_EQ(fit[i][j], 0.0f);
            }
        }
        dCurrentD = 0;
        ASSERT_TRUE(ComputeDlsModel());
        EXPECT_EQ(gComponents[3][1], 1.0f);
        EXPECT_EQ(gComponents[3][2], 0.0f);
        EXPECT_TRUE(gErrors.empty());
    }
}

TEST_F(DlsModelTest, DistributionKernelColumns) {
    bModelDlsIRh = 1;
    dCurrentD = 2e-7;
    ASSERT_TRUE(ComputeDlsModel());
    for (int i = 1; i <= kScans; ++i)
        for (int j = 1; j <= kPoints; ++j)
            EXPECT_NEAR(gKernel[i][j], Exponential(1, 2e-7, grid[j]), 2e-6);
    EXPECT_EQ(fit[1][1], 0.0f) << "the fit is not touched";

    // a grid point of D = 0: the column (1, 0, 0, ...) times the amplitude
    bModelDlsIRh = 0;
    bModelDlsID = 1;
    dCurrentD = 0;
    dDlsAmplitude = 2.0;
    ASSERT_TRUE(ComputeDlsModel());
    EXPECT_EQ(gKernel[2], (std::vector<float>{-9.0f, 2.0f, 0, 0, 0, 0}));

    // simulated onto the data points: the lag times of measurement 1, as far as both point counts reach
    gOnDataPoints = true;
    dCurrentD = 1e-7;
    dDlsAmplitude = 1.0;
    gKernel.assign(kScans + 1, std::vector<float>(kPoints + 1, -9.0f));
    headers[2].nPoints = 3;
    radius[1] = {0, -6.5f, -5.5f, -4.5f, -3.5f, -2.5f};
    ASSERT_TRUE(ComputeDlsModel());
    for (int j = 1; j <= kPoints; ++j) {
        EXPECT_NEAR(gKernel[1][j], Exponential(1, 1e-7, radius[1][j]), 2e-6);
        if (j <= 3) EXPECT_NEAR(gKernel[2][j], Exponential(1, 1e-7, radius[1][j]), 2e-6);
        else EXPECT_EQ(gKernel[2][j], -9.0f) << "point " << j << " lies beyond measurement 2";
    }
}

TEST_F(DlsModelTest, DistributionOnIntensityDataIsRefusedBeforeAnyColumn) {
    for (char* flag : {&bModelDlsIRh, &bModelDlsID, &bModelDlsIRhTime}) {
        Reset();
        *flag = 1;
        headers[3].bFieldAcf = 0; // the last measurement holds g(2)-1
        const bool ok = flag == &bModelDlsIRhTime ? BuildDlsDistributionKernel() : ComputeDlsModel();
        EXPECT_FALSE(ok);
        EXPECT_EQ(gErrors, std::vector<std::string>{"no field ACF in DLS distribution model"});
        for (int i = 1; i <= kScans; ++i)
            EXPECT_EQ(gKernel[i], std::vector<float>(kPoints + 1, -9.0f)) << "column " << i << " was written";
    }
    // without a kernel target a distribution is not built either
    Reset();
    bModelDlsIRh = 1;
    SetDlsModelServices(DlsModelServices{});
    EXPECT_FALSE(ComputeDlsModel());
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(DlsModelTest, TimeCourseFillsItsSliceAndPollsOncePerScan) {
    bModelDlsIRhTime = 1;
    gSliceFirst = 2;
    gSliceLast = 3;
    headers[1].bFieldAcf = 0; // outside the slice: not needed
    gKeyAt = 1;               // a key at the first poll
    EXPECT_TRUE(BuildDlsDistributionKernel());
    EXPECT_TRUE(bAbort) << "a key press asks the caller to stop";
    EXPECT_EQ(gKeyPolls, 2) << "the loop goes on to the end of the slice";
    EXPECT_EQ(gKernel[1], std::vector<float>(kPoints + 1, -9.0f));
    for (int i = 2; i <= 3; ++i)
        for (int j = 1; j <= kPoints; ++j)
            EXPECT_NEAR(gKernel[i][j], Exponential(1, 1e-7, grid[j]), 2e-6);
    EXPECT_TRUE(gErrors.empty());
}

} // namespace
