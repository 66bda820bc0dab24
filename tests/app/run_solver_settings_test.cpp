// What the solver settings of the Run menu's family do to a Run, through the commands as the user gives
// them: the hidden solver switch (223) lets the simulation go on after the last scan to sedimentation
// equilibrium, whose profile becomes the fit of the last scan (for the discrete species, which record nothing
// after it, the stepping goes on); the "maximum relativ change" of the simplex settings (224) is where that
// run stops; and a Run shows its simulation (read-outs, live curves, repaints) while a Fit does not.
//
// The data: three scans of zeros at 12 000 rpm and 20 C (1200, 2400 and 3600 s) from 6.9 to 7.2 cm, a
// short column that reaches equilibrium in a few hours of simulated time.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/txla_app.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "display/commands/computation_display.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/scan_recording.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "lamm/lamm_services.h"
#include "lamm/lamm_settings.h"
#include "lamm/solver_state.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/polling.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScans = 3, kPoints = 121;
constexpr double kMeniscus = 6.9, kBottom = 7.2, kRpm = 12000;
constexpr double kS = 4.0, kD = 7.2219e-7; // S and cm^2/s of the species

// Sedimentation equilibrium of one ideal species loaded at 1: c(r) = A exp(sigma (r^2 - m^2) / 2),
// sigma = s omega^2 / D, A from the amount of the uniform loading, sigma (b^2 - m^2)/2 / (exp(...) - 1).
double EquilibriumProfile(double r) {
    const double w = kRpm * 2 * M_PI / 60;
    const double sigma = kS * 1e-13 * w * w / kD;
    const double span = sigma * (kBottom * kBottom - kMeniscus * kMeniscus) / 2;
    return span / std::expm1(span) * std::exp(sigma * (r * r - kMeniscus * kMeniscus) / 2);
}

// Counts what the program's display hooks are handed while they draw it.
int nCurves = 0, nOverlays = 0, nRepaints = 0;
LammServices gInstalledLamm;
RecordingHooks gInstalledRecording;
DiscreteEvaluationHooks gInstalledEvaluation;

class RunSolverSettingsTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "Run of the analysis";
        InstallUserInterfaceServices();
        SetupProgramPaths();
        WriteText("tolvexparams.ini", "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
        InstallComputationDisplay();
        CountDisplayCalls();
        ResetLammSolverSettings();
        ResetLammSolverState();
        ResetModelFlagState();
        ResetModelSettings();
        ResetFitState();
        ResetRunState();
        AllocParameterStore();
        bSolveAmplitudes = 0; // the Runs simulate the loadings they are given
        bFitBaseline = 0;     // ... and solve no baseline, as a fresh program
        bCheckTimeStamps = false;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
        bWizardMessages = false; // after the preferences the window read
        const std::string folder = PathOf("zeros/");
        fs::create_directories(folder);
        std::vector<std::string> names;
        const double w = kRpm * 2 * M_PI / 60;
        for (int i = 1; i <= kScans; ++i) {
            char name[16], line[200];
            std::snprintf(name, sizeof name, "%05d.RA1", i);
            std::ofstream out(folder + name, std::ios::binary);
            const double t = 1200.0 * i;
            std::snprintf(line, sizeof line, "zeros\nR 1 20.0 %.0f %.0f %.4e 280 1\n", kRpm, t, w * w * t);
            out << line;
            for (int k = 1; k <= kPoints; ++k) {
                std::snprintf(line, sizeof line, "%.4f 0.00000 0.001\n", kMeniscus + 0.0025 * (k - 1));
                out << line;
            }
            names.push_back(name);
        }
        TScript::AnswerBox("CHECK TIME STAMP", "no time stamp information available", kIdNo);
        LoadAllData(pWindow.get(), ScanSelection{folder, names});
        ASSERT_EQ(nScans, kScans) << TScript::TranscriptText();
        Writable(fMeniscus) = float(kMeniscus);
        Writable(fBottom) = float(kBottom);
        fFitLeftLim = float(kMeniscus);
        fFitRightLim = float(kBottom);
        ClampLeftFitLimit();
        ClampRightFitLimit();
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        bSaveBestParameters = 0;
        TScript::ClearTranscript();
    }
    void TearDown() override {
        if (pWindow) {
            FreeScanSet();
            FreeFileList();
            FreeSimulationArrays();
            Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0;
            SetLammServices(LammServices{});
            RecordingServices = RecordingHooks{};
            DiscreteEvaluationServices = DiscreteEvaluationHooks{};
            pWindow.reset();
        }
        ResetLammSolverState();
        ResetModelFlagState();
        ResetFitState();
        ResetRunState();
        AllocParameterStore();
        TProgramFolderTest::TearDown();
    }

  public:
    // The installed hooks, each wrapped by a counter that hands the call on.
    static void CountDisplayCalls() {
        nCurves = nOverlays = nRepaints = 0;
        gInstalledLamm = GetLammServices();
        LammServices lamm = gInstalledLamm;
        lamm.pfnDrawCurve = [](TXLAWindow* w, CWINPlot* p, const float* x, const float* y, int n, unsigned long c,
                               int style, int size) {
            ++nCurves;
            gInstalledLamm.pfnDrawCurve(w, p, x, y, n, c, style, size);
        };
        SetLammServices(lamm);
        gInstalledRecording = RecordingServices;
        RecordingServices.pfnScanFitOverlay = [](int scan, int species) {
            ++nOverlays;
            gInstalledRecording.pfnScanFitOverlay(scan, species);
        };
        gInstalledEvaluation = DiscreteEvaluationServices;
        DiscreteEvaluationServices.pfnRepaint = [](TXLAWindow* w) {
            ++nRepaints;
            gInstalledEvaluation.pfnRepaint(w);
        };
    }

    // Monomer-dimer with a vanishing association constant (log10 Ka = -10): one ideal species of 4 S and
    // 7.2219e-7 cm^2/s loaded at 1, solved by a global-state solver on the fixed grid, or on the moving grid.
    void ChooseIdealMonomer() { ChooseIdealMonomerOn(false); }
    void ChooseIdealMonomerOn(bool bMovingGrid) {
        pWindow->SendCommand(CM_MONOMER_DIMER_MODEL);
        ASSERT_EQ(bModelMonomerDimer, 1);
        bMovingHatAlgorithm = bMovingGrid;
        bClaverieAlgorithm = !bMovingGrid;
        bAutoFEAlgorithm = 0;
        bSpeciesByMolarMass = 0;
        Writable(pfMorD)[1] = float(kD * 1e7);
        Writable(pfMorD)[3] = -10;
        Writable(pfS)[1] = float(kS);
        Writable(pfS)[2] = 6;
        Writable(pfConcentration)[3] = 1;
        for (int k = 1; k <= kSpeciesCount; ++k)
            Writable(pnFitMorD)[k] = Writable(pnFitS)[k] = Writable(pnFitConcentration)[k] = 0;
        // the profile itself, without a baseline or noise solved from the scans
        Writable(bFloatBaseline) = bFitBaseline = 0;
        bFitTINoise = bFitRINoise = 0;
        PackParameterVector();
    }

    // The same species as one discrete species, solved by CLammIdeal.
    void ChooseDiscreteSpecies() {
        bModelDiscreteSpecies = 1;
        bSpeciesByMolarMass = 0;
        for (int k = 1; k <= kSpeciesCount; ++k) {
            pnSpeciesIncluded[k] = k == 1;
            Writable(pnFitMorD)[k] = Writable(pnFitS)[k] = Writable(pnFitConcentration)[k] = 0;
        }
        Writable(pfS)[1] = float(kS);
        Writable(pfMorD)[1] = float(kD * 1e7);
        Writable(pfConcentration)[1] = 1;
        PackParameterVector();
    }

    // Largest difference between the fit of the last scan and the equilibrium profile, relative to the
    // profile's largest value (at the bottom).
    static double LastScanFromEquilibrium() {
        const int last = pnScanOrder[nScans];
        double worst = 0;
        for (int k = 1; k <= pnScanPoints[last]; ++k)
            worst = std::max(worst, std::fabs(ppfFit[last][k] - EquilibriumProfile(ppfRadius[last][k])));
        return worst / EquilibriumProfile(kBottom);
    }

    // Texts drawn at (10, 90), where the solvers show their step count.
    static std::vector<std::string> StepCountReadouts() {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == 10 && r.y == 90 && r.sText.rfind("#it = ", 0) == 0) texts.push_back(r.sText);
        return texts;
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

