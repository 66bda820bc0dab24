// The menu helpers that follow the loaded data, the window's check marks, and the two file dialogs.
#include "display/display_state.h"
#include "app/file_choosers.h"
#include "app/menu_state.h"
#include "app/preferences.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "app_fixture.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "resources/resources.h"

namespace {

// A menu that holds every item the helpers and the set-up touch.
const TMenuItemDef kTestItems[] = {
    MenuPopup("Options"),
        MenuItem("Add More Files", CM_ADD_MORE_FILES, kMenuGrayed),
        MenuItem("236", CM_ITEM_236, kMenuGrayed),
        MenuItem("Save &Intensity Data as Absorbance Data", CM_SAVE_INTENSITY_AS_ABSORBANCE),
        MenuItem("fluorescence", CM_FLUORESCENCE_ANCHOR),
        MenuItem("transform", CM_EQUILIBRIUM_COPY_ANCHOR),
        MenuItem("second derivative", CM_REGULARIZATION_SECOND_DERIVATIVE, kMenuChecked),
        MenuItem("max ent", CM_REGULARIZATION_MAX_ENT, kMenuChecked),
        MenuItem("both", CM_SHOW_BOTH_REGULARIZATIONS, kMenuChecked),
        MenuItem("Sound", CM_SOUND, kMenuChecked),
        MenuItem("Simplex", CM_SIMPLEX_ALGORITHM),
        MenuItem("Annealing", CM_SIMULATED_ANNEALING, kMenuChecked),
        MenuItem("Marquardt", CM_MARQUARDT_LEVENBERG),
        MenuItem("Show Residuals Histogram", CM_SHOW_RESIDUALS_HISTOGRAM, kMenuChecked),
        MenuItem("suppress baseline correlation", CM_SUPPRESS_BASELINE_CORRELATION),
    MenuEnd(),
};
// The starting states are mostly the opposite of what the tests expect, so a helper that does
// nothing is noticed: the regularization items, Sound and Annealing start checked, Simplex
// unchecked, and Add More Files grayed. CM_VODADUDU is absent, so finding it later proves an
// insertion.
const TMenuDef kTestMenu{"TEST", kTestItems};

} // namespace

// Gives each test a new main window carrying kTestMenu. The menu helpers take their input from
// global state, such as nScans, the data-kind flags and the preferences, so a test sets those
// globals, calls the helper or SetupWindow, and reads the result back from the window's menu. The
// file dialog tests queue an answer first, then compare the returned path and the recorded
// request.
class MenuAndFilesTest : public TProgramFolderTest {
protected:
    void SetUp() override
    {
        TProgramFolderTest::SetUp();
        bDisclaimerAccepted = true;  // no disclaimer at construction
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(kTestMenu);
    }
    void TearDown() override
    {
        // The window goes first, while everything the base class set up before it is still there.
        pWindow.reset();
        // These globals outlive the window. An item flag left true would describe a menu that no
        // longer exists, and a scan count left over would spoil the next test's case without
        // scans.
        nScans = 0;
        bFluorescenceData = bIntensityData = 0;
        bVodAduduItemShown = bEquilibriumCopyItemsShown = false;
        TProgramFolderTest::TearDown();
    }
    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(MenuAndFilesTest, DataKindItemsChangeOnlyWithLoadedScans)
{
    bFluorescenceData = 1;
    UpdateMenusForDataKind(pWindow.get());  // no scans: nothing changes
    EXPECT_FALSE(pWindow->HasMenuItem(CM_VODADUDU));
    EXPECT_FALSE(pWindow->IsMenuItemEnabled(CM_ADD_MORE_FILES));

    nScans = 3;
    UpdateMenusForDataKind(pWindow.get());
    UpdateMenusForDataKind(pWindow.get());  // a second fluorescence load inserts nothing more
    EXPECT_TRUE(bVodAduduItemShown);
    EXPECT_EQ(pWindow->GetMenuItemText(CM_VODADUDU), "VodAdudu");
    int nInserts = 0;
    // HasMenuItem cannot tell one copy of the item from two, so the insertions are counted in the
    // transcript.
    for (const TScriptRecord& r : TScript::Records("menu"))
        if (r.sDetail == "insert" && r.nId == CM_VODADUDU) ++nInserts;
    EXPECT_EQ(nInserts, 1);
    // This item starts enabled in kTestMenu, so the fluorescence load must have grayed it; the
    // next two start grayed and must have been enabled.
    EXPECT_FALSE(pWindow->IsMenuItemEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE));
    EXPECT_TRUE(pWindow->IsMenuItemEnabled(CM_ADD_MORE_FILES));
    EXPECT_TRUE(pWindow->IsMenuItemEnabled(CM_ITEM_236));

