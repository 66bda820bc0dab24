// Moving the radial markers with the left button on a scripted main window of 1000 x 700 pixels with three
// loaded scans: the grab reach and order, the pending move at the release, and the values a confirmation
// writes with their margins.
#include <cmath>
#include <string>

#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "data/scan_set.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "plot/screen_button.h"
#include "tests/app/display_fixture.h"
#include "tests/support/store_access.h"

namespace {

class TMarkerMovesTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        if (IsSkipped()) return;
        LoadWithPlotsOnMouseClient();
        Reset();
    }
    void TearDown() override {
        Reset();
        BufferMismatchModel = TBufferMismatchRecord{};
        bBufferMismatch = 0;
        TDisplayCommandsTest::TearDown();
    }
    static void Reset() {
        for (uint8_t& b : abMarkerGrab)
            b = 0;
        bMarkerDragging = bMarkerMovePending = bMeniscusBoundsMoved = bBottomBoundsMoved = 0;
        bMarkedRadiusShown = 0;
        nXorMarkerLastX = 0;
        bRubberBandActive = bRubberBandShown = bRubberBandInDataPanel = bRubberBandInDistribution = 0;
        RemoveConfirmButtons(nullptr);
        nConfirmButtonsX = nConfirmButtonsY = 0;
    }
    // The markers spread over the data: meniscus 6.00 (bounds 5.95, 6.05), limits 6.08 and 6.9, bottom 7.1
    // (bounds 7.05, 7.15), the mismatch meniscus at the meniscus.
    void SpreadMarkers() {
        Writable(fMeniscus) = 6.0f, fMinMeniscus = 5.95f, fMaxMeniscus = 6.05f;
        fFitLeftLim = 6.08f, fFitRightLim = 6.9f;
        Writable(fBottom) = 7.1f, fMinBottom = 7.05f, fMaxBottom = 7.15f;
        BufferMismatchModel.dMeniscusDifference = 0;
    }
    int Column(float r) const { return ColumnOfPlotX(*pWindow, *pDataPlot, r); }
    static constexpr int kRow = 150; // inside the data panel (214 per mille)
};

TEST_F(TMarkerMovesTest, AMarkerIsGrabbedWithinOnePixelAndByTheGrabOrder) {
    SpreadMarkers();
    const int m = Column(fMeniscus);
    struct Case {
        int dx;
        int expected;
    } cases[] = {{0, kMarkerMeniscus}, {1, kMarkerMeniscus}, {-1, kMarkerMeniscus}, {2, -1}, {-2, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(GrabbedMarkerAt(*pWindow, m + c.dx), c.expected) << c.dx;
    // The left limit on the meniscus: the limit comes first.
    fFitLeftLim = fMeniscus;
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, m), kMarkerLeftLimit);
    SpreadMarkers();
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, Column(fBottom)), kMarkerBottom);
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, Column(fMaxBottom)), kMarkerMaxBottom);
    // The mismatch meniscus 0.2 cm below the meniscus is grabbed only while the buffer-mismatch model shows it.
    BufferMismatchModel.dMeniscusDifference = 0.2;
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, Column(5.8f)), -1);
    bBufferMismatch = 1;
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, Column(5.8f)), -1) << "without the meniscus mismatch";
    BufferMismatchModel.bMeniscusMismatch = 1;
    EXPECT_EQ(GrabbedMarkerAt(*pWindow, Column(5.8f)), kMarkerMismatchMeniscus);
}

