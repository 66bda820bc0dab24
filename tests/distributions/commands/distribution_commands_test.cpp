// The window side of a computed distribution on fixture T2 (grid 0.5, 1.0, ..., 10.0 S; c = 0.5, 1, 0.5 at
// 2.5, 3, 3.5 S and 0.25, 0.5, 0.25 at 6.5, 7, 7.5 S): shading, rescale and full scale, the rectangle
// selection, the integral of a range, the integrate command and button, the range-file option, the peak
// labels and their box, the integral distribution and c(M).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "distributions/commands/distribution_commands.h"
#include "distributions/commands/distribution_integration_commands.h"
#include "display/display_state.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/residual_views.h"
#include "data/panel_layout.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_plot.h"
#include "distributions/peak_info.h"
#include "numerics/hydro/hydro.h"
#include "numerics/services/paths.h"
#include "distributions/commands/distribution_display.h"
#include "tests/app/params_fixture.h"
#include "platform/services.h"
#include "plot/screen_button.h"
#include "tests/support/store_access.h"

namespace {

class DistributionCommandsTest : public TParamsTest {
  protected:
    void SetUp() override {
        TParamsTest::SetUp();
        if (IsSkipped()) return;
        bModelDiscreteSpecies = 0;
        bModelContinuous = bModelCofS = 1;
        bWizardMessages = false;
        std::ofstream file(PathOf("t2.dat"));
        for (int j = 1; j <= 20; ++j) {
            const double s = 0.5 * j;
            double c = 0;
            if (j == 5 || j == 7) c = 0.5;
            if (j == 6) c = 1;
            if (j == 13 || j == 15) c = 0.25;
            if (j == 14) c = 0.5;
            file << s << " " << c << "\n";
        }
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

    // Velocity scans at 50000 rpm, elapsed times 3000, 4000, ... s, meniscus 6.0 cm, 1000 points from 6.001
    // to 7.0 cm with a flat fit at 0.41 + 0.04 i (scan i), 0.01 below the signal, shown in a data plot over the
    // data panel.
    // Material of 2..4 S lies within each scan; both ends of a scan lie far outside that range.
    static constexpr int kPoints = 1000;
    void MakeVelocityScans(int n) {
        LoadScans(n, kPoints);
        Writable(fMeniscus) = 6.0f;
        ppfResiduals = new float*[std::size_t(n) + 1]();
        pRadiusVector = new CVector*[std::size_t(n) + 1]();
        pFitValuesVector = new CVector*[std::size_t(n) + 1]();
        pFitCurve = new CCurve*[std::size_t(n) + 1]();
        for (int i = 1; i <= n; ++i) {
            pScanHeaders[i].dTime = 2000.0 + 1000.0 * i;
            pScanHeaders[i].fRotorSpeed = 50000.f;
            ppfResiduals[i] = vector(1, kPoints);
            pnFitRightIndex[i] = kPoints;
            for (int k = 1; k <= kPoints; ++k) {
                ppfRadius[i][k] = 6.0f + 0.001f * float(k);
                ppfFit[i][k] = 0.41f + 0.04f * float(i); // apart, so that no fit covers another
                ppfSignal[i][k] = ppfFit[i][k] + 0.01f;
                ppfResiduals[i][k] = ppfSignal[i][k] - ppfFit[i][k];
            }
            pRadiusVector[i] = new CVector;
            pRadiusVector[i]->Wrap(ppfRadius[i], kPoints, 1);
            pFitValuesVector[i] = new CVector;
            pFitValuesVector[i]->Wrap(ppfFit[i], kPoints, 1);
            pFitCurve[i] = new CCurve(pRadiusVector[i], pFitValuesVector[i]);
        }
        pfGridRadius = ppfRadius[1];
        nGridPoints = kPoints;
        iGridFitFirst = 1;
        iGridFitLast = kPoints;
        fFitLeftLim = ppfRadius[1][1];
        fFitRightLim = ppfRadius[1][kPoints];
        pDataPlot->SetRect(nDataPanelTop, nPanelLeft, nDataPanelBottom, nPanelRight);
        pDataPlot->AddCurve(pFitCurve[1]);
        pDataPlot->SetRange(6.0f, 7.0f, 0.4f, 0.6f);
        bShowData = bShowResiduals = bShowResidualsBitmap = 1;
        bBitmapBlackWhite = bBitmapContinuousShading = 1;
        bBitmapHighlightExtremes = 0;
        fBitmapFullScale = 0.05f;
        bFitAvailable = 1;
    }
    void FreeVelocityScans() {
        pfGridRadius = nullptr;
        nGridPoints = 0;
        bErrorPropagationToSw = false;
        bFitAvailable = 0;
        delete pDataPlot;
        pDataPlot = nullptr;
        FreeScanSet();
    }
    // Device pixel of the fit of scan k at point j in a window of 1400 x 1000 pixels.
    static uint32_t FitPixel(const TBitmap& image, int k, int j) {
        const double x = ppfRadius[k][j] * pDataPlot->fXScale + pDataPlot->fXOffset;
        const double y = ppfFit[k][j] * pDataPlot->fYScale + pDataPlot->fYOffset;
        return image.Pixel(int(std::floor(x)), int(std::floor(y)));
    }
    // s* (S) of point j of scan k.
    static double SStar(int k, int j) {
        const double w = 50000.0 * 2.0 * 3.14159265358979 / 60.0;
        return 1e13 * std::log(ppfRadius[k][j] / fMeniscus) / (w * w * pScanHeaders[k].dTime);
    }
    // Pixels of the residuals band that are not grey (the bitmap is black and white; the range tint colours).
    static int TintedResidualPixels(const TBitmap& image) {
        int n = 0;
        for (int y = nResidualsPanelTop * image.Height() / 1000 - 1; y <= nResidualsPanelBottom * image.Height() / 1000;
             ++y)
            for (int x = 0; x < image.Width(); ++x) {
                const uint32_t p = image.Pixel(x, y);
                const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                n += !(r == g && g == b);
            }
        return n;
    }
};

} // namespace

TEST_F(DistributionCommandsTest, ShadingFollowsTheCurveInsideTheRange) {
    ASSERT_NE(pDistributionPlot, nullptr);
    const auto points = ShadeDistributionRange(pWindow.get(), 2.75f, 3.25f, 12, MakeColor(255, 0, 0));
    ASSERT_EQ(points.size(), 3u);
    const float expected[3][2] = {{2.75f, 0.75f}, {3, 1}, {3.25f, 0.75f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(points[std::size_t(i)].x, expected[i][0]);
        EXPECT_FLOAT_EQ(points[std::size_t(i)].y, expected[i][1]);
    }
    EXPECT_TRUE(ShadeDistributionRange(pWindow.get(), 12, 14, 12, 0).empty()) << "beyond the grid";
    EXPECT_TRUE(ShadeDistributionRange(pWindow.get(), 3, 3, 12, 0).empty());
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
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 1);

    // During the realtime update the range is kept for the later updates.
    bRealtimeActive = 1;
    RescaleDistributionPlotToRange(pWindow.get(), 6, 8);
    EXPECT_EQ(bKeepDistributionRange, 1);
    EXPECT_EQ(fKeptDistributionXMin, 6);
    EXPECT_EQ(fKeptDistributionXMax, 8);
    EXPECT_FLOAT_EQ(pDistributionPlot->fYMax, 0.5f);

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
    Writable(fBufferDensity) = 0.99823f;
    Writable(fBufferViscosity) = 1.0f;
    Writable(fVbar) = fVbar20 = 0.73f;
    Writable(fVbarRho) = 0.73f * 0.99823f;
    RescaleDistributionPlotToRange(pWindow.get(), 2, 4);
    TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
    IntegrateDistributionRange(pWindow.get(), 2, 4, 0, 1);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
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
    ASSERT_GT(entries.size(), 10u);
    EXPECT_EQ(entries[10], 1.0f);

    // With the option on, the integrate command integrates the ranges of the file.
    TScript::ClearTranscript();
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    EXPECT_EQ(TScript::ClipboardText(), "2\t4\t1\t100\t3\n6\t8\t0.5\t50\t7\n");
    EXPECT_EQ(TScript::Records("start").size(), 1u);

    TScript::ClearTranscript();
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
    ASSERT_EQ(nPeakLabels, 2);
    ASSERT_NE(apPeakLabelButton[1], nullptr);
    EXPECT_EQ(apPeakLabelButton[1]->pszOffText, "sw = 3.000 S");
    EXPECT_EQ(apPeakLabelButton[2]->pszOffText, "sw = 7.000 S");
    EXPECT_EQ(apPeakLabelButton[1]->crOnFace, MakeColor(255, 150, 150));
    EXPECT_FLOAT_EQ(afPeakLabelSignal[1], 1);
    EXPECT_NEAR(afPeakLabelFraction[1], 2.0 / 3, 1e-6);

    TScript::AnswerBox("PEAK INFO", "", kIdOk);
    const std::int64_t start = MonotonicMilliseconds();
    ShowPeakInfo(pWindow.get(), 1);
    EXPECT_EQ(MonotonicMilliseconds() - start, 1100) << "a pause of 0.1 s before the box and of 1 s after it";
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sOwner, "main");
    EXPECT_EQ(boxes[0].sText, PeakInfoText(3, 1, afPeakLabelFraction[1]));
    EXPECT_EQ(bPeakLabelsFresh, 1) << "the labels survive the next repaint";
    EXPECT_EQ(bKeepPeakLabels, 0);
    ShowPeakInfo(pWindow.get(), 5); // no such label: nothing
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // A new distribution takes the labels of the old one with it, kept or not.
    InstallDistributionDisplay();
    bKeepPeakLabels = 1;
    BuildDistributionPlot();
    EXPECT_EQ(nPeakLabels, 0);
    EXPECT_EQ(bKeepPeakLabels, 0);

