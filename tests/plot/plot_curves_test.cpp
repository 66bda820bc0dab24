// CWINPlot curve drawing: styles, visibility, the off-scale report, colour coding, legends, and the
// colour map and dashed line helpers.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

// A plot whose transform is logical x = x, logical y = 1000 - y (frame 0..1400 x 0..1000).
struct UnitPlot {
    CWINPlot plot;
    std::vector<std::unique_ptr<TestCurve>> curves;
    UnitPlot() { plot.SetRect(0, 0, 1000, 1000); }
    int Add(std::vector<float> x, std::vector<float> y, int style) {
        curves.push_back(MakeCurve(std::move(x), std::move(y)));
        plot.AddCurve(curves.back()->get());
        const int c = plot.nCurves - 1;
        plot.SetCurveStyle(c, style);
        plot.SetRange(0, 1400, 0, 1000);
        return c;
    }
    TPicture Draw(int c) {
        TPictureDC dc;
        plot.DrawCurves(dc, c);
        return dc.Close();
    }
};

std::vector<TRect> Rects(const TPicture& pic, TDrawOpKind kind) {
    std::vector<TRect> out;
    for (const TDrawOp& op : OpsOf(pic, kind))
        out.push_back(op.rect);
    return out;
}

// The dots of the picture: one-unit diagonal lines.
std::vector<TPoint> Dots(const TPicture& pic) {
    std::vector<TPoint> out;
    for (const Segment& s : Segments(pic))
        if (s.x1 == s.x0 + 1 && s.y1 == s.y0 + 1) out.push_back(TPoint{s.x0, s.y0});
    return out;
}

} // namespace

TEST(PlotCurves, ColorMap) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels from the five linear pieces, each floor(255 x channel).
    struct Case {
        float v;
        int r, g, b;
    } cases[] = {
        {0.0f, 255, 255, 255},  {0.1f, 127, 127, 255},   {0.2f, 0, 0, 255},    {0.3f, 0, 127, 255},
        {0.4f, 0, 255, 255},    {0.525f, 127, 255, 127}, {0.65f, 255, 255, 0}, {0.775f, 255, 127, 0},
        {0.9f, 255, 0, 0},      {0.95f, 223, 0, 0},      {1.0f, 191, 0, 0},    {7.0f, 191, 0, 0},
        {-1.0f, 255, 255, 255}, {nan, 255, 255, 255},
    };
    for (const Case& c : cases) {
        const TColor col = ColorMap(c.v);
        EXPECT_EQ(ColorRed(col), c.r) << c.v;
        EXPECT_EQ(ColorGreen(col), c.g) << c.v;
        EXPECT_EQ(ColorBlue(col), c.b) << c.v;
    }
}

TEST(PlotCurves, LineBreaksAtHiddenPointsAndReportsThem) {
    UnitPlot u;
    const int c = u.Add({100, 200, 300, 400, 500}, {100, 200, -50, 300, 400}, -1);
    bPointOffScale = 0;
    const TPicture pic = u.Draw(c);
    const TColor red = u.plot.GetCurveColor(c);
    EXPECT_EQ(Segments(pic), (std::vector<Segment>{{100, 900, 200, 800, red}, {400, 700, 500, 600, red}}));
    EXPECT_EQ(bPointOffScale, 1);
}

TEST(PlotCurves, EdgesOfTheRangesAndTheOffScaleReport) {
    struct Case {
        const char* name;
        float x, y;
        bool bFixedX;
        bool bDrawn, bOffScale;
    } cases[] = {
        {"on the upper edge", 700, 1000, true, true, false},
        {"on the lower edge", 700, 0, true, true, false},
        {"slightly above", 700, 1000.1f, true, false, true},
        {"left of a fixed x range, far above", -5, 5000, true, false, false},
        {"left of an automatic x range, far above", -5, 5000, false, false, true},
        {"not a number", 700, std::numeric_limits<float>::quiet_NaN(), false, false, false},
        {"infinite", 700, std::numeric_limits<float>::infinity(), false, false, false},
    };
    for (const Case& k : cases) {
        UnitPlot u;
        const int c = u.Add({k.x}, {k.y}, 7);
        u.plot.bFixedXRange = k.bFixedX;
        u.curves[0]->y[0] = k.y; // the view turned a NaN into 0
        bPointOffScale = 0;
        const TPicture pic = u.Draw(c);
        EXPECT_EQ(Dots(pic).size(), k.bDrawn ? 1u : 0u) << k.name;
        EXPECT_EQ(bPointOffScale, k.bOffScale ? 1 : 0) << k.name;
    }
}

