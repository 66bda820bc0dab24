// The planning tool's menu commands, headless: each run works on a short column (meniscus 7.05, bottom 7.2
// cm, compared 7.07..7.15 cm) of one 65 kDa species at 15000 rpm with three step parameters and one repeat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "display/commands/paint.h"
#include "app/ui_mode.h"
#include "fitting/fit_state.h"
#include "numerics/error_box.h"
#include "numerics/polling.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_commands.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"
#include "planning/speed_step_optimizer.h"
#include "planning/time_to_eq_estimate.h"
#include "platform/polling.h"
#include "plot/winplot.h"
#include "tests/app/app_fixture.h"

namespace {

// 65 kDa, 4.31 S, vbar 0.73 ml/g at 20 C in water; D from Svedberg's relation D = s R T / (M (1 - vbar rho)).
const float kS = 4.31f;
const float kD = static_cast<float>(4.31e-13 * 8.314e7 * 293.15 / (65000.0 * (1.0 - 0.73 * 0.9982)));

const char kMinTime[] = "CALCULATE MINIMUM TIME TO EQ";

int CountLines(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    int n = 0;
    while (std::getline(file, line))
        ++n;
    return n;
}

class KivaCommandsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        ResetKivaSettings();
        ResetFitState();
        bAlgorithmAnnealing = false;
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        // errors become scripted boxes: an unexpected one fails the test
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
        // the default parameter file, as after the parameter dialog (result folders get a copy of it)
        ASSERT_TRUE(SaveKivaParameterFile(nullptr, szSimAppEqParamsIniPath.c_str()));
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        SetKeyPollHook(nullptr);
        SetErrorBoxHandler(nullptr);
        FreeKivaPlots(); // the result plots a run built are global: none is left to the next test
        ResetKivaSettings();
        ResetFitState();
        bAbort = false;
        TProgramFolderTest::TearDown();
    }

    // The numbered result folder of the current run (ends in '/').
    std::string ResultFolder() const {
        return std::filesystem::path(szKivaResultsPath).parent_path().string() + "/";
    }
    // A speed-step file under the program folder.
    std::string StepsFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(PathOf(name)).parent_path());
        WriteText(name, text);
        return PathOf(name);
    }
    // The user presses a key nDelay polls of the keyboard after each optimiser pass has begun its search, so
    // each pass ends after a few dozen evaluations: the optimiser's own convergence is tested in
    // speed_step_optimizer_test, here only what the command does with its passes. (Rounded speeds make the
    // objective stepwise, and an undisturbed pass can restart for many seconds.)
    static void PressKeyInEachPass(long nDelay) {
        gnPolls = 0;
        gnDelay = nDelay;
        gbWasRunning = false;
        SetKeyPollHook(&PollWithKeyInEachPass);
    }
    static bool PollWithKeyInEachPass() {
        ++gnPolls;
        bool running = bFitRunning != 0;
        if (running && !gbWasRunning) TScript::PressKeyAfterPolls(gnDelay);
        gbWasRunning = running;
        return PollKeyPress();
    }
    static inline long gnPolls = 0, gnDelay = 0;
    static inline bool gbWasRunning = false;

    // Command 929 on a file, without a parameter file beside it.
    void LoadProfile(const std::string& path) {
        TScript::AnswerOpenFiles({path});
        pWindow->CmLoadRotorSpeedProfile();
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

} // namespace

// Before any run, Ctrl+S and Ctrl+G have nothing to save or show.
TEST_F(KivaCommandsTest, SaveAndPlotDoNothingBeforeAnyRun) {
    pWindow->CmSaveResultsFiles();
    pWindow->CmWexalSimulatedScans();
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Records("save-file").empty());
    EXPECT_TRUE(TScript::Records("input").empty());
    EXPECT_FALSE(std::filesystem::exists(szTempFolder + "svdfrdata.dat"));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaCommandsTest, RunConstantSpeedWritesTheReference) {
    pWindow->CmRunConstantSpeed();

    // The simulated span: 1.5 times the closed form (6.56 h for this column, see time_to_eq_estimate_test).
    float estimate =
        EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, kD, 0.001f);
    EXPECT_FLOAT_EQ(fMaxSimTimeHours, 1.5f * estimate);
    EXPECT_EQ(fSimAppEqParams[kKivaSpeciesCount].n, 1);

    ASSERT_TRUE(bKivaConstSpeedValid);
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;
    ASSERT_NE(ref, nullptr);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMaxSimTime].f, ref->fTimeToEqRms);
    EXPECT_FLOAT_EQ(fConstSpeedTeqHours, ref->fTimeToEqRms / 3600.f);
    EXPECT_FALSE(ref->bSimSteps); // the final speed throughout
    // Physics: equilibrium is reached inside the span, within epsilon, and not far from the closed form
    // (which holds for uniform loading and the whole column; the comparison here leaves out its ends).
    ASSERT_GE(ref->iEqIndexRms, 1);
    ASSERT_LT(ref->iEqIndexRms, ref->nTimePoints);
    EXPECT_LT(ref->pfRmsDeviation[ref->iEqIndexRms], 0.001f);
    EXPECT_GT(fConstSpeedTeqHours, 0.5f * estimate);
    EXPECT_LT(fConstSpeedTeqHours, 1.5f * estimate);

    // the table in the first numbered result folder: one row per time point but the last
    EXPECT_EQ(szKivaResultsPath,
              szTempFolder + "backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
    EXPECT_EQ(CountLines(ResultFolder() + "constantspeed_DeltaEQ.txt"), ref->nTimePoints - 1);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_FALSE(bKivaResultValid);

    // A reference that cannot be simulated is reported and no longer valid.
    fSimAppEqParams[kKivaBottom].f = 7.0f;
    TScript::AnswerBox("ERROR in simulation", "constant-speed reference", kIdOk);
    pWindow->CmRunConstantSpeed();
    EXPECT_FALSE(bKivaConstSpeedValid);
}

