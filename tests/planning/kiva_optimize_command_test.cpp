// Optimize (Ctrl+O) at the parameter dialog's defaults with the window drawing the solver's progress and the
// optimiser's live plot: the plan it finds is the plan of the same computation without a window, to the bit,
// and the plan this program has always found from the same random start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "display/commands/computation_display.h"
#include "fitting/fit_state.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/random.h"
#include "numerics/services/services.h"
#include "planning/approach_to_eq_sim.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_result_plot.h"
#include "planning/kiva_run.h"
#include "planning/kiva_settings.h"
#include "planning/speed_step_optimizer.h"
#include "tests/app/app_fixture.h"

namespace {

struct TPlan {
    std::vector<float> params;
    float hours = 0.f;
    bool operator==(const TPlan&) const = default;
};

// The bits of a value, so that a failure shows what changed.
std::string Bits(float v) {
    unsigned u = 0;
    std::memcpy(&u, &v, sizeof u);
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08x)", double(v), u);
    return text;
}

std::string Describe(const TPlan& plan) {
    std::string text = "hours " + Bits(plan.hours) + ", params";
    for (float p : plan.params) text += " " + Bits(p);
    return text;
}

unsigned FixedSeed() {
    return 20261214u;
}

class KivaOptimizeTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;
        SetupProgramPaths();
        ResetKivaSettings();
        ResetFitState();
        bAlgorithmAnnealing = false;
        previousSeed = SetTimeSeedSource(&FixedSeed);
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        InstallUserInterfaceServices();
        InstallComputationDisplay(); // the solver's progress lines and the live plot go onto the window
        SetKeyPollHook(nullptr);
        bAbort = false;
        // the parameter dialog's defaults, as a user who opens it and presses OK leaves them
        TScript::AnswerDialog(iUserInterfaceMode != 0 ? 942 : 926, {}, kIdOk);
        pWindow->CmKivaParameters();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        pWindow.reset();
        SetKeyPollHook(nullptr);
        SetTimeSeedSource(previousSeed);
        FreeKivaPlots();
        ResetKivaSettings();
        ResetFitState();
        bAbort = false;
        TProgramFolderTest::TearDown();
    }

    static TPlan BestPlan() {
        TPlan plan;
        plan.params.assign(pfBestStepParams + 1, pfBestStepParams + fSimAppEqParams[kKivaStepParamCount].n + 1);
        plan.hours = fBestTimeToEq;
        return plan;
    }

    // The computation of Optimize without a window: the constant-speed reference sets the span of the trial
    // plans, then the repeated search from all ones.
    static TPlan OptimiseWithoutWindow() {
        fMaxSimTimeHours = EstimateKivaSimulationHours();
        SetKivaPlanningSpecies(fMaxSimTimeHours * 3600.f);
        EXPECT_EQ(SimulateConstantSpeedReference(nullptr, nullptr, szKivaResultsPath.c_str()),
                  TReferenceRun::kDone);
        fSimAppEqParams[kKivaMaxSimTime].f = pAppEqSimConstSpeed->fTimeToEqRms;
        const int n = fSimAppEqParams[kKivaStepParamCount].n;
        AllocateBestStepParams(n);
        float* keep = vector(1, n);
        for (int i = 1; i <= n; ++i) keep[i] = pfBestStepParams[i] = 1.f;
        const float best = static_cast<float>(SpeedStepObjective(keep, nullptr));
        RepeatSpeedStepSearch(nullptr, keep, n, best, false);
        free_vector(keep, 1, n);
        return BestPlan();
    }

    std::unique_ptr<TXLAWindow> pWindow;
    TimeSeedSource previousSeed = nullptr;
};

TEST_F(KivaOptimizeTest, TheCommandFindsThePlanOfTheComputationAlone) {
    ResetCombinedGenerators();
    pWindow->CmOptimizeSpeedProfile();
    ASSERT_TRUE(bKivaResultValid);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    const TPlan command = BestPlan();
    // the window showed the solver's progress and the optimiser's live plot and progress lines
    EXPECT_FALSE(TScript::Records("played-text").empty());
    bool solverLine = false, optimiserLine = false;
    for (const TScriptRecord& r : TScript::Records("text")) {
        solverLine = solverLine || r.sText.rfind("#it = ", 0) == 0;
        optimiserLine = optimiserLine || (r.x == 50 && r.y == 10);
    }
    EXPECT_TRUE(solverLine);
    EXPECT_TRUE(optimiserLine);

    ResetCombinedGenerators();
    const TPlan alone = OptimiseWithoutWindow();
    EXPECT_EQ(command, alone) << "command: " << Describe(command) << "\nalone:   " << Describe(alone);

    // the plan of this start as the program has found it before (nine digits give every float back exactly)
    const TPlan before{{0.701924682f, -0.247259378f, 1.68090355f, 1.22951543f, 0.189492255f}, 15.f};
    EXPECT_EQ(command, before) << Describe(command);
}

} // namespace