TEST(PlotCurves, IndexRange) {
    UnitPlot u;
    const int c = u.Add({100, 200, 300, 400, 500, 600, 700}, {100, 100, 100, 100, 100, 100, 100}, 7);
    u.plot.SetCurveLegend(c, "scan 1");
    u.plot.ShowLegend();
    u.plot.vCurves[c].bRangeSet = 1;
    u.plot.vCurves[c].nRangeFirst = 5;
    u.plot.vCurves[c].nRangeLast = 2;
    TPicture pic = u.Draw(c);
    EXPECT_TRUE(Dots(pic).empty());
    EXPECT_EQ(pic.Texts(), (std::vector<std::string>{"scan 1"}));

    u.plot.vCurves[c].nRangeFirst = 9; // beyond the end: from index 0
    u.plot.vCurves[c].nRangeLast = 3;
    pic = u.Draw(c);
    EXPECT_EQ(Dots(pic).size(), 4u);

    u.plot.SetCurveRange(c, 2, 4);
    EXPECT_EQ(Dots(u.Draw(c)), (std::vector<TPoint>{{300, 900}, {400, 900}, {500, 900}}));
}

TEST(PlotCurves, SymbolStyles) {
    UnitPlot u;
    const int c = u.Add({100}, {100}, 1);
    u.plot.nSymbolHalfSize = 4;
    u.plot.nRectHalfWidth = 7;

    EXPECT_EQ(Segments(u.Draw(c)),
              (std::vector<Segment>{{96, 904, 105, 897, 0x0000FF}, {96, 896, 105, 905, 0x0000FF}}));
    for (int style : {2, 6}) {
        u.plot.SetCurveStyle(c, style);
        EXPECT_EQ(Rects(u.Draw(c), TDrawOpKind::Ellipse), (std::vector<TRect>{{96, 896, 104, 904}})) << style;
    }
    u.plot.SetCurveStyle(c, 9);
    EXPECT_EQ(Rects(u.Draw(c), TDrawOpKind::Rectangle), (std::vector<TRect>{{96, 896, 104, 904}}));
    u.plot.SetCurveStyle(c, 11);
    EXPECT_EQ(Rects(u.Draw(c), TDrawOpKind::Rectangle), (std::vector<TRect>{{93, 896, 107, 904}}));
    u.plot.SetCurveStyle(c, 7);
    EXPECT_EQ(Dots(u.Draw(c)), (std::vector<TPoint>{{100, 900}}));

    // Half-size 0: every symbol is a dot.
    u.plot.nSymbolHalfSize = 0;
    for (int style : {1, 2, 6, 9, 11}) {
        u.plot.SetCurveStyle(c, style);
        const TPicture pic = u.Draw(c);
        EXPECT_EQ(Dots(pic), (std::vector<TPoint>{{100, 900}})) << style;
        EXPECT_EQ(pic.Count(TDrawOpKind::Ellipse) + pic.Count(TDrawOpKind::Rectangle), 0) << style;
    }

    // Symbols are outlined and filled in the curve's colour; the previous pen and brush come back.
    u.plot.nSymbolHalfSize = 4;
    u.plot.SetCurveStyle(c, 6);
    u.plot.SetCurveColor(c, 0x00FF00);
    TPictureDC dc;
    const TPen pen0 = dc.GetPen();
    const TBrush brush0 = dc.GetBrush();
    u.plot.DrawCurves(dc, c);
    EXPECT_EQ(dc.GetPen(), pen0);
    EXPECT_EQ(dc.GetBrush(), brush0);
    const TPicture pic = dc.Close();
    EXPECT_EQ(OpsOf(pic, TDrawOpKind::SelectPen).at(0).pen, TPen(0x00FF00));
    EXPECT_EQ(OpsOf(pic, TDrawOpKind::SelectBrush).at(0).brush, TBrush(0x00FF00));
}

