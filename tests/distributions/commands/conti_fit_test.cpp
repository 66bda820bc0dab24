// The Fit of the continuous models: the objective against an independent reference of
// the unregularized rmsd, recovery of meniscus and f/f0 by each optimiser, the regularization only at the
// final evaluation, the interruption and the status texts. The packing itself:
// tests/distributions/conti_fit_packing_test.cpp.
//
// Data: two species (2 S and 6 S, 0.5 each, f/f0 1.2, vbar 0.73) at 50 000 rpm and 20 C, meniscus 6.0,
// bottom 7.2, scans every 300 s from 600 s, radii 6.010 .. 7.190 every 0.002 cm, Gaussian noise of rms
// 0.005; simulated by the Lamm solver of the kernels, loaded by the loader. c(s) 0.5-12 S, 100 points, P 0.68.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "display/commands/computation_display.h"
#include "distributions/commands/conti_fit.h"
#include "fitting/fit_packing.h"
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "data/commands/scan_set_loader.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/nonlinear_detection.h"
#include "distributions/normal_equations.h"
#include "distributions/regularization.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/inhomogeneous_solvent.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_threads.h"
#include "lamm/solver_state.h"
#include "lamm/sweep_lanes.h"
#include "lamm_variants/buffer_mismatch.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScans = 40, kPoints = 591;

// Every drawing of the fit information, as the lines it showed: (y of the slot, text) in slot order.
std::vector<std::vector<std::pair<int, std::string>>> vDrawings;
std::vector<std::pair<int, std::string>> ShownFitInfoLinesAsPairs();
void RecordDrawing(TXLAWindow*) {
    vDrawings.push_back(ShownFitInfoLinesAsPairs());
}
std::vector<std::pair<int, std::string>> ShownFitInfoLinesAsPairs() {
    std::vector<std::pair<int, std::string>> lines;
    for (const FitInfoLine& line : ShownFitInfoLines())
        lines.emplace_back(line.y, line.text);
    return lines;
}
// The text a drawing showed in the slot composed at y ("" when the slot is empty).
std::string SlotText(const std::vector<std::pair<int, std::string>>& drawing, int y) {
    for (const auto& [slotY, text] : drawing)
        if (slotY == y) return text;
    return "";
}

class ContiFitTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        fRadialResolution = 0.002f; // the common grid on the data's radii
        nLammThreads = 2;
        previousSeed = SetTimeSeedSource([] { return 7u; });
        ResetCombinedGenerators();
        vDrawings.clear();
        FitInfoServices services = GetFitInfoServices();
        savedServices = services;
        services.pfnDrawFitInfo = &RecordDrawing;
        SetFitInfoServices(services);
        TScript::ClearTranscript();
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("tolvex_conti_fit_" + std::to_string(::getpid())), ignored);
    }
    void TearDown() override {
        if (pWindow) SetFitInfoServices(savedServices);
        ReleaseDistributionWork();
        if (pWindow) {
            SetTimeSeedSource(previousSeed);
            ResetCombinedGenerators();
        }
        bFinalContiEvaluation = 0;
        bAbort = false;
        nLammThreads = 1;
        TSyntheticFitTest::TearDown();
    }

    // Every step-th scan file (time order kept), then the c(s) model: 0.5 .. 12 S with `points` points, P 0.68,
    // f/f0 1.2, meniscus 6.0 and bottom 7.2, nothing floating.
    void Load(int step, int points) {
        static const std::string scans =
            (fs::temp_directory_path() / ("tolvex_conti_fit_" + std::to_string(::getpid()) + "/")).string();
        static const std::vector<std::string> names = WriteScanFiles(scans);
        // What an earlier fit saved beside the data would be offered for loading.
        for (const auto& entry : fs::directory_iterator(scans))
            if (entry.path().extension() != ".RA1" || entry.path().filename().string()[0] == '~')
                fs::remove_all(entry.path());
        std::vector<std::string> chosen;
        for (std::size_t i = 0; i < names.size(); i += std::size_t(step))
            chosen.push_back(names[i]);
        Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0; // a set of its own, not the one before
        LoadScanFiles(scans, chosen);
        if (HasFatalFailure()) return;
        BuildRadialGrid();
        // c(s) 0.5 .. 12 S, 100 points, P 0.68, f/f0 1.2, meniscus 6.0 and bottom 7.2, nothing floating.
        ResetModelFlagState();
        bModelDiscreteSpecies = 0;
        bModelContinuous = 1;
        bModelCofS = 1;
        bAbsorbanceData = 1;
        for (int k = 1; k <= kFitVectorSlots; ++k)
            Writable(pnFitVectorFlags)[k] = 0;
        Writable(pfFitVector)[1] = 0.5f;
        Writable(pfFitVector)[5] = 12.0f;
        Writable(pfFitVector)[9] = float(points);
        Writable(pfFitVector)[2] = 0.68f;
        Writable(pfFitVector)[3] = 0.73f;
        Writable(pfFitVector)[7] = 1.0f;
        Writable(pfFitVector)[11] = 1.2f;
        Writable(pfFitVector)[12] = 0.01002f;
        Writable(pfFitVector)[13] = 6.0f;
        Writable(pfFitVector)[14] = 7.2f;
        Writable(pfFitVector)[15] = 0;
        UnpackParameterVector();
        bFitTINoise = bFitRINoise = bFitBaseline = 0;
        bTikhonovRegularization = true;
        bMaxEntRegularization = false;
        bShowBothRegularizations = false;
        bSaveBestParameters = 0;
        fMinMeniscus = 5.98f;
        fMaxMeniscus = 6.02f;
        fMinBottom = 7.1f;
        fMaxBottom = 7.3f;
        TScript::ClearTranscript();
    }

    static std::vector<std::string> WriteScanFiles(const std::string& dir) {
        fs::create_directories(dir);
        std::vector<double> times;
        for (int i = 0; i < kScans; ++i)
            times.push_back(600 + 300.0 * i);
        std::vector<std::string> names;
        // The kernels' own solver on the scans' radii: a throw-away scan set.
        const double w2 = std::pow(50000 * 2 * M_PI / 60, 2);
        nScans = kScans;
        pScanHeaders = new ScanHeader[kScans + 1]();
        pnScanOrder = ivector(1, kScans);
        pnScanPoints = ivector(1, kScans);
        pfGridRadius = vector(1, kPoints);
        for (int k = 1; k <= kPoints; ++k)
            pfGridRadius[k] = float(6.010 + 0.002 * (k - 1));
        nGridPoints = kPoints;
        for (int i = 1; i <= kScans; ++i) {
            pnScanOrder[i] = i;
            pnScanPoints[i] = kPoints;
            pScanHeaders[i].dTime = times[std::size_t(i - 1)];
            pScanHeaders[i].dOmega2t = w2 * times[std::size_t(i - 1)];
            pScanHeaders[i].fRotorSpeed = 50000;
            pScanHeaders[i].fTemperature = 20;
            pScanHeaders[i].dAccelerationRate = 1e6;
        }
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        fFitLeftLim = pfGridRadius[1];
        fFitRightLim = pfGridRadius[kPoints];
        iGridFitFirst = 1;
        iGridFitLast = kPoints;
        ResetLammSolverSettings();
        bRampRotorSpeed = 0;
        bTimesFromW2t = 1;
        bMovingHatAlgorithm = 1;
        bClaverieAlgorithm = 0;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        Writable(fFrictionalRatio) = 1.2f;
        fTemperatureK = 293.15f;
        const double s[] = {0, 2.0, 6.0};
        const double D[] = {0, DFromM(float(CalculateM(2.0f)), 20), DFromM(float(CalculateM(6.0f)), 20)};
        const double vbar[] = {0, 0.73, 0.73};
        AllocKernelMatrix(2, kScans, kPoints);
        nDistributionPoints = 2;
        LammSolverState.nGridSizeInUse = nGridSize;
        AllocSimulationArrays();
        nLammThreads = 2;
        RunSVContiSedList(nullptr, 2, s, D, vbar);
        std::mt19937 random(20231);
        std::normal_distribution<double> noise(0.0, 0.005);
        for (int i = 1; i <= kScans; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%05d.RA1", i);
            std::string text = "two species\n";
            char line[120];
            std::snprintf(line, sizeof line, "R 1 20.0 50000 %.0f %.4E 280 1\n", times[std::size_t(i - 1)],
                          w2 * times[std::size_t(i - 1)]);
            text += line;
            for (int k = 1; k <= kPoints; ++k) {
                const double y = 0.5 * pppfKernel[1][i][k] + 0.5 * pppfKernel[2][i][k] + noise(random);
                std::snprintf(line, sizeof line, "   %.4f  %.5E\n", double(pfGridRadius[k]), y);
                text += line;
            }
            std::FILE* f = std::fopen((dir + name).c_str(), "w");
            std::fputs(text.c_str(), f);
            std::fclose(f);
            names.push_back(name);
        }
        FreeKernelMatrix(2);
        FreeSimulationArrays();
        nDistributionPoints = 0;
        free_vector(pfGridRadius, 1, kPoints);
        pfGridRadius = nullptr;
        free_ivector(pnScanOrder, 1, kScans);
        free_ivector(pnScanPoints, 1, kScans);
        pnScanOrder = pnScanPoints = nullptr;
        delete[] pScanHeaders;
        pScanHeaders = nullptr;
        nScans = nGridPoints = 0;
        ResetLammSolverSettings();
        return names;
    }

    // The simplex (neither switch), the annealing or Marquardt-Levenberg.
    static void ChooseOptimiser(char bAnnealing, char bMarquardt) {
        bAlgorithmSimplex = !bAnnealing && !bMarquardt;
        bAlgorithmAnnealing = bAnnealing;
        bAlgorithmMarquardt = bMarquardt;
    }

    // The fit draws its status at most once per update interval, and the scripted clock stands still: while
    // this lives every key poll moves the clock by a second, so that every evaluation draws its status lines
    // (the tests' spy on the evaluations).
    struct DrawEveryEvaluation {
        static inline KeyPollHook previous = nullptr;
        DrawEveryEvaluation() {
            previous = SetKeyPollHook([] {
                TScript::AdvanceClock(1000);
                return previous ? previous() : false;
            });
        }
        ~DrawEveryEvaluation() { SetKeyPollHook(previous); }
        DrawEveryEvaluation(const DrawEveryEvaluation&) = delete;
        DrawEveryEvaluation& operator=(const DrawEveryEvaluation&) = delete;
    };

    // Meniscus and f/f0 float from (5.995, 1.30).
    void FloatMeniscusAndFf0() {
        Writable(pnFitVectorFlags)[13] = 1;
        Writable(pnFitVectorFlags)[11] = 1;
        Writable(bFitFrictionalRatio) = 1;
        Writable(fMeniscus) = Writable(pfFitVector)[13] = 5.995f;
        Writable(fFrictionalRatio) = Writable(pfFitVector)[11] = 1.30f;
    }

    TimeSeedSource previousSeed = nullptr;
    FitInfoServices savedServices;
};

