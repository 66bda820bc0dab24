// Screenshots against reference images, with a tolerance that forgives antialiasing and the glyph shapes of
// another font set-up while curves, frames and their places must agree.
//
//   ExpectLooksLikeReference(pWindow->GrabImage(), TOLVEX_SOURCE_DIR "/tests/app/data/aux_screen.png");
//
// With TOLVEX_UPDATE_REFERENCE=1 in the environment the image is written as the new reference instead (look
// at it before committing it). On a mismatch the image is saved beside the test as "<name>_actual.png".
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dc.h"

// Pixels of a and b of the same size that differ by more than nTolerance in some colour channel; -1 when the
// sizes differ.
inline long CountDifferentPixels(const TBitmap& a, const TBitmap& b, int nTolerance = 64) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    long n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const std::uint32_t p = a.Pixel(x, y), q = b.Pixel(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > nTolerance) {
                    ++n;
                    break;
                }
        }
    return n;
}

// At most fMaxFraction of the pixels may differ (default 1.5 %).
inline void ExpectLooksLikeReference(const TBitmap& image, const std::string& referencePath,
                                     double fMaxFraction = 0.015) {
    if (const char* update = std::getenv("TOLVEX_UPDATE_REFERENCE"); update && *update == '1') {
        ASSERT_TRUE(image.SavePng(referencePath)) << referencePath;
        GTEST_SKIP() << "reference written: " << referencePath;
    }
    const TBitmap expected = TBitmap::LoadPng(referencePath);
    ASSERT_FALSE(expected.IsEmpty()) << "no reference image " << referencePath;
    const long nDifferent = CountDifferentPixels(image, expected);
    ASSERT_GE(nDifferent, 0) << "size " << image.Width() << " x " << image.Height() << ", reference "
                             << expected.Width() << " x " << expected.Height();
    const long nAllowed = long(fMaxFraction * image.Width() * image.Height());
    EXPECT_LE(nDifferent, nAllowed) << "pixels differing from " << referencePath;
    if (nDifferent > nAllowed)
        image.SavePng(std::filesystem::path(referencePath).stem().string() + "_actual.png");
}
