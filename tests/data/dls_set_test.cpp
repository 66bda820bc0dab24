// Light-scattering measurements as the scan set without a window: read from dlsdat files as g(1) or g(2)-1,
// sorted by their time with equal times kept in order, switched between the two autocorrelations, averaged
// into a file, and a file that cannot be read.
#include "data/dls_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "loaded_set_fixture.h"
#include "numerics/cvector.h"
#include "numerics/hydro/solvent.h"
#include "numerics/nrutil.h"

namespace {

constexpr int kPoints = 4;

class DlsSetTest : public LoadedSetTest {
  protected:
    void TearDown() override {
        fTemperatureK = 293.15f;
        LoadedSetTest::TearDown();
    }
    // A measurement taken at time (s) whose g(2)-1 is g2 at every lag time 1e-6 .. 1e-3 s.
    static void WriteMeasurement(const std::string& path, long time, float g2, float temperature = 20.f) {
        float times[kPoints + 1], values[kPoints + 1];
        for (int k = 1; k <= kPoints; ++k) {
            times[k] = float(-7 + k); // log10 s
            values[k] = g2;
        }
        ASSERT_TRUE(WriteDlsArrays(path.c_str(), kPoints, times, values, path.c_str(), temperature, time, 1000.f,
                                   1.333f, 0.01002f, 90.f, 632.8e-9f, 0));
    }
    // Reads the files into a new set in the given order; false at the first that cannot be read.
    bool ReadSet(const std::vector<std::string>& names, bool keepG2, std::string* problem = nullptr) {
        FreeScanSet();
        AllocateScanSet(int(names.size()));
        pDlsHeaders = new DlsHeader[names.size() + 1]();
        for (size_t i = 0; i < names.size(); ++i)
            if (!ReadDlsMeasurementIntoSet(int(i) + 1, names[i], names[i], keepG2, problem)) return false;
        bDlsData = 1;
        bInterferenceData = bAbsorbanceData = bIntensityData = 0; // as the loader leaves them
        return true;
    }
};

TEST_F(DlsSetTest, MeasurementsAreReadAsFieldAutocorrelationAndSortedStablyByTime) {
    WriteMeasurement("late.dlsdat", 300, 0.64f);
    WriteMeasurement("first.dlsdat", 100, 0.25f);
    WriteMeasurement("second.dlsdat", 100, 0.09f);
    ASSERT_TRUE(ReadSet({"late.dlsdat", "first.dlsdat", "second.dlsdat"}, false));
    SortDlsMeasurementsByTime();
    const std::vector<std::pair<std::string, float>> expected = {
        {"first.dlsdat", 0.5f}, {"second.dlsdat", 0.3f}, {"late.dlsdat", 0.8f}}; // g(1) = sqrt(g(2) - 1)
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(ppszScanFileNames[i]), expected[size_t(i - 1)].first);
        EXPECT_EQ(pnScanOrder[i], i);
        ASSERT_EQ(pnScanPoints[i], kPoints);
        EXPECT_DOUBLE_EQ(pScanHeaders[i].dTime, pDlsHeaders[i].dTime);
        for (int k = 1; k <= kPoints; ++k) {
            EXPECT_NEAR(ppfRadius[i][k], -7 + k, 1e-5);
            EXPECT_NEAR(ppfSignal[i][k], expected[size_t(i - 1)].second, 1e-5);
            EXPECT_EQ(ppfResiduals[i][k], ppfSignal[i][k]);
            EXPECT_EQ(ppfFit[i][k], 0.f);
        }
        // The views and curves moved with their arrays.
        EXPECT_EQ(pSignalVector[i]->pfData, ppfSignal[i] + 1);
        EXPECT_EQ(pRadiusVector[i]->pfData, ppfRadius[i] + 1);
    }
}

TEST_F(DlsSetTest, AutocorrelationSwitchSquaresAndTakesRootsWithTheSign) {
    WriteMeasurement("a.dlsdat", 100, 0.25f);
    ASSERT_TRUE(ReadSet({"a.dlsdat"}, false));
    ppfSignal[1][2] = -0.5f;
    EXPECT_TRUE(ToggleDlsAutocorrelation()) << "g(1) becomes g(2)-1";
    EXPECT_NEAR(ppfSignal[1][1], 0.25f, 1e-6);
    EXPECT_NEAR(ppfSignal[1][2], -0.25f, 1e-6);
    EXPECT_FALSE(ToggleDlsAutocorrelation()) << "and back";
    EXPECT_NEAR(ppfSignal[1][1], 0.5f, 1e-6);
    EXPECT_NEAR(ppfSignal[1][2], -0.5f, 1e-6);

    ASSERT_TRUE(ReadSet({"a.dlsdat"}, true));
    EXPECT_NEAR(ppfSignal[1][1], 0.25f, 1e-6) << "kept as g(2)-1";
    EXPECT_FALSE(pDlsHeaders[1].bFieldAcf);
}

TEST_F(DlsSetTest, MeanOfFieldDataIsTheMeanIntensityAutocorrelation) {
    WriteMeasurement("a.dlsdat", 100, 0.25f, 20.f);
    WriteMeasurement("b.dlsdat", 200, 0.09f, 30.f);
    EXPECT_FALSE(SaveMeanDlsData("mean.dlsdat")) << "no set";
    ASSERT_TRUE(ReadSet({"a.dlsdat", "b.dlsdat"}, false));
    BuildRadialGrid();
    fTemperatureK = 298.15f;
    ASSERT_TRUE(SaveMeanDlsData("mean.dlsdat"));
    DlsHeader header{};
    int n = 0;
    float *times = nullptr, *values = nullptr;
    ASSERT_TRUE(ReadDlsFile("mean.dlsdat", &header, &n, &times, &values, true));
    EXPECT_EQ(std::string(header.szTitle), "averaged");
    EXPECT_NEAR(header.fTemperature, 25.f, 1e-4);
    ASSERT_EQ(n, nGridPoints);
    for (int k = 1; k <= n; ++k)
        EXPECT_NEAR(values[k], (0.25f + 0.09f) / 2.f, 1e-5) << k;
    free_vector(times, 1, n);
    free_vector(values, 1, n);
}

TEST_F(DlsSetTest, AnUnreadableMeasurementGivesTheReadersReason) {
    WriteFile("bad.dlsdat", "title\nA 20 100 1000 7 0.01 90 632.8e-9\n");
    std::string problem;
    EXPECT_FALSE(ReadSet({"bad.dlsdat"}, false, &problem));
    EXPECT_NE(problem.find("refractive index"), std::string::npos) << problem;
    EXPECT_EQ(pnScanPoints[1], 0);
    EXPECT_FALSE(ReadSet({"missing.dlsdat"}, false));
}

} // namespace
