// CWINPlot placement, automatic and fixed ranges, the transform and the tick positions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

// Expected ranges below follow from the margins by hand: 5 % of the span on x at both ends; on y the
// upper end gets 5 % of the span, the lower end (when positive and not from zero) 5 % of the span
// already widened at the top, and equal ends are first widened by 1 on each side.
struct RangeCase {
    const char* name;
    std::vector<float> x, y;
    bool bYFromZero;
    float xmin, xmax, ymin, ymax;
};

void ExpectTransformMapsRangeOntoFrame(const CWINPlot& p) {
    EXPECT_NEAR(p.fXMin * p.fXScale + p.fXOffset, float(p.nLeft), 1e-3);
    EXPECT_NEAR(p.fXMax * p.fXScale + p.fXOffset, float(p.nRight), 1e-3);
    EXPECT_NEAR(p.fYMin * p.fYScale + p.fYOffset, float(p.nBottom), 1e-3);
    EXPECT_NEAR(p.fYMax * p.fYScale + p.fYOffset, float(p.nTop), 1e-3);
}

std::vector<float> Values(std::unique_ptr<CVector> v) {
    return std::vector<float>(v->pfData, v->pfData + v->nCount);
}

} // namespace

TEST(PlotScaling, AutomaticRanges) {
    const RangeCase cases[] = {
        {"x 0..10, y 2..4", {0, 5, 10}, {2, 3, 4}, false, -0.5f, 10.5f, 1.895f, 4.1f},
        {"the same from zero", {0, 5, 10}, {2, 3, 4}, true, -0.5f, 10.5f, 0.0f, 4.2f},
        {"all y = -3", {0, 1, 2}, {-3, -3, -3}, false, -0.1f, 2.1f, -4.0f, -1.9f},
        {"a single point", {5}, {5}, false, 3.9f, 6.1f, 3.895f, 6.1f},
        {"y 10..11", {0, 1}, {10, 11}, false, -0.05f, 1.05f, 9.9475f, 11.05f},
        {"y 0.01..10: no margin below zero", {0, 1}, {0.01f, 10}, false, -0.05f, 1.05f, 0.0f, 10.4995f},
        {"negative minimum keeps its value", {0, 1}, {-2, 8}, false, -0.05f, 1.05f, -2.0f, 8.5f},
    };
    for (const RangeCase& c : cases) {
        CWINPlot plot;
        plot.SetRect(100, 101, 900, 951);
        if (c.bYFromZero) plot.ToggleYFromZero();
        auto curve = MakeCurve(c.x, c.y);
        plot.AddCurve(curve->get());
        EXPECT_NEAR(plot.fXMin, c.xmin, 1e-5) << c.name;
        EXPECT_NEAR(plot.fXMax, c.xmax, 1e-5) << c.name;
        EXPECT_NEAR(plot.fYMin, c.ymin, 1e-5) << c.name;
        EXPECT_NEAR(plot.fYMax, c.ymax, 1e-5) << c.name;
        ExpectTransformMapsRangeOntoFrame(plot);
    }
}

TEST(PlotScaling, RangesCoverAllCurvesAndTheirIndexWindows) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto a = MakeCurve({0, 1, 2, 3}, {1, 100, 2, 3});
    auto b = MakeCurve({-10, 5}, {-1, 1});
    plot.AddCurve(a->get());
    plot.AddCurve(b->get());
    EXPECT_NEAR(plot.fXMin, -10 - 0.75f, 1e-5);
    EXPECT_NEAR(plot.fXMax, 5 + 0.75f, 1e-5);
    EXPECT_NEAR(plot.fYMax, 100 + 5.05f, 1e-4);

    // Only points 2..3 of the first curve count after a range is set.
    plot.SetCurveRange(0, 2, 3);
    plot.Autoscale();
    EXPECT_NEAR(plot.fYMax, 3 + 0.2f, 1e-5);
    EXPECT_NEAR(plot.fYMin, -1.0f, 1e-5);
}

TEST(PlotScaling, ColourCodedCurveOnSecondScaleDoesNotSetTheYRange) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto a = MakeCurve({0, 1}, {0, 1});
    auto b = MakeCurve({0, 1}, {0, 1000});
    plot.AddCurve(a->get());
    plot.AddCurve(b->get());
    float values[2] = {1, 2};
    plot.SetColorValues(1, values, 0, 1);
    plot.SetSecondaryYRange(0, 1000);
    plot.Autoscale();
    EXPECT_NEAR(plot.fYMax, 1.05f, 1e-5);
    EXPECT_FLOAT_EQ(plot.SecondaryYFromPixel(plot.nBottom), 0.0f);
    EXPECT_FLOAT_EQ(plot.SecondaryYFromPixel(plot.nTop), 1000.0f);
    EXPECT_FLOAT_EQ(plot.SecondaryYFromPixel((plot.nTop + plot.nBottom) / 2), 500.0f);
    plot.SetSecondaryYRange(1, 1);
    EXPECT_EQ(plot.SecondaryYFromPixel(plot.nTop), 0.0f);
}