TEST_F(TMarkerMovesTest, AReleaseOutsideThePanelLeavesTheMovePendingAtTheReleaseColumn) {
    SpreadMarkers();
    const int m = Column(fMeniscus);
    pWindow->EvLButtonDown(0, TPoint{m, kRow});
    ASSERT_EQ(bMarkerDragging, 1);
    EXPECT_EQ(abMarkerGrab[kMarkerMeniscus], 1);
    pWindow->EvMouseMove(0, TPoint{m + 30, kRow});
    pWindow->EvLButtonUp(0, TPoint{m + 60, 600}); // below the data panel
    EXPECT_EQ(bMarkerDragging, 0);
    EXPECT_EQ(bMarkerMovePending, 1);
    EXPECT_EQ(nPendingMarkerX, m + 60);
    EXPECT_FLOAT_EQ(fMarkedRadius, PlotXOfColumn(*pWindow, *pDataPlot, m + 60));
    EXPECT_FLOAT_EQ(fMeniscus, 6.0f) << "the value waits for the confirmation";
    ASSERT_NE(pConfirmButton, nullptr);
    ASSERT_NE(pCancelButton, nullptr);
    EXPECT_EQ(nConfirmButtonsX, m + 60);
    EXPECT_EQ(pConfirmButton->pszOffText, "confirm");
    // Any other left click cancels it.
    pWindow->EvLButtonDown(0, TPoint{10, kRow});
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_EQ(abMarkerGrab[kMarkerMeniscus], 0);
    EXPECT_FLOAT_EQ(fMeniscus, 6.0f);
}

// Dragging the meniscus and pressing Enter applies the move; the bounds question follows and Esc declines it.
TEST_F(TMarkerMovesTest, EnterConfirmsADraggedMeniscusAndEscKeepsItsBounds) {
    SpreadMarkers();
    bDataChanged = 0;
    const int from = Column(fMeniscus), to = Column(6.02f);
    pWindow->EvLButtonDown(0, TPoint{from, kRow});
    pWindow->EvMouseMove(0, TPoint{to, kRow});
    pWindow->EvLButtonUp(0, TPoint{to, kRow});
    const float R = fMarkedRadius;
    pWindow->EvChar(kKeyReturn, 1, 0);
    EXPECT_FLOAT_EQ(fMeniscus, R);
    EXPECT_EQ(bDataChanged, 1);
    EXPECT_EQ(bMeniscusBoundsMoved, 1);
    EXPECT_EQ(bMarkerMovePending, 1) << "the bounds question waits";
    ASSERT_NE(pConfirmButton, nullptr) << "the bounds question waits on the buttons";
    EXPECT_EQ(pConfirmButton->pszOffText, "move fit limits, too?");
    pWindow->EvChar(kKeyEscape, 1, 0);
    EXPECT_EQ(bMeniscusBoundsMoved, 0);
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_FLOAT_EQ(fMinMeniscus, 5.95f);
    EXPECT_FLOAT_EQ(fMaxMeniscus, 6.05f);
    for (uint8_t b : abMarkerGrab)
        EXPECT_EQ(b, 0);
}