// Without the switch the Run ends at the last scan, an hour into the run and far from equilibrium. With it
// (command 223) the simulation goes on until eleven steps of 30 s or more change the profile by less than
// the maximum relative change per second, and the fit of the last scan is the profile where it stopped:
// within 1e-3 of sedimentation equilibrium with the default 1e-6 per second, some 15 % short of it when the
// simplex settings (command 224) ask for 1e-4, within 2e-5 with 1e-7. On the moving grid, whose profile
// changes with every re-laying, the rule never ends the run: a key press does.
TEST_F(RunSolverSettingsTest, HiddenSwitchAndRelativeChangeDecideWhereTheRunEnds) {
    struct Case {
        const char* name;
        bool bMovingGrid;
        bool bToEquilibrium;
        const char* level; // answer to "maximum relativ change < ", or null: the command is not given
        long nKeyAtPoll;   // a key press at this poll of the Run, 0: none
        double dMin, dMax; // bounds of the last scan's distance from equilibrium
    };
    const Case cases[] = {
        {"ends at the last scan", false, false, nullptr, 0, 0.1, 1.0},
        {"runs on to equilibrium", false, true, nullptr, 0, 1e-5, 1e-3},
        {"stops sooner at 1e-4", false, true, "1e-4", 0, 0.05, 0.3},
        {"runs on closer at 1e-7", false, true, "1e-7", 0, 0.0, 2e-5},
        {"a key press ends the run on the moving grid", true, true, nullptr, 200, 0.0, 1.0},
    };
    std::vector<float> firstScan; // the fit of the first scan, the same in every case
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChooseIdealMonomerOn(c.bMovingGrid);
        if (c.level) {
            TScript::AnswerInput(c.level);
            TScript::AnswerInput("0.01");
            ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_SETTINGS));
        }
        if (c.bToEquilibrium != (bHiddenSolverOption != 0)) pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
        if (c.nKeyAtPoll) TScript::PressKeyAfterPolls(c.nKeyAtPoll);
        pWindow->SendCommand(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_EQ(TScript::PendingKeyPresses(), 0);
        EXPECT_EQ(LammSolverState.bTridagFailed + LammSolverState.bDiscretizationFailed, 0);
        const double distance = LastScanFromEquilibrium();
        EXPECT_GE(distance, c.dMin);
        EXPECT_LE(distance, c.dMax);
        if (c.bMovingGrid) continue;
        // the scans before the last are recorded at their times either way
        const int first = pnScanOrder[1];
        const std::vector<float> fit(ppfFit[first] + 1, ppfFit[first] + 1 + pnScanPoints[first]);
        if (firstScan.empty()) firstScan = fit;
        EXPECT_EQ(fit, firstScan);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The same two settings for the discrete species of 1 S, solved by CLammIdeal, which records nothing after
// the last scan: without the switch the stepping ends at the last scan (3600 s); with it the solver steps on
// until the maximum relative change stops it, as its time read-out shows. Near equilibrium the change decays
// as exp(-lambda t) with the slowest mode lambda = pi^2 D / L^2 + (s w^2 r)^2 / 4D (L = 0.3 cm, r = 7 cm),
// 1 / 12 600 s, so a tenfold lower maximum change runs on ln(10) / lambda = 29 000 s longer. The recorded
// scans are the same in every case.
TEST_F(RunSolverSettingsTest, HiddenSwitchAndRelativeChangeDecideWhereTheDiscreteSpeciesSolverStops) {
    constexpr double kSlowS = 1.0;
    struct Case {
        const char* name;
        bool bToEquilibrium;
        const char* level; // answer to "maximum relativ change < ", or null: the command is not given
    };
    const Case cases[] = {
        {"ends at the last scan", false, nullptr},
        {"runs on to 1e-6", true, nullptr},
        {"runs on longer to 1e-7", true, "1e-7"},
    };
    // every step's read-outs, so that the last "t = " is the time where the stepping ended
    LammServices lamm = GetLammServices();
    lamm.pfnReadoutDue = [] { return true; };
    SetLammServices(lamm);
    bClaverieAlgorithm = 1;
    bMovingHatAlgorithm = bAutoFEAlgorithm = 0;
    std::vector<std::vector<float>> firstFits; // the fits of every scan in the first case
    double endTime[std::size(cases)] = {};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        ChooseDiscreteSpecies();
        Writable(pfS)[1] = float(kSlowS); // steps of 52 s: the stop counts steps of 30 s or more
        PackParameterVector();
        if (c.level) {
            TScript::AnswerInput(c.level);
            TScript::AnswerInput("0.01");
            ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_SETTINGS));
        }
        if (c.bToEquilibrium != (bHiddenSolverOption != 0)) pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
        TScript::ClearTranscript();
        pWindow->SendCommand(CM_RUN);
        ASSERT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        double t = -1;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == 10 && r.y == 110) std::sscanf(r.sText.c_str(), "t = %lf", &t);
        ASSERT_GT(t, 0) << TScript::TranscriptText();
        endTime[k] = t;
        std::vector<std::vector<float>> fits;
        for (int sc = 1; sc <= nScans; ++sc)
            fits.emplace_back(ppfFit[sc] + 1, ppfFit[sc] + 1 + pnScanPoints[sc]);
        if (firstFits.empty()) firstFits = fits;
        EXPECT_EQ(fits, firstFits);
    }
    const double w = kRpm * 2 * M_PI / 60, drift = kSlowS * 1e-13 * w * w * 7.0;
    const double lambda = M_PI * M_PI * kD / 0.09 + drift * drift / (4 * kD);
    EXPECT_GE(endTime[0], 3600);
    EXPECT_LT(endTime[0], 3660) << "the step that reached the last scan";
    EXPECT_GT(endTime[1], 3600 + 2 / lambda);
    EXPECT_NEAR(endTime[2] - endTime[1], std::log(10.0) / lambda, 0.15 * std::log(10.0) / lambda);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// With the switch the Run ends on its own whatever steps the scheme takes, and fills no scan with 0. The moving
