// The on-screen buttons and the left button's point read-out on a scripted main window of 1400 x 1000
// pixels (a pixel is a logical unit) with three loaded scans: button places, the noise and integrate buttons,
// the point read-out with its scan and point buttons, deleting a point, opening a scan file in the text
// editor, the hover highlight and the scan-name label.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "distributions/commands/distribution_commands.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/paint.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/pointer_readouts.h"
#include "display/commands/screen_buttons.h"
#include "data/commands/scan_set_edits.h"
#include "data/file_list.h"
#include "data/panel_layout.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "equilibrium/eq_test.h"
#include "fitting/systematic_noise.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/polling.h"
#include "platform/services.h"
#include "plot/screen_button.h"
#include "tests/app/display_fixture.h"
#include "tests/support/store_access.h"

namespace {

class TScreenButtonsTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        if (IsSkipped()) return;
        LoadWithPlots();
        pWindow->Resize(1400, 1000);
        pWindow->fClientWidth = 1400.f;
        pWindow->fClientHeight = 1000.f;
        nClientWidth = 1400;
        nClientHeight = 1000;
        fSavedResolution = fRadialResolution;
        // No marker within reach of a click (a radius of 0 lies far left of the plot).
        Writable(fMeniscus) = Writable(fBottom) = fFitLeftLim = fFitRightLim = 0;
        fMinMeniscus = fMaxMeniscus = fMinBottom = fMaxBottom = 0;
        TScript::ClearTranscript();
    }
    void TearDown() override {
        RemoveEverything();
        fRadialResolution = fSavedResolution;
        bFitTINoise = bFitRINoise = 0;
        bRangeSelectionPending = bRangeForIntegration = bRangeForRescale = 0;
        bRubberBandInDistribution = 0;
        bMarkerMovePending = 0;
        bModelContinuous = bModelCofS = 0;
        bWizardMessages = true;
        FreeDistributionGrid();
        ResetDistributionData();
        TDisplayCommandsTest::TearDown();
    }
    void RemoveEverything() {
        RemoveNoiseButtons();
        RemoveIntegrateButton();
        RemoveConfirmButtons(nullptr);
        RemoveScanEditButtons(nullptr);
        RemoveScanNameLabel(nullptr);
    }
    // A left click at the middle of a button.
    void Click(const CScreenButton* b) {
        ASSERT_NE(b, nullptr);
        const TPoint middle{(b->nLeft + b->nRight) / 2, (b->nTop + b->nBottom) / 2}; // the click may delete b
        pWindow->EvLButtonDown(0, middle);
        pWindow->EvLButtonUp(0, middle);
    }
    // Window pixel of point i of scan s on a plot (the signal or the residual).
    static TPoint PixelOf(const CWINPlot& plot, float** values, int s, int i) {
        return TPoint{int(ppfRadius[s][i] * plot.fXScale + plot.fXOffset),
                      int(values[s][i] * plot.fYScale + plot.fYOffset)};
    }
    static std::vector<std::string> Texts(int x, int y) {
        std::vector<std::string> texts;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.x == x && r.y == y) texts.push_back(r.sText);
        return texts;
    }
    static int LinesOf(const std::string& path) {
        std::ifstream file(path);
        int n = 0;
        for (std::string line; std::getline(file, line);)
            ++n;
        return n;
    }
    // Clicks point i of the first scan in display order and then "edit <file>?".
    void OpenPointButtons(int i) {
        const int s = pnScanOrder[1];
        pWindow->EvLButtonDown(0, PixelOf(*pDataPlot, ppfSignal, s, i));
        ASSERT_NE(pScanEditButton, nullptr);
        Click(pScanEditButton);
        ASSERT_NE(pPointDeleteButton, nullptr);
        ASSERT_NE(pPointNotepadButton, nullptr);
    }
    float fSavedResolution = 0.001f;
};

struct TPlace {
    int top, left, bottom, right;
};
void ExpectPlace(const CScreenButton* b, const TPlace& p, const char* what) {
    ASSERT_NE(b, nullptr) << what;
    EXPECT_EQ(b->nTop, p.top) << what;
    EXPECT_EQ(b->nLeft, p.left) << what;
    EXPECT_EQ(b->nBottom, p.bottom) << what;
    EXPECT_EQ(b->nRight, p.right) << what;
}

