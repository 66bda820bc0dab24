// Large pictures played again come from what the device drew the time before. Whatever was below, the
// pixels must be those of playing the operations, and a window's transcript must get the same texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/internal.h"
#include "tests/support/image_compare.h"
#include "platform/script.h"
#include "platform/window.h"

namespace {

constexpr int kWidth = 420, kHeight = 300;

// A plot-like picture of some 40000 points: a framed background, symbols and curves on it, symbols, one curve
// and texts reaching beyond it, labels outside it.
TPicture PlotPicture() {
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    dc.SelectPen(TPen(MakeColor(0, 0, 0)));
    dc.SelectBrush(TBrush(MakeColor(250, 250, 240)));
    dc.Rectangle(150, 100, 1250, 850);
    dc.SetBkMode(TBkMode::Transparent);
    dc.SetTextColor(MakeColor(20, 20, 120));
    dc.TextOut(20, 400, "absorbance [OD]");
    dc.TextOut(600, 900, "radius [cm]");
    dc.TextOut(1200, 120, "beyond the frame");
    for (int c = 0; c < 40; ++c) {
        const TColor color = MakeColor(40 * (c % 6), 255 - 5 * c, 30 * (c % 8));
        dc.SelectPen(TPen(color));
        dc.SelectBrush(TBrush(color));
        for (int k = 0; k < 500; ++k) {
            const int x = 170 + 2 * k + c, y = 820 - (k * k) / 400 - 3 * c;
            dc.Ellipse(x - 6, y - 6, x + 6, y + 6);
        }
        dc.MoveTo(170, 300 + 10 * c);
        for (int k = 1; k < 500; ++k)
            dc.LineTo(170 + 2 * k, 300 + 10 * c + (k % 7) * 3);
    }
    for (int k = 0; k < 30; ++k) // symbols on the frame's edges, partly outside
        dc.Ellipse(140 + (k % 3) * 5, 120 + 24 * k, 160 + (k % 3) * 5, 140 + 24 * k);
    dc.SelectPen(TPen(MakeColor(200, 0, 0)));
    dc.MoveTo(100, 500);
    for (int k = 1; k < 300; ++k)
        dc.LineTo(100 + 4 * k, 500 + (k % 5) * 4); // from outside the frame across it
    return dc.Close();
}

TBitmap Noise(unsigned seed) {
    TBitmap b(kWidth, kHeight);
    std::mt19937 rng(seed);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            b.SetPixel(x, y, rng() & 0xFFFFFF);
    return b;
}

// The picture played into the bitmap's whole area.
void PlayOnto(const TPicture& picture, TBitmap& bitmap) {
    TBitmapDC dc(bitmap);
    picture.PlayInto(dc, TRect{0, 0, kWidth, kHeight});
}

} // namespace

// One picture played again and again onto backgrounds that are the same, partly the same, or its own last
// result (the labels outside the frame blend over themselves), each time against a picture of the same
// operations seen for the first time.
TEST(PictureCacheTest, PlayingAgainGivesThePixelsOfPlaying) {
    ASSERT_TRUE(EnsureQt());
    const TPicture picture = PlotPicture();
    ASSERT_GE(picture.Ops().size(), 20000u);
    struct Case {
        const char* what;
        TBitmap below;
    };
    TBitmap white(kWidth, kHeight);
    TBitmap noise = Noise(7), otherNoise = Noise(8);
    TBitmap accumulated = white;
    std::vector<Case> cases{{"first", white},  {"second", white},       {"third", white},
                            {"noise", noise},  {"other noise", otherNoise}, {"noise again", noise},
                            {"white again", white}};
    for (int k = 0; k < 6; ++k)
        cases.push_back({"over its own result", TBitmap()});
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap& below = c.below.IsEmpty() ? accumulated : c.below;
        TBitmap played = below, expected = below;
        PlayOnto(picture, played);
        PlayOnto(PlotPicture(), expected); // new operations: played as they come
        EXPECT_EQ(CountDifferentPixels(played, expected, 0), 0);
        if (c.below.IsEmpty()) accumulated = played;
    }
}

