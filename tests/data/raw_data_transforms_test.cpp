// The raw-data transforms on a loaded set of small scans: each against the closed form of what it does to
// radii, signals and times, the grid that follows the changed scans, the refusal for light-scattering data,
// and the blank subtraction with a readable and an unreadable blank.
#include "data/raw_data_transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "loaded_set_fixture.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"

namespace {

constexpr double kRpmToRadPerS = 3.14159265358979323846 / 30.0;

class RawDataTransformsTest : public LoadedSetTest {
  protected:
    // Two scans of 21 points on 6.00 .. 6.20 cm with the signals r - 6 and 2 (r - 6).
    void LoadTwoScans() {
        TFixtureScan first, second;
        second.sName = "00002.RA1";
        second.dTime = 2000.0;
        second.signal = [](double r) { return 2.0 * (r - 6.0); };
        Load({first, second});
    }
};

// Each transform's effect on a point (radius r, signal y, fitted value 0.5) as it must be.
struct TTransformCase {
    const char* name;
    std::function<TScanEditResult()> apply;
    std::function<double(double r)> radius;             // new radius of the point first at r
    std::function<double(double r, double y)> signal;   // new signal of that point
};

TEST_F(RawDataTransformsTest, RadiiAndSignalsFollowTheirClosedForms) {
    const std::vector<TTransformCase> cases = {
        {"scale by -1.5", [] { return ScaleScanSignals(-1.5f); }, [](double r) { return r; },
         [](double, double y) { return -1.5 * y; }},
        {"recalibrate 1.01 r - 0.05", [] { return RecalibrateRadii(1.01f, -0.05f); },
         [](double r) { return 1.01 * r - 0.05; }, [](double, double y) { return y; }},
        {"subtract 0.25", [] { return SubtractConstantFromScans(0.25f); }, [](double r) { return r; },
         [](double, double y) { return y - 0.25; }},
        {"add twice the fit", [] { return AddSimulatedSignals(2.f); }, [](double r) { return r; },
         [](double, double y) { return y + 2.0 * 0.5; }},
        {"subtract the fit", [] { return AddSimulatedSignals(-1.f); }, [](double r) { return r; },
         [](double, double y) { return y - 0.5; }},
        {"scale by 3 without noise", [] { return ScaleAndAddNoise(0.f, 3.f); }, [](double r) { return r; },
         [](double, double y) { return 3.0 * y; }},
        {"mirror on 5.85 and 7.15", [] { return MirrorScans(7.15f, 5.85f, false); },
         [](double r) { return 13.0 - r; }, [](double, double y) { return y; }},
        {"mirror upside down", [] { return MirrorScans(5.85f, 7.15f, true); }, [](double r) { return 13.0 - r; },
         [](double, double y) { return -y; }},
    };
    for (const TTransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTwoScans();
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k)
                ppfFit[i][k] = 0.5f;
        std::vector<std::vector<double>> r(3), y(3);
        for (int i = 1; i <= nScans; ++i)
            for (int k = 1; k <= pnScanPoints[i]; ++k) {
                r[size_t(i)].push_back(ppfRadius[i][k]);
                y[size_t(i)].push_back(ppfSignal[i][k]);
            }
        bDataChanged = 0;
        const TScanEditResult result = c.apply();
        EXPECT_TRUE(result.bChanged);
        EXPECT_EQ(result.sRefusal, "");
        EXPECT_TRUE(bDataChanged);
        for (int i = 1; i <= nScans; ++i) {
            const int n = pnScanPoints[i];
            ASSERT_EQ(n, 21);
            // A mirror reverses the points so that the radii rise again.
            const bool reversed = c.radius(7.0) < c.radius(6.0);
            for (int k = 1; k <= n; ++k) {
                const size_t from = size_t(reversed ? n - k : k - 1);
                EXPECT_NEAR(ppfRadius[i][k], c.radius(r[size_t(i)][from]), 2e-6) << "scan " << i << " point " << k;
                EXPECT_NEAR(ppfSignal[i][k], c.signal(r[size_t(i)][from], y[size_t(i)][from]), 2e-6)
                    << "scan " << i << " point " << k;
                if (k > 1) {
                    EXPECT_GT(ppfRadius[i][k], ppfRadius[i][k - 1]);
                }
            }
        }
        // The grid is built anew on the changed radii (within a step of the resolution of their ends); every
        // signal stays linear in r, so each grid row is the scan's straight line at the grid radii.
        EXPECT_NEAR(pfGridRadius[1], ppfRadius[1][1], 0.002);
        EXPECT_NEAR(pfGridRadius[nGridPoints], ppfRadius[1][21], 0.002);
        for (int i = 1; i <= nScans; ++i) {
            const double slope = (ppfSignal[i][21] - ppfSignal[i][1]) / (ppfRadius[i][21] - ppfRadius[i][1]);
            for (int j : {1, nGridPoints / 2, nGridPoints})
                EXPECT_NEAR(ppfGridSignal[i][j], ppfSignal[i][1] + slope * (pfGridRadius[j] - ppfRadius[i][1]), 1e-5)
                    << "grid row of scan " << i << " at " << pfGridRadius[j];
        }
    }
}

