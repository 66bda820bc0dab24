// The model reset and the steps of the model commands: exactly the table's flags are cleared, the model items
// lose their check marks (also where the menu lacks them), the Lamm settings and the grid size come back, and
// the times from w^2t and the equilibrium displays are left.
#include <set>

#include "app/model_reset.h"
#include "data/panel_layout.h"
#include "distributions/distribution_plot.h"
#include "plot/winplot.h"
#include "distributions/simulation_arrays.h"
#include "lamm/lamm_settings.h"
#include "run_fit_fixture.h"

namespace {

// Every item starts checked, so an unchecked one can only come from the reset. The keyboard
// shortcuts item sits in the same popup as a control: it must keep its mark.
const TMenuItemDef kModelItems[] = {
    MenuPopup("Model"),
        MenuItem("Non-Interacting Discrete Species", 198, kMenuChecked),
        MenuItem("Continuous c(s) Distribution", 275, kMenuChecked),
        MenuItem("van Holde - Weischet transform", 292, kMenuChecked),
        MenuItem("Keyboard Shortcuts", CM_KEYBOARD_SHORTCUTS, kMenuChecked),
    MenuEnd(),
};
const TMenuDef kModelMenu{"TEST", kModelItems};

// Puts every flag at 1 so that a 0 seen afterwards proves the reset wrote it. The loop covers only
// kModelFlags, hence bModelCofS is set by name.
void SetEveryFlag() {
    for (const TModelFlag& flag : kModelFlags) *flag.pFlag = 1;
    bModelCofS = 1;
}

} // namespace

class ModelResetTest : public TRunFitTest {};

TEST_F(ModelResetTest, ClearsExactlyTheTableFlagsAndSetsTheLammDefaults) {
    SetEveryFlag();
    // Both values start as the opposite of what is expected below, or the checks would pass even
    // if the reset left them alone.
    bDataChanged = 0;
    bAutoFEAlgorithm = 0;
    ResetModelFlags(pWindow.get());
    for (const TModelFlag& flag : kModelFlags) EXPECT_EQ(*flag.pFlag, 0) << flag.pszName;
    EXPECT_EQ(bModelCofS, 0) << "no model after the reset is the plain c(s)";
    EXPECT_EQ(bDataChanged, 1);
    EXPECT_EQ(bAutoFEAlgorithm, 1);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ModelResetTest, UnchecksTheModelItemsAndIgnoresMissingOnes) {
    // The set drops repeated ids, so this counts distinct commands: if one entry were a copy of
    // another, 48 entries would give 47.
    EXPECT_EQ(std::set<int>(kModelMenuItems, kModelMenuItems + kModelMenuItemCount).size(), 48u);
    pWindow->AssignMenu(kModelMenu);
    ResetModelFlags(pWindow.get());
    EXPECT_FALSE(pWindow->IsMenuItemChecked(198));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(275));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(292));
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_KEYBOARD_SHORTCUTS)) << "not a model item";
    // The planning tool's menu has none of the items: the reset runs all the same.
    pWindow->AssignMenu(MENU_KIVA);
    // The reset above has already cleared the flags. Without setting them again, the zero expected
    // below would say nothing about the reset under MENU_KIVA.
    SetEveryFlag();
    ResetModelFlags(pWindow.get());
    EXPECT_EQ(bModelDiscreteSpecies, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ModelResetTest, CofMGridSizeGivesWayToTheDefaultNotToThePreviousSize) {
    // Three sources of a grid size are kept apart so the result shows which one was used: 800 is
    // the default, 200 the size saved before c(M), and nCofMGridSize the one in force. Restoring
    // the saved size would give 200 and fail.
    nGridSize = 800;
    LammSolverState.nGridSizeInUse = 200; // in use before c(M), e.g. by an electrophoresis model
    nSavedGridSizeInUse = 200;
    bCofMGridSizeActive = 1;
    LammSolverState.nGridSizeInUse = nCofMGridSize;
    ResetModelFlags(pWindow.get());
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 800);
    EXPECT_EQ(bCofMGridSizeActive, 0);
    // Without the c(M) size in force the size in use stays.
    LammSolverState.nGridSizeInUse = 300;
    // The first reset cleared bCofMGridSizeActive, so this one must leave 300 alone although
    // nGridSize is still 800.
    ResetModelFlags(pWindow.get());
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 300);
}

TEST_F(ModelResetTest, TimesFromW2tAreSwitchedOffOnceWithTheirMessage) {
    bTimesFromW2tActive = 1;
    bTimesFromW2t = 1;
    bRampRotorSpeed = 0;
    // The answer is queued before the call because the box opens inside it. One answer serves two
    // resets, as the second finds the option already off and must show no box.
    TScript::AnswerBox("", "switching off times from w^2t option", kIdOk);
    ResetModelFlags(pWindow.get());
    ResetModelFlags(pWindow.get());
    EXPECT_EQ(bTimesFromW2tActive, 0);
    EXPECT_EQ(bTimesFromW2t, 0) << "the recorded scan times are back";
    EXPECT_EQ(bRampRotorSpeed, 1);
    const auto boxes = TScript::Records("box");
    // An ASSERT, since boxes[0] is read next and an empty list would be indexed out of range.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "switching off times from w^2t option");
    EXPECT_EQ(boxes[0].sCaption, "");
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ModelResetTest, EquilibriumTestAndLnCDisplayAreLeft) {
    bEqTestMode = 1;
    bEqTransformActive = 1;
    ResetModelFlags(pWindow.get());
    EXPECT_EQ(bEqTestMode, 0);
    EXPECT_EQ(bEqTransformActive, 0);
    EXPECT_EQ(CursorChanges(), std::vector<std::string>{"arrow"}) << "the ln c display restores the cursor";
    EXPECT_TRUE(pWindow->IsInvalid()) << "leaving repaints";
}

