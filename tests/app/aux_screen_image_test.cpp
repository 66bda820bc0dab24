// The auxiliary screen as the window shows it: the temperature log of three real scans at 700 x 500 pixels
// against a reference image, and the analysis panels instead after the next paint.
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

    // The next paint shows the analysis panels again instead.
    const TBitmap shown = pWindow->GrabImage();
    Repaint(pWindow.get());
    pWindow->UpdateWindow();
    EXPECT_EQ(bAuxPlotShown, 0);
    const TBitmap after = pWindow->GrabImage();
    long nChanged = 0;
    for (int y = 0; y < after.Height(); ++y)
        for (int x = 0; x < after.Width(); ++x)
            nChanged += after.Pixel(x, y) != shown.Pixel(x, y);
    EXPECT_GT(nChanged, 1000) << "the temperature log is gone";
}