// The parameter dialog takes the viscosity in centipoise, as its label says: water's 1.002 cP gives the time to
// equilibrium of this column in water (near the closed form), and twice that viscosity slows sedimentation and
// diffusion alike, so the same species takes twice as long.
TEST_F(KivaCommandsTest, TheViscosityTypedInCentipoiseSetsTheTimeToEquilibrium) {
    const int kDialog = iUserInterfaceMode != 0 ? 942 : 926;
    const float estimate =
        EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, kD, 0.001f);
    float hours[2] = {};
    const char* const typed[2] = {"1.002", "2.004"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(typed[k]);
        TScript::AnswerDialog(kDialog, {{835, typed[k]}}, kIdOk);
        pWindow->CmKivaParameters();
        pWindow->CmRunConstantSpeed();
        ASSERT_TRUE(bKivaConstSpeedValid);
        ASSERT_TRUE(pAppEqSimConstSpeed->bEqReached);
        hours[k] = fConstSpeedTeqHours;
    }
    EXPECT_NEAR(fKivaViscosity, 0.002004f, 1e-8f) << "the parameter file keeps Pa s";
    EXPECT_GT(hours[0], 0.5f * estimate);
    EXPECT_LT(hours[0], 1.5f * estimate);
    EXPECT_NEAR(hours[1] / hours[0], 2.f, 0.2f);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 22000 rpm on the default column (meniscus 6.75 cm): 17.0 h to equilibrium at constant speed, which
// becomes the span of the trial plans. With twice the molar mass of the simulated species the closed form,
// and so the span (10.8 h), falls short: the reference says that it did not reach equilibrium, in its status
// line and its table, and leaves the whole span to the trial plans.
TEST_F(KivaCommandsTest, ConstantSpeedOnASteepColumnAndBeyondItsSpan) {
    fSimAppEqParams[kKivaMeniscus].f = 6.75f;
    fSimAppEqParams[kKivaCompareFrom].f = 6.77f;
    fSimAppEqParams[kKivaFinalRpm].f = 22000.f;
    ASSERT_NE(pAppEqSimTool, nullptr); // made at start-up: the status lines are painted with it
    pWindow->CmRunConstantSpeed();
    ASSERT_TRUE(bKivaConstSpeedValid);
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;
    EXPECT_TRUE(ref->bEqReached);
    EXPECT_NEAR(fConstSpeedTeqHours, 17.0f, 0.5f);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMaxSimTime].f, ref->fTimeToEqRms);
    ASSERT_TRUE(PaintKivaResults(pWindow.get()));
    EXPECT_EQ(szKivaStatusConst.rfind("teq constant speed:  1", 0), 0u) << szKivaStatusConst;
    EXPECT_EQ(CountLines(ResultFolder() + "constantspeed_DeltaEQ.txt"), ref->nTimePoints - 1);

    fKivaM1 = 130000.f;
    pWindow->CmRunConstantSpeed();
    ASSERT_TRUE(bKivaConstSpeedValid);
    ref = pAppEqSimConstSpeed;
    EXPECT_FALSE(ref->bEqReached);
    EXPECT_NEAR(fMaxSimTimeHours, 10.8f, 0.1f);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMaxSimTime].f, 1800.f * ref->nTimePoints);
    ASSERT_TRUE(PaintKivaResults(pWindow.get()));
    EXPECT_EQ(szKivaStatusConst, "teq constant speed:  not reached");
    std::ifstream table(ResultFolder() + "constantspeed_DeltaEQ.txt");
    std::string line, last;
    int rows = 0;
    while (std::getline(table, line))
        last = line, ++rows;
    EXPECT_EQ(rows, ref->nTimePoints);
    EXPECT_EQ(last, "not reached");
    EXPECT_TRUE(TScript::Records("box").empty());
    FreeKivaPlots();
    szKivaStatusConst.clear();
    szKivaStatusResult.clear();
    szKivaStatusInitial.clear();
}

