// The right-button rectangle on a scripted main window of 1000 x 700 pixels with three loaded scans: the
// pixel conversions, the guard of the handlers, the zoom history and its un-zoom, and the ranges handed to
// the distribution tools.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/mouse_selection.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "app/panel_overlays.h"
#include "app/pending/mouse_services.h"
#include "distributions/distribution_plot.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/polling.h"
#include "tests/app/display_fixture.h"

namespace {

// Runs the main window's right-button handlers with made-up pointer positions and checks the
// global selection flags, the zoom history and the recorded range-tool calls they leave behind.
// SetUp loads the scans and fixes the client size, so that every pixel figure in the tests can be
// worked out by hand. Drag feeds a press, two moves and a release through the handlers, and Unzoom
// the double click. The flags and plots are globals that outlive a test, so they are reset both
// before and after each one.
class TMouseSelectionTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so without this check
        // the loading below would still run.
        if (IsSkipped()) return;
        LoadWithPlots();
        pWindow->Resize(1000, 700);
        // The conversions scale by these two fields: 1000 columns map to 1400 logical units and
        // 700 rows to 1000, so column 500 is logical 700 and row 350 is logical 500.
        pWindow->fClientWidth = 1000.f;
        pWindow->fClientHeight = 700.f;
        ResetSelection();
    }
    void TearDown() override {
        ResetSelection();
        delete pDistributionPlot;
        // Cleared after the delete so that nothing later, such as the delete in the distribution
        // test, meets a dangling pointer.
        pDistributionPlot = nullptr;
        bModelCofSff0 = 0;
        bAuxPlotShown = bKivaPlotShown = 0;
        pWindow->bFitting = pWindow->bRunning = false;
        bAbort = false;
        TDisplayCommandsTest::TearDown();
    }
    // Leaves the zoom level and history alone; a test that needs level 0 again calls
    // ClearZoomHistory itself. Emptying the call record matters as well, because Call returns the
    // first match and would otherwise find one from an earlier pass.
    static void ResetSelection() {
        bRubberBandActive = bRubberBandShown = bRubberBandInDataPanel = bRubberBandInDistribution = 0;
        bZoomStoresYRange = 0;
        bDistributionRangeArmed = bIntegrateRangeSelection = bDistributionRescaleArmed = 0;
        bMarkerMovePending = bMeniscusBoundsMoved = 0;
        vRangeToolCalls.clear();
    }
    // Presses the right button at (x0, y0), moves to (x1, y1) and releases it there.
    void Drag(int x0, int y0, int x1, int y1) {
        pWindow->EvRButtonDown(0, TPoint{x0, y0});
        // The stop halfway makes two moves per drag, the number the distribution test expects to
        // see shaded.
        pWindow->EvMouseMove(0, TPoint{(x0 + x1) / 2, (y0 + y1) / 2});
        pWindow->EvMouseMove(0, TPoint{x1, y1});
        pWindow->EvRButtonUp(0, TPoint{x1, y1});
    }
    void Unzoom() { pWindow->EvRButtonDblClk(0, TPoint{500, 200}); }
    // A distribution plot over the distribution panel; with a second y scale for c(s,f/f0).
    void MakeDistributionPlot(bool bSecondary) {
        // Static, because the curve is built on pointers to these arrays and the plot lives on
        // after this function returns, until TearDown or the next pass deletes it.
        static std::vector<float> s{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, c{0, 1, 3, 1, 0, 0, 2, 5, 2, 0};
        static CVector vs, vc;
        vs.Attach(s.data(), unsigned(s.size()));
        vc.Attach(c.data(), unsigned(c.size()));
        static CCurve curve(&vs, &vc);
        // Overwrites the global without freeing it, so a caller making a second plot must delete
        // the first beforehand.
        pDistributionPlot = new CWINPlot;
        pDistributionPlot->SetRect(nDistributionPanelTop, nPanelLeft, nDistributionPanelBottom, nPanelRight);
        pDistributionPlot->AddCurve(&curve);
        if (bSecondary) pDistributionPlot->SetSecondaryYRange(1.0f, 3.0f);
        pDistributionPlot->Render();
    }
    // Finds the first call of that name, or null if the tool was not called. The pointer refers
    // into vRangeToolCalls and holds only until that vector grows or is cleared.
    const TRangeToolCall* Call(const std::string& name) const {
        for (const TRangeToolCall& c : vRangeToolCalls)
            if (name == c.pszName) return &c;
        return nullptr;
    }
};

