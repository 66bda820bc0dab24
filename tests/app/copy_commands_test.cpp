// The Copy menu: the two table writers, the scan and noise tables with their sounds, and the plot pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "distributions/commands/boundary_analysis_plot.h"
#include "app/clipboard_tables.h"
#include "data/radial_grid.h"
#include "data/scan_set.h"
#include "display_fixture.h"
#include "display/commands/panel_overlays.h"
#include "distributions/boundary_analyses.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "fitting/run_state.h"
#include "numerics/nrutil.h"
#include "resources/command_ids.h"
#include "tests/distributions/scan_set_fixture.h"
#include "tests/support/store_access.h"

namespace {

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        rows.push_back(line);
    return rows;
}

int Cells(const std::string& row) {
    int n = 1;
    for (char c : row)
        n += c == '\t';
    return n;
}

} // namespace

TEST(ClipboardTables, ColumnsAndRaggedScanTablesAreTabSeparatedWithLineFeeds) {
    TScript::Begin();
    const float x[] = {0, 1.f, 2.f}, a[] = {0, 0.1234567f, -2.5f}, b[] = {0, 1e-7f, 3.f};
    const float* columns[] = {nullptr, a, b};
    ASSERT_TRUE(CopyColumnsToClipboard(nullptr, x, columns, 1, 2, 1, nullptr));
    EXPECT_EQ(TScript::ClipboardText(), "1\t0.123457\n2\t-2.5\n");
    const int order[] = {0, 2, 1};
    ASSERT_TRUE(CopyColumnsToClipboard(nullptr, x, columns, 2, 2, 2, order));
    EXPECT_EQ(TScript::ClipboardText(), "2\t3\t-2.5\n");
    ASSERT_TRUE(CopyColumnsToClipboard(nullptr, x, columns, 2, 1, 1, nullptr));
    EXPECT_EQ(TScript::ClipboardText(), "");

    // Scans of 3 and 5 points (the second from its point 2): 5 rows, the short scan's rows 4 and 5 empty.
    const float r1[] = {0, 6.1f, 6.2f, 6.3f}, s1[] = {0, 0.1f, 0.2f, 0.3f};
    const float r2[] = {0, 9, 7.0f, 7.1f, 7.2f, 7.3f, 7.4f}, s2[] = {0, 9, 1, 2, 3, 4, 5};
    const float* xs[] = {nullptr, r1, r2};
    const float* ys[] = {nullptr, s1, s2};
    const int firsts[] = {0, 1, 2}, lasts[] = {0, 3, 6};
    ASSERT_TRUE(CopyScanTableToClipboard(nullptr, xs, ys, firsts, lasts, 2, nullptr));
    EXPECT_EQ(TScript::ClipboardText(), "6.1\t0.1\t7\t1\n"
                                        "6.2\t0.2\t7.1\t2\n"
                                        "6.3\t0.3\t7.2\t3\n"
                                        "\t\t7.3\t4\n"
                                        "\t\t7.4\t5\n");
    const int reversed[] = {0, 2, 1};
    ASSERT_TRUE(CopyScanTableToClipboard(nullptr, xs, ys, firsts, lasts, 2, reversed));
    EXPECT_EQ(Rows(TScript::ClipboardText()).at(4), "7.4\t5\t\t");
    EXPECT_EQ(TScript::ClipboardText().find('\r'), std::string::npos);

    // A clipboard that cannot be opened keeps what it held; nothing is shown.
    TScript::RefuseClipboard(true);
    EXPECT_FALSE(CopyColumnsToClipboard(nullptr, x, columns, 1, 2, 1, nullptr));
    EXPECT_EQ(Rows(TScript::ClipboardText()).size(), 5u);
    EXPECT_TRUE(TScript::Records("box").empty());
    TScript::End();
}

