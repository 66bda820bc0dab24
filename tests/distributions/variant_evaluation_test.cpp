// The variant-solver path of the discrete evaluation: the kinds of species (constant, boundary without
// diffusion, Faxen, equilibrium, light scattering), the rules of the algorithm and of the dynamic grid size,
// and the retries, refusals and the experimental initial distribution with scripted fake solvers that step
// and record like the real ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "data/cell_limits.h"
#include "data/dls_file.h"
#include "data/initial_profile.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_kernels.h"
#include "distributions/dls_targets.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "distributions/variant_evaluation.h"
#include "fitting/discrete_geometry.h"
#include "fitting/dls_model.h"
#include "fitting/equilibrium_kernel.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "linear_fixture.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "platform/script_gtest.h"
#include "tests/support/store_access.h"

namespace {

// ---- scripted fake solvers ----
std::vector<std::string> vSolverCalls;
std::vector<double> vStartTimes;
double dFakeLevel = 0.7;      // the profile a succeeding fake records
bool bFailAdaptive = false;   // the fakes that fail set the discretisation flag after one step
bool bFailMovingFrame = false;

void StepAndRecord(bool bFail) {
    TLammSolverState& ls = LammSolverState;
    vStartTimes.push_back(ls.dSimTime);
    for (int guard = 0; ls.bSimulationRunning && guard < 1000; ++guard) {
        ls.dSimTime = ls.bStepLimitActive ? ls.dStepLimitTime : ls.dSimTime + 100;
        for (int i = 1; i <= SimulationArraysSize(); ++i)
            pdSimProfile[i] = dFakeLevel;
        RecordSimulatedScans(0);
        if (bFail) {
            ls.bDiscretizationFailed = 1;
            return;
        }
    }
}
void FakeAdaptive() {
    vSolverCalls.push_back("adaptive");
    StepAndRecord(bFailAdaptive);
}
void FakeMovingFrame() {
    vSolverCalls.push_back("moving frame");
    StepAndRecord(bFailMovingFrame);
}
void FakeHetero() {
    vSolverCalls.push_back("hetero");
    LammSolverState.bDiscretizationFailed = 1;
}

// ---- a converged reference in place of the variant solvers ----
// CLammIdeal of the species of the solver state, started at the solver state's time from the profile on
// the simulation grid, handed back scan by scan through RecordSimulatedScans as the variant solvers do.
void ConfigureReference(CLammIdeal& lamm, double s, double D, ScanHeader* headers, float** out,
                        const float* radii, int n, int count) {
    lamm.CLSetModelLoaded();
    lamm.CLSetSpecies(s, D, fMeniscus, fBottom, 1.0, fMeniscus, fBottom);
    lamm.CLSetOutput(nullptr, nullptr, headers, out, radii, n, nullptr, nullptr, 0, nullptr, count, 1, 1, 1, 0, 0,
                     0, 0, 1);
    // the automatic grid size and finite-element algorithm of the default settings
    lamm.CLSetDiscretization(nGridLowerLimit, nGridUpperLimit, fPointsPerSigma, 0, dBackDiffusionLevel, 0, 0, 1,
                             1.0f, 0, 0, 0, 1e-6, dSGrid, bAutoSGrid, 0, 1, dMaxDcOverC, 0.05 * dMaxDcOverC,
                             0.2 * dMaxDcOverC, dMaxDcOverC, nGridSize, nGridSize, 0, 1, 1e-4f, dTruncationLevel, 0,
                             1.0, 2.0, fSNormAutoChange, fSNormWhenOptimized);
}

void ReferenceVariantSolver() {
    vSolverCalls.push_back("reference");
    vStartTimes.push_back(LammSolverState.dSimTime);
    const int n = SimulationArraysSize();
    const int first = iNextScan;
    const int count = nScans - first + 1;
    if (n < 2 || count < 1 || !pdSimRadius || !pdSimProfile) return;
    std::vector<ScanHeader> headers(std::size_t(count) + 1);
    for (int k = 1; k <= count; ++k)
        headers[std::size_t(k)] = pScanHeaders[pnScanOrder[first + k - 1]];
    std::vector<float> radii(std::size_t(n) + 1), profile(std::size_t(n) + 1);
    for (int i = 1; i <= n; ++i) {
        radii[std::size_t(i)] = float(pdSimRadius[i]);
        profile[std::size_t(i)] = float(pdSimProfile[i]);
    }
    radii[1] = fMeniscus; // the table spans the cell exactly in the solver's float geometry
    radii[std::size_t(n)] = fBottom;
    float** out = matrix(1, count, 1, n);
    for (int k = 1; k <= count; ++k)
        std::fill(out[k] + 1, out[k] + n + 1, 0.0f);
    CLammIdeal lamm;
    ConfigureReference(lamm, LammSolverState.dSolverS, LammSolverState.dSolverD, headers.data(), out, radii.data(),
                       n, count);
    lamm.CLSetTimeOffset(LammSolverState.dSimTime);
    lamm.CLSetSolvent(20, 0.73, 1.0, 1.0);
    const bool loaded = lamm.CLLoadInitialDistribution(n, radii.data(), profile.data());
    EXPECT_TRUE(loaded) << "the grid profile spans the cell";
    EXPECT_EQ(lamm.CLSolve(), 0);
    for (int k = 1; k <= count && loaded; ++k) {
        for (int i = 1; i <= n; ++i)
            pdSimProfile[i] = out[k][i];
        LammSolverState.dSimTime = headers[std::size_t(k)].dTime;
        RecordSimulatedScans(0);
    }
    LammSolverState.bSimulationRunning = 0;
    free_matrix(out, 1, count, 1, n);
}

// The scans of one ideal species (s 4 S, D 6e-7 cm^2/s, loading 1.0 from t = 0) on the radii of the scan
// set, by the same solver, with Gaussian noise of standard deviation `noise`.
void SimulateScans(double noise, unsigned seed) {
    const int n = pnScanPoints[1];
    float** out = matrix(1, nScans, 1, n);
    for (int k = 1; k <= nScans; ++k)
        std::fill(out[k] + 1, out[k] + n + 1, 0.0f);
    const double w = 50000 * 2 * M_PI / 60;
    for (int k = 1; k <= nScans; ++k)
        pScanHeaders[k].dOmega2t = w * w * pScanHeaders[k].dTime;
    CLammIdeal lamm;
    ConfigureReference(lamm, 4, 6e-7, pScanHeaders, out, ppfRadius[1], n, nScans);
    lamm.CLSetSolvent(20, 0.73, 1.0, 1.0);
    EXPECT_EQ(lamm.CLSolve(), 0);
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, noise);
    for (int k = 1; k <= nScans; ++k)
        for (int p = 1; p <= n; ++p)
            ppfSignal[k][p] = float(out[k][p] + gauss(random));
    free_matrix(out, 1, nScans, 1, n);
    ComputeMeanScanProfile();
}

