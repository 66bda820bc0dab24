// The continuous-distribution, ls-g*(s), light-scattering, equilibrium and boundary-analysis model commands:
// choosing a model again, the refusals by data kind, the limits and seeds, the regularization switches and
// the times from w^2t.
#include <cmath>
#include <functional>
#include <map>

#include "app/model_memory.h"
#include "distributions/commands/boundary_analysis_plot.h"
#include "data/scan_set.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/boundary_analyses.h"
#include "distributions/simulation_arrays.h"
#include "fitting/continuous_model_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/hydro/physical_constants.h"
#include "model_commands_fixture.h"
#include "numerics/hydro/solvent.h"
#include "tests/support/store_access.h"

namespace {

// Holds the state that a refused or repeated choice must leave alone: the fit vector with its
// flags, the model flags by name and the menu check marks. The defaulted comparison is exact, so a
// float that moves by its last bit already counts as a change.
struct TSnapshot {
    std::vector<float> slots;
    std::vector<int> flags;
    std::map<std::string, int> modelFlags;
    std::vector<bool> checks;
    bool operator==(const TSnapshot&) const = default;
};

} // namespace

// The commands work on global state, so the fixture resets it before and after a test. The base
// class acts first in both directions and ResetHere then has the last word, which is why the
// values below hold when a test body starts.
class ContinuousModelTest : public TModelCommandsTest {
  protected:
    void SetUp() override {
        TModelCommandsTest::SetUp();
        ResetHere();
    }
    void TearDown() override {
        TModelCommandsTest::TearDown();
        ResetHere();
    }
    // Static and free of the window, so it sets variables but no menu marks. Tests that loop over
    // cases call it again after ResetAll, and anything a case needs to differ must be assigned
    // after this call or it is overwritten.
    static void ResetHere() {
        ResetContinuousModelState();
        dSFromMCoefficient = 0.0159; // the law s(M) that command 278 sets
        dSFromMExponent = 0.47;
        bAutoLoadRunning = bLsgTakeDefaults = 0;
        FreeAreaFractionArrays();
        bInterferenceData = 0;
        // Maximum entropy is the start that tests rely on when they count notices: entering the
        // continuous family from here shows no box, while entering it under Tikhonov does.
        bMaxEntRegularization = true;
        bTikhonovRegularization = bShowBothRegularizations = false;
        // Too fine for the c(s,ff0) commands, which refuse at 0.001. Tests that want those models
        // raise it to 0.003 first.
        fRadialResolution = 0.001f;
        bTimesFromW2t = 1; // no recorded times to switch
        Writable(fBufferViscosity) = 1.0f; // water (the Stokes-radii test asks for another)
    }
    // Runs the command to its end inside this call, so answers to its boxes and questions must be
    // queued before it.
    void Run(int nCommand) { pWindow->Find(nCommand); }
    // The fit vector counts from 1, so element 0 of the copies is slot 1. Two snapshots are
    // comparable because both walk the same slots, flags and menu items in the same order.
    TSnapshot Snapshot() const {
        TSnapshot s;
        for (int k = 1; k <= kFitVectorSlots; ++k) {
            s.slots.push_back(pfFitVector[k]);
            s.flags.push_back(pnFitVectorFlags[k]);
        }
        for (const TModelFlag& flag : kModelFlags)
            s.modelFlags[flag.pszName] = *flag.pFlag;
        // Stored by hand under its own name, so that the plain c(s) flag is compared whatever the
        // table of model flags holds.
        s.modelFlags["bModelCofS"] = bModelCofS;
        for (int nItem : kModelMenuItems)
            s.checks.push_back(pWindow->IsMenuItemChecked(nItem));
        return s;
    }
    // Sets the variables and the menu marks directly instead of running a command, so no box
    // appears and the transcript stays as it was. The two flags exclude each other and have to
    // change together.
    void UseTikhonov() {
        bTikhonovRegularization = true;
        bMaxEntRegularization = false;
        pWindow->CheckMenuItem(CM_REGULARIZATION_SECOND_DERIVATIVE, true);
        pWindow->CheckMenuItem(CM_REGULARIZATION_MAX_ENT, false);
    }
};