    // The integrate command clears them; c(s,f/f0) models get none.
    pWindow->Find(CM_SHOW_PEAK_MW);
    ASSERT_EQ(nPeakLabels, 2);
    pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
    EXPECT_EQ(nPeakLabels, 0);
    bModelCofSff0 = 1;
    pWindow->Find(CM_SHOW_PEAK_MW);
    EXPECT_EQ(nPeakLabels, 0);
}

TEST_F(DistributionCommandsTest, IntegralDistributionAndMolarMass) {
    pWindow->Find(CM_INTEGRAL_DISTRIBUTION);
    EXPECT_NEAR(pDistribution[1][20], 1.5, 1e-5) << "the running integral ends at the whole signal";
    bDlsData = 1;
    const float last = pDistribution[1][20];
    pWindow->Find(CM_INTEGRAL_DISTRIBUTION);
    EXPECT_EQ(pDistribution[1][20], last) << "nothing for light-scattering data";
    bDlsData = 0;
}

// The peak's box shades over the data panel the part of every fit that the peak's range explains (red inside,
// grey far outside) and marks those points in the residuals bitmap; the window keeps both until its repaint.
TEST_F(DistributionCommandsTest, PeakInfoShadesTheFitsAndTheResidualsBitmapOfItsRange) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    MakeVelocityScans(3);
    pWindow->Find(CM_SHOW_PEAK_MW);
    ASSERT_EQ(nPeakLabels, 2);
    const TBitmap before = pWindow->GrabImage();
    EXPECT_EQ(TintedResidualPixels(before), 0);
    TScript::AnswerBox("PEAK INFO", "", kIdOk);
    ShowPeakInfo(pWindow.get(), 1); // range 2..4 S
    const TBitmap after = pWindow->GrabImage();
    int inside = 0, outside = 0;
    for (int k = 1; k <= 3; ++k)
        for (int j = 1; j <= kPoints; ++j) {
            const double s = SStar(k, j);
            if (s > 2.3 && s < 3.7) {
                EXPECT_EQ(FitPixel(after, k, j), 0xFF0000u) << k << " " << j << " s* " << s;
                ++inside;
            } else if (s > 12.0 && j < kPoints) {
                // Grey (150, 150, 150), the far tail of the fade at most one step off.
                const uint32_t p = FitPixel(after, k, j);
                for (int shift : {16, 8, 0})
                    EXPECT_NEAR(int((p >> shift) & 0xFF), 150, 1) << "grey far above the range " << k << " " << j;
                ++outside;
            }
        }
    EXPECT_GT(inside, 6);
    EXPECT_GT(outside, 6);
    EXPECT_GT(TintedResidualPixels(after), 0) << "the range is marked in the residuals bitmap";
    EXPECT_EQ(bRangeShading, 0) << "the bitmap's slots are taken back";
    EXPECT_EQ(pnRangeFirstPoint, nullptr);
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText.find("estimated error in sw"), std::string::npos) << "error propagation is off";

    // The integral of a drawn range shades the same way; a range whose lower limit is not above 0 does not.
    TScript::ClearTranscript();
    ClearPeakLabels();
    pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle); // a fresh window image
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    EXPECT_EQ(TintedResidualPixels(pWindow->GrabImage()), 0);
    TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
    IntegrateDistributionRange(pWindow.get(), 0, 4, 0, 1);
    EXPECT_EQ(TintedResidualPixels(pWindow->GrabImage()), 0);
    TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
    IntegrateDistributionRange(pWindow.get(), 2, 4, 0, 1);
    EXPECT_GT(TintedResidualPixels(pWindow->GrabImage()), 0);
    const TBitmap integrated = pWindow->GrabImage();
    int red = 0;
    for (int j = 1; j <= kPoints; ++j)
        red += SStar(1, j) > 2.3 && SStar(1, j) < 3.7 && FitPixel(integrated, 1, j) == 0xFF0000u;
    EXPECT_GT(red, 6);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    FreeVelocityScans();
}

