// The window side of a computed distribution on fixture T2 (grid 0.5, 1.0, ..., 10.0 S; c = 0.5, 1, 0.5 at
// 2.5, 3, 3.5 S and 0.25, 0.5, 0.25 at 6.5, 7, 7.5 S): shading, rescale and full scale, the rectangle
// selection, the integral of a range, the integrate command and button, the range-file option, the peak
// labels and their box, the integral distribution and c(M).
#include <cmath>
#include <fstream>
#include <string>

#include "app/distribution_commands.h"
#include "app/distribution_integration_commands.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_plot.h"
#include "distributions/peak_info.h"
#include "numerics/services/paths.h"
#include "params_fixture.h"
#include "plot/screen_button.h"

namespace {

// Drives the distribution commands of a scripted main window on a 20-point curve and checks the
// globals, plot limits, boxes and clipboard text they leave behind. SetUp writes the curve to a
// file, loads it and builds the plot; a test then calls a function directly or sends a command id
// through pWindow->Find. Answers to boxes and file dialogs are queued in TScript before the
// command that asks for them. The commands and the tests share global flags, so TearDown resets
// the selection and range-file state, which would otherwise reach the next test.
class DistributionCommandsTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be tested again
        // before the rest runs.
        if (IsSkipped()) return;
        bModelDiscreteSpecies = 0;
        bModelContinuous = bModelCofS = 1;
        bWizardMessages = false;
        std::ofstream file(PathOf("t2.dat"));
        // The grid counts from 1 with s = 0.5 j, so j = 6 is 3 S and j = 14 is 7 S. The peaks
        // integrate to 0.5 * (0.5 + 1 + 0.5) = 1 and 0.5 * (0.25 + 0.5 + 0.25) = 0.5, in all 1.5;
        // the expected integrals and fractions below rest on these.
        for (int j = 1; j <= 20; ++j) {
            const double s = 0.5 * j;
            double c = 0;
            if (j == 5 || j == 7) c = 0.5;
            if (j == 6) c = 1;
            if (j == 13 || j == 15) c = 0.25;
            if (j == 14) c = 0.5;
            file << s << " " << c << "\n";
        }
        // Flushes the lines to disk before the loader opens the file by name.
        file.close();
        LoadDistributionFromFile(PathOf("t2.dat").c_str());
        BuildDistributionPlot();
        oldDataDirectory = szDataDirectory;
        szDataDirectory = PathOf("");
    }
    void TearDown() override {
        ClearPeakLabels();
        bRangeSelectionPending = bRangeForIntegration = bRangeForRescale = bKeepDistributionRange = 0;
        bRealtimeActive = 0;
        bUseIntegrationRangeFile = false;
        FreeIntegrationRanges();
        FreeDistributionGrid();
        szDataDirectory = oldDataDirectory;
        TParamsTest::TearDown();
    }
    std::string oldDataDirectory;
};

} // namespace

TEST_F(DistributionCommandsTest, ShadingFollowsTheCurveInsideTheRange) {
    ASSERT_NE(pDistributionPlot, nullptr);
    // Both limits fall between grid points, so their heights are interpolated: 2.75 is halfway
    // from (2.5, 0.5) to (3, 1), which gives 0.75. The grid point at 3 S stays between them, hence
    // three points.
    const auto points = ShadeDistributionRange(pWindow.get(), 2.75f, 3.25f, 12, MakeColor(255, 0, 0));
    ASSERT_EQ(points.size(), 3u);
    const float expected[3][2] = {{2.75f, 0.75f}, {3, 1}, {3.25f, 0.75f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(points[std::size_t(i)].x, expected[i][0]);
        EXPECT_FLOAT_EQ(points[std::size_t(i)].y, expected[i][1]);
    }
    EXPECT_TRUE(ShadeDistributionRange(pWindow.get(), 12, 14, 12, 0).empty()) << "beyond the grid";
    EXPECT_TRUE(ShadeDistributionRange(pWindow.get(), 3, 3, 12, 0).empty());
    // The range 2 to 4 holds the whole first peak, so an empty result can only come from this
    // flag. It is put back by hand because the TearDown above does not touch it.
    bDlsData = 1;
    EXPECT_TRUE(ShadeDistributionRange(pWindow.get(), 2, 4, 12, 0).empty());
    bDlsData = 0;
}

TEST_F(DistributionCommandsTest, RescaleFullScaleAndTheKeptRange) {
    RescaleDistributionPlotToRange(pWindow.get(), 2, 4);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, 2);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, 4);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMin, 0);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 1);
    EXPECT_EQ(bKeepDistributionRange, 0);

    // A rectangle without a point of the distribution keeps the y range (the plot ignores a zero span).
    RescaleDistributionPlotToRange(pWindow.get(), 4.1f, 4.4f);
    // 4.1 to 4.4 lies between the grid points 4.0 and 4.5, so the maximum is still the 1 of the
    // rescale before.
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 1);

    // During the realtime update the range is kept for the later updates.
    bRealtimeActive = 1;
    RescaleDistributionPlotToRange(pWindow.get(), 6, 8);
    EXPECT_EQ(bKeepDistributionRange, 1);
    EXPECT_EQ(fKeptDistributionXMin, 6);
    EXPECT_EQ(fKeptDistributionXMax, 8);
    // Only the second peak lies in 6 to 8, and its top is 0.5.
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 0.5f);

    // Set by hand as if a rectangle were awaited, to show that full scale also drops a pending
    // selection.
    bRangeSelectionPending = bRangeForRescale = 1;
    pWindow->Find(CM_FULLSCALE_DISTRIBUTION_PLOT);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, 0.5f);
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, 10);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 1);
    EXPECT_EQ(bRangeSelectionPending + bRangeForRescale, 0);
}