// Choosing the current model again: no reset, no box, the parameters and check marks as they were.
TEST_F(ContinuousModelTest, ChoosingTheCurrentModelAgainChangesNothing) {
    // pData is the data-kind flag a model demands, or null when it needs none. The answers are
    // functions, not values, because they must run after the resets: the 0.003 for c(s,ff0) would
    // otherwise be put back to 0.001.
    const struct {
        int nCommand;
        char* pData;
        std::function<void()> answers;
    } kCases[] = {
        {CM_CONTINUOUS_CM, nullptr, {}},
        {CM_CONTINUOUS_CS, nullptr, {}},
        {CM_CM_INVARIANT_D, nullptr, {}},
        {CM_CM_POWER_LAW, nullptr, [] { TScript::AnswerInput("0.02"); TScript::AnswerInput("0.5"); }},
        {CM_CM_PRIOR_VBAR, nullptr, [] { TScript::AnswerInput("1"); TScript::AnswerInput("0.02"); TScript::AnswerInput("8"); }},
        {CM_FM_SCALING_LAW, nullptr, [] { TScript::AnswerBox("C(M) POWERLAW", "", kIdNo); }},
        {CM_NONIDEAL_CS, nullptr, {}},
        {CM_CS_WITH_MS_TABLE, nullptr, {}},
        {CM_CS_ONE_DISCRETE, nullptr, {}},
        {CM_CS_CONFORMATIONAL_CHANGE, nullptr, {}},
        {CM_CS_BIMODAL_FF0, nullptr, {}},
        {CM_CS_BIMODAL_FF0_ONE_DISCRETE, nullptr, {}},
        {CM_CS_FIXED_FF0_FLOATING_VBAR, nullptr, {}},
        {CM_CS_SCALING_LAW, nullptr, {}},
        {CM_CS_WORMLIKE_CHAIN, nullptr, {}},
        {CM_CS_INVARIANT_D, nullptr, {}},
        {CM_CS_LINEAR_RODS, nullptr, {}},
        {CM_CS_FF0, nullptr, [] { fRadialResolution = 0.003f; }},
        {CM_CS_FF0_ONE_DISCRETE, nullptr, [] { fRadialResolution = 0.003f; }},
        {CM_ZONE_CENTRIFUGATION_CS, nullptr, {}},
        {CM_ELECTROPHORESIS_CV, &bTwoNumberHeader, {}},
        {CM_LS_GS, nullptr, {}},
        {CM_LS_GS_ONE_DISCRETE, nullptr, {}},
        {CM_HYBRID_CS_LS_GS, nullptr, {}},
        {CM_ZONE_CENTRIFUGATION_LS_GS, nullptr, {}},
        {CM_ELECTROPHORESIS_LS_GV, nullptr, {}},
        {CM_CUMULANTS, &bDlsData, {}},
        {CM_DLS_I_RH, &bDlsData, {}},
        {CM_DLS_I_D, &bDlsData, {}},
        {CM_DLS_I_RH_TIME_COURSE, &bDlsData, {}},
        {CM_EQUILIBRIUM_SPECIES_MODEL, &bEquilibriumData, {}},
        {CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL, &bEquilibriumData, {}},
        {CM_EXTRAPOLATE_AREA_FRACTIONS, nullptr, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nCommand);
        // Each case starts from the full reset, since a model left selected by the case before
        // could turn a first choice into a switch or a repeat.
        ResetAll();
        ResetHere();
        ResetModelCommandSwitches();
        pWindow->AssignMenu(MENU_1);
        if (c.pData) *c.pData = 1;
        if (c.answers) c.answers();
        // With this empty handler, boxes without a queued answer do not fail the test during the
        // first choice. The handler is removed and the transcript cleared before the second
        // choice, so the records checked below belong to that one alone.
        TScript::SetFailureHandler([](const std::string&) {}); // the first choice may show its notices
        Run(c.nCommand);
        TScript::SetFailureHandler(nullptr);
        TScript::ClearTranscript();
        const TSnapshot before = Snapshot();
        // Serves as a tracer: the layout puts the bottom of the data panel at 350, and that number
        // survives only if the second choice leaves the layout alone. It is set after the
        // snapshot, which does not record it.
        SetThreePanelLayout(); // a reset of the distribution would restore the two panels
        // No answers are queued for this run, so a box or a question raised by it would appear in
        // the transcript.
        Run(c.nCommand);
        EXPECT_TRUE(Snapshot() == before);
        EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
        EXPECT_TRUE(TScript::Records("input").empty()) << TScript::TranscriptText();
        EXPECT_TRUE(TScript::Records("failure").empty()) << TScript::TranscriptText();
        // 513 and 501 discard the distribution before their already-selected test.
        if (c.nCommand != CM_ELECTROPHORESIS_CV && c.nCommand != CM_ELECTROPHORESIS_LS_GV) {
            EXPECT_EQ(nDataPanelBottom, 350) << "no distribution reset";
        }
        // Clears the data kind again, because a light-scattering flag left at 1 would make most
        // other commands refuse.
        if (c.pData) *c.pData = 0;
    }
}

// Refusals by data kind stop before anything changes.
TEST_F(ContinuousModelTest, RefusalsLeaveTheModelAndItsParameters) {
    // A row lists commands that share one refusal. The flag at pData is set to cData, which is 1
    // where the data kind is forbidden and 0 where a required kind is absent. The resolution is
    // 0.003 except in the two rows that test the resolution itself, so that it cannot be the cause
    // elsewhere.
    const struct {
        std::vector<int> commands;
        char* pData;
        char cData;
        float fRadialResolution;
        const char* pszText;
        const char* pszCaption;
        int nSounds;
    } kCases[] = {
        {{CM_CONTINUOUS_CM, CM_CONTINUOUS_CS, CM_CM_INVARIANT_D, CM_CM_POWER_LAW, CM_CM_PRIOR_VBAR, CM_FM_SCALING_LAW,
          CM_NONIDEAL_CS, CM_CS_WITH_MS_TABLE, CM_CS_ONE_DISCRETE, CM_CS_CONFORMATIONAL_CHANGE, CM_CS_BIMODAL_FF0,
          CM_CS_BIMODAL_FF0_ONE_DISCRETE, CM_CS_FIXED_FF0_FLOATING_VBAR, CM_CS_SCALING_LAW, CM_CS_WORMLIKE_CHAIN,
          CM_CS_INVARIANT_D, CM_CS_LINEAR_RODS, CM_CS_FF0, CM_CS_FF0_ONE_DISCRETE, CM_ZONE_CENTRIFUGATION_CS, CM_LS_GS,
          CM_LS_GS_ONE_DISCRETE, CM_ZONE_CENTRIFUGATION_LS_GS, CM_ELECTROPHORESIS_LS_GV, CM_VAN_HOLDE_WEISCHET,
          CM_EXTRAPOLATE_AREA_FRACTIONS},
         &bDlsData, 1, 0.003f, "this model is not implemented for DLS data", "ERROR", 1},
        {{CM_DISCRETE_STOKES_RADII, CM_CUMULANTS, CM_DLS_I_RH, CM_DLS_I_D, CM_DLS_I_RH_TIME_COURSE}, &bDlsData, 0,
         0.003f, "need DLS data for this analysis", "ERROR", 1},
        {{CM_EQUILIBRIUM_SPECIES_MODEL, CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL}, &bEquilibriumData, 0, 0.003f,
         "please load equilibrium data", "Equilibrium Analysis", 0},
        {{CM_CS_FF0}, &bDlsData, 0, 0.001f,
         "radial pre-averaging of data points is recommended (at 0.003)!)\n(Loading Options->Set Radial "
         "Resolution)\nc(s,ff0) is not selected",
         "ATTENTION", 1},
        {{CM_CS_FF0_ONE_DISCRETE}, &bDlsData, 0, 0.001f,
         "radial pre-averaging of data points is recommended (at 0.003)!)\n(Loading Options->Set Radial "
         "Resolution)\nc(s,ff0) with 1 discrete component is not selected",
         "ATTENTION", 1},
        {{CM_ELECTROPHORESIS_CV}, &bTwoNumberHeader, 0, 0.003f, "need electrophoresis data for this model", "", 0},
    };
    // There is no reset between the commands. A refusal that changed the model would therefore
    // also spoil the commands after it, and the discrete model has to stay selected through the
    // whole table.
    for (const auto& c : kCases)
        for (int nCommand : c.commands) {
            SCOPED_TRACE(nCommand);
            TScript::ClearTranscript();
            *c.pData = c.cData;
            fRadialResolution = c.fRadialResolution;
            // Taken after the data flag and the resolution are set, so the comparison covers the
            // effect of the command alone.
            const TSnapshot before = Snapshot();
            TScript::AnswerBox(c.pszCaption, c.pszText, kIdOk);
            Run(nCommand);
            EXPECT_TRUE(Snapshot() == before);
            EXPECT_EQ(bModelDiscreteSpecies, 1);
            const auto boxes = TScript::Records("box");
            // An assertion that stops the test, because the next lines read the first element.
            ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
            // Scripted answers are also accepted for part of a text, as other tests here use them,
            // so the full wording is compared separately.
            EXPECT_EQ(boxes[0].sText, c.pszText);
            EXPECT_EQ(boxes[0].sOwner, "main");
            // The refusals about light-scattering data and about resolution play the sound once;
            // those for equilibrium and electrophoresis data are silent.
            EXPECT_EQ(SoundsOf("info.wav"), c.nSounds);
            EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
            *c.pData = 0;
        }
    // c(s,ff0) at a radial resolution of 0.002 is accepted.
    fRadialResolution = 0.002f;
    // Together with the refusals at 0.001 this brackets the limit: it lies above 0.001 and no
    // higher than 0.002. The loop has left the data flags at 0, so nothing else stands in the way.
    Run(CM_CS_FF0);
    EXPECT_EQ(bModelCofSff0, 1);
    EXPECT_EQ(bModelContinuous, 1);
}