TEST_F(TScreenButtonsTest, NoiseButtonsStandAboveTheDataPanelsTopRightCorner) {
    ShowNoiseButtons(pWindow.get());
    ExpectPlace(pRemoveNoiseButton, {13, 1247, 30, 1355}, "remove TI and RI");
    ExpectPlace(pRestoreNoiseButton, {31, 1247, 48, 1355}, "restore TI noise");
    EXPECT_EQ(pRemoveNoiseButton->pszOffText, "remove TI and RI");
    EXPECT_EQ(pRestoreNoiseButton->pszOffText, "restore TI noise");
    EXPECT_EQ(pRemoveNoiseButton->crOnFace, 0x9696FFu);
    RemoveNoiseButtons(pWindow.get());
    EXPECT_EQ(pRemoveNoiseButton, nullptr);
    EXPECT_EQ(pRestoreNoiseButton, nullptr);
}

// Near the right window edge the buttons open to the left of the pointer: from 1250 for the confirm buttons,
// 1200 for the scan buttons, 1300 for the label.
TEST_F(TScreenButtonsTest, ButtonsOpenToTheLeftNearTheRightEdge) {
    const int k = 1;
    const std::string name = ppszScanFileNames[pnScanOrder[k]];
    const int wScan = int(float(name.size()) * 7 + 40) + 10;
    const int wLabel = int(float(name.size()) * 8 + 5);
    struct Case {
        int x;
        bool bLeft;
    };
    for (const Case& c : {Case{1250, true}, Case{1249, false}}) {
        ShowConfirmButtons(pWindow.get(), TPoint{c.x, 500});
        // W = 21 x 2.5 + 5 = 57.5 pixels; hp = 18.
        ExpectPlace(pConfirmButton, c.bLeft ? TPlace{481, 1192, 499, 1249} : TPlace{481, 1250, 499, 1306}, "confirm");
        ExpectPlace(pCancelButton, c.bLeft ? TPlace{500, 1192, 518, 1249} : TPlace{500, 1250, 518, 1306}, "cancel");
        EXPECT_EQ(pConfirmButton->pszOffText, "confirm");
        RemoveConfirmButtons(nullptr);
    }
    for (const Case& c : {Case{1200, true}, Case{1199, false}}) {
        nHitPointIndex = 1;
        ShowScanEditButtons(pWindow.get(), c.x, 500, k);
        ASSERT_NE(pScanEditButton, nullptr);
        EXPECT_EQ(pScanEditButton->pszOffText, "edit " + name + "?");
        EXPECT_EQ(pScanDeleteButton->pszOffText, "delete " + name + "?");
        EXPECT_EQ(pScanEditCancelButton->pszOffText, "cancel");
        if (c.bLeft) {
            EXPECT_EQ(pScanEditButton->nRight, c.x - 10);
            EXPECT_EQ(pScanEditButton->nLeft, c.x - 10 - wScan);
            EXPECT_EQ(bPointButtonsRight, 0);
        } else {
            EXPECT_EQ(pScanEditButton->nLeft, c.x + 10);
            EXPECT_EQ(pScanEditButton->nRight, c.x + 10 + wScan);
            EXPECT_EQ(bPointButtonsRight, 1);
        }
        // Three stacked rows around the pointer's row (hp = 18).
        EXPECT_EQ(pScanEditButton->nTop, 473);
        EXPECT_EQ(pScanDeleteButton->nTop, 491);
        EXPECT_EQ(pScanEditCancelButton->nBottom, 527);
        RemoveScanEditButtons(pWindow.get());
        EXPECT_EQ(pScanEditButton, nullptr);
        EXPECT_EQ(nScanEditPosition, 0);
    }
    for (const Case& c : {Case{1300, true}, Case{1299, false}}) {
        ShowScanNameLabel(pWindow.get(), k, c.x, 500);
        ASSERT_NE(pScanNameLabel, nullptr);
        EXPECT_EQ(pScanNameLabel->pszOffText, name);
        if (c.bLeft)
            EXPECT_EQ(pScanNameLabel->nLeft, c.x - 1 - wLabel);
        else
            EXPECT_EQ(pScanNameLabel->nRight, c.x + 1 + wLabel);
        RemoveScanNameLabel(pWindow.get());
        EXPECT_EQ(pScanNameLabel, nullptr);
    }
}

