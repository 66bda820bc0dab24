// CProgressLine: the growing bar and the restored window area.

#include <gtest/gtest.h>

#include "platform/script_gtest.h"
#include "platform/window.h"
#include "plot/progress_line.h"
#include "plot_test_util.h"

namespace {

TBitmap Pattern(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, std::uint32_t((x * 13 + y * 257) & 0xFFFFFF));
    return b;
}

// The sizes are compared first, so Pixel is asked only for coordinates that both bitmaps have.
bool SameImage(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// The progress lines (in crProgress) of a picture: their end x.
std::vector<int> ProgressEnds(const TPicture& pic, TColor color) {
    std::vector<int> ends;
    // Segments returns the lines in drawing order, so the result holds one end per drawn row, in
    // the order the rows were drawn.
    for (const Segment& s : Segments(pic))
        if (s.color == color) ends.push_back(s.x1);
    return ends;
}

} // namespace

TEST(ProgressLine, OnlyGrowingValuesDraw) {
    CProgressLine bar;
    TPictureDC dc;
    bar.Start(dc, 10, 150);
    // The bar is 100 units long, so a value v fills it up to 10 + 100 * v: 0.3 ends at 40 and 0.5
    // at 60.
    EXPECT_EQ(bar.nEndX, 110);
    EXPECT_EQ(bar.nEndY, 153);
    bar.UpdateOnDC(0.3f, dc);
    EXPECT_EQ(ProgressEnds(dc.Close(), 0x0000FF), (std::vector<int>{40, 40, 40, 40}));

    // Each further update gets a new recording, so that its picture shows what this one call drew.
    TPictureDC dc2;
    bar.UpdateOnDC(0.2f, dc2); // smaller: nothing
    EXPECT_TRUE(dc2.Close().IsEmpty());
    TPictureDC dc3;
    bar.UpdateOnDC(0.5f, dc3);
    const TPicture pic = dc3.Close();
    // Four rows y - 1 .. y + 2: the empty bar to 110, then the filled part to 10 + 50.
    EXPECT_EQ(ProgressEnds(pic, 0xC8C8C8), (std::vector<int>{110, 110, 110, 110}));
    EXPECT_EQ(ProgressEnds(pic, 0x0000FF), (std::vector<int>{60, 60, 60, 60}));
    std::vector<int> rows;
    for (const Segment& s : Segments(pic))
        if (s.color == 0x0000FF) rows.push_back(s.y0);
    // The order of the rows is checked too: the row above the start comes last.
    EXPECT_EQ(rows, (std::vector<int>{150, 151, 152, 149}));
    EXPECT_EQ(bar.fValue, 0.5f);
}

TEST(ProgressLine, FullAndOverfullValuesEndAtTheBarsEnd) {
    CProgressLine bar;
    bar.SetBlue();
    TPictureDC dc;
    bar.Start(dc, 10, 150);
    bar.UpdateOnDC(1.0f, dc);
    // Both updates go into one picture. A second drawing would give eight ends instead of four,
    // although 2.5 is larger than the value before.
    bar.UpdateOnDC(2.5f, dc); // already full: nothing more
    const TPicture pic = dc.Close();
    EXPECT_EQ(ProgressEnds(pic, 0xFF6400), (std::vector<int>{110, 110, 110, 110}));
}

TEST(ProgressLine, FinishRestoresTheSavedArea) {
    struct Case {
        const char* name;
        std::vector<float> values;
    } cases[] = {
        {"no update", {}},
        {"half", {0.3f, 0.2f, 0.5f}},
        {"beyond the maximum", {0.5f, 3.0f}},
    };
    // An unclamped 3.0 would end at 10 + 300 = 310, beyond the 300 pixels of the bitmap. The case
    // without values checks that Finish works directly after Start.
    for (const Case& c : cases) {
        const TBitmap original = Pattern(300, 200);
        TBitmap window = original;
        CProgressLine bar;
        {
            TBitmapDC dc(window);
            bar.Start(dc, 10, 150);
            for (float v : c.values)
                bar.UpdateOnDC(v, dc);
        }
        // Without this check the test would also pass for a bar that never draws.
        if (!c.values.empty()) {
            EXPECT_FALSE(SameImage(window, original)) << c.name;
        }
        {
            // Finish gets a new DC on the same bitmap, so the saved area has to be kept by the bar
            // and not by the DC it was started on.
            TBitmapDC dc(window);
            bar.Finish(dc);
        }
        EXPECT_TRUE(SameImage(window, original)) << c.name;
    }
}

class ProgressLineWindow : public TScriptedTest {};

TEST_F(ProgressLineWindow, StartUpdateFinishLeaveTheWindowUnchanged) {
    TFrameWindow w(nullptr, "test");
    ASSERT_TRUE(w.Resize(400, 300));
    w.UpdateWindow();
    const TBitmap before = w.GrabImage();
    CProgressLine bar;
    bar.Start(&w, 20, 100);
    bar.Update(0.5f, &w);
    // The bar runs from 20 to 120 and half of it ends at 70, so x = 30 lies in the filled part and
    // x = 100 in the empty part.
    EXPECT_EQ(w.GrabImage().PixelColor(30, 100), 0x0000FFu);
    EXPECT_EQ(w.GrabImage().PixelColor(100, 100), 0xC8C8C8u);
    bar.Finish(&w);
    EXPECT_TRUE(SameImage(w.GrabImage(), before));
}
