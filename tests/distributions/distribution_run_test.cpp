// The continuous-distribution run: c(s) of two simulated species with noise (peaks, integrals, rmsd, the
// chi-square ratio of the F test, the systematic noise recovered), the largest observable s, the model table
// against the hydrodynamic relations, the fixed buffer concentration, the interrupts, light-scattering data in
// g(2) form, the fixed distribution, both regularizations and the reuse of two-dimensional kernels.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/script_gtest.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

const double kOmega2 = std::pow(50000 * 2 * M_PI / 60, 2);

std::vector<double> ScanTimes(int scans) {
    std::vector<double> t;
    for (int i = 0; i < scans; ++i)
        t.push_back(600 + 300.0 * i);
    return t;
}

// Systematic noise of the two-species data: time-invariant over radius, radially invariant per scan.
double TINoise(double r) {
    return 0.02 * std::sin(2 * M_PI * (r - 6) / 0.3);
}
double RINoise(int scan) {
    return 0.01 * std::cos(scan);
}

class RunTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        InstallUserInterfaceServices();
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        AllocParameterStore();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bAbsorbanceData = 1;
        bIntensityData = 0;
        bDlsData = 0;
        bEquilibriumData = 0;
        bSimulateTimeResolution = 0;
        bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bFixedDistribution = 0;
        bCompressibleSolvent = 0;
        fStartTime = 0;
        bQuietContiRun = bFinalContiEvaluation = bMonteCarloRunning = 0;
        bShowBothRegularizations = false;
        bMaxEntRegularization = false;
        bTikhonovRegularization = true;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bLogGrid = 0;
        bSGridFromFile = 0;
        bQuietBatch = 1;
        bFitRunning = 0;
        bFitAbort = 0;
        bAbort = false;
        fTemperatureK = 293.15f;
        fVbar = 0.73f;
        fBufferDensity = 1.0f;
        fBufferViscosity = 1.0f;
        fVbarRho = 0.73f;
        fFrictionalRatio = 1.2f;
        nLammThreads = 2;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        DistributionGridServices.pfnResetDistributionData = &ResetDistributionData;
        DistributionGridServices.pfnBuildDistributionPlot = &BuildDistributionPlot;
        folder = std::filesystem::temp_directory_path() /
                 ("tolvex_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        szSdistPath = (folder / "sdist.RA1").string();
    }
    void TearDown() override {
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSimulationArrays();
        DistributionGridServices = {};
        if (pfTINoise) free_vector(pfTINoise, 1, nTINoise);
        if (pfRINoise) free_vector(pfRINoise, 1, nRINoise);
        pfTINoise = pfRINoise = nullptr;
        ResetLammSolverSettings();
        ResetModelFlagState();
        ResetModelSettings();
        ResetModelOptions();
        bAbsorbanceData = 0;
        bQuietBatch = 0;
        nLammThreads = 1;
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bMaxEntRegularization = true;
        bTikhonovRegularization = false;
        bAbort = false;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        szSdistPath.clear();
        TScriptedTest::TearDown();
    }

    // The scan headers of a velocity run at 50 000 rpm, no ramp; the fit window and the noise arrays.
    void PrepareScans(int scans, int points, double left, double right) {
        for (int i = 1; i <= scans; ++i) {
            pScanHeaders[i].dOmega2t = kOmega2 * pScanHeaders[i].dTime;
            pScanHeaders[i].dAccelerationRate = 1e6;
        }
        fFitLeftLim = float(left);
        fFitRightLim = float(right);
        iGridFitFirst = 1;
        while (pfGridRadius[iGridFitFirst] < left - 1e-4)
            ++iGridFitFirst;
        iGridFitLast = points;
        while (pfGridRadius[iGridFitLast] > right + 1e-4)
            --iGridFitLast;
        fGridSignalCount = float(points) * float(scans);
        nTINoise = points;
        nRINoise = scans;
        pfTINoise = vector(1, points);
        pfRINoise = vector(1, scans);
        for (int k = 1; k <= points; ++k)
            pfTINoise[k] = 0;
        for (int j = 1; j <= scans; ++j)
            pfRINoise[j] = 0;
    }
    // The grid settings as the parameter store holds them (the run copies the vector back).
    void Settings(float lo, float hi, float points, float confidence) {
        pfFitVector[1] = lo;
        pfFitVector[5] = hi;
        pfFitVector[9] = points;
        pfFitVector[2] = confidence;
        pfFitVector[3] = 0.73f;
        pfFitVector[7] = 1.0f;
        pfFitVector[11] = 1.2f;
        pfFitVector[12] = 0.01002f;
        pfFitVector[4] = fHydration;
        pfFitVector[13] = fMeniscus = 6.0f;
        pfFitVector[14] = fBottom = 7.2f;
        pfFitVector[15] = fBaseline = 0;
    }
    // Signal of the two species (2 S and 6 S at f/f0 1.2, 0.5 each) with Gaussian noise of rms 0.005 and the
    // systematic noise when asked, written into the scans.
    void TwoSpecies(bool bSystematic) {
        const int scans = nScans, points = nGridPoints;
        const double s[] = {0, 2.0, 6.0};
        const double D[] = {0, DFromM(float(CalculateM(2.0f)), 20), DFromM(float(CalculateM(6.0f)), 20)};
        const double vbar[] = {0, 0.73, 0.73};
        ASSERT_NEAR(D[1], 1.0440e-6, 2e-9);
        ASSERT_NEAR(D[2], 6.0275e-7, 2e-9);
        ASSERT_TRUE(AllocKernelMatrix(2, scans, points));
        nDistributionPoints = 2;
        nGridSizeInUse = nGridSize;
        // Simulated with the scheme of the run's kernels.
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        ASSERT_EQ(AllocSimulationArrays(), 1);
        RunSVContiSedList(nullptr, 2, s, D, vbar);
        std::mt19937 random(20231);
        std::normal_distribution<double> noise(0.0, 0.005);
        for (int j = 1; j <= scans; ++j)
            for (int k = 1; k <= points; ++k) {
                double y = 0.5 * pppfKernel[1][j][k] + 0.5 * pppfKernel[2][j][k] + noise(random);
                if (bSystematic) y += TINoise(pfGridRadius[k]) + RINoise(j);
                ppfSignal[j][k] = float(y);
            }
        FreeKernelMatrix(2);
        nDistributionPoints = 0;
    }
    double Rmsd() const {
        double sum = 0;
        int count = 0;
        for (int j = 1; j <= nScans; ++j)
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k) {
                const double d = ppfSignal[j][k] - ppfFit[j][k];
                sum += d * d;
                ++count;
            }
        return std::sqrt(sum / count);
    }
    // Grid values of the local maxima of the density above a tenth of the largest.
    std::vector<double> Peaks() const {
        std::vector<double> peaks;
        const float* c = pDistribution[1];
        float top = 0;
        for (int j = 1; j <= nDistributionPoints; ++j)
            top = std::max(top, c[j]);
        for (int j = 2; j < nDistributionPoints; ++j)
            if (c[j] > 0.1f * top && c[j] >= c[j - 1] && c[j] > c[j + 1]) peaks.push_back(pDistribution[0][j]);
        return peaks;
    }

    std::filesystem::path folder;
    int nTINoise = 0, nRINoise = 0;
};