TEST_F(TScreenButtonsTest, ASecondShowKeepsTheConfirmButtonsWhereTheyAre) {
    ShowConfirmButtons(pWindow.get(), TPoint{300, 400});
    ASSERT_NE(pConfirmButton, nullptr);
    const int left = pConfirmButton->nLeft, top = pConfirmButton->nTop;
    ShowConfirmButtons(pWindow.get(), TPoint{700, 600});
    EXPECT_EQ(pConfirmButton->nLeft, left);
    EXPECT_EQ(pConfirmButton->nTop, top);
    // The bounds question takes the stored point and the wider button.
    RemoveConfirmButtons(nullptr);
    nConfirmButtonsX = 300, nConfirmButtonsY = 400;
    bConfirmBoundsPrompt = 1;
    ShowConfirmButtons(pWindow.get(), TPoint{0, 0});
    bConfirmBoundsPrompt = 0;
    ASSERT_NE(pConfirmButton, nullptr);
    EXPECT_EQ(pConfirmButton->pszOffText, "move fit limits, too?");
    EXPECT_EQ(pConfirmButton->nLeft, 301);
    EXPECT_EQ(pConfirmButton->nRight, 300 + 131); // 21 x 6 + 5
}

// "remove TI and RI" acts only while RI noise is fitted; "restore TI noise" only while TI noise is.
TEST_F(TScreenButtonsTest, NoiseButtonsActOnlyForTheFittedNoise) {
    ShowNoiseButtons(pWindow.get());
    for (int j = 1; j <= nGridPoints; ++j)
        pfTINoise[j] = 0.01f * std::sin(0.05f * float(j));
    for (int i = 1; i <= nScans; ++i)
        pfRINoise[i] = 0.02f * float(i);
    const float ti = pfTINoise[nGridPoints / 2];
    ASSERT_NE(ti, 0.f);

    bFitTINoise = 1, bFitRINoise = 0;
    Click(pRemoveNoiseButton);
    EXPECT_FLOAT_EQ(pfTINoise[nGridPoints / 2], ti) << "only TI noise fitted: nothing removed";
    EXPECT_FLOAT_EQ(pfRINoise[1], 0.02f);
    EXPECT_FALSE(pRemoveNoiseButton->bState) << "pressed and released";

    bFitRINoise = 1;
    Click(pRemoveNoiseButton);
    EXPECT_EQ(pfTINoise[nGridPoints / 2], 0.f);
    EXPECT_EQ(pfRINoise[1], 0.f);

    bFitTINoise = 0;
    Click(pRestoreNoiseButton);
    EXPECT_EQ(pfTINoise[nGridPoints / 2], 0.f) << "TI noise not fitted: nothing restored";
    bFitTINoise = 1;
    Click(pRestoreNoiseButton);
    EXPECT_FLOAT_EQ(pfTINoise[nGridPoints / 2], ti);
}

// One click arms the range selection and the button reads "select range"; the next one cancels it.
TEST_F(TScreenButtonsTest, OneClickFlipsTheIntegrateButtonOnce) {
    bModelContinuous = bModelCofS = 1;
    bWizardMessages = false;
    {
        std::ofstream file(PathOf("c.dat"));
        for (int j = 1; j <= 20; ++j)
            file << 0.5 * j << " " << (j == 6 ? 1.0 : 0.0) << "\n";
    }
    ASSERT_TRUE(LoadDistributionFromFile(PathOf("c.dat").c_str()));
    BuildDistributionPlot();
    ASSERT_NE(pDistributionPlot, nullptr);
    ShowIntegrateButton();
    ASSERT_NE(pIntegrateButton, nullptr);
    // 30 + 50 wide and 18 + 10 high above the distribution panel's top right corner.
    ExpectPlace(pIntegrateButton, {nDistributionPanelTop - 29, 1275, nDistributionPanelTop - 2, 1355}, "integrate");
    EXPECT_FALSE(pIntegrateButton->bState);

    Click(pIntegrateButton);
    EXPECT_TRUE(pIntegrateButton->bState);
    EXPECT_EQ(pIntegrateButton->pszOnText, "select range");
    EXPECT_EQ(bRangeForIntegration, 1);
    EXPECT_EQ(bRangeSelectionPending, 1);

    Click(pIntegrateButton);
    EXPECT_FALSE(pIntegrateButton->bState);
    EXPECT_EQ(bRangeForIntegration, 0);
    EXPECT_EQ(bRangeSelectionPending, 0);

    // The command arms the selection too, and the button follows.
    pWindow->CmIntegrateDistribution();
    EXPECT_TRUE(pIntegrateButton->bState);
    EXPECT_EQ(bRangeSelectionPending, 1);

    // Esc drops the armed selection and the button reads "integrate" again.
    pWindow->EvChar(kKeyEscape, 1, 0);
    EXPECT_EQ(bRangeSelectionPending, 0);
    EXPECT_EQ(bRangeForIntegration, 0);
    ASSERT_NE(pIntegrateButton, nullptr);
    EXPECT_FALSE(pIntegrateButton->bState);
}