    // nScans is still 3, so the helper acts on the change of kind: the inserted item has to go,
    // its flag with it, and the save item has to come back.
    bFluorescenceData = 0;
    bIntensityData = 1;
    UpdateMenusForDataKind(pWindow.get());
    EXPECT_FALSE(pWindow->HasMenuItem(CM_VODADUDU));
    EXPECT_FALSE(bVodAduduItemShown);
    EXPECT_TRUE(pWindow->IsMenuItemEnabled(CM_SAVE_INTENSITY_AS_ABSORBANCE));
}

TEST_F(MenuAndFilesTest, EquilibriumCopyItemsGoInAndOutTogether)
{
    // The menu holds the three items in its "Equilibrium Tools" popup; taken out here, the run-time insertion
    // and removal are tested alone.
    for (int nId : {CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA}) pWindow->DeleteMenuItem(nId);
    InsertEquilibriumCopyItems(pWindow.get());
    // iMStarMenu is fixed at compile time. When it is not 0 the insertion is expected to add
    // nothing, and the test ends here, before the checks on inserted items.
    if constexpr (iMStarMenu != 0) {
        EXPECT_FALSE(pWindow->HasMenuItem(CM_COPY_LN_C_DATA));
        return;
    }
    EXPECT_TRUE(bEquilibriumCopyItemsShown);
    for (int nId : {CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA}) EXPECT_TRUE(pWindow->HasMenuItem(nId));
    EXPECT_EQ(pWindow->GetMenuItemText(CM_COPY_M_STAR_DATA), "Copy M* Data");
    RemoveEquilibriumCopyItems(pWindow.get());
    EXPECT_FALSE(bEquilibriumCopyItemsShown);
    for (int nId : {CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA}) EXPECT_FALSE(pWindow->HasMenuItem(nId));

    // Without the anchor item nothing goes in and the flag stays clear.
    pWindow->DeleteMenuItem(CM_EQUILIBRIUM_COPY_ANCHOR);
    // The removal above left the flag clear, so a true value afterwards could come from this call
    // alone.
    InsertEquilibriumCopyItems(pWindow.get());
    EXPECT_FALSE(bEquilibriumCopyItemsShown);
    EXPECT_FALSE(pWindow->HasMenuItem(CM_COPY_LN_C_DATA));
}

TEST_F(MenuAndFilesTest, SetUpChecksFollowThePreferences)
{
    // The three flags are ranked: second derivative wins over max ent, and max ent over both. With
    // all three true, just the second derivative item is checked. For the row with 0 no id
    // matches, so all three must be unchecked.
    struct {
        bool bTikhonov, bMaxEnt, bBoth;
        int nChecked;  // 0: none of the three
    } const kRegularizations[] = {
        {true, true, true, CM_REGULARIZATION_SECOND_DERIVATIVE},
        {false, true, true, CM_REGULARIZATION_MAX_ENT},
        {false, false, true, CM_SHOW_BOTH_REGULARIZATIONS},
        {false, false, false, 0},
    };
    for (const auto& c : kRegularizations) {
        // Puts the check marks of kTestMenu back. Without this, an item cleared in one row would
        // still be clear in the next, and the test could not tell whether SetupWindow cleared it.
        pWindow->AssignMenu(kTestMenu);
        bTikhonovRegularization = c.bTikhonov;
        bMaxEntRegularization = c.bMaxEnt;
        bShowBothRegularizations = c.bBoth;
        bSoundOn = false;
        bAlgorithmSimplex = true;
        bAlgorithmAnnealing = bAlgorithmMarquardt = false;
        bSuppressBaselineCorrelation = false;
        // SetupWindow turns the preferences into check marks, so they must all be set before this
        // call.
        pWindow->SetupWindow();
        for (int nId : {CM_REGULARIZATION_SECOND_DERIVATIVE, CM_REGULARIZATION_MAX_ENT, CM_SHOW_BOTH_REGULARIZATIONS})
            EXPECT_EQ(pWindow->IsMenuItemChecked(nId), nId == c.nChecked) << nId;
        EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SOUND));
        EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_SIMPLEX_ALGORITHM));
        EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SIMULATED_ANNEALING));
        // No row sets this preference; the item starts checked in kTestMenu and has to end in
        // agreement with the flag.
        EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SHOW_RESIDUALS_HISTOGRAM));
        EXPECT_FALSE(bShowResidualsHistogram);
    }
    EXPECT_TRUE(TScript::Records("sound").empty());  // sounds off: no greeting
}

