// A rendered plot on the window and on the clipboard, and live overlays played onto the window.

#include <gtest/gtest.h>

#include "platform/script_gtest.h"
#include "platform/services.h"
#include "platform/window.h"
#include "plot/overlay_window.h"
#include "plot/winplot.h"
#include "plot_test_util.h"

namespace {

class PlotWindow : public TScriptedTest {
  protected:
    // A plot over the whole window with logical x = x, logical y = 1000 - y.
    void SetUp() override {
        TScriptedTest::SetUp();
        ASSERT_TRUE(window.Resize(700, 500));
        window.UpdateWindow();
        plot.SetRect(0, 0, 1000, 1000);
        plot.AddCurve(frame->get());
        plot.SetRange(0, 1400, 0, 1000);
    }
    TFrameWindow window{nullptr, "test"};
    std::unique_ptr<TestCurve> frame = MakeCurve({0, 1400}, {0, 1000});
    CWINPlot plot;
};

} // namespace

TEST_F(PlotWindow, RenderedPlotPlaysIntoThePanelAndCopiesToTheClipboard) {
    plot.SetCurveColor(0, 0x00FF00);
    ASSERT_TRUE(plot.Render());
    {
        TClientDC dc(window);
        plot.hMetaFile->PlayInto(dc, TRect{0, 0, 350, 250}); // the upper left quarter
    }
    // The curve runs from the bottom left to the top right corner of the panel.
    const TBitmap img = window.GrabImage();
    EXPECT_EQ(img.PixelColor(175, 125), 0x00FF00u);
    EXPECT_NE(img.PixelColor(525, 125), 0x00FF00u);

    ASSERT_TRUE(CopyPictureToClipboard(*plot.hMetaFile));
    const TPicture copied = TScript::ClipboardPicture();
    EXPECT_EQ(copied.Ops().size(), plot.hMetaFile->Ops().size());
    EXPECT_EQ(TScript::Records("clipboard").at(0).sDetail, "picture");
}

TEST_F(PlotWindow, LiveCurvesAreDrawnOverThePlotsAxes) {
    // A profile at rest height 600 from x = 200 to 1200: pixels (100..600, 200) of the 700 x 500 window.
    float x[3] = {0, 200, 1200}, y[3] = {0, 600, 600};
    ASSERT_TRUE(DrawOverlayOnWindow(&window, &plot, x, y, 2, MakeColor(150, 0, 150), -1, 0));
    TBitmap img = window.GrabImage();
    EXPECT_EQ(img.PixelColor(350, 200), MakeColor(150, 0, 150));
    EXPECT_NE(img.PixelColor(350, 150), MakeColor(150, 0, 150));

    double dx[3] = {0, 200, 1200}, dy[3] = {0, 300, 300};
    ASSERT_TRUE(DrawOverlayOnWindowDouble(&window, &plot, dx, dy, 2, MakeColor(0, 0, 255), -1, 1));
    EXPECT_EQ(window.GrabImage().PixelColor(350, 350), MakeColor(0, 0, 255));

    EXPECT_FALSE(DrawOverlayOnWindow(&window, &plot, x, y, 0, 0, -1, 0));
    EXPECT_FALSE(DrawOverlayOnWindow(&window, nullptr, x, y, 2, 0, -1, 0));
    EXPECT_FALSE(DrawOverlayOnWindow(nullptr, &plot, x, y, 2, 0, -1, 0));
}
