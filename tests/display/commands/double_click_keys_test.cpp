// Double clicks and keys on a scripted main window of 1000 x 700 pixels with three loaded scans: the marks of
// a left double click and what Enter, Tab, Esc and the arrow keys make of them, the molar-mass label of a
// Ctrl + right double click over a c(s) (grid 0.5, 1.0, ..., 100 S), and F1 over an open menu.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "distributions/commands/distribution_commands.h"
#include "display/commands/double_clicks.h"
#include "display/commands/key_input.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/screen_buttons.h"
#include "data/cell_limits.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_limits.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "numerics/hydro/hydro.h"
#include "platform/dc.h"
#include "numerics/hydro/solvent.h"
#include "numerics/polling.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "tests/app/display_fixture.h"
#include "tests/support/store_access.h"

namespace {

class TDoubleClickKeysTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        if (IsSkipped()) return;
        LoadWithPlotsOnMouseClient();
        Reset();
        Writable(fMeniscus) = 6.0f, fMinMeniscus = 5.98f, fMaxMeniscus = 6.02f;
        fFitLeftLim = 6.08f, fFitRightLim = 6.9f;
        Writable(fBottom) = 7.1f, fMinBottom = 7.05f, fMaxBottom = 7.15f;
        BufferMismatchModel = TBufferMismatchRecord{};
        bUserFitLimits = 0;
        rmin = 1000, rmax = 0;
        for (int i = 1; i <= nScans; ++i) {
            rmin = std::min(rmin, ppfRadius[i][1]);
            rmax = std::max(rmax, ppfRadius[i][pnScanPoints[i]]);
        }
    }
    void TearDown() override {
        Reset();
        BufferMismatchModel = TBufferMismatchRecord{};
        ClearPeakLabels();
        FreeDistributionGrid();
        ResetDistributionData();
        bModelCofS = bModelContinuous = bModelCofSWithMsTable = 0;
        bWizardMessages = true;
        pWindow->bFitting = pWindow->bRunning = false;
        pWindow->bHelpMode = false;
        bAbort = false;
        delete pRemoveNoiseButton;
        pRemoveNoiseButton = nullptr;
        TDisplayCommandsTest::TearDown();
    }
    static void Reset() {
        for (uint8_t& b : abMarkerGrab)
            b = 0;
        bMarkerDragging = bMarkerMovePending = bMeniscusBoundsMoved = bBottomBoundsMoved = 0;
        bMarkedRadiusShown = 0;
        fMarkedRadius = 0;
        bPendingMeniscusOrBottom = bPendingMismatchMeniscus = bPendingFitLimit = 0;
        nXorMarkerLastX = 0;
        bRubberBandActive = bRubberBandShown = bRubberBandInDataPanel = bRubberBandInDistribution = 0;
        RemoveConfirmButtons(nullptr);
    }
    int Column(float r) const { return ColumnOfPlotX(*pWindow, *pDataPlot, r); }
    float RadiusAt(int x) const { return PlotXOfColumn(*pWindow, *pDataPlot, x); }
    // A left double click with these key-state flags at the column of radius r.
    float Mark(float r, unsigned flags = kModLButton) {
        const int x = Column(r);
        pWindow->EvLButtonDblClk(flags, TPoint{x, kRow});
        return RadiusAt(x);
    }
    void Key(unsigned nChar) { pWindow->EvChar(nChar, 1, 0); }
    std::vector<std::string> TextsAt(int x, int y) const {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == x && r.y == y) texts.push_back(r.sText);
        return texts;
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("box")) texts.push_back(r.sText);
        return texts;
    }
    // A c(s) from 0.5 to 100 S with one peak at 4 S, its plot over the distribution panel.
    void MakeDistributionPlot() {
        bModelContinuous = bModelCofS = 1;
        bWizardMessages = false;
        std::ofstream file(PathOf("cs.dat"));
        for (int j = 1; j <= 200; ++j) file << 0.5 * j << " " << (j == 8 ? 1.0 : 0.0) << "\n";
        file.close();
        ASSERT_TRUE(LoadDistributionFromFile(PathOf("cs.dat").c_str()));
        BuildDistributionPlot();
        ASSERT_NE(pDistributionPlot, nullptr);
        pDistributionPlot->Render();
    }
    static void Solvent() {
        Writable(fFrictionalRatio) = 1.2f;
        Writable(fVbar) = fVbar20 = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        Writable(fVbarRho) = 0.73f;
        fTemperatureK = 293.15f;
    }
    static constexpr int kRow = 150;    // inside the data panel
    static constexpr int kDistRow = 600; // inside the distribution panel
    float rmin = 0, rmax = 0;
};