// Any character cancels the scan-edit buttons (and with them the point buttons).
TEST_F(TScreenButtonsTest, AKeyCancelsTheScanEditButtons) {
    ASSERT_NE(pDataPlot, nullptr);
    nHitPointIndex = 1;
    ShowScanEditButtons(pWindow.get(), 600, 500, 1);
    ASSERT_NE(pScanEditButton, nullptr);
    pWindow->EvChar('x', 1, 0);
    EXPECT_EQ(pScanEditButton, nullptr);
    EXPECT_EQ(nScanEditPosition, 0);
}

// Cancelling the scan-edit buttons (their "cancel", or a key) leaves the window as a fresh paint shows it: no
// piece of a button, of the ring round the clicked point or of the hole it left in the data.
TEST_F(TScreenButtonsTest, CancelledScanEditButtonsLeaveNoFragments) {
    ASSERT_NE(pDataPlot, nullptr);
    const int s = pnScanOrder[2];
    const int i = pnScanPoints[s] / 3;
    for (const char* how : {"cancel button", "key"}) {
        SCOPED_TRACE(how);
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        const TPoint point = PixelOf(*pDataPlot, ppfSignal, s, i);
        pWindow->EvLButtonDown(0, point);
        pWindow->EvLButtonUp(0, point);
        ASSERT_NE(pScanEditCancelButton, nullptr);
        const TBitmap shown = pWindow->GrabImage();
        if (std::string(how) == "key")
            pWindow->EvChar('x', 1, 0);
        else
            Click(pScanEditCancelButton);
        EXPECT_EQ(pScanEditButton, nullptr);
        pWindow->UpdateWindow();
        const TBitmap after = pWindow->GrabImage();
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        const TBitmap fresh = pWindow->GrabImage();
        ASSERT_EQ(after.Width(), fresh.Width());
        ASSERT_EQ(after.Height(), fresh.Height());
        // Below the read-out lines of the click (rows 50 to 90), pixel for pixel.
        int nDiffering = 0, nButtonPixels = 0;
        for (int y = 100; y < fresh.Height(); ++y)
            for (int x = 0; x < fresh.Width(); ++x) {
                nDiffering += after.Pixel(x, y) != fresh.Pixel(x, y);
                nButtonPixels += shown.Pixel(x, y) != fresh.Pixel(x, y);
            }
        EXPECT_GT(nButtonPixels, 100) << "the buttons were shown";
        EXPECT_EQ(nDiffering, 0);
    }
}