TEST_F(MenuAndFilesTest, SaveDialogStartsOnThePathAndNeverCutsTheChoice)
{
    const std::string proposed = sFolder + "results/bestspeedsteps.txt";
    // ChooseSaveFile uses this string both ways: it proposes the path to the dialog and receives
    // the choice. A cancel must leave it as it was.
    std::string path = proposed;
    TScript::CancelFileDialog();
    EXPECT_FALSE(ChooseSaveFile(pWindow.get(), path, "Pick A Path", nullptr));
    EXPECT_EQ(path, proposed);
    const auto saves = TScript::Records("save-file");
    ASSERT_EQ(saves.size(), 1u);
    // The caption shown is this fixed text, not the "Pick A Path" that the call passes.
    EXPECT_EQ(saves[0].sCaption, "select files");
    EXPECT_EQ(saves[0].sDetail, proposed);

    // The name alone has 404 characters, more than the 260 of MAX_PATH on Windows, so a copy
    // through a buffer of that size would come back cut.
    const std::string longChoice = sFolder + std::string(400, 'x') + ".txt";
    TScript::AnswerSaveFile(longChoice);
    EXPECT_TRUE(ChooseSaveFile(pWindow.get(), path, "Pick A Path", nullptr));
    EXPECT_EQ(path, longChoice);
}

TEST_F(MenuAndFilesTest, OpenDialogStartsInTheLastDataFolderAndKeepsItsSettings)
{
    std::filesystem::create_directories(PathOf("data/run1"));
    // The ini file holds the folder the dialog is to start in, trailing slash included. SetUp has
    // already built the window, so the folder must be read later than that.
    WriteText("tolvex.ini", PathOf("data/run1/"));
    const std::string chosen = PathOf("data/run1/speedsteps.txt");
    WriteText("data/run1/speedsteps.txt", "0 3000 200\n");
    TScript::AnswerOpenFiles({chosen});
    std::string destination;
    EXPECT_TRUE(ChooseOpenFile(pWindow.get(), destination, "Pick Rotor Speed File"));
    EXPECT_EQ(destination, chosen);
    const auto opens = TScript::Records("open-file");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].sCaption, "Pick Rotor Speed File");
    EXPECT_EQ(opens[0].sDetail, PathOf("data/run1/"));
    // The request stays in ofnFiles after the call, which lets the test check the settings used: a
    // single selection and one filter.
    EXPECT_FALSE(pWindow->ofnFiles.request.bMultiSelect);
    ASSERT_EQ(pWindow->ofnFiles.request.filters.size(), 1u);
    EXPECT_EQ(pWindow->ofnFiles.request.filters[0].sDescription, "All Files (*.*)");
    EXPECT_TRUE(pWindow->ofnFiles2.request.bMultiSelect);  // the second block is untouched

    // A text unlike the earlier choice shows that a cancel neither clears the destination nor
    // fills it with the last file.
    destination = "kept";
    TScript::CancelFileDialog();
    EXPECT_FALSE(ChooseOpenFile(pWindow.get(), destination, "Pick Rotor Speed File"));
    EXPECT_EQ(destination, "kept");
}