// Flags 1, 9, 5 and 13 give the fit-limit, meniscus-or-bottom, mismatch-meniscus and fit-limit marks; each
// shows its radius at (10, 50) and the confirm buttons at the pointer, and hides the line it replaces.
TEST_F(TDoubleClickKeysTest, LeftDoubleClicksMarkARadiusByTheirKeys) {
    struct Case {
        unsigned flags;
        uint8_t *pPending;
        int nGrab;
    } cases[] = {{1, &bPendingFitLimit, kMarkerLeftLimit},
                 {9, &bPendingMeniscusOrBottom, kMarkerMeniscus},
                 {5, &bPendingMismatchMeniscus, kMarkerMismatchMeniscus},
                 {13, &bPendingFitLimit, kMarkerLeftLimit}};
    for (const Case& c : cases) {
        Reset();
        TScript::ClearTranscript();
        const int x = Column(6.5f);
        pWindow->EvLButtonDblClk(c.flags, TPoint{x, kRow});
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(*c.pPending, 1);
        EXPECT_EQ(bPendingFitLimit + bPendingMeniscusOrBottom + bPendingMismatchMeniscus, 1);
        EXPECT_EQ(abMarkerGrab[c.nGrab], 1);
        EXPECT_EQ(bMarkerMovePending, 1);
        EXPECT_EQ(bMarkedRadiusShown, 1);
        EXPECT_FLOAT_EQ(fMarkedRadius, RadiusAt(x));
        char text[32];
        std::snprintf(text, sizeof text, "%1.4f    ", double(RadiusAt(x)));
        EXPECT_EQ(TextsAt(10, 50), std::vector<std::string>{text});
        ASSERT_NE(pConfirmButton, nullptr);
        EXPECT_EQ(nConfirmButtonsX, x);
        EXPECT_EQ(nConfirmButtonsY, kRow);
    }
    // A second double click moves the mark and keeps its kind and buttons.
    const float r = Mark(6.7f, 9);
    EXPECT_FLOAT_EQ(fMarkedRadius, r);
    EXPECT_EQ(bPendingFitLimit, 1);
    EXPECT_EQ(bPendingMeniscusOrBottom, 0);
    EXPECT_NE(pConfirmButton, nullptr);
    EXPECT_EQ(nPendingMarkerX, Column(6.7f));
}

// A Shift double click without a meniscus shows the buttons without a marked line; Enter moves the mismatch
// meniscus there (offset 0 - radius). A double click on the noise button is a click; while dragging nothing.
TEST_F(TDoubleClickKeysTest, ShiftWithoutMeniscusAndDoubleClicksOnButtons) {
    Writable(fMeniscus) = 0;
    const float r = Mark(6.3f, kModLButton | kModShift);
    EXPECT_EQ(bMarkedRadiusShown, 0);
    EXPECT_EQ(bPendingMismatchMeniscus, 0);
    EXPECT_EQ(bMarkerMovePending, 1);
    EXPECT_NE(pConfirmButton, nullptr);
    Key(kKeyReturn);
    EXPECT_DOUBLE_EQ(BufferMismatchModel.dMeniscusDifference, 0.0 - double(r));
    EXPECT_EQ(bMarkerMovePending, 0);

    Reset();
    pRemoveNoiseButton = new CScreenButton;
    pRemoveNoiseButton->iKind = 1;
    pRemoveNoiseButton->SetPosition(13, 1000, 30, 1300); // logical units: columns 714..928, rows 9..21
    pWindow->EvLButtonDblClk(kModLButton, TPoint{800, 15});
    EXPECT_EQ(bMarkerMovePending, 0) << "a click on the button, not a mark";
    EXPECT_EQ(bPendingFitLimit, 0);
    EXPECT_FALSE(pRemoveNoiseButton->bState);

    bMarkerDragging = 1;
    Mark(6.5f);
    EXPECT_EQ(bMarkerMovePending, 0);
}