TEST(PlotScaling, ValuesThatAreNotFiniteAreLeftOutOfTheRanges) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    const float inf = std::numeric_limits<float>::infinity();
    // The view would zero a NaN; an owning vector keeps it, as a curve read from a file may.
    auto c = MakeCurve({0, 5, 10, inf}, {2, inf, 4, 3});
    plot.AddCurve(c->get());
    c->x[2] = std::numeric_limits<float>::quiet_NaN();
    plot.Autoscale();
    EXPECT_NEAR(plot.fXMin, -0.25f, 1e-5);
    EXPECT_NEAR(plot.fXMax, 5.25f, 1e-5);
    EXPECT_NEAR(plot.fYMax, 4.1f, 1e-5);
    EXPECT_TRUE(std::isfinite(plot.fXScale) && std::isfinite(plot.fYScale));
}

TEST(PlotScaling, SetRectPlacesFrameAndOuterArea) {
    CWINPlot plot;
    plot.SetRect(100, 101, 900, 951);
    EXPECT_EQ(plot.nTop, 100);
    EXPECT_EQ(plot.nBottom, 900);
    EXPECT_EQ(plot.nLeft, 141);
    EXPECT_EQ(plot.nRight, 1331);
    EXPECT_EQ(plot.nOuterLeft, 133);
    EXPECT_EQ(plot.nOuterBottom, 928);
    EXPECT_EQ(plot.nOuterRight, 1339);
    EXPECT_EQ(plot.nOuterTop, 92);
    plot.bNoYAxis = 1;
    plot.SetRect(100, 101, 900, 951);
    EXPECT_EQ(plot.nOuterLeft, 136);
    EXPECT_EQ(plot.nOuterRight, 1336);
    // The data panel's default rectangle.
    plot.SetRect(50, 75, 950, 975);
    EXPECT_EQ(plot.nLeft, 105);
    EXPECT_EQ(plot.nRight, 1365);
}

TEST(PlotScaling, SetRangeFixesBothAxesAndIgnoresDegenerateRanges) {
    CWINPlot empty;
    empty.SetRange(0, 10, 0, 5);
    EXPECT_EQ(empty.bFixedXRange, 0);
    EXPECT_EQ(empty.bFixedYRange, 0);
    EXPECT_EQ(empty.fXMin, -1.0f);
    EXPECT_EQ(empty.fYMax, 1.0f);

    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({0, 1, 2}, {3, 4, 5});
    plot.AddCurve(c->get());
    const float xmin = plot.fXMin, ymax = plot.fYMax, scale = plot.fXScale;
    plot.SetRange(0, 10, 5, 5);
    plot.SetRange(3, 3 + 1e-11f, 0, 1);
    plot.SetRange(0, 1, std::nanf(""), 1);
    EXPECT_EQ(plot.bFixedXRange, 0);
    EXPECT_EQ(plot.fXMin, xmin);
    EXPECT_EQ(plot.fYMax, ymax);
    EXPECT_EQ(plot.fXScale, scale);

    plot.SetRange(0, 10, 0, 1e12f);
    EXPECT_EQ(plot.bFixedXRange, 1);
    EXPECT_EQ(plot.bFixedYRange, 1);
    EXPECT_EQ(plot.fYMax, 1.0f);
    ExpectTransformMapsRangeOntoFrame(plot);

    // A new rectangle maps the fixed ranges onto the new frame.
    plot.SetRect(50, 75, 950, 975);
    EXPECT_EQ(plot.fXMax, 10.0f);
    ExpectTransformMapsRangeOntoFrame(plot);

    // Fixed ranges survive new curves; ResetRange follows the data again.
    auto d = MakeCurve({0, 100}, {0, 100});
    plot.AddCurve(d->get());
    EXPECT_EQ(plot.fXMax, 10.0f);
    plot.ResetRange();
    EXPECT_EQ(plot.bFixedXRange, 0);
    EXPECT_NEAR(plot.fXMax, 105.0f, 1e-4);
}

