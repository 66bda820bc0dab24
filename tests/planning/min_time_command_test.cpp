// Minimize Time to Equilibrium (874) on the short column: the reference span, the optimisation's span, the
// best of the repeats, the result files, the plot with its inset and the status text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "display/commands/paint.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "lamm/lamm_settings.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_settings.h"
#include "planning/min_time_to_eq.h"
#include "planning/speed_step_optimizer.h"
#include "planning/time_to_eq_estimate.h"
#include "platform/polling.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/support/store_access.h"

namespace {

// Runs the minimum-time command through scripted boxes, dialogs and inputs, or calls its engine
// directly, and checks the resulting globals, files, plots and painted text. Both routes share the
// fixture's short column, whose meniscus at 7.05 cm lies 0.15 cm above the bottom at 7.2 cm. The
// command reads its parameters back from a file, so the fixture saves them there before a test
// starts. A poll hook can stop the optimiser passes early, and a repeat hook can replace them with
// known values. Both hooks and the planning settings are global, so TearDown resets them.
const float kS = 4.31f;
// Svedberg relation D = s R T / (M (1 - vbar rho)). Here 4.31e-13 * 8.314e7 * 293.15 = 0.010505,
// divided by 65000 * 0.27131 = 17635, gives about 5.96e-7 cm2/s. The mass, vbar and density are
// repeated in SetUp and have to change together with this line.
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));
const char kCaption[] = "CALCULATE MINIMUM TIME TO EQ";

class MinTimeTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        // A skip ends SetUp here, but gtest still calls TearDown. pWindow is then null, and
        // resetting a null unique_ptr does nothing.
        if (iUserInterfaceMode) GTEST_SKIP() << "a command of the analysis menus";
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        ResetKivaSettings();
        ResetFitState();
        FreePlotArrays(nullptr);
        bAlgorithmAnnealing = false;
        bKivaParamsSaved = false;
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        ASSERT_TRUE(pWindow->Resize(700, 500));
        InstallUserInterfaceServices();
        SetKeyPollHook(nullptr);
        bAbort = false;
        KivaParam* p = fSimAppEqParams;
        p[kKivaMeniscus].f = 7.05f;
        p[kKivaCompareFrom].f = 7.07f;
        p[kKivaVbar].f = 0.73f;
        p[kKivaStepParamCount].n = 3;
        p[kKivaOverspeedTime].f = 3600.f;
        fKivaS1 = kS;
        fKivaM1 = 65000.f;
        fKivaD1 = kD;
        fKivaDensity = 0.9982f;
        nOptimizationRepeats = 1;
        bSaveBestScans = false;
        // Saved only after the values above are set: while bKivaParamsSaved is false the command
        // loads this file over the settings in memory, so a value missing here would not reach it.
        ASSERT_TRUE(SaveKivaParameterFile(nullptr, szSimAppEqParamsIniPath.c_str()));
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        SetKeyPollHook(nullptr);
        SetErrorBoxHandler(nullptr);
        SetMinTimeRepeatHook(nullptr);
        FreePlotArrays(nullptr);
        FreeKivaPlots();
        ResetKivaSettings();
        ResetFitState();
        bKivaParamsSaved = false;
        bModelDiscreteSpecies = 1;
        bAbort = false;
        TProgramFolderTest::TearDown();
    }
    // Each optimiser pass is stopped by a key press a few polls after it began.
    static void PressKeyInEachPass(long nDelay) {
        // Clearing the flag makes the first poll of a running pass count as a start, whatever an
        // earlier test left behind.
        gnDelay = nDelay;
        gbWasRunning = false;
        SetKeyPollHook(&PollWithKeyInEachPass);
    }
    // Looks for the change of bFitRunning from zero to nonzero and schedules one key press gnDelay
    // polls later, then polls as usual. For running states 0, 1, 1, 0, 1 the key is scheduled at
    // the second and fifth polls. Two passes are told apart only if a poll falls between them
    // while bFitRunning is zero.
    static bool PollWithKeyInEachPass() {
        const bool running = bFitRunning != 0;
        if (running && !gbWasRunning) TScript::PressKeyAfterPolls(gnDelay);
        gbWasRunning = running;
        return PollKeyPress();
    }
    // Static because the hook is a static member function and has no fixture object to read them
    // from.
    static inline long gnDelay = 0;
    static inline bool gbWasRunning = false;

    // The engine directly, as after the parameter step.
    float RunEngine() {
        // Stands in for what the command prepares before the engine runs: a result path, its
        // folder and the simulated span. The folder is created here so that the engine can write
        // beside the path.
        szMinTimeResultsPath = PathOf("result/optimizedoverspeedsteps1.txt");
        std::filesystem::create_directories(PathOf("result"));
        bSaveEquMethod = false;
        // The column ends are literals that repeat SetUp's 7.05 cm meniscus and the 7.2 cm bottom;
        // a different column in SetUp needs the same change here.
        fMaxSimTimeHours = 1.5f * EstimateTimeToEquilibrium(15000.f, 20.f, fKivaM1, fKivaDensity, 0.73f, 7.2f,
                                                            7.05f, fKivaD1, fSimAppEqParams[kKivaEpsilon].f);
        return CalculateMinimumTimeToEq(pWindow.get());
    }
    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(MinTimeTest, CommandOnTheShortColumnWritesAndPlotsItsResults) {
    // From c(s): the switch is the non-interacting species command itself.
    bModelDiscreteSpecies = 0;
    // Start values opposite to those expected afterwards, including nonzero concentration slots,
    // so that the checks below fail if the command leaves them alone.
    bModelContinuous = 1;
    bAutoFEAlgorithm = 0;
    for (int k = 9; k <= 12; ++k)
        Writable(pfFitVector)[k] = 0.5f;
    pWindow->CheckMenuItem(CM_CONTINUOUS_CS, true);
    // Both boxes carry the same caption, so it is the text that tells the answers apart.
    TScript::AnswerBox(kCaption, "Please Note:  This estimate is only a guide", kIdOk);
    TScript::AnswerBox(kCaption, "switching to non-interacting species model", kIdOk);
    TScript::AnswerDialog(926, {}, kIdOk);
    for (const char* a : {"90", "1", "0"})
        TScript::AnswerInput(a);
    // Keeps the test short: a pass ends by key press instead of running to convergence, and the
    // command must still go on to evaluate, write and plot.
    PressKeyInEachPass(30);
    pWindow->Find(CM_MINIMIZE_TIME_TO_EQUILIBRIUM);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(bModelDiscreteSpecies, 1);
    EXPECT_EQ(bModelContinuous, 0) << "the model flags were reset";
    EXPECT_EQ(bAutoFEAlgorithm, 1);
    for (int k = 9; k <= 12; ++k)
        EXPECT_EQ(pfFitVector[k], 0.0f) << "concentration slot " << k;
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DISCRETE_SPECIES));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_CONTINUOUS_CS));
    EXPECT_TRUE(bKivaParamsSaved);

    // the reference simulated 1.5 x the estimate; the optimisation up to the reference's time to equilibrium
    ASSERT_NE(pAppEqSimConstSpeed, nullptr);
    const KivaParam* p = fSimAppEqParams;
    const float estimate =
        1.5f * EstimateTimeToEquilibrium(p[kKivaFinalRpm].f, p[kKivaTemperature].f, fKivaM1, fKivaDensity,
                                         p[kKivaVbar].f, p[kKivaBottom].f, p[kKivaMeniscus].f, fKivaD1,
                                         p[kKivaEpsilon].f);
    EXPECT_FLOAT_EQ(fMaxSimTimeHours, estimate);
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;
    // Time points count from 1, so index nTimePoints is the last one. It need not fall exactly on
    // the requested span, hence the 5 % margin.
    EXPECT_NEAR(ref->pfTimeHours[ref->nTimePoints], estimate, 0.05 * estimate);
    // The limit and fTimeToEqRms are in seconds, the reported time in hours: 21600 s would read as
    // 6 h.
    EXPECT_FLOAT_EQ(p[kKivaMaxSimTime].f, ref->fTimeToEqRms);
    EXPECT_FLOAT_EQ(fConstSpeedTeqHours, ref->fTimeToEqRms / 3600.f);

    // the result files despite the stopped passes
    const std::string folder = std::filesystem::path(szMinTimeResultsPath).parent_path().string();
    // The folder is taken from the path the command itself chose, so the test does not depend on
    // its number.
    EXPECT_TRUE(std::filesystem::exists(folder + "/constantspeed_DeltaEQ.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/optimized_DeltaEQ.txt"));

    // the plot, its inset and the status text at (600, 100)
    ASSERT_NE(pAuxPlot, nullptr);
    EXPECT_EQ(pAuxPlot->szXLabel, "elapsed time (h)");
    EXPECT_EQ(pAuxPlot->nCurves, 4);
    EXPECT_EQ(pAuxPlot->GetCurveColor(0), 0x646464u);
    EXPECT_EQ(pAuxPlot->GetCurveColor(3), 0xf00000u);
    // the speeds, drawn on the difference axis, read on a scale of their own right of the frame
    EXPECT_TRUE(pAuxPlot->bRightScale);
    // The scale is labelled in thousands: an fRpmAxisMax of 60000 would end it at 60.
    EXPECT_FLOAT_EQ(pAuxPlot->fRightScaleMax, fRpmAxisMax / 1000.f);
    EXPECT_EQ(pAuxPlot->szRightScaleTitle, "rotor speed (1000 rpm)");
    ASSERT_NE(pKivaRadialPlot, nullptr);
    EXPECT_EQ(pKivaRadialPlot->nCurves, 2);
    EXPECT_EQ(pKivaRadialPlot->nTop, 150);
    EXPECT_EQ(pKivaApproachPlot, nullptr); // the live plot of the optimisation is gone
    char expected[256];
    // Times are rounded to whole hours, as %.0f does. The path is appended as a string afterwards,
    // so its length does not count against the buffer.
    std::snprintf(expected, sizeof expected,
                  "epsilon = 0.0010: t(const) = %.0f h, t(opt) = %.0f h, saved in ",
                  double(fConstSpeedTeqHours), double(fBestTimeToEq));
    EXPECT_EQ(pWindow->szResultNote, expected + szMinTimeResultsPath);
    // Drops the records of the command itself, so that the texts found below come from this
    // repaint.
    TScript::ClearTranscript();
    pWindow->UpdateWindow();
    bool bNote = false, bSpeedScale = false;
    for (const TScriptRecord& r : TScript::Records("text"))
        bNote = bNote || (r.sText == pWindow->szResultNote && r.x == 600 && r.y == 100);
    for (const TScriptRecord& r : TScript::Records("played-text"))
        bSpeedScale = bSpeedScale || r.sText == "rotor speed (1000 rpm)";
    EXPECT_TRUE(bNote) << TScript::TranscriptText();
    EXPECT_TRUE(bSpeedScale) << "the title of the speed scale is drawn";
    EXPECT_EQ(pAuxPlot, nullptr); // shown once
}