double dKernelMb = -1, dKernelAmplitude = -1;
std::vector<DlsSpeciesModel> vDlsCalls;
bool bFieldAcf = true;

class VariantEvaluationTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bAbsorbanceData = 1;
        bIntensityData = bDlsData = bEquilibriumData = bInterferenceData = 0;
        bSimulateTimeResolution = bSimulateRadialResolution = 0;
        fScanVelocity = 0;
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        bAutoFEAlgorithm = 0;
        bAutoGridSize = 0;
        bClaverieAlgorithm = 1;
        bMovingHatAlgorithm = 0;
        fTemperatureK = 293.15f;
        fRT = 8.31451e7f * 293.15f;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        FluorescenceCorrections = TFluorescenceCorrections{};
        bSolveAmplitudes = 0;
        bShowSimulationProgress = 0;
        bFitRunning = 0;
        bDiscretizationWarned = 0;
        bSpeciesByMolarMass = 0;
        bFaxenApproximation = 0;
        bSkipFirstScan = 0;
        DiscreteEvaluationServices = DiscreteEvaluationHooks{};
        VariantSolvers = VariantSolverHooks{};
        VariantSolvers.pfnRunAdaptiveLammSolver = &FakeAdaptive;
        VariantSolvers.pfnMovingFrameLammRun = &FakeMovingFrame;
        VariantSolvers.pfnRunHeteroAssociationLamm = &FakeHetero;
        vSolverCalls.clear();
        vStartTimes.clear();
        dFakeLevel = 0.7;
        bFailAdaptive = bFailMovingFrame = false;
        savedKernel = pfnEquilibriumKernel;
        pfnEquilibriumKernel = [](double Mb, double a) {
            dKernelMb = Mb;
            dKernelAmplitude = a;
        };
        vDlsCalls.clear();
        savedDls = pfnComputeDlsModel;
        pfnComputeDlsModel = [](const DlsSpeciesModel& m) {
            vDlsCalls.push_back(m);
            for (int s = 1; s <= nScans; ++s)
                for (int p = 1; p <= pnScanPoints[s]; ++p)
                    ppfFit[s][p] += float(m.dAmplitude * 0.5);
        };
        bFieldAcf = true;
        savedQuery = SetFirstMeasurementFieldAcfQuery([] { return bFieldAcf; });
    }
    void TearDown() override {
        SetFirstMeasurementFieldAcfQuery(savedQuery);
        pfnEquilibriumKernel = savedKernel;
        pfnComputeDlsModel = savedDls;
        VariantSolvers = VariantSolverHooks{};
        FreeSimulationArrays();
        FreeInitialProfile();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        AllocParameterStore();
        bAbsorbanceData = bDlsData = bEquilibriumData = 0;
        bSpeedProfileActive = 0;
        bFaxenApproximation = 0;
        bSolveAmplitudes = 0;
        bFitRunning = 0;
        bSkipFirstScan = 0;
        Writable(fMeniscus) = Writable(fBottom) = 0;
        TScriptedTest::TearDown();
    }
    static void OneSpecies(float s, float D, float c) {
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = s;
        Writable(pfMorD)[1] = D;
        Writable(pfConcentration)[1] = c;
        PackParameterVector();
    }
    static void NoRamp(int scans) {
        for (int i = 1; i <= scans; ++i)
            pScanHeaders[i].dAccelerationRate = 1e6;
    }
    EquilibriumKernelHook savedKernel = nullptr;
    FieldAutocorrelationQuery savedQuery = nullptr;
    void (*savedDls)(const DlsSpeciesModel&) = nullptr;
};