// One or two species: a second species takes part only with a loading fraction; the span is set by the
// slower.
TEST_F(KivaCommandsTest, SpeciesOfTheRun) {
    // 130 kDa, 6.5 S: D by Svedberg's relation as above
    const float kD2 = static_cast<float>(6.5e-13 * 8.314e7 * 293.15 / (130000.0 * (1.0 - 0.73 * 0.9982)));
    float t1 = EstimateTimeToEquilibrium(15000.f, 20.f, 65000.f, 0.9982f, 0.73f, 7.2f, 7.05f, kD, 0.001f);
    float t2 = EstimateTimeToEquilibrium(15000.f, 20.f, 130000.f, 0.9982f, 0.73f, 7.2f, 7.05f, kD2, 0.001f);
    const struct {
        const char* name;
        bool second;
        float fraction;
        int count;
        float hours;
    } cases[] = {{"one species", false, 0.3f, 1, 1.5f * t1},
                 {"second species without fraction", true, 0.f, 1, 1.5f * t1},
                 {"two species", true, 0.3f, 2, 1.5f * std::fmax(t1, t2)}};
    for (const auto& c : cases) {
        bKivaSecondSpecies = c.second;
        fKivaFraction2 = c.fraction;
        fKivaS2 = 6.5f, fKivaM2 = 130000.f, fKivaVbar2 = 0.73f, fKivaFf02 = 1.4f;
        fKivaD2 = c.fraction > 0.f ? kD2 : 0.f; // not derived without a fraction
        ASSERT_TRUE(PrepareKivaRun(pWindow.get())) << c.name;
        EXPECT_FLOAT_EQ(fMaxSimTimeHours, c.hours) << c.name;
        ASSERT_EQ(fSimAppEqParams[kKivaSpeciesCount].n, c.count) << c.name;
        const float* loading = static_cast<const float*>(fSimAppEqParams[kKivaConcentration].p);
        const float* D = static_cast<const float*>(fSimAppEqParams[kKivaD].p);
        EXPECT_FLOAT_EQ(loading[1], c.count == 2 ? 0.7f : 1.f) << c.name;
        EXPECT_FLOAT_EQ(D[1], kD) << c.name;
        if (c.count == 2) {
            EXPECT_FLOAT_EQ(loading[2], 0.3f);
            EXPECT_FLOAT_EQ(D[2], kD2);
        }
        EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMaxSimTime].f, 3600.f * c.hours) << c.name;
    }
    // the mixture's reference: the slower species decides
    ASSERT_TRUE(RunConstantSpeedReference(pWindow.get()));
    EXPECT_LT(pAppEqSimConstSpeed->pfRmsDeviation[pAppEqSimConstSpeed->iEqIndexRms], 0.001f);
    EXPECT_TRUE(TScript::Records("box").empty());
}

// The run preparation's messages; each case ends without a reference except the missing history.
TEST_F(KivaCommandsTest, PreparationMessages) {
    const struct {
        const char* name;
        std::function<void()> set;
        std::function<void()> script;
        bool reference;
    } cases[] = {
        {"history without profile",
         [] {
             bContinueHistory = true;
             fSimAppEqParams[kKivaInitialRpm].f = 12000.f;
         },
         [] { TScript::AnswerBox(kMinTime, "sorry, no history speed steps are loaded", kIdOk); }, true},
        {"distribution, time cancelled", [] { bSpeciesDistribution = true; },
         [] {
             TScript::AnswerBox(kMinTime, "...need to implement maximum time calculation...", kIdOk);
             TScript::CancelInput();
         },
         false},
        {"distribution", [] { bSpeciesDistribution = true; },
         [] {
             TScript::AnswerBox(kMinTime, "...need to implement maximum time calculation...", kIdOk);
             TScript::AnswerInput("5");
             TScript::AnswerBox(kMinTime, "...distribution needs to be implemented", kIdOk);
         },
         false},
        {"no diffusion coefficient", [] { fKivaD1 = 0.f; },
         [] { TScript::AnswerBox(kMinTime, "cannot estimate the time to equilibrium", kIdOk); }, false},
    };
    for (const auto& c : cases) {
        bContinueHistory = bSpeciesDistribution = false;
        fKivaD1 = kD;
        bKivaConstSpeedValid = false;
        c.set();
        c.script();
        pWindow->CmRunConstantSpeed();
        EXPECT_EQ(bKivaConstSpeedValid, c.reference) << c.name;
        EXPECT_EQ(TScript::PendingAnswers(), 0) << c.name;
    }
    // the history was switched off and the run started from rest
    EXPECT_FALSE(bContinueHistory);
    EXPECT_EQ(fSimAppEqParams[kKivaInitialRpm].f, 0.f);
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].sText, "max sim time (h)");
    EXPECT_EQ(inputs[0].sCaption, kMinTime);
}

