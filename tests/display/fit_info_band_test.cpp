// The band of the fit information over a table of client sizes in both panel layouts: its rows and columns hold
// every slot of the text and the pointer read-out's cell, the text's columns are wide enough for whole lines
// where the client allows two of them at their full height, the data panel starts below the band and keeps at
// least a third of its height, and the band is there exactly while the fit information is shown.
#include "display/fit_info_band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/panel_layout.h"
#include "data/scan_set.h"
#include "fitting/fit_info.h"
#include "fitting/lamm_error_report.h"
#include "fitting/run_state.h"

namespace {

class FitInfoBandTest : public ::testing::Test {
protected:
    void SetUp() override {
        nScans = 1;
        bModelComputed = 1;
        bFitAvailable = 1;
    }
    void TearDown() override {
        nScans = 0;
        ResetRunState();
        bFitRunning = 0;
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
        const std::vector<TPlacedFitInfoLine> cells =
            PlaceFitInfoLines({{10, "text"}, {kFitInfoReadoutY, "read-out"}}, band);
        const TRect& text = cells[0].clip;
        const TRect& readout = cells[1].clip;
        EXPECT_TRUE(band.Contains(TPoint{readout.left, readout.top}) && readout.right <= band.right &&
                    readout.bottom <= band.bottom)
            << "the read-out's cell in the band";
        if (rows * columns > kFitInfoSlots && c.w >= 2 * kFitInfoColumnWidth + 2 * kFitInfoLeft && c.h >= 500) {
            EXPECT_GE(text.Width() + kFitInfoInset, kFitInfoColumnWidth) << "whole lines";
        }
        const int top = DataPanelTopBelowBand(c.w, c.h);
        EXPECT_GE(top * c.h, (band.bottom + kFitInfoBandGap) * 1000) << "the data panel below the band";
        EXPECT_LE(3 * (top - nDataPanelTop), 2 * (nDataPanelBottom - nDataPanelTop)) << "a third of the panel stays";
        bModelComputed = 0;
        EXPECT_EQ(DataPanelTopBelowBand(c.w, c.h), nDataPanelTop) << "no band before a Run or Fit";
        bModelComputed = 1;
    }
    EXPECT_TRUE(FitInfoBand(0, 700).IsEmpty());
    EXPECT_EQ(DataPanelTopBelowBand(1000, 0), nDataPanelTop);
}

// The band, and with it the panels' place, follows whether the fit information is shown: after a Run or Fit
// with a model, also after one that failed (its reason is shown there, never over the data plot), from the
// start of a first fit, never before a Run or without scans.
TEST_F(FitInfoBandTest, IsThereWhileTheFitInformationIsShown) {
    struct Case {
        const char* what;
        int scans;
        char computed, available, failed, fitRunning;
        bool shown;
    } cases[] = {
        {"loaded, no Run yet", 3, 0, 0, 0, 0, false},
        {"a model evaluated by the load, no Run yet", 3, 0, 1, 0, 0, false},
        {"after a Run", 3, 1, 1, 0, 0, true},
        {"after a failed Run", 3, 1, 0, 1, 0, true},
        {"a Run, then a load cleared the model", 3, 1, 0, 0, 0, false},
        {"during a first fit", 3, 0, 0, 0, 1, true},
        {"no scans", 0, 1, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nScans = c.scans;
        bModelComputed = c.computed;
        bFitAvailable = c.available;
        ClearRunFailure();
        if (c.failed) FailRun("grid needs at least 2 points");
        bFitRunning = c.fitRunning;
        EXPECT_EQ(FitInfoBandShown(), c.shown);
        EXPECT_EQ(DataPanelTopBelowBand(1400, 1000) > nDataPanelTop, c.shown) << "the data panel's top";
    }
}

} // namespace