TEST_F(RunTest, CofSOfTwoSpeciesFindsTheirPeaksAmountsAndNoise) {
    ScanSetFixture set(ScanTimes(40), 591, 6.0, 7.2, 50000, 20, 6.010, 7.190);
    PrepareScans(40, 591, 6.05, 7.10);
    const int window = iGridFitLast - iGridFitFirst + 1;
    ASSERT_EQ(window, 526);
    struct Case {
        const char* name;
        float confidence;
        bool bNoise;
        double ratio; // F^-1(P; nu, nu), nu = window x 40 - 100
        double signal1, signal2;
    };
    const Case cases[] = {
        {"P 0.68", 0.68f, false, 1.006485, 0.500, 0.500},
        {"P 0.95", 0.95f, false, 1.022995, 0.500, 0.500},
        {"TI and RI noise", 0.68f, true, 1.006485, 0.502, 0.501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoSpecies(c.bNoise);
        bFitTINoise = bFitRINoise = c.bNoise ? 1 : 0;
        Settings(0.5f, 12.0f, 100, c.confidence);
        bFitAvailable = 0;
        RunContiSed(nullptr);
        ASSERT_EQ(nDistributionPoints, 100);
        EXPECT_EQ(bFitAvailable, 1);
        EXPECT_EQ(pppfKernel, nullptr) << "the one-dimensional kernels are freed with the result";
        EXPECT_NEAR(fTargetChiSquareRatio, c.ratio, 2e-6);
        EXPECT_NEAR(fDegreesOfFreedom, window * 40 - 100, 0.5);
        EXPECT_NEAR(dChiSquareFinal / dChiSquareMin, c.ratio, 2e-4);
        EXPECT_NEAR(Rmsd(), 0.005, 0.03 * 0.005);
        const std::vector<double> peaks = Peaks();
        ASSERT_EQ(peaks.size(), 2u);
        EXPECT_NEAR(peaks[0], 2.0, 0.116);
        EXPECT_NEAR(peaks[1], 6.0, 0.116);
        float signal = 0, mean = 0, total = 0;
        IntegrateDistribution(1, 3, &signal, &mean, &total, nullptr, nullptr, nullptr);
        EXPECT_NEAR(signal, c.signal1, 0.010);
        EXPECT_NEAR(mean, 2.00, 0.02);
        IntegrateDistribution(5, 7, &signal, &mean, &total, nullptr, nullptr, nullptr);
        EXPECT_NEAR(signal, c.signal2, 0.010);
        EXPECT_NEAR(mean, 6.00, 0.03);
        if (c.bNoise) {
            // The elimination fixes TI and RI up to a constant: compare after removing the means.
            double tiMean = 0, tiTrue = 0, riMean = 0, riTrue = 0;
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k) {
                tiMean += pfTINoise[k] / window;
                tiTrue += TINoise(pfGridRadius[k]) / window;
            }
            for (int j = 1; j <= 40; ++j) {
                riMean += pfRINoise[j] / 40;
                riTrue += RINoise(j) / 40;
            }
            // rms deviations: the point-wise TI still carries the data noise averaged over 40 scans.
            double ti2 = 0, ri2 = 0;
            for (int k = iGridFitFirst; k <= iGridFitLast; ++k)
                ti2 += std::pow(pfTINoise[k] - tiMean - TINoise(pfGridRadius[k]) + tiTrue, 2) / window;
            for (int j = 1; j <= 40; ++j)
                ri2 += std::pow(pfRINoise[j] - riMean - RINoise(j) + riTrue, 2) / 40;
            EXPECT_LT(std::sqrt(ti2), 0.003);
            EXPECT_LT(std::sqrt(ri2), 0.001);

        }
        // The Lamm settings after every run.
        EXPECT_EQ(bClaverieAlgorithm, 1);
        EXPECT_EQ(bAutoFEAlgorithm, 1);
        EXPECT_EQ(bMovingHatAlgorithm, 0);
        EXPECT_EQ(bFixedTimeStep, 0);
    }
}

} // namespace
