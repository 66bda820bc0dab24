// The settings of the continuous models and boundary analyses as the user gives them: the model chosen from
// the Model menu, its Parameters dialog (or its questions) answered, Run; each case checks what its setting
// changes in the result: the distribution, the integral of a rectangle, the drawn symbols, the copied table
// and the lines of the fit information.
//
// Data: one species of 4 S with f/f0 1.8 (vbar 0.73, water at 20 C), loading 1.0, 20 absorbance scans every
// 600 s at 50 000 rpm, radii 6.0 .. 7.2 cm every 0.005 cm, noise of rms 0.002 (tests/app/synthetic_scans.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "display/commands/mouse_selection.h"
#include "distributions/commands/conti_fit.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_kernels.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_info.h"
#include "fitting/model_options.h"
#include "lamm/lamm_threads.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/random.h"
#include "plot/winplot.h"
#include "resources/command_ids.h"
#include "tests/app/synthetic_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

constexpr float kS = 4.0f, kFf0 = 1.8f;

class ContinuousSettingsTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        fTemperatureK = 293.15f;
        M = float(CalculateMff02(kS, kFf0));
        D = DFromMS(M, kS, 20);
        fRadialResolution = 0.005f; // the common grid on the data's radii
        nLammThreads = 2;
        bWizardMessages = false;
        LoadSyntheticScans("tolvex_continuous_settings", SyntheticScanSet{20, 241, 0.005, kS, D, 0.002, 17});
        pWindow->Resize(1000, 700);
        pWindow->fClientWidth = 1000.f;
        pWindow->fClientHeight = 700.f;
    }
    void TearDown() override {
        ReleaseDistributionWork();
        bContinuousModelOption = 0;
        bSpeciesByMolarMass = 1; // as at the start: the nonideal species switch to D
        bNonidealRepulsive = bNonidealSecond = 0;
        dSignalPerMgMl = 1.0;
        bFirstRangeIsM = bSecondRangeIsM = bSecondRangeIsRh = bSecondRangeIsD = 0;
        nLammThreads = 1;
        TSyntheticFitTest::TearDown();
    }

    // The text of fit information line y after the last Run ("" when it is not written).
    static std::string InfoLine(int y) {
        for (const FitInfoLine& line : ComposeFitInfoLines())
            if (line.y == y) return line.text;
        return "";
    }
    // A molar mass as the dialog's field holds it.
    static std::string Entered(float m) { return Text("%.1f", double(m), 0); }
    static std::string Text(const char* format, double a, double b) {
        char text[200];
        std::snprintf(text, sizeof text, format, a, b);
        return text;
    }
    // The rows of the clipboard's table (tab-separated numbers).
    static std::vector<std::vector<double>> ClipboardRows() {
        std::vector<std::vector<double>> rows;
        std::istringstream in(TScript::ClipboardText());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::vector<double> row;
            double v;
            while (fields >> v)
                row.push_back(v);
            rows.push_back(row);
        }
        return rows;
    }
    void Run() {
        pWindow->Find(CM_RUN);
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
    // The window point of (x, y) on the distribution plot's axes (y on its secondary scale when it has one).
    TPoint PlotPoint(float x, float y) const {
        const CWINPlot& plot = *pDistributionPlot;
        const double logical = plot.bSecondaryY
                                   ? plot.nBottom + (y - plot.fSecondaryYMin) * (plot.nTop - plot.nBottom) /
                                                        (plot.fSecondaryYMax - plot.fSecondaryYMin)
                                   : y * plot.fYScale + plot.fYOffset;
        return TPoint{ColumnOfPlotX(*pWindow, plot, x), int(std::lround(logical * 700 / 1000.0))};
    }
    // The c(s,f/f0) Parameters dialog with the display of radio nRadio chosen, then the distribution plot
    // scaled and rendered as the window shows it; false when no plot was made.
    bool ShowSizeShapeDisplay(int nRadio) {
        std::map<int, std::string> radios;
        for (const int radio : {429, 430, 442, 445, 446})
            radios[radio] = radio == nRadio ? "1" : "0";
        TScript::AnswerDialog(596, radios, kIdOk);
        pWindow->Find(CM_PARAMETERS);
        if (!pDistributionPlot) return false;
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
        return true;
    }
    // The integrate command, then a rectangle drawn with the right button from a to b: the text of its box.
    std::string IntegrateRectangle(const TPoint& a, const TPoint& b) {
        pWindow->Find(CM_INTEGRATE_DISTRIBUTION);
        TScript::ClearTranscript();
        TScript::AnswerBox("INTEGRATE DISTRIBUTION", "", kIdOk);
        pWindow->EvRButtonDown(0, a);
        pWindow->EvMouseMove(0, b);
        pWindow->EvRButtonUp(0, b);
        const auto boxes = TScript::Records("box");
        EXPECT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        return boxes.empty() ? std::string() : boxes[0].sText;
    }
    // The number that follows label in text (NaN when label is absent).
    static double NumberAfter(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) return std::nan("");
        return std::strtod(text.c_str() + at + label.size(), nullptr);
    }

    float M = 0, D = 0; // of the species, Da and cm^2/s
};

