// Drawing: recording pictures, playing them into rectangles, mapping modes, text and exports.
#include <gtest/gtest.h>

#include <cmath>
#if defined(__x86_64__)
#include <cpuid.h>
#endif
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dc.h"
#include "platform/script.h"

namespace {

constexpr TColor kRed = MakeColor(255, 0, 0);
constexpr TColor kBlue = MakeColor(0, 0, 255);
// Pixel() gives 0xRRGGBB numbers, to be compared with this; kRed and kBlue are TColor values and
// belong with PixelColor().
constexpr std::uint32_t kWhitePixel = 0xFFFFFF;

// Bounding box of the pixels that are not white; empty when there are none.
TRect InkBox(const TBitmap& b) {
    // The box starts inside out, so the first inked pixel sets all four sides, and a right side
    // still at -1 means that no ink was found.
    TRect r{b.Width(), b.Height(), -1, -1};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) != kWhitePixel) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                // Right and bottom are exclusive: a single pixel at (3, 4) gives the box 3, 4, 4,
                // 5.
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r.right < 0 ? TRect{} : r;
}

// A plot-like picture in the 1400 x 1000 logical space: a red filled block over the left half of the
// top half, a blue frame line near the bottom (y = 990).
TPicture PlotPicture() {
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    // With no pen the block gets no outline, so its pixels are red up to its edges.
    rec.SelectPen(TPen::Null());
    rec.SelectBrush(TBrush(kRed));
    rec.Rectangle(0, 0, 700, 500);
    rec.SelectPen(TPen(kBlue));
    rec.MoveTo(0, 990);
    rec.LineTo(1399, 990);
    return rec.Close();
}

} // namespace

TEST(PictureTest, RecordsOperationsInOrderAndStopsAfterClose) {
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    rec.SelectPen(TPen(kRed));
    rec.MoveTo(10, 20);
    rec.LineTo(30, 40);
    rec.SetTextAlign(kAlignCenter | kAlignTop);
    rec.TextOut(700, 910, "time (h)");
    TPicture pic = rec.Close();
    // Close has already handed the picture over; this text must not turn up in the operations or
    // texts checked below.
    rec.TextOut(0, 0, "after close");

    // The six are SetWindowExt, SelectPen, MoveTo, LineTo, SetTextAlign and TextOut: state changes
    // are recorded beside the drawing itself.
    ASSERT_EQ(pic.Ops().size(), 6u);
    EXPECT_EQ(pic.Ops()[0].kind, TDrawOpKind::SetWindowExt);
    EXPECT_EQ(pic.GetWindowExt(), (TSize{1400, 1000}));
    EXPECT_EQ(pic.Ops()[1].pen, TPen(kRed));
    EXPECT_EQ(pic.Ops()[3].kind, TDrawOpKind::LineTo);
    EXPECT_EQ(pic.Ops()[3].a, 30);
    EXPECT_EQ(pic.Texts(), std::vector<std::string>{"time (h)"});
    EXPECT_EQ(pic.Count(TDrawOpKind::TextOut), 1);
}

TEST(PictureTest, SelectReturnsThePreviousObjectAndCurrentPositionFollowsLines) {
    TPictureDC dc;
    TPen first(kRed, 2);
    TPen old = dc.SelectPen(first);
    // Selecting the old pen again returns the one it replaces, which is what lets callers save and
    // restore in pairs.
    EXPECT_EQ(dc.SelectPen(old), first);
    EXPECT_EQ(dc.GetPen(), old);
    TFont title(30);
    TFont before = dc.SelectFont(title);
    EXPECT_EQ(dc.SelectFont(before), title);
    dc.MoveTo(5, 6);
    dc.LineTo(50, 60);
    EXPECT_EQ(dc.GetCurrentPosition(), (TPoint{50, 60}));
}

