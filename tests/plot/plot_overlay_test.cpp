// CWINPlot overlays: one temporary curve in a plot's coordinates, recorded into a picture of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

// A plot whose transform is logical x = x, logical y = 1000 - y.
struct UnitPlot {
    // Declared before the plot so that it is destroyed after it; the plot holds only a pointer to
    // this curve.
    std::unique_ptr<TestCurve> base = MakeCurve({0, 1400}, {0, 1000});
    CWINPlot plot;
    UnitPlot() {
        // The horizontal positions are stretched by 1.4, so the frame covers x 0..1400 and y
        // 0..1000, the same numbers as the ranges set below.
        plot.SetRect(0, 0, 1000, 1000);
        plot.AddCurve(base->get());
        // Replaces the automatic range, whose 5 % margins would give x -70..1470 and spoil the
        // one-to-one transform. It has to come after AddCurve, since a plot without curves ignores
        // it.
        plot.SetRange(0, 1400, 0, 1000);
    }
};

// 20 points at x = 10, 20, ..., 200 on the line y = 100.
std::unique_ptr<TestCurve> Row() {
    std::vector<float> x(20), y(20, 100);
    for (int i = 0; i < 20; ++i)
        x[i] = float(10 * (i + 1));
    return MakeCurve(x, y);
}

} // namespace

TEST(PlotOverlay, IndexWindowOfARange) {
    UnitPlot u;
    auto row = Row();
    struct Case {
        // Point numbers count from 1 here, unlike the 0-based indices of SetCurveRange.
        int first, last;
        int from, to; // 0-based indices drawn, -1: no picture
    } cases[] = {
        {3, 7, 2, 6},    // points 3..7
        {3, 3, 2, 19},   // a last point not beyond the first runs to the end
        {19, 20, 0, 19}, // a first point of n - 1 or more starts at the beginning
        {1, 20, 0, 19},  {0, 5, 0, 4}, {5, 2, -1, -1}, // last before first: nothing
    };
    for (const Case& c : cases) {
        // The last three arguments are the colour, the style (-1 is a plain line) and the symbol
        // half size.
        auto pic = u.plot.RenderCurveRangeOverlay(row->get(), c.first, c.last, 0, -1, 0);
        if (c.from < 0) {
            EXPECT_EQ(pic, nullptr) << c.first << ".." << c.last;
            continue;
        }
        ASSERT_TRUE(pic) << c.first << ".." << c.last;
        const std::vector<Segment> lines = Segments(*pic);
        // n points give n - 1 lines: points 3..7 are indices 2..6, so 4 lines run from x = 30 to x
        // = 70.
        ASSERT_EQ(int(lines.size()), c.to - c.from) << c.first << ".." << c.last;
        EXPECT_EQ(lines.front().x0, 10 * (c.from + 1)) << c.first << ".." << c.last;
        EXPECT_EQ(lines.back().x1, 10 * (c.to + 1)) << c.first << ".." << c.last;
    }
}

TEST(PlotOverlay, PictureHoldsOnlyTheCurve) {
    UnitPlot u;
    u.plot.SetTitle("not in the overlay");
    // Kept to show that drawing overlays does not replace the plot's own picture.
    const TPicture* plotPicture = u.plot.hMetaFile;
    // The overlay arrays count from element 1, so with n = 3 the points are 100, 200 and 300, and
    // the zeros in front are never drawn.
    float x[4] = {0, 100, 200, 300}, y[4] = {0, 100, 200, 300};
    auto pic = u.plot.RenderOverlay(x, y, 3, 0xFF0000, -1, 0);
    ASSERT_TRUE(pic);
    // The window is as large as that of the plot's picture, so both can be laid over each other
    // without rescaling.
    EXPECT_EQ(pic->GetWindowExt(), (TSize{1400, 1000}));
    EXPECT_TRUE(pic->Texts().empty());
    EXPECT_EQ(pic->Count(TDrawOpKind::Rectangle), 0);
    EXPECT_EQ(Segments(*pic),
              (std::vector<Segment>{{100, 900, 200, 800, 0xFF0000}, {200, 800, 300, 700, 0xFF0000}}));
    // With no points there is no picture at all, rather than an empty one, so callers have to
    // check for null.
    EXPECT_EQ(u.plot.RenderOverlay(x, y, 0, 0, -1, 0), nullptr);
    EXPECT_EQ(u.plot.hMetaFile, plotPicture) << "the plot is not rendered again";
}