TEST_F(ContinuousModelTest, CofSLimitsFromANonContinuousModelAndFromCofM) {
    // No scans: 0 to 15 S.
    Run(CM_CONTINUOUS_CS);
    // The limits are kept in two places, the grid variables and slots 1 and 5 of the fit vector,
    // and the two must agree after a choice.
    EXPECT_EQ(fGridMin, 0.0f);
    EXPECT_EQ(fGridMax, 15.0f);
    EXPECT_EQ(pfFitVector[1], 0.0f);
    EXPECT_EQ(pfFitVector[5], 15.0f);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_CONTINUOUS_CS));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_CONTINUOUS_CM));
    // A different variable from bModelContinuous, which does stay at 1 while a continuous model is
    // selected.
    EXPECT_EQ(bContinuousModel, 0) << "held at 1 for the plot set-up only";
    EXPECT_TRUE(TScript::Records("box").empty()) << "no reminder to recalculate";

    // Molar-mass limits and scans at 20 C: converted through D(M) (f/f0 1.2, vbar 0.73, density 1). c(s) is
    // chosen for the first time again (chosen again, it would bring back its own limits).
    ResetModelFlags(pWindow.get());
    ForgetModelValues();
    // This makes the choice below an entry from outside the continuous family, the case in which
    // the limits are converted. With the flag at 1 they would be kept as numbers, as the c(M) part
    // further down shows.
    bModelContinuous = 0;
    LoadScans(2, 5);
    // Scan headers count from 1. The temperature enters the conversion through D(M).
    for (int i = 1; i <= 2; ++i) pScanHeaders[i].fTemperature = 20.0f;
    Writable(fFrictionalRatio) = 1.2f;
    Writable(fVbar) = 0.73f;
    Writable(fBufferDensity) = 1.0f;
    // The product of vbar and density is a variable of its own, so it is set by hand to match the
    // factors: 0.73 times 1.0.
    Writable(fVbarRho) = 0.73f;
    Writable(fBufferViscosity) = 1.0f;
    Writable(fGridMin) = 10000;
    Writable(fGridMax) = 1000000;
    Run(CM_CONTINUOUS_CS);
    // At fixed f/f0 and vbar, s grows with M to the power 2/3. The limits differ by a factor of
    // 100 in M, hence by about 21.54 in s: 1.388 S at 10000 becomes about 29.9 S at 1000000.
    EXPECT_NEAR(fGridMin, 1.388f, 0.001f);
    EXPECT_NEAR(fGridMax, 29.91f, 0.01f);
    EXPECT_EQ(pfFitVector[1], fGridMin);

    // From c(M) the limits of a c(s) chosen for the first time stay as they are.
    Run(CM_CONTINUOUS_CM);
    EXPECT_EQ(bModelContinuous, 1);
    EXPECT_EQ(bModelCofS, 0);
    // Written after c(M) is chosen, so that these exact numbers are what c(s) finds. They then
    // pass through as plain numbers, without the conversion seen above.
    Writable(fGridMin) = 10000;
    Writable(fGridMax) = 1000000;
    // Without this, c(s) would bring back the limits remembered from its earlier choice and the
    // test would say nothing about a first choice.
    ForgetModelValues();
    Run(CM_CONTINUOUS_CS);
    EXPECT_EQ(fGridMin, 10000.0f);
    EXPECT_EQ(fGridMax, 1000000.0f);
    EXPECT_EQ(pfFitVector[5], 1000000.0f);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_TRUE(pWindow->IsInvalid());

    // c(s), then the discrete model: neither the plain c(s) kind nor the continuous flag stays.
    Run(CM_DISCRETE_SPECIES);
    EXPECT_EQ(bModelCofS, 0);
    EXPECT_EQ(bModelContinuous, 0);
}

TEST_F(ContinuousModelTest, CofMGridSizeHoldsUntilTheNextReset) {
    // Three different sizes tell the sources apart: 800 is the configured size, 300 the one in
    // use, and 500 the one c(M) takes for itself.
    nGridSize = 800;
    LammSolverState.nGridSizeInUse = 300;
    Run(CM_CONTINUOUS_CM);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 500);
    EXPECT_EQ(nSavedGridSizeInUse, 300);
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_EQ(bClaverieAlgorithm, 0);
    EXPECT_EQ(pfFitVector[2], 0.95f);
    // The relative viscosity of 1.0 from ResetHere times 0.01002 poise for water.
    EXPECT_FLOAT_EQ(pfFitVector[12], 0.01002f) << "the viscosity in poise";
    EXPECT_EQ(bConstantInitialDistribution, 1);
    ResetModelFlags(pWindow.get());
    // The reset goes back to the configured 800, not to the 300 that c(M) saved.
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 800);
}