TEST_F(ContiFitTest, ObjectiveIsTheUnregularizedRmsdOfTheIndependentReference) {
    // Reference rmsd of the plain non-negative fit: at the truth, and with the meniscus or f/f0 off.
    struct Case {
        float meniscus, ff0;
        double rmsd;
    };
    const Case cases[] = {{6.000f, 1.20f, 0.004973}, {5.997f, 1.20f, 0.005372}, {6.003f, 1.20f, 0.005396},
                          {5.995f, 1.20f, 0.006008}, {6.005f, 1.20f, 0.006081}, {6.000f, 1.14f, 0.006048},
                          {6.000f, 1.26f, 0.005296}};
    Load(1, 100);
    FloatMeniscusAndFf0();
    ASSERT_TRUE(SetupDistributionGrid());
    ASSERT_EQ(PackContiParams(0, nullptr), 2);
    EXPECT_EQ(ContiPackingRow(1), 19);
    EXPECT_EQ(ContiPackingRow(2), 30);
    for (const Case& c : cases) {
        float p[3] = {0, c.ff0, c.meniscus};
        const double rmsd = double(ContiSimplexSim(p, pWindow.get()));
        // 2.5 %: another noise realisation and the kernels' discretisation; a wrong grid, noise model or
        // unpacking moves these by far more.
        EXPECT_NEAR(rmsd, c.rmsd, 0.025 * c.rmsd) << c.meniscus << " " << c.ff0;
        EXPECT_EQ(fMeniscus, c.meniscus);
        EXPECT_EQ(pfFitVector[11], c.ff0) << "f/f0 is copied into its slot";
    }
}

// The kernels, the normal equations and the species are shared out among the workers so that every sum keeps
// its order: the rmsd of an evaluation is the same with 1, 2 and 4 workers (to 1e-12 relative; in fact to the
// bit), with the plain and with the TI and RI noise model (whose centring the builder undoes afterwards).
TEST_F(ContiFitTest, TheRmsdDoesNotDependOnTheWorkerCount) {
    Load(4, 100);
    FloatMeniscusAndFf0();
    ASSERT_TRUE(SetupDistributionGrid());
    const bool multiThreading = bMultiThreading;
    const int equationThreads = nNormalEquationThreads;
    for (const uint8_t noise : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(noise ? "TI and RI noise" : "plain");
        bFitTINoise = bFitRINoise = noise;
        double reference = 0;
        for (const int workers : {1, 2, 4}) {
            SCOPED_TRACE(workers);
            nLammThreads = nNormalEquationThreads = workers;
            bMultiThreading = true;
            float p[3] = {0, 1.25f, 5.998f};
            const double rmsd = double(ContiSimplexSim(p, pWindow.get()));
            if (workers == 1) reference = rmsd;
            EXPECT_NEAR(rmsd, reference, 1e-12 * reference);
            EXPECT_GT(rmsd, 0.004);
            EXPECT_LT(rmsd, 0.02);
        }
    }
    bFitTINoise = bFitRINoise = 0;
    bMultiThreading = multiThreading;
    nNormalEquationThreads = equationThreads;
}

// The Lamm solves of the evaluations sweep two equations per worker in one pass, and factor one equation's
// step matrix while the other's sweep runs: the fit ends at the same parameters, rmsd, distribution and
// fitted scans, to the bit, as with one equation at a time per worker, with one worker and with two, with the
// plain and with the TI and RI noise model.
TEST_F(ContiFitTest, PairedSweepsGiveTheSameFitToTheBit) {
    Load(8, 40);
    ChooseOptimiser(0, 0);
    struct Result {
        std::vector<float> parameters, distribution, fit;
        float rmsd = 0;
        int evaluations = 0;
        long pairedSweeps = 0, factorisationsBeside = 0;
    };
    auto fit = [&](uint8_t paired, int workers, uint8_t noise) {
        bPairSweeps = paired;
        nLammThreads = workers;
        bFitTINoise = bFitRINoise = noise;
        ResetCombinedGenerators();
        FloatMeniscusAndFf0();
        StaticGridStatistics.Reset();
        Result r;
        EXPECT_TRUE(FitContiModel(pWindow.get()));
        r.pairedSweeps = StaticGridStatistics.nPairedSweeps;
        r.factorisationsBeside = StaticGridStatistics.nFactorisationsBeside;
        r.parameters.assign(pfFitVector + 1, pfFitVector + kFitVectorSlots + 1);
        r.distribution.assign(pDistribution[1] + 1, pDistribution[1] + DistributionUnknowns() + 1);
        for (int j = 1; j <= nScans; ++j)
            r.fit.insert(r.fit.end(), ppfFit[j] + 1, ppfFit[j] + pScanHeaders[j].nPoints + 1);
        r.rmsd = fCurrentRmsd;
        r.evaluations = nFitSim;
        return r;
    };
    struct Case {
        int workers;
        uint8_t noise;
    };
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.workers) + (c.noise ? " workers, TI and RI noise" : " workers"));
        const Result alone = fit(0, c.workers, c.noise);
        const Result paired = fit(1, c.workers, c.noise);
        EXPECT_EQ(alone.pairedSweeps, 0);
        EXPECT_EQ(alone.factorisationsBeside, 0);
        if (TSweepLanes::Available()) {
            EXPECT_GT(paired.pairedSweeps, 0);
            EXPECT_GT(paired.factorisationsBeside, 0);
        }
        EXPECT_EQ(paired.parameters, alone.parameters);
        EXPECT_EQ(paired.distribution, alone.distribution);
        EXPECT_EQ(paired.fit, alone.fit);
        EXPECT_EQ(paired.rmsd, alone.rmsd);
        EXPECT_EQ(paired.evaluations, alone.evaluations);
        EXPECT_NEAR(paired.parameters[12], 6.0, 0.002) << "the meniscus found";
    }
    bPairSweeps = 1;
    bFitTINoise = bFitRINoise = 0;
}