TEST_F(RawDataTransformsTest, TimeShiftMovesRecordedTimeAndW2tAndTheAnalysisTimeFollows) {
    for (const bool fromW2t : {false, true}) {
        SCOPED_TRACE(fromW2t ? "times from w^2t" : "recorded times");
        LoadTwoScans();
        const double t = pScanHeaders[2].dRecordedTime, w = pScanHeaders[2].dOmega2t;
        const TScanEditResult result = ShiftScanTimes(60.0, 1.5e9, fromW2t);
        EXPECT_TRUE(result.bChanged);
        EXPECT_DOUBLE_EQ(pScanHeaders[2].dRecordedTime, t + 60.0);
        EXPECT_DOUBLE_EQ(pScanHeaders[2].dOmega2t, w + 1.5e9);
        const double omega = 50000.0 * kRpmToRadPerS;
        const double expected = fromW2t ? (w + 1.5e9) / (omega * omega) : t + 60.0;
        EXPECT_NEAR(pScanHeaders[2].dTime, expected, 1e-9 * expected);
    }
}

// A shift that would leave a time or w^2t no scan file holds (so that the saved set could not be read again) is
// refused naming the scan, and no time changes.
TEST_F(RawDataTransformsTest, ATimeShiftToTimesNoFileHoldsIsRefused) {
    LoadTwoScans();
    const double t = pScanHeaders[1].dRecordedTime, w = pScanHeaders[2].dOmega2t;
    const struct {
        double dt, dw;
        std::string refusal;
    } cases[] = {
        {-t - 500.0, 0.0, std::string(ppszScanFileNames[1]) + ": time -500 s is negative after the shift; no time changed"},
        {0.0, 1e39, std::string(ppszScanFileNames[1]) + ": w^2t " + FormatGeneral(pScanHeaders[1].dOmega2t + 1e39) +
                        " lies beyond the range of a float after the shift; no time changed"},
    };
    for (const auto& c : cases) {
        const TScanEditResult result = ShiftScanTimes(c.dt, c.dw, false);
        EXPECT_FALSE(result.bChanged);
        EXPECT_EQ(result.sRefusal, c.refusal);
        EXPECT_EQ(pScanHeaders[1].dRecordedTime, t);
        EXPECT_EQ(pScanHeaders[2].dOmega2t, w);
    }
}