TEST_F(TMouseSelectionTest, PixelsConvertToLogicalUnitsAndPlotValuesBothWays) {
    EXPECT_EQ(LogicalXOfColumn(*pWindow, 500), 700);
    EXPECT_EQ(LogicalYOfRow(*pWindow, 350), 500);
    // 999 * 1.4 = 1398.6: the conversion truncates and does not round.
    EXPECT_EQ(LogicalXOfColumn(*pWindow, 999), 1398);
    const CWINPlot& plot = *pDataPlot;
    for (int px : {150, 400, 777, 950}) {
        const float r = PlotXOfColumn(*pWindow, plot, px);
        EXPECT_NEAR(r, (LogicalXOfColumn(*pWindow, px) - plot.fXOffset) / plot.fXScale, 1e-5f);
        // Back to the column: both ways truncate, 1.4 logical units a pixel, so at most two pixels left.
        const int back = ColumnOfPlotX(*pWindow, plot, r);
        EXPECT_LE(back, px);
        EXPECT_GE(back, px - 2);
    }
    // A decade axis converts through log10.
    CWINPlot log;
    log.SetRect(100, 100, 900, 900);
    log.fXScale = 400.f;
    log.fXOffset = 300.f;
    log.bDecadeTicksX = 1;
    // (700 - 300) / 400 = 1 decade, and 10^1 = 10.
    EXPECT_NEAR(PlotXOfLogical(log, 700), 10.f, 1e-4f);
    // log10(100) = 2, so the logical x is 2 * 400 + 300 = 1100, and 1100 / 1.4 = 785.7 gives
    // column 785.
    EXPECT_EQ(ColumnOfPlotX(*pWindow, log, 100.f), int(std::floor(1100 * 1000 / 1400.0)));
    EXPECT_EQ(ColumnOfPlotX(*pWindow, log, 0.f), int(std::floor(log.nLeft * 1000 / 1400.0))) << "no log of 0";
    // Without a client size nothing divides by zero.
    pWindow->fClientWidth = 0;
    EXPECT_EQ(LogicalXOfColumn(*pWindow, 500), 0);
}

TEST_F(TMouseSelectionTest, FullWindowPlotsIgnoreTheButtonAndAComputationOnlyStops) {
    bAuxPlotShown = 1;
    pWindow->EvRButtonDown(0, TPoint{200, 200});
    EXPECT_EQ(bRubberBandActive, 0);
    bAuxPlotShown = 0;
    pWindow->bFitting = true;
    // The press sets bAbort and starts no rectangle, so the moves and the release that follow must
    // not zoom either.
    Drag(200, 100, 600, 250);
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(bRubberBandActive, 0);
    EXPECT_EQ(nZoomLevel, 0);
    // Cleared so that the next check proves the double click itself asks for the stop.
    bAbort = false;
    pWindow->EvRButtonDblClk(0, TPoint{200, 200});
    EXPECT_TRUE(bAbort) << "the un-zoom too only stops the fit";
}

TEST_F(TMouseSelectionTest, TenZoomsStopAtLevelNineAndNineUnzoomsReturnToTheAutomaticRange) {
    const float autoXMin = pDataPlot->fXMin, autoXMax = pDataPlot->fXMax;
    std::vector<float> xmins;
    for (int k = 0; k < 10; ++k) {
        // Each rectangle is 20 columns narrower than the one before, from 200-800 down to 290-710,
        // far above the least width that zooms.
        Drag(200 + 10 * k, 60, 800 - 10 * k, 300);
        xmins.push_back(pDataPlot->fXMin);
    }
    EXPECT_EQ(nZoomLevel, 9);
    // The first index picks the limit: 0 and 1 are x minimum and maximum, 2 and 3 are y minimum
    // and maximum. The second is the level.
    EXPECT_EQ(afZoomHistory[0][9], xmins[9]) << "the tenth range overwrote level 9";
    EXPECT_EQ(bZoomStoresYRange, 1);
    EXPECT_EQ(bRubberBandActive, 0);
    EXPECT_EQ(bRubberBandShown, 0);
    EXPECT_FLOAT_EQ(pDataPlot->fXMin, afZoomHistory[0][9]);
    EXPECT_FLOAT_EQ(pDataPlot->fYMax, afZoomHistory[3][9]);
    // Level k holds the range of drag k - 1, so the first un-zoom, to level 8, shows xmins[7]. The
    // ninth drag's xmins[8] never returns, since the tenth replaced it.
    for (int k = 8; k >= 1; --k) {
        Unzoom();
        EXPECT_EQ(nZoomLevel, k);
        EXPECT_FLOAT_EQ(pDataPlot->fXMin, xmins[size_t(k - 1)]);
    }
    Unzoom();
    EXPECT_EQ(nZoomLevel, 0);
    EXPECT_EQ(pDataPlot->bFixedXRange, 0);
    EXPECT_FLOAT_EQ(pDataPlot->fXMin, autoXMin);
    EXPECT_FLOAT_EQ(pDataPlot->fXMax, autoXMax);
    // Compared as a difference, because earlier steps may already have sounded.
    const int sounds = OkSounds();
    Unzoom();
    EXPECT_EQ(nZoomLevel, 0);
    EXPECT_EQ(OkSounds(), sounds + 1) << "at level 0 only the ok sound";
}