// The Fit command with one worker and with four (Lamm solver and normal-equation workers alike) ends at the
// same f/f0, meniscus, rmsd, evaluation count, distribution and fitted scans, to the bit, with the plain and
// with the TI and RI noise model: the workers share out the kernels, the normal equations and the fitted
// curves, never the order of a sum.
TEST_F(ContiFitTest, TheFitCommandGivesTheSameResultToTheBitOnOneAndOnFourWorkers) {
    Load(8, 40);
    ChooseOptimiser(0, 0);
    const bool multiThreading = bMultiThreading;
    const int equationThreads = nNormalEquationThreads;
    struct Result {
        float ff0 = 0, meniscus = 0, rmsd = 0;
        int evaluations = 0;
        std::vector<float> parameters, distribution, fit;
        std::vector<double> solution;
    };
    auto fit = [&](int workers, uint8_t noise) {
        nLammThreads = nNormalEquationThreads = workers;
        bMultiThreading = true;
        bFitTINoise = bFitRINoise = noise;
        ResetCombinedGenerators();
        FloatMeniscusAndFf0();
        nFitSim = 0;
        pWindow->SendCommand(CM_FIT);
        Result r;
        r.ff0 = fFrictionalRatio;
        r.meniscus = fMeniscus;
        r.rmsd = fCurrentRmsd;
        r.evaluations = nFitSim;
        r.parameters.assign(pfFitVector + 1, pfFitVector + kFitVectorSlots + 1);
        if (pDistribution[1])
            r.distribution.assign(pDistribution[1] + 1, pDistribution[1] + DistributionUnknowns() + 1);
        if (pdSolution) r.solution.assign(pdSolution + 1, pdSolution + DistributionUnknowns() + 1);
        for (int j = 1; j <= nScans; ++j)
            r.fit.insert(r.fit.end(), ppfFit[j] + 1, ppfFit[j] + pScanHeaders[j].nPoints + 1);
        return r;
    };
    for (const uint8_t noise : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(noise ? "TI and RI noise" : "plain");
        const Result one = fit(1, noise);
        const Result four = fit(4, noise);
        EXPECT_GT(one.evaluations, 5) << "the optimiser moved";
        EXPECT_NEAR(one.meniscus, 6.0, 0.002) << "the meniscus found";
        EXPECT_EQ(four.ff0, one.ff0);
        EXPECT_EQ(four.meniscus, one.meniscus);
        EXPECT_EQ(four.rmsd, one.rmsd);
        EXPECT_EQ(four.evaluations, one.evaluations);
        EXPECT_EQ(four.parameters, one.parameters);
        ASSERT_FALSE(one.distribution.empty());
        EXPECT_EQ(four.distribution, one.distribution);
        EXPECT_EQ(four.solution, one.solution);
        EXPECT_EQ(four.fit, one.fit);
    }
    bFitTINoise = bFitRINoise = 0;
    bMultiThreading = multiThreading;
    nNormalEquationThreads = equationThreads;
}

TEST_F(ContiFitTest, EveryOptimiserRecoversMeniscusAndFrictionalRatio) {
    struct Case {
        const char* name;
        char bAnnealing, bMarquardt;
    };
    const Case cases[] = {{"simplex", 0, 0}, {"annealing with final simplex", 1, 0}, {"Marquardt-Levenberg", 0, 1}};
    // Every eighth scan and 40 grid points keep the fits quick; the recovery bounds stay far from the noise.
    Load(8, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatMeniscusAndFf0();
        ChooseOptimiser(c.bAnnealing, c.bMarquardt);
        bSAFinalSimplex = 1;
        bSAFinalML = 0;
        nSANumberOfTemps = 3;
        nSAItMax = 30;
        SAmaxTemp = 0.5f;
        fSATemperature = SAmaxTemp;
        std::error_code ignored;
        fs::remove(PathOf("covariance.txt"), ignored);
        vDrawings.clear();
        EXPECT_EQ(FitContiModel(pWindow.get()), true);
        EXPECT_NEAR(fMeniscus, 6.0, 0.002);
        EXPECT_NEAR(fFrictionalRatio, 1.2, 0.04 * 1.2);
        EXPECT_EQ(pfFitVector[13], fMeniscus);
        EXPECT_EQ(pfFitVector[11], fFrictionalRatio);
        EXPECT_NEAR(fCurrentRmsd, 0.005, 0.0003) << "the rmsd of the final, regularized evaluation";
        EXPECT_EQ(bFitRunning, 0);
        EXPECT_EQ(bFinalContiEvaluation, 0) << "cleared after the final evaluation";
        EXPECT_EQ(bFitAvailable, 1);
        EXPECT_EQ(fs::exists(PathOf("covariance.txt")), c.bMarquardt != 0);
        if (c.bAnnealing) {
            EXPECT_EQ(fSATemperature, SAmaxTemp);
        }
    }
}