// The hybrid model's "with extra discrete species" puts a Lamm-equation species of the dialog's s and M at
// grid point 1: it takes the whole loading signal when it is the species of the data, and the fit information
// shows it; without it the c(s) part holds the peak.
TEST_F(ContinuousSettingsTest, HybridExtraDiscreteSpeciesIsGridPointOne) {
    for (const bool bExtra : {true, false}) {
        SCOPED_TRACE(bExtra ? "with the extra species" : "without");
        pWindow->Find(CM_HYBRID_CS_LS_GS);
        TScript::AnswerDialog(951,
                              {{405, "30"},
                               {406, "1"},
                               {407, "10"},
                               {419, "1.8"},
                               {411, bExtra ? "1" : "0"},
                               {412, "20"},
                               {438, "4"},
                               {443, Entered(M)}},
                              kIdOk);
        pWindow->Find(CM_PARAMETERS);
        Run();
        ASSERT_NE(pDistribution[0], nullptr);
        ASSERT_EQ(nDistributionPoints, 30);
        float signal = 0, sw = 0, total = 0;
        IntegrateDistribution(3, 5, &signal, &sw, &total, nullptr, nullptr, nullptr);
        const std::string line90 = InfoLine(90);
        if (bExtra) {
            EXPECT_FLOAT_EQ(pDistribution[0][1], kS);
            EXPECT_NEAR(pDistribution[1][1], 1.0, 0.05) << "the loading of the data in the discrete species";
            EXPECT_LT(total, 0.05) << "nothing left for the c(s) part";
            EXPECT_EQ(line90, "frict ratio = 1.800000        " +
                                  Text(" - [s1 = %.3f, M1 = %.3f]", 4, double(std::stof(Entered(M)))));
            EXPECT_EQ(ContiStatusLines()[5],
                      Text("discrete component s = %.3f, M = %.3f", 4, double(std::stof(Entered(M)))));
        } else {
            EXPECT_FLOAT_EQ(pDistribution[0][1], 1.0f);
            EXPECT_NEAR(signal, 1.0, 0.05) << "the c(s) peak of the species";
            EXPECT_NEAR(sw, kS, 0.05);
            EXPECT_EQ(line90, "frict ratio = 1.800000        ");
            EXPECT_EQ(ContiStatusLines()[5], "");
        }
    }
}

// With "s of discrete comp" floated, Fit moves the hybrid model's extra species to the s of the data (the
// c(s) part, 6 to 12 S, cannot take its signal).
TEST_F(ContinuousSettingsTest, HybridFitFloatsTheExtraSpecies) {
    const TimeSeedSource previous = SetTimeSeedSource([] { return 7u; });
    ResetCombinedGenerators();
    pWindow->Find(CM_HYBRID_CS_LS_GS);
    TScript::AnswerDialog(951,
                          {{405, "20"},
                           {406, "6"},
                           {407, "12"},
                           {419, "1.8"},
                           {411, "1"},
                           {412, "20"},
                           {418, "1"},
                           {438, "3.7"},
                           {443, Entered(M)}},
                          kIdOk);
    pWindow->Find(CM_PARAMETERS);
    ASSERT_EQ(bFitDiscreteComponentS, 1);
    pWindow->Find(CM_FIT);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NEAR(fDiscreteComponentS, kS, 0.02);
    EXPECT_FLOAT_EQ(pDistribution[0][1], fDiscreteComponentS);
    EXPECT_NEAR(pDistribution[1][1], 1.0, 0.05);
    SetTimeSeedSource(previous);
    ResetCombinedGenerators();
}

