// Recovery of known parameters by each optimiser of the discrete-species fit, headless through the whole
// program path: scans of one species (4.5 S, 66 kDa, loading 1.0) simulated by CLammIdeal with Gaussian noise
// of 0.003, loaded by the loader, fitted from 4.0 S and 50 kDa with the meniscus floating (5.98-6.02, start
// 5.99). An independent least-squares fit of such data gives s 4.49999 +- 0.00013 S, M 65.9999 +- 0.032 kDa,
// meniscus 6.00000 +- 0.00002 cm and rmsd 0.002983; the bounds here lie far above that noise and below what
// a packing, clamp or restart fault produces. Each optimiser also recovers them through the Fit command from
// 20 random starts, and a key press interrupts a fit.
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
#include "fitting/commands/fit_runner.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/radial_grid.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_run.h"
#include "distributions/simulation_arrays.h"
#include "fitting/best_params.h"
#include "fitting/fit_info.h"
#include "fitting/fit_state.h"
#include "fitting/lamm_error_report.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_ideal.h"
#include "lamm/lamm_settings.h"
#include "lamm/lamm_threads.h"
#include "lamm/lamm_services.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScans = 20, kPoints = 601;
constexpr double kNoise = 0.003, kD = 6.1550e-7;

class DiscreteFitRecoveryTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        fRadialResolution = 0.002f;
        TScript::ClearTranscript();
        // The data are simulated once, before any fit of the program's life, and loaded by every test.
        static const std::string scans =
            (fs::temp_directory_path() / ("tolvex_fit_recovery_" + std::to_string(::getpid()) + "/")).string();
        static const std::vector<std::string> names =
            WriteSyntheticScans(scans, {kScans, kPoints, 0.002, 4.5, kD, kNoise, 33});
        LoadScanFiles(scans, names);
        if (HasFatalFailure()) return;
        bSpeciesByMolarMass = 1;
        for (int k = 1; k <= 4; ++k)
            pnSpeciesIncluded[k] = k == 1;
        Writable(pfS)[1] = 4.0f;
        Writable(pfMorD)[1] = 50000.0f;
        Writable(pfConcentration)[1] = 1.0f;
        Writable(pnFitS)[1] = Writable(pnFitMorD)[1] = 1;
        Writable(pnFitConcentration)[1] = 0;
        Writable(fMeniscus) = 5.99f;
        Writable(fBottom) = 7.2f;
        Writable(bFitMeniscus) = 1;
        Writable(bFitBottom) = 0;
        fMinMeniscus = 5.98f;
        fMaxMeniscus = 6.02f;
        PackParameterVector();
        bSaveBestParameters = 0;
        // The start simplex is drawn from the seed of the test (3 unless a test sets another).
        nSeed = 3;
        previousSeed = SetTimeSeedSource(&RecoverySeed);
        ResetCombinedGenerators();
        TScript::ClearTranscript();
    }
    static inline unsigned nSeed = 3;
    static unsigned RecoverySeed() { return nSeed; }
    TimeSeedSource previousSeed = nullptr;
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("tolvex_fit_recovery_" + std::to_string(::getpid())), ignored);
    }
    void TearDown() override {
        if (previousSeed) {
            SetTimeSeedSource(previousSeed);
            ResetCombinedGenerators();
        }
        TSyntheticFitTest::TearDown();
    }
    void ExpectRecovered() {
        EXPECT_NEAR(pfS[1], 4.5, 0.005 * 4.5);
        EXPECT_NEAR(pfMorD[1], 66000, 0.02 * 66000);
        EXPECT_NEAR(fMeniscus, 6.0, 0.001);
        EXPECT_NEAR(ScanSetRmsd(), 0.003, 0.02 * 0.003);
        EXPECT_EQ(bFitRunning, 0);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
};