TEST_F(ContiFitTest, OnlyTheFinalEvaluationIsRegularized) {
    Load(8, 40);
    FloatMeniscusAndFf0();
    // The spy: at every evaluation drawn (its "testrmsd" line), the chi-square ratio of the solution and the
    // final-evaluation flag.
    static std::vector<std::pair<double, int>> evaluations;
    static int nLastSim = -1;
    evaluations.clear();
    nLastSim = -1;
    FitInfoServices services = GetFitInfoServices();
    services.pfnDrawFitInfo = [](TXLAWindow*) {
        if (nFitSim == nLastSim || SlotText(ShownFitInfoLinesAsPairs(), 50).rfind("testrmsd=", 0) != 0) return;
        nLastSim = nFitSim;
        evaluations.emplace_back(dChiSquareFinal / dChiSquareMin, bFinalContiEvaluation);
    };
    SetFitInfoServices(services);
    const DrawEveryEvaluation everyEvaluation;
    ASSERT_TRUE(FitContiModel(pWindow.get()));
    ASSERT_GT(evaluations.size(), 5u);
    for (std::size_t i = 0; i + 1 < evaluations.size(); ++i) {
        EXPECT_EQ(evaluations[i].first, 1.0) << "evaluation " << i << " solves the plain non-negative problem";
        EXPECT_EQ(evaluations[i].second, 0) << i;
    }
    EXPECT_EQ(evaluations.back().second, 1);
    EXPECT_NEAR(evaluations.back().first, fTargetChiSquareRatio, 2e-3) << "the regularized final evaluation";
    EXPECT_GT(fTargetChiSquareRatio, 1.001);
    EXPECT_EQ(bFinalContiEvaluation, 0);
}

TEST_F(ContiFitTest, WithoutFloatingParametersEveryOptimiserStoresTheDistributionWithoutEvaluating) {
    Load(8, 40);
    bShowSimulationProgress = 1;
    for (int algorithm = 0; algorithm < 3; ++algorithm) {
        SCOPED_TRACE(algorithm);
        bAlgorithmSimplex = algorithm == 0;
        bAlgorithmAnnealing = algorithm == 1;
        bAlgorithmMarquardt = algorithm == 2;
        fSATemperature = SAmaxTemp;
        bFitAvailable = 1; // a distribution computed before (a Run): the Fit stores it again
        nFitSim = 0;
        TScript::ClearTranscript();
        TScript::AnswerBox("", "no parameter is floated", kIdOk);
        EXPECT_TRUE(FitContiModel(pWindow.get()));
        EXPECT_EQ(TScript::Records("box").size(), 1u) << "said once: " << TScript::TranscriptText();
        EXPECT_EQ(nFitSim, 0);
        EXPECT_EQ(bFitAvailable, 1);
        EXPECT_EQ(bFitRunning, 0);
        EXPECT_EQ(bShowSimulationProgress, 1) << "restored";
        EXPECT_EQ(fMeniscus, 6.0f);
    }
    bShowSimulationProgress = 0;
    // A missing window or data: false, nothing changes.
    EXPECT_FALSE(FitContiModel(nullptr));
}