// The nonideal multiple species show their ks and kD, by sign, with the signal per mg/ml, as line 210.
TEST_F(ContinuousSettingsTest, NonidealMultipleSpeciesShowTheirNonideality) {
    pWindow->Find(CM_NONIDEAL_MULTIPLE_SPECIES);
    TScript::AnswerDialog(892, {{405, "1"}, {406, "3"}, {407, "4"}, {412, "-2"}, {419, "-2.5"}, {440, "3.3"}},
                          kIdOk);
    pWindow->Find(CM_PARAMETERS);
    Run();
    EXPECT_EQ(InfoLine(210), "non-ideality with repulsive ks = 1.000e-02 (log10 = -2.000), repulsive kD = "
                             "3.162e-03 (log10 = -2.500)/(mg/ml), with (mass signal)/(mg/ml) = 3.300");
}

// A rectangle drawn over the c(s,ff0) display integrates the points inside both of its ranges, in the
// quantities of the display the Parameters dialog chose: f/f0 on the map, M or D in a projection.
TEST_F(ContinuousSettingsTest, SizeShapeRectangleIntegratesTheQuantitiesOfTheDisplay) {
    pWindow->Find(CM_CS_FF0);
    // s 1 .. 8 S in 15 points, f/f0 1.0, 1.5, .. 3.0: the species lies at f/f0 1.8, between 1.5 and 2.0
    TScript::AnswerDialog(596, {{405, "15"}, {406, "1"}, {407, "8"}, {412, "1"}, {414, "3"}, {428, "5"}},
                          kIdOk);
    pWindow->Find(CM_PARAMETERS);
    Run();
    ASSERT_NE(pfSizeShapeC, nullptr);
    ASSERT_EQ(nSizeShapePoints, 75);
    struct Case {
        const char* name;
        int nRadio;       // the dialog's plot choice
        const float* pfX; // the quantities of the display
        const float* pfY;
        float fXFrom, fXTo, fYFrom, fYTo; // the rectangle, in the display's units
    };
    const Case cases[] = {
        {"s-f/f0 map", 445, pfSizeShapeS, pfSizeShapeFf0, 3, 5.5f, 1.75f, 2.75f},
        {"s-M projection", 442, pfSizeShapeS, pfSizeShapeM, 3, 5.5f, 0.3f * M, 1.2f * M},
        {"M-f/f0 projection", 430, pfSizeShapeM, pfSizeShapeFf0, 0.6f * M, 1.6f * M, 1.75f, 2.75f},
        {"s-D projection", 429, pfSizeShapeS, pfSizeShapeD, 3, 5.5f, 0.5f * D, 1.5f * D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowSizeShapeDisplay(c.nRadio));
        CWINPlot& plot = *pDistributionPlot;
        // The rectangle's corners in the window.
        const TPoint a = PlotPoint(c.fXFrom, c.fYFrom), b = PlotPoint(c.fXTo, c.fYTo);
        ASSERT_GT(b.x - a.x, 10) << "the rectangle's columns";
        ASSERT_GT(a.y - b.y, 10) << "the rectangle's rows";
        // Its edges in the display's quantities.
        auto yOfRow = [&](int py) {
            return plot.bSecondaryY ? plot.SecondaryYFromPixel(LogicalYOfRow(*pWindow, py))
                                    : PlotYOfRow(*pWindow, plot, py);
        };
        const double xlo = PlotXOfColumn(*pWindow, plot, a.x), xhi = PlotXOfColumn(*pWindow, plot, b.x);
        const double ylo = yOfRow(a.y), yhi = yOfRow(b.y);
        EXPECT_NEAR(ylo, c.fYFrom, 0.1 * (c.fYTo - c.fYFrom));
        EXPECT_NEAR(yhi, c.fYTo, 0.1 * (c.fYTo - c.fYFrom));
        const std::string text = IntegrateRectangle(a, b);
        const double ff0w = NumberAfter(text, "ff0w = ");
        ASSERT_FALSE(std::isnan(ff0w)) << text;
        // The c-weighted f/f0 of the grid points inside both ranges of the rectangle.
        double sc = 0, sfc = 0;
        for (int i = 1; i <= nSizeShapePoints; ++i)
            if (c.pfX[i] >= xlo && c.pfX[i] <= xhi && c.pfY[i] >= ylo && c.pfY[i] <= yhi) {
                sc += pfSizeShapeC[i];
                sfc += double(pfSizeShapeC[i]) * pfSizeShapeFf0[i];
            }
        ASSERT_GT(sc, 0.1) << "the species lies inside";
        EXPECT_NEAR(ff0w, sfc / sc, 1e-5);
        EXPECT_GT(ff0w, 1.5) << "the f/f0 of the species, not of the grid's lower end";
    }
}