TEST(PlotOverlay, DoubleArraysDrawTheSameAsFloats) {
    UnitPlot u;
    float fx[4] = {0, 10, 500, 1300}, fy[4] = {0, 5, 999, 1};
    // These whole numbers are exact in both float and double, so converting them cannot move a
    // pixel and the segments can be compared for equality.
    double dx[4] = {0, 10, 500, 1300}, dy[4] = {0, 5, 999, 1};
    auto a = u.plot.RenderOverlay(fx, fy, 3, 0x00FF00, 12, 1);
    auto b = u.plot.RenderOverlayDouble(dx, dy, 3, 0x00FF00, 12, 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Segments(*a), Segments(*b));
    EXPECT_EQ(u.plot.RenderOverlayDouble(dx, dy, 0, 0, -1, 0), nullptr);
}

TEST(PlotOverlay, CallersArraysStayUntouched) {
    UnitPlot u;
    // 1e-35 is tiny but still a normal float, so the exact comparison below holds unless the call
    // writes to the caller's arrays. It sits at index 1, the first element that is read.
    float x[3] = {0, 1e-35f, 100}, y[3] = {0, 1e-35f, 100};
    auto pic = u.plot.RenderOverlay(x, y, 2, 0, -1, 0);
    ASSERT_TRUE(pic);
    EXPECT_EQ(x[1], 1e-35f);
    EXPECT_EQ(y[1], 1e-35f);
}

TEST(PlotOverlay, HiddenPointsBreakTheLine) {
    UnitPlot u;
    // The middle point, y = 2000, lies above the range that ends at 1000. Its neighbours are
    // visible but must not be joined across the gap, so a picture comes back with no line in it.
    float x[4] = {0, 100, 200, 300}, y[4] = {0, 100, 2000, 100};
    auto pic = u.plot.RenderOverlay(x, y, 3, 0, -1, 0);
    ASSERT_TRUE(pic);
    EXPECT_TRUE(Segments(*pic).empty());

    float nx[5] = {0, 100, 200, 300, 400}, ny[5] = {0, 100, 100, 100, 100};
    // A NaN hides its point in the same way: point 1 is left alone, and only points 3 and 4 still
    // form a line.
    ny[2] = std::numeric_limits<float>::quiet_NaN();
    pic = u.plot.RenderOverlay(nx, ny, 4, 0, -1, 0);
    ASSERT_TRUE(pic);
    EXPECT_EQ(Segments(*pic), (std::vector<Segment>{{300, 900, 400, 900, 0}}));
}

TEST(PlotOverlay, SymbolsUseTheOverlaysHalfSizeAndLeaveThePlotsAlone) {
    UnitPlot u;
    // Differs from the half size 1 passed below, so symbols drawn with the plot's value would be
    // 14 wide instead of 2.
    u.plot.nSymbolHalfSize = 7;
    float x[3] = {0, 100, 200}, y[3] = {0, 100, 100};
    auto pic = u.plot.RenderOverlay(x, y, 2, 0, 2, 1);
    ASSERT_TRUE(pic);
    std::vector<TRect> ellipses;
    for (const TDrawOp& op : OpsOf(*pic, TDrawOpKind::Ellipse))
        ellipses.push_back(op.rect);
    // Each box is the point plus and minus 1: (100, 900) gives 99..101 and 899..901.
    EXPECT_EQ(ellipses, (std::vector<TRect>{{99, 899, 101, 901}, {199, 899, 201, 901}}));
    EXPECT_EQ(u.plot.nSymbolHalfSize, 7);
    EXPECT_TRUE(Segments(*pic).empty()) << "symbols are not joined unless the plot joins points";
    // Joining is a setting of the plot, not an argument of the overlay, so the same call now adds
    // one line between its two points.
    u.plot.ToggleConnectPoints();
    pic = u.plot.RenderOverlay(x, y, 2, 0, 2, 1);
    EXPECT_EQ(Segments(*pic).size(), 1u);
}

