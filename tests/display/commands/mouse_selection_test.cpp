// The right-button rectangle on a scripted main window of 1000 x 700 pixels with three loaded scans: the
// pixel conversions, the guard of the handlers, the zoom history and its un-zoom, and the integration and
// rescale of a distribution range (grid 0.5, 1.0, ..., 10.0 S; c = 0.5, 1, 0.5 at 2.5, 3, 3.5 S and 0.25, 0.5,
// 0.25 at 6.5, 7, 7.5 S).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/commands/mouse_selection.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "display/commands/panel_overlays.h"
#include "distributions/commands/distribution_commands.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/peak_info.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "numerics/polling.h"
#include "platform/dc.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "tests/app/display_fixture.h"

namespace {

class TMouseSelectionTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        if (IsSkipped()) return;
        LoadWithPlotsOnMouseClient();
        ResetSelection();
    }
    void TearDown() override {
        ResetSelection();
        ClearPeakLabels();
        FreeDistributionGrid();
        ResetDistributionData(); // the plot with its curves
        bModelCofSff0 = bModelCofS = bModelContinuous = 0;
        bWizardMessages = true;
        bAuxPlotShown = bKivaPlotShown = 0;
        pWindow->bFitting = pWindow->bRunning = false;
        bAbort = false;
        TDisplayCommandsTest::TearDown();
    }
    static void ResetSelection() {
        bRubberBandActive = bRubberBandShown = bRubberBandInDataPanel = bRubberBandInDistribution = 0;
        bZoomStoresYRange = 0;
        bRangeSelectionPending = bRangeForIntegration = bRangeForRescale = 0;
        bMarkerMovePending = bMeniscusBoundsMoved = 0;
    }
    // Presses the right button at (x0, y0), moves to (x1, y1) and releases it there.
    void Drag(int x0, int y0, int x1, int y1) {
        pWindow->EvRButtonDown(0, TPoint{x0, y0});
        pWindow->EvMouseMove(0, TPoint{(x0 + x1) / 2, (y0 + y1) / 2});
        pWindow->EvMouseMove(0, TPoint{x1, y1});
        pWindow->EvRButtonUp(0, TPoint{x1, y1});
    }
    void Unzoom() { pWindow->EvRButtonDblClk(0, TPoint{500, 200}); }
    // The c(s) of the header loaded as a computed distribution and its plot over the distribution panel; with
    // a second y scale (f/f0 1 to 3) for c(s,f/f0).
    void MakeDistributionPlot(bool bSecondary) {
        bModelContinuous = bModelCofS = 1;
        bWizardMessages = false;
        std::ofstream file(PathOf("t2.dat"));
        for (int j = 1; j <= 20; ++j) {
            const double c = j == 6 ? 1 : j == 5 || j == 7 ? 0.5 : j == 14 ? 0.5 : j == 13 || j == 15 ? 0.25 : 0;
            file << 0.5 * j << " " << c << "\n";
        }
        file.close();
        ASSERT_TRUE(LoadDistributionFromFile(PathOf("t2.dat").c_str()));
        BuildDistributionPlot();
        ASSERT_NE(pDistributionPlot, nullptr);
        if (bSecondary) pDistributionPlot->SetSecondaryYRange(1.0f, 3.0f);
        pDistributionPlot->Render();
    }
    // Red pixels of the window's columns [x0, x1] in the distribution panel.
    int RedPixels(int x0, int x1) const {
        const auto image = pWindow->GrabImage();
        const int top = int(nDistributionPanelTop * 700 / 1000.0), bottom = int(nDistributionPanelBottom * 700 / 1000.0);
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = x0; x <= x1; ++x)
                n += image.Pixel(x, y) == 0xFF0000u;
        return n;
    }
};

TEST_F(TMouseSelectionTest, PixelsConvertToLogicalUnitsAndPlotValuesBothWays) {
    EXPECT_EQ(LogicalXOfColumn(*pWindow, 500), 700);
    EXPECT_EQ(LogicalYOfRow(*pWindow, 350), 500);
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
    EXPECT_NEAR(PlotXOfLogical(log, 700), 10.f, 1e-4f);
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
    Drag(200, 100, 600, 250);
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(bRubberBandActive, 0);
    EXPECT_EQ(nZoomLevel, 0);
    bAbort = false;
    pWindow->EvRButtonDblClk(0, TPoint{200, 200});
    EXPECT_TRUE(bAbort) << "the un-zoom too only stops the fit";
}

