// The Display menu: ranges and the zoom history, panels and data marks, the residual displays, the
// temperature and rotor-speed logs and the auxiliary screen that shows them once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/commands/aux_plot_series.h"
#include "display/commands/computation_display.h"
#include "data/radial_grid.h"
#include "distributions/scan_recording.h"
#include "lamm/solver_state.h"
#include "tests/app/display_fixture.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "planning/kiva_result_plot.h"
#include "planning/rotor_speed_profile.h"
#include "resources/command_ids.h"

namespace {

// What one paint of the analysis body draws, as a picture.
TPicture PaintOnce(TXLAWindow* pWindow) {
    // A paint is not free of side effects: it uses up a waiting auxiliary plot, so two calls in a
    // row can give different pictures.
    TPictureDC dc;
    PaintAnalysisBody(pWindow, dc, true);
    return dc.Close();
}

// Point count and 1-based coordinates of a curve.
int Points(const CCurve* c) {
    // Curves store their elements from 0, while the tests count points from 1 like the scan
    // arrays; X and Y take off the 1.
    return int(c->pX->nCount);
}
float X(const CCurve* c, int j) {
    return c->pX->Element(j - 1);
}
float Y(const CCurve* c, int j) {
    return c->pY->Element(j - 1);
}

// The misfit H (%) of the normal curve to the residual histogram, computed here from its definition: bins of
// width 10 rmsd / (n - 1) centred from -5 to +5 rmsd, n = 2 floor(total / 2d) + 1 with d residuals per bin
// (1000, halved until n reaches 10), the Gaussian of the rmsd scaled onto the counts by least squares, and
// H = 100 sum (g - count)^2 / sum g^2.
double HistogramMisfitPercent() {
    // Needs at least one residual inside the fit limits, and residuals that are not all zero: the
    // halving loop cannot end with a total of 0, and sigma is a divisor.
    std::vector<double> residuals;
    for (int s = 1; s <= nScans; ++s)
        for (int k = pnFitLeftIndex[s]; k <= pnFitRightIndex[s]; ++k)
            residuals.push_back(ppfResiduals[s][k]);
    double squares = 0;
    for (double r : residuals)
        squares += r * r;
    const double sigma = std::sqrt(squares / double(residuals.size()));
    const double total = double(residuals.size());
    // Absorbance data start from 100 residuals per bin instead of 1000. With 600 residuals that
    // gives n = 2 * 3 + 1 = 7, too few; halved to 50 it gives 2 * 6 + 1 = 13 and the loop ends.
    // The form 2m + 1 keeps n odd, so one bin is centred on zero, and the smallest n that passes
    // is 11.
    double d = bAbsorbanceData ? 100 : 1000;
    int n = 2 * int(std::floor(total / (2 * d))) + 1;
    while (n < 10) {
        d /= 2;
        n = 2 * int(std::floor(total / (2 * d))) + 1;
    }
    const double w = 10 * sigma / (n - 1);
    std::vector<double> count(size_t(n), 0.0), g(size_t(n), 0.0);
    for (double r : residuals) {
        int j = 0;
        // Walks up while the residual is above the upper edge of bin j, half a width over its
        // centre. The end bins take everything beyond them, so no residual is lost, and one
        // exactly on an edge stays in the lower bin.
        while (j < n - 1 && r > -5 * sigma + (j + 0.5) * w)
            ++j;
        count[size_t(j)] += 1;
    }
    // cg / gg is the factor that brings the Gaussian closest to the counts in the least-squares
    // sense; it is applied in the next loop.
    double cg = 0, gg = 0;
    for (int j = 0; j < n; ++j) {
        const double centre = -5 * sigma + j * w;
        g[size_t(j)] = std::exp(-centre * centre / (2 * sigma * sigma));
        cg += count[size_t(j)] * g[size_t(j)];
        gg += g[size_t(j)] * g[size_t(j)];
    }
    double misfit = 0, scaled = 0;
    for (int j = 0; j < n; ++j) {
        const double fitted = g[size_t(j)] * cg / gg;
        misfit += (fitted - count[size_t(j)]) * (fitted - count[size_t(j)]);
        scaled += fitted * fitted;
    }
    return 100 * misfit / scaled;
}

bool HasText(const TPicture& picture, const std::string& text) {
    // Kept in one local so that both iterators belong to the same container. The match is on a
    // whole drawn text, not on a part of one.
    const auto texts = picture.Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

TEST_F(TDisplayCommandsTest, SetRangeSwapsPairsAndTheZoomHistoryStopsAtLevelNine) {
    LoadWithPlots();
    // Answers are used up in the order of the questions: both radii, then both signals. Each pair
    // is given the wrong way round, so 7.0 and 6.0 must be stored as 6 and 7, and 1.5 and -0.1 as
    // -0.1 and 1.5.
    for (const char* v : {"7.0", "6.0", "1.5", "-0.1"})
        TScript::AnswerInput(v);
    pWindow->SendCommand(CM_SET_RANGE);
    const auto inputs = TScript::Records("input");
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0].sCaption, "SET DISPLAY RANGE");
    EXPECT_EQ(inputs[3].sText, "highest absorbance");
    EXPECT_EQ(nZoomLevel, 1);
    // The first index of the history picks the edge (left, right, lowest, highest) and the second
    // the zoom level. Level 0 stands for the full range, so stored ranges begin at level 1.
    EXPECT_FLOAT_EQ(afZoomHistory[0][1], 6.0f);
    EXPECT_FLOAT_EQ(afZoomHistory[1][1], 7.0f);
    EXPECT_FLOAT_EQ(afZoomHistory[2][1], -0.1f);
    EXPECT_FLOAT_EQ(afZoomHistory[3][1], 1.5f);
    EXPECT_TRUE(pDataPlot->bFixedXRange && pDataPlot->bFixedYRange);

