// The M* command on the main window: it opens the transform display with equilibrium data, the display
// replaces the data panel's plot, and Esc or a model command leaves it and gives the panel back.
#include <gtest/gtest.h>

#include <memory>

#include "numerics/services/preference_values.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "app/model_reset.h"
#include "app/txla_window.h"
#include "app/ui_mode.h"
#include "data/scan_set.h"
#include "equilibrium/transform_display.h"
#include "fitting/model_flags.h"
#include "platform/resource_tables.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "tests/app/app_fixture.h"
#include "tests/equilibrium/e1_fixture.h"

namespace {

// Gives each test a main window with its menu, so that commands run through the same dispatch as
// in the program.
class TransformCommandTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        // A skip in SetUp bypasses the test body, but TearDown still runs, then with no window
        // created.
        if (iUserInterfaceMode) GTEST_SKIP() << "the planning tool has no equilibrium analysis";
        bDisclaimerAccepted = true;
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        pWindow->AssignMenu(MENU_1);
    }
    void TearDown() override {
        // The display is closed while the window still exists, also when a test ended early on a
        // failed assertion.
        CloseTransformDisplay();
        pWindow.reset();
        bEquilibriumData = 0;
        TProgramFolderTest::TearDown();
    }
    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(TransformCommandTest, OpensAndLeavesByEscAndByModelCommand) {
    E1Fixture e1({12000, 15000, 20000});
    // The flag marks the loaded scans as equilibrium data, which the command needs to open the
    // display.
    bEquilibriumData = 1;
    CWINPlot dataPlot;
    // A local plot takes the place of the data panel's, so its address shows later whether the
    // display gave back the pointer it replaced.
    pDataPlot = &dataPlot;
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR));
    ASSERT_TRUE(bEqTransformActive && bMStarMode);
    EXPECT_EQ(pDataPlot, pEqSignalPlot);
    EXPECT_NEAR(eqTransforms.pfMwAvg[3], 50.0, 0.05);
    LeaveMStarDisplay(pWindow.get()); // Esc
    EXPECT_FALSE(bEqTransformActive || bMStarMode);
    EXPECT_EQ(pDataPlot, &dataPlot);
    EXPECT_TRUE(pWindow->IsInvalid());
    // Opening a second time sets up the other way out, through a model command.
    ASSERT_TRUE(pWindow->Find(CM_TRANSFORM_MSTAR)); // opens again
    ASSERT_TRUE(bEqTransformActive);
    ResetModelFlags(pWindow.get()); // the first step of every model command
    EXPECT_FALSE(bEqTransformActive || bMStarMode);
    EXPECT_EQ(pDataPlot, &dataPlot);
    EXPECT_EQ(nTransformButtons, 0);
    // The local plot ends with this test, so the global must not keep its address.
    pDataPlot = nullptr;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TransformCommandTest, MStarMenuNamesTheCommand) {
    // The flag makes the test fail if no menu item carries the command, since the loop alone would
    // then check nothing.
    bool found = false;
    for (const TMenuItemDef& item : MENU_MSTAR.items)
        if (item.nCommandId == CM_TRANSFORM_MSTAR) {
            EXPECT_STREQ(item.pszText, "MSTAR");
            found = true;
        }
    EXPECT_TRUE(found);
}

} // namespace