TEST_F(TMouseSelectionTest, TenZoomsStopAtLevelNineAndNineUnzoomsReturnToTheAutomaticRange) {
    const float autoXMin = pDataPlot->fXMin, autoXMax = pDataPlot->fXMax;
    std::vector<float> xmins;
    for (int k = 0; k < 10; ++k) {
        Drag(200 + 10 * k, 60, 800 - 10 * k, 300);
        xmins.push_back(pDataPlot->fXMin);
    }
    EXPECT_EQ(nZoomLevel, 9);
    EXPECT_EQ(afZoomHistory[0][9], xmins[9]) << "the tenth range overwrote level 9";
    EXPECT_EQ(bZoomStoresYRange, 1);
    EXPECT_EQ(bRubberBandActive, 0);
    EXPECT_EQ(bRubberBandShown, 0);
    EXPECT_FLOAT_EQ(pDataPlot->fXMin, afZoomHistory[0][9]);
    EXPECT_FLOAT_EQ(pDataPlot->fYMax, afZoomHistory[3][9]);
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
        ClearZoomHistory();
        pDataPlot->ResetRange();
        const float xAt300 = PlotXOfColumn(*pWindow, *pDataPlot, 300);
        Drag(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(nZoomLevel, c.bZooms ? 1 : 0);
        EXPECT_EQ(pDataPlot->bFixedXRange, c.bZooms ? 1 : 0);
        EXPECT_EQ(bRubberBandActive, 0);
        if (c.x0 == 300 && c.y0 == 80) {
            for (int k = 0; k < 4; ++k)
                ref[k] = afZoomHistory[k][1];
            EXPECT_LT(ref[0], ref[1]);
            EXPECT_LT(ref[2], ref[3]);
            EXPECT_FLOAT_EQ(ref[0], xAt300);
        } else if (c.bZooms && c.x0 != 400) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(afZoomHistory[k][1], ref[k]) << k;
        }
    }
}

TEST_F(TMouseSelectionTest, OutsideThePanelsNoRectangleStartsAndTheReleaseCleansUp) {
    // Row 400 of 700 is 571 per mille: below the data panel (50-475), no distribution plot.
    pWindow->EvRButtonDown(0, TPoint{300, 400});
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
    TScript::AnswerInput("6.0");
    TScript::AnswerInput("6.5");
    TScript::AnswerInput("-0.1");
    TScript::AnswerInput("1.2");
    pWindow->CmSetRange();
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
// c(s,f/f0) the rows follow the pointer and their f/f0 values reach the integration. The range is shaded
// red while the pointer moves, the box reports the integral, and the plot returns to full scale (which
// also disarms the rescale that the press in the panel armed).
TEST_F(TMouseSelectionTest, DistributionRectanglesIntegrateTheirRange) {
    for (bool b2d : {false, true}) {
        SCOPED_TRACE(b2d ? "c(s,f/f0)" : "c(s)");
        ResetSelection();
        FreeDistributionGrid();
        ResetDistributionData(); // the plot with its curves
        MakeDistributionPlot(b2d);
        bModelCofSff0 = b2d;
        bRangeForIntegration = 1;
        bRangeSelectionPending = 1;
        pDistributionPlot->SetRange(2, 9, 0, 1);
        pDistributionPlot->Render();
        {
            TClientDC dc(*pWindow); // a white window: no shading of the previous case
            dc.FillRect(TRect{0, 0, 1000, 700}, TBrush(MakeColor(255, 255, 255)));
        }
        TScript::ClearTranscript();
        TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
        const float x1 = PlotXOfColumn(*pWindow, *pDistributionPlot, 300);
        const float x2 = PlotXOfColumn(*pWindow, *pDistributionPlot, 700);
        const int top = int(std::floor(nDistributionPanelTop * 700 / 1000.0));
        const int bottom = int(std::floor(nDistributionPanelBottom * 700 / 1000.0));
        const float ylow = pDistributionPlot->SecondaryYFromPixel(LogicalYOfRow(*pWindow, b2d ? 600 : bottom));
        const float yhigh = pDistributionPlot->SecondaryYFromPixel(LogicalYOfRow(*pWindow, b2d ? 520 : top));
        if (b2d) {
            EXPECT_LT(ylow, yhigh);
        }
        pWindow->EvRButtonDown(0, TPoint{300, 600});
        EXPECT_EQ(bRangeForRescale, 1) << "a press in the panel arms the rescale";
        EXPECT_EQ(RedPixels(0, 999), 0);
        pWindow->EvMouseMove(0, TPoint{500, 560});
        pWindow->EvMouseMove(0, TPoint{700, 520});
        EXPECT_GT(RedPixels(300, 700), 0) << "the live shading";
        EXPECT_EQ(RedPixels(0, 290) + RedPixels(710, 999), 0) << "only inside the rectangle";
        pWindow->EvRButtonUp(0, TPoint{700, 520});
        EXPECT_EQ(ptRubberAnchor.y, b2d ? 600 : bottom);
        EXPECT_EQ(ptRubberCorner.y, b2d ? 520 : top);

        const auto boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        char head[200];
        if (b2d)
            std::snprintf(head, sizeof head, "Integral from %f to %f (x) and %f to %f (y):\n", double(x1), double(x2),
                          double(ylow), double(yhigh));
        else
            std::snprintf(head, sizeof head, "Integral from %f to %f:\n", double(x1), double(x2));
        EXPECT_EQ(boxes[0].sText.rfind(head, 0), 0u) << boxes[0].sText;
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, 0.5f) << "full scale after the integration";
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, 10);
        EXPECT_EQ(bRangeForIntegration + bRangeSelectionPending + bRangeForRescale, 0);
        EXPECT_EQ(nZoomLevel, 0) << "the data plot keeps its range";
    }
}