TEST(PlotScaling, ScaleChangedReportsAChangedTransform) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({0, 1}, {0, 1});
    plot.AddCurve(c->get());
    EXPECT_EQ(plot.bScaleChanged, 0); // the first transform replaces zeros
    ASSERT_NE(plot.hMetaFile, nullptr) << "the first curve renders at once";
    plot.Autoscale();
    EXPECT_EQ(plot.bScaleChanged, 0);
    plot.SetRange(0, 2, 0, 1);
    EXPECT_EQ(plot.bScaleChanged, 1);
}

TEST(PlotScaling, SetXRangeAndSetXRangeAutoY) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({0, 1, 2, 3, 4, 5}, {10, 20, 5, 40, 50, 0});
    plot.AddCurve(c->get());
    plot.SetRange(0, 5, 0, 100);

    plot.SetXRange(1, 3);
    EXPECT_EQ(plot.bFixedXRange, 1);
    EXPECT_EQ(plot.bFixedYRange, 1);
    EXPECT_EQ(plot.fYMax, 100.0f);
    ExpectTransformMapsRangeOntoFrame(plot);
    plot.SetXRange(2, 2); // would divide by zero: ignored
    EXPECT_EQ(plot.fXMin, 1.0f);
    EXPECT_TRUE(std::isfinite(plot.fXScale));

    // The extremes of the points inside [1, 3] touch the frame: no margins.
    plot.SetXRangeAutoY(1, 3);
    EXPECT_EQ(plot.bFixedXRange, 1);
    EXPECT_EQ(plot.bFixedYRange, 0);
    EXPECT_EQ(plot.fYMin, 5.0f);
    EXPECT_EQ(plot.fYMax, 40.0f);
    ExpectTransformMapsRangeOntoFrame(plot);

    plot.ToggleYFromZero();
    plot.SetXRangeAutoY(1, 3);
    EXPECT_EQ(plot.fYMin, 0.0f);
    plot.ToggleYFromZero();

    plot.SetXRangeAutoY(3.5f, 3.7f); // no point inside: 0 widened to -1..1
    EXPECT_EQ(plot.fYMin, -1.0f);
    EXPECT_EQ(plot.fYMax, 1.0f);
}

