// CScreenButton: hit test, toggling, recording, drawing, saved background and indicator.

#include <gtest/gtest.h>

#include <string>

#include "platform/script_gtest.h"
#include "platform/window.h"
#include "plot/screen_button.h"
#include "plot_test_util.h"

namespace {

// A bitmap with a different colour at every pixel, so that a misplaced copy shows.
TBitmap Pattern(int w, int h) {
    TBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, std::uint32_t((x * 7 + y * 131) & 0xFFFFFF));
    return b;
}

// Unequal sizes count as different images and end the comparison before any pixel is read.
bool SameImage(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

} // namespace

TEST(ScreenButton, HitTestOnEdgesAndInEitherOrder) {
    CScreenButton b;
    // With this kind a hit is only reported. The default kind, used in the next test, flips bState
    // on a hit.
    b.iKind = 1;
    // The order of the arguments is top, left, bottom, right.
    b.SetPosition(100.7f, 140.2f, 200.9f, 280.5f); // rounded down
    EXPECT_EQ(b.nTop, 100);
    EXPECT_EQ(b.nLeft, 140);
    EXPECT_EQ(b.nBottom, 200);
    EXPECT_EQ(b.nRight, 280);
    // HitTest multiplies x by 1.4 and compares y as it is. So 99.9 becomes 139.86, just left of
    // 140, and 200.1 becomes 280.14, just right of 280.
    struct Case {
        float x, y;
        bool bHit;
    } cases[] = {
        {100, 100, true},    {200, 200, true},     {150, 150, true}, // 1.4 x: 140 and 280 are the edges
        {99.9f, 150, false}, {200.1f, 150, false}, {150, 99, false}, {150, 201, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.HitTest(c.x, c.y), c.bHit) << c.x << "," << c.y;
    b.SetPosition(200, 280, 100, 140); // edges given the other way round
    for (const Case& c : cases)
        EXPECT_EQ(b.HitTest(c.x, c.y), c.bHit) << "swapped " << c.x << "," << c.y;
    EXPECT_FALSE(b.bState) << "a push button never changes its state";
}

TEST(ScreenButton, ToggleButtonFlipsOnEachHitAndRecordsAgain) {
    CScreenButton b;
    b.SetPosition(100, 140, 200, 280);
    b.SetTexts("off", 3, "on", 2);
    ASSERT_TRUE(b.Record());
    // This pointer is only compared and never read, because the hit below gives the button another
    // picture.
    const TPicture* first = b.hMetaFile;
    // HitTest is more than a query here: a hit flips the state and records the button with the
    // text of the new state. Each call therefore counts, and an extra one would turn the
    // expectations below around.
    EXPECT_TRUE(b.HitTest(150, 150));
    EXPECT_TRUE(b.bState);
    EXPECT_NE(b.hMetaFile, first);
    EXPECT_EQ(b.hMetaFile->Texts(), (std::vector<std::string>{"on"}));
    EXPECT_TRUE(b.HitTest(150, 150));
    EXPECT_FALSE(b.bState);
    EXPECT_EQ(b.hMetaFile->Texts(), (std::vector<std::string>{"off"}));
}

TEST(ScreenButton, HiddenButtonIsNeitherHitNorRecordedNorDrawn) {
    CScreenButton b;
    b.SetPosition(100, 140, 200, 280);
    // Recorded while still visible, so that there is a picture which the later Record must leave
    // in place.
    ASSERT_TRUE(b.Record());
    const TPicture* kept = b.hMetaFile;
    b.bHidden = true;
    EXPECT_FALSE(b.HitTest(150, 150));
    EXPECT_FALSE(b.bState);
    // Record and Draw report success for a hidden button although they do nothing, so their result
    // does not tell whether anything was drawn.
    EXPECT_TRUE(b.Record());
    EXPECT_EQ(b.hMetaFile, kept);
    TPictureDC dc;
    EXPECT_TRUE(b.Draw(dc));
    EXPECT_TRUE(dc.Close().IsEmpty());
}

TEST(ScreenButton, TextsAreCutAt999Characters) {
    CScreenButton b;
    EXPECT_EQ(b.pszOffText, "ScreenButton");
    EXPECT_EQ(b.pszOnText, "ON STATE");
    const std::string longText(2000, 'x');
    // The number after each text limits how much of it is taken: 3 of "abcdef" gives "abc". The
    // limit of 999 applies on top of it, so 2000 is cut to 999.
    b.SetTexts(longText.c_str(), 2000, "abcdef", 3);
    EXPECT_EQ(b.pszOffText, std::string(999, 'x'));
    EXPECT_EQ(b.pszOnText, "abc");
}

TEST(ScreenButton, DrawingOfFaceBorderAndText) {
    CScreenButton b;
    b.SetPosition(100, 140, 140, 280);
    b.SetTexts("restore TI noise", 16, "", 0);
    TPictureDC dc;
    // Draw works without a Record before it and puts the button in its present state straight into
    // the DC.
    b.Draw(dc);
    const TPicture pic = dc.Close();
    // The face between (x1 + 1, y2 + 1) and (x2, y1), filled with the off face and no outline.
    const std::vector<TDrawOp> rects = OpsOf(pic, TDrawOpKind::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // The corners are compared as they were passed, lower left (141, 141) and then upper right
    // (280, 100), so y runs from the larger to the smaller value.
    EXPECT_EQ(rects[0].rect, (TRect{141, 141, 280, 100}));
    // Light edges right and top, dark edges bottom and left, the shadow inside.
    const std::vector<Segment> lines = Segments(pic);
    EXPECT_EQ(lines, (std::vector<Segment>{{280, 100, 280, 140, 0xDCDCDC},
                                           {280, 100, 140, 100, 0xDCDCDC},
                                           {140, 140, 280, 140, 0x646464},
                                           {140, 140, 140, 100, 0x646464},
                                           {141, 139, 279, 139, 0x969696},
                                           {141, 139, 141, 101, 0x969696}}));
    const std::vector<DrawnText> texts = Texts(pic);
    ASSERT_EQ(texts.size(), 1u);
    // The text is centred between the edges, (140 + 280) / 2 = 210, and its bottom lies one unit
    // above the lower edge at 140.
    EXPECT_EQ(texts[0].x, 210);
    EXPECT_EQ(texts[0].y, 139);
    EXPECT_EQ(texts[0].align, unsigned(kAlignCenter | kAlignBottom));
    EXPECT_EQ(texts[0].color, 0x960000u);
    EXPECT_EQ(texts[0].font, hButtonFont);
    EXPECT_EQ(OpsOf(pic, TDrawOpKind::TextOutClipped).at(0).rect, (TRect{140, 100, 280, 140}));

    // Pressed, bold, number text: white face, double outline, raised text on its baseline.
    b.bPressed = true;
    b.SetBold();
    b.SetNumberText();
    TPictureDC dc2;
    b.Draw(dc2);
    const TPicture pressed = dc2.Close();
    EXPECT_EQ(OpsOf(pressed, TDrawOpKind::SelectBrush).at(1).brush, TBrush(0xFFFFFF));
    // Two outlines of four edges each, against the six lines of the raised button above.
    EXPECT_EQ(Segments(pressed).size(), 8u);
    const std::vector<DrawnText> t2 = Texts(pressed);
    // The baseline lies three units above the lower edge, 140 - 3, where the plain text had its
    // bottom at 139.
    EXPECT_EQ(t2.at(0).y, 137);
    EXPECT_EQ(t2.at(0).align, unsigned(kAlignCenter | kAlignBaseline));
    EXPECT_EQ(t2.at(0).font.nWeight, 900);
}

TEST(ScreenButton, SavedAreaFollowsTheClientSize) {
    TBitmap window = Pattern(700, 500);
    CScreenButton b;
    b.SetPosition(100, 140, 200, 280);
    TBitmapDC dc(window);
    // In a client area of 700 x 500 a logical unit is half a pixel: 140..280 becomes 70..140 and
    // 100..200 becomes 50..100. The saved area reaches two pixels further on the left, right and
    // bottom and one pixel further at the top.
    ASSERT_TRUE(b.SaveBackground(dc));
    // x 68..142 and y 49..102, both ends included.
    EXPECT_EQ(b.hBackground.Width(), 75);
    EXPECT_EQ(b.hBackground.Height(), 54);
    // Opposite corners are compared, the second at width - 1 and height - 1, so a shifted copy
    // shows as well as a wrong size.
    EXPECT_EQ(b.hBackground.Pixel(0, 0), window.Pixel(68, 49));
    EXPECT_EQ(b.hBackground.Pixel(74, 53), window.Pixel(142, 102));
}

TEST(ScreenButton, RestoringTheBackgroundRemovesTheButtonPixelForPixel) {
    const TBitmap original = Pattern(700, 500);
    TBitmap window = original;
    CScreenButton b;
    b.SetPosition(100, 140, 200, 280);
    b.SetTexts("remove TI and RI", 16, "remove TI and RI", 16);
    ASSERT_TRUE(b.Record());
    {
        TBitmapDC dc(window);
        // The background has to be saved before the button is played, otherwise the restored area
        // would contain the button itself.
        ASSERT_TRUE(b.SaveBackground(dc));
        b.hMetaFile->PlayInto(dc, TRect{0, 0, 700, 500});
        // The indicator covers x from 154 to 166 and so lies outside the saved area, which ends at
        // 142. Copying the background back cannot remove it; it has to be erased separately.
        b.DrawIndicator(dc, 160, 75, 6, 0x0000FF, 0x00FF00);
    }
    EXPECT_FALSE(SameImage(window, original)) << "the button was drawn";
    {
        TBitmapDC dc(window);
        EXPECT_TRUE(b.RestoreBackground(dc));
    }
    EXPECT_EQ(b.nIndicatorRadius, 0) << "the indicator is erased with the background";
    // Outside the indicator (which leaves its dot) the window is as before.
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 700; ++x)
            if (std::abs(x - 160) > 6 || std::abs(y - 75) > 6) {
                // ASSERT ends the test at the first wrong pixel instead of reporting each one of a
                // misplaced area.
                ASSERT_EQ(window.Pixel(x, y), original.Pixel(x, y)) << x << "," << y;
            }

    // A button that has saved no background has nothing to put back and reports this with false.
    CScreenButton never;
    TBitmapDC dc(window);
    EXPECT_FALSE(never.RestoreBackground(dc));
}

TEST(ScreenButton, IndicatorRadiusZeroOnlyErases) {
    CScreenButton b;
    TPictureDC dc;
    b.DrawIndicator(dc, 50, 60, 8, 0x0000FF, 0x00FF00);
    EXPECT_EQ(b.nIndicatorRadius, 8);
    EXPECT_EQ(b.crIndicatorDot, 0x00FF00u);
    // With radius 0 the new position is not used. The erasing happens at the remembered centre
    // (50, 60) with the remembered radius 8, which gives the disc from (42, 52) to (58, 68).
    b.DrawIndicator(dc, 90, 90, 0, 0x0000FF, 0x00FF00);
    EXPECT_EQ(b.nIndicatorRadius, 0);
    const TPicture pic = dc.Close();
    std::vector<TRect> ellipses;
    for (const TDrawOp& op : OpsOf(pic, TDrawOpKind::Ellipse))
        ellipses.push_back(op.rect);
    // Three rims, then the white disc and the dot where it was; nothing at (90, 90).
    EXPECT_EQ(ellipses, (std::vector<TRect>{{42, 52, 58, 68},
                                            {43, 53, 57, 67},
                                            {44, 54, 56, 66},
                                            {42, 52, 58, 68},
                                            {48, 58, 52, 62},
                                            {49, 59, 51, 61},
                                            {50, 60, 51, 61}}));
}

class ScreenButtonWindow : public TScriptedTest {};

TEST_F(ScreenButtonWindow, ShowPlaysTheButtonOntoTheClientArea) {
    TFrameWindow w(nullptr, "test");
    ASSERT_TRUE(w.Resize(700, 500));
    w.UpdateWindow();
    const TBitmap before = w.GrabImage();
    CScreenButton b;
    b.SetPosition(100, 140, 200, 280);
    b.Record();
    // The picture is already recorded, so this shows that Show itself looks at bHidden.
    b.bHidden = true;
    b.Show(&w);
    EXPECT_TRUE(SameImage(w.GrabImage(), before));
    b.bHidden = false;
    // Saved while the window is still untouched, since the hidden button drew nothing.
    ASSERT_TRUE(b.SaveBackground(&w));
    b.Show(&w);
    // The face (off colour 0xC8C8C8) covers the middle of the button: logical (210, 150) is pixel (105, 75).
    EXPECT_EQ(w.GrabImage().PixelColor(105, 60), 0xC8C8C8u);
    ASSERT_TRUE(b.RestoreBackground(&w));
    // No indicator was drawn in this test, so the whole window can be compared without leaving out
    // a square around a dot.
    EXPECT_TRUE(SameImage(w.GrabImage(), before));
}