TEST_F(DistributionCommandsTest, RangeSelectionAsksOnlyWithWizardMessages) {
    pWindow->Find(CM_RESCALE_DISTRIBUTION_PLOT);
    EXPECT_EQ(bRangeForRescale, 1);
    EXPECT_EQ(bRangeSelectionPending, 1);
    EXPECT_TRUE(TScript::Records("box").empty());

    bWizardMessages = true;
    struct Case {
        int command;
        const char* caption;
    };
    for (const Case c : {Case{CM_RESCALE_DISTRIBUTION_PLOT, "SELECT RANGE"},
                         Case{CM_INTEGRATE_DISTRIBUTION, "SELECT INTEGRATION RANGE"}}) {
        // Each pass starts with nothing pending, so neither command meets the selection armed by
        // the one before, and the cleared transcript makes the box count that of this pass alone.
        bRangeSelectionPending = bRangeForIntegration = bRangeForRescale = 0;
        TScript::ClearTranscript();
        TScript::AnswerBox(c.caption, "determine the range by drawing a rectangle while the right mouse button is down",
                           kIdOk);
        pWindow->Find(c.command);
        EXPECT_EQ(TScript::Records("box").size(), 1u) << c.caption;
        EXPECT_EQ(TScript::Records("box")[0].sOwner, "main");
        EXPECT_EQ(bRangeSelectionPending, 1);
    }
    // The integrate button (or 456 again) cancels the pending selection.
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    EXPECT_EQ(bRangeSelectionPending, 0);
    EXPECT_EQ(bRangeForIntegration, 0);
}

TEST_F(DistributionCommandsTest, IntegralOfARangeBoxClipboardAndFullScale) {
    fBufferDensity = 0.99823f;
    fBufferViscosity = 1.0f;
    fVbar = fVbar20 = 0.73f;
    // Held as a separate global, so it is set to match the two values above: 0.73 * 0.99823 =
    // 0.7287.
    fVbarRho = 0.73f * 0.99823f;
    // Zooms in first; without this the full-scale check at the end would pass even if the
    // integration left the axes alone.
    RescaleDistributionPlotToRange(pWindow.get(), 2, 4);
    TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
    IntegrateDistributionRange(pWindow.get(), 2, 4, 0, 1);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    // rfind from position 0 gives 0 only when the text begins with this string; what follows is
    // not compared. The first peak holds 1 of 1.5, or 66.667 %. With straight lines between the
    // points it is a triangle of half-width 1 S, whose variance is 1/6, so the deviation is 0.408;
    // a plain sum over the grid points would give 0.354.
    EXPECT_EQ(boxes[0].sText.rfind("Integral from 2.000000 to 4.000000:\nLoading Concentration [Signal] = 1.000000 "
                                   "(66.667%of total)\nWeight (Signal) Average = 3.000000\n Std. deviation[as "
                                   "sqrt(second central moment)] = 0.408 (best done without regularization)\n",
                                   0),
              0u)
        << boxes[0].sText;
    EXPECT_EQ(TScript::ClipboardText(), "1\t3\n");
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, 0.5f) << "full scale afterwards";
    EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, 10);

    // 456 does nothing for light-scattering data or a transformed distribution.
    TScript::ClearTranscript();
    bDlsData = 1;
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    bDlsData = 0;
    bDistributionTransformed = 1;
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    bDistributionTransformed = 0;
    EXPECT_EQ(bRangeSelectionPending, 0);
}