TEST(PictureTest, PlaysStretchedOntoAnyRectangle) {
    // The picture's 1400 x 1000 space maps onto the target: its top-left quarter is the red block.
    const TPicture pic = PlotPicture();
    struct Case {
        int w, h;
    } cases[] = {{700, 500}, {1400, 1000}, {350, 600}};
    for (const Case& c : cases) {
        TBitmap b = pic.ToBitmap(c.w, c.h);
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(b.PixelColor(1, 1), kRed);
        // The samples lie two pixels either side of the block's corner, clear of rounding at the
        // edge. At 700 x 500 the corner is at (350, 250), so (348, 248) is red and (352, 252)
        // white.
        EXPECT_EQ(b.PixelColor(c.w / 2 - 2, c.h / 2 - 2), kRed);
        EXPECT_EQ(b.Pixel(c.w / 2 + 2, c.h / 2 + 2), kWhitePixel);
        EXPECT_EQ(b.Pixel(c.w - 2, 2), kWhitePixel);
        // The row follows the height alone: 990 of 1000 is row 495 at height 500 and row 594 at
        // height 600.
        EXPECT_EQ(b.PixelColor(c.w / 2, int(std::lround(990.0 * c.h / 1000))), kBlue); // the line scales too
    }
}

TEST(PictureTest, PlayIntoAnOffsetRectangleLeavesTheRestAlone) {
    const TPicture pic = PlotPicture();
    TBitmap b(400, 300);
    TBitmapDC dc(b);
    // The target is 200 x 200, so the red block covers 200 to 300 across and 100 to 200 down;
    // (210, 110) lies inside it and (310, 210) beyond its corner.
    pic.PlayInto(dc, TRect{200, 100, 400, 300}); // the lower-right quarter
    EXPECT_EQ(b.Pixel(150, 50), kWhitePixel);
    EXPECT_EQ(b.PixelColor(210, 110), kRed);
    EXPECT_EQ(b.Pixel(310, 210), kWhitePixel);
    // Ink that starts exactly at the target's corner shows that nothing was drawn to the left of
    // it or above it.
    EXPECT_EQ(InkBox(b).left, 200);
    EXPECT_EQ(InkBox(b).top, 100);
}

TEST(PictureTest, PlayingRestoresTheContext) {
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    rec.SelectPen(TPen(kRed, 3));
    rec.SelectFont(TFont(40, 900));
    rec.SetTextAlign(kAlignRight | kAlignBottom);
    rec.SetTextColor(kBlue);
    TPicture pic = rec.Close();

    TBitmap b(100, 100);
    TBitmapDC dc(b);
    // These values are taken before playing, because the picture selects its own pen, font and
    // alignment and sets its own window extent.
    TPen pen = dc.GetPen();
    TFont font = dc.GetFont();
    unsigned align = dc.GetTextAlign();
    pic.PlayInto(dc, TRect{0, 0, 100, 100});
    EXPECT_EQ(dc.GetPen(), pen);
    EXPECT_EQ(dc.GetFont(), font);
    EXPECT_EQ(dc.GetTextAlign(), align);
    EXPECT_EQ(dc.GetMapMode(), TMapMode::Text);
    // In text mode a logical unit is one pixel, so a point that maps to itself shows that the
    // picture's 1400 x 1000 scaling is gone.
    EXPECT_EQ(dc.LPtoDP(TPoint{10, 10}), (TPoint{10, 10}));
}

TEST(PictureTest, PlayIntoComposesWithTheContextsMapping) {
    // A printer-like context: isotropic mapping of a 200 x 100 client area onto a 400 x 400 page
    // (scale 2). A picture played into the client rectangle (0,0)-(100,100) lands at (0,0)-(200,200).
    const TPicture pic = PlotPicture();
    TBitmap page(400, 400);
    TBitmapDC dc(page);
    dc.SetMapMode(TMapMode::Isotropic);
    dc.SetWindowExt(200, 100);
    // The two ratios are 400 / 200 = 2 and 400 / 100 = 4; the isotropic mode takes the smaller for
    // both axes.
    dc.SetViewportExt(400, 400);
    pic.PlayInto(dc, TRect{0, 0, 100, 100});
    EXPECT_EQ(page.PixelColor(90, 90), kRed); // inside the red quarter (0..100)
    EXPECT_EQ(page.Pixel(110, 110), kWhitePixel);
    EXPECT_EQ(page.PixelColor(100, 198), kBlue); // the line at 990 / 1000 * 200
    // Row 250 is still on the page but below the picture, which ends at row 200.
    EXPECT_EQ(page.Pixel(100, 250), kWhitePixel);
}