TEST_F(TMouseSelectionTest, RectanglesZoomLikeTheirMirrorAndNarrowOnesChangeNothing) {
    struct Case {
        int x0, y0, x1, y1;
        bool bZooms;
    } cases[] = {
        {300, 80, 700, 250, true},  {700, 80, 300, 250, true},  {300, 250, 700, 80, true},
        {700, 250, 300, 80, true},  {400, 80, 410, 300, false}, {400, 80, 411, 300, true},
        {410, 300, 400, 80, false},
    };
    float ref[4] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " -> " + std::to_string(c.x1) + "," +
                     std::to_string(c.y1));
        // Every case must start from the automatic range: the same columns on an already zoomed
        // plot would convert to other values and miss ref.
        ClearZoomHistory();
        pDataPlot->ResetRange();
        // Read before the drag, because the zoom changes the scale this conversion uses.
        const float xAt300 = PlotXOfColumn(*pWindow, *pDataPlot, 300);
        Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(nZoomLevel, c.bZooms ? 1 : 0);
        EXPECT_EQ(pDataPlot->bFixedXRange, c.bZooms ? 1 : 0);
        EXPECT_EQ(bRubberBandActive, 0);
        // Only the first case fills ref, so it has to stay first in the table.
        if (c.x0 == 300 && c.y0 == 80) {
            for (int k = 0; k < 4; ++k)
                ref[k] = afZoomHistory[k][1];
            EXPECT_LT(ref[0], ref[1]);
            // Rows count downwards while values grow upwards, so this drag from row 80 to 250
            // meets the higher value first and the limits must be swapped.
            EXPECT_LT(ref[2], ref[3]);
            EXPECT_FLOAT_EQ(ref[0], xAt300);
        } else if (c.bZooms && c.x0 != 400) {
            // The rectangle starting at column 400 zooms too but covers other columns, so it is
            // left out of the comparison.
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(afZoomHistory[k][1], ref[k]) << k;
        }
    }
}

TEST_F(TMouseSelectionTest, OutsideThePanelsNoRectangleStartsAndTheReleaseCleansUp) {
    // Row 400 of 700 is 571 per mille: below the data panel (50-475), no distribution plot.
    pWindow->EvRButtonDown(0, TPoint{300, 400});
    // The press is tracked even here; only the drawn rectangle is withheld, and the release still
    // has to end the tracking.
    EXPECT_EQ(bRubberBandActive, 1);
    EXPECT_EQ(bRubberBandShown, 0);
    pWindow->EvMouseMove(0, TPoint{700, 450});
    pWindow->EvRButtonUp(0, TPoint{700, 450});
    EXPECT_EQ(bRubberBandActive, 0);
    EXPECT_EQ(nZoomLevel, 0);
    EXPECT_EQ(pDataPlot->bFixedXRange, 0);
}

