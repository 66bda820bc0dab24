// The auxiliary screen as the window shows it: the temperature log of three real scans at 700 x 500 pixels
// against a reference image, and the screen without it after the next paint.
#include <gtest/gtest.h>

#include "display_fixture.h"
#include "resources/command_ids.h"
#include "tests/support/image_compare.h"

TEST_F(TDisplayCommandsTest, AuxiliaryScreenMatchesTheReferenceImage) {
    ASSERT_TRUE(pWindow->Resize(700, 500));
    LoadWithPlots();
    bShowDisclaimerText = 0;
    pWindow->SendCommand(CM_SHOW_TEMPERATURE_PLOT);
    pWindow->UpdateWindow();
    EXPECT_EQ(pAuxPlot, nullptr) << "shown once";
    ExpectLooksLikeReference(pWindow->GrabImage(),
                             std::string(TOLVEX_SOURCE_DIR) + "/tests/app/data/aux_screen_temperature.png");

    // The next paint shows nothing of it.
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    const TBitmap after = pWindow->GrabImage();
    long nDark = 0;
    for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x)
            nDark += after.Pixel(x, y) != 0xFFFFFFu;
    EXPECT_EQ(nDark, 0);
}