TEST_F(ContinuousModelTest, CofMAfterTikhonovCofSSwitchesToMaximumEntropy) {
    Run(CM_CONTINUOUS_CS);
    // Switched after c(s) is chosen, because entering c(s) under Tikhonov would already have shown
    // the notice that the c(M) choice is meant to raise.
    UseTikhonov();
    TScript::AnswerBox("continuous distribution", "Please Note: Switching now to Maximum Entropy Regularization",
                       kIdOk);
    Run(CM_CONTINUOUS_CM);
    EXPECT_TRUE(bMaxEntRegularization);
    EXPECT_FALSE(bTikhonovRegularization);
    EXPECT_EQ(Kinds("box").size(), 1u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ContinuousModelTest, PriorKnowledgeQuestionsCancelled) {
    const double a = dSFromMCoefficient;
    const double v0 = dVbarOfMOffset;
    // The command asks three questions. The first is answered and the second cancelled, so the
    // third is not reached; the 1.1 already typed must be dropped with the rest, since values are
    // stored together or not at all.
    TScript::AnswerInput("1.1");
    TScript::CancelInput();
    TScript::AnswerBox("", "information missing, switching off vbar(M)", kIdOk);
    Run(CM_CM_PRIOR_VBAR);
    EXPECT_EQ(bModelCofMVbarOfM, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_CM_PRIOR_VBAR));
    EXPECT_EQ(dVbarOfMOffset, v0) << "nothing stored";
    EXPECT_EQ(dSFromMCoefficient, a);
    EXPECT_EQ(bModelCofMPriorKnowledge, 0);
    // Cancelling undoes the variant and not the choice of the continuous model underneath it.
    EXPECT_EQ(bModelContinuous, 1) << "c(M) stays selected";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    // The power law cancelled at b: switched off, the law s(M) as it was.
    TScript::AnswerInput("0.02");
    TScript::CancelInput();
    TScript::AnswerBox("", "information missing, switching off s(M)", kIdOk);
    Run(CM_CM_POWER_LAW);
    EXPECT_EQ(bModelCofMPriorKnowledge, 0);
    // The 0.02 was entered for this coefficient before the cancel, yet it keeps the 0.0159 set by
    // ResetHere.
    EXPECT_EQ(dSFromMCoefficient, a);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The c(M) kinds of 277-279 and their marks go off together when c(s) is chosen; choosing the kind again
// selects it again.
TEST_F(ContinuousModelTest, CofMKindsAndTheirMarksGoOffTogetherUnderCofS) {
    // The flag pointer and the command belong together: the flag must rise with its own command
    // and fall when c(s) is chosen. The inputs are in the order in which the command asks for
    // them.
    const struct {
        int nCommand;
        char* pFlag;
        std::vector<const char*> inputs;
        const char* pszBox;
    } kKinds[] = {
        {CM_CM_INVARIANT_D, &bModelCofMInvariantD, {}, "distribution will be c(Mbuoyant)"},
        {CM_CM_POWER_LAW, &bModelCofMPriorKnowledge, {"0.02", "0.5"}, "using power law s(M)"},
        {CM_CM_PRIOR_VBAR, &bModelCofMVbarOfM, {"1", "0.02", "8"}, "using vbar(M) relationship"},
    };
    for (const auto& k : kKinds) {
        // The second pass repeats the choice after c(s) has switched the kind off. The command
        // asks its questions and shows its box anew, so the answers are queued again in each pass.
        for (int pass = 0; pass < 2; ++pass) {
            for (const char* a : k.inputs)
                TScript::AnswerInput(a);
            TScript::AnswerBox("", k.pszBox, kIdOk);
            Run(k.nCommand);
            EXPECT_EQ(*k.pFlag, 1) << k.nCommand << " pass " << pass;
            if (pWindow->HasMenuItem(k.nCommand)) { // 278 is in no menu
                EXPECT_TRUE(pWindow->IsMenuItemChecked(k.nCommand)) << k.nCommand << " pass " << pass;
            }
            Run(CM_CONTINUOUS_CS);
            EXPECT_EQ(bModelCofS, 1);
            EXPECT_EQ(*k.pFlag, 0) << k.nCommand;
            EXPECT_FALSE(pWindow->IsMenuItemChecked(k.nCommand)) << k.nCommand;
        }
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ContinuousModelTest, VariantsSeedTheirSlots) {
    // The meaning of a slot depends on the model: slot 10 is seeded with 200000 for the
    // conformational change, 2 for the bimodal model and 350 for the discrete component. Seeds
    // must therefore be read together with the command of their row.
    const struct {
        int nCommand;
        std::vector<std::pair<int, float>> slots;
        float fMin, fMax;
    } kCases[] = {
        {CM_CS_CONFORMATIONAL_CHANGE, {{10, 200000.f}, {6, 7.f}, {8, 10.f}}, 0, 20},
        {CM_CS_BIMODAL_FF0, {{10, 2.f}, {6, 10.f}, {8, 20.f}}, 0, 20},
        {CM_CS_FF0, {{10, 1.f}, {6, 2.f}, {8, 10.f}}, 2, 20},
        {CM_CS_FF0_ONE_DISCRETE, {{10, 1.f}, {6, 2.f}, {8, 10.f}, {16, 350.f}, {17, 0.34f}}, 0.1f, 20},
        {CM_CS_WORMLIKE_CHAIN, {{11, 36.f}, {10, 23.f}, {6, 9000.f}, {8, 0.4f}}, 2, 20},
        {CM_CS_SCALING_LAW, {{11, 0.003f}, {18, 0.667f}}, 0.5f, 20},
        {CM_CS_LINEAR_RODS, {{11, 10000.f}}, 2, 20},
        {CM_CS_INVARIANT_D, {{11, 5.f}}, 2, 20},
        {CM_CS_ONE_DISCRETE, {{10, 350.f}, {6, 0.34f}}, 0, 20},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nCommand);
        ResetAll();
        ResetHere();
        // Needed by the two c(s,ff0) rows, which would refuse at the 0.001 that ResetHere has just
        // set.
        fRadialResolution = 0.003f;
        Run(c.nCommand);
        EXPECT_EQ(bModelContinuous, 1);
        // These variants leave the plain c(s) flag at 0. The zone and ls-g*(s) models differ, as
        // they set it beside their own flag.
        EXPECT_EQ(bModelCofS, 0);
        EXPECT_EQ(pWindow->IsMenuItemChecked(c.nCommand), c.nCommand != CM_CS_LINEAR_RODS) << "521 is in no menu";
        for (const auto& [nSlot, fValue] : c.slots) EXPECT_FLOAT_EQ(pfFitVector[nSlot], fValue) << nSlot;
        EXPECT_FLOAT_EQ(fGridMin, c.fMin);
        EXPECT_FLOAT_EQ(fGridMax, c.fMax);
        EXPECT_FLOAT_EQ(pfFitVector[1], c.fMin);
        EXPECT_FLOAT_EQ(pfFitVector[5], c.fMax);
        // The seeds survive a packing of the store.
        PackParameterVector();
        // A seed has to be held in the store as well as in the vector, or packing would replace
        // it. Slots 8, 11 and 18 are left out of this second comparison.
        for (const auto& [nSlot, fValue] : c.slots) {
            if (nSlot != 8 && nSlot != 11 && nSlot != 18) {
                EXPECT_FLOAT_EQ(pfFitVector[nSlot], fValue) << nSlot;
            }
        }
    }
    // Reads the state left by the last row of the table, c(s) with one discrete component. Putting
    // another row last would break this check.
    EXPECT_EQ(bModelCofSDiscrete2, 1) << "species given by M";
    // c(s,ff0) with species given by D switches them to M first.
    ResetAll();
    // Set after ResetAll and before the command, so that the change to 1 below can come from the
    // command alone.
    bSpeciesByMolarMass = 0;
    fRadialResolution = 0.003f;
    TScript::SetFailureHandler([](const std::string&) {});
    Run(CM_CS_FF0);
    TScript::SetFailureHandler(nullptr);
    EXPECT_EQ(bSpeciesByMolarMass, 1);
    EXPECT_EQ(fFf0RegularizationWeight, 1.0f);
}

TEST_F(ContinuousModelTest, ElectrophoresisCofVAndZoneCofS) {
    // Marks the data as electrophoresis data, without which the c(v) command refuses. It is
    // cleared again before the zone model is tried.
    bTwoNumberHeader = 1;
    Run(CM_ELECTROPHORESIS_CV);
    EXPECT_EQ(bModelElectrophoresisCofV, 1);
    EXPECT_EQ(bElectrophoresisGeometry, 1);
    EXPECT_FLOAT_EQ(pfFitVector[2], 0.683f);
    // The regularization level is held both here and in slot 2, so a change of one has to reach
    // the other.
    EXPECT_FLOAT_EQ(fRegularizationLevel, 0.683f);
    EXPECT_FLOAT_EQ(pfFitVector[9], 100.f);
    EXPECT_FLOAT_EQ(pfFitVector[1], 1.f);
    EXPECT_FLOAT_EQ(pfFitVector[5], 20.f);
    EXPECT_FLOAT_EQ(pfFitVector[3], 5.f);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 200);
    EXPECT_EQ(bClaverieAlgorithm, 1);
    bTwoNumberHeader = 0;

    TScript::ClearTranscript();
    ASSERT_EQ(AllocSimulationArrays(), 1);
    // Changed after the arrays are allocated, so that their size and the size in use can differ
    // when the command runs. The check below compares the arrays with the size in use at the end,
    // not with a fixed number.
    LammSolverState.nGridSizeInUse = 300;
    // The zone c(s) model ends under Tikhonov too and shows the notice with the ls-g(s) caption.
    // Only this notice is due, since the test begins under maximum entropy.
    TScript::AnswerBox("ls-g(s)", "Please Note: Switching now to Tikhonov-Phillips Regularization", kIdOk);
    Run(CM_ZONE_CENTRIFUGATION_CS);
    EXPECT_EQ(bModelZoneCofS, 1);
    EXPECT_EQ(bModelZoneCentrifugation, 1);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_TRUE(bTikhonovRegularization);
    EXPECT_FLOAT_EQ(pfFitVector[2], 0.99f);
    EXPECT_EQ(pnFitVectorFlags[23], 1);
    EXPECT_EQ(bFitLamellaWidth, 1);
    EXPECT_FLOAT_EQ(fGridMin, 2.f);
    EXPECT_EQ(SimulationArraysSize(), LammSolverState.nGridSizeInUse); // resized to the size in use
    FreeSimulationArrays();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// ---- ls-g*(s), light scattering, boundary analyses ----

TEST_F(ContinuousModelTest, LsgUnderTikhonovShowsBothNoticesAndEndsWithTikhonov) {
    Run(CM_CONTINUOUS_CS);
    UseTikhonov();
    // Drops the records of the set-up, so that the count of two below belongs to the ls-g*(s)
    // command.
    TScript::ClearTranscript();
    // The order follows the command: it first enters the continuous family, which forces maximum
    // entropy, and then applies its own Tikhonov setting. The regularization ends where it began,
    // but both changes are announced.
    TScript::AnswerBox("continuous distribution", "Maximum Entropy", kIdOk);
    TScript::AnswerBox("ls-g(s)", "Tikhonov-Phillips", kIdOk);
    Run(CM_LS_GS);
    EXPECT_TRUE(bTikhonovRegularization);
    EXPECT_FALSE(bMaxEntRegularization);
    EXPECT_EQ(bModelLsgStar, 1);
    EXPECT_EQ(bModelCofS, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_LS_GS));
    EXPECT_FLOAT_EQ(pfFitVector[2], 0.683f);
    EXPECT_FLOAT_EQ(fGridMin, 1.f);
    EXPECT_FLOAT_EQ(fGridMax, 20.f);
    EXPECT_EQ(Kinds("box").size(), 2u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// While the automatic multi-speed load runs, and for good after its ls-g*(s) form ran, ls-g*(s) switches to
// Tikhonov-Phillips without its notice and takes the multi-speed defaults, also when chosen again (when the
// continuous model it starts from shows its own notice).
TEST_F(ContinuousModelTest, LsgTakesTheMultiSpeedDefaultsDuringAndAfterTheAutomaticLoad) {
    struct TCase {
        char bRunning, bTakeDefaults;
    };
    // The two switches are tested one at a time, to show that either is enough to bring in the
    // defaults.
    for (const TCase c : {TCase{1, 0}, TCase{0, 1}}) {
        SCOPED_TRACE(int(c.bRunning));
        ResetHere();
        // Both start at 0, so that the 1 expected below must come from the command.
        Writable(bFitMeniscus) = 0;
        Writable(pnFitVectorFlags)[13] = 0;
        bAutoLoadRunning = c.bRunning;
        bLsgTakeDefaults = c.bTakeDefaults;
        TScript::ClearTranscript();
        for (int pass = 1; pass <= 2; ++pass) {
            // The 7 is a marker that matches no default. Writing it before each pass shows that
            // the repeated choice sets the limits to 100 and 100000 again instead of keeping what
            // it finds.
            Writable(pfFitVector)[1] = Writable(pfFitVector)[5] = 7.f;
            // The first pass starts under maximum entropy and has nothing to announce. It leaves
            // Tikhonov behind, so the second pass enters the continuous family with a change to
            // make.
            if (pass == 2) // the continuous model's own notice; the ls-g*(s) one stays quiet
                TScript::AnswerBox("continuous distribution", "Please Note: Switching now to Maximum Entropy", kIdOk);
            Run(CM_LS_GS);
            EXPECT_EQ(bModelLsgStar, 1);
            EXPECT_TRUE(bTikhonovRegularization);
            EXPECT_FLOAT_EQ(pfFitVector[2], 0.95f) << pass;
            EXPECT_FLOAT_EQ(fRegularizationLevel, 0.95f);
            EXPECT_FLOAT_EQ(fGridResolution, 100.f);
            EXPECT_FLOAT_EQ(pfFitVector[1], 100.f) << pass;
            EXPECT_FLOAT_EQ(pfFitVector[5], 100000.f);
            EXPECT_EQ(bFitMeniscus, 1);
            EXPECT_EQ(pnFitVectorFlags[13], 1);
        }
        // One box over both passes: a Tikhonov notice from ls-g*(s) in either pass would add a
        // second entry.
        EXPECT_EQ(Kinds("box"),
                  std::vector<std::string>{"Please Note: Switching now to Maximum Entropy Regularization"});
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    bAutoLoadRunning = bLsgTakeDefaults = 0;
}

TEST_F(ContinuousModelTest, TimesFromW2tAreSwitchedBackAfterLsgButNotAfterItsDiscreteForm) {
    static constexpr const char* kMaxEntNotice = "Please Note: Switching now to Maximum Entropy Regularization";
    static constexpr const char* kTikhonovNotice = "Please Note: Switching now to Tikhonov-Phillips Regularization";
    // Under Tikhonov, entering the continuous family switches to maximum entropy, ls-g*(s) back to Tikhonov.
    const auto AnswerRegularizationNotices = [] {
        TScript::AnswerBox("continuous distribution", kMaxEntNotice, kIdOk);
        TScript::AnswerBox("ls-g(s)", kTikhonovNotice, kIdOk);
    };
    LoadScans(2, 5);
    // ResetHere leaves this at 1, which would give the command nothing to switch on. It is cleared
    // after the scans are loaded.
    bTimesFromW2t = 0;
    bSpeedProfileActive = 0;
    UseTikhonov();
    AnswerRegularizationNotices();
    TScript::AnswerBox("", "switching on times from w^2t option", kIdOk);
    Run(CM_LS_GS);
    // This flag records that the switch was made by ls-g*(s). The next model command reads it,
    // undoes the switch and clears it.
    EXPECT_EQ(bTimesFromW2tActive, 1);
    TScript::AnswerBox("", "switching off times from w^2t option", kIdOk);
    Run(CM_DISCRETE_SPECIES);
    EXPECT_EQ(bTimesFromW2tActive, 0);
    EXPECT_EQ(Kinds("box"), (std::vector<std::string>{kMaxEntNotice, kTikhonovNotice,
                                                      "switching on times from w^2t option",
                                                      "switching off times from w^2t option"}));
    TScript::ClearTranscript();
    bTimesFromW2t = 0;
    bModelCofS = 0;
    // Both notices are due again because ls-g*(s) left Tikhonov in force.
    AnswerRegularizationNotices();
    TScript::AnswerBox("", "switching on times from w^2t option", kIdOk);
    Run(CM_LS_GS_ONE_DISCRETE);
    // The discrete form switches the times on but does not leave the record, so the
    // discrete-species command that follows has nothing to undo. That gives three boxes: two
    // regularization notices and one switching on.
    EXPECT_EQ(bTimesFromW2tActive, 0);
    EXPECT_FLOAT_EQ(pfFitVector[10], fDiscreteComponentM);
    Run(CM_DISCRETE_SPECIES);
    EXPECT_EQ(Kinds("box").size(), 3u) << "the two notices and no switching off";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ContinuousModelTest, LightScatteringDistributionsAndTheHybrid) {
    bDlsData = 1;
    // The data flag must be set before this choice, and it stays set for the switch to the time
    // course, which has to take away the flag and mark of I(D).
    Run(CM_DLS_I_D);
    EXPECT_EQ(bModelDlsID, 1);
    EXPECT_EQ(bModelContinuous, 1);
    EXPECT_FLOAT_EQ(fGridMin, 0.1f);
    EXPECT_FLOAT_EQ(fGridMax, 10.f);
    EXPECT_FLOAT_EQ(pfFitVector[2], 0.55f);
    EXPECT_FLOAT_EQ(fRegularizationLevel, 0.55f);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DLS_I_D));
    Run(CM_DLS_I_RH_TIME_COURSE);
    EXPECT_EQ(bModelDlsIRhTime, 1);
    EXPECT_EQ(bModelDlsID, 0);
    EXPECT_FLOAT_EQ(pfFitVector[11], 1.f);
    EXPECT_FLOAT_EQ(fGridMax, 50.f);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_DLS_I_D));

    // The hybrid with light-scattering data: its inner c(s) command refuses, the hybrid is selected.
    ResetAll();
    ResetHere();
    bDlsData = 1;
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "this model is not implemented for DLS data", kIdOk);
    Run(CM_HYBRID_CS_LS_GS);
    // The refusal ends the inner c(s) command but not the hybrid around it, which goes on to set
    // its flag, mark, resolution and regularization.
    EXPECT_EQ(bModelHybridCsLsg, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_HYBRID_CS_LS_GS));
    EXPECT_TRUE(bTikhonovRegularization);
    EXPECT_FLOAT_EQ(fGridResolution, 101.f);
    // The one box is the refusal. The change from maximum entropy to Tikhonov takes place without
    // a notice here.
    EXPECT_EQ(Kinds("box").size(), 1u) << "no notice outside a multi-speed load";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    bDlsData = 0;
}

