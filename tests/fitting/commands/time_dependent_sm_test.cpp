// The time-dependent apparent s and M with the fit of each set replaced by a model that reports the set:
// the sets of both variants, the times stored, the files, the plot, the state restored afterwards, the stop
// by a key press and the initial profile taken from a scan (with its time from w^2t).
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "fitting/commands/serial_fit.h"
#include "fitting/commands/time_dependent_sm.h"
#include "data/initial_profile.h"
#include "distributions/variant_evaluation.h"
#include "fitting/time_dependent_fit.h"
#include "lamm/lamm_settings.h"
#include "app/ui_mode.h"
#include "tests/app/run_fit_fixture.h"
#include "tests/support/store_access.h"

namespace {

std::vector<std::pair<int, int>> vSets; // (first, last) position of every fit
int nInterruptAt = 0;                   // the fit with this number is stopped by a key press

// M = 1000 last + first and s = first + last / 10 identify the set in the results.
bool MockSetFit(TXLAWindow*) {
    vSets.emplace_back(nTimeFitFirstScan, nTimeFitLastScan);
    EXPECT_EQ(bTimeDependentFit, 1);
    EXPECT_EQ(bSaveBestParameters, 0);
    EXPECT_FLOAT_EQ(fLammTolerance, kTimeDependentTolerance);
    Writable(pfFitVector)[1] = float(1000 * nTimeFitLastScan + nTimeFitFirstScan);
    Writable(pfFitVector)[5] = float(nTimeFitFirstScan) + float(nTimeFitLastScan) / 10;
    if (int(vSets.size()) == nInterruptAt) bSerialFitInterrupted = 1;
    return true;
}

class TimeDependentTest : public TRunFitTest {
  protected:
    void SetUp() override {
        TRunFitTest::SetUp();
        vSets.clear();
        nInterruptAt = 0;
        previous = SetTimeDependentSetFit(&MockSetFit);
        if (iUserInterfaceMode) GTEST_SKIP() << "the analysis program";
        Writable(pfFitVector)[1] = 66000;
        Writable(pfFitVector)[5] = 4.5f;
        fLammTolerance = 0.01f;
    }
    void TearDown() override {
        SetTimeDependentSetFit(previous);
        FreeTimeDependentSM();
        FreeInitialProfile();
        nScansPerSet = 4;
        bSkipFirstScan = 0;
        bTimesFromW2t = 0;
        TRunFitTest::TearDown();
    }
    // n scans at 1000, 2000, ... s.
    void LoadTimedScans(int n) {
        LoadScans(n, 10);
        for (int i = 1; i <= n; ++i)
            pScanHeaders[i].dTime = 1000.0 * i;
    }
    static std::vector<std::pair<float, float>> ReadPairs(const std::string& path) {
        std::vector<std::pair<float, float>> rows;
        std::ifstream in(path);
        for (float a, b; in >> a >> b;)
            rows.emplace_back(a, b);
        return rows;
    }
    SetFitFunction previous = nullptr;
};

TEST_F(TimeDependentTest, IncreasingSetsGiveOnePointPerScan) {
    LoadTimedScans(5);
    ASSERT_TRUE(FitTimeDependentSM(pWindow.get()));
    const std::vector<std::pair<int, int>> sets = {{1, 2}, {1, 2}, {1, 3}, {1, 3}, {1, 4}, {1, 4}, {1, 5}, {1, 5}};
    EXPECT_EQ(vSets, sets);
    ASSERT_EQ(nTimeDependentPoints, 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FLOAT_EQ(pfTimeDependentTime[i], 1000.0f * float(i + 1));
        EXPECT_FLOAT_EQ(pfTimeDependentM[i], 1000.0f * float(i + 1) + 1);
        EXPECT_FLOAT_EQ(pfTimeDependentS[i], 1 + float(i + 1) / 10);
    }
    // the state after the analysis
    EXPECT_FLOAT_EQ(pfFitVector[1], 66000);
    EXPECT_FLOAT_EQ(pfFitVector[5], 4.5f);
    EXPECT_EQ(bTimeDependentFit, 0);
    EXPECT_EQ(bSaveBestParameters, 1);
    EXPECT_FLOAT_EQ(fLammTolerance, kTimeDependentTolerance);
    EXPECT_EQ(nInitialProfilePoints, pnScanPoints[1]);
    EXPECT_EQ(bSkipFirstScan, 1);
    // the files of the variant in the data folder, and the plot
    const auto m = ReadPairs(DataFolderFile("MW(t).dat"));
    ASSERT_EQ(m.size(), 4u);
    EXPECT_FLOAT_EQ(m[3].first, 5000);
    EXPECT_FLOAT_EQ(m[3].second, 5001);
    EXPECT_EQ(ReadPairs(DataFolderFile("S(t).dat")).size(), 4u);
    ASSERT_NE(pMwOfTimePlot, nullptr);
    EXPECT_EQ(pMwOfTimePlot->GetCurveStyle(0), 6);
    EXPECT_EQ(pMwOfTimePlot->nSymbolHalfSize, 8);
    EXPECT_TRUE(pMwOfTimePlot->bYFromZero);
    EXPECT_TRUE(pMwOfTimePlot->bConnectPoints);
    EXPECT_FALSE(RenderTimeDependentPlot().IsEmpty());
    FreeTimeDependentSM();
    EXPECT_EQ(pMwOfTimePlot, nullptr);
    EXPECT_TRUE(RenderTimeDependentPlot().IsEmpty());
}

// Moving sets: W = 3 on six scans gives the mean times 1500, 2000, 2500, 3500, 4500 s; W >= nScans only the
// growing sets; W = 1 starts with scans 1 and 2 and moves by one.
TEST_F(TimeDependentTest, MovingSetsFollowTheRun) {
    const struct {
        int nScans, W;
        std::vector<std::pair<int, int>> sets; // once per set (each is fitted twice)
        std::vector<float> times;
    } kCases[] = {
        {6, 3, {{1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 6}}, {1500, 2000, 2500, 3500, 4500}},
        {4, 6, {{1, 2}, {1, 3}, {1, 4}}, {1500, 2000, 2500}},
        {4, 1, {{1, 2}, {2, 3}, {3, 4}}, {1500, 2500, 3500}},
    };
    for (const auto& c : kCases) {
        FreeScanSet();
        LoadTimedScans(c.nScans);
        nScansPerSet = c.W;
        vSets.clear();
        ASSERT_TRUE(FitTimeDependentSMdcdt(pWindow.get()));
        std::vector<std::pair<int, int>> twice;
        for (const auto& s : c.sets)
            twice.insert(twice.end(), 2, s);
        EXPECT_EQ(vSets, twice) << c.W;
        ASSERT_EQ(nTimeDependentPoints, int(c.times.size())) << c.W;
        for (std::size_t i = 0; i < c.times.size(); ++i)
            EXPECT_FLOAT_EQ(pfTimeDependentTime[i + 1], c.times[i]) << c.W;
        EXPECT_EQ(ReadPairs(DataFolderFile("MWdcdt.dat")).size(), c.times.size());
        EXPECT_EQ(ReadPairs(DataFolderFile("Sdcdt.dat")).size(), c.times.size());
        EXPECT_EQ(bSkipFirstScan, 1); // scan 1 is the initial profile again
    }
}

// A fit stopped by a key press ends the analysis; the sets finished before it are written and plotted.
TEST_F(TimeDependentTest, KeyPressEndsTheAnalysis) {
    LoadTimedScans(5);
    nInterruptAt = 3; // the first fit of the second set
    ASSERT_TRUE(FitTimeDependentSM(pWindow.get()));
    EXPECT_EQ(vSets.size(), 3u);
    EXPECT_EQ(nTimeDependentPoints, 1);
    EXPECT_EQ(ReadPairs(DataFolderFile("MW(t).dat")).size(), 1u);
    EXPECT_FLOAT_EQ(pfFitVector[1], 66000);
    EXPECT_EQ(bTimeDependentFit, 0);
    EXPECT_EQ(bSaveBestParameters, 1);

    // fewer than two scans: nothing runs
    FreeScanSet();
    LoadTimedScans(1);
    vSets.clear();
    EXPECT_FALSE(FitTimeDependentSM(pWindow.get()));
    EXPECT_TRUE(vSets.empty());
}

// The profile from scan k: its points and signal, its fit set to the signal, bSkipFirstScan for k = 1 only;
// with times from w^2t, 2.1884e10 rad^2/s at 6000 rpm is 55432.82 s.
TEST_F(TimeDependentTest, InitialProfileFromAScan) {
    LoadTimedScans(3);
    ppfSignal[2][4] = 0.7f;
    ppfFit[2][4] = 0.1f;
    pScanHeaders[2].fRotorSpeed = 6000;
    pScanHeaders[2].dOmega2t = 2.1884e10;
    SetInitialProfileFromScan(2);
    EXPECT_EQ(bSkipFirstScan, 0);
    ASSERT_EQ(nInitialProfilePoints, 10);
    EXPECT_FLOAT_EQ(pfInitialSignal[4], 0.7f);
    EXPECT_FLOAT_EQ(pfInitialRadius[4], ppfRadius[2][4]);
    EXPECT_FLOAT_EQ(ppfFit[2][4], 0.7f);
    EXPECT_DOUBLE_EQ(InitialProfileHeader.dTime, 2000);
    bTimesFromW2t = 1;
    SetInitialProfileFromScan(2);
    EXPECT_NEAR(InitialProfileHeader.dTime, 55432.82, 0.01);
    SetInitialProfileFromFirstScan();
    EXPECT_EQ(bSkipFirstScan, 1);
}

} // namespace