TEST_F(MinTimeTest, TheBestOfThreeRepeatsIsKeptAndEvaluatedAgain) {
    nOptimizationRepeats = 3;
    SetMinTimeRepeatHook([](TXLAWindow*, int repeat) {
        // Repeats count from 1, so slot 0 is unused. The second of the three is the shortest,
        // which tells keeping the best apart from keeping the first or the last; its vector is
        // 2.1, 2.2, 2.3.
        const float hours[4] = {0, 0.03f, 0.01f, 0.05f};
        for (int i = 1; i <= 3; ++i)
            pfBestStepParams[i] = float(repeat) + 0.1f * float(i);
        fBestTimeToEq = hours[repeat];
    });
    ASSERT_GT(RunEngine(), 0.f);
    for (int i = 1; i <= 3; ++i)
        EXPECT_FLOAT_EQ(pfBestStepParams[i], 2.f + 0.1f * float(i));
    // The hook's 0.01 h is only 36 s and belongs to no simulation; if it were still here, the kept
    // vector would not have been evaluated.
    EXPECT_NE(fBestTimeToEq, 0.01f); // the plan was simulated again
    EXPECT_GT(fBestTimeToEq, 0.f);
}

TEST_F(MinTimeTest, ASecondSpeciesWithoutLoadingIsOneSpecies) {
    bKivaSecondSpecies = true;
    fKivaFraction2 = 0.f;
    // An empty hook skips the passes and leaves the best vector and time as the engine set them,
    // which is enough to see the species count.
    SetMinTimeRepeatHook([](TXLAWindow*, int) {});
    ASSERT_GT(RunEngine(), 0.f);
    EXPECT_EQ(fSimAppEqParams[kKivaSpeciesCount].n, 1);
}

TEST_F(MinTimeTest, ReadsTheDefaultParametersOnceAndStopsOnCancel) {
    // Memory and file differ on purpose: finding 7.05 afterwards shows that the command loaded the
    // file before it opened the dialog. Cancelling must leave bKivaParamsSaved false and produce
    // no plot.
    fSimAppEqParams[kKivaMeniscus].f = 6.9f; // the file says 7.05
    TScript::AnswerBox(kCaption, "Please Note:", kIdOk);
    TScript::AnswerDialog(926, {}, kIdCancel);
    pWindow->Find(CM_MINIMIZE_TIME_TO_EQUILIBRIUM);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMeniscus].f, 7.05f);
    EXPECT_FALSE(bKivaParamsSaved);
    EXPECT_EQ(pAuxPlot, nullptr);
}

} // namespace
