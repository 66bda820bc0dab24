// A user's detour through another model, on the main window: scans of one species simulated by CLammIdeal
// with noise are loaded, the discrete species are typed into the Parameters dialog and fitted, c(s) is chosen
// from the Model menu, run and fitted, and the user comes back to "Non-Interacting Discrete Species". The
// dialog then shows the discrete species as the user left them, at the precision of the discrete model, a Run
// uses them, and a Fit takes the same evaluations to the same result as in a session without the detour.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "numerics/random.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

// 4.5 S and D 6.155e-7 cm^2/s: 66 kDa at vbar 0.73 in water at 20 C; loading 1.0, noise 0.003.
constexpr double kS = 4.5, kD = 6.1550e-7, kNoise = 0.003;
constexpr int kDiscreteByMass = 306, kCofSDialog = 320, kSizeShapeDialog = 596;

class ModelDetourTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        fRadialResolution = 0.004f;
        bSpeciesByMolarMass = 1;
        pWindow->CheckMenuItem(CM_FIT_M_AND_S, true);
        // A folder of each test's own: nothing a test saves beside the scans is offered to the next.
        const std::string scans = ScanFolder().string() + "/";
        const std::vector<std::string> names = WriteSyntheticScans(scans, {16, 300, 0.004, kS, kD, kNoise, 5});
        LoadScanFiles(scans, names);
        if (HasFatalFailure()) return;
        Writable(fMeniscus) = 6.0f;
        Writable(fBottom) = 7.2f;
        Writable(bFitMeniscus) = Writable(bFitBottom) = 0;
        bSaveBestParameters = 0;
        bWizardMessages = false;
        previousSeed = SetTimeSeedSource([] { return 11u; });
        ResetCombinedGenerators();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        if (pWindow) {
            ResetDistributionData();
            FreeSimulationArrays();
            SetTimeSeedSource(previousSeed);
            ResetCombinedGenerators();
        }
        TSyntheticFitTest::TearDown();
        std::error_code ignored;
        fs::remove_all(ScanFolder(), ignored);
    }
    static fs::path ScanFolder() {
        return fs::temp_directory_path() / ("tolvex_model_detour_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    // The controls of the last dialog shown (id -> text or check state).
    static std::map<int, std::string> LastDialog() {
        const std::vector<TScriptRecord> dialogs = TScript::Records("dialog");
        return dialogs.empty() ? std::map<int, std::string>() : DialogControls(dialogs.back());
    }

    // Species 1 typed into the discrete-species dialog: c 0.8, M 50 kDa and s 4.0 S, all floated; the other
    // species excluded.
    static std::map<int, std::string> TypedSpecies() {
        return {{401, "1"}, {402, "1"}, {403, "1"}, {404, "1"}, {405, "0.8"}, {406, "50000"},
                {407, "4.0"}, {408, "0"}, {415, "0"}, {422, "0"}, {431, "0"}, {455, "0"},
                {432, "0"}, {434, "0"}, {436, "0"}, {435, "6.0"}, {437, "7.2"}};
    }

    struct FitOutcome {
        int nEvaluations, nRuns;
        float fS, fM, fC, fRmsd;
    };
    FitOutcome FitNow() {
        ResetCombinedGenerators(); // the start simplex is drawn from the same seed
        EXPECT_TRUE(pWindow->Find(CM_FIT));
        return {nFitSim, nFitRun, pfS[1], pfMorD[1], pfConcentration[1], float(ScanSetRmsd())};
    }

    TimeSeedSource previousSeed = nullptr;
};

} // namespace

