// CWINPlot rendering, checked on the recorded picture's operations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/filled_picture.h"
#include "plot/plot_fonts.h"
#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

// A plot with the frame left 140, right 1260, top 100, bottom 900 and one curve over x 0..10,
// y 0..1 with fixed ranges, so every position below is known exactly.
struct FixedPlot {
    std::unique_ptr<TestCurve> curve = MakeCurve({0, 5, 10}, {0, 0.5f, 1});
    CWINPlot plot;
    FixedPlot() {
        plot.SetRect(100, 100, 900, 900);
        plot.AddCurve(curve->get());
        plot.SetRange(0, 10, 0, 1);
    }
};

const TDrawOp* FindRect(const TPicture& pic, const TRect& r) {
    for (const TDrawOp& op : pic.Ops())
        if (op.kind == TDrawOpKind::Rectangle && op.rect == r) return &op;
    return nullptr;
}

bool HasSegment(const std::vector<Segment>& s, int x0, int y0, int x1, int y1) {
    for (const Segment& g : s)
        if (g.x0 == x0 && g.y0 == y0 && g.x1 == x1 && g.y1 == y1) return true;
    return false;
}

} // namespace

TEST(PlotRender, WithoutCurvesNothingIsRecordedAndTheOldPictureStays) {
    CWINPlot plot;
    EXPECT_FALSE(plot.Render());
    EXPECT_EQ(plot.hMetaFile, nullptr);

    FixedPlot f;
    ASSERT_TRUE(f.plot.Render());
    TPicture* first = f.plot.hMetaFile;
    f.plot.ClearCurves();
    EXPECT_FALSE(f.plot.Render());
    EXPECT_EQ(f.plot.hMetaFile, first);
}

TEST(PlotRender, EachRenderingReplacesTheOnePicture) {
    FixedPlot f;
    ASSERT_TRUE(f.plot.Render());
    TPicture* first = f.plot.hMetaFile;
    const size_t ops = first->Ops().size();
    ASSERT_TRUE(f.plot.Render());
    EXPECT_TRUE(f.plot.bOwnsMetaFile);
    EXPECT_EQ(f.plot.hMetaFile->Ops().size(), ops); // the old one was deleted (the leak checker sees it)
    EXPECT_EQ(f.plot.hMetaFile->GetWindowExt(), (TSize{1400, 1000}));
}

// A plot recorded again records into the storage of its last picture: what it records must be what a fresh
// plot records of the same data, with nothing of the last picture left, whether the data shrank or grew, for
// symbols apart or joined by lines; a picture drawn for the clipboard leaves the shown one whole.
TEST(PlotRender, RecordingAgainInTheLastPicturesStorageEqualsAFreshRecording) {
    struct Case {
        int style;
        int joined;
    };
    const Case cases[] = {{6, 0}, {6, 1}, {9, 0}, {-1, 0}};
    const auto data = [](int n, float shift) {
        std::vector<float> x, y;
        for (int k = 0; k < n; ++k) {
            x.push_back(10.0f * float(k) / float(n - 1));
            y.push_back(0.5f + 0.4f * std::sin(0.3f * float(k) + shift));
        }
        return MakeCurve(x, y);
    };
    const auto setUp = [](CWINPlot& p, const Case& c, TestCurve& curve) {
        p.SetRect(100, 100, 900, 900);
        p.AddCurve(curve.get());
        p.SetCurveStyle(0, c.style);
        p.nSymbolHalfSize = 3;
        p.bConnectPoints = c.joined;
        p.SetRange(0, 10, 0, 1);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + (c.joined ? " joined" : " apart"));
        for (const int second : {40, 400}) {
            const std::unique_ptr<TestCurve> a = data(150, 0), b = data(second, 1);
            CWINPlot plot;
            setUp(plot, c, *a);
            ASSERT_TRUE(plot.Render());
            plot.ClearCurves();
            setUp(plot, c, *b);
            ASSERT_TRUE(plot.Render());

            // The same steps (the frame depends on the last recording's labels), the second recording into
            // new storage.
            CWINPlot fresh;
            setUp(fresh, c, *b);
            ASSERT_TRUE(fresh.Render());
            const std::unique_ptr<TPicture> first(fresh.hMetaFile);
            fresh.bOwnsMetaFile = false;
            fresh.ClearCurves();
            setUp(fresh, c, *b);
            ASSERT_TRUE(fresh.Render());
            ASSERT_NE(fresh.hMetaFile, first.get());
            EXPECT_EQ(first->Ops().size(), fresh.hMetaFile->Ops().size());
            EXPECT_EQ(plot.hMetaFile->Ops().size(), fresh.hMetaFile->Ops().size());
            const std::string svg = plot.hMetaFile->ToSvg(700, 500);
            EXPECT_TRUE(svg == fresh.hMetaFile->ToSvg(700, 500));
            if (c.style == 6) {
                EXPECT_EQ(plot.hMetaFile->Count(TDrawOpKind::Ellipse), second);
            }

            TPicture* const shown = plot.hMetaFile;
            const std::unique_ptr<TPicture> filled = RenderPlotFilled(plot);
            ASSERT_NE(filled, nullptr);
            ASSERT_EQ(plot.hMetaFile, shown);
            EXPECT_TRUE(shown->ToSvg(700, 500) == svg);
        }
    }
}