TEST(MappingTest, AnisotropicAndIsotropicScales) {
    TBitmap b(700, 500);
    TBitmapDC dc(b);
    dc.SetMapMode(TMapMode::Anisotropic);
    dc.SetWindowExt(1400, 1000);
    // The axes scale separately here: 700 / 1400 = 0.5 across and 250 / 1000 = 0.25 down.
    dc.SetViewportExt(700, 250);
    EXPECT_EQ(dc.LPtoDP(TPoint{1400, 1000}), (TPoint{700, 250}));
    EXPECT_EQ(dc.DPtoLP(TPoint{350, 125}), (TPoint{700, 500}));
    // Isotropic: one scale, the smaller of the two (0.25), so a square stays square.
    dc.SetMapMode(TMapMode::Isotropic);
    // The extents set before the change of mode still count. Both axes now use 0.25, so 1400
    // becomes 350 instead of 700.
    EXPECT_EQ(dc.LPtoDP(TPoint{1400, 1000}), (TPoint{350, 250}));
    // The viewport origin is in device pixels and is added after scaling, so the logical origin
    // lands exactly on it.
    dc.SetViewportOrg(10, 20);
    EXPECT_EQ(dc.LPtoDP(TPoint{0, 0}), (TPoint{10, 20}));
}

TEST(DrawingTest, ClippingKeepsShapesInside) {
    TBitmap b(100, 100);
    TBitmapDC dc(b);
    dc.SetClipRect(TRect{20, 20, 60, 60});
    dc.FillRect(TRect{0, 0, 100, 100}, TBrush(kRed));
    // The fill covers the whole bitmap, so the ink box equals the clip rectangle only if clipping
    // is exact on all four sides, with right and bottom exclusive.
    EXPECT_EQ(InkBox(b), (TRect{20, 20, 60, 60}));
    dc.ClearClip();
    // This square lies wholly outside the former clip and would leave no ink if ClearClip had no
    // effect.
    dc.FillRect(TRect{90, 90, 100, 100}, TBrush(kRed));
    EXPECT_EQ(b.PixelColor(95, 95), kRed);
}

TEST(DrawingTest, NullPenAndHollowBrushLeaveTheirPartOut) {
    TBitmap b(100, 100);
    TBitmapDC dc(b);
    dc.SelectBrush(TBrush::Null());
    dc.SelectPen(TPen(kBlue));
    dc.Rectangle(10, 10, 50, 50);
    EXPECT_EQ(b.PixelColor(10, 30), kBlue);  // outline
    EXPECT_EQ(b.Pixel(30, 30), kWhitePixel); // hollow inside
    dc.SelectBrush(TBrush(kRed));
    dc.SelectPen(TPen::Null());
    dc.Ellipse(60, 60, 90, 90);
    EXPECT_EQ(b.PixelColor(75, 75), kRed);
    // The centre is (75, 75) and the radius 15, while (61, 61) is 14 away on each axis, about 19.8
    // in all.
    EXPECT_EQ(b.Pixel(61, 61), kWhitePixel); // corner of the bounding box is outside the ellipse
}