    // Nine more ranges, each with its own left edge of 6 + 0.01 k. Level 8 keeps 6.08 from k = 8;
    // k = 9 fills level 9 with 6.09 and k = 10 replaces that with 6.10.
    for (int k = 2; k <= 10; ++k) {
        for (float v : {6.0f + 0.01f * float(k), 7.0f, 0.f, 1.f})
            TScript::AnswerInput(std::to_string(v));
        pWindow->SendCommand(CM_SET_RANGE);
    }
    EXPECT_EQ(nZoomLevel, 9);
    EXPECT_NEAR(afZoomHistory[0][9], 6.10f, 1e-5) << "the tenth overwrites level 9";
    EXPECT_NEAR(afZoomHistory[0][8], 6.08f, 1e-5);

    // The first question is answered and the second cancelled, so a range that was only partly
    // entered must leave the history as it was.
    TScript::AnswerInput("6.5");
    TScript::CancelInput();
    pWindow->SendCommand(CM_SET_RANGE);
    EXPECT_EQ(nZoomLevel, 9) << "cancelled: nothing stored";
    EXPECT_NEAR(afZoomHistory[0][9], 6.10f, 1e-5);

    pWindow->SendCommand(CM_FULL_RANGE);
    EXPECT_EQ(nZoomLevel, 0);
    EXPECT_FALSE(pDataPlot->bFixedXRange || pDataPlot->bFixedYRange);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TDisplayCommandsTest, DataRangeSpansTheGridSignalInsideTheFitLimits) {
    pWindow->SendCommand(CM_DATA_RANGE);
    EXPECT_EQ(nZoomLevel, 0) << "nothing without scans";
    LoadWithPlots();
    const int first = iGridFitFirst, last = iGridFitLast;
    // An empty column range would leave the starting values of lo and hi in place and make the
    // comparisons below meaningless.
    ASSERT_LT(first, last);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= nScans; ++i)
        for (int j = first; j <= last; ++j)
            lo = std::min(lo, ppfGridSignal[i][j]), hi = std::max(hi, ppfGridSignal[i][j]);
    // One press more than there are levels, so the history is full and the last range sits at
    // level 9.
    for (int k = 1; k <= 10; ++k)
        pWindow->SendCommand(CM_DATA_RANGE);
    EXPECT_EQ(nZoomLevel, 9);
    // The left edge comes from the meniscus and not from the first grid column, while the right
    // edge comes from the last column inside the fit limits. Radii get a margin of 0.01 and
    // signals one of 0.1.
    EXPECT_NEAR(afZoomHistory[0][9], fMeniscus - 0.01f, 1e-5);
    EXPECT_NEAR(afZoomHistory[1][9], pfGridRadius[last] + 0.01f, 1e-5);
    EXPECT_NEAR(afZoomHistory[2][9], lo - 0.1f, 1e-5);
    EXPECT_NEAR(afZoomHistory[3][9], hi + 0.1f, 1e-5);

    // A constant signal still gets a span of 0.2 and is applied; each press reads the data again.
    for (int i = 1; i <= nScans; ++i)
        for (int j = first; j <= last; ++j)
            ppfGridSignal[i][j] = 0.5f;
    // The history is already full, so this press overwrites level 9. With every signal at 0.5 the
    // margin alone makes the span, 0.4 to 0.6.
    pWindow->SendCommand(CM_DATA_RANGE);
    EXPECT_NEAR(afZoomHistory[2][9], 0.4f, 1e-6);
    EXPECT_NEAR(afZoomHistory[3][9], 0.6f, 1e-6);
    EXPECT_NEAR(pDataPlot->fYMin, 0.4f, 1e-6);
    EXPECT_NEAR(pDataPlot->fYMax, 0.6f, 1e-6);
    // Each press rebuilds the shown histogram of the residuals.
    bShowResidualsHistogram = 1;
    // An empty plot takes the place of the histogram, so the two curves counted below can only
    // come from the press.
    delete pResidualsHistogramPlot;
    pResidualsHistogramPlot = new CWINPlot;
    pWindow->SendCommand(CM_DATA_RANGE);
    ASSERT_NE(pResidualsHistogramPlot, nullptr);
    EXPECT_EQ(pResidualsHistogramPlot->nCurves, 2) << "bars and normal curve";
}