// The boundary without diffusion in the compressible buffer of the inhomogeneous-solvent model (s at
// standard conditions): without compressibility it is the step of the buffer's experimental s,
// s (1 - vbar rho)/(1 - vbar rho_w20)/eta_rel, at m exp(w^2 s t) with the plateau exp(-2 w^2 s t) of radial
// dilution, and no notice; only the cosolute case is told that it is not implemented.
TEST_F(VariantEvaluationTest, StepBoundaryInTheInhomogeneousSolvent) {
    LinearScanSetFixture set({1000, 2000}, 121);
    NoRamp(2);
    TInhomogeneousSolvent& is = InhomogeneousSolvent;
    is.bInhomogeneousSolvent = is.bCompressibleSolvent = 1;
    is.dSolventCompressibility = 0;
    is.fSolventDensity = 1.05f;
    is.fSolventRelViscosity = 1.2f;
    ResetOncePerRunMessages();
    OneSpecies(4, 0, 1.0f);
    EvaluateWithVariantSolvers(nullptr);
    const double w2 = std::pow(50000 * 2 * M_PI / 60, 2), t = 2000;
    const double sExp = 4 * (1 - 0.73 * 1.05) / (1 - 0.73 * double(fWaterDensity20)) / 1.2;
    const double boundary = fMeniscus * std::exp(w2 * sExp * 1e-13 * t), plateau = std::exp(-2 * w2 * sExp * 1e-13 * t);
    for (int p = 1; p <= 121; ++p) {
        const double r = ppfRadius[2][p];
        if (std::fabs(r - boundary) < 2e-4) continue;
        EXPECT_NEAR(ppfFit[2][p], r < boundary ? 0.0 : plateau, 1e-5) << r;
    }
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();

    is.bCompressibleSolvent = 0;
    is.bSedimentingCosolute = 1;
    TScript::AnswerBox("", "D = 0 or s = 0 models are not implemented yet for inhomogeneous solvent", kIdOk);
    ResetOncePerRunMessages();
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_EQ(TScript::PendingAnswers(), 0);
    ResetInhomogeneousSolvent();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(VariantEvaluationTest, KindsOfSpecies) {
    LinearScanSetFixture set({1000, 2000}, 121);
    NoRamp(2);
    // s = 0 and D = 0: the amplitude everywhere
    OneSpecies(0, 0, 0.6f);
    EvaluateWithVariantSolvers(nullptr);
    for (int p = 1; p <= 121; p += 30)
        EXPECT_NEAR(ppfFit[2][p], 0.6, 1e-6) << p;
    EXPECT_EQ(bConstantSignalSpecies, 1);
    EXPECT_TRUE(vSolverCalls.empty());

    // D = 0: the boundary without diffusion
    OneSpecies(4, 0, 1.0f);
    EvaluateWithVariantSolvers(nullptr);
    std::vector<float> expected(122);
    dStepRate = std::pow(50000 * 2 * M_PI / 60, 2) * 4e-13;
    StepFunctionBoundary(1.0f, 2000, ppfRadius[2], expected.data(), 121);
    for (int p = 1; p <= 121; ++p)
        ASSERT_EQ(ppfFit[2][p], expected[std::size_t(p)]) << p;
    EXPECT_EQ(ppfFit[2][1], 0.0f); // cleared at the meniscus
    EXPECT_GT(ppfFit[2][100], 0.9f);

    // Faxen's approximation
    bFaxenApproximation = 1;
    OneSpecies(4, 6, 1.0f);
    EvaluateWithVariantSolvers(nullptr);
    FaxenBoundary(1.0f, 2000, ppfRadius[2], expected.data(), 121, float(dStepRate), 6e-7f, fMeniscus);
    for (int p = 1; p <= 121; ++p)
        ASSERT_EQ(ppfFit[2][p], expected[std::size_t(p)]) << p;
    EXPECT_EQ(bConstantSignalSpecies, 0);
    bFaxenApproximation = 0;
    EXPECT_TRUE(vSolverCalls.empty());

    // equilibrium data: the kernel with the buoyant molar mass (1 - vbar rho) M
    bEquilibriumData = 1;
    bSpeciesByMolarMass = 1;
    OneSpecies(4, 50000, 0.8f);
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_NEAR(dKernelMb, 0.27 * 50000, 1e-6 * 50000);
    EXPECT_NEAR(dKernelAmplitude, 0.8, 1e-6);
    bSpeciesByMolarMass = 0;
    OneSpecies(4, 6, 0.8f); // by D: M_b = s 1e-6 RT / D
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_NEAR(dKernelMb, 4e-6 * fRT / 6, 1e-6 * dKernelMb);
    bEquilibriumData = 0;
}

TEST_F(VariantEvaluationTest, LightScatteringSpecies) {
    LinearScanSetFixture set({10, 20}, 40);
    bDlsData = 1;
    Writable(fMeniscus) = 0; // no box for light scattering
    bDlsStokesRadii = 1;
    OneSpecies(0, 3, 0.9f);
    Writable(pfMorD)[1] = 3;
    PackParameterVector();
    EvaluateWithVariantSolvers(nullptr);
    ASSERT_EQ(vDlsCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(vDlsCalls[0].dD, DFromStokesRadius(float(3e-7 * 1e-9), fTemperatureK - 273.15f) * 1e-7);
    EXPECT_NEAR(vDlsCalls[0].dAmplitude, 0.9, 1e-6);
    bDlsStokesRadii = 0;

    bDlsCumulants = 1;
    vDlsCalls.clear();
    Writable(pfMorD)[2] = 2;
    Writable(pfMorD)[3] = 3;
    Writable(pfMorD)[4] = 4;
    PackParameterVector();
    EvaluateWithVariantSolvers(nullptr);
    ASSERT_EQ(vDlsCalls.size(), 1u);
    EXPECT_DOUBLE_EQ(vDlsCalls[0].dD, 3e-7);
    EXPECT_NEAR(vDlsCalls[0].adCumulant[2], 2e-14, 1e-20);
    EXPECT_NEAR(vDlsCalls[0].adCumulant[3], 3e-21, 1e-27);
    EXPECT_NEAR(vDlsCalls[0].adCumulant[4], 4e-28, 1e-34);
    bDlsCumulants = 0;

    // intensity autocorrelation g(2) - 1: the model squared
    bFieldAcf = false;
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_NEAR(ppfFit[1][5], 0.45 * 0.45, 1e-6);
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(VariantEvaluationTest, LightScatteringSpeciesThroughTheCorrelationModel) {
    // two measurements at lag times 10^x s, x = -6 .. -3
    LinearScanSetFixture set({10, 20}, 31, 0, 0, 50000, -6.0, -3.0);
    std::vector<DlsHeader> headers(3);
    for (int i = 1; i <= 2; ++i) {
        headers[std::size_t(i)].fRefractiveIndex = 1.333f;
        headers[std::size_t(i)].fWavelength = 6.328e-7f;
        headers[std::size_t(i)].fScatteringAngle = 90.0f;
        headers[std::size_t(i)].nPoints = 31;
        headers[std::size_t(i)].bFieldAcf = 1;
    }
    pDlsHeaders = headers.data();
    InstallDlsModelServices();
    pfnComputeDlsModel = savedDls; // the real model
    bDlsData = 1;
    OneSpecies(0, 5, 0.8f); // D 5e-7 cm^2/s
    EvaluateWithVariantSolvers(nullptr);
    const double q2 = DlsScatteringVectorSquared(1.333f, 6.328e-7f, 90.0f);
    for (int p = 1; p <= 31; p += 10) {
        const double t = std::pow(10.0, double(ppfRadius[2][p]));
        EXPECT_NEAR(ppfFit[2][p], 0.8 * std::exp(-1e-4 * 5e-7 * q2 * t), 1e-5) << p;
    }
    pDlsHeaders = nullptr;
    bDlsData = 0;
}

TEST_F(VariantEvaluationTest, AlgorithmAndDynamicGridRules) {
    LinearScanSetFixture set({1000, 2000, 3000}, 241); // 6.0 .. 7.2 every 0.005 cm
    NoRamp(3);
    pnFitLeftIndex[1] = 11; // 6.05 cm
    fPointsPerSigma = 5;
    bMovingHatAlgorithm = 1;
    bClaverieAlgorithm = 0;
    const DynamicGridSize g = ComputeDynamicGridSize(4, 6e-7);
    EXPECT_NEAR(g.dTime, 753.6, 0.05);
    EXPECT_NEAR(g.dSigma, 0.021264, 1e-6);
    EXPECT_EQ(g.nUniform, 282);
    EXPECT_EQ(g.nMovingFrame, 259);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 259);

    fSNormAutoChange = 5.0f;
    fSNormWhenOptimized = 60.0f;
    bOptimizeTimeInvariantGrid = 0;
    EXPECT_NEAR(FEAlgorithmThreshold(), 1.8, 1e-9);
    bOptimizeTimeInvariantGrid = 1;
    bAutoGridSize = 1;
    EXPECT_NEAR(FEAlgorithmThreshold(), 21.6, 1e-9);
    EXPECT_NEAR(FEAlgorithmThreshold(true), 1.8, 1e-9) << "the self-association rule";
    ApplyFEAlgorithmRule(10); // below 21.6: Claverie
    EXPECT_EQ(bClaverieAlgorithm, 1);
    EXPECT_EQ(bMovingHatAlgorithm, 0);
    EXPECT_EQ(bFixedTimeStep, 0);
    bAutoSGrid = 0;
    ApplyFEAlgorithmRule(30); // above: the moving hat, kept in the settings
    EXPECT_EQ(bClaverieAlgorithm, 0);
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_EQ(bAutoSGrid, 1);
}

TEST_F(VariantEvaluationTest, FailedClaverieSolutionRetriesOnTheMovingHat) {
    LinearScanSetFixture set({1000, 2000, 3000}, 121);
    NoRamp(3);
    OneSpecies(4, 6, 1.0f);
    bFailAdaptive = true;
    dFakeLevel = 0.7;
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_EQ(vSolverCalls, (std::vector<std::string>{"adaptive", "adaptive", "moving frame"}));
    for (int s = 1; s <= 3; ++s)
        EXPECT_NEAR(ppfFit[s][60], 0.7, 1e-6) << "the moving-hat result, once: scan " << s;
    EXPECT_EQ(bClaverieAlgorithm, 1) << "the Claverie settings are restored";
    EXPECT_EQ(bMovingHatAlgorithm, 0);
    EXPECT_TRUE(TScript::Records("box").empty());
}

// The profile a variant solver starts from: the loading everywhere, or under the zone model the lamella at
// the meniscus, or its inverse (bInvertBand: the buffer lamella over the sample). The non-interacting
// species take the zone's profile whenever the zone model is on; the association models only when the
// loading condition is a zone (bZoneLoading).
std::vector<double> vStartRadius, vStartProfile;
void CaptureStartProfile() {
    vSolverCalls.push_back("start");
    const int n = SimulationArraysSize();
    vStartRadius.assign(pdSimRadius + 1, pdSimRadius + 1 + n);
    vStartProfile.assign(pdSimProfile + 1, pdSimProfile + 1 + n);
    LammSolverState.bSimulationRunning = 0;
}

TEST_F(VariantEvaluationTest, StartProfileOfTheZoneModel) {
    LinearScanSetFixture set({1000, 2000}, 121);
    NoRamp(2);
    VariantSolvers.pfnRunAdaptiveLammSolver = &CaptureStartProfile;
    VariantSolvers.pfnNonlinearLammRun = &CaptureStartProfile;
    enum class Start { kUniform, kBand, kInverse };
    const struct {
        const char* pszName;
        bool bAssociation;
        char bZone, bZoneLoaded, bInverse;
        Start start;
    } cases[] = {
        {"species, no zone model", false, 0, 1, 1, Start::kUniform},
        {"species, band", false, 1, 0, 0, Start::kBand},
        {"species, inverted band", false, 1, 0, 1, Start::kInverse},
        {"association, zone model, loaded uniformly", true, 1, 0, 0, Start::kUniform},
        {"association, zone loading", true, 1, 1, 0, Start::kBand},
        {"association, zone loading inverted", true, 1, 1, 1, Start::kInverse},
        {"association, no zone model", true, 0, 1, 0, Start::kUniform},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        ResetModelFlagState();
        bModelZoneCentrifugation = c.bZone;
        bZoneLoading = c.bZoneLoaded;
        bInvertBand = c.bInverse;
        Writable(fLamellaWidth) = 0.1f;
        const double loading = 0.8;
        if (c.bAssociation) {
            bModelDiscreteSpecies = 0;
            bModelMonomerDimer = 1;
            for (auto [slot, value] :
                 {std::pair{1, 6.0f}, {3, 5.0f}, {5, 4.0f}, {6, 6.0f}, {11, 0.8f}, {23, 0.1f}})
                Writable(pfFitVector)[slot] = value;
        } else {
            OneSpecies(4, 6, 0.8f);
        }
        vStartProfile.clear();
        EvaluateWithVariantSolvers(nullptr);
        ASSERT_FALSE(vStartProfile.empty());
        const double edge = vStartRadius[0] + 0.1;
        for (std::size_t i = 0; i < vStartProfile.size(); ++i) {
            const double r = vStartRadius[i];
            double expected = loading;
            if (c.start == Start::kBand) expected = r <= edge ? loading : 0.0;
            if (c.start == Start::kInverse) expected = r < edge ? 0.0 : loading;
            ASSERT_NEAR(vStartProfile[i], expected, 1e-6) << "r = " << r;
        }
    }
    bZoneLoading = 0;
    bInvertBand = 0;
}

std::vector<std::string> vLog;

TEST_F(VariantEvaluationTest, MissingSolversContributeNothingAndSaySoOncePerRun) {
    LinearScanSetFixture set({1000, 2000}, 121);
    NoRamp(2);
    OneSpecies(4, 6, 1.0f);
    pnSpeciesIncluded[2] = 1;
    Writable(pfS)[2] = 0;
    Writable(pfMorD)[2] = 0;
    Writable(pfConcentration)[2] = 0.25f; // a constant species still contributes
    PackParameterVector();
    VariantSolvers = VariantSolverHooks{};
    vLog.clear();
    DiscreteEvaluationServices.pfnDiagnostics = [](TXLAWindow*, const char* text) { vLog.push_back(text); };
    bBufferMismatch = 1; // the variant path; species 4 is the buffer (nothing installed for it)
    for (int run = 0; run < 2; ++run)
        EvaluateDiscreteModel(nullptr);
    bBufferMismatch = 0;
    ASSERT_EQ(vLog.size(), 2u) << "once per Run";
    EXPECT_EQ(vLog[0].rfind("RunAdaptiveLammSolver is not available", 0), 0u) << vLog[0];
    for (int p = 1; p <= 121; p += 30)
        EXPECT_NEAR(ppfFit[2][p], 0.25, 1e-6) << "only the constant species (fraction 0.25 of the total 1.0)";
}

TEST_F(VariantEvaluationTest, RefusalsAndWarningsOncePerRunOrFit) {
    LinearScanSetFixture set({1000, 2000}, 121);
    NoRamp(2);
    OneSpecies(4, 6, 1.0f);
    pnSpeciesIncluded[2] = 1;
    Writable(pfS)[2] = 8;
    Writable(pfMorD)[2] = 4;
    Writable(pfConcentration)[2] = 0.5f;
    PackParameterVector();
    // a speed profile with a variant solver: one box per Run, and per fit
    bSpeedProfileActive = 1;
    TScript::AnswerBox("ERROR in simulation", "Cannot account for variable rotor speed in this model!", kIdOk);
    EvaluateWithVariantSolvers(nullptr);
    EXPECT_EQ(TScript::Records("box").size(), 1u) << "two species, one box";
    EXPECT_TRUE(vSolverCalls.empty());
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR in simulation", "Cannot account for variable rotor speed in this model!", kIdOk);
    bFitRunning = 1;
    EvaluateDiscreteModel(nullptr); // buffer-free plain species take the CLammIdeal path: not refused there
    bExperimentalInitialDistribution = 0;
    bModelFlag172 = 0;
    bBufferMismatch = 1; // the variant path
    for (int i = 0; i < 3; ++i)
        EvaluateDiscreteModel(nullptr);
    EXPECT_EQ(TScript::Records("box").size(), 1u) << "one box in the fit";
    bBufferMismatch = 0;
    bSpeedProfileActive = 0;

    // discretisation failures: one box per fit; the hetero-association model every time
    TScript::ClearTranscript();
    bFailAdaptive = bFailMovingFrame = true;
    bFitRunning = 0;
    EvaluateDiscreteModel(nullptr); // a Run ends the fit
    bFitRunning = 1;
    bDiscretizationWarned = 0;
    bBufferMismatch = 1;
    TScript::AnswerBox("DISCRETIZATION ERROR", "change grid size and readjust max dc/c", kIdOk);
    for (int i = 0; i < 2; ++i)
        EvaluateDiscreteModel(nullptr);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    bBufferMismatch = 0;
    TScript::ClearTranscript();
    bModelDiscreteSpecies = 0;
    bModel267 = 1;
    for (int i = 0; i < 2; ++i) {
        TScript::AnswerBox("DISCRETIZATION ERROR", "change grid size and readjust max dc/c", kIdOk);
        EvaluateDiscreteModel(nullptr);
    }
    EXPECT_EQ(TScript::Records("box").size(), 2u);
    EXPECT_EQ(std::count(vSolverCalls.begin(), vSolverCalls.end(), "hetero"), 2);
    bModel267 = 0;
    bModelDiscreteSpecies = 1;

    // no family applies: one box per Run
    TScript::ClearTranscript();
    bFitRunning = 0;
    bModelDiscreteSpecies = 0;
    TScript::AnswerBox("ERROR in simulation", "no simulation for this model", kIdOk);
    EvaluateDiscreteModel(nullptr);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_EQ(bFitAvailable, 1);
    bModelDiscreteSpecies = 1;
}

TEST_F(VariantEvaluationTest, ExperimentalInitialDistribution) {
    LinearScanSetFixture set({1000, 2000, 3000}, 121);
    NoRamp(3);
    // time order 2, 1, 3: the scan at 1000 s (index 1) is second
    pScanHeaders[2].dTime = 500;
    pnScanOrder[1] = 2;
    pnScanOrder[2] = 1;
    for (int s = 1; s <= 3; ++s)
        for (int p = 1; p <= 121; ++p)
            ppfSignal[s][p] = s == 2 ? 0.25f + 0.001f * p : 0.7f;
    OneSpecies(4, 6, 1.0f);
    bExperimentalInitialDistribution = 1;
    bConstantInitialDistribution = 0;
    dFakeLevel = 0.7;
    EvaluateDiscreteModel(nullptr);
    ASSERT_EQ(vStartTimes.size(), 1u);
    EXPECT_EQ(vStartTimes[0], 500.0) << "the simulation starts at the first scan's time";
    EXPECT_EQ(iFirstSimulatedScan, 2);
    EXPECT_EQ(bSkipFirstScan, 1);
    EXPECT_EQ(nInitialProfilePoints, 121);
    for (int p = 1; p <= 121; ++p)
        ASSERT_EQ(ppfFit[2][p], ppfSignal[2][p]) << "the first scan's fit is its signal";
    EXPECT_NEAR(ppfFit[1][60], 0.7, 1e-6);
    EXPECT_NEAR(ppfFit[3][60], 0.7, 1e-6);
    EXPECT_NEAR(ScanSetRmsd(), 0.0, 1e-6) << "the first scan is left out";
    EXPECT_EQ(fRmsdPoints, 2 * 121.0f);
}

// Scan 1 of a simulated experiment as the experimental initial profile: the evaluation of the true model
// starts at scan 1's time from that profile and, through a converged reference solver, fits the later scans
// to the added noise, with the fit straight into the scans and through the linear tail (TI noise, solved
// amplitudes), and whatever loading the parameters hold. The noise of the initial profile reaches the later
// scans smoothed by diffusion; TI noise takes one value per grid point from the eight scans and lowers the
// rmsd by about sqrt(7/8). Tolerance 10 % of the noise on the rmsd.
TEST_F(VariantEvaluationTest, ExperimentalInitialProfileFromTheFirstScanFitsTheLaterScansToTheNoise) {
    constexpr int kScans = 8, kPoints = 241, kWindow = 200;
    constexpr double kNoise = 0.005;
    struct Case {
        const char* name;
        uint8_t ti, baseline;
        char amplitudes;
        float loading;
        double rmsdFactor;
    };
    const Case cases[] = {
        {"fit straight into the scans", 0, 0, 0, 1.0f, 1.0},
        {"loading parameter other than the data", 0, 0, 0, 0.5f, 1.0},
        {"TI noise fitted", 1, 0, 0, 1.0f, std::sqrt(7.0 / 8.0)},
        {"baseline fitted", 0, 1, 0, 1.0f, 1.0},
        {"amplitudes solved", 0, 0, 1, 0.5f, 1.0},
    };
    unsigned seed = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinearScanSetFixture set({600, 1200, 1800, 2400, 3000, 3600, 4200, 4800}, kPoints);
        NoRamp(kScans);
        set.Window(1, kWindow); // the fit ends before the steep bottom of the late scans
        SimulateScans(kNoise, seed++);
        VariantSolvers.pfnRunAdaptiveLammSolver = &ReferenceVariantSolver;
        VariantSolvers.pfnMovingFrameLammRun = &ReferenceVariantSolver;
        OneSpecies(4, 6, c.loading);
        bExperimentalInitialDistribution = 1;
        bConstantInitialDistribution = 0;
        bFitTINoise = c.ti;
        bFitBaseline = c.baseline;
        bSolveAmplitudes = c.amplitudes;
        FreeInitialProfile();
        vStartTimes.clear();
        EvaluateDiscreteModel(nullptr);

        ASSERT_EQ(vStartTimes.size(), 1u);
        EXPECT_EQ(vStartTimes[0], 600.0) << "the simulation starts at the first scan's time";
        EXPECT_EQ(bSkipFirstScan, 1);
        const double rmsd = ScanSetRmsd();
        EXPECT_NEAR(rmsd, c.rmsdFactor * kNoise, 0.10 * kNoise);
        EXPECT_EQ(fRmsdPoints, (kScans - 1) * float(kWindow));
        for (int s = 2; s <= kScans; ++s) {
            double sum = 0;
            for (int p = 1; p <= kWindow; ++p)
                sum += ppfSignal[s][p] - ppfFit[s][p];
            EXPECT_LT(std::fabs(sum / kWindow), 5 * kNoise / std::sqrt(double(kWindow))) << "scan " << s;
        }
        bFitTINoise = bFitBaseline = 0;
        bSolveAmplitudes = 0;
        Writable(fBaseline) = 0;
        FreeSimulationArrays();
        FreeInitialProfile();
    }
}

} // namespace