TEST_F(KivaCommandsTest, LoadRotorSpeedProfile) {
    // the last step starts at 20000 s; the highest speed is 25000 rpm
    std::string steps = StepsFile("profiles/run.txt", "0\t25000\t280\n3600\t20000\t280\n20000\t15000\t280\n");
    LoadProfile(steps);
    EXPECT_TRUE(TScript::Records("box").empty()); // no simparams.txt beside it: no question
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaMaxSimTime].f, 40000.f);
    EXPECT_FLOAT_EQ(fRpmAxisMax, 27500.f);
    EXPECT_TRUE(bKivaProfileLoaded);
    EXPECT_EQ(szSpeedProfileFileName, steps);
    EXPECT_TRUE(szKivaParamFileName.empty());
    ASSERT_TRUE(pAppEqSimTool->bSimSteps);
    ASSERT_EQ(pAppEqSimTool->nSimSteps, 3);
    EXPECT_FLOAT_EQ(pAppEqSimTool->pfSimStepStart[3], 20000.f);
    EXPECT_EQ(pAppEqSimTool->iSimStepCheckMode, 2);
    auto dialogs = TScript::Records("open-file");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Pick Rotor Speed File");

    // A parameter file beside the profile is offered; No leaves the parameters, Yes reads them.
    fSimAppEqParams[kKivaFinalRpm].f = 16000.f;
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, PathOf("profiles/simparams.txt").c_str()));
    fSimAppEqParams[kKivaFinalRpm].f = 15000.f;
    for (int answer : {kIdNo, kIdYes}) {
        TScript::AnswerOpenFiles({steps});
        TScript::AnswerBox("Pick Rotor Speed File", "also use associated simparams.txt file?", answer);
        pWindow->CmLoadRotorSpeedProfile();
        EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, answer == kIdYes ? 16000.f : 15000.f);
        EXPECT_EQ(szKivaParamFileName, answer == kIdYes ? PathOf("profiles/simparams.txt") : "");
    }

    // Cancel, and a constant-speed file, change nothing.
    fRpmAxisMax = 35000.f;
    TScript::CancelFileDialog();
    pWindow->CmLoadRotorSpeedProfile();
    TScript::AnswerOpenFiles({StepsFile("one.txt", "0\t30000\t280\n")});
    TScript::AnswerBox("Error", "holds a single speed step - a rotor speed profile needs at least two",
                       kIdOk);
    pWindow->CmLoadRotorSpeedProfile();
    EXPECT_FLOAT_EQ(fRpmAxisMax, 35000.f);
    EXPECT_EQ(pAppEqSimTool->nSimSteps, 3);
    EXPECT_EQ(szSpeedProfileFileName, steps);
}

