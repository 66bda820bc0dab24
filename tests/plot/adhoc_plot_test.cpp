// CAdHocPlot (series taken over from 1-based arrays) and the plot fonts.

#include <gtest/gtest.h>

#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "plot/adhoc_plot.h"
#include "plot/plot_fonts.h"
#include "plot/winplot.h"

namespace {

float* Filled(int n, float start) {
    float* v = vector(1, n);
    for (int i = 1; i <= n; ++i)
        v[i] = start + float(i);
    return v;
}

} // namespace

// The leak checker of the sanitizer build proves that the destructor frees what it took over, and a
// double free would show if it freed what it did not.
TEST(AdHocPlot, SeriesBecomeCurvesAndAreFreedWithThePlot) {
    CAdHocPlot* p = new CAdHocPlot;
    p->pPlot->SetRect(50, 75, 950, 975);
    EXPECT_EQ(p->AddSeries(3, Filled(3, 0), Filled(3, 10)), 0);
    EXPECT_EQ(p->AddSeries(5, Filled(5, 0), Filled(5, 20)), 1);
    ASSERT_EQ(p->pPlot->nCurves, 2);
    EXPECT_EQ(p->pPlot->GetCurveStyle(0), -1);
    EXPECT_EQ(p->pPlot->GetCurveStyle(1), -1);
    EXPECT_EQ(p->pPlot->GetCurveColor(0), p->pPlot->GetPaletteColor(1));
    EXPECT_EQ(p->pPlot->GetCurveColor(1), p->pPlot->GetPaletteColor(1));
    EXPECT_EQ(p->pnSeriesPoints[2], 5);
    EXPECT_EQ(p->ppSeriesYVectors[2]->Element(4), 25.0f);
    // The plot autoscaled to both series: x 1..5, y 11..25.
    EXPECT_NEAR(p->pPlot->fXMax, 5.2f, 1e-5);
    EXPECT_NEAR(p->pPlot->fYMax, 25.7f, 1e-5);
    EXPECT_TRUE(p->pPlot->Render());
    delete p;
}

TEST(AdHocPlot, ArraysLentWithoutTakeOverStayTheCallers) {
    float* x = Filled(4, 0);
    float* y = Filled(4, 0);
    {
        CAdHocPlot p;
        EXPECT_EQ(p.AddSeries(4, x, y, false), 0);
    }
    EXPECT_EQ(x[4], 4.0f);
    free_vector(x, 1, 4);
    free_vector(y, 1, 4);
}

TEST(AdHocPlot, FullSlotsRefuseAndEmptySeriesKeepTheirSlot) {
    CAdHocPlot p;
    EXPECT_EQ(p.AddSeries(0, nullptr, nullptr), 0); // occupies slot 1
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(p.AddSeries(2, Filled(2, 0), Filled(2, 0)), i);
    float* x = Filled(2, 0);
    float* y = Filled(2, 0);
    EXPECT_EQ(p.AddSeries(2, x, y), -1);
    EXPECT_EQ(p.AddSeries(-1, x, y), -1);
    EXPECT_EQ(p.pPlot->nCurves, 100);
    free_vector(x, 1, 2); // refused: still the caller's
    free_vector(y, 1, 2);
}

TEST(PlotFonts, HeightsEscapementAndFamily) {
    CreatePlotFonts();
    struct Case {
        const TFont& font;
        int height, escapement;
    } cases[] = {{hTickFont, 16, 0}, {hLabelFont, 18, 0}, {hVerticalFont, 18, 900}, {hTitleFont, 30, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.font.nHeight, c.height);
        EXPECT_EQ(c.font.nEscapement, c.escapement);
        EXPECT_EQ(c.font.nWeight, 400);
        EXPECT_EQ(c.font.family, TFontFamily::Roman);
        EXPECT_TRUE(c.font.sFace.empty());
    }
    EXPECT_EQ(nTickFontHeight, hTickFont.nHeight);
    EXPECT_EQ(nTitleFontHeight, hTitleFont.nHeight);
}