// The box of a rectangle over the c(s,ff0) display reports what lies inside it. The distribution: amplitude 1
// at (3 S, f/f0 2.0), 3 at (4 S, 2.5) and 4 at (3.5 S, 1.0), in the s band of the first two but below the
// rectangle's f/f0. Inside: signal 1 + 3 of 8 (50 %), sw = (3 + 3 * 4) / 4 = 3.75 S, ff0w = (2 + 3 * 2.5) / 4
// = 2.375, ds = sqrt((0.75^2 + 3 * 0.25^2) / 4), Mz = sum c M^2 / sum c M of the two points; the same numbers
// from a rectangle around the two points in the M-f/f0 projection. Full scale after the box, and after a
// right double click, shows the display's own x quantity.
TEST_F(ContinuousSettingsTest, SizeShapeRectangleBoxReportsWhatLiesInside) {
    pWindow->Find(CM_CS_FF0);
    TScript::AnswerDialog(596, {{405, "15"}, {406, "1"}, {407, "8"}, {412, "1"}, {414, "3"}, {428, "5"}},
                          kIdOk);
    pWindow->Find(CM_PARAMETERS);
    Run();
    ASSERT_EQ(nSizeShapePoints, 75);
    ASSERT_NE(pdSolution, nullptr);
    // s 1, 1.5 .. 8 (15 points) in each f/f0 level 1.0, 1.5 .. 3.0
    auto point = [](float s, float ff0) {
        return int(std::lround((ff0 - 1) / 0.5)) * 15 + int(std::lround((s - 1) / 0.5)) + 1;
    };
    const int a = point(3, 2.0f), b = point(4, 2.5f), outside = point(3.5f, 1.0f);
    ASSERT_FLOAT_EQ(pfSizeShapeS[a], 3.0f);
    ASSERT_FLOAT_EQ(pfSizeShapeFf0[b], 2.5f);
    for (int i = 1; i <= nSizeShapePoints; ++i)
        pdSolution[i] = 0;
    pdSolution[a] = 1, pdSolution[b] = 3, pdSolution[outside] = 4;
    StoreDistributionResult(pWindow.get());
    const double Ma = pfSizeShapeM[a], Mb = pfSizeShapeM[b];
    const double Mz = (Ma * Ma + 3 * Mb * Mb) / (Ma + 3 * Mb);
    const double Rs = (pfSizeShapeRh[a] + 3.0 * pfSizeShapeRh[b]) / 4;
    const double ds = std::sqrt((0.75 * 0.75 + 3 * 0.25 * 0.25) / 4);
    struct Case {
        const char* name;
        int nRadio;                       // the dialog's plot choice
        float fXFrom, fXTo, fYFrom, fYTo; // the rectangle, in the display's units
        const float* pfShownX;            // the x quantity of the display
    };
    const Case cases[] = {
        {"s-f/f0 map", 445, 2.75f, 4.25f, 1.75f, 2.75f, pfSizeShapeS},
        {"M-f/f0 projection", 430, float(0.8 * Ma), float(1.2 * Mb), 1.75f, 2.75f, pfSizeShapeM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowSizeShapeDisplay(c.nRadio));
        const TPoint inside = PlotPoint(0.5f * (c.fXFrom + c.fXTo), c.fYFrom);
        const std::string text = IntegrateRectangle(PlotPoint(c.fXFrom, c.fYFrom), PlotPoint(c.fXTo, c.fYTo));
        EXPECT_NE(text.find("Loading Concentration [Signal] = 4.000000 (50.000%of total)"), std::string::npos)
            << text;
        EXPECT_NEAR(NumberAfter(text, "Average sw = "), 3.75, 1e-5) << text;
        EXPECT_NEAR(NumberAfter(text, "Average ff0w = "), 2.375, 1e-5);
        EXPECT_NEAR(NumberAfter(text, "estimated M from (sw,ff0w): = "), CalculateMff02(3.75f, 2.375f), 0.5);
        EXPECT_NEAR(NumberAfter(text, "Z (Signal) Average M = "), Mz, 1e-5 * Mz);
        EXPECT_NEAR(NumberAfter(text, "Average Rs = "), Rs, 1e-4 * Rs);
        EXPECT_NEAR(NumberAfter(text, "moment)] ds = "), ds, 1e-3);
        const auto rows = ClipboardRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], (std::vector<double>{4, 3.75})) << "c and sw";
        // Full scale after the box: the x quantity of the display over all its points
        const auto [lo, hi] = std::minmax_element(c.pfShownX + 1, c.pfShownX + nSizeShapePoints + 1);
        ASSERT_NE(pDistributionPlot, nullptr);
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, *lo);
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, *hi);
        pDistributionPlot->SetRange(c.fXFrom, c.fXTo, 0, pDistributionPlot->fYMax);
        pWindow->EvRButtonDblClk(kModRButton, inside);
        ASSERT_NE(pDistributionPlot, nullptr);
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMin, *lo) << "after a right double click";
        EXPECT_FLOAT_EQ(pDistributionPlot->fXMax, *hi);
    }
}