// Below the range the fits fade from red to grey as exp(-(s1 - s*)^2 / P), P = 4e26 D1 / (w^4 t m^2), with D1
// the diffusion coefficient of the molar mass that the model's own relation gives at s1: a fixed Mw for the
// conformational change, the Svedberg relation for invariant D, the rod relation, the second f/f0 inside the
// bimodal model's range. The plain f/f0 relation would give another M and a visibly different fade.
TEST_F(DistributionCommandsTest, PeakInfoShadingFadesByTheMolarMassOfTheModelsRelation) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    const float celsius = fTemperatureK - 273.15f;
    const float s1 = 2.f; // the lower end of the first peak's range
    struct TCase {
        const char* name;
        char* flag;
        std::function<double()> M; // the model's M at s1
    };
    float* settings[] = {&Writable(fConformationalSMin), &Writable(fConformationalSMax), &Writable(fConformationalMw), &Writable(fInvariantD),
                         &Writable(fMassPerLength),      &Writable(fBimodalSMin),        &Writable(fBimodalSMax),      &Writable(fBimodalFf0),
                         &Writable(fFrictionalRatio),    &Writable(fVbar),               &Writable(fBufferViscosity)};
    std::vector<float> kept;
    for (float* v : settings)
        kept.push_back(*v);
    Writable(fFrictionalRatio) = 1.2f, Writable(fVbar) = 0.73f, Writable(fBufferViscosity) = 1.f; // the plain relation: a globular protein
    Writable(fConformationalSMin) = 1.5f, Writable(fConformationalSMax) = 5.f, Writable(fConformationalMw) = 3e6f;
    Writable(fInvariantD) = 0.3f;
    Writable(fMassPerLength) = 1000.f;
    Writable(fBimodalSMin) = 1.f, Writable(fBimodalSMax) = 5.f, Writable(fBimodalFf0) = 3.5f;
    const TCase cases[] = {
        {"conformational change", &bModelConformationalChange, [] { return 3e6; }},
        {"invariant D", &bModelInvariantD, [&] { return double(MFromSD(s1, 0.3e-7f, celsius)); }},
        {"linear rods", &bModel521, [&] { return CalculateMofSforLinearRod(s1, 1000.f); }},
        {"bimodal f/f0", &bModelBimodalFf0, [&] { return CalculateMff02(s1, 3.5f); }},
    };
    MakeVelocityScans(1);
    const double w = 50000.0 * 2.0 * 3.14159265358979 / 60.0;
    const double t = pScanHeaders[1].dTime;
    auto red = [&](double M, double s) { // red channel of the fade at s* = s below s1
        const double P = 4e26 * DFromM(float(M), celsius) / (w * w * w * w * t * 36.0);
        return 150 + int(std::floor(105.0 * std::exp(-(s1 - s) * (s1 - s) / P)));
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        *c.flag = 1;
        const double M = c.M();
        ASSERT_GT(std::fabs(M / CalculateM(s1) - 1), 0.5) << "the relation differs from the plain f/f0 one";
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle);
        ASSERT_TRUE(pWindow->Resize(1400, 1000));
        pWindow->Find(CM_SHOW_PEAK_MW);
        ASSERT_GE(nPeakLabels, 1);
        TScript::ClearTranscript();
        TScript::AnswerBox("PEAK INFO", "", kIdOk);
        ShowPeakInfo(pWindow.get(), 1);
        const TBitmap image = pWindow->GrabImage();
        int checked = 0, apart = 0;
        for (int j = 2; j < kPoints; ++j) {
            const double s = SStar(1, j);
            if (s < 0.3 || s > 1.9) continue;
            const int expected = red(M, s), plain = red(CalculateM(s1), s);
            // A pixel may show the segment of a neighbouring point.
            const int got = int((FitPixel(image, 1, j) >> 16) & 0xFF);
            int off = 255;
            for (int d : {-1, 0, 1})
                off = std::min(off, std::abs(got - red(M, SStar(1, j + d))));
            EXPECT_LE(off, 3) << j << " s* " << s << " red " << got << " expected " << expected;
            ++checked;
            apart += std::abs(expected - plain) > 10;
        }
        EXPECT_GT(checked, 20);
        EXPECT_GT(apart, 5) << "the fixture tells the two relations apart";
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        *c.flag = 0;
        ClearPeakLabels();
    }
    for (std::size_t k = 0; k < kept.size(); ++k)
        *settings[k] = kept[k];
    FreeVelocityScans();
}

