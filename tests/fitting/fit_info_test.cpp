// The fit information text: nothing without scans, the exact texts of the lines built so far, and the redraw
// of the panels when the rmsd reaches a new low.
#include "fitting/fit_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/scan_set.h"
#include "fitting/fit_state.h"
#include "lamm/lamm_settings.h"
#include "numerics/services/preference_values.h"

namespace {

struct DrawnText {
    int x, y;
    std::string text;
    bool operator==(const DrawnText&) const = default;
};
std::vector<DrawnText> vDrawn;
int nRedraws = 0;

void RecordText(TXLAWindow*, int x, int y, const char* text) {
    vDrawn.push_back({x, y, text});
}
void RecordRedraw(TXLAWindow*) {
    ++nRedraws;
}

int nWindowStandIn = 0; // the hooks only pass the window on: any address serves
TXLAWindow* const kWindow = reinterpret_cast<TXLAWindow*>(&nWindowStandIn);

class FitInfoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFitState();
        ResetPreferenceValues();
        savedTruncateGrid = bTruncateGrid;
        vDrawn.clear();
        nRedraws = 0;
        FitInfoServices services;
        services.pfnDrawText = RecordText;
        services.pfnRedrawDuringFit = RecordRedraw;
        SetFitInfoServices(services);
    }
    void TearDown() override {
        SetFitInfoServices(FitInfoServices());
        nScans = 0;
        fFitLeftLim = fFitRightLim = 0;
        bTruncateGrid = savedTruncateGrid;
        ResetPreferenceValues();
        ResetFitState();
    }
    uint8_t savedTruncateGrid = 0;
};

TEST_F(FitInfoTest, NothingWithoutScansOrWindow) {
    fCurrentRmsd = 0.5f; // a new low that would redraw the panels
    fStartRmsd = 1.0f;
    fShownBestRmsd = 1.0f;
    nScans = 0;
    WriteFitInfo(kWindow);
    nScans = 3;
    WriteFitInfo(nullptr);
    EXPECT_TRUE(vDrawn.empty());
    EXPECT_EQ(nRedraws, 0);
    EXPECT_EQ(fShownBestRmsd, 1.0f);
}

TEST_F(FitInfoTest, ProgressLineFollowsTheAlgorithmAndTheGridTruncation) {
    nFitSim = 12;
    nFitRun = 3;
    nFitStep = 7;
    fSATemperature = 1.21f;
    struct Case {
        bool marquardt, annealing;
        uint8_t truncating;
        const char* text;
    };
    const Case cases[] = {
        {true, false, 1, "sim #12, ML step #3, step #7        "},
        {true, false, 0, "sim #12, ML step #3, step #7     "},
        {false, true, 1, "sim #12, SA step #3, step#7, T=1.210      "},
        {false, true, 0, "sim #12, SA step #3, step#7, T=1.210     "},
        {false, false, 1, "s3, step #7     "},
        {false, false, 0, "s3, step #7     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bAlgorithmMarquardt = c.marquardt;
        bAlgorithmAnnealing = c.annealing;
        bAlgorithmSimplex = !c.marquardt && !c.annealing;
        bTruncateGrid = c.truncating;
        const std::vector<FitInfoLine> lines = ComposeFitInfoLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].y, 30);
        EXPECT_EQ(lines[0].text, c.text);
    }
}

TEST_F(FitInfoTest, WritesItsLinesAtTheLeftOfTheWindow) {
    nScans = 2;
    nFitRun = 1;
    nFitStep = 4;
    fCurrentRmsd = 0.0123f;
    fRmsdPoints = 1000;
    fFitLeftLim = 6.05f;
    fFitRightLim = 7.1f;
    WriteFitInfo(kWindow);
    // SSR = n rmsd^2 = 1000 x 0.0123^2 = 0.15129.
    const std::vector<DrawnText> expected = {
        {10, 30, "s1, step #4     "},
        {10, 50, "rmsd=0.012300 (n=1000,SSR=0.151290)"},
        {10, 170, "fitting 6.0500 - 7.1000"},
    };
    EXPECT_EQ(vDrawn, expected);
}

TEST_F(FitInfoTest, NewLowRmsdRedrawsThePanelsOnce) {
    nScans = 1;
    struct Case {
        const char* name;
        float current, start, shownBest;
        bool redraw;
    };
    const Case cases[] = {
        {"below the start and the shown best", 0.5f, 1.0f, 0.8f, true},
        {"below the start, above the shown best", 0.9f, 1.0f, 0.8f, false},
        {"equal to the shown best", 0.8f, 1.0f, 0.8f, false},
        {"above the start", 1.2f, 1.0f, 2.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nRedraws = 0;
        fCurrentRmsd = c.current;
        fStartRmsd = c.start;
        fShownBestRmsd = c.shownBest;
        WriteFitInfo(kWindow);
        EXPECT_EQ(nRedraws, c.redraw ? 1 : 0);
        EXPECT_EQ(fShownBestRmsd, c.redraw ? c.current : c.shownBest);
    }
}

} // namespace