TEST_F(ContinuousModelTest, StokesRadiiAndCumulants) {
    bDlsData = 1;
    // Species are given by D, so the values in pfMorD below are diffusion coefficients until the
    // command turns them into radii.
    bSpeciesByMolarMass = 0;
    // The second species is included but has D = 0, for which no finite radius exists. The command
    // is expected to take it out of the fit.
    pnSpeciesIncluded[2] = 1;
    Writable(pfMorD)[1] = 8.5717f;
    Writable(pfMorD)[2] = 0.f;
    PackParameterVector();
    TScript::AnswerInput("0.010020");
    Run(CM_DISCRETE_STOKES_RADII);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].sCaption, "DISCRETE STOKES RADII");
    EXPECT_EQ(inputs[0].sText, "absolute viscosity of solvent (Poise)");
    EXPECT_EQ(fBufferViscosity, 1.0f) << "the shown value accepted";
    EXPECT_EQ(bDlsStokesRadii, 1);
    // Stokes-Einstein at 20 C and 0.01002 poise: kT / (6 pi eta D) with D = 8.5717e-7 cm2/s gives
    // 2.5e-7 cm, that is a radius of 2.5 nm.
    EXPECT_NEAR(pfMorD[1], 2.5f, 0.001f);
    EXPECT_EQ(pfFitVector[1], pfMorD[1]);
    EXPECT_EQ(pnSpeciesIncluded[2], 0);
    EXPECT_EQ(bFloatBaseline, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_DISCRETE_STOKES_RADII));
    // Chosen again: the viscosity is asked again, Cancel keeps it and the model.
    TScript::CancelInput();
    Run(CM_DISCRETE_STOKES_RADII);
    // The value is already a radius by now. Choosing the model again must not convert it a second
    // time.
    EXPECT_NEAR(pfMorD[1], 2.5f, 0.001f);
    TScript::AnswerInput("0.02004");
    Run(CM_DISCRETE_STOKES_RADII);
    // The question is in poise while the variable is relative to water: 0.02004 / 0.01002 = 2.0.
    EXPECT_NEAR(fBufferViscosity, 2.0f, 1e-5f);

    Run(CM_CUMULANTS);
    EXPECT_EQ(bDlsCumulants, 1);
    EXPECT_EQ(bDlsStokesRadii, 0);
    EXPECT_EQ(pnSpeciesIncluded[1], 1);
    EXPECT_EQ(pnFitVectorFlags[9], 1);
    EXPECT_EQ(pfMorD[3], 0.f);
    EXPECT_EQ(pnFitVectorFlags[15], 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    bDlsData = 0;
}