// From 20 random starts (s 3.8-5.2 S, M 45-90 kDa, meniscus 5.985-6.015 cm, each with its own start simplex)
// every optimiser ends within the noise: rmsd at most 1.1 times its 0.003 (the least-squares rmsd is
// 0.002983), s within 0.5 %, M within 2 %, the meniscus within 0.001 cm. Seeds whose best vertex drifted past
// the meniscus bound, whose annealing ended far off, or whose Marquardt-Levenberg steps found no way down over
// the simulation's small jumps used to stall at rmsd 0.01-0.02.
TEST_F(DiscreteFitRecoveryTest, EveryOptimiserRecoversFromTwentyRandomStarts) {
    struct Case {
        const char* name;
        char bSimplex, bAnnealing, bMarquardt;
    };
    const Case cases[] = {{"simplex", 1, 0, 0}, {"Marquardt-Levenberg", 0, 0, 1}, {"annealing, then ML", 0, 1, 0}};
    // The annealing may try M below 0, which the objective evaluates as M = 0: the solver reports its failed
    // tridiagonal system in a box and the fit goes on. Any other box fails the test.
    static int nSolverBoxes = 0;
    const TScript::TFailureHandler previousHandler = TScript::SetFailureHandler([](const std::string& text) {
        if (text.find(" in tridag\"") != std::string::npos)
            ++nSolverBoxes;
        else
            ADD_FAILURE() << "unexpected interaction: " << text;
    });
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> s(3.8f, 5.2f), M(45000, 90000), meniscus(5.985f, 6.015f);
            Writable(pfS)[1] = s(random);
            Writable(pfMorD)[1] = M(random);
            Writable(fMeniscus) = meniscus(random);
            Writable(fBaseline) = 0;
            PackParameterVector();
            bAlgorithmSimplex = c.bSimplex;
            bAlgorithmAnnealing = c.bAnnealing;
            bAlgorithmMarquardt = c.bMarquardt;
            nSANumberOfTemps = 3;
            nSAItMax = 30;
            bSAFinalML = 1;
            bSAFinalSimplex = 0;
            nSeed = seed;
            ResetCombinedGenerators();
            pWindow->SendCommand(CM_FIT);
            EXPECT_LE(ScanSetRmsd(), 1.1 * kNoise);
            EXPECT_NEAR(pfS[1], 4.5, 0.005 * 4.5);
            EXPECT_NEAR(pfMorD[1], 66000, 0.02 * 66000);
            EXPECT_NEAR(fMeniscus, 6.0, 0.001);
            EXPECT_EQ(bFitRunning, 0);
        }
    }
    TScript::SetFailureHandler(previousHandler);
}

TEST_F(DiscreteFitRecoveryTest, SimplexWithRestarts) {
    bAlgorithmSimplex = 1;
    bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    ExpectRecovered();
    EXPECT_GE(nFitRun, 2) << "at least one restart";
}