TEST_F(TMouseSelectionTest, SetRangeAndFullRangeShareTheHistory) {
    Drag(300, 80, 700, 250);
    // The answers are queued before the command that asks for them.
    TScript::AnswerInput("6.0");
    TScript::AnswerInput("6.5");
    TScript::AnswerInput("-0.1");
    TScript::AnswerInput("1.2");
    pWindow->CmSetRange();
    // The typed range goes on top of the dragged one, as a level of its own, so one un-zoom brings
    // the drag back.
    EXPECT_EQ(nZoomLevel, 2);
    Unzoom();
    EXPECT_EQ(nZoomLevel, 1);
    EXPECT_FLOAT_EQ(pDataPlot->fXMin, afZoomHistory[0][1]);
    pWindow->CmFullRange();
    EXPECT_EQ(nZoomLevel, 0);
    const int sounds = OkSounds();
    Unzoom();
    EXPECT_EQ(OkSounds(), sounds + 1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Integration armed: on c(s) the rectangle spans the distribution panel whatever the pointer's rows; on
// c(s,f/f0) the rows follow the pointer and their f/f0 values reach the integration.
TEST_F(TMouseSelectionTest, DistributionRectanglesIntegrateAndRescaleTheirRange) {
    for (bool b2d : {false, true}) {
        SCOPED_TRACE(b2d ? "c(s,f/f0)" : "c(s)");
        ResetSelection();
        // Frees the c(s) plot of the first pass before MakeDistributionPlot replaces the pointer.
        delete pDistributionPlot;
        MakeDistributionPlot(b2d);
        bModelCofSff0 = b2d;
        bIntegrateRangeSelection = 1;
        bDistributionRangeArmed = 1;
        // Dragged upwards, from row 600 to 520, so that on c(s,f/f0) the lower f/f0 value comes
        // first.
        Drag(300, 600, 700, 520);
        // Panel edges are in thousandths of the window height; with 700 rows they are scaled by
        // 0.7 and rounded down.
        const int top = int(std::floor(nDistributionPanelTop * 700 / 1000.0));
        const int bottom = int(std::floor(nDistributionPanelBottom * 700 / 1000.0));
        // On c(s) the anchor snaps to the bottom edge and the corner to the top, replacing the
        // pointer's rows.
        EXPECT_EQ(ptRubberAnchor.y, b2d ? 600 : bottom);
        EXPECT_EQ(ptRubberCorner.y, b2d ? 520 : top);
        const TRangeToolCall* integrate = Call("IntegrateDistributionRange");
        ASSERT_NE(integrate, nullptr);
        EXPECT_FLOAT_EQ(integrate->a, PlotXOfColumn(*pWindow, *pDistributionPlot, 300));
        EXPECT_FLOAT_EQ(integrate->b, PlotXOfColumn(*pWindow, *pDistributionPlot, 700));
        const float ylow = pDistributionPlot->SecondaryYFromPixel(LogicalYOfRow(*pWindow, b2d ? 600 : bottom));
        const float yhigh = pDistributionPlot->SecondaryYFromPixel(LogicalYOfRow(*pWindow, b2d ? 520 : top));
        EXPECT_FLOAT_EQ(integrate->c, ylow);
        EXPECT_FLOAT_EQ(integrate->d, yhigh);
        if (b2d) {
            EXPECT_LT(integrate->c, integrate->d);
        }
        const TRangeToolCall* rescale = Call("RescaleDistributionPlotToRange");
        ASSERT_NE(rescale, nullptr) << "the press in the panel armed the rescale";
        EXPECT_FLOAT_EQ(rescale->a, integrate->a);
        // Both requests serve one rectangle: the release clears them, so the next drag does not
        // integrate again.
        EXPECT_EQ(bIntegrateRangeSelection, 0);
        EXPECT_EQ(bDistributionRescaleArmed, 0);
        // The tracking shaded the range live: the new range in red (style 12, colour 255).
        int nRed = 0;
        // The four numbers of a record depend on the tool: for the integration c and d are the
        // f/f0 limits, for the shading they are style and colour. Shadings with another style or
        // colour are not counted.
        for (const TRangeToolCall& c : vRangeToolCalls)
            nRed += std::string(c.pszName) == "ShadeDistributionRange" && c.c == 12.f && c.d == 255.f;
        // One for each of the two moves in Drag.
        EXPECT_EQ(nRed, 2);
        EXPECT_EQ(nZoomLevel, 0) << "the data plot keeps its range";
    }
}

TEST_F(TMouseSelectionTest, AReleaseDeclinesMovingTheMeniscusBoundsWhileThatQuestionIsOpen) {
    const float minBound = fMinMeniscus, maxBound = fMaxMeniscus;
    bMarkerMovePending = bMeniscusBoundsMoved = 1;
    // No rectangle is active here, so the release has only the open question to settle.
    pWindow->EvRButtonUp(0, TPoint{10, 10});
    EXPECT_EQ(bMeniscusBoundsMoved, 0);
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_EQ(fMinMeniscus, minBound);
    EXPECT_EQ(fMaxMeniscus, maxBound);
}

} // namespace