TEST(TextTest, AlignmentPlacesTheTextAroundItsAnchor) {
    struct Case {
        unsigned align;
        const char* name;
    } cases[] = {
        {kAlignLeft | kAlignTop, "left top"},
        {kAlignCenter | kAlignTop, "centre top"},
        {kAlignRight | kAlignBaseline, "right baseline"},
        {kAlignCenter | kAlignBottom, "centre bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b(400, 200);
        TBitmapDC dc(b);
        // With the background left unpainted, InkBox measures the glyphs and not the cell behind
        // them.
        dc.SetBkMode(TBkMode::Transparent);
        dc.SelectFont(TFont(30));
        dc.SetTextAlign(c.align);
        dc.TextOut(200, 100, "Wxyz 123");
        TRect ink = InkBox(b);
        ASSERT_FALSE(ink.IsEmpty());
        // The centre flag serves as the mask for the horizontal setting, since it includes the
        // bits of the right flag. The result must be compared for equality; a plain bit test would
        // take centred text for right-aligned. The baseline flag does the same for the vertical
        // setting below.
        unsigned h = c.align & kAlignCenter;
        // The slack of 4 pixels leaves room for the space that glyphs keep at their sides: the
        // anchor fixes the text's advance box, not its ink.
        if (h == kAlignLeft)
            EXPECT_NEAR(ink.left, 200, 4);
        else if (h == kAlignRight)
            EXPECT_NEAR(ink.right, 200, 4);
        else
            EXPECT_NEAR((ink.left + ink.right) / 2, 200, 4);
        unsigned v = c.align & kAlignBaseline;
        if (v == kAlignTop)
            EXPECT_GE(ink.top, 100);
        else if (v == kAlignBottom)
            EXPECT_LE(ink.bottom, 101);
        else {
            EXPECT_LT(ink.top, 100); // digits stand on the baseline, the descender of 'y' goes below
            EXPECT_GT(ink.bottom, 100);
        }
    }
}

TEST(TextTest, HeightScalesWithTheMappingAndEscapementTurnsTheText) {
    // A 30-unit title in a picture played at half size is about half as tall.
    auto inkOf = [](int escapement, int targetW, int targetH) {
        TPictureDC rec;
        rec.SetWindowExt(1400, 1000);
        rec.SetBkMode(TBkMode::Transparent);
        // The escapement counts tenths of a degree, so 900 is a quarter turn.
        rec.SelectFont(TFont(30, escapement));
        rec.SetTextAlign(kAlignCenter | kAlignBaseline);
        rec.TextOut(700, 500, "HHHHHHHH");
        return InkBox(rec.Close().ToBitmap(targetW, targetH));
    };
    TRect full = inkOf(0, 1400, 1000);
    TRect half = inkOf(0, 700, 500);
    // Glyph heights round to whole pixels, which weighs more at small sizes, so ratios from 0.35
    // to 0.65 pass.
    EXPECT_NEAR(double(half.Height()) / full.Height(), 0.5, 0.15);
    EXPECT_GT(full.Width(), full.Height());
    TRect up = inkOf(900, 1400, 1000); // reads upward: tall and narrow
    EXPECT_GT(up.Height(), up.Width());
}

TEST(TextTest, ExtentGrowsWithTextAndHeightIsTheCell) {
    TPictureDC dc;
    dc.SelectFont(TFont(16));
    TSize one = dc.GetTextExtent("0.5");
    TSize two = dc.GetTextExtent("0.5 0.5 0.5");
    // The height is that of the font's cell, not of the ink, so it matches the 16 asked for
    // although digits are shorter.
    EXPECT_EQ(one.cy, 16);
    // The longer text holds the short one three times plus two blanks, so it must be more than
    // twice as wide.
    EXPECT_GT(two.cx, 2 * one.cx);
}

// Advances are kept per font and text: each font's own width places its right-aligned text, whichever font
// measured the same text before.
TEST(TextTest, EachFontPlacesItsTextByItsOwnWidth) {
    TFont bold(30, 0, 700), italic(30), mono(30, 0, 400, TFontFamily::Modern), large(45);
    italic.bItalic = true;
    // The plain font stands at both ends of the list. Its second turn comes after four other fonts
    // have measured the same text and must still give the first width.
    const TFont fonts[] = {TFont(30), bold, italic, mono, large, TFont(30)};
    std::vector<int> widths;
    for (const TFont& font : fonts) {
        SCOPED_TRACE(widths.size());
        TBitmap b(600, 200);
        TBitmapDC dc(b);
        dc.SetBkMode(TBkMode::Transparent);
        dc.SelectFont(font);
        dc.SetTextAlign(kAlignRight | kAlignBaseline);
        dc.TextOut(500, 100, "Wxyz 123");
        const TRect ink = InkBox(b);
        ASSERT_FALSE(ink.IsEmpty());
        // Right-aligned text starts at the anchor less its width, so a width taken from another
        // font would shift this edge away from 500.
        EXPECT_NEAR(ink.right, 500, 4);
        widths.push_back(dc.GetTextExtent("Wxyz 123").cx);
    }
    EXPECT_GT(widths[1], widths[0]); // bold
    EXPECT_NE(widths[3], widths[0]); // monospaced
    EXPECT_NEAR(double(widths[4]) / widths[0], 1.5, 0.1);
    EXPECT_EQ(widths[5], widths[0]);
}

#if defined(__x86_64__)
// Qt's drawing may leave the upper halves of the wide vector registers in use, which slows the scalar
// arithmetic that follows on the thread several times over; drawing leaves them clear.
TEST(TextTest, DrawingLeavesTheWideRegistersClear) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    // XGETBV with index 1 faults on a processor that lacks it, so the feature bit is tested first
    // and the test is skipped without it.
    if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & 4u)) GTEST_SKIP() << "no XGETBV of the registers in use";
    auto upperInUse = [] {
        unsigned lo = 0, hi = 0;
        asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
        // Bit 2 stands for the upper halves of the 256-bit registers.
        return (lo & 4u) != 0;
    };
    TBitmap bitmap(400, 200);
    TBitmapDC dc(bitmap);
    dc.SelectFont(TFont(30));
    for (const char* text : {"dt = 1.000000 sec  ", "#it = 1519   ", "t = 138600 sec  "}) {
        dc.TextOut(10, 50, text);
        // The state is read straight after each call, so a failure points to the operation that
        // left the registers in use.
        EXPECT_FALSE(upperInUse()) << text;
        dc.GetTextExtent(text);
        EXPECT_FALSE(upperInUse()) << text;
        dc.FillRect(TRect{0, 0, 400, 200}, TBrush::White());
        EXPECT_FALSE(upperInUse()) << text;
    }
}
#endif