TEST(PlotRender, FrameTicksAndLabelsSitWhereTheLayoutSays) {
    FixedPlot f;
    CWINPlot& p = f.plot;
    p.SetXLabel("radius (cm)");
    p.SetYLabel("signal");
    p.SetTitle("scans");
    p.SetTitleOffsetY(4);
    p.SetRect(100, 100, 900, 900); // the first curve's rendering widened the outer area already
    ASSERT_TRUE(p.Render());
    const TPicture& pic = *p.hMetaFile;
    ASSERT_EQ(p.nLeft, 140);
    ASSERT_EQ(p.nRight, 1260);

    EXPECT_TRUE(FindRect(pic, TRect{140, 900, 1260, 100})) << "frame";
    EXPECT_TRUE(FindRect(pic, TRect{132, 928, 1268, 92})) << "background of the outer area";

    const std::vector<Segment> lines = Segments(pic);
    // x = 5 lies at 700: major tick below and mirrored above; minor x = 1 at 252.
    EXPECT_TRUE(HasSegment(lines, 700, 900, 700, 908));
    EXPECT_TRUE(HasSegment(lines, 700, 100, 700, 92));
    EXPECT_TRUE(HasSegment(lines, 252, 900, 252, 905));
    EXPECT_TRUE(HasSegment(lines, 252, 100, 252, 95));
    // y = 0.5 lies at 500: major and minor ticks outward on both sides.
    EXPECT_TRUE(HasSegment(lines, 140, 500, 132, 500));
    EXPECT_TRUE(HasSegment(lines, 1260, 500, 1268, 500));
    EXPECT_TRUE(HasSegment(lines, 140, 500, 135, 500));
    EXPECT_TRUE(HasSegment(lines, 1260, 500, 1265, 500));

    const std::vector<DrawnText> texts = Texts(pic);
    const DrawnText* x5 = FindText(texts, "5");
    ASSERT_TRUE(x5);
    EXPECT_EQ(x5->x, 700);
    EXPECT_EQ(x5->y, 910);
    EXPECT_EQ(x5->align, unsigned(kAlignCenter | kAlignTop));
    EXPECT_EQ(x5->font, hTickFont);
    const DrawnText* y05 = FindText(texts, "0.5");
    ASSERT_TRUE(y05);
    EXPECT_EQ(y05->x, 130);
    EXPECT_EQ(y05->y, 505);
    EXPECT_EQ(y05->align, unsigned(kAlignRight | kAlignBaseline));

    const DrawnText* xl = FindText(texts, "radius (cm)");
    ASSERT_TRUE(xl);
    EXPECT_EQ(xl->x, 700);
    EXPECT_EQ(xl->y, 926);
    EXPECT_EQ(xl->font, hLabelFont);
    // Widest y label "0.5": w = 48, so the y title sits at 140 - 24 - 8, reading upward.
    const DrawnText* yl = FindText(texts, "signal");
    ASSERT_TRUE(yl);
    EXPECT_EQ(yl->x, 108);
    EXPECT_EQ(yl->y, 500);
    EXPECT_EQ(yl->font.nEscapement, 900);
    EXPECT_EQ(yl->font.nHeight, 18);
    EXPECT_EQ(yl->align, unsigned(kAlignCenter | kAlignBottom));
    const DrawnText* title = FindText(texts, "scans");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, 700);
    EXPECT_EQ(title->y, 100 - 32 + 4);
    EXPECT_EQ(title->font.nHeight, 30);
    for (const DrawnText& t : texts)
        EXPECT_EQ(t.color, p.nFrameColor) << t.text;

    // The outer area grows over the y labels for the next rendering: 140 - 8 - 10 - 48.
    EXPECT_EQ(p.nOuterLeft, 74);
    ASSERT_TRUE(p.Render());
    EXPECT_TRUE(FindRect(*p.hMetaFile, TRect{74, 928, 1268, 92}));
}

