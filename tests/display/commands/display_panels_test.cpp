// The analysis screen's panels: scan colours, residuals and the ScanRms file, the residual histogram and
// bitmap, the marker lines, the redraw during fits on the virtual clock, the paint's screens and guards, and
// printing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "display/commands/computation_display.h"
#include "display/fit_info_band.h"
#include "fitting/commands/fit_runner.h"
#include "display/commands/marker_moves.h"
#include "display/commands/mouse_selection.h"
#include "display/commands/panel_overlays.h"
#include "display/commands/pointer_readouts.h"
#include "app/printing.h"
#include "display/commands/residual_views.h"
#include "display/commands/screen_buttons.h"
#include "display/residual_histogram.h"
#include "data/panel_layout.h"
#include "data/scan_file.h"
#include "tests/app/display_fixture.h"
#include "fitting/buffer_mismatch_model.h"
#include "fitting/fit_info.h"
#include "fitting/fit_info_lines.h"
#include "fitting/fit_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_settings.h"
#include "fitting/model_flags.h"
#include "fitting/run_state.h"
#include "lamm/lamm_services.h"
#include "distributions/distribution_state.h"
#include "equilibrium/transform_display.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "platform/dc.h"
#include "plot/plot_draw.h"
#include "plot/screen_button.h"
#include "resources/command_ids.h"
#include "tests/support/image_compare.h"
#include "tests/support/store_access.h"