// frame and fixed steps (here of 10 s) report no change of the profile, which the equilibrium stop reads, so
// they end at the last scan; the 1 S species with a maximum relative change of
// 1e-4 per second, which meets that stop before its first scan at 1200 s, gives every scan the profile where
// it stopped: the same as the scans without the switch within the little that a 1 S species sediments in an
// hour (0.005 of the loading). A key at poll 20 000 would end a Run that does not end by itself.
TEST_F(RunSolverSettingsTest, WithTheHiddenSwitchEveryDiscreteSpeciesRunEndsOnItsOwn) {
    struct Case {
        const char* name;
        bool bMovingFrame, bFixedSteps;
        double dS;
        const char* level; // answer to "maximum relativ change < ", or null: the command is not given
    };
    const Case cases[] = {
        {"moving frame", true, false, kS, nullptr},
        {"fixed steps of 10 s", false, true, kS, nullptr},
        {"1 S at 1e-4", false, false, 1.0, "1e-4"},
    };
    LammServices lamm = GetLammServices();
    lamm.pfnReadoutDue = [] { return true; };
    SetLammServices(lamm);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bAutoFEAlgorithm = 0;
        bMovingHatAlgorithm = c.bMovingFrame;
        bClaverieAlgorithm = !c.bMovingFrame;
        bFixedTimeStep = c.bFixedSteps;
        const double maxDc = dMaxDcOverC;
        if (c.bFixedSteps) dMaxDcOverC = 10; // read as seconds
        ChooseDiscreteSpecies();
        Writable(pfS)[1] = float(c.dS);
        PackParameterVector();
        if (c.level) {
            TScript::AnswerInput(c.level);
            TScript::AnswerInput("0.01");
            ASSERT_TRUE(pWindow->Find(CM_SIMPLEX_SETTINGS));
        }
        // the scans without the switch
        if (bHiddenSolverOption) pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
        pWindow->SendCommand(CM_RUN);
        std::vector<std::vector<float>> without;
        for (int sc = 1; sc <= nScans; ++sc)
            without.emplace_back(ppfFit[sc] + 1, ppfFit[sc] + 1 + pnScanPoints[sc]);
        pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
        TScript::ClearTranscript();
        TScript::PressKeyAfterPolls(20000);
        pWindow->SendCommand(CM_RUN);
        EXPECT_EQ(TScript::PendingKeyPresses(), 1) << "the Run ended on its own";
        while (TScript::PendingKeyPresses() > 0) // the safety key is not left for the next Run
            PollKeyPress();
        double t = -1;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == 10 && r.y == 110) std::sscanf(r.sText.c_str(), "t = %lf", &t);
        EXPECT_GT(t, 0);
        EXPECT_LT(t, 3660) << "no step after the last scan";
        for (int sc = 1; sc <= nScans; ++sc) {
            float worst = 0, largest = 0;
            for (int k = 1; k <= pnScanPoints[sc]; ++k) {
                worst = std::max(worst, std::fabs(ppfFit[sc][k] - without[size_t(sc - 1)][size_t(k - 1)]));
                largest = std::max(largest, ppfFit[sc][k]);
            }
            EXPECT_GT(largest, 0.9f) << "scan " << sc;
            EXPECT_LT(worst, c.level ? 0.005f : 1e-6f) << "scan " << sc;
        }
        dMaxDcOverC = maxDc;
        bFixedTimeStep = 0;
        pWindow->SendCommand(CM_TOGGLE_HIDDEN_SOLVER_FLAG);
        LammSolverState.dMaxRelativeChange = 1e-6;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Run shows its simulation and Fit does not: the step read-outs (at the first step of each solve and then
// once per update interval, here a clock that stands still), the live curve of each recorded scan and the
// repaints of the evaluation; afterwards the display switch is as before. Both solver families.
TEST_F(RunSolverSettingsTest, RunShowsItsSimulationAndFitDoesNot) {
    struct Case {
        const char* name;
        void (RunSolverSettingsTest::*choose)();
        int* pLiveCurves; // the hook that draws the live curve of this family
    };
    const Case cases[] = {
        {"CLammIdeal", &RunSolverSettingsTest::ChooseDiscreteSpecies, &nCurves},
        {"global-state solver", &RunSolverSettingsTest::ChooseIdealMonomer, &nOverlays},
    };
    bAlgorithmMarquardt = 1;
    bAlgorithmSimplex = bAlgorithmAnnealing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetModelFlagState();
        (this->*c.choose)();
        ASSERT_FALSE(HasFatalFailure());
        TScript::ClearTranscript();
        nCurves = nOverlays = nRepaints = 0;
        pWindow->SendCommand(CM_RUN);
        // the first step, then none within the display's interval but the step that ends the solve
        const std::vector<std::string> readouts = StepCountReadouts();
        ASSERT_FALSE(readouts.empty()) << TScript::TranscriptText();
        EXPECT_EQ(readouts.front(), "#it = 1   ");
        EXPECT_LE(readouts.size(), 2u) << TScript::TranscriptText();
        EXPECT_EQ(*c.pLiveCurves, kScans);
        EXPECT_GE(nRepaints, 1);
        EXPECT_EQ(bShowSimulationProgress, 0) << "put back after the Run";

        // the Run's fits become the data; a Fit of s from 4.2 S: no evaluation shows anything
        for (int sc = 1; sc <= nScans; ++sc)
            std::copy(ppfFit[sc] + 1, ppfFit[sc] + 1 + pnScanPoints[sc], ppfSignal[sc] + 1);
        Writable(pfS)[1] = 4.2f;
        Writable(pnFitS)[1] = 1;
        PackParameterVector();
        TScript::ClearTranscript();
        nCurves = nOverlays = nRepaints = 0;
        pWindow->SendCommand(CM_FIT);
        EXPECT_TRUE(StepCountReadouts().empty());
        EXPECT_EQ(nCurves + nOverlays + nRepaints, 0);
        EXPECT_NEAR(pfFitVector[5], kS, 0.01 * kS) << "the Fit itself ran"; // s of species 1
        Writable(pnFitS)[1] = 0;
        PackParameterVector();
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