TEST_F(TDisplayCommandsTest, DataMarkSizeTakesTheIntegerPartOrLines) {
    LoadWithPlots();
    const struct {
        const char* pszAnswer;
        int nSymbol, nStyle;
        // The order of the cases matters: a negative answer switches to lines and leaves the size
        // alone, so both negative cases still expect the 2 from the first answer. The sign is
        // judged before the fraction is cut off, otherwise -0.5 would become size 0. A plain 0 is
        // a valid size and not a request for lines.
        uint8_t bLines;
    } kCases[] = {
        {"2.7", 2, 6, 0}, {"-1", 2, -1, 1}, {"-0.5", 2, -1, 1}, {"5", 5, 6, 0}, {"0", 0, 6, 0},
    };
    for (const auto& c : kCases) {
        TScript::AnswerInput(c.pszAnswer);
        pWindow->SendCommand(CM_DATA_MARK_SIZE);
        EXPECT_EQ(pDataPlot->nSymbolHalfSize, c.nSymbol) << c.pszAnswer;
        // Curves in the plot count from 0, whereas the scan arrays count from 1.
        for (int i = 0; i < nScans; ++i)
            EXPECT_EQ(pDataPlot->GetCurveStyle(i), c.nStyle) << c.pszAnswer;
        EXPECT_EQ(bDataMarksAsLines, c.bLines) << c.pszAnswer;
    }
    EXPECT_EQ(TScript::Records("input").at(0).sText, "enter data mark size (-1 for lines):");
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TDisplayCommandsTest, PanelSwitchesKeepTheZoomedRange) {
    LoadWithPlots();
    pResidualsPlot->Render();
    const int nResidualsTop = pResidualsPlot->nTop;
    pWindow->SendCommand(CM_DATA_RANGE);
    const float x0 = afZoomHistory[0][1];
    // Clears the range in the plot only; the zoom history keeps it. The panel switch that follows
    // therefore has to fetch the range from the history.
    pDataPlot->ResetRange();
    pWindow->SendCommand(CM_SHOW_RESIDUALS);
    EXPECT_EQ(bShowResiduals, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SHOW_RESIDUALS));
    EXPECT_NEAR(pDataPlot->fXMin, x0, 1e-6) << "the range of the zoom level again";
    pWindow->SendCommand(CM_SHOW_DATA);
    EXPECT_EQ(bShowData, 0);
    // Residuals were hidden above and the data just now, so this press brings the residuals back
    // as the only panel. A smaller top means that the panel starts higher up.
    pWindow->SendCommand(CM_SHOW_RESIDUALS);
    EXPECT_LT(pResidualsPlot->nTop, nResidualsTop) << "the residuals alone over both panels";
    pWindow->SendCommand(CM_TOGGLE_MOUSE_MOVE_DISPLAY);
    EXPECT_EQ(bOption210, 0);
}