namespace {

// Quantile of the standard normal distribution by bisection of erf.
double NormalQuantile(double p) {
    double lo = -10.0, hi = 10.0;
    for (int k = 0; k < 200; ++k) {
        const double mid = 0.5 * (lo + hi);
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < p ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

uint32_t Rgb(int r, int g, int b) {
    return MakeColor(r, g, b);
}

} // namespace

class TDisplayPanelsTest : public TDisplayCommandsTest {
  protected:
    void SetUp() override {
        TDisplayCommandsTest::SetUp();
        if (IsSkipped()) return;
        bScanColourByTime = true;
        bWriteScanRmsFile = 1;
        iWorstScan = 0;
        bUpdateStarted = 0;
        nLastUpdateTick = 0;
        bAbsorbanceData = 1;
        bDlsData = 0;
        bFitAvailable = 0; // no band for the fit information above the panels
        bModelComputed = 0;
        ClearRunFailure();
    }
    void TearDown() override {
        FreeHistogramCurves();
        bFitAvailable = 0;
        bRangeShading = 0;
        pnRangeFirstPoint = pnRangeLastPoint = nullptr;
        bPreference4 = bUpdateResidualsPlot = bUpdateResidualsBitmap = bPreference5 = false;
        fPreference15 = 1.0f;
        bEqTransformActive = 0;
        bRubberBandActive = 0;
        nXorMarkerLastX = 0;
        bModelComputed = 0;
        ClearRunFailure();
        bDlsData = bAbsorbanceData = 0;
        szTmpParsPath.clear();
        TDisplayCommandsTest::TearDown();
    }

    // A scan set written into the globals (released by FreeScanSet): scans of equal radii 6.0 .. 7.0, signal
    // 1, signal 0 and fit -r(s, j), so that the residual is r exactly, file names "scan<s>.ra1", a residuals
    // plot without curves. The fit is a computed model's (bFitAvailable), from before a Run of this window
    // (no band of the fit information, bModelComputed clear).
    void MakeScans(int scans, int points, const std::function<float(int, int)>& residual) {
        FreeScanSet();
        nScans = scans;
        pScanHeaders = new ScanHeader[size_t(scans) + 1]();
        pnScanOrder = ivector(1, scans);
        pnScanPoints = ivector(1, scans);
        pnFitLeftIndex = ivector(1, scans);
        pnFitRightIndex = ivector(1, scans);
        ppszScanFileNames = new char*[size_t(scans) + 1]();
        for (float*** rows : {&ppfRadius, &ppfSignal, &ppfFit, &ppfResiduals})
            *rows = new float*[size_t(scans) + 1]();
        for (int s = 1; s <= scans; ++s) {
            pnScanOrder[s] = s;
            pnScanPoints[s] = points;
            const std::string name = "scan" + std::to_string(s) + ".ra1";
            ppszScanFileNames[s] = new char[name.size() + 1];
            std::copy(name.c_str(), name.c_str() + name.size() + 1, ppszScanFileNames[s]);
            for (float** rows : {ppfRadius, ppfSignal, ppfFit, ppfResiduals})
                rows[s] = vector(1, points);
            for (int j = 1; j <= points; ++j) {
                ppfRadius[s][j] = 6.f + float(j - 1) / float(points - 1);
                ppfSignal[s][j] = 0.f;
                ppfFit[s][j] = -residual(s, j);
                ppfResiduals[s][j] = residual(s, j);
            }
        }
        pRadiusVector = new CVector*[size_t(scans) + 1]();
        pFitValuesVector = new CVector*[size_t(scans) + 1]();
        pFitCurve = new CCurve*[size_t(scans) + 1]();
        for (int s = 1; s <= scans; ++s) {
            pScanHeaders[s].dTime = 1000.0 * s;
            pScanHeaders[s].fRotorSpeed = 50000.f;
            pRadiusVector[s] = new CVector;
            pRadiusVector[s]->Wrap(ppfRadius[s], points, 1);
            pFitValuesVector[s] = new CVector;
            pFitValuesVector[s]->Wrap(ppfFit[s], points, 1);
            pFitCurve[s] = new CCurve(pRadiusVector[s], pFitValuesVector[s]);
        }
        pfGridRadius = ppfRadius[1];
        nGridPoints = points;
        iGridFitFirst = 1;
        iGridFitLast = points;
        fFitLeftLim = 6.f;
        fFitRightLim = 7.f;
        pResidualsPlot = new CWINPlot;
        bFitAvailable = 1;
    }

    // The pixel of the window's image.
    uint32_t PixelAt(int x, int y) { return pWindow->GrabImage().Pixel(x, y); }
    static uint32_t Px(TColor c) { return (uint32_t(ColorRed(c)) << 16) | (uint32_t(ColorGreen(c)) << 8) | ColorBlue(c); }
};

// ---- scan colours ----

TEST_F(TDisplayPanelsTest, ScanColoursFollowTheTableTheDarkerCycleAndTheRainbow) {
    bScanColourByTime = false;
    nScans = 30;
    const int kTable[30][3] = {
        {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {200, 200, 0},   {255, 0, 255},  {0, 255, 255},
        {125, 125, 125}, {255, 40, 40},   {80, 225, 80},   {195, 120, 195}, {160, 165, 160}, {135, 200, 200},
        {240, 105, 105}, {75, 24, 24},    {185, 0, 0},     {0, 185, 0},     {0, 0, 185},    {130, 130, 0},
        {185, 0, 185},   {0, 185, 185},   {55, 55, 55},    {205, 246, 246}, {30, 175, 30},  {145, 70, 145},
        {110, 115, 110}, {85, 150, 150},  {190, 55, 55},   {25, 230, 230},  {14, 251, 14},  {221, 54, 221}};
    for (int p = 1; p <= 30; ++p)
        EXPECT_EQ(ScanColor(p), MakeColor(kTable[p - 1][0], kTable[p - 1][1], kTable[p - 1][2])) << "position " << p;
    nScans = 10;
    EXPECT_EQ(ScanColor(12), 0u) << "above nScans";
    EXPECT_EQ(ScanColor(0), 0u);
    nScans = 1;
    bScanColourByTime = true;
    EXPECT_EQ(ScanColor(1), MakeColor(191, 0, 0)) << "one scan: the rainbow's end";
    EXPECT_EQ(RainbowColor(1, 10), MakeColor(0, 0, 127));
    EXPECT_EQ(RainbowColor(2, 10), MakeColor(0, 0, 255));
    nScans = 0;
}

// Interference data draw lines beyond 50 scans; light-scattering data get no histogram; the y titles.
TEST_F(TDisplayPanelsTest, PlotsFollowTheDataKind) {
    LoadWithPlots();
    EXPECT_NE(pResidualsHistogramPlot, nullptr);
    EXPECT_EQ(pDataPlot->nSymbolHalfSize, 2);
    EXPECT_EQ(pDataPlot->GetCurveStyle(0), 6);
    bInterferenceData = 1;
    BuildDataAndResidualPlots();
    EXPECT_EQ(pDataPlot->nSymbolHalfSize, 0);
    EXPECT_EQ(pDataPlot->GetCurveStyle(0), 6) << "3 scans: points";
    bInterferenceData = 0;
    bDlsData = 1;
    BuildDataAndResidualPlots();
    EXPECT_EQ(pResidualsHistogramPlot, nullptr);
    bDlsData = 0;
}

// A progress or fit-information line that replaces a longer one at the same place leaves nothing of it; after
// a paint the window holds no old text, so a short line clears nothing of what the paint drew.
TEST_F(TDisplayPanelsTest, AShorterStatusLineClearsTheRestOfTheLongerOne) {
    InstallComputationDisplay();
    auto draw = GetLammServices().pfnDrawText;
    ASSERT_NE(draw, nullptr);
    pWindow->UpdateWindow();
    const std::string kLong = "vbar = 0.7300 (fix) 0123456789", kShort = "vbar = 0.7300 (fix)";
    TSize longExtent, shortExtent;
    {
        TClientDC dc(*pWindow);
        longExtent = dc.GetTextExtent(kLong);
        shortExtent = dc.GetTextExtent(kShort);
    }
    const int y = 300;
    draw(pWindow.get(), 10, y, kLong.c_str());
    draw(pWindow.get(), 10, y, kShort.c_str());
    const TBitmap image = pWindow->GrabImage();
    int dark = 0;
    for (int x = 10 + shortExtent.cx + 1; x < 10 + longExtent.cx; ++x)
        for (int row = y; row < y + longExtent.cy; ++row)
            if ((image.Pixel(x, row) & 0xFFFFFFu) != 0xFFFFFFu) ++dark;
    EXPECT_EQ(dark, 0) << "pixels of the longer text left beside the shorter one";

    // After a paint the remembered width is gone: a mark drawn where the long text stood stays.
    pWindow->Invalidate(true);
    pWindow->UpdateWindow();
    {
        TClientDC dc(*pWindow);
        dc.FillRect(TRect{10 + longExtent.cx - 4, y, 10 + longExtent.cx, y + 4}, TBrush::Black());
    }
    draw(pWindow.get(), 10, y, kShort.c_str());
    EXPECT_EQ(PixelAt(10 + longExtent.cx - 2, y + 1) & 0xFFFFFFu, 0u);
}

// ---- residuals and the ScanRms file ----

// The residuals stand under the data points they belong to: a radius falls on the same column in both panels,
// with and without the histogram beside the residuals, and both x axes say what they show.
TEST_F(TDisplayPanelsTest, ResidualsStandUnderTheirDataPoints) {
    LoadWithPlots();
    fFitLeftLim = pfGridRadius[1] + 0.05f;
    fFitRightLim = pfGridRadius[nGridPoints] - 0.1f;
    for (uint8_t histogram : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(histogram ? "with histogram" : "without histogram");
        bShowResidualsHistogram = histogram;
        BuildDataAndResidualPlots();
        RenderDataPlot(1);
        UpdateResidualsPlot(1);
        for (float r : {fFitLeftLim, 0.5f * (fFitLeftLim + fFitRightLim), fFitRightLim})
            EXPECT_NEAR(r * pResidualsPlot->fXScale + pResidualsPlot->fXOffset,
                        r * pDataPlot->fXScale + pDataPlot->fXOffset, 0.5f)
                << "radius " << r;
        EXPECT_EQ(pDataPlot->szXLabel, "radius [cm]");
        EXPECT_EQ(pResidualsPlot->szXLabel, "radius [cm]");
    }
    bShowResidualsHistogram = 0;
}

TEST_F(TDisplayPanelsTest, ResidualsInsideTheFitRangeAndTheScanRmsFile) {
    std::filesystem::create_directories(PathOf("data"));
    szTmpParsPath = PathOf("data/run.tmp");
    const float kAmplitude[4] = {0.f, 0.01f, 0.02f, 0.005f};
    MakeScans(3, 20, [&](int s, int j) { return (j % 2 ? 1.f : -1.f) * kAmplitude[s]; });
    pnFitLeftIndex[1] = 3, pnFitRightIndex[1] = 18; // scan 2: 0, 0 = all points; scan 3 from point 5 to the last
    pnFitLeftIndex[3] = 5;
    UpdateResidualsPlot(1);
    EXPECT_EQ(ppfResiduals[1][2], 0.f);
    EXPECT_EQ(ppfResiduals[1][19], 0.f);
    EXPECT_FLOAT_EQ(ppfResiduals[1][3], 0.01f);
    EXPECT_FLOAT_EQ(ppfResiduals[2][1], 0.02f);
    EXPECT_EQ(ppfResiduals[3][4], 0.f);
    EXPECT_FLOAT_EQ(ppfResiduals[3][20], -0.005f);
    EXPECT_EQ(Lines("data/ScanRms.dat"),
              (std::vector<std::string>{"scan1.ra1 \t1.000000e-02", "scan2.ra1 \t2.000000e-02",
                                        "scan3.ra1 \t5.000000e-03"}));
    EXPECT_EQ(iWorstScan, 2);
    EXPECT_FALSE(std::filesystem::exists(PathOf("ScanRms.dat"))) << "only beside the data";

    // An empty fit range ends the file there.
    pnFitLeftIndex[2] = 15, pnFitRightIndex[2] = 10;
    UpdateResidualsPlot(0);
    EXPECT_EQ(Lines("data/ScanRms.dat"), (std::vector<std::string>{"scan1.ra1 \t1.000000e-02"}));

    // Both limits 0: every point, no file.
    std::filesystem::remove(PathOf("data/ScanRms.dat"));
    fFitLeftLim = fFitRightLim = 0.f;
    UpdateResidualsPlot(1);
    EXPECT_FLOAT_EQ(ppfResiduals[1][1], 0.01f);
    EXPECT_FLOAT_EQ(ppfResiduals[3][1], 0.005f);
    EXPECT_FALSE(std::filesystem::exists(PathOf("data/ScanRms.dat")));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A repaint with the same residuals plays the residuals picture it has; changed residuals, a changed
// label or a picture recorded elsewhere in between record it anew.
TEST_F(TDisplayPanelsTest, ResidualsPictureIsRecordedAgainOnlyWhenSomethingChanged) {
    bWriteScanRmsFile = 0;
    MakeScans(3, 20, [](int s, int j) { return (j % 2 ? 1.f : -1.f) * 0.01f * float(s); });
    pResidualsVector = new CVector*[4]();
    pResidualsCurve = new CCurve*[4]();
    for (int s = 1; s <= 3; ++s) {
        pResidualsVector[s] = new CVector;
        pResidualsVector[s]->Wrap(ppfResiduals[s], 20, 1);
        pResidualsCurve[s] = new CCurve(pRadiusVector[s], pResidualsVector[s]);
        pResidualsPlot->AddCurve(pResidualsCurve[s]);
    }
    // A text appended to the picture stays only while the picture is not recorded again.
    auto Mark = [] {
        TDrawOp op;
        op.kind = TDrawOpKind::TextOut;
        op.sText = "marker";
        pResidualsPlot->hMetaFile->Append(op);
    };
    auto Marked = [] {
        const std::vector<std::string> texts = pResidualsPlot->hMetaFile->Texts();
        return !texts.empty() && texts.back() == "marker";
    };
    UpdateResidualsPlot(1);
    ASSERT_NE(pResidualsPlot->hMetaFile, nullptr);
    Mark();
    UpdateResidualsPlot(1);
    EXPECT_TRUE(Marked()) << "nothing changed: the picture is played as it is";

    ppfSignal[2][7] += 0.5f;
    UpdateResidualsPlot(0);
    EXPECT_FALSE(Marked()) << "a residual changed";
    EXPECT_GT(pResidualsPlot->fYMax, 0.4f) << "rescaled before recording";
    UpdateResidualsPlot(1);
    Mark();
    UpdateResidualsPlot(1);
    EXPECT_TRUE(Marked());

    pResidualsPlot->SetYLabel("other");
    UpdateResidualsPlot(1);
    EXPECT_FALSE(Marked()) << "a new label";
    const std::vector<std::string> texts = pResidualsPlot->hMetaFile->Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "other"), texts.end());
}

TEST_F(TDisplayPanelsTest, AScanRmsFileThatCannotBeCreatedIsReportedOnce) {
    szTmpParsPath = PathOf("no such folder/run.tmp");
    MakeScans(2, 10, [](int, int j) { return j % 2 ? 0.01f : -0.01f; });
    TScript::AnswerBox("ERROR", "could not open ScanRms file", kIdOk);
    UpdateResidualsPlot(1);
    UpdateResidualsPlot(1);
    EXPECT_EQ(bWriteScanRmsFile, 0);
    ASSERT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// ---- histogram ----

TEST_F(TDisplayPanelsTest, HistogramOfNormalResiduals) {
    MakeScans(10, 100, [](int s, int j) { return float(0.01 * NormalQuantile(((s - 1) * 100 + j - 0.5) / 1000.0)); });
    float *centres = nullptr, *counts = nullptr, *normal = nullptr, percentage = -1.f;
    const int n = ComputeResidualHistogram(&centres, nullptr, nullptr, &counts, &normal, &percentage);
    ASSERT_EQ(n, 11);
    EXPECT_NEAR(centres[11] / 5.f, 0.0099935f, 2e-7) << "sigma";
    const float kCounts[11] = {0, 0, 6, 61, 242, 382, 242, 61, 6, 0, 0};
    for (int j = 1; j <= 11; ++j)
        EXPECT_EQ(counts[j], kCounts[j - 1]) << "bin " << j;
    EXPECT_NEAR(normal[6], 390.494f, 0.01f) << "least-squares scale";
    EXPECT_NEAR(percentage, 0.098f, 0.001f);
    free_vector(centres, 1, n);
    free_vector(counts, 1, n);
    free_vector(normal, 1, n);

    // Outliers land in the last bin.
    ppfResiduals[10][100] = 1.f;
    ppfResiduals[10][99] = 0.5f;
    EXPECT_EQ(ComputeResidualHistogram(nullptr, nullptr, nullptr, &counts, nullptr, nullptr), 11);
    EXPECT_GE(counts[11], 2.f);
    free_vector(counts, 1, 11);

    bDlsData = 1;
    EXPECT_EQ(ComputeResidualHistogram(&counts, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    bDlsData = 0;
}

TEST_F(TDisplayPanelsTest, HistogramBinCountsFollowTheNumberOfResiduals) {
    bAbsorbanceData = 0;
    bInterferenceData = 1;
    MakeScans(10, 500, [](int s, int j) { return ((s + j) % 2 ? 1.f : -1.f) * 0.01f * float(j % 7); });
    EXPECT_EQ(ComputeResidualHistogram(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 11) << "d 1000 -> 500";
    bAbsorbanceData = 1;
    bInterferenceData = 0;
    MakeScans(2, 4, [](int, int j) { return j % 2 ? 0.01f : -0.01f; });
    float *counts = nullptr, percentage = -1.f;
    EXPECT_EQ(ComputeResidualHistogram(nullptr, nullptr, nullptr, &counts, nullptr, &percentage), 1);
    EXPECT_EQ(counts[1], 0.f);
    EXPECT_EQ(percentage, 0.f);
    free_vector(counts, 1, 1);
}

TEST_F(TDisplayPanelsTest, HistogramPlotHoldsBarsAndTheNormalCurve) {
    MakeScans(10, 100, [](int s, int j) { return float(0.01 * NormalQuantile(((s - 1) * 100 + j - 0.5) / 1000.0)); });
    bShowResidualsHistogram = 1;
    pResidualsHistogramPlot = new CWINPlot;
    UpdateHistogramPlot(1);
    ASSERT_NE(pResidualsHistogramPlot, nullptr);
    ASSERT_EQ(pResidualsHistogramPlot->nCurves, 2);
    EXPECT_EQ(pResidualsHistogramPlot->GetCurveStyle(0), 21);
    EXPECT_EQ(pResidualsHistogramPlot->GetCurveColor(0), TColor(0x646464));
    EXPECT_EQ(pResidualsHistogramPlot->GetCurveStyle(1), 12);
    EXPECT_EQ(pResidualsHistogramPlot->GetCurveColor(1), TColor(0x0000FF));
    EXPECT_EQ(nHistogramBins, 11);
}

// ---- bitmap ----

TEST_F(TDisplayPanelsTest, BitmapColoursAtFullScaleFiveHundredths) {
    const struct {
        uint8_t bGrey, bContinuous;
        float v;
        int tint[3];
        TColor want;
    } kCases[] = {
        {1, 1, 0.025f, {0, 0, 0}, Rgb(192, 192, 192)},    {1, 1, -0.0125f, {0, 0, 0}, Rgb(96, 96, 96)},
        {1, 1, 0.075f, {0, 0, 0}, Rgb(255, 192, 255)},    {1, 1, 0.1f, {0, 0, 0}, Rgb(255, 0, 255)},
        {1, 1, -0.1f, {0, 0, 0}, Rgb(255, 0, 0)},         {1, 1, 0.f, {-50, 25, 25}, Rgb(178, 103, 103)},
        {0, 1, 0.025f, {0, 0, 0}, Rgb(192, 64, 64)},      {0, 1, -0.0125f, {0, 0, 0}, Rgb(96, 96, 160)},
        {1, 0, 0.01f, {0, 0, 0}, Rgb(255, 255, 255)},     {1, 0, -0.01f, {0, 0, 0}, Rgb(0, 0, 0)},
        {1, 0, 0.f, {0, 0, 0}, Rgb(128, 128, 128)},       {0, 0, 0.01f, {0, 0, 0}, Rgb(255, 0, 0)},
    };
    for (const auto& c : kCases) {
        bBitmapBlackWhite = c.bGrey;
        bBitmapContinuousShading = c.bContinuous;
        EXPECT_EQ(ResidualBitmapColor(c.v, 0.05f, c.tint[0], c.tint[1], c.tint[2]), c.want)
            << int(c.bGrey) << int(c.bContinuous) << " " << c.v;
    }
    bBitmapBlackWhite = bBitmapContinuousShading = 1;
    EXPECT_EQ(ResidualBitmapColor(0.1f, 0.f), Rgb(128, 128, 128)) << "full scale 0: grey, no division";
}

TEST_F(TDisplayPanelsTest, BitmapRowsScalesAndClipboardCopy) {
    MakeScans(4, 30, [](int s, int j) { return s == 2 ? 0.f : (j % 2 ? 0.02f : -0.02f); });
    pnScanPoints[4] = 3; // too few points to interpolate: the row stays grey
    TBitmap bitmap = BuildResidualsBitmap(false);
    ASSERT_EQ(bitmap.Width(), 30);
    ASSERT_EQ(bitmap.Height(), 4);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xB3B3B3u) << "0.02 at full scale 0.05: 128 + 51";
    EXPECT_EQ(bitmap.Pixel(5, 1), 0x808080u);
    EXPECT_EQ(bitmap.Pixel(5, 3), 0x808080u) << "refused interpolation";

    // Fluorescence: 3 x rmsd whatever the option (all residuals +-r: 128 + floor(128 / 3)).
    pnScanPoints[4] = 30;
    bFluorescenceData = 1;
    for (int s = 1; s <= 4; ++s)
        for (int j = 1; j <= 30; ++j)
            ppfFit[s][j] = -(j % 2 ? 0.02f : -0.02f);
    bitmap = BuildResidualsBitmap(false);
    EXPECT_EQ(bitmap.Pixel(0, 0), 0xAAAAAAu);
    bFluorescenceData = 0;

    // Full scale 0: the residual plot's larger |y| limit.
    fBitmapFullScale = 0.f;
    bitmap = BuildResidualsBitmap(false);
    const float s = std::max(std::fabs(pResidualsPlot->fYMax), std::fabs(pResidualsPlot->fYMin));
    const int level = 128 + std::min(127, int(std::floor(128.0 * 0.02 / s)));
    EXPECT_EQ(bitmap.Pixel(0, 0), Px(MakeColor(level, level, level)));

    // 507: the bitmap unstretched on the clipboard; a refused clipboard stays as it was, without a box.
    pWindow->SendCommand(CM_COPY_RESIDUALS_BITMAP);
    const TBitmap copied = TScript::ClipboardBitmap();
    EXPECT_EQ(copied.Width(), 30);
    EXPECT_EQ(copied.Height(), 4);
    EXPECT_EQ(copied.Pixel(0, 0), bitmap.Pixel(0, 0));
    TScript::RefuseClipboard(true);
    fBitmapFullScale = 0.05f;
    pWindow->SendCommand(CM_COPY_RESIDUALS_BITMAP);
    TScript::RefuseClipboard(false);
    EXPECT_EQ(TScript::ClipboardBitmap().Pixel(0, 0), copied.Pixel(0, 0));
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(TDisplayPanelsTest, BitmapBandIsAtMostFortyPerCentOfTheResidualPanel) {
    MakeScans(3, 10, [](int, int) { return 0.f; });
    nClientHeight = 1000;
    EXPECT_EQ(ResidualsBitmapBand(), 3);
    EXPECT_EQ(ResidualsBitmapRows(1000), 3) << "one row per scan";
    nClientHeight = 500;
    EXPECT_EQ(ResidualsBitmapBand(), 6) << "three pixel rows are 6 per mille of 500 pixels";
    EXPECT_EQ(ResidualsBitmapRows(500), 3) << "one row per scan";
    nClientHeight = 1000;
    FreeScanSet();
    nScans = 300; // only the count matters here
    EXPECT_EQ(ResidualsBitmapBand(), 160);
    EXPECT_EQ(ResidualsBitmapRows(1000), 160) << "squeezed into the band";
    SetThreePanelLayout();
    EXPECT_EQ(ResidualsBitmapBand(), 68);
    SetTwoPanelLayout();
    bShowResidualsBitmap = 0;
    EXPECT_EQ(ResidualsBitmapBand(), 0);
    nScans = 0;
}

// Forty scans on a client 700 pixels high in the three-panel layout: their forty pixel rows of bitmap stay
// below the residual panel's top, and every pixel of the data panel's tick labels and radius label is on the
// window as the data plot alone draws it.
TEST_F(TDisplayPanelsTest, BitmapRowsLeaveTheDataPanelsRadiusLabelWhole) {
    ASSERT_TRUE(pWindow->Resize(1000, 700));
    MakeScans(40, 200, [](int s, int j) { return float((s + j) % 3 - 1) * 0.01f; });
    SetThreePanelLayout();
    bShowDisclaimerText = 0;
    pDataPlot = new CWINPlot;
    pDataPlot->AddCurve(pFitCurve[1]);
    pDataPlot->SetXLabel("radius [cm]");
    LayoutPlotPanels();
    pDataPlot->Autoscale();
    TBitmap image;
    for (char available : {0, 1}) { // without and with the band of the fit information above the data
        SCOPED_TRACE(available ? "with a fit" : "before a fit");
        bFitAvailable = available;
        pDataPlot->Render();
        Repaint(pWindow.get());
        pWindow->UpdateWindow();
        image = pWindow->GrabImage();
        TBitmap alone(1000, 700);
        {
            TBitmapDC dc(alone);
            pDataPlot->hMetaFile->PlayInto(dc, TRect{0, 0, 1000, 700});
        }
        const int frameBottom = int(std::floor(nDataPanelBottom * 700 / 1000.0));
        int labelPixels = 0, covered = 0;
        for (int y = frameBottom + 2; y < 700; ++y)
            for (int x = 0; x < 1000; ++x)
                if (alone.Pixel(x, y) != 0xFFFFFFu) {
                    ++labelPixels;
                    covered += image.Pixel(x, y) != alone.Pixel(x, y);
                }
        EXPECT_GT(labelPixels, 100) << "tick labels and the radius label";
        EXPECT_EQ(covered, 0) << "pixels of the data panel's labels covered";
    }
    bFitAvailable = 0;
    // The bitmap is there: forty grey rows ending at the residual plot's top.
    const int bitmapBottom = int(std::floor((nResidualsPanelTop + ResidualsBitmapBand()) * 700 / 1000.0));
    EXPECT_EQ(ResidualsBitmapRows(700), 40);
    int greyRows = 0;
    for (int y = bitmapBottom - 40; y < bitmapBottom; ++y) {
        const uint32_t p = image.Pixel(500, y);
        greyRows += p != 0xFFFFFFu && (p & 0xFF) == ((p >> 8) & 0xFF);
    }
    EXPECT_EQ(greyRows, 40);
    SetTwoPanelLayout();
}

// ---- markers ----

TEST_F(TDisplayPanelsTest, MarkerDashesBandsAndInvertingLines) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    nClientWidth = 1400, nClientHeight = 1000;
    const int x = 300;
    const uint32_t red = 0xFF0000u;
    DrawMarker(pWindow.get(), x, MakeColor(255, 0, 0), 30, 1);
    for (int y : {50, 53, 55, 454, 458, 460})
        EXPECT_EQ(PixelAt(x, y), red) << "dash row " << y;
    for (int y : {49, 58, 62, 465, 480})
        EXPECT_NE(PixelAt(x, y), red) << "gap row " << y;
    DrawMarker(pWindow.get(), x + 10, MakeColor(255, 0, 0), 1, 1);
    for (int y : {50, 200, 474})
        EXPECT_EQ(PixelAt(x + 10, y), red) << "one solid line";
    const TBitmap before = pWindow->GrabImage();
    DrawMarker(pWindow.get(), x + 20, MakeColor(255, 0, 0), 0, 1);
    DrawMarker(pWindow.get(), x + 20, MakeColor(255, 0, 0), 5, 3);
    DrawMarkerLine(pWindow.get(), x + 20, MakeColor(255, 0, 0), 3);
    EXPECT_EQ(pWindow->GrabImage().Pixel(x + 20, 200), before.Pixel(x + 20, 200)) << "n = 0 and band 3 draw nothing";

    // An inverting line or rubber band drawn twice restores the window byte for byte.
    DrawXorMarkerLine(pWindow.get(), 500, true, 3);
    EXPECT_EQ(PixelAt(500, 300), 0u) << "white inverted; band 3 is the data band";
    EXPECT_EQ(PixelAt(500, 600), 0xFFFFFFu);
    DrawXorMarkerLine(pWindow.get(), 0, true, 1);
    bRubberBandActive = 1;
    DrawRubberBand(pWindow.get(), 100, 100, 400, 300);
    EXPECT_NE(pWindow->GrabImage().Pixel(100, 200), before.Pixel(100, 200));
    DrawRubberBand(pWindow.get(), 100, 100, 400, 300);
    DrawRubberBand(pWindow.get(), 200, 200, 200, 200);
    const TBitmap after = pWindow->GrabImage();
    ASSERT_EQ(after.Width(), before.Width());
    EXPECT_TRUE(std::equal(after.Data(), after.Data() + after.Width() * after.Height(), before.Data()));
}

TEST_F(TDisplayPanelsTest, AllMarkersFollowTheTransformDisplay) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    LoadWithPlots();
    nClientWidth = 1400, nClientHeight = 1000;
    Writable(fMeniscus) = 5.9f, Writable(fBottom) = 7.2f, fFitLeftLim = 6.0f, fFitRightLim = 7.0f;
    fMinMeniscus = 5.85f, fMaxMeniscus = 5.95f, fMinBottom = 7.15f, fMaxBottom = 7.25f;
    bEqTransformActive = 1;
    DrawAllMarkers(pWindow.get());
    const int xm = DataPlotDeviceX(fMeniscus), xl = DataPlotDeviceX(fFitLeftLim), xb = DataPlotDeviceX(fMinMeniscus);
    EXPECT_EQ(PixelAt(xm, 449), 0xFF0000u) << "band 50-450";
    EXPECT_NE(PixelAt(xm, 460), 0xFF0000u);
    EXPECT_NE(PixelAt(xl, 300), 0x00FF00u) << "no fit limits";
    EXPECT_NE(PixelAt(xb, 55), 0xC8C8C8u) << "no bounds";
    // With its signal plot, whose top moves down under the button table, the band is that plot's height.
    CWINPlot signal;
    signal.SetRect(120, 75, 450, 450);
    pEqSignalPlot = &signal;
    int y0 = 0, y1 = 0;
    EXPECT_TRUE(MarkerBandRows(1, false, y0, y1));
    EXPECT_EQ(y0, 120);
    EXPECT_EQ(y1, 450);
    // With a fit available, redrawing the data panel (the signal plot) leaves that plot where the display put it.
    CWINPlot* data = pDataPlot;
    pDataPlot = &signal;
    bFitAvailable = 1;
    const int right = signal.nRight;
    ShowDataPanel(pWindow.get());
    EXPECT_EQ(signal.nTop, 120);
    EXPECT_EQ(signal.nRight, right);
    bFitAvailable = 0;
    pDataPlot = data;
    pEqSignalPlot = nullptr;
    bEqTransformActive = 0;
    DrawAllMarkers(pWindow.get());
    EXPECT_EQ(PixelAt(xl, 470), 0x00FF00u);
    EXPECT_EQ(PixelAt(xb, 55), 0xC8C8C8u);
}

// The fits shaded by a range of the c(s) distribution: the range indices and the cases that do nothing.
TEST_F(TDisplayPanelsTest, ShadingByADistributionRangeFindsThePointsOfTheRange) {
    ASSERT_TRUE(pWindow->Resize(700, 500));
    MakeScans(3, 200, [](int, int) { return 0.f; });
    pDataPlot = new CWINPlot;
    pDataPlot->AddCurve(pFitCurve[1]);
    Writable(fMeniscus) = 5.99f;
    for (int k = 1; k <= 3; ++k)
        pScanHeaders[k].dTime = 6000.0 * k; // s* from 0.1 S (scan 1) over the grid
    pScanHeaders[2].dTime = 0.0;            // skipped
    const int N = 50;
    float grid[N + 1];
    for (int k = 1; k <= N; ++k)
        grid[k] = 1.f + 0.2f * float(k - 1); // 1 .. 10.8 S
    pDistribution[0] = grid;
    nDistributionPoints = N;
    bModelContinuous = bModelCofS = 1;
    // s* (S) of point j of scan k.
    auto SStar = [](int k, int j) {
        const double w = 50000.0 * 2.0 * 3.14159265358979 / 60.0;
        return 1e13 * std::log(ppfRadius[k][j] / fMeniscus) / (w * w * pScanHeaders[k].dTime);
    };
    int first[4] = {0, 99, 99, 99}, last[4] = {0, 99, 99, 99};
    ShadeDataByDistributionRange(pWindow.get(), 0.01f, 4.f, first, last, nullptr);
    EXPECT_EQ(first[2], 99) << "a scan of time 0 is skipped";
    for (int k : {1, 3}) {
        ASSERT_GE(first[k], 1) << k;
        ASSERT_GE(last[k], first[k]) << k;
        // Points inside (grid start, 4] lie in the range; s1 below the grid starts at the grid's first value.
        for (int j = 1; j <= 200; ++j)
            if (SStar(k, j) > 1.05 && SStar(k, j) <= 3.95) {
                EXPECT_TRUE(j >= first[k] && j <= last[k]) << k << " " << j;
            }
    }
    int firstAtGrid[4] = {0, 99, 99, 99}, lastAtGrid[4] = {0, 99, 99, 99};
    ShadeDataByDistributionRange(pWindow.get(), 1.f, 4.f, firstAtGrid, lastAtGrid, nullptr);
    for (int k : {1, 3}) {
        EXPECT_EQ(first[k], firstAtGrid[k]) << "s1 below the grid starts at the grid's first value";
        EXPECT_EQ(last[k], lastAtGrid[k]);
    }

    // Nothing for light-scattering data, the van Holde-Weischet analysis or ls-g*(s) with a discrete species.
    for (int c = 0; c < 3; ++c) {
        bDlsData = c == 0;
        bVanHoldeWeischet = c == 1;
        bModelLsgStarDiscrete = c == 2;
        int f2[4] = {0, 77, 77, 77}, l2[4] = {0, 77, 77, 77};
        ShadeDataByDistributionRange(pWindow.get(), 2.f, 4.f, f2, l2, nullptr);
        EXPECT_EQ(f2[1], 77) << c;
    }
    bDlsData = bVanHoldeWeischet = bModelLsgStarDiscrete = 0;
    bModelContinuous = bModelCofS = 0;
    pDistribution[0] = nullptr;
    nDistributionPoints = 0;
}

// ---- redraw during fits ----

TEST_F(TDisplayPanelsTest, RedrawDuringFitAtMostOncePerInterval) {
    LoadWithPlots();
    bPreference4 = true;
    fPreference15 = 1.0f;
    std::vector<std::int64_t> redraws;
    std::int64_t t = 0;
    for (std::int64_t at : {0, 300, 900, 1200, 2100}) {
        TScript::AdvanceClock(at - t);
        t = at;
        const std::int64_t last = nLastUpdateTick;
        const uint8_t started = bUpdateStarted;
        RedrawDuringFit(pWindow.get());
        if (!started || nLastUpdateTick != last) redraws.push_back(at);
    }
    EXPECT_EQ(redraws, (std::vector<std::int64_t>{0, 1200}));

    bPreference4 = false;
    bUpdateStarted = 0;
    RedrawDuringFit(pWindow.get());
    EXPECT_EQ(bUpdateStarted, 0) << "all four preferences off: nothing";
}

// ---- paint ----

TEST_F(TDisplayPanelsTest, PaintGuardsInvalidationAndFitInformation) {
    ASSERT_TRUE(pWindow->Resize(700, 500));
    LoadWithPlots();
    bShowDisclaimerText = 0;
    TBitmap page(700, 500);
    {
        TBitmapDC dc(page);
        bRepaintWithErase = 0;
        pWindow->Paint(dc, false, TRect{0, 0, 700, 500});
        EXPECT_EQ(bRepaintWithErase, 1) << "a paint without erase asks for one full repaint";
        pWindow->Paint(dc, false, TRect{0, 0, 700, 500});
        EXPECT_EQ(bRepaintWithErase, 0);
    }
    // While running, fitting, in a modal dialog or loading nothing is painted.
    for (int k = 0; k < 4; ++k) {
        TBitmap blank(700, 500);
        pWindow->bRunning = k == 0;
        pWindow->bFitting = k == 1;
        pWindow->bInModalDialog = k == 2;
        bLoadingData = k == 3;
        TBitmapDC dc(blank);
        pWindow->Paint(dc, true, TRect{0, 0, 700, 500});
        long nDark = 0;
        for (int y = 0; y < 500; y += 5)
            for (int x = 0; x < 700; x += 5)
                nDark += blank.Pixel(x, y) != 0xFFFFFFu;
        EXPECT_EQ(nDark, 0) << "guard " << k;
    }
    pWindow->bRunning = pWindow->bFitting = pWindow->bInModalDialog = false;
    bLoadingData = 0;

    // The fit information after a Run or Fit, written by every paint into its own context; none before.
    const auto fitInfoLines = [this] {
        Repaint(pWindow.get());
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        std::size_t n = 0;
        for (const TScriptRecord& r : TScript::Records("text"))
            n += r.sText.find("rmsd=") != std::string::npos;
        return n;
    };
    bFitAvailable = 1;
    EXPECT_EQ(fitInfoLines(), 0u) << "no Run or Fit yet";
    bModelComputed = 1;
    EXPECT_GT(fitInfoLines(), 0u);
    EXPECT_GT(fitInfoLines(), 0u) << "and again at the next paint";
}

TEST_F(TDisplayPanelsTest, MarkersOfThePaintFollowTheDataKindAndZeroValues) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    LoadWithPlots();
    bShowDisclaimerText = 0;
    Writable(fMeniscus) = 5.9f, Writable(fBottom) = 7.2f;
    fMinMeniscus = 5.85f, fMaxMeniscus = 0.f, fMinBottom = 7.15f, fMaxBottom = 7.25f;
    bMeniscusFitWarned = 0;
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    const int xm = DataPlotDeviceX(fMeniscus);
    EXPECT_EQ(PixelAt(xm, 300), 0xFF0000u);
    EXPECT_EQ(bMeniscusFitWarned, 0) << "a zero bound";
    bDlsData = 1;
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    EXPECT_NE(PixelAt(xm, 300), 0xFF0000u) << "no meniscus for light-scattering data";
    bDlsData = 0;
    fMaxMeniscus = 5.95f;
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    EXPECT_EQ(bMeniscusFitWarned, 1);
}

// ---- printing ----

TEST_F(TDisplayPanelsTest, PrintingIsBlackAndAsksForTheFitInformation) {
    LoadWithPlots();
    bFitAvailable = 1;
    bShowDisclaimerText = 0;
    const TColor colour = pDataPlot->GetCurveColor(0);
    for (int answer : {kIdYes, kIdNo}) {
        TScript::ClearTranscript();
        TScript::AnswerBox("Printing", "print with last best-fit information?", answer);
        TPictureDC dc;
        bPrinting = 1;
        pWindow->Paint(dc, true, TRect{0, 0, 1400, 1000});
        bPrinting = 0;
        const TPicture page = dc.Close();
        EXPECT_EQ(pDataPlot->GetCurveColor(0), colour) << "the window keeps its colours";
        bool bFitInfo = false, bColoured = false;
        std::function<void(const TPicture&)> Inspect = [&](const TPicture& picture) {
            for (const TDrawOp& op : picture.Ops()) {
                bFitInfo |= op.kind == TDrawOpKind::TextOut && op.sText.rfind("rmsd=", 0) == 0;
                for (int i = 1; i <= nScans; ++i)
                    bColoured |= op.pen.color == ScanColor(i) && op.pen.style != TPenStyle::Null;
            }
        };
        Inspect(page);
        EXPECT_EQ(bFitInfo, answer == kIdYes);
        EXPECT_FALSE(bColoured) << "every scan and fit in black";
        EXPECT_EQ(page.Count(TDrawOpKind::DrawBitmap), 0) << "no bitmap";
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}

// ---- command 243 ----

TEST_F(TDisplayPanelsTest, OldFilenameConventionTogglesWithItsCheckMark) {
    const char before = bOldFileNameConvention;
    pWindow->SendCommand(CM_OLD_FILENAME_CONVENTION);
    EXPECT_NE(bOldFileNameConvention, before);
    EXPECT_EQ(pWindow->IsMenuItemChecked(CM_OLD_FILENAME_CONVENTION), bOldFileNameConvention != 0);
    pWindow->SendCommand(CM_OLD_FILENAME_CONVENTION);
    EXPECT_EQ(bOldFileNameConvention, before);
    EXPECT_EQ(pWindow->IsMenuItemChecked(CM_OLD_FILENAME_CONVENTION), before != 0);
}

// Once a fit is available the fit information has a band of its own at the top of the client area: the panels
// start below it and leave it white, every pixel of the text falls inside it, and on a client wide enough for two
// columns every line is whole in its column. Two and three panels; before any fit the data panel keeps its place.
// After a Run the fit information stands in its own band: the data plot starts below it, every line of the text
// is written inside it (in whole where the client leaves its columns a whole line's width), and the
// pointer read-out has a cell of its own there that no line of the text shares.
TEST_F(TDisplayPanelsTest, FitInformationHasItsOwnBandAboveThePanels) {
    const FitInfoServices saved = GetFitInfoServices();
    InstallComputationDisplay(); // as the program's start does: the text goes into its band
    LoadWithPlots();
    bShowDisclaimerText = 0;
    Writable(fMeniscus) = pfGridRadius[1] - 0.02f;
    fFitLeftLim = pfGridRadius[1] + 0.02f;
    fFitRightLim = pfGridRadius[nGridPoints] - 0.05f;
    bFitAvailable = 1;
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    EXPECT_EQ(pDataPlot->nTop, nDataPanelTop) << "no band before a Run or Fit";
    bModelComputed = 1; // a Run was made
    struct Case {
        int w, h;
        bool bThreePanels;
    } cases[] = {{1400, 1000, false}, {1000, 700, true}, {1600, 981, true}, {800, 600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        if (c.bThreePanels) SetThreePanelLayout();
        else SetTwoPanelLayout();
        ASSERT_TRUE(pWindow->Resize(c.w, c.h));
        Repaint(pWindow.get());
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        const TBitmap image = pWindow->GrabImage();
        const TRect band = FitInfoBand(c.w, c.h);
        ASSERT_FALSE(band.IsEmpty());
        const int plotTop = DevicePixel(pDataPlot->nTop, c.h, 1000.0);
        EXPECT_GE(plotTop, band.bottom + kFitInfoBandGap - 1) << "the data plot starts below the band";
        const std::vector<FitInfoLine> composed = ComposeFitInfoLines();
        int written = 0;
        for (const TScriptRecord& r : TScript::Records("text")) {
            const bool bFitInfo = std::any_of(composed.begin(), composed.end(),
                                              [&](const FitInfoLine& l) { return l.text == r.sText; });
            if (!bFitInfo) continue;
            ++written;
            EXPECT_TRUE(band.Contains(TPoint{r.x, r.y})) << "outside its band: " << r.sText;
        }
        EXPECT_EQ(written, int(composed.size())) << "every line of the text, once";
        int inside = 0;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                inside += (image.Pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_GT(inside, 1000) << "the text is drawn";
        TClientDC dc(*pWindow);
        int lines = 0;
        const std::vector<TPlacedFitInfoLine> placed = PlaceFitInfoLines(composed, band);
        const TPlacedFitInfoLine readout = PlaceFitInfoLines({{kFitInfoReadoutY, "r"}}, band).front();
        EXPECT_TRUE(readout.clip.left >= band.left && readout.clip.right <= band.right &&
                    readout.clip.bottom <= band.bottom)
            << "the read-out's cell in the band";
        for (const TPlacedFitInfoLine& line : placed) {
            const TRect& a = line.clip;
            const TRect& b = readout.clip;
            EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
                << "the read-out's cell shared with " << line.text;
            if (line.text.find_first_not_of(' ') == std::string::npos) continue;
            ++lines;
            if (line.clip.right - line.x < kFitInfoColumnWidth - kFitInfoInset)
                continue; // a client too narrow or too low for whole columns cuts long lines
            const std::string shown = line.text.substr(0, line.text.find_last_not_of(' ') + 1);
            EXPECT_LE(line.x + dc.GetTextExtent(shown).cx, line.clip.right) << "cut: " << shown;
        }
        EXPECT_GE(lines, 8);
    }
    SetTwoPanelLayout();
    SetFitInfoServices(saved);
    bFitAvailable = 0;
}

// The buffer-mismatch line with the meniscus mismatch and the reference buffer, and two fluorescence
// corrections after it, are longer than a column: the band breaks them between their parts into lines that
// its columns show whole, as drawn on the window, and nothing of them is lost.
TEST_F(TDisplayPanelsTest, TheBufferMismatchLineStaysInsideItsColumn) {
    const FitInfoServices saved = GetFitInfoServices();
    InstallComputationDisplay();
    LoadWithPlots();
    bShowDisclaimerText = 0;
    bFitAvailable = 1;
    bModelComputed = 1;
    const TBufferMismatchRecord savedBuffer = BufferMismatchModel;
    const TFluorescenceCorrections savedFluorescence = FluorescenceCorrections;
    bBufferMismatch = 1;
    bFitBufferSignal = 1;
    TBufferMismatchRecord& b = BufferMismatchModel;
    b.bMeniscusMismatch = b.bReferenceBuffer = 1;
    b.dBufferM = 123456.7;
    b.dReferenceM = 123456.78;
    for (char& flag : b.pbFit)
        flag = 1;
    struct Case {
        const char* name;
        bool bFluorescence;
    } cases[] = {{"buffer mismatch alone", false}, {"with the fluorescence corrections", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFluorescenceCorrections& f = FluorescenceCorrections;
        f.bExcitationShadow = f.bRadialConvolution = c.bFluorescence;
        f.fConvolutionWidth = 0.0123f;
        ASSERT_TRUE(pWindow->Resize(1400, 1000));
        Repaint(pWindow.get());
        TScript::ClearTranscript();
        pWindow->UpdateWindow();
        const TRect band = FitInfoBand(1400, 1000);
        std::vector<FitInfoLine> corrections;
        for (const FitInfoLine& line : ComposeFitInfoLines())
            if (line.y >= 270) corrections.push_back(line);
        ASSERT_GE(corrections.size(), 2u) << "broken into lines";
        EXPECT_EQ(FitInfoSlotsInUse(), kFitInfoSlots - 1 + int(corrections.size())) << "a slot for each";
        // every part of the text stands whole on one of its lines
        std::vector<std::string> parts = FitInfoBufferMismatchParts();
        if (c.bFluorescence)
            parts.insert(parts.end(), {"excit. cone = 0.0000 (fix)", "convolution 0.0123 (fix)"});
        for (const std::string& part : parts)
            EXPECT_TRUE(std::any_of(corrections.begin(), corrections.end(),
                                    [&](const FitInfoLine& l) { return l.text.find(part) != std::string::npos; }))
                << part;
        EXPECT_GE(DevicePixel(pDataPlot->nTop, 1000, 1000.0), band.bottom + kFitInfoBandGap - 1)
            << "the data plot starts below the band that holds them";
        TClientDC dc(*pWindow);
        const TRect readout = PlaceFitInfoLines({{kFitInfoReadoutY, "r"}}, band).front().clip;
        for (const TPlacedFitInfoLine& line : PlaceFitInfoLines(corrections, band)) {
            EXPECT_TRUE(band.Contains(TPoint{line.clip.right - 1, line.clip.bottom - 1})) << line.text;
            EXPECT_LE(line.x + dc.GetTextExtent(line.text).cx, line.clip.right) << "cut: " << line.text;
            const TRect& a = line.clip;
            EXPECT_FALSE(a.left < readout.right && readout.left < a.right && a.top < readout.bottom &&
                         readout.top < a.bottom)
                << "the read-out's cell shared with " << line.text;
        }
        const auto drawn = TScript::Records("text");
        for (const FitInfoLine& line : corrections)
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                    [&](const TScriptRecord& r) { return r.sText == line.text && band.Contains(TPoint{r.x, r.y}); }))
                << "drawn in the band: " << line.text;
    }
    BufferMismatchModel = savedBuffer;
    FluorescenceCorrections = savedFluorescence;
    bBufferMismatch = 0;
    bFitBufferSignal = 0;
    bFitAvailable = 0;
    SetFitInfoServices(saved);
}

// The fit information after a Run stays whole through every way the window is drawn again: a resize, Display
// -> Update, a box closing over the window (a repaint without erase), the pointer leaving the window after a
// read-out; a fit that draws a shorter line where a longer one stood leaves nothing of the longer one, and a
// line too long for its column leaves the next column as it was; the pointer read-out writes over no line of
// the text; the data plot always starts below the band.
TEST_F(TDisplayPanelsTest, TheFitInformationSurvivesEveryRepaintAndNothingWritesOverIt) {
    const FitInfoServices saved = GetFitInfoServices();
    InstallComputationDisplay(); // as the program's start does: the text goes into its band
    LoadWithPlots();
    bShowDisclaimerText = 0;
    Writable(fMeniscus) = pfGridRadius[1] - 0.02f;
    fFitLeftLim = pfGridRadius[1] + 0.02f;
    fFitRightLim = pfGridRadius[nGridPoints] - 0.05f;
    bFitAvailable = 1;
    bModelComputed = 1; // a Run was made
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    auto bandOf = [this] {
        return FitInfoBand(pWindow->GetClientRect().Width(), pWindow->GetClientRect().Height());
    };
    // The lines of the text written since the transcript was cleared, where they were written.
    auto expectWholeText = [&](const char* what) {
        const TRect band = bandOf();
        std::vector<std::string> written;
        for (const TScriptRecord& r : TScript::Records("text"))
            if (band.Contains(TPoint{r.x, r.y})) written.push_back(r.sText);
        for (const FitInfoLine& line : ComposeFitInfoLines())
            EXPECT_NE(std::find(written.begin(), written.end(), line.text), written.end())
                << what << ": missing " << line.text;
        EXPECT_GE(DevicePixel(pDataPlot->nTop, pWindow->GetClientRect().Height(), 1000.0),
                  band.bottom + kFitInfoBandGap - 1)
            << what << ": the data plot below the band";
    };
    const TPoint point = [] {
        const int s = pnScanOrder[1], i = pnScanPoints[s] / 2;
        return TPoint{int(ppfRadius[s][i] * pDataPlot->fXScale + pDataPlot->fXOffset),
                      int(ppfSignal[s][i] * pDataPlot->fYScale + pDataPlot->fYOffset)};
    }();
    struct Path {
        const char* what;
        std::function<void()> redraw;
    } paths[] = {
        {"a resize", [&] { ASSERT_TRUE(pWindow->Resize(1300, 950)); }},
        {"Display -> Update", [&] { pWindow->SendCommand(CM_UPDATE); }},
        {"a box closed over the window", // a repaint without erase, which asks for one with erase
         [&] {
             pWindow->Invalidate(false);
             pWindow->UpdateWindow();
         }},
        {"the pointer left after a read-out",
         [&] {
             ASSERT_TRUE(pWindow->Resize(1400, 1000)); // logical units are pixels: the point's place
             pWindow->UpdateWindow();
             pWindow->EvLButtonDown(0, point);
             pWindow->EvLButtonUp(0, point);
             ASSERT_EQ(bReadoutShown, 1) << "a read-out of the point";
             TScript::ClearTranscript();
             pWindow->EvMouseLeave();
         }},
        {"a fit limit dragged and confirmed on its button", // the text shows the new range and its rmsd
         [&] {
             const int from = MarkerColumn(*pWindow, kMarkerRightLimit);
             pWindow->EvLButtonDown(0, TPoint{from, point.y});
             pWindow->EvMouseMove(0, TPoint{from - 40, point.y});
             pWindow->EvLButtonUp(0, TPoint{from - 40, point.y});
             ASSERT_EQ(bMarkerMovePending, 1) << "the move waits for its confirmation";
             ASSERT_NE(pConfirmButton, nullptr);
             const TRect client = pWindow->GetClientRect(); // the button's place in the 1400 x 1000 logical space
             const TPoint confirm{(pConfirmButton->nLeft + pConfirmButton->nRight) * client.Width() / 2800,
                                  (pConfirmButton->nTop + pConfirmButton->nBottom) * client.Height() / 2000};
             TScript::ClearTranscript();
             pWindow->EvLButtonDown(0, confirm);
             pWindow->EvLButtonUp(0, confirm);
             ASSERT_EQ(bMarkerMovePending, 0) << "the move is confirmed";
             ASSERT_LT(fFitRightLim, pfGridRadius[nGridPoints] - 0.06f) << "the limit moved";
         }},
    };
    for (const Path& path : paths) {
        TScript::ClearTranscript();
        path.redraw();
        pWindow->UpdateWindow();
        expectWholeText(path.what);
    }

    // A marker move given up with Esc: every pixel of the band outside the read-out's cell stays.
    const TRect band = bandOf();
    {
        const TRect cell = PlaceFitInfoLines({{kFitInfoReadoutY, ""}}, band).front().clip;
        pWindow->UpdateWindow();
        const TBitmap before = pWindow->GrabImage();
        const int from = MarkerColumn(*pWindow, kMarkerRightLimit);
        pWindow->EvLButtonDown(0, TPoint{from, point.y});
        pWindow->EvMouseMove(0, TPoint{from - 40, point.y});
        pWindow->EvLButtonUp(0, TPoint{from - 40, point.y});
        ASSERT_EQ(bMarkerMovePending, 1);
        pWindow->EvChar(kKeyEscape, 1, 0);
        ASSERT_EQ(bMarkerMovePending, 0);
        const TBitmap after = pWindow->GrabImage();
        int changed = 0;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x)
                changed += !cell.Contains(TPoint{x, y}) && after.Pixel(x, y) != before.Pixel(x, y);
        EXPECT_EQ(changed, 0) << "pixels of the text changed by a cancelled marker move";
    }

    // The pointer read-out in its own cell: every pixel of the band outside that cell stays.
    const TBitmap before = pWindow->GrabImage();
    pWindow->EvLButtonDown(0, point);
    pWindow->EvLButtonUp(0, point);
    ASSERT_EQ(bReadoutShown, 1);
    const TBitmap withReadout = pWindow->GrabImage();
    const TRect readout = PlaceFitInfoLines({{kFitInfoReadoutY, ""}}, band).front().clip;
    int covered = 0, readoutPixels = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x) {
            const bool changed = withReadout.Pixel(x, y) != before.Pixel(x, y);
            if (readout.Contains(TPoint{x, y})) readoutPixels += changed;
            else covered += changed;
        }
    EXPECT_GT(readoutPixels, 20) << "the read-out is drawn";
    EXPECT_EQ(covered, 0) << "pixels of the text changed by the read-out";
    pWindow->EvMouseLeave();
    pWindow->UpdateWindow();

    // During a fit: a shorter line where a longer one stood, and a line longer than its column.
    const TPlacedFitInfoLine baseline = PlaceFitInfoLines({{190, ""}}, band).front();
    const int rows = (band.Height() - 2 * kFitInfoInset) / kFitInfoPitch;
    const TPlacedFitInfoLine beside = PlaceFitInfoLines({{30 + kFitInfoPitch * rows, ""}}, band).front();
    auto darkIn = [](const TBitmap& image, const TRect& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += (image.Pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu;
        return n;
    };
    const std::string shortLine = "vbar = 0.73";
    TSize shortExtent;
    {
        TClientDC dc(*pWindow);
        shortExtent = dc.GetTextExtent(shortLine);
    }
    const TBitmap besideBefore = pWindow->GrabImage();
    SetFitInfoLiveLine(190, "Baseline = 0.000000 and a long tail 0123456789");
    SetFitInfoLiveLine(30, "s3, step #2" + std::string(300, 'x')); // far longer than its column
    DrawFitInfo(pWindow.get());
    SetFitInfoLiveLine(190, shortLine);
    DrawFitInfo(pWindow.get());
    const TBitmap during = pWindow->GrabImage();
    EXPECT_EQ(darkIn(during, TRect{baseline.x + shortExtent.cx + 1, baseline.y, baseline.clip.right,
                                   baseline.clip.bottom}),
              0)
        << "pixels of the longer line beside the shorter one";
    int besideChanged = 0;
    for (int y = beside.clip.top; y < beside.clip.bottom; ++y)
        for (int x = beside.clip.left; x < beside.clip.right; ++x)
            besideChanged += during.Pixel(x, y) != besideBefore.Pixel(x, y);
    EXPECT_EQ(besideChanged, 0) << "the next column's line in the progress line's row";
    ForgetFitInfoLiveLines();
    RemoveScanEditButtons(pWindow.get()); // shown by the clicks on the point
    SetFitInfoServices(saved);
    bFitAvailable = 0;
}

// Fit curves are drawn between meniscus and bottom only: two scans of a channel from 6.0 to 7.0 cm with the
// cell's meniscus at 6.2 and bottom at 6.7 cm (the rest belongs to the next channel) show their fits' pixels
// in the scans' colours between the two marker columns and none outside.
TEST_F(TDisplayPanelsTest, FitCurvesStopAtMeniscusAndBottom) {
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    MakeScans(2, 400, [](int, int) { return -0.5f; }); // data 0, fit 0.5
    bShowDisclaimerText = 0;
    bShowResiduals = 0;
    Writable(fMeniscus) = 6.2f, Writable(fBottom) = 6.7f;
    fFitLeftLim = fFitRightLim = 0;
    CVector signal;
    signal.Wrap(ppfSignal[1], 400, 1);
    CCurve data(pRadiusVector[1], &signal);
    pDataPlot = new CWINPlot;
    pDataPlot->AddCurve(&data);
    pDataPlot->SetCurveColor(0, 0);
    LayoutPlotPanels();
    pDataPlot->SetRange(5.9f, 7.1f, -1.0f, 1.0f);
    pDataPlot->Render();
    bFitAvailable = 1;
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    const TBitmap image = pWindow->GrabImage();
    const int meniscus = DataPlotDeviceX(fMeniscus), bottom = DataPlotDeviceX(fBottom);
    const int row = int(0.5f * pDataPlot->fYScale + pDataPlot->fYOffset); // logical = pixels here
    int before = 0, inside = 0, after = 0;
    for (int y = row - 3; y <= row + 3; ++y)
        for (int x = 0; x < 1400; ++x) {
            const uint32_t p = image.Pixel(x, y);
            if (p != Px(ScanColor(1)) && p != Px(ScanColor(2))) continue;
            ++(x < meniscus - 1 ? before : x > bottom + 1 ? after : inside);
        }
    EXPECT_GT(inside, bottom - meniscus - 10) << "the fit line between the markers";
    EXPECT_EQ(before, 0) << "fit pixels left of the meniscus";
    EXPECT_EQ(after, 0) << "fit pixels past the bottom, in the next channel";
    pDataPlot->ClearCurves();
    bShowResiduals = 1;
    bFitAvailable = 0;
}

// ---- the whole analysis screen ----

// Data with fits and markers, residuals with bitmap and histogram, against a reference image; a larger
// window rescales every panel and the marker lines follow.
TEST_F(TDisplayPanelsTest, AnalysisScreenMatchesTheReferenceAndFollowsTheWindowSize) {
    const FitInfoServices saved = GetFitInfoServices();
    InstallComputationDisplay(); // as the program's start does: the text goes into its band
    ASSERT_TRUE(pWindow->Resize(700, 500));
    LoadWithPlots();
    bShowDisclaimerText = 0;
    bFitAvailable = 1;
    bModelComputed = 1; // after a Run: with the fit information in its band
    bShowResidualsHistogram = 1;
    Writable(fMeniscus) = pfGridRadius[1] - 0.02f;
    fFitLeftLim = pfGridRadius[1] + 0.02f;
    fFitRightLim = pfGridRadius[nGridPoints] - 0.05f;
    BuildDataAndResidualPlots();
    RenderDataPlot(1);
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    ExpectLooksLikeReference(pWindow->GrabImage(), std::string(TOLVEX_SOURCE_DIR) + "/tests/app/reference/analysis_screen.png");
    const int x700 = DataPlotDeviceX(fMeniscus);
    const int row700 = DevicePixel(pDataPlot->nTop, 500, 1000.0) + 3; // under the band of the fit information
    EXPECT_EQ(PixelAt(x700, row700), 0xFF0000u) << "meniscus line";

    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    pWindow->UpdateWindow();
    const int x1400 = DataPlotDeviceX(fMeniscus);
    EXPECT_NEAR(x1400, 2 * x700, 2);
    EXPECT_EQ(PixelAt(x1400, 200), 0xFF0000u) << "the line follows the new size";
    EXPECT_NE(PixelAt(x700, 200), 0xFF0000u);
    SetFitInfoServices(saved);
}

// The TI-noise overlay draws the grid's points 1..n (1-based arrays), the first included and none past the end.
// The end of a fit draws the fit of every scan over the data panel in the colour of that scan's data (display
// position i, ScanColor(i)), and the residuals panel while it is shown.
TEST_F(TDisplayPanelsTest, FitResultDrawsEveryScansFitInItsColourAndTheResiduals) {
    LoadWithPlots();
    ASSERT_TRUE(pWindow->Resize(1400, 1000));
    auto fitPixel = [](const TBitmap& image, int k, int j) {
        const double x = ppfRadius[k][j] * pDataPlot->fXScale + pDataPlot->fXOffset;
        const double y = ppfFit[k][j] * pDataPlot->fYScale + pDataPlot->fYOffset;
        return image.Pixel(int(std::floor(x)), int(std::floor(y)));
    };
    auto residualPixels = [](const TBitmap& image) {
        int n = 0;
        for (int y = nResidualsPanelTop; y < nResidualsPanelBottom; ++y)
            for (int x = 0; x < image.Width(); ++x)
                n += image.Pixel(x, y) != 0xFFFFFFu;
        return n;
    };
    for (const uint8_t residuals : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(residuals));
        pWindow = std::make_unique<TXLAWindow>(nullptr, kMainWindowTitle); // a blank window
        ASSERT_TRUE(pWindow->Resize(1400, 1000));
        bShowResiduals = residuals;
        DrawFitResult(pWindow.get());
        const TBitmap image = pWindow->GrabImage();
        for (int i = 1; i <= nScans; ++i) {
            const int k = pnScanOrder[i];
            int inColour = 0, checked = 0;
            for (int j = pnFitLeftIndex[k]; j <= pnFitRightIndex[k]; j += 7, ++checked)
                inColour += fitPixel(image, k, j) == Rgb(ColorBlue(ScanColor(i)), ColorGreen(ScanColor(i)),
                                                         ColorRed(ScanColor(i))); // the image reads 0x00RRGGBB
            EXPECT_GT(inColour, checked * 8 / 10) << "scan " << k << " at display position " << i;
        }
        if (residuals)
            EXPECT_GT(residualPixels(image), 100);
        else
            EXPECT_EQ(residualPixels(image), 0);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

TEST_F(TDisplayPanelsTest, NoiseOverlayDrawsTheGridPointsFromTheFirst) {
    LoadWithPlots();
    const int n = 4;
    std::vector<float> radius(n + 2, 100.f), noise(n + 2, 100.f); // entries 0 and n + 1 far off the plot
    for (int k = 1; k <= n; ++k) {
        radius[size_t(k)] = 6.2f + 0.1f * float(k);
        noise[size_t(k)] = 0.05f * float(k);
    }
    float* const oldRadius = pfGridRadius;
    float* const oldNoise = pfTINoise;
    const int oldPoints = nGridPoints;
    const uint8_t oldFit = bFitTINoise, oldAvailable = bFitAvailable, oldInitial = bExperimentalInitialDistribution;
    pfGridRadius = radius.data();
    pfTINoise = noise.data();
    nGridPoints = n;
    bFitTINoise = 1;
    bFitAvailable = 1; // the noise of a computed fit, drawn alone (no fit curves)
    CCurve** const oldFitCurves = pFitCurve;
    pFitCurve = nullptr;
    bExperimentalInitialDistribution = 0;
    // Where the picture draws: kind, point, rectangle and polyline points of every drawing operation.
    auto shapes = [](const TPicture& picture) {
        std::vector<std::vector<int>> drawn;
        for (const TDrawOp& op : picture.Ops()) {
            if (op.kind < TDrawOpKind::MoveTo || op.kind > TDrawOpKind::SetPixel) continue;
            std::vector<int> shape{int(op.kind), op.a, op.b, op.rect.left, op.rect.top, op.rect.right, op.rect.bottom};
            for (const TPoint& pt : op.points) {
                shape.push_back(pt.x);
                shape.push_back(pt.y);
            }
            drawn.push_back(shape);
        }
        return drawn;
    };
    // The noise is solved on the grid points of the fitting limits: the grid's window 1..n draws all, 2..3
    // the two inside it (beyond them the noise is no result, and a curve there would step).
    const int oldFirst = iGridFitFirst, oldLast = iGridFitLast;
    std::vector<std::vector<std::vector<int>>> got, want;
    for (const auto& [first, last] : {std::pair<int, int>{1, n}, std::pair<int, int>{2, 3}}) {
        iGridFitFirst = first;
        iGridFitLast = last;
        TPictureDC drawn;
        PlayDataOverlays(drawn);
        got.push_back(shapes(drawn.Close()));
        TPictureDC reference;
        pDataPlot
            ->RenderOverlay(radius.data() + first - 1, noise.data() + first - 1, last - first + 1, 0, -1, 1)
            ->PlayInto(reference, TRect{0, 0, 1400, 1000});
        want.push_back(shapes(reference.Close()));
    }
    iGridFitFirst = oldFirst;
    iGridFitLast = oldLast;
    pfGridRadius = oldRadius;
    pfTINoise = oldNoise;
    nGridPoints = oldPoints;
    bFitTINoise = oldFit;
    bFitAvailable = oldAvailable;
    pFitCurve = oldFitCurves;
    bExperimentalInitialDistribution = oldInitial;
    ASSERT_FALSE(want[0].empty());
    EXPECT_NE(want[0], want[1]);
    EXPECT_EQ(got, want);
}