// The steps of the model commands.
TEST_F(ModelResetTest, DataRefusalsShowTheirBoxesAndStop) {
    // Each row pairs a refusal with the data flag it looks at and the value, cData, at which it
    // must refuse: 1 for the two RefuseFor functions, 0 for the two RefuseWithout ones.
    struct {
        bool (*pfnRefuse)(TXLAWindow*);
        char* pData;
        char cData;
        const char* pszText;
        const char* pszCaption;
        int nInfoSounds;
    } const kCases[] = {
        {RefuseForDlsData, &bDlsData, 1, "this model is not implemented for DLS data", "ERROR", 1},
        {RefuseWithoutDlsData, &bDlsData, 0, "need DLS data for this analysis", "ERROR", 1},
        {RefuseForEquilibriumData, &bEquilibriumData, 1, "this model is not implemented for equilibrium data",
         "ERROR", 1},
        {RefuseWithoutEquilibriumData, &bEquilibriumData, 0, "please load equilibrium data", "Equilibrium Analysis",
         0},
    };
    for (const auto& c : kCases) {
        TScript::ClearTranscript();
        *c.pData = char(!c.cData);
        // The flag holds the opposite of cData here, so the function must let the command go on
        // without a box; the refusing value follows.
        EXPECT_FALSE(c.pfnRefuse(pWindow.get())) << c.pszText;
        EXPECT_TRUE(TScript::Records("box").empty());
        *c.pData = c.cData;
        TScript::AnswerBox(c.pszCaption, c.pszText, kIdOk);
        EXPECT_TRUE(c.pfnRefuse(pWindow.get())) << c.pszText;
        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].sText, c.pszText);
        EXPECT_EQ(boxes[0].sOwner, "main");
        EXPECT_EQ(SoundsOf("info.wav"), c.nInfoSounds) << c.pszText;
        *c.pData = 0;
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(ModelResetTest, SelectingAModelResetsThenSetsItsFlagsAndCheckMark) {
    pWindow->AssignMenu(kModelMenu);
    bModelContinuous = 1;
    bModelCofS = 1;
    pDistributionPlot = new CWINPlot;
    SetThreePanelLayout();
    LeaveDistribution(pWindow.get());
    EXPECT_EQ(pDistributionPlot, nullptr) << "the distribution is discarded";
    EXPECT_EQ(nDataPanelBottom, 475);
    // One flag of the list is on and the other off, which is not enough: the model counts as
    // selected only when all its flags are set, as the second call shows.
    EXPECT_FALSE(ModelAlreadySelected({&bVanHoldeWeischet, &bModelContinuous}));
    bVanHoldeWeischet = 1;
    EXPECT_TRUE(ModelAlreadySelected({&bVanHoldeWeischet, &bModelContinuous}));

    // bVanHoldeWeischet is already 1 here and must still be 1 afterwards, which holds only if the
    // reset comes before the listed flags are set. Likewise item 292 is unchecked with the others
    // and then checked again.
    SelectModel(pWindow.get(), {&bVanHoldeWeischet, &bVhwFlotation}, 292);
    EXPECT_EQ(bModelContinuous, 0);
    EXPECT_EQ(bVanHoldeWeischet, 1);
    EXPECT_EQ(bVhwFlotation, 1);
    EXPECT_EQ(bModelCofS, 0);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(292));
    EXPECT_FALSE(pWindow->IsMenuItemChecked(198));

    // Follows the selection because a reset turns bAutoFEAlgorithm back on. The grid size of 200
    // given here is also the size the arrays below are allocated with.
    ChooseLammSolver({.bAuto = false, .bClaverie = false, .bMovingHat = true, .nFixedTimeStep = 1, .nGridSize = 200});
    EXPECT_EQ(bAutoFEAlgorithm, 0);
    EXPECT_EQ(bMovingHatAlgorithm, 1);
    EXPECT_EQ(bFixedTimeStep, 1);
    EXPECT_EQ(LammSolverState.nGridSizeInUse, 200);
    AllocParameterStore(); // species 1 floated
    SeedParameterVector({{9, 0.0f}, {23, 0.2f, 1}, {35, 1.0f, 1}});
    // Slot 23 alone may float: slot 9 is seeded without a flag, the flags that the allocation set
    // for species 1 must be gone, and the one given for slot 35 must not appear in this range.
    for (int k = 1; k <= kFitVectorSlots; ++k) EXPECT_EQ(pnFitVectorFlags[k], k == 23 ? 1 : 0) << k;
    EXPECT_EQ(pfFitVector[9], 0.0f);
    EXPECT_EQ(pfFitVector[23], 0.2f);
    FreeSimulationArrays();
    RebuildSimulationArrays(true);
    RebuildSimulationArrays(false); // no arrays yet: nothing to rebuild
    EXPECT_FALSE(SimulationArraysExist());
    ASSERT_EQ(AllocSimulationArrays(), 1);
    EXPECT_EQ(SimulationArraysSize(), 200);
    // Changing the size in use does not touch the existing arrays; they go from 200 to 150 only
    // with the rebuild that follows.
    LammSolverState.nGridSizeInUse = 150;
    RebuildSimulationArrays(true); // zone models: resized to the size in use
    EXPECT_EQ(SimulationArraysSize(), 150);
    RebuildSimulationArrays(false);
    EXPECT_TRUE(SimulationArraysExist());
    FreeSimulationArrays();
}
