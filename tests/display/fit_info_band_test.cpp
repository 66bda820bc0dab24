// The band of the fit information over a table of client sizes in both panel layouts: its rows and columns hold
// every slot of the text, the columns are wide enough for whole lines where the client allows two of them, the
// data panel starts below the band and keeps at least a third of its height, and without a fit nothing moves.
#include "display/fit_info_band.h"

#include <gtest/gtest.h>

#include <string>

#include "data/panel_layout.h"
#include "fitting/fit_info.h"
#include "fitting/run_state.h"

namespace {

class FitInfoBandTest : public ::testing::Test {
protected:
    void SetUp() override { bFitAvailable = 1; }
    void TearDown() override {
        bFitAvailable = 0;
        SetTwoPanelLayout();
    }
};

TEST_F(FitInfoBandTest, HoldsEverySlotAndLeavesTheDataPanelBelowIt) {
    struct Case {
        int w, h;
        bool bThreePanels;
        int columns; // of the text in the band
    } cases[] = {{1600, 981, true, 3}, {1400, 1000, false, 3}, {1354, 900, true, 2}, {1000, 700, true, 2},
                 {1000, 700, false, 2}, {700, 500, false, 2}, {1400, 300, false, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.bThreePanels ? ", three panels" : ""));
        if (c.bThreePanels) SetThreePanelLayout();
        else SetTwoPanelLayout();
        const TRect band = FitInfoBand(c.w, c.h);
        ASSERT_FALSE(band.IsEmpty());
        EXPECT_EQ(band.left + kFitInfoInset, kFitInfoLeft) << "the first line where it is composed";
        EXPECT_EQ(band.top + kFitInfoInset, 10);
        const int rows = (band.Height() - 2 * kFitInfoInset) / kFitInfoPitch;
        const int columns = (kFitInfoSlots + rows - 1) / rows;
        EXPECT_EQ(columns, c.columns);
        if (c.w >= 2 * kFitInfoColumnWidth + 2 * kFitInfoLeft && c.h >= 500) { // a low client: narrower columns
            EXPECT_GE((band.Width() - 2 * kFitInfoInset) / columns, kFitInfoColumnWidth) << "whole lines";
        }
        const int top = DataPanelTopBelowBand(c.w, c.h);
        EXPECT_GE(top * c.h, (band.bottom + kFitInfoBandGap) * 1000) << "the data panel below the band";
        EXPECT_LE(3 * (top - nDataPanelTop), 2 * (nDataPanelBottom - nDataPanelTop)) << "a third of the panel stays";
        bFitAvailable = 0;
        EXPECT_EQ(DataPanelTopBelowBand(c.w, c.h), nDataPanelTop) << "no band before a fit";
        bFitAvailable = 1;
    }
    EXPECT_TRUE(FitInfoBand(0, 700).IsEmpty());
    EXPECT_EQ(DataPanelTopBelowBand(1000, 0), nDataPanelTop);
}

} // namespace