TEST(TextTest, UpdateCurrentPositionMovesAlongTheText) {
    TPictureDC dc;
    dc.SelectFont(TFont(18));
    dc.SetTextAlign(kAlignLeft | kAlignTop | kAlignUpdateCP);
    dc.MoveTo(100, 50);
    // With kAlignUpdateCP the coordinates passed are ignored: the text starts at the current
    // position (100, 50), which then moves right by the text's width.
    dc.TextOut(0, 0, "legend");
    EXPECT_EQ(dc.GetCurrentPosition().y, 50);
    EXPECT_EQ(dc.GetCurrentPosition().x, 100 + dc.GetTextExtent("legend").cx);
}

TEST(ExportTest, SvgAndPngHoldThePicture) {
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    rec.SelectBrush(TBrush(kRed));
    rec.Rectangle(100, 100, 700, 500);
    rec.TextOut(200, 600, "s (S)");
    TPicture pic = rec.Close();

    std::string svg = pic.ToSvg(700, 500);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // The label must appear in the SVG as readable text, not as drawn outlines.
    EXPECT_NE(svg.find("s (S)"), std::string::npos);
    ASSERT_TRUE(pic.SaveSvg("picture.svg", 700, 500));
    ASSERT_TRUE(pic.SavePng("picture.png", 700, 500));
    TBitmap back = TBitmap::LoadPng("picture.png");
    ASSERT_EQ(back.Width(), 700);
    ASSERT_EQ(back.Height(), 500);
    // At half size the rectangle covers 50 to 350 across and 50 to 250 down, so this pixel is well
    // inside it.
    EXPECT_EQ(back.PixelColor(200, 150), kRed);
    EXPECT_TRUE(TBitmap::LoadPng("no such file.png").IsEmpty());
}