TEST_F(ContiFitTest, AKeyPressStopsTheOptimiserButTheFitStillEndsWithItsFinalEvaluation) {
    Load(8, 40);
    struct Case {
        const char* name;
        char bAnnealing, bMarquardt;
        bool result;
    };
    const Case cases[] = {{"simplex", 0, 0, true}, {"annealing", 1, 0, true}, {"Marquardt-Levenberg", 0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatMeniscusAndFf0();
        ChooseOptimiser(c.bAnnealing, c.bMarquardt);
        bSAFinalSimplex = bSAFinalML = 0;
        fSATemperature = SAmaxTemp;
        bShowSimulationProgress = 1;
        bRealtimeStopRequest = bSerialFitInterrupted = 0;
        bFitAvailable = 0;
        TScript::PressKeyAfterPolls(1); // seen by the first evaluation's Lamm solutions
        EXPECT_EQ(FitContiModel(pWindow.get()), c.result);
        EXPECT_EQ(bRealtimeStopRequest, 1);
        EXPECT_EQ(bSerialFitInterrupted, 1);
        EXPECT_EQ(bFitRunning, 0);
        EXPECT_EQ(bFitAbort, 0);
        EXPECT_FALSE(bAbort);
        EXPECT_EQ(bShowSimulationProgress, 1);
        EXPECT_EQ(bFitAvailable, 1) << "the result is stored";
        EXPECT_LT(fCurrentRmsd, 0.02f) << "the final evaluation was computed";
        EXPECT_EQ(fSATemperature, SAmaxTemp);
    }
    bShowSimulationProgress = 0;
    // Once stopped, the objective returns 1e10 without computing.
    bFitAbort = 1;
    nFitSim = 0;
    float p[3] = {0, 1.2f, 6.0f};
    EXPECT_EQ(ContiSimplexSim(p, pWindow.get()), 1e10L);
    EXPECT_EQ(nFitSim, 0);
    bFitAbort = 0;
}

// The rmsd a fit shows is that of its residuals: over the data points in the fitting range, with their
// count and sum of squares, as a Run at the fitted values shows it (TI and RI noise fitted, where the common
// grid and the data points differ most in what they count).
TEST_F(ContiFitTest, TheRmsdShownAfterAFitIsThatOfItsResidualsAndOfARun) {
    Load(8, 40);
    bFitTINoise = bFitRINoise = 1;
    struct Case {
        const char* name;
        char bAnnealing, bMarquardt;
    };
    const Case cases[] = {{"simplex", 0, 0}, {"Marquardt-Levenberg", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatMeniscusAndFf0();
        ChooseOptimiser(c.bAnnealing, c.bMarquardt);
        fRmsdPoints = 0;
        ASSERT_TRUE(FitContiModel(pWindow.get()));
        // The residuals, counted here from the scans.
        long double sum = 0;
        long count = 0;
        for (int i = 1; i <= nScans; ++i)
            for (int p = pnFitLeftIndex[i]; p <= pnFitRightIndex[i]; ++p) {
                const long double d = (long double)ppfSignal[i][p] - ppfFit[i][p];
                sum += d * d;
                ++count;
            }
        const double residualRms = double(std::sqrt(sum / count));
        EXPECT_NEAR(fCurrentRmsd, residualRms, 0.005 * residualRms);
        EXPECT_EQ(fRmsdPoints, float(count));
        const std::vector<FitInfoLine> lines = ComposeFitInfoLines();
        const auto line = std::find_if(lines.begin(), lines.end(), [](const FitInfoLine& l) { return l.y == 50; });
        ASSERT_NE(line, lines.end());
        char expected[120];
        std::snprintf(expected, sizeof expected, "rmsd=%f (n=%ld,SSR=%f)", double(fCurrentRmsd), count,
                      double(count) * double(fCurrentRmsd) * double(fCurrentRmsd));
        EXPECT_EQ(line->text, expected);
        const float fitted = fCurrentRmsd;
        pWindow->CmRun();
        EXPECT_NEAR(fCurrentRmsd, fitted, 0.005 * fitted) << "a Run at the fitted values";
        EXPECT_EQ(fRmsdPoints, float(count));
    }
    bFitTINoise = bFitRINoise = 0;
}

// However early or late it is stopped, a fit keeps the best point it evaluated (the start included): never
// one worse than its start, never a meniscus outside its range. The stop comes as a key press does, seen
// by the evaluation after the given one.
TEST_F(ContiFitTest, AnInterruptedFitKeepsTheBestPointItEvaluated) {
    Load(8, 40);
    struct Case {
        const char* name;
        char bAnnealing, bMarquardt;
        int stopAfter; // evaluations
    };
    const Case cases[] = {{"simplex, early", 0, 0, 2},       {"simplex, late", 0, 0, 14},
                          {"annealing, early", 1, 0, 2},     {"annealing, late", 1, 0, 14},
                          {"Marquardt-Levenberg, early", 0, 1, 2}, {"Marquardt-Levenberg, late", 0, 1, 9}};
    FloatMeniscusAndFf0();
    ASSERT_TRUE(SetupDistributionGrid());
    float start[3] = {0, 1.30f, 5.995f};
    const double startRmsd = double(ContiSimplexSim(start, pWindow.get()));
    static int evaluations = 0, stopAfter = 0, nLastSim = -1;
    FitInfoServices services = GetFitInfoServices();
    services.pfnDrawFitInfo = [](TXLAWindow*) { // once per evaluation drawn (its "testrmsd" line)
        if (nFitSim == nLastSim || SlotText(ShownFitInfoLinesAsPairs(), 50).rfind("testrmsd=", 0) != 0) return;
        nLastSim = nFitSim;
        if (++evaluations == stopAfter) bAbort = true;
    };
    SetFitInfoServices(services);
    const DrawEveryEvaluation everyEvaluation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatMeniscusAndFf0();
        ChooseOptimiser(c.bAnnealing, c.bMarquardt);
        bSAFinalSimplex = bSAFinalML = 0;
        nSANumberOfTemps = 3;
        nSAItMax = 30;
        SAmaxTemp = 0.5f;
        fSATemperature = SAmaxTemp;
        evaluations = 0;
        nLastSim = -1;
        stopAfter = c.stopAfter;
        FitContiModel(pWindow.get());
        EXPECT_GT(evaluations, c.stopAfter) << "stopped, then the final evaluation";
        EXPECT_GE(fMeniscus, fMinMeniscus);
        EXPECT_LE(fMeniscus, fMaxMeniscus);
        // The kept point evaluated again, unregularized as the fit compared it, on a grid of its own (the
        // fit's result took its kernels with it).
        stopAfter = 0;
        float kept[3] = {0, fFrictionalRatio, fMeniscus};
        ASSERT_TRUE(SetupDistributionGrid());
        const double keptRmsd = double(ContiSimplexSim(kept, pWindow.get()));
        EXPECT_EQ(bRunFailed, 0) << RunFailureReason();
        EXPECT_LE(keptRmsd, startRmsd * (1 + 1e-5)) << "kept meniscus " << fMeniscus << ", f/f0 " << fFrictionalRatio;
    }
    bAbort = false;
}

// A meniscus moved beyond the left fitting limit (6.05 cm) takes the limit along into the cell: the Run
// computes with the limit at the meniscus + 0.01 cm, without a box (the solver's refusal of a limit outside
// the cell is not reached). A Run the solver refuses is tested in tests/app/failed_run_test.cpp.
TEST_F(ContiFitTest, AMeniscusBeyondTheFittingLimitTakesTheLimitAlong) {
    Load(8, 40);
    pWindow->CmRun();
    ASSERT_NE(pDistributionPlot, nullptr) << TScript::TranscriptText();
    ASSERT_EQ(bFitAvailable, 1);
    Writable(fMeniscus) = Writable(pfFitVector)[13] = 6.2f;
    const bool bWizardBefore = bWizardMessages;
    bWizardMessages = false; // the residuals of a meniscus 0.2 cm off are not the subject here
    TScript::ClearTranscript();
    pWindow->CmRun();
    bWizardMessages = bWizardBefore;
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_EQ(bRunFailed, 0) << RunFailureReason();
    EXPECT_EQ(bFitAvailable, 1);
    EXPECT_NEAR(fFitLeftLim, 6.21f, 1e-5f);
    EXPECT_NE(pDistributionPlot, nullptr);
}

// During a fit every evaluation that is due draws the whole fit information once, with the objective's
// two lines in the slots of y 30 and 50 (and, at a new best point, its parameter lines in the slots of y 70 ..
// 210); the lines are told apart by their slots, whatever columns the band places them in.
TEST_F(ContiFitTest, StatusLinesAndCounters) {
    Load(8, 40);
    // A fit before (here one with nothing to float) leaves nothing for a later lone evaluation to compare
    // with: its rmsd is a new best, as at the program's start, whatever fits ran before.
    bFitAvailable = 1;
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    ASSERT_TRUE(FitContiModel(pWindow.get()));
    FloatMeniscusAndFf0();
    ASSERT_TRUE(SetupDistributionGrid());
    nFitRun = 3;
    nFitStep = nFitSim = 0;
    vDrawings.clear();
    float p[3] = {0, 1.2f, 6.0f};
    RestartFitProgress();
    ContiSimplexSim(p, pWindow.get());
    EXPECT_EQ(nFitStep, 2) << "two steps per evaluation";
    EXPECT_EQ(nFitSim, 1);
    ASSERT_EQ(vDrawings.size(), 1u) << "one drawing of the whole text";
    EXPECT_EQ(SlotText(vDrawings[0], 30), "s3, step #2        ");
    char rmsd[64];
    std::snprintf(rmsd, sizeof rmsd, "testrmsd=%e             ", double(fCurrentRmsd));
    EXPECT_EQ(SlotText(vDrawings[0], 50), rmsd);
    EXPECT_EQ(SlotText(vDrawings[0], 10).rfind("fitting files ", 0), 0u) << "the rest of the text with them";
    EXPECT_EQ(SlotText(vDrawings[0], 90).rfind("rmsd=", 0), 0u) << "a new best: its parameter lines too";
    // The next evaluation within the update interval draws nothing; the first after it draws again.
    fPreference15 = 1.0f;
    ContiSimplexSim(p, pWindow.get());
    EXPECT_EQ(nFitStep, 4);
    EXPECT_EQ(nFitSim, 2);
    EXPECT_EQ(vDrawings.size(), 1u);
    TScript::AdvanceClock(1000);
    ContiSimplexSim(p, pWindow.get());
    ASSERT_EQ(vDrawings.size(), 2u);
    EXPECT_EQ(SlotText(vDrawings[1], 30), "s3, step #6        ");

    // The eight lines of the parameters.
    fCurrentRmsd = 0.003f;
    Writable(pfFitVector)[13] = 6.0f;
    Writable(pfFitVector)[14] = 7.2f;
    Writable(fFrictionalRatio) = 1.2f;
    Writable(fVbar) = 0.73f;
    std::vector<std::string> lines = ContiStatusLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "rmsd=3.000000e-03             ");
    EXPECT_EQ(lines[2], "frict ratio = 1.200000        ");
    EXPECT_EQ(lines[3], "Bottom = 7.200000             ");
    EXPECT_EQ(lines[4], "Meniscus = 6.000000           ");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "vbar = 0.7300 (fix)");
    EXPECT_EQ(lines[7], "");
    bModelCofS = 0;
    bModelCofSff0 = 1;
    Writable(fFf0Min) = 1.0f;
    Writable(fFf0Max) = 2.0f;
    Writable(fFf0Count) = 10;
    EXPECT_EQ(ContiStatusLines()[2], "ff0 min = 1.000000, ff0 max = 2.000000, nff0 = 10.000000        ");
    bModelCofSff0 = 0;
    bModelCofSWithMsTable = 1;
    EXPECT_EQ(ContiStatusLines()[2], "M(s) as in " + szMofsPath);
    bModelCofSWithMsTable = 0;
    bModelCofS = 1;
    FluorescenceCorrections.bSignalTimeDrift = FluorescenceCorrections.bLinearTimeDrift = 1;
    FluorescenceCorrections.fLinearTimeDrift = 0.025f;
    EXPECT_EQ(ContiStatusLines()[7], " - drift = 2.500 %/h (fix)");
    FluorescenceCorrections = TFluorescenceCorrections{};
    // DisplayBestContiParams draws them, once, in the slots of y 70 .. 210.
    vDrawings.clear();
    DisplayBestContiParams(pWindow.get());
    ASSERT_EQ(vDrawings.size(), 1u);
    lines = ContiStatusLines();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(SlotText(vDrawings[0], 70 + 20 * i), lines[std::size_t(i)]) << "slot of y " << 70 + 20 * i;
    ForgetFitInfoLiveLines();
}