// With the best parameters saved, the Fit command rewrites the file beside the data at every new best point;
// afterwards the file is the final save of the fitted point.
TEST_F(DiscreteFitRecoveryTest, FitLeavesItsResultInTheBestParameterFile) {
    ASSERT_FALSE(szTmpParsPath.empty());
    struct RemoveAfter { // the next load of these scans would offer the file
        std::string path;
        ~RemoveAfter() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remove{szTmpParsPath};
    bAlgorithmSimplex = 1;
    bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
    bSaveBestParameters = 1;
    pWindow->SendCommand(CM_FIT);
    bSaveBestParameters = 0;
    ExpectRecovered();
    const TBestParamsRead saved = ReadBestParams(szTmpParsPath);
    ASSERT_TRUE(saved.bUsable) << saved.sProblem;
    EXPECT_EQ(saved.values[0], 1.0) << "the final save";
    EXPECT_EQ(float(saved.values[4]), pfMorD[1]);
    EXPECT_EQ(float(saved.values[6]), pfS[1]);
    EXPECT_EQ(float(saved.values[39]), fMeniscus);
}

TEST_F(DiscreteFitRecoveryTest, MarquardtLevenberg) {
    bAlgorithmMarquardt = 1;
    bAlgorithmSimplex = bAlgorithmAnnealing = 0;
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    ExpectRecovered();
}

TEST_F(DiscreteFitRecoveryTest, AnnealingWithFinalMarquardtLevenberg) {
    bAlgorithmAnnealing = 1;
    bAlgorithmSimplex = bAlgorithmMarquardt = 0;
    nSANumberOfTemps = 3;
    nSAItMax = 30;
    bSAFinalML = 1;
    bSAFinalSimplex = 0;
    ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
    ExpectRecovered();
    EXPECT_FLOAT_EQ(fSATemperature, SAmaxTemp);
}

// The annealing draws the same fluctuations from the same start simplex: two fits end at the same point.
// Without a final stage the best point ever evaluated is the model at the end, and the temperature is back
// at its maximum.
TEST_F(DiscreteFitRecoveryTest, AnnealingRepeatsAndKeepsItsBestPoint) {
    bAlgorithmAnnealing = 1;
    bAlgorithmSimplex = bAlgorithmMarquardt = 0;
    nSANumberOfTemps = 2;
    nSAItMax = 16;
    bSAFinalML = bSAFinalSimplex = 0;
    const std::vector<float> start(pfFitVector, pfFitVector + kFitVectorSlots + 1);
    EvaluateDiscreteModel(pWindow.get());
    const double startRmsd = ScanSetRmsd();
    float result[2][3];
    for (int round = 0; round < 2; ++round) {
        std::copy(start.begin(), start.end(), Writable(pfFitVector));
        UnpackParameterVector();
        ResetCombinedGenerators(); // the same start simplex
        ASSERT_TRUE(RunFit(pWindow.get())) << TScript::TranscriptText();
        result[round][0] = pfS[1];
        result[round][1] = pfMorD[1];
        result[round][2] = fMeniscus;
        EXPECT_FLOAT_EQ(fSATemperature, SAmaxTemp);
        EXPECT_LT(fCurrentRmsd, startRmsd) << "the best point is in the model";
        EXPECT_FLOAT_EQ(fCurrentRmsd, float(ScanSetRmsd()));
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(result[0][k], result[1][k]) << k;
}

// A key at an early poll of the first simplex run ends the fit after that run: no restart, the best vertex
// evaluated once more, the serial fit and the realtime update marked interrupted, bFitAbort cleared.
TEST_F(DiscreteFitRecoveryTest, KeyPressEndsTheFitAfterTheFirstRun) {
    bShowSimulationProgress = 1;
    TScript::PressKeyAfterPolls(5);
    ASSERT_TRUE(RunFit(pWindow.get()));
    EXPECT_EQ(nFitRun, 1);
    EXPECT_EQ(bSerialFitInterrupted, 1);
    EXPECT_EQ(bRealtimeStopRequest, 1);
    EXPECT_EQ(bFitAbort, 0);
    EXPECT_EQ(bFitRunning, 0);
    EXPECT_EQ(bShowSimulationProgress, 1);
    EXPECT_GT(fCurrentRmsd, 0.0f);
    EXPECT_LT(fCurrentRmsd, 1.0f) << "the best vertex, evaluated, not the 1e10 of an aborted call";

    // once the fit is to stop, the objective returns 1e10 without computing
    bFitAbort = 1;
    const int evaluations = nFitSim;
    float x[4] = {0, 4.0f, 50000.0f, 6.0f};
    EXPECT_EQ(SimplexSim(x, pWindow.get()), 1e10L);
    EXPECT_EQ(nFitSim, evaluations);
    bFitAbort = 0;
}


// Fit as the user starts it, on a window that passes input on as a display does. A pointer move or key that
// reached the window while the Fit was busy but before its optimiser ran (a question of the Fit open) stops
// nothing: the fit converges as without it, and the fit information says nothing of a stop. A key at a poll
// of the first simplex run stops it after that run, and the fit information says so.
TEST_F(DiscreteFitRecoveryTest, FitIsStoppedOnlyByInputDuringItsEvaluationsAndSaysSo) {
    bAlgorithmSimplex = 1;
    bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
    auto saysStopped = [] {
        for (const FitInfoLine& line : ShownFitInfoLines())
            if (line.text == kFitInterruptedText) return true;
        return false;
    };
    const bool wizard = bWizardMessages;
    bWizardMessages = false;
    pWindow->bFitting = true; // a question of the Fit is open: the pointer moves over the window
    pWindow->EvMouseMove(0, TPoint{200, 300});
    pWindow->EvKeyDown(kKeyControl, 1, kModControl);
    pWindow->bFitting = false;
    ASSERT_TRUE(bAbort);
    pWindow->SendCommand(CM_FIT);
    EXPECT_GE(nFitRun, 2) << "restarts ran";
    EXPECT_EQ(bFitInterrupted, 0);
    EXPECT_FALSE(saysStopped());
    ExpectRecovered();

    Writable(pfS)[1] = 4.0f;
    Writable(pfMorD)[1] = 50000.0f;
    Writable(fMeniscus) = 5.99f;
    PackParameterVector();
    TScript::PressKeyAfterPolls(5);
    pWindow->SendCommand(CM_FIT);
    EXPECT_EQ(nFitRun, 1);
    EXPECT_EQ(bFitInterrupted, 1);
    EXPECT_TRUE(saysStopped());
    // the next Run is not a stopped fit
    pWindow->SendCommand(CM_RUN);
    EXPECT_FALSE(saysStopped());
    bWizardMessages = wizard;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A two-species fit through the Fit command keeps each species' solver arrays and output table from one
// evaluation to the next, and ends with the same parameters, rmsd and number of evaluations, to the bit, as
// the same fit with a new solver at every evaluation: the kept arrays are laid out and zero-filled as new
// ones, and a kept output table serves only node and output radii of the same values. Cases: the solutions
// into the species signals with TI and RI noise and the meniscus floating (a new grid at every evaluation),
// and straight into the fit with the meniscus held (the grid of a species comes back while its size does);
// on one worker and on two and four (the species solved together, the costliest by the last solve's time on
// the calling thread, or one after the other when that was lately the faster way: every such fit takes both
// ways). Every fit on two or four workers also equals the fit on one to the bit. The fit releases what it
// kept.
TEST_F(DiscreteFitRecoveryTest, TwoSpeciesFitWithKeptSolversEqualsOneWithNewSolvers) {
    struct Case {
        const char* name;
        char bNoise, bFloatMeniscus;
    };
    const Case cases[] = {{"TI and RI noise, meniscus floating", 1, 1}, {"straight into the fit, meniscus held", 0, 0}};
    struct Result {
        float s1, M1, s2, M2, c2, meniscus, rmsd;
        int evaluations;
    };
    // the most species kept at once, seen as the fit information is drawn between evaluations
    static int nMostKept = 0;
    static FitInfoServices drawn{};
    drawn = GetFitInfoServices();
    FitInfoServices counting = drawn;
    counting.pfnDrawFitInfo = [](TXLAWindow* w) {
        nMostKept = std::max(nMostKept, KeptSpeciesSolvers());
        if (drawn.pfnDrawFitInfo) drawn.pfnDrawFitInfo(w);
    };
    SetFitInfoServices(counting);
    auto fit = [&](const Case& c, int workers, uint8_t keep) {
        nMostKept = 0;
        nLammThreads = workers;
        bKeepSpeciesSolvers = keep;
        bFitTINoise = bFitRINoise = c.bNoise;
        Writable(bFitMeniscus) = c.bFloatMeniscus;
        pnSpeciesIncluded[2] = 1;
        Writable(pfS)[1] = 4.2f;
        Writable(pfMorD)[1] = 60000.0f;
        Writable(pfConcentration)[1] = 1.0f;
        Writable(pfS)[2] = 8.0f;
        Writable(pfMorD)[2] = 150000.0f;
        Writable(pfConcentration)[2] = 0.1f;
        Writable(pnFitS)[2] = Writable(pnFitMorD)[2] = Writable(pnFitConcentration)[2] = 1;
        Writable(fMeniscus) = c.bFloatMeniscus ? 5.995f : 6.0f;
        Writable(fBaseline) = 0;
        PackParameterVector();
        bAlgorithmSimplex = 1;
        bAlgorithmAnnealing = bAlgorithmMarquardt = 0;
        ResetCombinedGenerators();
        pWindow->SendCommand(CM_FIT);
        EXPECT_EQ(nMostKept, keep ? 2 : 0) << "kept during the fit";
        EXPECT_EQ(KeptSpeciesSolvers(), 0) << "released after the fit";
        return Result{pfS[1], pfMorD[1], pfS[2], pfMorD[2], pfConcentration[2], fMeniscus, fCurrentRmsd, nFitSim};
    };
    const bool wizard = bWizardMessages;
    bWizardMessages = false;
    auto expectEqual = [](const Result& a, const Result& b) {
        EXPECT_EQ(a.s1, b.s1);
        EXPECT_EQ(a.M1, b.M1);
        EXPECT_EQ(a.s2, b.s2);
        EXPECT_EQ(a.M2, b.M2);
        EXPECT_EQ(a.c2, b.c2);
        EXPECT_EQ(a.meniscus, b.meniscus);
        EXPECT_EQ(a.rmsd, b.rmsd);
        EXPECT_EQ(a.evaluations, b.evaluations);
    };
    for (const Case& c : cases) {
        Result one{};
        for (const int workers : {1, 2, 4}) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            const Result fresh = fit(c, workers, 0);
            const Result kept = fit(c, workers, 1);
            expectEqual(kept, fresh);
            if (workers == 1) {
                one = fresh;
            } else {
                SCOPED_TRACE("against one worker");
                expectEqual(fresh, one);
            }
            EXPECT_GT(fresh.evaluations, 20);
            EXPECT_LE(fresh.rmsd, 1.5 * kNoise) << "a fit that came near the noise";
        }
    }
    SetFitInfoServices(drawn);
    bWizardMessages = wizard;
    nLammThreads = 2;
    bKeepSpeciesSolvers = 1;
    bFitTINoise = bFitRINoise = 0;
    pnSpeciesIncluded[2] = 0;
    Writable(pnFitS)[2] = Writable(pnFitMorD)[2] = Writable(pnFitConcentration)[2] = 0;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
