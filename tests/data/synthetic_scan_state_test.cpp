// The frame of a synthetic scan set: radii from meniscus to bottom, the scan times and w^2t of a run at
// constant speed and after a linear start from rest, and the noise of the scans.
#include "data/synthetic_scan_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/scan_set.h"
#include "data/scan_set_loading.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SyntheticScanFrame, RadiiRunFromMeniscusToBottomInclusive) {
    EXPECT_EQ(SyntheticRadii(6.0f, 7.0f, 0.25f), (std::vector<float>{6.0f, 6.25f, 6.5f, 6.75f, 7.0f}));
    EXPECT_EQ(SyntheticRadii(6.0f, 6.9f, 0.25f).size(), 4u);
    EXPECT_EQ(SyntheticRadii(6.0f, 7.0f, 1e-7f), std::vector<float>{6.0f}) << "a spacing that cannot advance";
    EXPECT_TRUE(SyntheticRadii(7.0f, 6.0f, 0.25f).empty());
}

TEST(SyntheticScanFrame, TimesAndOmegaSquaredTimeWithAndWithoutTheStartFromRest) {
    const double rpm = 60000.0, omega = 2.0 * kPi * rpm / 60.0;
    struct TCase {
        const char* name;
        int scan;
        float interval, firstTime, acceleration;
        double time, rampDuration; // expected time before the ramp, ramp duration
    };
    const std::vector<TCase> cases = {
        {"i x interval", 3, 300.f, 0.f, 0.f, 900.0, 0.0},
        {"from the first time on", 3, 300.f, 100.f, 0.f, 700.0, 0.0},
        {"after a linear start of 300 s", 3, 300.f, 0.f, 200.f, 900.0, 300.0},
        {"a negative acceleration has no start", 1, 60.f, 0.f, -1.f, 60.0, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ScanHeader h =
            SyntheticScanHeader(c.scan, 41, float(rpm), c.acceleration, c.interval, c.firstTime, 5.9f);
        const double T = c.rampDuration;
        EXPECT_NEAR(h.dTime, c.time + T, 1e-9);
        EXPECT_DOUBLE_EQ(h.dRecordedTime, h.dTime);
        // During the start omega grows linearly, so its w^2t is omega^2 T / 3.
        EXPECT_NEAR(h.dOmega2t, omega * omega * (c.time + T / 3.0), 1e-9 * omega * omega * c.time);
        EXPECT_DOUBLE_EQ(h.dAccelerationDuration, T);
        EXPECT_EQ(std::string(h.szDescription), "synthetic");
        EXPECT_EQ(h.cType, 'R');
        EXPECT_EQ(+h.nPoints, 41);
        EXPECT_FLOAT_EQ(h.fMeniscus, 5.9f);
        EXPECT_EQ(+h.bTimeStampTagged, 1);
    }
}

TEST(SyntheticScanFrame, ScansCarryGaussianNoiseOfTheGivenWidthInTheirResiduals) {
    std::vector<float> radii;
    for (int k = 0; k < 20000; ++k)
        radii.push_back(6.0f + 1e-4f * float(k));
    AllocateScanSet(2);
    BuildSyntheticScan(1, radii, 0.01f);
    BuildSyntheticScan(2, radii, 0.f);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "00001.ra0");
    EXPECT_EQ(pnFitLeftIndex[1], 1);
    EXPECT_EQ(pnFitRightIndex[1], 20000);
    double sum = 0, sum2 = 0;
    for (int k = 1; k <= 20000; ++k) {
        EXPECT_EQ(ppfSignal[1][k], 0.f);
        EXPECT_EQ(ppfResiduals[2][k], 0.f);
        sum += ppfResiduals[1][k];
        sum2 += double(ppfResiduals[1][k]) * ppfResiduals[1][k];
    }
    const double mean = sum / 20000, sd = std::sqrt(sum2 / 20000 - mean * mean);
    // 20000 deviates: the mean within 5 standard errors (3.5e-4), the width within 5 %.
    EXPECT_NEAR(mean, 0.0, 3.5e-4);
    EXPECT_NEAR(sd, 0.01, 5e-4);
    FreeScanSet();
}

// A folder of a generated series says what it holds: the info file with the five values and the empty files
// whose names carry them; a folder that cannot be written is reported.
TEST(GeneratedSeriesFolder, InfoFileAndMarkerNamesCarryThePoint) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tolvex_series_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string folder = dir.string() + "/";
    ASSERT_TRUE(WriteGeneratedSeriesInfo(folder, 7, {0.025f, 0.001f, 50000.0f, 0.01f, 6.2f}));
    std::ifstream in(folder + "info_7.txt");
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "2.500000 (percent ctrace)\n0.001000 (dr)\n50000.000000 (omega)\n0.010000 (noise)\n"
                          "6.200000 (meniscus)\n");
    for (const char* name : {"tracepercent=2.500.info", "dr=0.0010_cm.info", "omega=50000_rpm.info",
                             "noise=0.010.info", "meniscus=6.200.info"}) {
        ASSERT_TRUE(fs::exists(folder + name)) << name;
        EXPECT_EQ(fs::file_size(folder + name), 0u) << name;
    }
    EXPECT_FALSE(WriteGeneratedSeriesInfo(folder + "missing/", 8, {}));
    fs::remove_all(dir);
}

} // namespace