TEST_F(ContinuousModelTest, EquilibriumHeteroAssociationSeedsInDoublePrecision) {
    bEquilibriumData = 1;
    Run(CM_EQUILIBRIUM_HETERO_ASSOCIATION_MODEL);
    EXPECT_EQ(bEqModel523, 1);
    EXPECT_EQ(bFitTINoise, 1);
    // The tolerance of 1e-6 is far above the spacing of floats at this size, about 1.5e-8, so it
    // allows for the rounding of the constant written here and little more.
    EXPECT_NEAR(pfFitVector[11], 0.133975f, 1e-6f);
    // Exact equality is meant: the concentration and slot 11 must hold the same float.
    EXPECT_EQ(pfConcentration[3], pfFitVector[11]);
    // Slots 5 to 7 start at 1 and are held fixed, as their fit flags are 0.
    for (int k = 5; k <= 7; ++k) {
        EXPECT_EQ(pfFitVector[k], 1.0f) << k;
        EXPECT_EQ(pnFitVectorFlags[k], 0) << k;
    }
    EXPECT_EQ(pfFitVector[3], 200000.f);
    EXPECT_DOUBLE_EQ(dExtinctionAB, 2.0);
    bEquilibriumData = 0;
}

TEST_F(ContinuousModelTest, BoundaryAnalyses) {
    // van Holde-Weischet cancelled at the resolution question: selected without its check mark.
    TScript::AnswerBox("Van Holde Weischet Analysis", "for sedimentation", kIdNo);
    TScript::CancelInput();
    Run(CM_VAN_HOLDE_WEISCHET);
    EXPECT_EQ(bVanHoldeWeischet, 1);
    EXPECT_EQ(bVhwFlotation, 1);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_VAN_HOLDE_WEISCHET));
    // Chosen again: both questions again; OK frees the area-fraction arrays while their plot exists.
    InstallBoundaryAnalysisDisplay();
    {
        // Arrays and rows count from 1: element 0 is a filler and row 0 is null. The call passes
        // two rows of two points, with one intercept and one slope for each row.
        float times[] = {0, 100, 400};
        float row1[] = {0, 1, 2}, row2[] = {0, 1.5f, 2.5f};
        float* rows[] = {nullptr, row1, row2};
        float intercepts[] = {0, 2, 3}, slopes[] = {0, -10, -10};
        BoundaryAnalysisServices.pfnBuildExtrapolationPlot(times, rows, 2, 2, intercepts, slopes);
    }
    // Stops the test if no plot was built, because the later check that the plot is gone would
    // then pass without showing anything.
    ASSERT_TRUE(AreaFractionPlotExists());
    TScript::AnswerBox("Van Holde Weischet Analysis", "for sedimentation", kIdYes);
    TScript::AnswerInput("50");
    Run(CM_VAN_HOLDE_WEISCHET);
    EXPECT_EQ(bVhwFlotation, 0);
    EXPECT_EQ(fGridResolution, 50.f);
    EXPECT_FALSE(AreaFractionPlotExists());
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();

    TScript::ClearTranscript();
    TScript::AnswerBox("ATTENTION", "Please Note: This model has not been fully examined", kIdOk);
    TScript::AnswerBox("", "show plot with extrapolation", kIdYes);
    Run(CM_EXTRAPOLATE_AREA_FRACTIONS);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 2u);
    // rfind with position 0 finds the word only at the very start, so this tests that the detail
    // begins with "error".
    EXPECT_EQ(boxes[0].sDetail.rfind("error", 0), 0u) << boxes[0].sDetail;
    EXPECT_EQ(bAreaFractionExtrapolation, 1);
    // The extrapolation sets this flag and the continuous one beside its own, so code that asks
    // for either of them also sees this model.
    EXPECT_EQ(bVanHoldeWeischet, 1);
    EXPECT_EQ(bModelContinuous, 1);
    EXPECT_EQ(bShowBoundaryExtrapolationPlot, 1);
    EXPECT_EQ(pfFitVector[11], 20.f);
    EXPECT_EQ(pfFitVector[3], 3.f);
    EXPECT_FLOAT_EQ(fRegularizationLevel, 0.9f);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A switch between the kinds of the continuous family takes the results of the kind left off the screen: its