// With error propagation of residuals to sw on, the boxes add the transport estimate of the error in sw:
// the shaded residual integrals of consecutive scans, their change over time per unit signal, averaged over
// more than 3 usable pairs of scans.
TEST_F(DistributionCommandsTest, ErrorInSwFromTheShadedResidualsNeedsMoreThanThreeScanPairs) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    bErrorPropagationToSw = true;
    const char* kLine = "\nbased on residuals (shaded bitmap) via transport method, estimated error in sw is ";
    for (int scans : {4, 5}) {
        SCOPED_TRACE(scans);
        MakeVelocityScans(scans);
        // The residuals grow with the scan, as when boundary material of the range moves more than fitted.
        for (int i = 1; i <= scans; ++i)
            for (int k = 1; k <= kPoints; ++k)
                ppfSignal[i][k] = ppfResiduals[i][k] = 0.002f * float(i), ppfFit[i][k] = 0.f;
        pWindow->Find(CM_SHOW_PEAK_MW);
        ASSERT_GE(nPeakLabels, 1);
        TScript::ClearTranscript();
        TScript::AnswerBox("PEAK INFO", "", kIdOk);
        ShowPeakInfo(pWindow.get(), 1);
        const std::string text = TScript::Records("box").at(0).sText;
        // The expected estimate from the shaded point ranges and their residual integrals.
        std::vector<int> first(std::size_t(scans) + 1), last(std::size_t(scans) + 1);
        std::vector<float> value(std::size_t(scans) + 1);
        ShadeDataByDistributionRange(pWindow.get(), 2, 4, first.data(), last.data(), value.data());
        double sum = 0;
        for (int i = 1; i < scans; ++i) {
            ASSERT_GT(value[std::size_t(i)], 0.f) << i;
            sum += (value[std::size_t(i) + 1] - value[std::size_t(i)]) / (1000.0 * afPeakLabelSignal[1]);
        }
        char expected[200];
        std::snprintf(expected, sizeof expected, "%s%.1e S", kLine, std::fabs(1e13 * sum / (scans - 1)));
        if (scans == 4) {
            EXPECT_EQ(text.find(kLine), std::string::npos) << "3 pairs are too few: " << text;
        } else {
            ASSERT_GE(text.size(), std::strlen(expected));
            EXPECT_EQ(text.substr(text.size() - std::strlen(expected)), expected);
        }
        // Scans whose elapsed times do not increase make no pair.
        if (scans == 5) {
            pScanHeaders[3].dTime = pScanHeaders[2].dTime;
            TScript::ClearTranscript();
            TScript::AnswerBox("PEAK INFO", "", kIdOk);
            ShowPeakInfo(pWindow.get(), 1);
            EXPECT_EQ(TScript::Records("box").at(0).sText.find(kLine), std::string::npos);
        }
        ClearPeakLabels();
        FreeVelocityScans();
        bErrorPropagationToSw = true;
    }
    bErrorPropagationToSw = false;
}