// With both regularizations a new best point of a fit renders the second solution's curve (from before the
// fit: the evaluations do not regularize) white, and leaves it blue, once in the plot, for the final display.
TEST_F(ContiFitTest, ANewBestPointHidesTheStaleSecondRegularizationCurve) {
    const bool bTikhonovBefore = bTikhonovRegularization, bMaxEntBefore = bMaxEntRegularization;
    Load(8, 40);
    FloatMeniscusAndFf0();
    ASSERT_TRUE(SetupDistributionGrid());
    ASSERT_TRUE(pDistribution[1] && pDistribution[2]);
    for (int j = 1; j <= nDistributionPoints; ++j) {
        pDistribution[1][j] = 0.1f * float(j % 3);
        pDistribution[2][j] = 0.2f + 0.05f * float(j % 4);
    }
    constexpr TColor kWhite = MakeColor(255, 255, 255), kBlue = MakeColor(0, 0, 255);
    auto whitePens = [] {
        int n = 0;
        for (const TDrawOp& op : pDistributionPlot->hMetaFile->Ops())
            n += op.kind == TDrawOpKind::SelectPen && op.pen.color == kWhite;
        return n;
    };
    auto improve = [this] {
        fStartRmsd = fShownBestRmsd = 1e10f;
        fCurrentRmsd = 0.01f;
        DisplayBestContiParams(pWindow.get());
    };
    struct Case {
        bool bBothWhenBuilt; // the plot was built with the second curve
        bool bBoth;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.bBothWhenBuilt) + std::to_string(c.bBoth));
        bShowBothRegularizations = c.bBothWhenBuilt;
        bTikhonovRegularization = !c.bBothWhenBuilt;
        bMaxEntRegularization = false;
        BuildDistributionPlot();
        ASSERT_TRUE(pDistributionPlot);
        bShowBothRegularizations = c.bBoth;
        bTikhonovRegularization = !c.bBoth;
        for (int round = 0; round < 2; ++round) {
            improve();
            ASSERT_TRUE(pDistributionPlot->hMetaFile);
            if (!c.bBoth) {
                EXPECT_EQ(pDistributionPlot->nCurves, 1);
                EXPECT_EQ(whitePens(), 0);
                continue;
            }
            ASSERT_EQ(pDistributionPlot->nCurves, 2) << "the second curve is in the plot once";
            EXPECT_EQ(pDistributionPlot->vCurves[1].pCurve, pDistributionCurve2);
            EXPECT_GT(whitePens(), 0) << "rendered out of sight";
            EXPECT_EQ(pDistributionPlot->GetCurveColor(0), MakeColor(0, 0, 0));
            EXPECT_EQ(pDistributionPlot->GetCurveColor(1), kBlue) << "blue for the display after the fit";
        }
    }
    bShowBothRegularizations = false;
    bTikhonovRegularization = bTikhonovBefore;
    bMaxEntRegularization = bMaxEntBefore;
}