TEST_F(DistributionCommandsTest, RangeFileOptionOnAndOff) {
    WriteText("ranges.dat", "2 4\n6 8\n");
    WriteText("tolvexparams.ini", "0\n0\n0\n0\n0\n0\n0\n0\n0\n1\n0\n0\n");
    // A cancelled choice: the option stays off.
    TScript::CancelFileDialog();
    TScript::AnswerBox("SET DISTRIBUTION RANGE", "could not load distribution ranges from file", kIdOk);
    pWindow->Find(CM_INTEGRATION_RANGES_FROM_FILE);
    EXPECT_FALSE(bUseIntegrationRangeFile);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_INTEGRATION_RANGES_FROM_FILE));

    TScript::ClearTranscript();
    TScript::AnswerOpenFiles({PathOf("ranges.dat")});
    TScript::AnswerBox("SET PREFERENCE",
                       "switching on integration range from file \n" + PathOf("ranges.dat") +
                           " \n - save as default setting?",
                       kIdYes);
    pWindow->Find(CM_INTEGRATION_RANGES_FROM_FILE);
    EXPECT_TRUE(bUseIntegrationRangeFile);
    EXPECT_TRUE(pWindow->IsMenuItemChecked(CM_INTEGRATION_RANGES_FROM_FILE));
    EXPECT_EQ(ReadText("integratrangefile.txt"), PathOf("ranges.dat"));
    EXPECT_EQ(nIntegrationRanges, 2);
    EXPECT_EQ(TScript::Records("open-file").at(0).sCaption, "Select 2 col file with s-min/s-max pairs");
    std::istringstream prefs(ReadText("tolvexparams.ini"));
    std::vector<float> entries;
    for (float v; prefs >> v;)
        entries.push_back(v);
    // Guards the index below. Entry 10, counted from 0, was written as 0 above, so a 1 there shows
    // that the Yes was stored.
    ASSERT_GT(entries.size(), 10u);
    EXPECT_EQ(entries[10], 1.0f);

    // With the option on, the integrate command integrates the ranges of the file.
    TScript::ClearTranscript();
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    // One line per range: both limits, integral, percentage and mean. The percentages take the
    // first integral, 1, as 100; against the whole signal of 1.5 they would be 66.667 and 33.333.
    EXPECT_EQ(TScript::ClipboardText(), "2\t4\t1\t100\t3\n6\t8\t0.5\t50\t7\n");
    EXPECT_EQ(TScript::Records("start").size(), 1u);

    TScript::ClearTranscript();
    // Answering No declines only the saving; the option itself still goes off.
    TScript::AnswerBox("SET PREFERENCE", "switching off integration range from file - \nsave as default setting?",
                       kIdNo);
    pWindow->Find(CM_INTEGRATION_RANGES_FROM_FILE);
    EXPECT_FALSE(bUseIntegrationRangeFile);
    EXPECT_FALSE(pWindow->IsMenuItemChecked(CM_INTEGRATION_RANGES_FROM_FILE));
}

TEST_F(DistributionCommandsTest, PeakLabelsAndTheirInfoBox) {
    bModelCofS = 0;
    bModelNonidealCofS = 1;
    pWindow->Find(CM_SHOW_PEAK_MW);
    // Labels are numbered from 1, in order of s. The assertions stop the test before a missing
    // button is dereferenced.
    ASSERT_EQ(nPeakLabels, 2);
    ASSERT_NE(apPeakLabelButton[1], nullptr);
    EXPECT_EQ(apPeakLabelButton[1]->pszOffText, "sw = 3.000 S");
    EXPECT_EQ(apPeakLabelButton[2]->pszOffText, "sw = 7.000 S");
    EXPECT_EQ(apPeakLabelButton[1]->crOnFace, MakeColor(255, 150, 150));
    EXPECT_FLOAT_EQ(afPeakLabelSignal[1], 1);
    // The first peak's share of the whole signal, 1 / 1.5.
    EXPECT_NEAR(afPeakLabelFraction[1], 2.0 / 3, 1e-6);

    TScript::AnswerBox("PEAK INFO", "", kIdOk);
    ShowPeakInfo(pWindow.get(), 1);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    // Passes the stored fraction rather than 2.0 / 3, so that both texts are formatted from the
    // same float.
    EXPECT_EQ(boxes[0].sText, PeakInfoText(3, 1, afPeakLabelFraction[1]));
    EXPECT_EQ(bPeakLabelsFresh, 1) << "the labels survive the next repaint";
    EXPECT_EQ(bKeepPeakLabels, 0);
    ShowPeakInfo(pWindow.get(), 5); // no such label: nothing
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // The integrate command clears them; c(s,f/f0) models get none.
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    EXPECT_EQ(nPeakLabels, 0);
    bModelCofSff0 = 1;
    pWindow->Find(CM_SHOW_PEAK_MW);
    EXPECT_EQ(nPeakLabels, 0);
}

TEST_F(DistributionCommandsTest, IntegralDistributionAndMolarMass) {
    pWindow->Find(CM_INTEGRAL_DISTRIBUTION);
    // Point 20 is the last of the grid, where both peaks are summed: 1 + 0.5. The command replaces
    // the curve in pDistribution itself.
    EXPECT_NEAR(pDistribution[1][20], 1.5, 1e-5) << "the running integral ends at the whole signal";
    bDlsData = 1;
    // Taken after the first command, when the array already holds the running integral;
    // integrating that once more would raise the last value well above 1.5, so equality shows the
    // command did nothing.
    const float last = pDistribution[1][20];
    pWindow->Find(CM_INTEGRAL_DISTRIBUTION);
    EXPECT_EQ(pDistribution[1][20], last) << "nothing for light-scattering data";
    bDlsData = 0;
}