// Files a run cannot start from are refused when they are loaded, each with the reader's message; the profile
// loaded before stays.
TEST_F(KivaCommandsTest, LoadRefusesSpeedFilesARunCannotUse) {
    std::string good = StepsFile("good.txt", "0\t25000\t280\n3600\t15000\t280\n");
    LoadProfile(good);
    ASSERT_EQ(pAppEqSimTool->nSimSteps, 2);
    const std::string kFolder = std::string(TOLVEX_SOURCE_DIR) + "/tests/planning/data/speed_files/";
    struct {
        const char* pszFile;
        const char* pszMessage;
    } const kCases[] = {
        {"negative_start.txt", "bad speedstep data in "},
        {"zero_rpm.txt", "bad speedstep data in "},
        {"negative_rpm.txt", "bad speedstep data in "},
        {"rpm_above_rotor_limit.txt", "bad speedstep data in "},
        {"negative_acceleration.txt", "bad speedstep data in "},
        {"start_time_1e20.txt", "bad speedstep data in "},
        {"acceleration_1e-30.txt", "bad speedstep data in "},
        {"empty.EQU", "bad speedstep data in "},
        {"garbage.EQU", "bad speedstep data in "},
        {"one_step.txt", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszFile);
        TScript::ClearTranscript();
        const std::string path = kFolder + c.pszFile;
        const std::string text =
            *c.pszMessage ? c.pszMessage + path
                          : path + " holds a single speed step - a rotor speed profile needs at least two";
        TScript::AnswerOpenFiles({path});
        TScript::AnswerBox("Error", text, kIdOk);
        pWindow->CmLoadRotorSpeedProfile();
        EXPECT_EQ(TScript::Records("box").size(), 1u);
        EXPECT_EQ(szSpeedProfileFileName, good);
        EXPECT_EQ(pAppEqSimTool->nSimSteps, 2);
        EXPECT_FLOAT_EQ(pAppEqSimTool->pfSimStepRpm[1], 25000.f);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// A method loaded for a run is converted into the temp folder when a speed-step file of its own lies beside
// it: that file and the method stay byte for byte as they were, through the load and the run.
TEST_F(KivaCommandsTest, LoadingAMethodNeverOverwritesTheSpeedStepFileBesideIt) {
    const std::string kOwn = "0 3000 200\n1800 45000 250\n";
    const std::string kMethod = "20000\n280\n1:00\n20\n0\nNO\n15000\n280\nhold\n20\n0\nNO";
    std::string own = StepsFile("data/speedsteps.txt", kOwn);
    std::string method = StepsFile("data/run.EQU", kMethod);
    LoadProfile(method);
    EXPECT_EQ(szSpeedProfileFileName, method);
    ASSERT_EQ(pAppEqSimTool->nSimSteps, 2);
    EXPECT_FLOAT_EQ(pAppEqSimTool->pfSimStepStart[2], 3600.f);
    EXPECT_EQ(ReadText("temp/speedsteps.txt"),
              "0.000000\t20000.000000\t280.000000\n3600.000000\t15000.000000\t280.000000\n");
    pWindow->CmRunSpeedProfile();
    EXPECT_TRUE(bKivaResultValid);
    EXPECT_EQ(ReadText("data/speedsteps.txt"), kOwn);
    EXPECT_EQ(ReadText("data/run.EQU"), kMethod);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A run whose result folder cannot be made ends before computing, with the box of the parameter step.
TEST_F(KivaCommandsTest, RunEndsWhenTheResultFolderCannotBeMade) {
    WriteText("temp/backupoptimizedoverspeedsteps1", "a file where the folder belongs");
    ASSERT_TRUE(szKivaResultsPath.empty());
    TScript::AnswerBox("", "could not create new config directory", kIdOk);
    pWindow->CmRunConstantSpeed();
    EXPECT_FALSE(bKivaConstSpeedValid);
    EXPECT_EQ(pAppEqSimConstSpeed, nullptr);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    TScript::AnswerBox("", "could not create new config directory", kIdOk);
    pWindow->CmOptimizeSpeedProfile();
    EXPECT_FALSE(bKivaResultValid);
    EXPECT_EQ(pAppEqSim, nullptr);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Save parameter files (941) and load one (940), which then becomes the default of the next start.
TEST_F(KivaCommandsTest, ParameterFiles) {
    fSimAppEqParams[kKivaFinalRpm].f = 17000.f;
    TScript::AnswerSaveFile(PathOf("mine.txt"));
    pWindow->CmSaveParameterFiles();
    auto saves = TScript::Records("save-file");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].sDetail, szSimAppEqParamsIniPath); // proposed: the default file
    EXPECT_EQ(CountLines(PathOf("mine.txt")), kKivaFileValues);
    EXPECT_EQ(ReadText("mine.txt").substr(0, 13), "17000.000000\n");

    fSimAppEqParams[kKivaFinalRpm].f = 15000.f;
    TScript::AnswerOpenFiles({PathOf("mine.txt")});
    pWindow->CmLoadParameterFile();
    EXPECT_EQ(TScript::Records("open-file").at(0).sCaption, "Pick Rotor Speed File");
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 17000.f);
    EXPECT_EQ(ReadText("tolvexsimappeqparams.ini"), ReadText("mine.txt"));

    // Cancel writes and reads nothing.
    fSimAppEqParams[kKivaFinalRpm].f = 15000.f;
    TScript::CancelFileDialog();
    pWindow->CmSaveParameterFiles();
    TScript::CancelFileDialog();
    pWindow->CmLoadParameterFile();
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 15000.f);
    EXPECT_EQ(ReadText("tolvexsimappeqparams.ini").substr(0, 13), "17000.000000\n");
}