// Enter with a meniscus-or-bottom mark: no question while either is 0; near a data end the question of that
// end first; No to both removes the mark; ties go to the meniscus. Tab is Enter.
TEST_F(TDoubleClickKeysTest, EnterMakesTheMarkTheMeniscusOrTheBottom) {
    struct Case {
        const char* pszName;
        float men, bot, r;
        std::vector<int> answers; // to the questions, in order
        std::vector<std::string> questions;
        float menAfter, botAfter; // < 0: the marked radius
        unsigned key = kKeyReturn;
    } cases[] = {
        {"both 0: the meniscus", 0, 0, 6.5f, {}, {}, -1, 0},
        {"bottom 0: the bottom", 6.0f, 0, 7.0f, {}, {}, 6.0f, -1},
        // 5.5 lies below the data, 7.4 beyond them
        {"near the right end, bottom first", 5.5f, 7.4f, 7.1f, {kIdYes}, {"set bottom?"}, 5.5f, -1},
        {"near the right end, then the meniscus", 5.5f, 7.4f, 7.1f, {kIdNo, kIdYes},
         {"set bottom?", "set meniscus?"}, -1, 7.4f},
        {"near the left end, meniscus first", 5.5f, 7.4f, 6.1f, {kIdYes}, {"set meniscus?"}, -1, 7.4f},
        {"No to both", 5.5f, 7.4f, 6.1f, {kIdNo, kIdNo}, {"set meniscus?", "set bottom?"}, 5.5f, 7.4f},
        {"inside: the nearer one", 6.0f, 7.1f, 6.9f, {}, {}, 6.0f, -1, kKeyTab},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        TScript::ClearTranscript();
        Writable(fMeniscus) = c.men, Writable(fBottom) = c.bot;
        const float r = Mark(c.r, kModLButton | kModControl);
        for (int a : c.answers) TScript::AnswerBox("", "", a);
        Key(c.key);
        EXPECT_EQ(BoxTexts(), c.questions);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        EXPECT_FLOAT_EQ(fMeniscus, c.menAfter < 0 ? r : c.menAfter);
        EXPECT_FLOAT_EQ(fBottom, c.botAfter < 0 ? r : c.botAfter);
        EXPECT_EQ(bMarkedRadiusShown, 0);
        EXPECT_EQ(bMarkerMovePending, 0);
        EXPECT_EQ(bPendingMeniscusOrBottom, 0);
        EXPECT_FLOAT_EQ(fMarkedRadius, 0);
        EXPECT_FALSE(pWindow->bInModalDialog);
    }
    // Halfway between meniscus and bottom: the meniscus.
    Reset();
    Writable(fMeniscus) = 6.0f, Writable(fBottom) = 7.0f;
    fMarkedRadius = 6.5f;
    bMarkedRadiusShown = bPendingMeniscusOrBottom = bMarkerMovePending = 1;
    Key(kKeyReturn);
    EXPECT_FLOAT_EQ(fMeniscus, 6.5f);
    EXPECT_FLOAT_EQ(fBottom, 7.0f);
    EXPECT_FLOAT_EQ(fMaxMeniscus, std::min(6.52f, fFitLeftLim - 0.001f)) << "the default bounds follow";
}

// Enter with a fit-limit mark: the limits fill in order, then the nearer one moves (ties: the left one); a
// lone left limit gets the right one at the data edge away from the mark; the limits keep clear of meniscus
// and bottom. The mismatch mark sets the offset below the meniscus.
TEST_F(TDoubleClickKeysTest, EnterPlacesFitLimitsAndTheMismatchMeniscus) {
    struct Case {
        const char* pszName;
        float left, right, r;
        float leftAfter, rightAfter; // < 0: the marked radius; 100: the data's largest radius
    } cases[] = {
        {"left 0 near the meniscus: right at the far end", 0, 0, 6.3f, -1, 100},
        {"right 0", 6.2f, 0, 6.8f, 6.2f, -1},
        {"the nearer: right", 6.2f, 6.8f, 6.7f, 6.2f, -1},
        {"a tie: left", 6.2f, 6.8f, 6.5f, -1, 6.8f},
        {"left of the meniscus margin", 6.2f, 6.8f, 5.99f, 6.01f, 6.8f},
    };
    ASSERT_GT(rmax, 7.f);
    ASSERT_LT(rmin, 6.1f);
    Writable(fBottom) = 7.5f, fMinBottom = 7.45f, fMaxBottom = 7.55f; // beyond the data
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Reset();
        fFitLeftLim = c.left, fFitRightLim = c.right;
        fMarkedRadius = c.r;
        bMarkedRadiusShown = bPendingFitLimit = bMarkerMovePending = abMarkerGrab[kMarkerLeftLimit] = 1;
        Key(kKeyReturn);
        const float r = c.r;
        auto Expected = [&](float v) { return v < 0 ? r : v == 100 ? rmax : v; };
        EXPECT_NEAR(fFitLeftLim, Expected(c.leftAfter), 1e-5);
        EXPECT_NEAR(fFitRightLim, Expected(c.rightAfter), 1e-5);
        EXPECT_EQ(bPendingFitLimit, 0);
        EXPECT_EQ(abMarkerGrab[kMarkerLeftLimit], 0);
        EXPECT_LT(fMaxMeniscus, fFitLeftLim);
    }
    Reset();
    fMarkedRadius = 5.9f;
    bMarkedRadiusShown = bPendingMismatchMeniscus = bMarkerMovePending = 1;
    Key(kKeyReturn);
    EXPECT_NEAR(BufferMismatchModel.dMeniscusDifference, 0.1, 1e-6);
}