// 504 on and cancelled: the scale of the data kind, shown anyway; 505 asks for the extremes; 506 toggles.
TEST_F(TDisplayCommandsTest, ResidualBitmapSwitches) {
    // Each round starts with the bitmap on. The first press switches it off without a question;
    // the second switches it on and asks for the scale. The scale is set to 0.2 beforehand, a
    // value of neither data kind, so the default put in after the cancel is visible: 5 for
    // fluorescence, 0.05 otherwise.
    for (uint8_t bFluorescence : {0, 1}) {
        bFluorescenceData = bFluorescence;
        fBitmapFullScale = 0.2f;
        pWindow->SendCommand(CM_SHOW_RESIDUALS_BITMAP);
        EXPECT_EQ(bShowResidualsBitmap, 0);
        EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_SHOW_RESIDUALS_BITMAP));
        TScript::CancelInput();
        pWindow->SendCommand(CM_SHOW_RESIDUALS_BITMAP);
        EXPECT_EQ(bShowResidualsBitmap, 1);
        EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_SHOW_RESIDUALS_BITMAP));
        EXPECT_FLOAT_EQ(fBitmapFullScale, bFluorescence ? 5.0f : 0.05f);
    }
    // Sets the flag directly, so the next press is one that switches on and asks. The answer 0
    // must be stored as it is and not be replaced by a default.
    bShowResidualsBitmap = 0;
    TScript::AnswerInput("0");
    pWindow->SendCommand(CM_SHOW_RESIDUALS_BITMAP);
    EXPECT_EQ(fBitmapFullScale, 0.f);
    const auto input = TScript::Records("input").back();
    EXPECT_EQ(input.sCaption, "BITMAP BRIGHTNESS SCALE");
    EXPECT_EQ(input.sText, "bitmap brightness full scale (0 for autoscale)");

    // As with the bitmap itself, switching off asks nothing; only switching on brings the question
    // about the extremes.
    pWindow->SendCommand(CM_BITMAP_BLACK_WHITE);
    EXPECT_EQ(bBitmapBlackWhite, 0);
    TScript::AnswerBox("SET PREFERENCE", "with red/magenta highlight of extremes?", kIdNo);
    pWindow->SendCommand(CM_BITMAP_BLACK_WHITE);
    EXPECT_EQ(bBitmapBlackWhite, 1);
    EXPECT_EQ(bBitmapHighlightExtremes, 0);
    pWindow->SendCommand(CM_BITMAP_CONTINUOUS_SHADING);
    EXPECT_EQ(bBitmapContinuousShading, 0);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_BITMAP_CONTINUOUS_SHADING));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TDisplayCommandsTest, HistogramIsTheDefaultPanelOrShownOnceInTheAuxiliaryPlot) {
    LoadWithPlots();
    // Yes changes the default panel and leaves the auxiliary plot alone. No, tried next, keeps the
    // default and draws the histogram into the auxiliary plot instead.
    TScript::AnswerBox("SET PREFERENCE", "switch default histogram display on?", kIdYes);
    pWindow->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
    EXPECT_EQ(bShowResidualsHistogram, 1);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_SHOW_RESIDUALS_HISTOGRAM));
    EXPECT_EQ(pAuxPlot, nullptr);

    TScript::AnswerBox("SET PREFERENCE", "switch default histogram display off?", kIdNo);
    pWindow->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
    EXPECT_EQ(bShowResidualsHistogram, 1) << "No keeps the default";
    ASSERT_NE(pAuxPlot, nullptr);
    ASSERT_EQ(pAuxPlot->nCurves, 2);
    EXPECT_EQ(pAuxPlot->szXLabel, "residual value");
    EXPECT_EQ(pAuxPlot->szYLabel, "frequency");
    EXPECT_EQ(pAuxPlot->GetCurveStyle(0), 21);
    EXPECT_EQ(pAuxPlot->GetCurveColor(0), MakeColor(100, 100, 100));
    EXPECT_EQ(pAuxPlot->GetCurveStyle(1), 12);
    EXPECT_EQ(pAuxPlot->GetCurveColor(1), MakeColor(255, 0, 0));
    // The counts hold every residual inside the fit limits; the normal curve peaks in the middle bin.
    const CCurve* counts = pAuxPlot->vCurves[0].pCurve;
    const CCurve* normal = pAuxPlot->vCurves[1].pCurve;
    const int n = Points(counts);
    // The bin count follows the rule used in HistogramMisfitPercent: odd and at least 10, hence 11
    // or more.
    ASSERT_GE(n, 11);
    EXPECT_EQ(n % 2, 1);
    double total = 0;
    long expected = 0;
    for (int j = 1; j <= n; ++j)
        total += Y(counts, j);
    // Both fit limits are inclusive, hence the 1. Equality with the summed counts shows that
    // outlying residuals are also counted in some bin.
    for (int s = 1; s <= nScans; ++s)
        expected += pnFitRightIndex[s] - pnFitLeftIndex[s] + 1;
    EXPECT_EQ(long(total), expected);
    // Integer division gives the middle of an odd n, counted from 1: for 13 bins 13 / 2 + 1 = 7,
    // with six bins on either side.
    EXPECT_NEAR(X(counts, n / 2 + 1), 0.f, 1e-7);
    for (int j = 1; j <= n; ++j)
        EXPECT_LE(Y(normal, j), Y(normal, n / 2 + 1) + 1e-6f);

    bDlsData = 1;
    pWindow->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM); // light scattering: no question
    bDlsData = 0;
    // Still the two questions from above, so the third press asked nothing.
    EXPECT_EQ(TScript::Records("box").size(), 2u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The fit information reports the misfit H of the residual histogram: a flat spread of residuals fits a
// Gaussian badly, a sampled Gaussian well, and the line gives the value of the definition either way.
TEST_F(TDisplayCommandsTest, FitInformationReportsTheHistogramMisfit) {
    InstallComputationDisplay();
    LoadWithPlots();
    struct Case {
        const char* pszShape;
        // Gives the residual for a scan and a point. The flat shape steps through eleven equally
        // spaced values from -0.005 to 0.005. In the Gaussian shape the added 0.5 keeps u strictly
        // between 0 and 1, so the logarithm stays finite.
        float (*residual)(int scan, int k);
    } const kCases[] = {
        {"uniform", [](int scan, int k) { return 0.001f * float(((k * 7 + scan * 3) % 11) - 5); }},
        {"gaussian", [](int scan, int k) {
             // the inverse normal at the point's rank, by the logistic approximation
             const double u = (double((k * 7919 + scan * 104729) % 9973) + 0.5) / 9973.0;
             return float(0.001 * std::log(u / (1 - u)) / 1.702);
         }},
    };
    std::vector<double> shown;
    for (const Case& c : kCases) {
        // Overwrites the residuals at every point of each scan. The expected misfit is computed
        // only after this, so it and the command work from the same numbers.
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k)
                ppfResiduals[i][k] = c.residual(i, k);
        const double expected = HistogramMisfitPercent();
        // Removes the texts of the case before, so the line found below comes from this press.
        TScript::ClearTranscript();
        pWindow->SendCommand(CM_SHOW_LAST_FIT_INFO);
        std::string line;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (r.sText.find("Residuals Histogram H = ") != std::string::npos) line = r.sText;
        ASSERT_FALSE(line.empty()) << TScript::TranscriptText();
        double h = -1;
        // The result counts converted numbers only, so 1 means that a value was read after "H = ".
        ASSERT_EQ(std::sscanf(line.substr(line.find("H = ")).c_str(), "H = %lf%%", &h), 1) << line;
        // The tolerance leaves room for a value shown with one decimal: rounding alone can shift
        // it by 0.05.
        EXPECT_NEAR(h, expected, 0.051) << c.pszShape << ": " << line;
        shown.push_back(h);
    }
    EXPECT_GT(shown[0], 1.0) << "a flat spread is no Gaussian";
    EXPECT_LT(shown[1], shown[0]) << "a Gaussian sample fits better";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A scan recorded by a variant solver shows its fit over the data plot in the colour of the species.
TEST_F(TDisplayCommandsTest, RecordedScanFitIsOverlaidInTheSpeciesColour) {
    InstallComputationDisplay();
    LoadWithPlots();
    ASSERT_NE(RecordingServices.pfnScanFitOverlay, nullptr);
    pWindow->Resize(700, 500);
    // Counts the pixels of the window that match a colour exactly. Counts are compared before and
    // after, because the plot may use the same colour already: the green here is also the colour
    // of scan position 2.
    auto pixelsOf = [&](TColor color) {
        const TBitmap image = pWindow->GrabImage();
        int count = 0;
        for (int x = 0; x < 700; ++x)
            for (int y = 0; y < 500; ++y)
                count += image.PixelColor(x, y) == color;
        return count;
    };
    const TColor green = MakeColor(0, 255, 0), cyan = MakeColor(0, 150, 150);
    const int greenBefore = pixelsOf(green), cyanBefore = pixelsOf(cyan);
    // The solver state is global, so the window is put back at the end for whatever runs next.
    TXLAWindow* const saved = LammSolverState.pSolverWindow;
    LammSolverState.pSolverWindow = pWindow.get();
    RecordingServices.pfnScanFitOverlay(1, 2);
    EXPECT_GT(pixelsOf(green), greenBefore + 50) << "species 2 in green";
    RecordingServices.pfnScanFitOverlay(2, 4);
    EXPECT_GT(pixelsOf(cyan), cyanBefore + 50) << "species 4 in cyan";
    LammSolverState.pSolverWindow = nullptr;
    // Counted afresh, since the overlays drawn above have changed the number of green pixels.
    const int greenNow = pixelsOf(green);
    RecordingServices.pfnScanFitOverlay(3, 2);
    EXPECT_EQ(pixelsOf(green), greenNow) << "no window, no overlay";
    LammSolverState.pSolverWindow = saved;
}

TEST_F(TDisplayCommandsTest, TemperatureAndSpeedLogsAgainstElapsedTime) {
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
    EXPECT_EQ(pAuxPlot, nullptr) << "nothing without scans";
    LoadWithPlots();
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
    ASSERT_NE(pAuxPlot, nullptr);
    EXPECT_EQ(pAuxPlot->szXLabel, "elapsed time (sec)");
    EXPECT_EQ(pAuxPlot->szYLabel, "temperature (C)");
    EXPECT_EQ(pAuxPlot->nSymbolHalfSize, 10);
    EXPECT_EQ(pAuxPlot->bConnectPoints, 1);
    EXPECT_EQ(pAuxPlot->GetCurveStyle(0), 6);
    const CCurve* log = pAuxPlot->vCurves[0].pCurve;
    ASSERT_EQ(Points(log), nScans);
    for (int i = 1; i <= nScans; ++i) {
        // Curve point i belongs to the scan that pnScanOrder names at place i, so the log follows
        // the scan order and not the order of the headers.
        EXPECT_FLOAT_EQ(X(log, i), float(pScanHeaders[pnScanOrder[i]].dTime));
        EXPECT_FLOAT_EQ(Y(log, i), pScanHeaders[pnScanOrder[i]].fTemperature);
    }

    pWindow->SendCommand(CM_SHOW_ROTOR_SPEED_PLOT);
    EXPECT_EQ(pAuxPlot->szYLabel, "rpm");
    EXPECT_EQ(pAuxPlot->bConnectPoints, 1);
    EXPECT_EQ(bShowSpeedProfileOverlay, 0);
    // Only the presence of a profile changes the display: the same command now leaves the points
    // unconnected and turns on the overlay of the steps.
    pRotorSpeedProfile = new CRotorSpeedProfile;
    pWindow->SendCommand(CM_SHOW_ROTOR_SPEED_PLOT);
    EXPECT_EQ(pAuxPlot->bConnectPoints, 0) << "points apart under the steps of the profile";
    EXPECT_EQ(bShowSpeedProfileOverlay, 1);

    // From 100 scans on the marks are smaller (a log of 120 scans borrowed for the command).
    std::vector<ScanHeader> headers(121, pScanHeaders[1]);
    std::vector<int> order(121);
    for (int i = 0; i <= 120; ++i)
        order[size_t(i)] = i, headers[size_t(i)].dTime = 60.0 * i;
    ScanHeader* const savedHeaders = pScanHeaders;
    int* const savedOrder = pnScanOrder;
    const int savedScans = nScans;
    // The globals point into local vectors only for this one command. They are put back before the
    // checks, so nothing later can reach the vectors after the test has ended.
    pScanHeaders = headers.data(), pnScanOrder = order.data(), nScans = 120;
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
    pScanHeaders = savedHeaders, pnScanOrder = savedOrder, nScans = savedScans;
    EXPECT_EQ(pAuxPlot->nSymbolHalfSize, 5);
    EXPECT_EQ(Points(pAuxPlot->vCurves[0].pCurve), 120);
}

// The auxiliary screen: the plot shown by one paint, with the steps of the loaded speed profile in black
// over it and the planning inset, and gone (with its arrays) at the next.
TEST_F(TDisplayCommandsTest, AuxiliaryScreenShowsTheOverlayAndTheInsetOnce) {
    LoadWithPlots();
    pRotorSpeedProfile = new CRotorSpeedProfile;
    // Entry 0 of each array is a filler, so three steps are passed from arrays of four.
    const float t[] = {0, 0, 3600, 7200}, w[] = {0, 20000, 30000, 40000}, a[] = {0, 300, 300, 300};
    pRotorSpeedProfile->SetSpeedSteps(3, t, w, a);
    bShowDisclaimerText = 0;

    auto BlackLines = [](const TPicture& p) {
        int n = 0;
        // Starts with a value that is not black, so lines drawn before a pen is selected are not
        // counted. A LineTo is one segment, and a polyline of p points is p - 1.
        TColor pen = 0xFFFFFFFF;
        for (const TDrawOp& op : p.Ops()) {
            if (op.kind == TDrawOpKind::SelectPen) pen = op.pen.color;
            if (pen != 0) continue;
            n += op.kind == TDrawOpKind::LineTo; // and the segments of a run of lines
            if (op.kind == TDrawOpKind::Polyline) n += int(op.points.size()) - 1;
        }
        return n;
    };
    // The plot keeps a range that holds the whole profile.
    auto ShowSpeeds = [&] {
        // Has to run again before each paint, because the paint uses the plot up. The range up to
        // 10000 s and 50000 rpm leaves room for the last step at 7200 s and 40000 rpm, so the
        // overlay is not cut off.
        pWindow->SendCommand(CM_SHOW_ROTOR_SPEED_PLOT);
        pAuxPlot->SetRange(0.f, 10000.f, 0.f, 50000.f);
        bAuxPlotFixedRange = 1;
    };
    ShowSpeeds();
    // Switched off after the command, which turns it on, to get the number of black lines that the
    // plot draws by itself.
    bShowSpeedProfileOverlay = 0;
    const int nWithout = BlackLines(PaintOnce(pWindow.get()));
    ShowSpeeds();
    ASSERT_EQ(bShowSpeedProfileOverlay, 1);
    const TPicture shown = PaintOnce(pWindow.get());
    // A course of N points needs N - 1 segments, and these must come on top of the count without
    // the overlay.
    EXPECT_GE(BlackLines(shown) - nWithout, int(pRotorSpeedProfile->TimeCoursePoints()) - 1);
    EXPECT_TRUE(HasText(shown, "rpm"));
    EXPECT_EQ(pAuxPlot, nullptr);
    EXPECT_EQ(bAuxPlotShown, 1);
    EXPECT_EQ(bShowSpeedProfileOverlay, 0);
    EXPECT_FALSE(HasText(PaintOnce(pWindow.get()), "rpm")) << "gone at the next paint: the analysis panels again";
    EXPECT_EQ(bAuxPlotShown, 0);

    // The planning inset is autoscaled and played over the auxiliary plot, then released with it.
    std::vector<float> rx{0, 6.0f, 6.5f, 7.0f}, ry{0, 0.1f, -0.2f, 0.05f};
    // The vectors and the curve live on the stack and the inset only borrows them: they must
    // outlast the paint, and releasing the inset must not delete them.
    CVector vx, vy;
    vx.Wrap(rx.data(), 3, 1);
    vy.Wrap(ry.data(), 3, 1);
    CCurve inset(&vx, &vy);
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT); // a new auxiliary plot releases an older inset
    // Set up after the command above, which would otherwise release this inset before the paint.
    pKivaRadialPlot = new CWINPlot;
    pKivaRadialPlot->SetRect(100, 600, 400, 950);
    pKivaRadialPlot->AddCurve(&inset);
    pKivaRadialPlot->SetXLabel("radius (cm)");
    const TPicture withInset = PaintOnce(pWindow.get());
    EXPECT_TRUE(HasText(withInset, "temperature (C)"));
    EXPECT_TRUE(HasText(withInset, "radius (cm)"));
    EXPECT_EQ(pKivaRadialPlot, nullptr);
}