TEST_F(ContiFitTest, WithNonlinearDetectionTheObjectiveIsTheDetectorScaleRmsd) {
    Load(8, 40);
    FloatMeniscusAndFf0();
    TFluorescenceCorrections& f = FluorescenceCorrections;
    f.bNonlinearDetection = 1;
    f.fDetectionPower = 1.1f;
    f.fDetectionBaseline = 0;
    f.bShowTransformedData = 0;
    std::vector<float> measured;
    for (int j = 1; j <= nScans; ++j)
        measured.insert(measured.end(), ppfSignal[j] + 1, ppfSignal[j] + pnScanPoints[j] + 1);
    ASSERT_TRUE(SetupDistributionGrid());
    float p[3] = {0, 1.2f, 6.0f};
    const double rmsd = double(ContiSimplexSim(p, pWindow.get()));
    EXPECT_EQ(float(rmsd), NonlinearDetection.fDetectorScaleRmsd);
    EXPECT_NE(NonlinearDetection.fDetectorScaleRmsd, NonlinearDetection.fTransformedRmsd);
    // A power of 1.1 on signals near 1 cannot be fitted by the same distribution in both scales.
    EXPECT_GT(rmsd, 0.005);
    EXPECT_LT(rmsd, 0.1);
    EXPECT_EQ(NonlinearDetection.bTransformedShown, 0) << "the pair chosen by the user is shown afterwards";
    std::size_t q = 0;
    for (int j = 1; j <= nScans; ++j)
        for (int k = 1; k <= pnScanPoints[j]; ++k)
            ASSERT_EQ(ppfSignal[j][k], measured[q++]) << "the measured data are back in the scan set";
    FreeNonlinearDetectionCopies();
    FluorescenceCorrections = TFluorescenceCorrections{};
}

} // namespace

// A stored worm-like-chain result leaves its M(s) table beside the program: per grid point s20,w and the
// scaled molar mass in kDa, the chain's own M of that s.
TEST_F(ContiFitTest, WormLikeChainResultWritesItsMofSTable) {
    Load(8, 40);
    bModelCofS = 0;
    bModelWormlikeChain = 1;
    fs::remove(szWormChainMofsPath);
    bWizardMessages = false;
    ASSERT_TRUE(pWindow->Find(CM_RUN));
    std::ifstream file(szWormChainMofsPath);
    ASSERT_TRUE(file.good()) << szWormChainMofsPath << "\n" << TScript::TranscriptText();
    const double standard = 1 - 0.73 * double(fWaterDensity20), buoyancy = 1 - double(fVbarRho);
    int rows = 0;
    for (double s20w = 0, kDa = 0; file >> s20w >> kDa;) {
        ++rows;
        ASSERT_LE(rows, nDistributionPoints);
        const double s = pDistribution[0][rows];
        EXPECT_NEAR(s20w, s * standard / buoyancy, 2e-6 + 1e-6 * s20w) << "row " << rows;
        const double M = CalculateMofSforWormLikeChain(float(s));
        EXPECT_NEAR(kDa, M * standard / buoyancy / 1000, 1e-3 * kDa + 1e-6) << "row " << rows;
    }
    EXPECT_EQ(rows, nDistributionPoints);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