TEST(PlotScaling, PlainTicks) {
    struct Case {
        float lo, hi;
        std::vector<float> major, minor;
    } cases[] = {
        {0, 10, {0, 5, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {2.3f, 17.8f, {5, 10, 15}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {0, 7, {0, 1, 2, 3, 4, 5, 6, 7}, {}},
        {-1.5f,
         1.5f,
         {-1, 0, 1},
         {-1.4f, -1.2f, -1, -0.8f, -0.6f, -0.4f, -0.2f, 0, 0.2f, 0.4f, 0.6f, 0.8f, 1, 1.2f, 1.4f}},
    };
    ASSERT_EQ(bDecadeTickMode, 0);
    for (const Case& c : cases) {
        const std::vector<float> major = Values(CWINPlot::ComputeTicks(true, c.lo, c.hi));
        ASSERT_EQ(major.size(), c.major.size()) << c.lo << ".." << c.hi;
        for (size_t k = 0; k < major.size(); ++k)
            EXPECT_NEAR(major[k], c.major[k], 1e-5) << c.lo << ".." << c.hi << " major " << k;
        const std::vector<float> minor = Values(CWINPlot::ComputeTicks(false, c.lo, c.hi));
        if (c.minor.empty()) {
            // 0..7: minors every 0.2
            EXPECT_EQ(minor.size(), 36u);
            EXPECT_NEAR(minor.back(), 7.0f, 1e-4);
            continue;
        }
        ASSERT_EQ(minor.size(), c.minor.size()) << c.lo << ".." << c.hi;
        for (size_t k = 0; k < minor.size(); ++k)
            EXPECT_NEAR(minor[k], c.minor[k], 1e-5) << c.lo << ".." << c.hi << " minor " << k;
    }
}

TEST(PlotScaling, UnusableTickRangesGiveNoTicks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][2] = {{3, 3}, {0, 2e30f}, {-2e30f, 0}, {nan, 1}, {0, nan}, {5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(CWINPlot::ComputeTicks(true, c[0], c[1])->nCount, 0u) << c[0] << ".." << c[1];
        EXPECT_EQ(CWINPlot::ComputeTicks(false, c[0], c[1])->nCount, 0u) << c[0] << ".." << c[1];
    }
    // A range of 1e-30 gives ticks every 1e-31 at most: never more than 10000.
    EXPECT_LE(CWINPlot::ComputeTicks(false, 0, 1e-30f)->nCount, 10000u);
}

TEST(PlotScaling, DecadeTicks) {
    bDecadeTickMode = 1;
    const std::vector<float> major = Values(CWINPlot::ComputeTicks(true, -1.2f, 2.3f));
    const std::vector<float> minor = Values(CWINPlot::ComputeTicks(false, -1.2f, 2.3f));
    bDecadeTickMode = 0;
    EXPECT_EQ(major, (std::vector<float>{-1, 0, 1, 2}));

    // Below the first decade: log10(9), log10(8), log10(7) of the decade 0.01..0.1 (-2 + log10 d);
    // then log10(2..9) after -1, 0 and 1; none after 2, whose next minor 2.301 lies above 2.3.
    std::vector<double> want = {-2 + std::log10(9.0), -2 + std::log10(8.0), -2 + std::log10(7.0)};
    for (int m = -1; m <= 1; ++m)
        for (int d = 2; d <= 9; ++d)
            want.push_back(m + std::log10(double(d)));
    ASSERT_EQ(minor.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_NEAR(minor[k], want[k], 1e-5) << "minor " << k;
    EXPECT_NEAR(minor[0], -1.0458f, 1e-4);
    EXPECT_NEAR(minor[2], -1.1549f, 1e-4);

    // Decade majors never halve the step: 0..1.5 keeps 0 and 1 only.
    bDecadeTickMode = 1;
    EXPECT_EQ(Values(CWINPlot::ComputeTicks(true, 0, 1.5f)), (std::vector<float>{0, 1}));
    bDecadeTickMode = 0;
}

// Adding curves one by one reads only the new curve; the ranges equal those of reading every curve again,
// also with index windows, values that are not finite, a curve on the second y scale, a fixed x range, and
// after the curve list was changed behind the plot's back.
TEST(PlotScaling, AddingCurvesGivesTheRangesOfReadingThemAll) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::unique_ptr<TestCurve>> curves;
    curves.push_back(MakeCurve({1, 2, 3}, {5, 6, 7}));
    curves.push_back(MakeCurve({-4, 0, nan}, {2, nan, 40}));
    curves.push_back(MakeCurve({0, 9, 10, 11}, {-3, 1, 2, 90}));
    curves.push_back(MakeCurve({2, 3}, {500, 600}));
    curves.push_back(MakeCurve({7}, {7}));
    float colours[2] = {1, 2};
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        CWINPlot plot;
        plot.SetRect(100, 100, 900, 900);
        if (variant == 1) plot.ToggleYFromZero();
        for (size_t c = 0; c < curves.size(); ++c) {
            plot.AddCurve(curves[c]->get());
            const float x0 = plot.fXMin, x1 = plot.fXMax, y0 = plot.fYMin, y1 = plot.fYMax;
            const float sx = plot.fXScale, ox = plot.fXOffset, sy = plot.fYScale, oy = plot.fYOffset;
            plot.Autoscale();
            EXPECT_EQ(x0, plot.fXMin) << "after curve " << c;
            EXPECT_EQ(x1, plot.fXMax) << "after curve " << c;
            EXPECT_EQ(y0, plot.fYMin) << "after curve " << c;
            EXPECT_EQ(y1, plot.fYMax) << "after curve " << c;
            EXPECT_EQ(sx, plot.fXScale);
            EXPECT_EQ(ox, plot.fXOffset);
            EXPECT_EQ(sy, plot.fYScale);
            EXPECT_EQ(oy, plot.fYOffset);
            // Changes the next AddCurve must notice.
            if (c == 2) plot.SetCurveRange(2, 0, 2); // the last point (y = 90) leaves the window
            if (variant == 2 && c == 0) plot.SetXRange(-1, 20);
            if (variant == 3 && c == 3) {
                plot.SetColorValues(3, colours, 0, 1); // this curve goes on the second y scale
                plot.SetSecondaryYRange(0, 1000);
            }
        }
        if (variant == 3) {
            EXPECT_LT(plot.fYMax, 100.f) << "the curve on the second scale stays out";
        }
    }

    // A curve replaced in the list directly: the next AddCurve reads all curves again.
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    plot.AddCurve(curves[0]->get());
    plot.AddCurve(curves[4]->get());
    plot.vCurves[0].pCurve = curves[3]->get();
    plot.AddCurve(curves[4]->get());
    EXPECT_NEAR(plot.fYMax, 600 + 0.05f * 593, 1e-2);
}