// Each command replaces the auxiliary plot with its curves and arrays; the sanitizer build reports any of
// the replaced objects that stay allocated.
TEST_F(TDisplayCommandsTest, ReplacingTheAuxiliaryPlotTwoHundredTimesKeepsOnlyTheLast) {
    LoadWithPlots();
    // Odd rounds show the temperature log and even ones the histogram, so each plot is replaced by
    // the other kind. Round 199 is odd, which is why the temperature plot is the one left.
    // Answering No keeps the default off, so every even round meets the same question.
    for (int k = 0; k < 200; ++k) {
        if (k % 2)
            pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
        else {
            TScript::AnswerBox("SET PREFERENCE", "switch default histogram display on?", kIdNo);
            pWindow->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
        }
        ASSERT_NE(pAuxPlot, nullptr);
    }
    EXPECT_EQ(pAuxPlot->szYLabel, "temperature (C)");
    FreePlotArrays(pWindow.get());
    EXPECT_EQ(pAuxPlot, nullptr);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// Every command of the Display, Copy and bitmap menus offers help in the help mode and does nothing else,
// except 943, 537, 946, 576, 945, 632 and 211, which have no help step and run at once.
TEST_F(TDisplayCommandsTest, HelpModeOffersHelpWhereTheCommandHasAHelpStep) {
    LoadWithPlots();
    for (int id : {CM_SHOW_RESIDUALS_BITMAP, CM_BITMAP_BLACK_WHITE, CM_BITMAP_CONTINUOUS_SHADING,
                   CM_COPY_RESIDUALS_BITMAP, CM_DATA_RANGE, CM_SHOW_LAST_FIT_INFO, CM_SUBTRACT_TI_NOISE,
                   CM_SUBTRACT_RI_NOISE, CM_SUBTRACT_ALL_NOISE, CM_RESTORE_TI_NOISE, CM_COPY_FIT_PARAMETERS,
                   CM_COPY_DATA_PLOT, CM_COPY_RESIDUALS_PLOT, CM_COPY_DISTRIBUTION_PLOT, CM_COPY_DATA_TABLE,
                   CM_COPY_FIT_DATA_TABLE, CM_COPY_RESIDUALS_TABLE, CM_COPY_RI_NOISE_TABLE, CM_COPY_TI_NOISE_TABLE,
                   CM_COPY_DISTRIBUTION, CM_SET_RANGE, CM_FULL_RANGE, CM_SHOW_RESIDUALS, CM_SHOW_DATA,
                   CM_TOGGLE_MOUSE_MOVE_DISPLAY}) {
        TScript::ClearTranscript();
        // Set anew for each command, because the help step ends the help mode. The single box must
        // be the help question, and no input or clipboard record may show that the command itself
        // ran.
        pWindow->bHelpMode = true;
        TScript::AnswerBox("HELP", "", kIdNo);
        pWindow->SendCommand(id);
        EXPECT_FALSE(pWindow->bHelpMode) << id;
        EXPECT_EQ(TScript::Records("box").size(), 1u) << id;
        EXPECT_TRUE(TScript::Records("input").empty() && TScript::Records("clipboard").empty()) << id;
    }
    EXPECT_EQ(bShowResidualsBitmap, 1);
    // The three flags start at 1, so a sum of 3 means that none of the switches was toggled.
    EXPECT_EQ(bShowData + bShowResiduals + bOption210, 3);
    EXPECT_EQ(nZoomLevel, 0);

    // Set only once: these commands must run while the mode is on and leave it on. The questions
    // that they ask themselves are answered or cancelled as usual, which gives the one input
    // record, from the data mark size.
    pWindow->bHelpMode = true;
    TScript::ClearTranscript();
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
    pWindow->SendCommand(CM_SHOW_ROTOR_SPEED_PLOT);
    pWindow->SendCommand(CM_SUBTRACT_BUFFER_ESTIMATE);
    pWindow->SendCommand(CM_COPY_PRIOR_KNOWLEDGE_TABLE);
    TScript::CancelInput();
    pWindow->SendCommand(CM_DATA_MARK_SIZE);
    TScript::AnswerBox("SET PREFERENCE", "switch default histogram display on?", kIdNo);
    pWindow->SendCommand(CM_SHOW_RESIDUALS_HISTOGRAM);
    TScript::AnswerBox("Copy Residuals Histogram to Clipboard", "sorry", kIdOk);
    pWindow->SendCommand(CM_COPY_RESIDUALS_HISTOGRAM);
    EXPECT_TRUE(pWindow->bHelpMode) << "not consumed";
    EXPECT_EQ(TScript::Records("input").size(), 1u);
    EXPECT_NE(pAuxPlot, nullptr);
    pWindow->bHelpMode = false;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The fixed cycle of scan colours with its darker repetition, and the rainbow by time.
TEST_F(TDisplayCommandsTest, ScanColorsFollowThePositionOrTheTime) {
    const bool bByTimeBefore = bScanColourByTime;
    bScanColourByTime = false;
    // Twelve scans of the run at one speed look like an approach to equilibrium to the loader.
    TScript::AnswerBox("LOAD FILES", "detecting approach to equilibrium data", kIdOk);
    LoadWithPlots(1, 12);
    // Each row is a position followed by red, green and blue. Position 15 repeats position 1 with
    // red lowered from 255 to 185, and 18 repeats 4 with 200 lowered to 130.
    const int kTable[][4] = {
        {1, 255, 0, 0},    {2, 0, 255, 0},   {3, 0, 0, 255},    {4, 200, 200, 0},   {7, 125, 125, 125},
        {8, 255, 40, 40},  {9, 80, 225, 80}, {12, 135, 200, 200}, {15, 185, 0, 0},  {18, 130, 130, 0},
        {21, 55, 55, 55},  {22, 205, 246, 246}, {25, 110, 115, 110}, {26, 85, 150, 150},
    };
    for (const auto& c : kTable)
        EXPECT_EQ(ScanColor(c[0]), MakeColor(c[1], c[2], c[3])) << "position " << c[0];
    EXPECT_EQ(ScanColor(0), 0u);
    EXPECT_EQ(ScanColor(13), 0u) << "beyond the loaded scans";
    EXPECT_EQ(ScanColor(27), 0u);
    // Curve 7, counted from 0, is the scan at position 8.
    EXPECT_EQ(pDataPlot->GetCurveColor(7), ScanColor(8)) << "the plots take the colour of the position";
    bScanColourByTime = true;
    // The colour depends on the ratio of the arguments, here 6 / 30. In the time mode the last of
    // twelve scans has the ratio 1, like 30 of 30.
    EXPECT_EQ(RainbowColor(6, 30), MakeColor(0, 0, 255)) << "x = 0.2: blue";
    EXPECT_EQ(RainbowColor(30, 30), MakeColor(191, 0, 0)) << "x = 1: dark red";
    EXPECT_EQ(ScanColor(12), RainbowColor(12, 12));
    bScanColourByTime = bByTimeBefore;
}