// A click on a point reads out its radius and measured signal, also for a point of the residuals plot; a
// click on nothing writes 14 blanks.
TEST_F(TScreenButtonsTest, AClickOnAPointReadsOutItsRadiusAndSignal) {
    const int s = pnScanOrder[1];
    const int i = pnScanPoints[s] / 2;
    struct Case {
        const char* pszWhat;
        const CWINPlot* plot;
        float** values;
    } cases[] = {{"data plot", pDataPlot, ppfSignal}, {"residuals plot", pResidualsPlot, ppfResiduals}};
    for (const Case& c : cases) {
        TScript::ClearTranscript();
        ASSERT_NE(c.plot, nullptr);
        pWindow->EvLButtonDown(0, PixelOf(*c.plot, c.values, s, i));
        const int hit = nHitPointIndex;
        ASSERT_GE(hit, 1) << c.pszWhat;
        EXPECT_NEAR(ppfRadius[s][hit], ppfRadius[s][i], 0.01f) << c.pszWhat;
        char r[64], a[64];
        std::snprintf(r, sizeof r, "r = %1.4f    ", double(ppfRadius[s][hit]));
        std::snprintf(a, sizeof a, "a = %1.4f    ", double(ppfSignal[s][hit]));
        EXPECT_EQ(std::string(szReadoutLine1), r) << c.pszWhat;
        EXPECT_EQ(std::string(szReadoutLine2), a) << c.pszWhat << ": the measured signal, not the residual";
        EXPECT_EQ(Texts(10, 50), std::vector<std::string>{r}) << c.pszWhat;
        EXPECT_EQ(Texts(10, 70), std::vector<std::string>{a}) << c.pszWhat;
        EXPECT_NE(pScanEditButton, nullptr) << c.pszWhat;
        EXPECT_EQ(nScanEditPosition, 1);
    }
    // Nothing under the click: blanks, and the scan buttons go.
    TScript::ClearTranscript();
    pWindow->EvLButtonDown(0, TPoint{5, 990});
    EXPECT_EQ(std::string(szReadoutLine1), std::string(14, ' '));
    EXPECT_EQ(Texts(10, 50), std::vector<std::string>{std::string(14, ' ')});
    EXPECT_EQ(Texts(10, 70), std::vector<std::string>{std::string(14, ' ')});
    EXPECT_EQ(pScanEditButton, nullptr);
    EXPECT_EQ(nScanEditPosition, 0);
}

// "delete point?" on pre-averaged data asks first; the scan is rewritten without the point over its own file
// (through a temporary file, the file times kept) and the set reloaded.
TEST_F(TScreenButtonsTest, DeletePointRewritesTheScanWithoutThePoint) {
    bWizardMessages = false;
    BuildFileList(0);
    const std::string path = FileListPaths().at(0);
    const int lines = LinesOf(path);
    TFileTimes before;
    ASSERT_TRUE(GetFileTimes(path, before));
    constexpr int kHeaderLines = 2; // description and header
    // The reload runs the model, whose solver refuses the slow acceleration of these scans.
    auto AnswerRun = [] { TScript::AnswerBox("Error", "too slow rotor acceleration", kIdOk); };

    // Pre-averaged data: No to the first question writes nothing.
    fRadialResolution = 0.002f;
    OpenPointButtons(pnScanPoints[pnScanOrder[1]] / 2);
    TScript::AnswerBox("", "data are pre-averaged - continue anyway?", kIdNo);
    Click(pPointDeleteButton);
    EXPECT_EQ(LinesOf(path), lines);
    EXPECT_EQ(pScanEditButton, nullptr);

    // At the reader's own resolution only the overwrite is asked; the reload has one point less.
    fRadialResolution = 0.001f;
    const int n = pnScanPoints[pnScanOrder[1]];
    OpenPointButtons(n / 2);
    const float rHit = ppfRadius[pnScanOrder[1]][nScanEditPoint];
    TScript::AnswerBox("", "overwrite original scan?", kIdYes);
    AnswerRun();
    Click(pPointDeleteButton);
    EXPECT_EQ(LinesOf(path), n - 1 + kHeaderLines);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
    ASSERT_EQ(nScans, 3);
    const int s = pnScanOrder[1];
    ASSERT_EQ(pnScanPoints[s], n - 1);
    for (int k = 1; k <= pnScanPoints[s]; ++k)
        EXPECT_NE(ppfRadius[s][k], rHit);
    TFileTimes after;
    ASSERT_TRUE(GetFileTimes(path, after));
    EXPECT_NEAR(double(after.nModifyNs), double(before.nModifyNs), 1000.0) << "the measurement's time stamp";
    ASSERT_NE(pDataPlot, nullptr);
    EXPECT_EQ(pDataPlot->bFixedXRange, 0) << "zoom level 0 keeps the automatic range";

    // Pre-averaged data, Yes to both: written once more without the clicked point.
    fRadialResolution = 0.002f;
    OpenPointButtons((n - 1) / 2);
    TScript::AnswerBox("", "data are pre-averaged - continue anyway?", kIdYes);
    TScript::AnswerBox("", "overwrite original scan?", kIdYes);
    AnswerRun();
    Click(pPointDeleteButton);
    EXPECT_EQ(LinesOf(path), n - 2 + kHeaderLines);
}