TEST(PlotCurves, ConnectedSymbols) {
    UnitPlot u;
    const int c = u.Add({100, 200}, {100, 100}, 6);
    u.plot.nSymbolHalfSize = 3;
    EXPECT_TRUE(Segments(u.Draw(c)).empty());
    u.plot.ToggleConnectPoints();
    EXPECT_EQ(Segments(u.Draw(c)), (std::vector<Segment>{{100, 900, 200, 900, 0x0000FF}}));
    // The colour-coded curve is never joined.
    float values[2] = {1, 2};
    u.plot.SetColorValues(c, values, 0, 1);
    EXPECT_TRUE(Segments(u.Draw(c)).empty());
}

TEST(PlotCurves, ThickLine) {
    UnitPlot u;
    const int c = u.Add({100, 100, 100}, {100, 100, 150}, 12);
    const std::vector<Segment> lines = Segments(u.Draw(c));
    // The first point and the repeated one draw nothing; the vertical step draws four offset lines.
    const TColor red = 0x0000FF;
    EXPECT_EQ(lines, (std::vector<Segment>{{100, 899, 100, 849, red},
                                           {100, 901, 100, 851, red},
                                           {99, 900, 99, 850, red},
                                           {101, 900, 101, 850, red}}));
}

TEST(PlotCurves, DashedLineOverALongSegment) {
    UnitPlot u;
    const int c = u.Add({100, 200, 205}, {100, 100, 100}, 14);
    bDashDotArmed = 1;
    const TPicture pic = u.Draw(c);
    std::vector<Segment> dashes;
    for (const Segment& s : Segments(pic))
        if (s.y0 == 900 && s.y1 == 900) dashes.push_back(s);
    // Dashes of 5 units every 10 units from the first point; the last stretch under 10 units stays
    // empty. The step to the last point is short: dot or no dot depends on the phase (armed here).
    ASSERT_EQ(dashes.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(dashes[k].x0, 100 + 10 * k);
        EXPECT_EQ(dashes[k].x1, 105 + 10 * k);
    }
    EXPECT_EQ(Dots(pic), (std::vector<TPoint>{{100, 900}, {205, 900}}));
    EXPECT_EQ(bDashDotArmed, 1);
}

TEST(PlotCurves, DashedLineOverShortStepsDotsEverySecondPoint) {
    struct Case {
        unsigned char armed;
        std::vector<TPoint> dots;
    } cases[] = {
        // first point, then the dot of every second short step, then the last point when armed
        {1, {{100, 900}, {100, 900}, {102, 900}, {105, 900}}},
        {0, {{100, 900}, {101, 900}, {103, 900}}},
    };
    for (const Case& k : cases) {
        UnitPlot u;
        const int c = u.Add({100, 101, 102, 103, 104, 105}, {100, 100, 100, 100, 100, 100}, 14);
        bDashDotArmed = k.armed;
        EXPECT_EQ(Dots(u.Draw(c)), k.dots) << "phase " << int(k.armed);
    }
}

TEST(PlotCurves, DashedSegmentHelper) {
    TPictureDC dc;
    bDashDotArmed = 0;
    DrawDashedSegment(dc, 10, 10, 13, 12); // under 5 units: the first half of the step
    EXPECT_EQ(bDashDotArmed, 1);
    DrawDashedSegment(dc, 0, 0, 0, 30); // vertical: dashes at 0, 10 and 20; the last 5 units empty
    const TPicture pic = dc.Close();
    EXPECT_EQ(
        Segments(pic),
        (std::vector<Segment>{{10, 10, 11, 11, 0}, {0, 0, 0, 5, 0}, {0, 10, 0, 15, 0}, {0, 20, 0, 25, 0}}));
}

TEST(PlotCurves, Bars) {
    UnitPlot u;
    const int c = u.Add({100, 200}, {50, 300}, 21);
    EXPECT_EQ(u.Draw(c).Count(TDrawOpKind::Rectangle), 0) << "no bar edges";
    float left[3] = {0, 90, 190}, right[3] = {0, 110, 210};
    u.plot.SetCurveBarEdges(c, left, right, 2);
    EXPECT_EQ(Rects(u.Draw(c), TDrawOpKind::Rectangle),
              (std::vector<TRect>{{90, 1000, 110, 950}, {190, 1000, 210, 700}}));
    u.plot.nSymbolHalfSize = 0;
    EXPECT_EQ(u.Draw(c).Count(TDrawOpKind::Rectangle), 0);
    // Bars reach from data y = 0 even when the range starts above 0.
    u.plot.nSymbolHalfSize = 10;
    u.plot.SetRange(0, 1400, 40, 1040);
    const std::vector<TRect> bars = Rects(u.Draw(c), TDrawOpKind::Rectangle);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].top, int(u.plot.fYOffset));
    EXPECT_GT(bars[0].top, u.plot.nBottom);
}

