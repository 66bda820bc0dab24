// What the window shows after a Run is what it shows when every panel is recorded afresh: the panels keep a
// picture that nothing has changed since it was recorded, and a Run, a model switch or a hidden panel changes it.
#include <functional>
#include <string>
#include <vector>

#include "display/commands/paint.h"
#include "display/display_state.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/simulation_arrays.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/image_compare.h"

namespace {

constexpr int kCofSDialog = 320, kDiscreteByMass = 306;

class RunPictureTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        bSpeciesByMolarMass = 1;
        pWindow->CheckMenuItem(CM_FIT_M_AND_S, true);
        // 4.5 S, 66 kDa at vbar 0.73 in water at 20 C, loading 1.0, noise 0.003
        LoadSyntheticScans("run_picture", {12, 300, 0.004, 4.5, 6.155e-7, 0.003, 3});
        pWindow->Resize(1000, 700);
    }
    void TearDown() override {
        if (pWindow) {
            ResetDistributionData();
            FreeSimulationArrays();
        }
        bShowResiduals = 1;
        TSyntheticFitTest::TearDown();
    }
    // The client area painted as it stands.
    TBitmap Painted() {
        pWindow->Invalidate(true);
        pWindow->UpdateWindow();
        return pWindow->GrabImage();
    }
};

TEST_F(RunPictureTest, TheWindowAfterEachStepIsThatOfPanelsRecordedAfresh) {
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"c(s) Run",
         [this] {
             ASSERT_TRUE(pWindow->Find(CM_CONTINUOUS_CS));
             TScript::AnswerDialog(kCofSDialog, {{406, "1"}, {407, "8"}, {405, "20"}, {419, "1.3"}}, kIdOk);
             ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
             ASSERT_TRUE(pWindow->Find(CM_RUN));
         }},
        {"c(s) Run on another grid",
         [this] {
             TScript::AnswerDialog(kCofSDialog, {{406, "2"}, {407, "7"}, {405, "15"}}, kIdOk);
             ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
             ASSERT_TRUE(pWindow->Find(CM_RUN));
         }},
        {"residuals hidden", [this] { ASSERT_TRUE(pWindow->Find(CM_SHOW_RESIDUALS)); }},
        {"residuals shown", [this] { ASSERT_TRUE(pWindow->Find(CM_SHOW_RESIDUALS)); }},
        {"discrete species Run",
         [this] {
             ASSERT_TRUE(pWindow->Find(CM_DISCRETE_SPECIES));
             TScript::AnswerDialog(kDiscreteByMass, {{401, "1"}, {405, "1.0"}, {406, "60000"}, {407, "4.4"}}, kIdOk);
             ASSERT_TRUE(pWindow->Find(CM_PARAMETERS));
             ASSERT_TRUE(pWindow->Find(CM_RUN));
         }},
    };
    for (const auto& [what, step] : steps) {
        SCOPED_TRACE(what);
        step();
        ASSERT_FALSE(HasFatalFailure());
        const TBitmap shown = Painted();
        for (CWINPlot* plot : {pDataPlot, pResidualsPlot, pDistributionPlot})
            if (plot) plot->Render();
        EXPECT_EQ(CountDifferentPixels(shown, Painted(), 0), 0);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

} // namespace