// The van Holde-Weischet distribution G(s) is drawn as filled circles of half-size 4 on its points.
TEST_F(ContinuousSettingsTest, VanHoldeWeischetDrawsItsFractionsAsCircles) {
    // The scans from 3600 s: the earlier boundaries still touch the meniscus.
    const std::vector<std::string> names =
        WriteSyntheticScans(folder + "later/", SyntheticScanSet{20, 241, 0.005, kS, D, 0.002, 17});
    LoadScanFiles(folder + "later/", std::vector<std::string>(names.begin() + 5, names.end()));
    Writable(fMeniscus) = 6.0f;
    Writable(fBottom) = 7.2f;
    TScript::AnswerBox("Van Holde Weischet Analysis", "for sedimentation?", kIdYes);
    TScript::AnswerInput("10");
    TScript::AnswerBox("", "show plot with extrapolation", kIdNo);
    pWindow->Find(CM_VAN_HOLDE_WEISCHET);
    Run();
    ASSERT_EQ(nDistributionPoints, 10);
    ASSERT_NE(pDistributionPlot, nullptr);
    CWINPlot& plot = *pDistributionPlot;
    ASSERT_NE(plot.hMetaFile, nullptr);
    std::vector<TRect> circles;
    for (const TDrawOp& op : plot.hMetaFile->Ops())
        if (op.kind == TDrawOpKind::Ellipse) circles.push_back(op.rect);
    ASSERT_EQ(circles.size(), 10u);
    for (int j = 1; j <= 10; ++j) {
        const TRect& r = circles[std::size_t(j - 1)];
        EXPECT_EQ(r.right - r.left, 8) << j;
        EXPECT_EQ(r.bottom - r.top, 8) << j;
        const double x = pDistribution[0][j] * plot.fXScale + plot.fXOffset;
        const double y = pDistribution[1][j] * plot.fYScale + plot.fYOffset;
        EXPECT_NEAR((r.left + r.right) / 2.0, x, 1.0) << j;
        EXPECT_NEAR((r.top + r.bottom) / 2.0, y, 1.0) << j;
    }
}