// The parameter dialog (942) with a continued history: the history file is asked for when none is loaded, its
// final speed becomes the initial speed, and the runs start from the state it leaves.
TEST_F(KivaCommandsTest, ParametersWithHistory) {
    if (iUserInterfaceMode == 0) GTEST_SKIP() << "the history file is asked for in the planning tool only";
    const int kDialog = 942;
    TScript::AnswerDialog(kDialog, {}, kIdCancel);
    pWindow->CmKivaParameters();
    EXPECT_TRUE(TScript::Records("open-file").empty());

    // no history file chosen: from rest
    TScript::AnswerDialog(kDialog, {{924, "1"}, {421, "3600"}}, kIdOk);
    TScript::CancelFileDialog();
    TScript::AnswerBox(kMinTime, "sorry, no history speed steps are loaded, simulating from rest at 0 rpm",
                       kIdOk);
    pWindow->CmKivaParameters();
    EXPECT_FALSE(bContinueHistory);
    EXPECT_EQ(fSimAppEqParams[kKivaInitialRpm].f, 0.f);
    auto dialogs = TScript::Records("open-file");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sCaption, "Pick Rotor Speed File To Initialize History");

    // one hour at 20000 rpm, then 12000 rpm
    std::string history = StepsFile("history.txt", "0\t20000\t280\n1800\t12000\t280\n");
    TScript::AnswerDialog(kDialog, {{924, "1"}, {421, "3600"}}, kIdOk);
    TScript::AnswerOpenFiles({history});
    pWindow->CmKivaParameters();
    ASSERT_TRUE(bContinueHistory);
    EXPECT_EQ(szHistoryFileName, history);
    ASSERT_NE(KivaHistoryProfile(), nullptr);
    EXPECT_EQ(KivaHistoryProfile()->nSteps, 2);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaInitialRpm].f, 12000.f);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaHistoryDuration].f, 3600.f);

    // a loaded history is kept without asking again
    TScript::AnswerDialog(kDialog, {{924, "1"}, {421, "3600"}}, kIdOk);
    pWindow->CmKivaParameters();
    EXPECT_EQ(TScript::Records("open-file").size(), 2u);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaInitialRpm].f, 12000.f);

    // The reference continues the planning tool's copy of the history for slot 5 seconds.
    pWindow->CmRunConstantSpeed();
    ASSERT_TRUE(bKivaConstSpeedValid);
    ASSERT_NE(pAppEqSimTool->pHistoryProfile, nullptr);
    EXPECT_EQ(pAppEqSimTool->pHistoryProfile->nSteps, 2);
    EXPECT_FLOAT_EQ(pAppEqSimTool->fHistoryTime, 3600.f);
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;
    ASSERT_NE(ref->pHistoryProfile, nullptr);
    EXPECT_EQ(ref->pHistoryProfile->nSteps, 2);
    EXPECT_FLOAT_EQ(ref->fHistoryTime, 3600.f);
    ASSERT_NE(ref->ppfInitial, nullptr);
    // After an hour of spinning the column is no longer uniform: mass has moved from the meniscus to the
    // bottom.
    EXPECT_LT(ref->ppfInitial[1][1], 1.f);
    EXPECT_GT(ref->ppfInitial[1][ref->nRadii], 1.f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaCommandsTest, RunSpeedProfile) {
    // Without a profile, No leaves only the reference.
    TScript::AnswerBox("RUN speed profile", "no rotor speed profile loaded -> optimize from scratch?", kIdNo);
    pWindow->CmRunSpeedProfile();
    EXPECT_TRUE(bKivaConstSpeedValid);
    EXPECT_FALSE(bKivaResultValid);
    EXPECT_EQ(pAppEqSim, nullptr); // no plan was simulated

    // 20000 rpm for the first hour, then the final 15000 rpm
    std::string steps = StepsFile("overspeed.txt", "0\t20000\t280\n3600\t15000\t280\n");
    LoadProfile(steps);
    pWindow->CmRunSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_FALSE(bRunGivenSteps);
    const CApproachToEqSim* tool = pAppEqSimTool;
    ASSERT_TRUE(tool->bSimSteps);
    ASSERT_EQ(tool->nSimSteps, 2);
    EXPECT_FLOAT_EQ(tool->pfSimStepRpm[1], 20000.f);
    EXPECT_FLOAT_EQ(tool->pfSimStepStart[2], 3600.f);
    EXPECT_EQ(tool->nTimePoints, pAppEqSim->nTimePoints);
    EXPECT_FLOAT_EQ(tool->fTimeToEqRms, pAppEqSim->fTimeToEqRms);
    // Physics: the overspeed hour brings the column to equilibrium no later than constant speed, within
    // epsilon.
    EXPECT_LE(tool->fTimeToEqRms, pAppEqSimConstSpeed->fTimeToEqRms);
    EXPECT_LT(tool->pfRmsDeviation[tool->iEqIndexRms], 0.001f);
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // A profile whose file has gone since it was loaded cannot be simulated: reported, no new result.
    std::filesystem::remove(steps);
    bKivaResultValid = false;
    TScript::AnswerBox("Error", "could not open", kIdOk);
    TScript::AnswerBox("RUN speed profile", "could not simulate the rotor speed profile " + steps, kIdOk);
    pWindow->CmRunSpeedProfile();
    EXPECT_FALSE(bKivaResultValid);
}