// Three VK_LEFT move a mark at 6.1000 to 6.0991 with its read-out; Esc drops the mark; a key during a Run only
// asks the Run to stop; Enter with nothing pending recomputes the default bounds.
TEST_F(TDoubleClickKeysTest, ArrowKeysEscAndKeysDuringARun) {
    Mark(6.1f);
    fMarkedRadius = 6.1f;
    TScript::ClearTranscript();
    for (int k = 0; k < 3; ++k) pWindow->EvKeyDown(kKeyLeft, 1, 0);
    EXPECT_NEAR(fMarkedRadius, 6.0991f, 1e-5);
    ASSERT_EQ(TextsAt(10, 50).size(), 3u);
    EXPECT_EQ(TextsAt(10, 50).back(), "6.0991    ");
    pWindow->EvKeyDown(kKeyRight, 1, 0);
    EXPECT_NEAR(fMarkedRadius, 6.0994f, 1e-5);
    Key(kKeyEscape);
    EXPECT_EQ(bMarkedRadiusShown + bMarkerMovePending + bPendingFitLimit, 0);
    EXPECT_EQ(abMarkerGrab[kMarkerLeftLimit], 0);
    {
        // The read-out of the mark goes with it.
        const TBitmap image = pWindow->GrabImage();
        TClientDC dc(*pWindow);
        const TSize line = dc.GetTextExtent("6.0994    ");
        int dark = 0;
        for (int y = 50; y < 50 + line.cy; ++y)
            for (int x = 10; x < 10 + line.cx; ++x)
                if ((image.Pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) ++dark;
        EXPECT_EQ(dark, 0) << "pixels of the read-out left after the mark was dropped";
    }
    EXPECT_FLOAT_EQ(fFitLeftLim, 6.08f);

    const float men = fMeniscus, left = fFitLeftLim;
    Mark(6.5f);
    pWindow->bRunning = true;
    Key(kKeyReturn);
    pWindow->EvKeyDown(kKeyLeft, 1, 0);
    EXPECT_TRUE(bAbort);
    EXPECT_EQ(bMarkerMovePending, 1);
    EXPECT_FLOAT_EQ(fFitLeftLim, left);
    pWindow->bRunning = false;
    Key(kKeyEscape);

    fMinMeniscus = 5.0f, fMaxMeniscus = 5.5f;
    Key(kKeyReturn);
    EXPECT_FLOAT_EQ(fMeniscus, men);
    EXPECT_FLOAT_EQ(fMinMeniscus, 5.98f) << "recomputed around the meniscus";
}

TEST_F(TDoubleClickKeysTest, MolarMassLabelTexts) {
    Solvent();
    bModelCofS = 1;
    struct Case {
        float s;
        const char* pszText;
    } cases[] = {{4.0f, "|Mf=48.9 (>37.2) kDa"},
                 {25.0f, "|Mf=764 (>581) kDa"},
                 {60.0f, "|Mf=2.84 (>2.16) MDa"},
                 {0.3f, "|Mf=1.00 (>0.76) kDa"}};
    for (const Case& c : cases) {
        double M = 0;
        ASSERT_TRUE(MolarMassOfS(c.s, M));
        EXPECT_EQ(MolarMassLabelText(M, CalculateMff02(c.s, 1.0f)), c.pszText) << c.s;
    }
    EXPECT_EQ(MolarMassLabelText(1e6, 7.6e5), "|Mf=1000 (>760) kDa") << "the thresholds are strict";
    EXPECT_EQ(MolarMassLabelText(2e7, 1.5e7), "|Mf=20.0 (>15.0) MDa");
    EXPECT_EQ(MolarMassLabelText(500, 380), "|Mf=500 (>380) Da");
    EXPECT_EQ(MolarMassLabelText(50, 38), "|Mf=50.0 (>38.0) Da");
    // The M(s)-table model without its table has no molar mass.
    bModelCofS = 0;
    bModelCofSWithMsTable = 1;
    double M = 0;
    EXPECT_FALSE(MolarMassOfS(4.0f, M));
}

// Ctrl + right double click over the c(s) writes the label at the pointer; it survives repaints with the
// peak labels and goes with Esc. A c(M) gets the full scale instead, and so does a plain right double click.
TEST_F(TDoubleClickKeysTest, CtrlRightDoubleClickLabelsTheMolarMass) {
    Solvent();
    MakeDistributionPlot();
    const TPoint at{300, kDistRow};
    const float s = PlotXOfColumn(*pWindow, *pDistributionPlot, at.x);
    double M = 0;
    ASSERT_TRUE(MolarMassOfS(s, M));
    const std::string expected = MolarMassLabelText(M, CalculateMff02(s, 1.0f));
    TScript::ClearTranscript();
    pWindow->EvRButtonDblClk(kModRButton | kModControl, at);
    EXPECT_EQ(TextsAt(at.x, at.y), std::vector<std::string>{expected});
    ASSERT_EQ(MolarMassLabelCount(), 1);
    EXPECT_EQ(MolarMassLabel(0).sText, expected);
    EXPECT_EQ(nZoomLevel, 0);

    for (int k = 0; k < 2; ++k) {
        TScript::ClearTranscript();
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        EXPECT_EQ(MolarMassLabelCount(), 1) << "repaint " << k;
        bool bPlayed = false;
        for (const TScriptRecord& r : TScript::Records())
            bPlayed |= r.sText.find(expected) != std::string::npos;
        EXPECT_TRUE(bPlayed) << TScript::TranscriptText();
    }
    Key(kKeyEscape);
    EXPECT_EQ(MolarMassLabelCount(), 0);

    // The labels of "Show Peak Mw" stay through repaints as well.
    pWindow->Find(CM_SHOW_PEAK_MW);
    ASSERT_EQ(nPeakLabels, 1);
    for (int k = 0; k < 2; ++k) {
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
    }
    EXPECT_EQ(nPeakLabels, 1);
    Key(kKeyEscape);
    EXPECT_EQ(nPeakLabels, 0);

    // c(M), and a right double click without Ctrl: full scale.
    for (unsigned flags : {unsigned(kModRButton | kModControl), unsigned(kModRButton)}) {
        bModelCofS = flags == kModRButton; // else c(M): continuous without a kind flag
        pDistributionPlot->SetRange(10, 20, 0, 0.1f);
        pWindow->EvRButtonDblClk(flags, at);
        EXPECT_EQ(MolarMassLabelCount(), 0);
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, 0.5f) << flags;
        EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 1.0f);
    }
    bModelCofSWithMsTable = 1;
    bModelCofS = 0;
    TScript::ClearTranscript();
    pWindow->EvRButtonDblClk(kModRButton | kModControl, at);
    EXPECT_EQ(TScript::Records("beep").size(), 1u);
    EXPECT_EQ(MolarMassLabelCount(), 0);
}

// F1 held over an open menu sets the help mode and asks the menu to choose; anything else does nothing.
TEST_F(TDoubleClickKeysTest, F1OverAnOpenMenuSetsTheHelpMode) {
    EXPECT_FALSE(pWindow->EvEnterIdle(kIdleSourceMenu, false));
    EXPECT_FALSE(pWindow->EvEnterIdle(1, true));
    EXPECT_FALSE(pWindow->bHelpMode);
    EXPECT_TRUE(pWindow->EvEnterIdle(kIdleSourceMenu, true));
    EXPECT_TRUE(pWindow->bHelpMode);
}

} // namespace