// "-> notepad?" hands the scan file to the desktop's text opener as one argument and offers a reload.
TEST_F(TScreenButtonsTest, NotepadOpensTheScanFileAndNoKeepsTheData) {
    BuildFileList(0);
    const std::string path = FileListPaths().at(0);
    const int n = pnScanPoints[pnScanOrder[1]];
    OpenPointButtons(n / 3);
    TScript::AnswerBox("", "reload scans for changes to take effect?", kIdNo);
    Click(pPointNotepadButton);
    const std::vector<TScriptRecord> starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sDetail, "desktop");
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + path);
    EXPECT_FALSE(pWindow->bInModalDialog);
    EXPECT_EQ(pnScanPoints[pnScanOrder[1]], n);
    EXPECT_EQ(pScanEditButton, nullptr);
}

// The pointer over a marker draws it dashed in its highlight colour; over a point it names the point's scan.
TEST_F(TScreenButtonsTest, HoverHighlightsTheMarkerAndNamesTheScan) {
    Writable(fMeniscus) = 6.0f, fMinMeniscus = 5.95f, fMaxMeniscus = 6.05f;
    fFitLeftLim = 6.08f, fFitRightLim = 6.9f;
    Writable(fBottom) = 7.1f, fMinBottom = 7.05f, fMaxBottom = 7.15f;
    const int m = ColumnOfPlotX(*pWindow, *pDataPlot, fMeniscus);
    const int row = (nDataPanelTop + nDataPanelBottom) / 2;
    pWindow->EvMouseMove(0, TPoint{m + 1, row});
    EXPECT_EQ(bMarkersShownNormal, 0);
    const auto image = pWindow->GrabImage();
    int highlighted = 0;
    for (int y = nDataPanelTop; y <= nDataPanelBottom; ++y)
        highlighted += image.Pixel(m, y) == 0xB40000u;
    EXPECT_GT(highlighted, 0);
    pWindow->EvMouseMove(0, TPoint{m + 40, row});
    EXPECT_EQ(bMarkersShownNormal, 1);

    const int s = pnScanOrder[2];
    pWindow->EvMouseMove(0, PixelOf(*pDataPlot, ppfSignal, s, pnScanPoints[s] / 2));
    // An earlier scan's point may lie under the same pixel: the label names the scan that was hit.
    ASSERT_NE(nScanNameLabelPosition, 0) << "no label over a data point";
    ASSERT_NE(pScanNameLabel, nullptr);
    EXPECT_EQ(pScanNameLabel->pszOffText, ppszScanFileNames[pnScanOrder[nScanNameLabelPosition]]);
    pWindow->EvMouseMove(0, TPoint{5, 990});
    EXPECT_EQ(pScanNameLabel, nullptr);
    EXPECT_EQ(nScanNameLabelPosition, 0);
}

// A rewrite over the original that cannot be completed leaves the original as it was.
TEST_F(TScreenButtonsTest, AFailedOverwriteKeepsTheOriginalScan) {
    BuildFileList(0);
    const std::string path = FileListPaths().at(0);
    const int lines = LinesOf(path);
    std::filesystem::create_directory(path + ".tmp~"); // the temporary file cannot be created
    TScript::AnswerBox("Error", "could not open", kIdOk);
    EXPECT_FALSE(SaveModifiedScan(pnScanOrder[1], 5, true));
    EXPECT_EQ(LinesOf(path), lines);
    std::filesystem::remove(path + ".tmp~");
}

// The curve of an approach-to-equilibrium test plot: (1, 3) and (2, 4).
struct TEqTestCurve {
    float x[3] = {0, 1, 2}, y[3] = {0, 3, 4};
    CVector vx, vy;
    CCurve curve{&vx, &vy};
    TEqTestCurve() {
        vx.Wrap(x, 2, 1);
        vy.Wrap(y, 2, 1);
    }
    TEqTestCurve(const TEqTestCurve&) = delete;
    TEqTestCurve& operator=(const TEqTestCurve&) = delete;
};