// Esc cancels an armed integration: the next rectangle in the panel only rescales.
TEST_F(TMouseSelectionTest, EscCancelsAnArmedIntegration) {
    MakeDistributionPlot(false);
    bRangeForIntegration = bRangeSelectionPending = 1;
    pWindow->EvChar(kKeyEscape, 1, 0);
    EXPECT_EQ(bRangeForIntegration + bRangeSelectionPending + bRangeForRescale, 0);
    const float x1 = PlotXOfColumn(*pWindow, *pDistributionPlot, 400);
    Drag(400, 600, 800, 520);
    EXPECT_TRUE(TScript::Records("box").empty()) << TScript::TranscriptText();
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, x1);
}

// Without integration a rectangle in the panel rescales the plot to its columns, y from 0 to the largest
// value inside; one of 10 pixels or less changes nothing and leaves the selection armed.
TEST_F(TMouseSelectionTest, DistributionRectanglesRescaleThePlot) {
    MakeDistributionPlot(false);
    const float xmin0 = pDistributionPlot->fXMin, xmax0 = pDistributionPlot->fXMax;
    Drag(300, 600, 310, 520);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, xmin0);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, xmax0);
    EXPECT_EQ(bRangeSelectionPending + bRangeForRescale, 2);

    const float x1 = PlotXOfColumn(*pWindow, *pDistributionPlot, 400);
    const float x2 = PlotXOfColumn(*pWindow, *pDistributionPlot, 800);
    ASSERT_LT(x1, 6.5f);
    ASSERT_GT(x1, 3.5f) << "the range holds only the smaller peak";
    ASSERT_GT(x2, 7.f);
    Drag(800, 520, 400, 600);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, x1);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, x2);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMin, 0);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 0.5f);
    EXPECT_EQ(bRangeSelectionPending + bRangeForRescale, 0);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_EQ(nZoomLevel, 0);
}

// The main window's handlers: a left click on a label opens its box, the next paint plays the labels again
// and the one after it drops them; Esc removes them at once.
TEST_F(TMouseSelectionTest, PeakLabelsAnswerClicksPaintAndEsc) {
    MakeDistributionPlot(false);
    ASSERT_TRUE(pWindow->Resize(1400, 1000)); // client pixels equal layout units
    pWindow->fClientWidth = 1400.f;
    pWindow->fClientHeight = 1000.f;
    pWindow->Find(CM_SHOW_PEAK_MW);
    ASSERT_EQ(nPeakLabels, 2);
    const CScreenButton& label = *apPeakLabelButton[2];
    const TRect area{label.nLeft, label.nTop, label.nRight + 1, label.nBottom + 1};
    auto Region = [&] {
        const TBitmap image = pWindow->GrabImage();
        std::vector<uint32_t> pixels;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) pixels.push_back(image.Pixel(x, y));
        return pixels;
    };

    TScript::ClearTranscript();
    TScript::AnswerBox("PEAK INFO", "", kIdOk);
    pWindow->EvLButtonDown(0, TPoint{(label.nLeft + label.nRight) / 2, (label.nTop + label.nBottom) / 2});
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    EXPECT_EQ(boxes[0].sText, PeakInfoText(7, 0.5f, afPeakLabelFraction[2]));
    EXPECT_FALSE(label.bState) << "the label reads as before";
    const auto shown = Region();

    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    ASSERT_EQ(nPeakLabels, 2) << "fresh labels survive one paint";
    EXPECT_EQ(Region(), shown) << "and are played again";
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    EXPECT_EQ(nPeakLabels, 0);
    EXPECT_NE(Region(), shown);

    pWindow->Find(CM_SHOW_PEAK_MW);
    ASSERT_EQ(nPeakLabels, 2);
    pWindow->EvChar(kKeyEscape, 1, 0);
    EXPECT_EQ(nPeakLabels, 0);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TMouseSelectionTest, AReleaseDeclinesMovingTheMeniscusBoundsWhileThatQuestionIsOpen) {
    const float minBound = fMinMeniscus, maxBound = fMaxMeniscus;
    bMarkerMovePending = bMeniscusBoundsMoved = 1;
    pWindow->EvRButtonUp(0, TPoint{10, 10});
    EXPECT_EQ(bMeniscusBoundsMoved, 0);
    EXPECT_EQ(bMarkerMovePending, 0);
    EXPECT_EQ(fMinMeniscus, minBound);
    EXPECT_EQ(fMaxMeniscus, maxBound);
}

} // namespace
