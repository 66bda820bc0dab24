// The Copy menu: the two table writers, the scan and noise tables with their sounds, and the plot pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/clipboard_tables.h"
#include "data/radial_grid.h"
#include "display_fixture.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "numerics/nrutil.h"
#include "resources/command_ids.h"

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