// While the approach-to-equilibrium test shows its plot, the pointer reads out the plot's values under it.
TEST_F(TScreenButtonsTest, TheEquilibriumTestPlotReadsOutThePointersValues) {
    TEqTestCurve curve;
    pAuxPlot = new CWINPlot;
    pAuxPlot->AddCurve(&curve.curve);
    pAuxPlot->Render();
    bEqTestPlotsReady = 1;
    const CWINPlot& plot = *pAuxPlot;
    // On a 1400 x 1000 client a pixel is a logical unit.
    const TPoint at{ColumnOfPlotX(*pWindow, plot, 1.0f), int(3.0f * plot.fYScale + plot.fYOffset)};
    TScript::ClearTranscript();
    pWindow->EvMouseMove(0, at);
    bEqTestPlotsReady = 0;
    const float xs = std::fabs(plot.fXScale), ys = std::fabs(plot.fYScale);
    delete pAuxPlot;
    pAuxPlot = nullptr;
    float rx = 0, ry = 0;
    ASSERT_EQ(std::sscanf(szReadoutLine1, "%f", &rx), 1);
    ASSERT_EQ(std::sscanf(szReadoutLine2, "%f", &ry), 1);
    EXPECT_NEAR(rx, 1.0f, 2.0f / xs); // within two logical units
    EXPECT_NEAR(ry, 3.0f, 2.0f / ys);
    EXPECT_EQ(std::string(szReadoutLine1).substr(std::string(szReadoutLine1).size() - 4), "    ");
    EXPECT_EQ(Texts(10, 50).size(), 1u);
    EXPECT_EQ(Texts(10, 70).size(), 1u);
    EXPECT_EQ(pScanNameLabel, nullptr) << "no hover while the test plot is shown";
}

// The read-out that follows the pointer goes when the pointer leaves the client area (the leave event that the
// platform and its scripted mode send to EvMouseLeave), and what it covered is drawn again; a leave during a
// Run changes nothing.
TEST_F(TScreenButtonsTest, TheReadoutGoesWhenThePointerLeaves) {
    TEqTestCurve curve;
    pAuxPlot = new CWINPlot;
    pAuxPlot->SetRect(50, 50, 950, 950);
    pAuxPlot->AddCurve(&curve.curve);
    pAuxPlot->Render();
    bShowDisclaimerText = 0;
    bEqTestPlotsReady = bEqTestAsking = 1; // the test's plot stays over repaints while it asks
    bAbort = false;
    pWindow->Invalidate(true);
    pWindow->UpdateWindow();
    const TBitmap before = pWindow->GrabImage();
    const TPoint at{ColumnOfPlotX(*pWindow, *pAuxPlot, 1.0f), int(3.0f * pAuxPlot->fYScale + pAuxPlot->fYOffset)};
    pWindow->EvMouseMove(0, at);
    TSize line;
    {
        TClientDC dc(*pWindow);
        line = dc.GetTextExtent(szReadoutLine1);
    }
    // Pixels of the read-out rows that differ from the window before it.
    auto changed = [&](const TBitmap& image) {
        int n = 0;
        for (int y = 50; y < 70 + line.cy; ++y)
            for (int x = 10; x < 10 + line.cx; ++x) n += image.Pixel(x, y) != before.Pixel(x, y);
        return n;
    };
    ASSERT_GT(changed(pWindow->GrabImage()), 20) << "the read-out is drawn";

    pWindow->bRunning = true;
    pWindow->EvMouseLeave();
    pWindow->bRunning = false;
    EXPECT_NE(szReadoutLine1[0], '\0') << "a leave during a Run changes nothing";
    EXPECT_FALSE(bAbort) << "and asks nothing to stop";

    pWindow->EvMouseLeave();
    pWindow->UpdateWindow();
    EXPECT_EQ(szReadoutLine1[0], '\0');
    EXPECT_EQ(szReadoutLine2[0], '\0');
    EXPECT_EQ(changed(pWindow->GrabImage()), 0) << "pixels of the read-out left after the pointer left";
    bEqTestPlotsReady = bEqTestAsking = 0;
    delete pAuxPlot;
    pAuxPlot = nullptr;
}

} // namespace