// Another mapping, size or clip is another result; a changed picture is a new one.
TEST(PictureCacheTest, StateSizeAndContentSelectTheResult) {
    ASSERT_TRUE(EnsureQt());
    TPicture picture = PlotPicture();
    for (const TRect target : {TRect{0, 0, kWidth, kHeight}, TRect{10, 20, kWidth - 40, kHeight - 30}}) {
        for (const bool bClip : {false, true}) {
            for (int round = 0; round < 3; ++round) {
                TBitmap played(kWidth, kHeight), expected(kWidth, kHeight);
                for (auto [pBitmap, pPicture] :
                     {std::pair<TBitmap*, TPicture*>{&played, &picture}, std::pair<TBitmap*, TPicture*>{&expected, nullptr}}) {
                    const TPicture fresh = PlotPicture();
                    TBitmapDC dc(*pBitmap);
                    if (bClip) dc.SetClipRect(TRect{50, 40, 300, 200});
                    (pPicture ? *pPicture : fresh).PlayInto(dc, target);
                }
                EXPECT_EQ(CountDifferentPixels(played, expected, 0), 0) << round << " " << target.left << " " << bClip;
            }
        }
    }
    TBitmap before(kWidth, kHeight);
    PlayOnto(picture, before);
    TDrawOp op;
    op.kind = TDrawOpKind::FillRect;
    op.rect = TRect{0, 0, 700, 500};
    op.brush = TBrush(MakeColor(0, 0, 255));
    const std::uint64_t serial = picture.Serial();
    picture.Append(op);
    EXPECT_NE(picture.Serial(), serial);
    TBitmap after(kWidth, kHeight);
    PlayOnto(picture, after);
    EXPECT_EQ(after.PixelColor(5, 5), MakeColor(0, 0, 255));
}

// More pictures than are kept, in turn, at sizes of their own: each result kept again lives in storage that
// another result left, and must still give the pixels of playing.
TEST(PictureCacheTest, ResultsKeptInTheStorageOfOthersGiveThePixelsOfPlaying) {
    ASSERT_TRUE(EnsureQt());
    std::vector<TPicture> pictures;
    std::vector<TRect> targets;
    for (int k = 0; k < 6; ++k) {
        pictures.push_back(PlotPicture());
        targets.push_back(TRect{5 * k, 3 * k, kWidth - 20 * k, kHeight - 15 * k});
    }
    const TBitmap noise = Noise(11);
    for (int round = 0; round < 4; ++round)
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            SCOPED_TRACE("round " + std::to_string(round) + ", picture " + std::to_string(k));
            TBitmap played = round % 2 ? noise : TBitmap(kWidth, kHeight);
            TBitmap expected = played;
            {
                TBitmapDC dc(played);
                pictures[k].PlayInto(dc, targets[k]);
            }
            {
                TBitmapDC dc(expected);
                PlotPicture().PlayInto(dc, targets[k]);
            }
            EXPECT_EQ(CountDifferentPixels(played, expected, 0), 0);
        }
}

// A window's transcript records the played texts each time, whether drawn or taken from before.
TEST(PictureCacheTest, PlayedTextsAreRecordedEveryTime) {
    ASSERT_TRUE(EnsureQt());
    TScript::Begin();
    {
        TFrameWindow window(nullptr, "plots");
        window.Resize(kWidth, kHeight);
        const TPicture picture = PlotPicture();
        for (int k = 1; k <= 6; ++k) {
            {
                TClientDC dc(window);
                if (k != 5) dc.FillRect(TRect{0, 0, kWidth, kHeight}, TBrush(MakeColor(255, 255, 255)));
                picture.PlayInto(dc, TRect{0, 0, kWidth, kHeight});
            }
            const std::vector<TScriptRecord> texts = TScript::Records("played-text");
            ASSERT_EQ(texts.size(), 3u * k);
            EXPECT_EQ(texts[3 * (k - 1)].sText, "absorbance [OD]");
            EXPECT_EQ(texts[3 * k - 1].sText, "beyond the frame");
        }
    }
    TScript::End();
}