// New parameters (Ctrl+P, OK) leave nothing of the plan computed before on the screen: neither its time to
// equilibrium nor its curves or inset, until a run computes them for the parameters in force. The loaded
// profile, an input, stays drawn.
TEST_F(KivaCommandsTest, NewParametersLeaveNothingOfThePlanBefore) {
    if (iUserInterfaceMode == 0) GTEST_SKIP() << "the planning tool's screen";
    ASSERT_TRUE(pWindow->Resize(700, 500));
    auto paint = [this] {
        TScript::ClearTranscript();
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        std::vector<std::string> lines;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.sText.find("teq") != std::string::npos || r.sText.find("initial condition") != std::string::npos)
                lines.push_back(r.sText);
        return lines;
    };
    LoadProfile(StepsFile("overspeed.txt", "0\t20000\t280\n3600\t15000\t280\n"));
    pWindow->CmRunSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_EQ(paint().size(), 3u) << "both times and the initial condition";
    ASSERT_NE(pKivaApproachPlot, nullptr);
    EXPECT_EQ(pKivaApproachPlot->nCurves, 3) << "speed course, reference, result";
    EXPECT_NE(pKivaRadialPlot, nullptr);

    TScript::AnswerDialog(942, {{639, "17000"}}, kIdOk);
    pWindow->CmKivaParameters();
    ASSERT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 17000.f);
    EXPECT_TRUE(paint().empty()) << TScript::TranscriptText();
    ASSERT_NE(pKivaApproachPlot, nullptr);
    EXPECT_EQ(pKivaApproachPlot->nCurves, 1) << "the loaded speed course only";
    EXPECT_EQ(pKivaRadialPlot, nullptr);
    pWindow->CmSaveResultsFiles();
    EXPECT_TRUE(TScript::Records("save-file").empty()) << "no plan of these parameters to save";

    // A run of the new parameters shows its own times again.
    pWindow->CmRunConstantSpeed();
    EXPECT_EQ(paint().size(), 2u) << "the reference's time and the initial condition";
    EXPECT_NE(pKivaRadialPlot, nullptr);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(KivaCommandsTest, OptimizeWritesTheBestPlanAndRefinesIt) {
    PressKeyInEachPass(40);
    pWindow->CmOptimizeSpeedProfile(); // nothing to refine yet: no question
    EXPECT_TRUE(TScript::Records("box").empty());
    ASSERT_TRUE(bKivaResultValid);
    const CApproachToEqSim* tool = pAppEqSimTool;
    ASSERT_EQ(tool->nStepParams, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(tool->pfStepParams[i], pfBestStepParams[i]) << i;
    EXPECT_TRUE(tool->bStepParamsExponential);
    EXPECT_FLOAT_EQ(fBestTimeToEq, tool->fTimeToEqRms / 3600.f);
    // the optimised plan is no slower than constant speed
    EXPECT_LE(fBestTimeToEq, fConstSpeedTeqHours);
    EXPECT_EQ(fStepParamScale, 100.f); // the last pass rounds the speeds to 100 rpm
    for (int i = 1; i < tool->nSimSteps; ++i)
        EXPECT_EQ(std::fmod(tool->pfSimStepRpm[i], 100.f), 0.f) << i;

    std::string folder = ResultFolder();
    EXPECT_EQ(CountLines(folder + "optimized_DeltaEQ.txt"), tool->nTimePoints - 1);
    EXPECT_EQ(CountLines(folder + "optimizedoverspeedsteps1.txt"), tool->nSimSteps);
    for (const char* name :
         {"constantspeed_DeltaEQ.txt", "optimizedoverspeedsteps1_rpmtimecourse.txt", "00001.R00", "eq.R00"})
        EXPECT_TRUE(std::filesystem::exists(folder + name)) << name;

    // Refining starts from the current result, so it can only improve on it.
    float first = fBestTimeToEq;
    PressKeyInEachPass(40);
    TScript::AnswerBox("OPTIMIZE speed profile", "refine current rotor speed profile?", kIdYes);
    pWindow->CmOptimizeSpeedProfile();
    EXPECT_LE(fBestTimeToEq, first);
    EXPECT_EQ(szKivaResultsPath, folder + "optimizedoverspeedsteps1.txt"); // the same result folder
}

// A key press stops the pass in which it falls; the command still writes the best plan found.
TEST_F(KivaCommandsTest, KeyPressStopsThePassAndTheBestIsWritten) {
    // one key in each of the two passes (exact, then rounded speeds), soon after its search begins
    PressKeyInEachPass(5);
    pWindow->CmOptimizeSpeedProfile();
    ASSERT_EQ(TScript::Records("key").size(), 2u);
    // Each pass ended at its key: an undisturbed command polls the keyboard thousands of times.
    EXPECT_LT(gnPolls, 300) << TScript::TranscriptText();
    EXPECT_EQ(bFitAbort, 0);
    EXPECT_FALSE(bAbort);
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_LT(fBestTimeToEq, kFailedPlanScore);
    EXPECT_TRUE(std::filesystem::exists(ResultFolder() + "optimized_DeltaEQ.txt"));
    EXPECT_TRUE(std::filesystem::exists(ResultFolder() + "optimizedoverspeedsteps1.txt"));
}

TEST_F(KivaCommandsTest, SaveResultsFiles) {
    LoadProfile(StepsFile("overspeed.txt", "0\t20000\t280\n3600\t15000\t280\n"));
    pWindow->CmRunSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    TScript::ClearTranscript();

    std::filesystem::create_directories(PathOf("out"));
    TScript::AnswerSaveFile(PathOf("out/best.txt"));
    for (const char* answer : {"90", "2", "1"})
        TScript::AnswerInput(answer);
    pWindow->CmSaveResultsFiles();

    auto dialogs = TScript::Records("save-file");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].sDetail, ResultFolder() + "bestspeedsteps.txt");
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 3u);
    const char* prompts[] = {"scan cycle time (sec)", "max # of scans per step", "# of final scans"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(inputs[i].sText, prompts[i]);
        EXPECT_EQ(inputs[i].sCaption, "KIVA");
    }
    EXPECT_EQ(inputs[0].sDetail, "90");

    const CApproachToEqSim* tool = pAppEqSimTool;
    EXPECT_EQ(ReadText("out/best.txt"),
              "0.000000\t20000.000000\t280.000000\n3600.000000\t15000.000000\t280.000000");
    EXPECT_EQ(CountLines(PathOf("out/optimized_DeltaEQ.txt")), tool->nTimePoints - 1);
    char last[32];
    std::snprintf(last, sizeof last, "%05d.R00", tool->nTimePoints);
    for (const std::string& name : std::vector<std::string>{"best_rpmtimecourse.txt", "00001.R00", last,
                                                            "eq.R00", "best.EQU", "best.MethodRows.txt"})
        EXPECT_TRUE(std::filesystem::exists(PathOf("out/" + name))) << name;

    // Cancel at a number: no method.
    TScript::AnswerSaveFile(PathOf("out/second.txt"));
    TScript::AnswerInput("90");
    TScript::CancelInput();
    pWindow->CmSaveResultsFiles();
    EXPECT_TRUE(std::filesystem::exists(PathOf("out/second.txt")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("out/second.EQU")));

    // A newly loaded profile that was not run is no result to save.
    LoadProfile(StepsFile("other.txt", "0\t22000\t280\n1800\t15000\t280\n"));
    EXPECT_FALSE(bKivaResultValid);
    TScript::ClearTranscript();
    pWindow->CmSaveResultsFiles();
    EXPECT_TRUE(TScript::Records("save-file").empty());
}