TEST_F(RawDataTransformsTest, LightScatteringDataAreRefusedAndKept) {
    const std::vector<std::pair<const char*, std::function<TScanEditResult()>>> refusing = {
        {"scale", [] { return ScaleScanSignals(2.f); }},
        {"recalibrate", [] { return RecalibrateRadii(2.f, 1.f); }},
        {"add the fit", [] { return AddSimulatedSignals(1.f); }},
        {"mirror", [] { return MirrorScans(5.85f, 7.15f, true); }},
        {"blank", [] { return SubtractBlankScan("blank.RA1"); }},
    };
    LoadTwoScans();
    WriteFile("blank.RA1", FixtureScanText(TFixtureScan{}));
    const float r = ppfRadius[2][5], y = ppfSignal[2][5];
    bDlsData = 1;
    for (const auto& [name, apply] : refusing) {
        SCOPED_TRACE(name);
        bDataChanged = 0;
        const TScanEditResult result = apply();
        EXPECT_FALSE(result.bChanged);
        EXPECT_EQ(result.sRefusal, "not implemented for DLS data");
        EXPECT_FALSE(bDataChanged);
        EXPECT_EQ(ppfRadius[2][5], r);
        EXPECT_EQ(ppfSignal[2][5], y);
    }
}

TEST_F(RawDataTransformsTest, NothingWithoutScansOrWithANegativeNoise) {
    EXPECT_FALSE(ScaleScanSignals(2.f).bChanged);
    EXPECT_FALSE(ShiftScanTimes(1.0, 1.0, false).bChanged);
    EXPECT_FALSE(SubtractConstantFromScans(1.f).bChanged);
    LoadTwoScans();
    const float y = ppfSignal[1][7];
    const TScanEditResult result = ScaleAndAddNoise(-0.1f, 5.f);
    EXPECT_FALSE(result.bChanged);
    EXPECT_EQ(result.sRefusal, "");
    EXPECT_EQ(ppfSignal[1][7], y);
}

TEST_F(RawDataTransformsTest, BlankOnOtherRadiiIsInterpolatedAndSubtracted) {
    LoadTwoScans();
    // A linear blank on a coarser, wider set of radii: linear interpolation reproduces it exactly.
    TFixtureScan blank;
    blank.sName = "blank.RA1";
    blank.fFirstRadius = 5.9f;
    blank.fStep = 0.05f;
    blank.nPoints = 9;
    blank.signal = [](double r) { return 0.1 + 0.5 * (r - 5.9); };
    WriteFile("blank.RA1", FixtureScanText(blank));
    std::vector<float> before(22);
    for (int k = 1; k <= 21; ++k)
        before[size_t(k)] = ppfSignal[2][k];
    const TScanEditResult result = SubtractBlankScan("blank.RA1");
    EXPECT_TRUE(result.bChanged);
    for (int k = 1; k <= 21; ++k)
        EXPECT_NEAR(ppfSignal[2][k], before[size_t(k)] - (0.1 + 0.5 * (ppfRadius[2][k] - 5.9)), 1e-5) << k;
    EXPECT_TRUE(vErrors().empty());
}

TEST_F(RawDataTransformsTest, UnreadableBlankLeavesScansAndTheirKindAsTheyWere) {
    LoadTwoScans();
    // the box names the blank and why it cannot be read
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } blanks[] = {
        {"missing file", "", "the file cannot be opened"},
        {"no header", "just a line\n", "unknown format: no scan header after line 1"},
        {"interference blank without points", "fringes\nP 1 20.0 50000 1000 2.7E10 660 1\n",
         "no data points"},
        {"a w^2t that is no number", "fringes\nP 1 20.0 50000 1000 nan 660 1\n 6.0 0.1\n",
         "line 2: w^2t \"nan\" is not a number"},
    };
    for (const auto& [name, text, reason] : blanks) {
        SCOPED_TRACE(name);
        vErrors().clear();
        const std::string path = text.empty() ? "nowhere/blank.RA1" : "blank.IP1";
        if (!text.empty()) WriteFile(path, text);
        const float y = ppfSignal[1][3];
        const TScanEditResult result = SubtractBlankScan(path);
        EXPECT_FALSE(result.bChanged);
        EXPECT_EQ(ppfSignal[1][3], y);
        EXPECT_FALSE(bInterferenceData) << "the blank changed the kind of the loaded data";
        EXPECT_EQ(vErrors(), std::vector<std::string>{"LOAD ERROR\n" + path + "\n" + reason});
    }
}

} // namespace