TEST(ExportTest, ACopiedPictureIsIndependent) {
    TPicture a = PlotPicture();
    TPicture b = a;
    // Appending to the copy must leave the source alone, so the two sizes differ by exactly one.
    b.Append(TDrawOp{});
    EXPECT_EQ(a.Ops().size() + 1, b.Ops().size());
    // Played into another recording, the picture's operations are kept (and the context restored).
    TPictureDC rec;
    a.Play(rec);
    TPicture c = rec.Close();
    // Playing into a recording may add operations that set up and restore the context, so only a
    // lower bound holds for the total; the single rectangle is counted exactly.
    EXPECT_GE(c.Ops().size(), a.Ops().size());
    EXPECT_EQ(c.Count(TDrawOpKind::Rectangle), 1);
}

TEST(BitmapTest, PixelsAndBlits) {
    TBitmap b(10, 10);
    b.SetPixel(3, 4, 0x123456);
    b.SetPixel(-1, 0, 0); // ignored
    EXPECT_EQ(b.Pixel(3, 4), 0x123456u);
    EXPECT_EQ(b.PixelColor(3, 4), MakeColor(0x12, 0x34, 0x56));
    // Reading outside the bitmap gives 0, not white, although the valid indices end at 9.
    EXPECT_EQ(b.Pixel(10, 10), 0u);

    TBitmap target(20, 20);
    TBitmapDC dc(target);
    dc.DrawBitmap(b, 5, 5);
    // The pixel moves with the bitmap's corner: (3, 4) + (5, 5) = (8, 9). Copying the area from
    // (5, 5) brings it back to (3, 4).
    EXPECT_EQ(target.Pixel(8, 9), 0x123456u);
    TBitmap area = dc.CopyDeviceArea(TRect{5, 5, 15, 15});
    EXPECT_EQ(area.Width(), 10);
    EXPECT_EQ(area.Pixel(3, 4), 0x123456u);
}

// ----- runs of lines -----

namespace {

// A zigzag with steep, flat, backward and zero-length steps.
std::vector<TPoint> Zigzag() {
    // Points are 22 apart; where k % 7 is 3 the point is set back by 30, which makes that step 22
    // - 30 = -8. Every fifth point returns to y = 500, and the others stay within 100 to 900.
    std::vector<TPoint> pts;
    for (int k = 0; k < 60; ++k)
        pts.push_back(TPoint{20 + 22 * k - (k % 7 == 3 ? 30 : 0), 500 + int(400 * std::sin(0.9 * k)) * (k % 5 ? 1 : 0)});
    // Repeating the last point gives the zero-length step.
    pts.push_back(pts.back());
    return pts;
}

// Records the points as one run of LineTo, or as separate segments (a MoveTo before each LineTo).
TPicture Lines(const std::vector<TPoint>& pts, bool bSeparate, const TPen& pen) {
    TPictureDC rec;
    rec.SetWindowExt(1400, 1000);
    rec.SelectPen(pen);
    rec.MoveTo(pts[0].x, pts[0].y);
    for (size_t k = 1; k < pts.size(); ++k) {
        // This MoveTo goes to where the pen already is, yet it ends the run, so no segments are
        // joined.
        if (bSeparate) rec.MoveTo(pts[k - 1].x, pts[k - 1].y);
        rec.LineTo(pts[k].x, pts[k].y);
    }
    return rec.Close();
}

} // namespace