// fit (and with it the band), rmsd and counters; c(M) chosen again keeps them.
TEST_F(ContinuousModelTest, SwitchesBetweenContinuousKindsTakeTheResultsLeft) {
    // Queues the two coefficients in the order of the questions. It must be called right before
    // the command that asks, or another command could use up the answers.
    const auto powerLaw = [] {
        TScript::AnswerInput("0.02");
        TScript::AnswerInput("0.5");
    };
    const auto vbarOfM = [] {
        TScript::AnswerInput("0.7");
        TScript::AnswerInput("0.02");
        TScript::AnswerInput("8");
    };
    // bCleared tells whether the switch must wipe the results. The last row is the counterexample,
    // the same kind chosen again, which shows that the wiping depends on the change of kind.
    const struct {
        const char* name;
        int nFrom;
        int nTo;
        std::function<void()> answers;
        bool bCleared;
    } kCases[] = {
        {"c(M) to c(M) with invariant D", CM_CONTINUOUS_CM, CM_CM_INVARIANT_D, {}, true},
        {"c(M) to c(M) with the power law", CM_CONTINUOUS_CM, CM_CM_POWER_LAW, powerLaw, true},
        {"c(M) to c(M) with vbar(M)", CM_CONTINUOUS_CM, CM_CM_PRIOR_VBAR, vbarOfM, true},
        {"c(M) to f(M)", CM_CONTINUOUS_CM, CM_FM_SCALING_LAW, [] { TScript::AnswerBox("C(M) POWERLAW", "", kIdNo); },
         true},
        {"c(M) with invariant D to c(M)", CM_CM_INVARIANT_D, CM_CONTINUOUS_CM, {}, true},
        {"c(M) with vbar(M) to c(M) with invariant D", CM_CM_PRIOR_VBAR, CM_CM_INVARIANT_D, {}, true},
        {"bimodal c(s) to c(M)", CM_CS_BIMODAL_FF0, CM_CONTINUOUS_CM, {}, true},
        {"c(s,ff0) to c(M)", CM_CS_FF0, CM_CONTINUOUS_CM, {}, true},
        {"c(s) to c(M)", CM_CONTINUOUS_CS, CM_CONTINUOUS_CM, {}, true},
        {"c(M) to c(v) of electrophoresis data", CM_CONTINUOUS_CM, CM_ELECTROPHORESIS_CV,
         [] { bTwoNumberHeader = 1; }, true},
        {"c(M) chosen again", CM_CONTINUOUS_CM, CM_CONTINUOUS_CM, {}, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ResetAll();
        ResetHere();
        ResetModelCommandSwitches();
        pWindow->AssignMenu(MENU_1);
        fRadialResolution = 0.003f; // c(s,ff0) asks for it
        TScript::SetFailureHandler([](const std::string&) {}); // the notices of the kinds
        // The vbar(M) kind is the one starting kind in the table that asks questions, so its
        // answers are needed for the first choice already.
        if (c.nFrom == CM_CM_PRIOR_VBAR) vbarOfM();
        Run(c.nFrom);
        TScript::ClearTranscript();
        // The results are planted after the starting kind is chosen, since that choice may itself
        // clear them. The values differ from zero, so a cleared one can be told from a kept one.
        bFitAvailable = 1; // a Run of the kind left
        fCurrentRmsd = 0.0051f;
        fRmsdPoints = 800;
        nFitRun = 2;
        // Run between the two choices on purpose: the electrophoresis row changes the data kind
        // here, so that c(M) is still chosen without it.
        if (c.answers) c.answers();
        Run(c.nTo);
        TScript::SetFailureHandler(nullptr);
        EXPECT_EQ(bModelContinuous, 1);
        EXPECT_EQ(bFitAvailable, c.bCleared ? 0 : 1);
        EXPECT_EQ(fCurrentRmsd, c.bCleared ? 0.0f : 0.0051f);
        EXPECT_EQ(fRmsdPoints, c.bCleared ? 0.0f : 800.0f);
        EXPECT_EQ(nFitRun, c.bCleared ? 0 : 2);
        // The empty failure handler would hide a question that was not asked. An empty queue
        // proves that the commands used up the answers prepared for them.
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        bTwoNumberHeader = 0;
    }
    // The last row keeps its results, so the flag is still 1 here and ResetHere does not clear it.
    bFitAvailable = 0;
}