TEST(PlotRender, CornerTextsEndLeftOfTheTickLabels) {
    struct Case {
        bool bLower, bUpper;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const Case& c : cases) {
        FixedPlot f;
        if (c.bLower) f.plot.SetLowerCornerText("t = 0");
        if (c.bUpper) f.plot.SetUpperCornerText("c0");
        ASSERT_TRUE(f.plot.Render());
        const std::vector<DrawnText> texts = Texts(*f.plot.hMetaFile);
        const DrawnText* lower = FindText(texts, "t = 0");
        const DrawnText* upper = FindText(texts, "c0");
        EXPECT_EQ(lower != nullptr, c.bLower);
        EXPECT_EQ(upper != nullptr, c.bUpper);
        if (lower) {
            EXPECT_EQ(lower->x, 140 - 32);
            EXPECT_EQ(lower->y, 900);
            EXPECT_EQ(lower->align, unsigned(kAlignRight | kAlignBaseline));
            EXPECT_EQ(lower->font, hLabelFont);
        }
        if (upper) {
            EXPECT_EQ(upper->x, 140 - 32);
            EXPECT_EQ(upper->y, 100);
        }
    }
}

TEST(PlotRender, NoTickLabelsAndNoYAxis) {
    FixedPlot f;
    f.plot.HideTickLabels();
    f.plot.SetXLabel("time (h)");
    f.plot.ShowRightTickLabels();
    ASSERT_TRUE(f.plot.Render());
    std::vector<DrawnText> texts = Texts(*f.plot.hMetaFile);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].y, 926);
    EXPECT_FALSE(Segments(*f.plot.hMetaFile).empty());

    FixedPlot g;
    g.plot.bNoYAxis = 1;
    g.plot.SetYLabel("difference to eq");
    g.plot.SetLowerCornerText("low");
    ASSERT_TRUE(g.plot.Render());
    texts = Texts(*g.plot.hMetaFile);
    EXPECT_FALSE(FindText(texts, "0.5"));
    ASSERT_TRUE(FindText(texts, "low"));
    EXPECT_EQ(FindText(texts, "low")->x, 132);
    EXPECT_EQ(FindText(texts, "difference to eq")->x, 132);
    for (const Segment& s : Segments(*g.plot.hMetaFile))
        EXPECT_FALSE(s.y0 == s.y1 && s.x0 == 140 && s.x1 < 140) << "a y tick at " << s.y0;
    EXPECT_EQ(g.plot.nOuterLeft, 135);
    EXPECT_EQ(g.plot.nOuterRight, 1265);
}

TEST(PlotRender, RightTickLabelsMirrorTheLeftOnes) {
    FixedPlot f;
    f.plot.ShowRightTickLabels();
    ASSERT_TRUE(f.plot.Render());
    int right = 0;
    for (const DrawnText& t : Texts(*f.plot.hMetaFile))
        if (t.x == 1270) {
            ++right;
            EXPECT_EQ(t.align, unsigned(kAlignLeft | kAlignBaseline));
        }
    EXPECT_EQ(right, 3); // 0, 0.5, 1
}

TEST(PlotRender, DecadeTicksOnTheXAxis) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({-1.2f, 2.3f}, {0, 1});
    plot.AddCurve(c->get());
    plot.SetRange(-1.2f, 2.3f, 0, 1);
    plot.bDecadeTicksX = 1;
    ASSERT_TRUE(plot.Render());
    EXPECT_EQ(bDecadeTickMode, 0);
    std::vector<std::string> xLabels;
    for (const DrawnText& t : Texts(*plot.hMetaFile))
        if (t.y == 910) xLabels.push_back(t.text);
    EXPECT_EQ(xLabels, (std::vector<std::string>{"-1", "0", "1", "2"}));
    // 3 + 3 x 8 minor ticks, each drawn below and above the frame with length 5.
    int minor = 0;
    for (const Segment& s : Segments(*plot.hMetaFile))
        if (s.y0 == 900 && s.y1 == 905) ++minor;
    EXPECT_EQ(minor, 27);
}