TEST(LineRunTest, ARunOfLinesIsRecordedAsOnePolylineEndingAtItsLastPoint) {
    TPictureDC rec;
    rec.SelectPen(TPen(kRed));
    rec.MoveTo(10, 10);
    rec.LineTo(20, 30);
    rec.LineTo(40, 35);
    EXPECT_EQ(rec.GetCurrentPosition(), (TPoint{40, 35})) << "the position follows the held lines";
    rec.LineTo(45, 90);
    // Any operation other than LineTo ends the run. The held lines are written first as a
    // Polyline, followed by a MoveTo to (45, 90), so that playback leaves the position where the
    // LineTo calls would have left it.
    rec.SetTextAlign(kAlignLeft | kAlignTop | kAlignUpdateCP);
    rec.TextOut(0, 0, "x"); // starts where the run ended
    rec.MoveTo(0, 0);
    rec.LineTo(5, 5); // a single segment stays a LineTo
    rec.SelectPen(TPen(kBlue, 0, TPenStyle::Dash));
    rec.LineTo(9, 9); // dashed and wide pens keep their segments
    rec.LineTo(12, 9);
    const TPicture pic = rec.Close();

    const std::vector<TDrawOp>& ops = pic.Ops();
    std::vector<TDrawOpKind> kinds;
    for (const TDrawOp& op : ops)
        kinds.push_back(op.kind);
    const std::vector<TDrawOpKind> expected = {
        TDrawOpKind::SelectPen, TDrawOpKind::MoveTo,   TDrawOpKind::Polyline,  TDrawOpKind::MoveTo,
        TDrawOpKind::SetTextAlign, TDrawOpKind::TextOut, TDrawOpKind::MoveTo, TDrawOpKind::LineTo,
        TDrawOpKind::SelectPen, TDrawOpKind::LineTo,   TDrawOpKind::LineTo};
    ASSERT_EQ(kinds, expected);
    // The polyline includes the starting point set by MoveTo, so three LineTo calls give four
    // points.
    EXPECT_EQ(ops[2].points, (std::vector<TPoint>{{10, 10}, {20, 30}, {40, 35}, {45, 90}}));
    EXPECT_EQ(ops[3].a, 45);
    EXPECT_EQ(ops[3].b, 90);

    TBitmap b(200, 200);
    {
        TBitmapDC dc(b);
        pic.Play(dc);
    }
    // No window extent was recorded, so logical units are pixels and the corner is found at its
    // own coordinates.
    EXPECT_EQ(b.PixelColor(20, 30), kRed) << "the corner of the first two segments";
}

// One polyline draws exactly the pixels of its segments drawn one by one, at every scale.
TEST(LineRunTest, APolylineDrawsThePixelsOfItsSegments) {
    const std::vector<TPoint> pts = Zigzag();
    for (const TPen& pen : {TPen(kRed), TPen(kBlue)}) {
        const TPicture run = Lines(pts, false, pen), separate = Lines(pts, true, pen);
        ASSERT_EQ(run.Count(TDrawOpKind::Polyline), 1);
        ASSERT_EQ(separate.Count(TDrawOpKind::Polyline), 0);
        // The sizes cover the scales 1 and 0.5, an enlargement by 1.5 and 1.7, and a very uneven
        // one of about 0.24 across and 0.9 down, where rounding could separate the two ways of
        // drawing.
        for (const TSize& size : {TSize{1400, 1000}, TSize{700, 500}, TSize{2100, 1700}, TSize{333, 901}}) {
            SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
            const TBitmap a = run.ToBitmap(size.cx, size.cy), b = separate.ToBitmap(size.cx, size.cy);
            int nDiffer = 0, nInk = 0;
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x) {
                    nDiffer += a.Pixel(x, y) != b.Pixel(x, y);
                    nInk += a.Pixel(x, y) != kWhitePixel;
                }
            EXPECT_EQ(nDiffer, 0);
            // Two blank bitmaps would also show no difference, so a minimum of ink is required.
            EXPECT_GT(nInk, 500);
        }
    }
}