TEST(PlotOverlay, WhiteBorderedLine) {
    UnitPlot u;
    // The two points make one vertical step, from logical y 900 to 850.
    float x[3] = {0, 100, 100}, y[3] = {0, 100, 150};
    auto pic = u.plot.RenderOverlay(x, y, 2, 0x0000FF, 13, 0);
    ASSERT_TRUE(pic);
    const TColor white = 0xFFFFFF, red = 0x0000FF;
    // The white copies are shifted by one unit up, down, left and right. The coloured line comes
    // last, because a white copy drawn after it could cover it.
    EXPECT_EQ(Segments(*pic), (std::vector<Segment>{{100, 899, 100, 849, white},
                                                    {100, 901, 100, 851, white},
                                                    {99, 900, 99, 850, white},
                                                    {101, 900, 101, 850, white},
                                                    {100, 900, 100, 850, red}}));
}

TEST(PlotOverlay, ThickAndDashedOverlays) {
    UnitPlot u;
    // The three points make a vertical step of 50 units and a horizontal one of 30, used by both
    // overlays below.
    float x[4] = {0, 100, 100, 130}, y[4] = {0, 100, 150, 150};
    auto thick = u.plot.RenderOverlay(x, y, 3, 0, 12, 0);
    ASSERT_TRUE(thick);
    EXPECT_EQ(Segments(*thick).size(), 8u); // two steps of four offset lines

    // This flag lives outside the plot, so it is shared state and has to be set before the dashed
    // overlay is drawn.
    bDashDotArmed = 1;
    auto dashed = u.plot.RenderOverlay(x, y, 3, 0, 14, 0);
    ASSERT_TRUE(dashed);
    const std::vector<Segment> s = Segments(*dashed);
    // A dot at the run start, the 50-unit step in dashes at 0, 10, ..., 40, the last point a dot.
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s.front(), (Segment{100, 900, 101, 901, 0}));
    // Each dash covers 5 of its 10 units, here 900 to 895, and the rest is a gap.
    EXPECT_EQ(s[1], (Segment{100, 900, 100, 895, 0}));
    // The horizontal step of 30 units adds no dash of its own, so the count is 1 dot + 5 dashes +
    // 1 dot = 7.
    EXPECT_EQ(s.back(), (Segment{130, 850, 131, 851, 0}));
}

TEST(PlotOverlay, ColouredPointsColourTheirOwnJoins) {
    UnitPlot u;
    auto c = MakeCurve({100, 200, 300}, {100, 100, 100});
    // Row 0 and column 0 are fillers: row k holds red, green and blue of point k in columns 1..3.
    int rows[4][4] = {{0, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}};
    int* colors[4] = {rows[0], rows[1], rows[2], rows[3]};
    auto pic = u.plot.RenderCurveRangeOverlayColored(c->get(), 1, 3, colors, -1, 1);
    ASSERT_TRUE(pic);
    // A line takes the colour of the point where it ends, so the first is green from point 2 and
    // the second blue from point 3. The red of point 1 appears on no line.
    EXPECT_EQ(Segments(*pic), (std::vector<Segment>{{100, 900, 200, 900, MakeColor(0, 255, 0)},
                                                    {200, 900, 300, 900, MakeColor(0, 0, 255)}}));
    // The brush keeps the colour of the first row.
    EXPECT_EQ(OpsOf(*pic, TDrawOpKind::SelectBrush).at(0).brush.color, MakeColor(255, 0, 0));
}

TEST(PlotOverlay, CurveOverlayDrawsEveryPoint) {
    UnitPlot u;
    auto row = Row();
    auto pic = u.plot.RenderCurveOverlay(row->get(), 0x00FF00, -1, 1);
    ASSERT_TRUE(pic);
    // All 20 points are joined by 19 lines without a range being given.
    EXPECT_EQ(Segments(*pic).size(), 19u);
    // A curve without points gives null, just as a count of 0 does for plain arrays.
    auto empty = MakeCurve({}, {});
    EXPECT_EQ(u.plot.RenderCurveOverlay(empty->get(), 0, -1, 1), nullptr);
}