TEST(PlotCurves, ColourCodedPoints) {
    UnitPlot u;
    const int c = u.Add({100, 200, 300, 400}, {100, 100, 100, 100}, 6);
    u.plot.nSymbolHalfSize = 2;
    float values[3] = {-1, 2, 4}; // point 3 has no value
    u.plot.SetColorValues(c, values, 0, 2);
    const TPicture pic = u.Draw(c);
    EXPECT_EQ(u.plot.fColorMax, 4.0f);
    // The pen in effect at each ellipse: white for -1, ColorMap(0.5), ColorMap(1), the curve's red.
    std::vector<TColor> pens;
    TColor pen = 0;
    for (const TDrawOp& op : pic.Ops()) {
        if (op.kind == TDrawOpKind::SelectPen) pen = op.pen.color;
        if (op.kind == TDrawOpKind::Ellipse) pens.push_back(pen);
    }
    EXPECT_EQ(pens, (std::vector<TColor>{0xFFFFFF, ColorMap(0.5f), ColorMap(1.0f), 0x0000FF}));

    // All values 0: the curve keeps its own colour.
    float zeros[4] = {0, 0, 0, 0};
    u.plot.SetColorValues(c, zeros, 0, 3);
    const std::vector<TDrawOp> selected = OpsOf(u.Draw(c), TDrawOpKind::SelectPen);
    ASSERT_EQ(selected.size(), 2u); // the curve's pen, then the previous one back
    EXPECT_EQ(selected[0].pen.color, 0x0000FFu);
}

TEST(PlotCurves, ColourCodedCurveOnTheSecondScale) {
    UnitPlot u;
    u.Add({100}, {500}, 7);
    const int c = u.Add({100, 200, 300, 400}, {-10, 50, 100, 5000}, 7);
    float values[4] = {1, 1, 1, 1};
    u.plot.SetColorValues(c, values, 0, 3);
    u.plot.SetSecondaryYRange(0, 100);
    bPointOffScale = 0;
    // Second scale 0..100 over the frame: below the minimum at the bottom, above the maximum at the top.
    EXPECT_EQ(Dots(u.Draw(c)), (std::vector<TPoint>{{100, 1000}, {200, 500}, {300, 0}, {400, 0}}));
    EXPECT_EQ(bPointOffScale, 0);
}

TEST(PlotCurves, LegendsFormAColumnInTheCurvesColours) {
    UnitPlot u;
    for (int i = 0; i < 3; ++i)
        u.Add({100}, {100}, 7);
    u.plot.SetCurveLegend(0, "reference");
    u.plot.SetCurveLegend(2, "best");
    u.plot.SetCurveColor(2, 0xFF00FF);
    u.plot.ShowLegend();
    for (int c = 0; c < 3; ++c) {
        TPictureDC dc;
        const TColor text0 = dc.SetTextColor(0x123456);
        (void)text0;
        u.plot.DrawCurves(dc, c);
        const TPicture pic = dc.Close();
        const std::vector<DrawnText> texts = Texts(pic);
        if (c == 1) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].color, u.plot.GetCurveColor(c));
        EXPECT_TRUE(texts[0].align & kAlignUpdateCP);
        // The text starts at the current position set just before it.
        TPoint pos{};
        for (const TDrawOp& op : pic.Ops()) {
            if (op.kind == TDrawOpKind::MoveTo) pos = TPoint{op.a, op.b};
            if (op.kind == TDrawOpKind::TextOut) break;
        }
        EXPECT_EQ(pos, (TPoint{u.plot.nLeft + 5, u.plot.nTop + 20 * c + 5}));
        EXPECT_EQ(OpsOf(pic, TDrawOpKind::SetTextColor).back().color, 0x123456u) << "text colour restored";
    }
}