// c(s) in between: the Parameters dialog of the discrete model shows the species the user left, at the
// discrete model's own precision, and a Run after OK computes with them.
TEST_F(ModelDetourTest, TheDiscreteDialogShowsTheSpeciesLeftBeforeTheDetour) {
    TScript::AnswerDialog(kDiscreteByMass, TypedSpecies(), kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    const FitOutcome fitted = FitNow();
    EXPECT_NEAR(fitted.fS, kS, 0.01 * kS);

    ASSERT_TRUE(pWindow->Find(CM_CONTINUOUS_CS));
    TScript::AnswerDialog(kCofSDialog, {{406, "0.5"}, {407, "10"}, {405, "50"}}, kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    ASSERT_TRUE(pWindow->Find(CM_RUN));
    TScript::AnswerBox("", "no parameter is floated", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_FIT));
    ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));

    TScript::ClearTranscript();
    TScript::AnswerDialog(kDiscreteByMass, {}, kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    std::map<int, std::string> shown = LastDialog();
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", double(fitted.fC));
    EXPECT_EQ(shown[405], text);
    std::snprintf(text, sizeof text, "%.0f", double(fitted.fM));
    EXPECT_EQ(shown[406], text);
    std::snprintf(text, sizeof text, "%.5f", double(fitted.fS));
    EXPECT_EQ(shown[407], text);
    EXPECT_EQ(shown[401], "1");

    ASSERT_TRUE(pWindow->Find(CM_RUN));
    EXPECT_NEAR(pfConcentration[1], fitted.fC, 1e-5);
    EXPECT_NEAR(ScanSetRmsd(), fitted.fRmsd, 0.02 * fitted.fRmsd);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The same Fit from the same start takes the same evaluations to the same result whether or not a c(s) Run
// and Fit (f/f0 floated) lie between typing the species and the Fit; coming back, the user only switches the
// model and fits.
TEST_F(ModelDetourTest, AFitAfterTheDetourTakesTheEvaluationsOfAFreshOne) {
    TScript::AnswerDialog(kDiscreteByMass, TypedSpecies(), kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    const FitOutcome fresh = FitNow();
    EXPECT_NEAR(fresh.fS, kS, 0.01 * kS);

    // Coming back the user fits the species as left, or types them again first.
    for (const bool bTypedAgain : {false, true}) {
        SCOPED_TRACE(bTypedAgain ? "typed again" : "as left");
        TScript::AnswerDialog(kDiscreteByMass, TypedSpecies(), kIdOk); // back to the start
        ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
        ASSERT_TRUE(pWindow->Find(CM_CONTINUOUS_CS));
        TScript::AnswerDialog(kCofSDialog, {{406, "0.5"}, {407, "10"}, {405, "50"}, {416, "1"}}, kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
        ASSERT_TRUE(pWindow->Find(CM_RUN));
        ASSERT_TRUE(pWindow->Find(CM_FIT));
        ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));
        if (bTypedAgain) {
            TScript::AnswerDialog(kDiscreteByMass, TypedSpecies(), kIdOk);
            ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
        }
        const FitOutcome detour = FitNow();

        EXPECT_EQ(detour.nEvaluations, fresh.nEvaluations);
        EXPECT_EQ(detour.nRuns, fresh.nRuns);
        EXPECT_FLOAT_EQ(detour.fS, fresh.fS);
        EXPECT_FLOAT_EQ(detour.fM, fresh.fM);
        EXPECT_FLOAT_EQ(detour.fC, fresh.fC);
        EXPECT_FLOAT_EQ(detour.fRmsd, fresh.fRmsd);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// c(s,ff0) chosen from the Model menu while the species are given by D: the switch to M converts the species,
// not the c(M) settings that hold their slots, so vbar stays 0.73 and the size-and-shape distribution fits the
// scans of one 66 kDa species to their noise (with vbar turned into a molar mass no f/f0 of the grid gives
// their boundary). Back in the discrete model the species come back by M.
TEST_F(ModelDetourTest, SizeAndShapeWithSpeciesGivenByDKeepsVbar) {
    TScript::AnswerDialog(kDiscreteByMass, TypedSpecies(), kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    ASSERT_TRUE(pWindow->Find(CM_FIT_M_AND_S)); // species by D
    ASSERT_EQ(bSpeciesByMolarMass, 0);
    const float fD = pfMorD[1];

    ASSERT_TRUE(pWindow->Find(CM_CS_FF0));
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    // A small grid around the species (f/f0 1.30): s 4-5 S in 3 values, f/f0 1.1-1.5 in 5.
    TScript::AnswerDialog(kSizeShapeDialog, {{405, "3"}, {406, "4"}, {407, "5"}, {412, "1.1"}, {414, "1.5"}, {428, "5"}},
                          kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
    ASSERT_TRUE(pWindow->Find(CM_RUN));
    EXPECT_FLOAT_EQ(fVbar, 0.73f);
    EXPECT_LT(ScanSetRmsd(), 1.5 * kNoise);

    // The discrete species come back given by D, as the user left them.
    ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));
    EXPECT_EQ(bSpeciesByMolarMass, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_FIT_M_AND_S));
    EXPECT_FLOAT_EQ(pfMorD[1], fD);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