// 258, 259, 260, 261 and 262 on three real scans: one radius-value pair per scan and row (one radius column
// for interference data), the residuals one row shorter, the noise tables only with their noise fitted; the
// ok sound after every table but the residuals.
TEST_F(TDisplayCommandsTest, ScanAndNoiseTablesFollowTheFitLimitsAndTheirSwitches) {
    LoadWithPlots();
    int longest = 0;
    for (int i = 1; i <= nScans; ++i)
        longest = std::max(longest, pnFitRightIndex[i] - pnFitLeftIndex[i] + 1);
    const struct {
        int nCommand;
        int nRows;
        int nSounds;
    } kTables[] = {{CM_COPY_DATA_TABLE, longest, 1}, {CM_COPY_FIT_DATA_TABLE, longest, 1},
                   {CM_COPY_RESIDUALS_TABLE, longest - 1, 0}};
    for (const auto& c : kTables) {
        TScript::ClearTranscript();
        pWindow->SendCommand(c.nCommand);
        const auto rows = Rows(TScript::ClipboardText());
        ASSERT_EQ(int(rows.size()), c.nRows) << c.nCommand;
        EXPECT_EQ(Cells(rows[0]), 2 * nScans) << c.nCommand;
        EXPECT_EQ(OkSounds(), c.nSounds) << c.nCommand;
    }
    const int k = pnFitLeftIndex[pnScanOrder[1]];
    std::ostringstream first;
    first << ppfRadius[pnScanOrder[1]][k] << '\t' << ppfFit[pnScanOrder[1]][k];
    pWindow->SendCommand(CM_COPY_FIT_DATA_TABLE);
    EXPECT_EQ(TScript::ClipboardText().substr(0, first.str().size()), first.str());

    bInterferenceData = 1; // all scans on the radii of the first: one radius column, no scan read past its end
    int shortest = pnFitRightIndex[1];
    for (int i = 1; i <= nScans; ++i)
        shortest = std::min(shortest, pnScanPoints[i]);
    pWindow->SendCommand(CM_COPY_DATA_TABLE);
    auto rows = Rows(TScript::ClipboardText());
    EXPECT_EQ(int(rows.size()), shortest - pnFitLeftIndex[1] + 1);
    EXPECT_EQ(Cells(rows[0]), nScans + 1);
    bInterferenceData = 0;

    const std::string before = TScript::ClipboardText();
    TScript::ClearTranscript();
    pWindow->SendCommand(CM_COPY_RI_NOISE_TABLE);
    pWindow->SendCommand(CM_COPY_TI_NOISE_TABLE);
    EXPECT_EQ(TScript::ClipboardText(), before) << "no noise fitted: no table";
    EXPECT_EQ(OkSounds(), 0);
    bFitRINoise = bFitTINoise = 1;
    for (int i = 1; i <= nScans; ++i)
        pfRINoise[i] = 0.01f * float(i);
    pWindow->SendCommand(CM_COPY_RI_NOISE_TABLE);
    rows = Rows(TScript::ClipboardText());
    ASSERT_EQ(int(rows.size()), nScans);
    std::ostringstream ri;
    ri << float(pScanHeaders[pnScanOrder[2]].dTime) << '\t' << pfRINoise[pnScanOrder[2]];
    EXPECT_EQ(rows[1], ri.str());
    pWindow->SendCommand(CM_COPY_TI_NOISE_TABLE);
    EXPECT_EQ(int(Rows(TScript::ClipboardText()).size()), iGridFitLast - iGridFitFirst + 1);
    EXPECT_EQ(OkSounds(), 2);

    // Refused clipboard: unchanged, no box and no sound.
    const std::string held = TScript::ClipboardText();
    TScript::RefuseClipboard(true);
    TScript::ClearTranscript();
    for (int id : {CM_COPY_DATA_TABLE, CM_COPY_TI_NOISE_TABLE})
        pWindow->SendCommand(id);
    EXPECT_EQ(TScript::ClipboardText(), held);
    EXPECT_TRUE(TScript::Records("box").empty());
    EXPECT_EQ(OkSounds(), 0);
    TScript::RefuseClipboard(false);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 205 with Yes to lines and to black and white: the picture (130 x 90 mm) holds black lines only, while the
// window's plot gets its scan colours and symbols back.
TEST_F(TDisplayCommandsTest, CopyDataPlotPaintsTheClipboardPictureBlackInLines) {
    LoadWithPlots();
    TScript::AnswerBox("Copy Data Plot to Clipboard", "connect data points with lines?", kIdYes);
    TScript::AnswerBox("Copy Data Plot to Clipboard", "Paint Black and White?", kIdYes);
    pWindow->SendCommand(CM_COPY_DATA_PLOT);
    const auto clips = TScript::Records("clipboard");
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NE(clips[0].sText.find("13000 x 9000"), std::string::npos);
    const TPicture picture = TScript::ClipboardPicture();
    int nEllipses = 0, nColouredPens = 0, nLines = 0;
    for (const TDrawOp& op : picture.Ops()) {
        nEllipses += op.kind == TDrawOpKind::Ellipse;
        nLines += op.kind == TDrawOpKind::LineTo;
        if (op.kind == TDrawOpKind::Polyline) nLines += int(op.points.size()) - 1;
        if (op.kind == TDrawOpKind::SelectPen)
            for (int i = 1; i <= nScans; ++i)
                nColouredPens += op.pen.color == ScanColor(i);
    }
    EXPECT_EQ(nEllipses, 0);
    EXPECT_EQ(nColouredPens, 0);
    EXPECT_GT(nLines, 100);
    for (int c = 0; c < nScans; ++c) {
        EXPECT_EQ(pDataPlot->GetCurveColor(c), ScanColor(c + 1));
        EXPECT_EQ(pResidualsPlot->GetCurveColor(c), ScanColor(c + 1));
        EXPECT_EQ(pDataPlot->GetCurveStyle(c), 6);
    }
    int nShownEllipses = 0;
    for (const TDrawOp& op : pDataPlot->hMetaFile->Ops())
        nShownEllipses += op.kind == TDrawOpKind::Ellipse;
    EXPECT_GT(nShownEllipses, 0) << "the window shows symbols again";

    // Fluorescence data keep the lines on the window.
    bFluorescenceData = 1;
    TScript::AnswerBox("Copy Data Plot to Clipboard", "connect data points with lines?", kIdYes);
    TScript::AnswerBox("Copy Data Plot to Clipboard", "Paint Black and White?", kIdNo);
    pWindow->SendCommand(CM_COPY_DATA_PLOT);
    EXPECT_EQ(pDataPlot->GetCurveStyle(0), -1);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

namespace {

// The rectangle of a bitmap that is not white.
TRect InkOf(const TBitmap& b) {
    TRect r{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != 0xFFFFFF) {
                r.left = std::min(r.left, x), r.right = std::max(r.right, x + 1);
                r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

} // namespace

// The plot copies are pictures of 130 x 90 mm that the plot fills: the data plot and the residuals plot, each
// of which takes only a band of the window, reach nearly every edge of the picture as it is pasted (here at
// 10 pixels per mm), and nothing of them (an axis title, a tick label) is cut at an edge. The data plot's copy
// holds the fit curves the panel shows over the data.
TEST_F(TDisplayCommandsTest, PlotCopiesAreFilledByThePlotAndTheDataCopyHoldsItsFits) {
    LoadWithPlots();
    bFitAvailable = 1;
    struct Case {
        const char* pszName;
        int nCommand;
        const char* pszCaption;
        std::vector<const char*> questions; // each answered No
    } const kCases[] = {
        {"data plot", CM_COPY_DATA_PLOT, "Copy Data Plot to Clipboard",
         {"connect data points with lines?", "Paint Black and White?"}},
        {"residuals plot", CM_COPY_RESIDUALS_PLOT, "Copy Residuals Plot to Clipboard", {"Paint Black and White?"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        for (const char* question : c.questions)
            TScript::AnswerBox(c.pszCaption, question, kIdNo);
        const CWINPlot* plot = c.nCommand == CM_COPY_DATA_PLOT ? pDataPlot : pResidualsPlot;
        const int top = plot->nTop, bottom = plot->nBottom;
        const float xScale = plot->fXScale, yScale = plot->fYScale;
        pWindow->SendCommand(c.nCommand);
        // The window's plot keeps its band and transform.
        EXPECT_EQ(plot->nTop, top);
        EXPECT_EQ(plot->nBottom, bottom);
        EXPECT_EQ(plot->fXScale, xScale);
        EXPECT_EQ(plot->fYScale, yScale);
        const TBitmap pasted = TScript::ClipboardPicture().ToBitmap(1300, 900);
        const TRect ink = InkOf(pasted);
        EXPECT_LT(ink.left, 100);
        EXPECT_GT(ink.right, 1300 - 100);
        EXPECT_LT(ink.top, 100);
        EXPECT_GT(ink.bottom, 900 - 100);
        EXPECT_GT(ink.left, 0);
        EXPECT_LT(ink.right, 1300);
        EXPECT_GT(ink.top, 0);
        EXPECT_LT(ink.bottom, 900);
    }

    // The fit curves: the copy with the fits has pixels in the scans' colours that the copy without lacks.
    auto Copied = [this](bool bFits) {
        bFitAvailable = bFits;
        TScript::AnswerBox("Copy Data Plot to Clipboard", "connect data points with lines?", kIdNo);
        TScript::AnswerBox("Copy Data Plot to Clipboard", "Paint Black and White?", kIdNo);
        pWindow->SendCommand(CM_COPY_DATA_PLOT);
        return TScript::ClipboardPicture().ToBitmap(1300, 900);
    };
    const TBitmap without = Copied(false), with = Copied(true);
    int nFitPixels = 0;
    for (int y = 0; y < with.Height(); ++y)
        for (int x = 0; x < with.Width(); ++x)
            if (with.Pixel(x, y) != without.Pixel(x, y))
                for (int i = 1; i <= nScans; ++i)
                    nFitPixels += with.PixelColor(x, y) == ScanColor(i);
    EXPECT_GT(nFitPixels, 300);
    bFitAvailable = 0;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The time-invariant noise curve is in the data plot's copy exactly when the screen draws it: after a Run or Fit
// that computed the model, not before one and not after a failed Run.
TEST_F(TDisplayCommandsTest, DataPlotCopyHoldsTheNoiseCurveOnlyWhenTheScreenShowsIt) {
    LoadWithPlots();
    ASSERT_GT(nGridPoints, 1);
    for (int j = 1; j <= nGridPoints; ++j)
        pfTINoise[j] = 0.05f * float(j % 7);
    // Drawing operations of the copy and of the screen's overlays, without and with the noise switched on.
    auto copied = [this](char bNoise) {
        bFitTINoise = bNoise;
        TScript::AnswerBox("Copy Data Plot to Clipboard", "connect data points with lines?", kIdNo);
        TScript::AnswerBox("Copy Data Plot to Clipboard", "Paint Black and White?", kIdNo);
        pWindow->SendCommand(CM_COPY_DATA_PLOT);
        return TScript::ClipboardPicture().Ops().size();
    };
    auto screen = [](char bNoise) {
        bFitTINoise = bNoise;
        TPictureDC dc;
        PlayDataOverlays(dc);
        return dc.Close().Ops().size();
    };
    const struct {
        const char* pszName;
        char bFitAvailable, bRunFailed;
        bool bNoiseShown;
    } kCases[] = {
        {"after a Run", 1, 0, true},
        {"before any Run", 0, 0, false},
        {"after a failed Run", 1, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        bFitAvailable = c.bFitAvailable;
        bRunFailed = c.bRunFailed;
        EXPECT_EQ(copied(1) != copied(0), c.bNoiseShown);
        EXPECT_EQ(screen(1) != screen(0), c.bNoiseShown);
    }
    bFitAvailable = bRunFailed = bFitTINoise = 0;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TDisplayCommandsTest, CopyResidualsHistogramNeedsTheHistogramShown) {
    LoadWithPlots();
    TScript::AnswerBox("Copy Residuals Plot to Clipboard", "Paint Black and White?", kIdNo);
    pWindow->SendCommand(CM_COPY_RESIDUALS_PLOT);
    const size_t nOps = TScript::ClipboardPicture().Ops().size(); // something on the clipboard first
    ASSERT_GT(nOps, 0u);
    TScript::ClearTranscript();
    TScript::AnswerBox("Copy Residuals Histogram to Clipboard", "sorry, needs to be switched on in Display menu first",
                       kIdOk);
    pWindow->SendCommand(CM_COPY_RESIDUALS_HISTOGRAM);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_TRUE(TScript::Records("clipboard").empty());
    EXPECT_EQ(TScript::ClipboardPicture().Ops().size(), nOps);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 274 with both regularizations computed: Max Ent (solution 1) or Tikhonov (solution 2) against the s grid
// of c(s), the molar-mass grid of c(M); No to both copies nothing.
TEST_F(TDisplayCommandsTest, CopyDistributionAsksWhichRegularizationAndPicksTheGrid) {
    LoadWithPlots();
    const int n = 4;
    nDistributionPoints = n;
    for (float*& p : pDistribution)
        p = vector(1, n);
    pfMolarMassGrid = vector(1, n);
    for (int j = 1; j <= n; ++j) {
        pDistribution[0][j] = float(j);
        pDistribution[1][j] = 10.f * float(j);
        pDistribution[2][j] = 100.f * float(j);
        pfMolarMassGrid[j] = 1000.f * float(j);
    }
    bModelContinuous = bModelCofS = 1;
    const bool bBothBefore = bShowBothRegularizations;
    bShowBothRegularizations = true;
    TScript::AnswerBox("", "Max Ent distribution?", kIdYes);
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_EQ(Rows(TScript::ClipboardText()).at(1), "2\t20");
    TScript::AnswerBox("", "Max Ent distribution?", kIdNo);
    TScript::AnswerBox("", "Tikhonov distribution?", kIdYes);
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_EQ(Rows(TScript::ClipboardText()).at(3), "4\t400");
    EXPECT_EQ(OkSounds(), 2);
    TScript::AnswerBox("", "Max Ent distribution?", kIdNo);
    TScript::AnswerBox("", "Tikhonov distribution?", kIdNo);
    TScript::ClearTranscript();
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_TRUE(TScript::Records("clipboard").empty());
    EXPECT_EQ(OkSounds(), 0);

    bShowBothRegularizations = false;
    bModelCofS = 0; // c(M)
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_EQ(Rows(TScript::ClipboardText()).at(0), "1000\t10");

    bShowBothRegularizations = bBothBefore;
    bModelContinuous = 0;
    for (float*& p : pDistribution) {
        free_vector(p, 1, n);
        p = nullptr;
    }
    free_vector(pfMolarMassGrid, 1, n);
    pfMolarMassGrid = nullptr;
    nDistributionPoints = 0;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 273 places the distribution plot's last picture as it is, for a continuous model only.
TEST_F(TDisplayCommandsTest, CopyDistributionPlotTakesTheShownPicture) {
    LoadWithPlots();
    pWindow->SendCommand(CM_COPY_DISTRIBUTION_PLOT);
    EXPECT_TRUE(TScript::Records("clipboard").empty()) << "no distribution plot";
    pDistributionPlot = new CWINPlot;
    pDistributionPlot->AddCurve(pSignalCurve[1]);
    pDistributionPlot->SetXLabel("sedimentation coefficient (S)");
    pDistributionPlot->Render();
    pWindow->SendCommand(CM_COPY_DISTRIBUTION_PLOT);
    EXPECT_TRUE(TScript::Records("clipboard").empty()) << "no continuous model";
    bModelContinuous = 1;
    pWindow->SendCommand(CM_COPY_DISTRIBUTION_PLOT);
    const auto texts = TScript::ClipboardPicture().Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "sedimentation coefficient (S)"), texts.end());
    EXPECT_EQ(OkSounds(), 1);
    bModelContinuous = 0;
    delete pDistributionPlot;
    pDistributionPlot = nullptr;
}

// 258, 259 and 260 while the extrapolation plot of a boundary analysis is shown: one table against
// x = 1/sqrt(t) of the rows and x = 0, the fitted line of every fraction, then its measured s (0 at x = 0); no
// ok sound.
TEST_F(TDisplayCommandsTest, AreaFractionTableOfTheShownExtrapolation) {
    LoadWithPlots();
    InstallBoundaryAnalysisDisplay();
    // Two rows at t = 400 and 100 s (x = 0.05, 0.1) of two fractions on the lines 3 - 10x and 5 + 20x.
    const float times[] = {0, 400.f, 100.f};
    float row1[] = {0, 2.5f, 6.f}, row2[] = {0, 2.f, 7.f};
    float* rows[] = {nullptr, row1, row2};
    const float intercepts[] = {0, 3.f, 5.f}, slopes[] = {0, -10.f, 20.f};
    BoundaryAnalysisServices.pfnBuildExtrapolationPlot(times, rows, 2, 2, intercepts, slopes);
    bBoundaryResultShown = 1;
    for (const int command : {CM_COPY_DATA_TABLE, CM_COPY_FIT_DATA_TABLE, CM_COPY_RESIDUALS_TABLE}) {
        TScript::ClearTranscript();
        pWindow->SendCommand(command);
        EXPECT_EQ(TScript::Records("clipboard").size(), 1u) << command;
        EXPECT_EQ(TScript::ClipboardText(), "0.05\t2.5\t6\t2.5\t6\n"
                                            "0.1\t2\t7\t2\t7\n"
                                            "0\t3\t5\t0\t0\n")
            << command;
        EXPECT_EQ(OkSounds(), 0) << command;
    }
    bBoundaryResultShown = 0;
    FreeAreaFractionArrays();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 274 under a c(s,f/f0) model: Yes to "2d distributions?" copies every point of the two-dimensional grid (s,
// M, f/f0, D, Rh, c); without those arrays nothing is copied and no sound plays.
TEST_F(TDisplayCommandsTest, CopyDistributionOfTheTwoDimensionalGrid) {
    LoadWithPlots();
    float s[] = {0, 2.f, 4.f}, m[] = {0, 20000.f, 60000.f}, ff0[] = {0, 1.2f, 1.4f}, d[] = {0, 6e-7f, 5e-7f},
          rh[] = {0, 3.5f, 4.25f}, c[] = {0, 0.5f, 0.25f};
    bModelContinuous = bModelCofSff0 = 1;
    const int pointsBefore = nSizeShapePoints;
    Writable(nSizeShapePoints) = 2;
    TScript::AnswerBox("", "2d distributions?", kIdYes);
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_TRUE(TScript::Records("clipboard").empty()) << "no two-dimensional result yet";
    EXPECT_EQ(OkSounds(), 0);
    pfSizeShapeS = s, pfSizeShapeM = m, pfSizeShapeFf0 = ff0, pfSizeShapeD = d, pfSizeShapeRh = rh;
    pfSizeShapeC = c;
    TScript::AnswerBox("", "2d distributions?", kIdYes);
    pWindow->SendCommand(CM_COPY_DISTRIBUTION);
    EXPECT_EQ(TScript::ClipboardText(), "2\t20000\t1.2\t6e-07\t3.5\t0.5\n"
                                        "4\t60000\t1.4\t5e-07\t4.25\t0.25\n");
    EXPECT_EQ(OkSounds(), 1);
    pfSizeShapeS = pfSizeShapeM = pfSizeShapeFf0 = pfSizeShapeD = pfSizeShapeRh = pfSizeShapeC = nullptr;
    Writable(nSizeShapePoints) = pointsBefore;
    bModelContinuous = bModelCofSff0 = 0;
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// 274 after an area-fraction run on noise-free step boundaries of one species at 5.0 S (scan groups of 3 among
// 9 scans): Yes to "ls-g*(s) distributions?" gives the ls-g*(s) of each group over their common grid, each a
// peak at 5.0 S holding the group's whole area; No gives the extrapolated distribution at its 20 fractions
// (s near 5.0 S, the cumulative signal rising by one 21st per fraction). Both play the ok sound.
TEST_F(TDisplayCommandsTest, CopyDistributionOfTheAreaFractionExtrapolation) {
    std::vector<double> times;
    for (int i = 0; i < 9; ++i)
        times.push_back(3000.0 + 600.0 * i);
    {
        ScanSetFixture set(times, 1201, 6.0, 7.2);
        const double w2 = std::pow(50000.0 * 2.0 * 3.14159265358979 / 60.0, 2);
        dStepRate = w2 * 5.0 * 1e-13;
        for (int i = 1; i <= nScans; ++i)
            StepFunctionBoundary(1.0f, pScanHeaders[i].dTime, pfGridRadius, ppfSignal[i], nGridPoints);
        pnFitLeftIndex = ivector(1, nScans);
        pnFitRightIndex = ivector(1, nScans);
        for (int i = 1; i <= nScans; ++i)
            pnFitLeftIndex[i] = iGridFitFirst = 2, pnFitRightIndex[i] = iGridFitLast = 1200;
        fFitLeftLim = pfGridRadius[2];
        fFitRightLim = pfGridRadius[1200];
        bVanHoldeWeischet = bAreaFractionExtrapolation = bModelContinuous = 1;
        bModelDiscreteSpecies = 0;
        Writable(pfFitVector)[1] = 0.1f, Writable(pfFitVector)[5] = 10.f, Writable(pfFitVector)[9] = 100.f, Writable(pfFitVector)[2] = 0.5f;
        Writable(pfFitVector)[11] = 20.f, Writable(pfFitVector)[3] = 3.f;
        Writable(pfFitVector)[13] = fMeniscus, Writable(pfFitVector)[14] = fBottom, Writable(pfFitVector)[15] = Writable(fBaseline) = 0.f;
        bFitBoundaryFractions = 0;
        bGridLimitWarningAccepted = 1;
        szSdistPath = PathOf("sdist.RA1"); // the run writes the distribution beside the data
        bQuietBatch = 1; // the notice of the unregularized ls-g*(s) stays quiet
        const bool bRan = ExtrapolateAreaFractions(pWindow.get());
        bQuietBatch = 0;
        ASSERT_TRUE(bRan) << TScript::TranscriptText();
        ASSERT_EQ(nDistributionPoints, 100);

        TScript::ClearTranscript();
        TScript::AnswerBox("", "ls-g*(s) distributions?", kIdYes);
        pWindow->SendCommand(CM_COPY_DISTRIBUTION);
        std::vector<std::string> rows = Rows(TScript::ClipboardText());
        ASSERT_EQ(rows.size(), 100u);
        std::vector<std::vector<double>> table;
        for (const std::string& row : rows) {
            std::istringstream in(row);
            table.emplace_back();
            for (double v; in >> v;)
                table.back().push_back(v);
            ASSERT_EQ(table.back().size(), 4u) << row; // the grid and 3 groups
        }
        EXPECT_NEAR(table[0][0], 0.1, 1e-6);
        EXPECT_NEAR(table[99][0], 10.0, 1e-5);
        for (int g = 1; g <= 3; ++g) {
            double area = 0, peak = 0, atPeak = 0;
            for (std::size_t k = 0; k + 1 < table.size(); ++k) {
                area += 0.5 * (table[k][g] + table[k + 1][g]) * (table[k + 1][0] - table[k][0]);
                if (table[k][g] > peak) peak = table[k][g], atPeak = table[k][0];
            }
            EXPECT_NEAR(atPeak, 5.0, 0.11) << g;
            double beyond = 0; // area away from the peak
            for (std::size_t k = 0; k + 1 < table.size(); ++k)
                if (std::fabs(table[k][0] - 5.0) > 0.35)
                    beyond += std::fabs(table[k][g]) * (table[k + 1][0] - table[k][0]);
            EXPECT_LT(beyond, 0.02 * area) << g;
        }
        EXPECT_EQ(OkSounds(), 1);

        TScript::AnswerBox("", "ls-g*(s) distributions?", kIdNo);
        pWindow->SendCommand(CM_COPY_DISTRIBUTION);
        rows = Rows(TScript::ClipboardText());
        ASSERT_EQ(rows.size(), 20u);
        for (int i = 1; i <= 20; ++i) {
            double s = 0, c = 0;
            std::istringstream(rows[std::size_t(i - 1)]) >> s >> c;
            EXPECT_NEAR(s, 5.0, 0.1) << i;
            EXPECT_NEAR(c, i * fMeanGroupArea / 21, 1e-4 * (1 + fMeanGroupArea)) << i;
        }
        EXPECT_EQ(OkSounds(), 2);

        free_ivector(pnFitLeftIndex, 1, nScans);
        free_ivector(pnFitRightIndex, 1, nScans);
        pnFitLeftIndex = pnFitRightIndex = nullptr;
        ResetDistributionData();
        FreeKernelMatrix(0);
        FreeNormalEquations(DistributionUnknowns());
        FreeSpeciesSignals();
    }
    bVanHoldeWeischet = bAreaFractionExtrapolation = bModelContinuous = bModelLsgStar = 0;
    bGridLimitWarningAccepted = 0;
    szSdistPath.clear();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