// The values of the confirmation table, before the fit limits are clamped into the data.
TEST_F(TMarkerMovesTest, ConfirmationsKeepTheMarginsBetweenMarkers) {
    struct Case {
        const char* pszName;
        int nMarker;
        float R;
        // expected meniscus, its bounds, left and right limit, bottom, its bounds
        float men, minMen, maxMen, left, right, bot, minBot, maxBot;
        float leftBefore = 0; // the left limit before the move (0: 6.08)
    } cases[] = {
        {"meniscus right of its upper bound and the left limit", kMarkerMeniscus, 6.10f, 6.10f, 5.95f, 6.102f,
         6.105f, 6.9f, 7.1f, 7.05f, 7.15f},
        {"bottom above its upper bound: no margin", kMarkerBottom, 7.2f, 6.0f, 5.95f, 6.05f, 6.08f, 6.9f, 7.2f,
         7.05f, 7.2f},
        {"bottom below the right limit", kMarkerBottom, 6.85f, 6.0f, 5.95f, 6.05f, 6.08f, 6.85f, 6.85f, 6.85f,
         7.15f},
        {"left limit right of the right one: swapped", kMarkerLeftLimit, 6.95f, 6.0f, 5.95f, 6.05f, 6.9f, 6.95f,
         7.1f, 7.05f, 7.15f},
        {"right limit left of the left one: swapped", kMarkerRightLimit, 5.9f, 6.0f, 5.95f, 6.05f, 5.9f, 6.08f,
         7.1f, 7.05f, 7.15f},
        {"right limit below the meniscus: the meniscus", kMarkerRightLimit, 5.99f, 6.0f, 5.95f, 6.05f, 5.8f, 6.0f,
         7.1f, 7.05f, 7.15f, 5.8f},
        {"lower meniscus bound above the upper: swapped", kMarkerMinMeniscus, 6.07f, 6.05f, 6.05f, 6.07f, 6.08f,
         6.9f, 7.1f, 7.05f, 7.15f},
        {"upper bottom bound below the lower: swapped, the bottom follows", kMarkerMaxBottom, 7.0f, 6.0f, 5.95f,
         6.05f, 6.08f, 6.9f, 7.05f, 7.0f, 7.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        SpreadMarkers();
        if (c.leftBefore != 0) fFitLeftLim = c.leftBefore;
        abMarkerGrab[c.nMarker] = 1;
        ApplyMarkerConfirmation(pWindow.get(), c.R);
        EXPECT_FLOAT_EQ(fMeniscus, c.men);
        EXPECT_FLOAT_EQ(fMinMeniscus, c.minMen);
        EXPECT_FLOAT_EQ(fMaxMeniscus, c.maxMen);
        EXPECT_FLOAT_EQ(fFitLeftLim, c.left);
        EXPECT_FLOAT_EQ(fFitRightLim, c.right);
        EXPECT_FLOAT_EQ(fBottom, c.bot);
        EXPECT_FLOAT_EQ(fMinBottom, c.minBot);
        EXPECT_FLOAT_EQ(fMaxBottom, c.maxBot);
        EXPECT_EQ(abMarkerGrab[c.nMarker], 0);
    }
    // The bounds question of the meniscus case: the shifted bounds 6.05 and 6.15, then the upper bound below the
    // left limit (6.105 - 0.001).
    Reset();
    SpreadMarkers();
    abMarkerGrab[kMarkerMeniscus] = 1;
    ApplyMarkerConfirmation(pWindow.get(), 6.10f);
    EXPECT_NEAR(fShiftedMinBound, 6.05f, 1e-6);
    EXPECT_NEAR(fShiftedMaxBound, 6.15f, 1e-6);
    ASSERT_EQ(bMeniscusBoundsMoved, 1);
    ApplyMarkerConfirmation(pWindow.get(), 0.f);
    EXPECT_EQ(bMeniscusBoundsMoved, 0);
    EXPECT_NEAR(fMinMeniscus, 6.05f, 1e-6);
    EXPECT_NEAR(fMaxMeniscus, 6.104f, 1e-6);
}

// The whole completion clamps the limits into the data (the left limit at least 0.01 cm right of the meniscus)
// and marks the data changed, whatever was moved; a cancel changes nothing.
TEST_F(TMarkerMovesTest, ACompletionClampsTheLimitsAndACancelChangesNothing) {
    SpreadMarkers();
    bDataChanged = 0;
    abMarkerGrab[kMarkerMeniscus] = 1;
    fMarkedRadius = 6.10f;
    bMarkerMovePending = 1;
    FinishMouseSelection(pWindow.get(), true);
    EXPECT_FLOAT_EQ(fMeniscus, 6.10f);
    EXPECT_GE(fFitLeftLim, fMeniscus + 0.01f - 1e-6f);
    EXPECT_EQ(bDataChanged, 1);

    Reset();
    SpreadMarkers();
    bDataChanged = 0;
    abMarkerGrab[kMarkerMinBottom] = 1;
    fMarkedRadius = 7.3f;
    bMarkerMovePending = 1;
    FinishMouseSelection(pWindow.get(), false);
    EXPECT_FLOAT_EQ(fMinBottom, 7.05f);
    EXPECT_EQ(abMarkerGrab[kMarkerMinBottom], 0);
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_EQ(bDataChanged, 0);
}

} // namespace