TEST_F(KivaCommandsTest, WexalSimulatedScans) {
    pWindow->CmRunConstantSpeed();
    ASSERT_TRUE(bKivaConstSpeedValid);
    const CApproachToEqSim* ref = pAppEqSimConstSpeed;
    ASSERT_GE(ref->nTimePoints, 8);
    std::string program = PathOf("WEXAL/WEXAL");
    std::string data = szTempFolder + "svdfrdata.dat";

    // no plotting program yet
    TScript::AnswerInput("3.7");
    TScript::AnswerBox("WEXAL", "Can't seem to find WEXAL script at " + program + " - Sorry!", kIdOk);
    pWindow->CmWexalSimulatedScans();
    auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sText, "max time (hours)");
    EXPECT_EQ(inputs[0].sCaption, "KIVA");
    char initial[32];
    const float fInitial = 0.5f * ref->iEqIndexRms;
    std::snprintf(initial, sizeof initial, fInitial == std::floor(fInitial) ? "%.0f" : "%f", fInitial);
    EXPECT_EQ(inputs[0].sDetail, initial);
    // 3.7 h: 7 time points (two per hour); a row per radius, each with the leading zero group
    EXPECT_EQ(CountLines(data), ref->nRadii);
    {
        std::ifstream file(data);
        std::string line;
        std::getline(file, line);
        std::istringstream in(line);
        int n = 0;
        for (double x; in >> x;)
            ++n;
        EXPECT_EQ(n, 3 * (1 + 7));
    }
    EXPECT_TRUE(TScript::Records("start").empty());

    // A plotting program in the program folder is started with an argument list and not waited for.
    std::filesystem::create_directories(PathOf("WEXAL"));
    WriteText("WEXAL/WEXAL", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    TScript::AnswerInput("3.7");
    pWindow->CmWexalSimulatedScans();
    auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sText, program + "\n--svdfr\n" + data);
    EXPECT_EQ(starts[0].sDetail, "nowait");

    // a start that fails is reported
    TScript::FailProgramStart(program);
    TScript::AnswerInput("3.7");
    TScript::AnswerBox("ERROR", "could not be started", kIdOk);
    pWindow->CmWexalSimulatedScans();
    auto boxes = TScript::Records("box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().sDetail.rfind("error", 0), 0u) << boxes.back().sDetail;

    // Cancel ends the command.
    std::filesystem::remove(data);
    TScript::CancelInput();
    pWindow->CmWexalSimulatedScans();
    EXPECT_FALSE(std::filesystem::exists(data));

    // After a run, the best result is shown.
    LoadProfile(StepsFile("overspeed.txt", "0\t20000\t280\n3600\t15000\t280\n"));
    pWindow->CmRunSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    TScript::ClearTranscript();
    TScript::CancelInput();
    pWindow->CmWexalSimulatedScans();
    std::snprintf(initial, sizeof initial, "%f", 0.5f * pAppEqSimTool->iEqIndexRms);
    EXPECT_EQ(TScript::Records("input").at(0).sDetail, initial);
}