TEST(PlotRender, ColourBarBoxesClimbFromTheLowEnd) {
    struct Case {
        int top, bottom, boxes;
    } cases[] = {{100, 900, 81}, {100, 105, 2}};
    for (const Case& c : cases) {
        CWINPlot plot;
        plot.SetRect(c.top, 100, c.bottom, 900);
        auto curve = MakeCurve({0, 1}, {0, 1});
        plot.AddCurve(curve->get());
        plot.SetRange(0, 1, 0, 1);
        float values[2] = {0, 1};
        plot.SetColorValues(0, values, 0, 1);
        plot.bShowColorBar = true;
        ASSERT_TRUE(plot.Render());
        std::vector<TDrawOp> boxes;
        const int x0 = plot.nRight + plot.nColorBarOffset;
        for (const TDrawOp& op : OpsOf(*plot.hMetaFile, TDrawOpKind::Rectangle))
            if (op.rect.left == x0 && op.rect.right == x0 + 21) boxes.push_back(op);
        ASSERT_EQ(int(boxes.size()), c.boxes) << c.top << ".." << c.bottom;
        if (c.boxes == 81) {
            EXPECT_EQ(boxes[0].rect, (TRect{x0, 885, x0 + 21, 895}));  // centre 890
            EXPECT_EQ(boxes[79].rect, (TRect{x0, 114, x0 + 21, 124})); // centre floor(79 / 80 * -780) + 890
            EXPECT_EQ(boxes[80].rect, (TRect{x0, 100, x0 + 21, 115})); // centre 110, up to the frame
        }
    }
    EXPECT_EQ(bPointOffScale, 0);
}

TEST(PlotRender, XMarksShadeTheirBandOverTheFrame) {
    FixedPlot f;
    float band[2] = {2, 4};
    CVector mark;
    mark.Attach(band, 2);
    f.plot.AddXMarks(&mark);
    f.plot.AddXMarks(nullptr); // an empty mark is skipped
    ASSERT_TRUE(f.plot.Render());
    const TPicture& pic = *f.plot.hMetaFile;
    const TDrawOp* r = FindRect(pic, TRect{364, 900, 588, 100});
    ASSERT_TRUE(r);
    // The band's brush is the one selected last before it.
    TBrush brush;
    for (const TDrawOp& op : pic.Ops()) {
        if (&op == r) break;
        if (op.kind == TDrawOpKind::SelectBrush) brush = op.brush;
    }
    EXPECT_EQ(brush.color, 0xE6FAE6u);
}

TEST(PlotRender, PointOffAnAutomaticRangeRescalesOnce) {
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({0, 1, 2}, {0, 1, 2});
    plot.AddCurve(c->get());
    c->y[2] = 10; // the lent curve changed after the scaling
    ASSERT_TRUE(plot.Render());
    EXPECT_NEAR(plot.fYMax, 10.5f, 1e-5);
    // The final picture holds the point: the curve's line ends at y = 10, inside the frame.
    const std::vector<Segment> red = [&] {
        std::vector<Segment> out;
        for (const Segment& s : Segments(*plot.hMetaFile))
            if (s.color == plot.GetCurveColor(0)) out.push_back(s);
        return out;
    }();
    ASSERT_EQ(red.size(), 2u);
    EXPECT_EQ(red[1].y1, int((long double)10 * plot.fYScale + plot.fYOffset));
    EXPECT_GT(red[1].y1, plot.nTop);

    FixedPlot f; // both ranges fixed: the point is not drawn and nothing rescales
    f.curve->y[2] = 10;
    ASSERT_TRUE(f.plot.Render());
    EXPECT_EQ(f.plot.fYMax, 1.0f);
    EXPECT_EQ(bPointOffScale, 1);
    int curveLines = 0;
    for (const Segment& s : Segments(*f.plot.hMetaFile))
        curveLines += s.color == f.plot.GetCurveColor(0);
    EXPECT_EQ(curveLines, 1); // 0 -> 5 only
}

TEST(PlotRender, RescalingCannotRepeatWithoutEnd) {
    // A fixed y range with an automatic x range cannot take in a point above it; values that are not
    // finite are skipped. Both renderings end.
    CWINPlot plot;
    plot.SetRect(100, 100, 900, 900);
    auto c = MakeCurve({0, 1, 2}, {0, 1, 50});
    plot.AddCurve(c->get());
    plot.bFixedYRange = 1;
    plot.fYMin = 0;
    plot.fYMax = 2;
    EXPECT_TRUE(plot.Render());
    EXPECT_EQ(plot.fYMax, 2.0f);

    CWINPlot q;
    q.SetRect(100, 100, 900, 900);
    auto d = MakeCurve({0, 1, 2, 3}, {0, 1, 2, 3});
    q.AddCurve(d->get());
    d->y[1] = std::numeric_limits<float>::infinity();
    d->x[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(q.Render());
    EXPECT_EQ(bPointOffScale, 0);
    EXPECT_TRUE(std::isfinite(q.fYMax));
}