// After "transform c(s) to c(M)" Copy Distribution pairs c(M) with the molar masses of the grid, so the table
// integrates over its own abscissa to the signal of the c(s) (up to the differences of the grid).
TEST_F(ContinuousSettingsTest, CopyDistributionAfterTheMolarMassTransformTakesTheMolarMassGrid) {
    pWindow->Find(CM_CONTINUOUS_CS);
    TScript::AnswerDialog(320, {{405, "40"}, {406, "1"}, {407, "10"}, {419, "1.8"}}, kIdOk);
    pWindow->Find(CM_PARAMETERS);
    Run();
    auto integral = [](const std::vector<std::vector<double>>& rows) {
        double sum = 0;
        for (std::size_t k = 1; k < rows.size(); ++k)
            sum += (rows[k][0] - rows[k - 1][0]) * (rows[k][1] + rows[k - 1][1]) / 2;
        return std::fabs(sum);
    };
    pWindow->Find(CM_COPY_DISTRIBUTION);
    const auto cs = ClipboardRows();
    ASSERT_EQ(cs.size(), 40u);
    EXPECT_NEAR(cs[0][0], 1.0, 1e-4);
    float signal = 0, sw = 0, total = 0;
    IntegrateDistribution(1, 10, &signal, &sw, &total, nullptr, nullptr, nullptr);
    EXPECT_NEAR(integral(cs), total, 1e-3 * total) << "c(s) over s";

    pWindow->Find(CM_TRANSFORM_CS_TO_CM);
    pWindow->Find(CM_COPY_DISTRIBUTION);
    const auto cm = ClipboardRows();
    ASSERT_EQ(cm.size(), 40u);
    for (int j = 1; j <= 40; ++j) {
        EXPECT_NEAR(cm[std::size_t(j - 1)][0], pfMolarMassGrid[j], 1e-5 * pfMolarMassGrid[j]) << j;
        EXPECT_NEAR(cm[std::size_t(j - 1)][1], pDistribution[1][j],
                    1e-5 * std::fabs(pDistribution[1][j]) + 1e-12)
            << j;
    }
    EXPECT_NEAR(integral(cm), total, 0.02 * total) << "c(M) over M: the signal of c(s)";
}

} // namespace

// ---------------------------------------------------------------- the c(s,ff0) serial fit
// (the last test of this program: a series leaves settings behind)

namespace {

// One species of 4 S at f/f0 2.5 (vbar 0.73, water at 20 C), loading 1.0, 10 scans every 600 s at 50 000 rpm,
// radii 6.0 .. 7.2 cm every 0.01 cm, noise of rms 0.002; c(s,ff0) over s 1 .. 8 S (15 points) and f/f0 1.0,
// 1.5 .. 3.0.
class SerialSizeShapeTest : public TSyntheticFitTest {
  protected:
    void SetUp() override {
        TSyntheticFitTest::SetUp();
        if (IsSkipped()) return;
        saved = {fVbar, fBufferDensity, fBufferViscosity, fTemperatureK, fRadialResolution};
        Writable(fVbar) = 0.73f;
        Writable(fBufferDensity) = 1.0f;
        Writable(fBufferViscosity) = 1.0f;
        fTemperatureK = 293.15f;
        fRadialResolution = 0.01f;
        const float M = float(CalculateMff02(4.0f, 2.5f));
        LoadSyntheticScans("tolvex_serial_sizeshape",
                           SyntheticScanSet{10, 121, 0.01, 4.0, DFromMS(M, 4.0f, 20), 0.002, 23});
        pWindow->Find(CM_CS_FF0);
        TScript::AnswerDialog(596, {{405, "15"}, {406, "1"}, {407, "8"}, {412, "1"}, {414, "3"}, {428, "5"}},
                              kIdOk);
        pWindow->Find(CM_PARAMETERS);
        ASSERT_EQ(bModelCofSff0, 1) << TScript::TranscriptText();
        TScript::ClearTranscript();
    }
    void TearDown() override {
        ReleaseDistributionWork();
        bFirstRangeIsM = bSecondRangeIsM = bSecondRangeIsRh = bSecondRangeIsD = 0;
        if (!saved.empty())
            std::tie(Writable(fVbar), Writable(fBufferDensity), Writable(fBufferViscosity), fTemperatureK, fRadialResolution) =
                std::tie(saved[0], saved[1], saved[2], saved[3], saved[4]);
        TSyntheticFitTest::TearDown();
    }
    std::vector<float> saved; // the solvent, temperature and radial resolution before the test
};

// The series by cell integrates each range over the rectangle of the s and f/f0 limits typed for it: the band
// f/f0 2.2 .. 2.7 holds only the grid's level 2.5, so its fw is 2.5 whatever the amplitudes, and its c and Mw
// are those of that level's points; the range over the whole grid holds the whole signal.
TEST_F(SerialSizeShapeTest, SeriesIntegratesTheTypedFf0Band) {
    TScript::AnswerBox("SERIALIZE FIT", "Need to switch off time stamp check", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "incremental cell number?", kIdYes);
    TScript::AnswerBox("SERIALIZE FIT", "incremental highest subdirectory?", kIdNo);
    TScript::AnswerInput("1");
    TScript::AnswerInput("1");
    TScript::AnswerBox("SERIALIZE FIT", "fit each set?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "restore previous params if available?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "with automatic integration?", kIdYes);
    for (const char* limit : {"2", "8", "2.2", "2.7"})
        TScript::AnswerInput(limit);
    TScript::AnswerBox("SERIALIZE FIT", "another integration range?", kIdYes);
    for (const char* limit : {"1", "8", "1", "3"})
        TScript::AnswerInput(limit);
    TScript::AnswerBox("SERIALIZE FIT", "another integration range?", kIdNo);
    TScript::AnswerBox("SERIALIZE FIT", "with Monte-Carlo error analysis?", kIdNo);
    pWindow->Find(CM_SERIALIZE_FIT_BY_CELL);
    EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nSizeShapePoints, 75);

    std::ifstream in(folder + "integrals.RA1");
    std::string header;
    ASSERT_TRUE(std::getline(in, header)) << "no integrals file";
    EXPECT_EQ(header,
              "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second "
              "central moment R");
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 2u);
    // The sums over the grid points of the last Run inside each rectangle.
    auto sums = [](float sLo, float sHi, float fLo, float fHi) {
        double c = 0, sc = 0, mc = 0;
        for (int i = 1; i <= nSizeShapePoints; ++i)
            if (pfSizeShapeS[i] >= sLo && pfSizeShapeS[i] <= sHi && pfSizeShapeFf0[i] >= fLo &&
                pfSizeShapeFf0[i] <= fHi) {
                c += pfSizeShapeC[i];
                sc += double(pfSizeShapeC[i]) * pfSizeShapeS[i];
                mc += double(pfSizeShapeC[i]) * pfSizeShapeM[i];
            }
        return std::vector<double>{c, sc / c, mc / c};
    };
    const std::vector<double> band = sums(2, 8, 2.2f, 2.7f), all = sums(1, 8, 1, 3);
    ASSERT_EQ(rows[0].size(), 13u);
    EXPECT_EQ(std::vector<double>(rows[0].begin(), rows[0].begin() + 4),
              (std::vector<double>{2, 8, 2.2, 2.7}));
    EXPECT_GT(band[0], 0.25 * all[0]) << "the band holds much of the species";
    EXPECT_NEAR(rows[0][4], band[0], 1e-5 * band[0]) << "c";
    EXPECT_NEAR(rows[0][5], band[1], 1e-5 * band[1]) << "sw";
    EXPECT_NEAR(rows[0][6], 2.5, 1e-6) << "fw of the band";
    EXPECT_NEAR(rows[0][7], all[0], 1e-5 * all[0]) << "ctot";
    EXPECT_NEAR(rows[0][8], band[2], 1e-5 * band[2]) << "Mw";
    ASSERT_EQ(rows[1].size(), 13u);
    EXPECT_NEAR(rows[1][4], all[0], 1e-5 * all[0]) << "the whole grid holds the whole signal";
    EXPECT_NEAR(rows[1][7], all[0], 1e-5 * all[0]);
    EXPECT_NEAR(rows[1][8], all[2], 1e-5 * all[2]);
}

} // namespace
