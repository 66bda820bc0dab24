// The scan-set edits and raw-data writers on a small loaded set: the radial region dropped from every scan,
// the six-channel split at two radii, the rotor-stretch shift by m (rpm/1000)^2 with the field kept, the raw
// data set under speed/wavelength names with the overwrite question, and one scan rewritten without a point.
#include "data/scan_set_edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_list.h"
#include "loaded_set_fixture.h"
#include "numerics/nrutil.h"

namespace fs = std::filesystem;

namespace {

// Loads a small scan set into the program's global arrays, runs one edit or writer on it, and
// checks the result in those arrays or in the files it wrote. Each test starts from two scans
// whose signal is a known multiple of radius minus 6, so a point that lost its partner shows at
// once. Output goes to the current folder or to "out", and is read back with the loader's own
// reader. The paths, fit limits and data-type flags are globals shared between tests, so the
// fixture clears or restores them around each use.
class ScanSetEditsTest : public LoadedSetTest {
  protected:
    void SetUp() override {
        LoadedSetTest::SetUp();
        szDataDirectory.clear();
        szTmpParsPath.clear();
    }
    // The fit limits are zeroed here because a release of the scan set leaves them as they are,
    // and the next test would inherit them.
    void TearDown() override {
        szDataDirectory.clear();
        szTmpParsPath.clear();
        fFitLeftLim = fFitRightLim = 0.f;
        LoadedSetTest::TearDown();
    }
    // Two scans of 21 points on 6.00 .. 6.20 cm at 50000 rpm, 280 nm, recorded at 1000 and 2000 s; the signal
    // of scan i is i x (r - 6).
    void LoadTwo(const std::string& first = "00001.RA1", const std::string& second = "00002.RA1") {
        TFixtureScan a, b;
        a.sName = first;
        b.sName = second;
        b.dTime = 2000.0;
        // Twice the slope of scan 1, so the scans can be told apart by their last point: 0.2
        // against 0.4 at 6.20 cm.
        b.signal = [](double r) { return 2.0 * (r - 6.0); };
        Load({a, b});
    }
    // A written scan file read back: its header and its points.
    struct TReadScan {
        bool ok = false;
        ScanHeader header{};
        std::vector<float> r, y;
        std::string description;
    };
    // The three data-type flags are saved before the read and put back before the failure return,
    // so looking at an output file leaves the flags of the loaded set as they were, whether or not
    // it can be read.
    static TReadScan ReadBack(const std::string& path) {
        TReadScan s;
        const char flags[] = {bIntensityData, bAbsorbanceData, bInterferenceData};
        int n = 0;
        float *r = nullptr, *y = nullptr, *third = nullptr;
        s.ok = ReadScanFile(path.c_str(), &s.header, &n, &r, &y, &third, nullptr, 0.f) != 0;
        bIntensityData = flags[0];
        bAbsorbanceData = flags[1];
        bInterferenceData = flags[2];
        if (!s.ok) return s;
        // The reader's arrays run from 1 to n while the vectors start at 0, so point k of the scan
        // is element k - 1 here.
        s.r.assign(r + 1, r + n + 1);
        s.y.assign(y + 1, y + n + 1);
        s.description = s.header.szDescription;
        // The arrays belong to the caller and are freed with the bounds 1..n; the third one stays
        // null when the scan has no third column.
        free_vector(r, 1, n);
        free_vector(y, 1, n);
        if (third) free_vector(third, 1, n);
        return s;
    }
};

TEST_F(ScanSetEditsTest, ExcludedRegionLeavesEveryScanAndRefusedRegionsChangeNothing) {
    struct TCase {
        const char* name;
        float rmin, rmax;
        int kept;
    };
    // The limits of the first case lie halfway between points, so float rounding cannot decide
    // which go: 6.06, 6.07, 6.08, 6.09 and 6.10 are dropped and 21 - 5 = 16 stay. The other cases
    // must keep all 21.
    const std::vector<TCase> cases = {
        {"6.06 .. 6.10 dropped", 6.055f, 6.105f, 16},
        {"reversed limits", 6.105f, 6.055f, 21},
        {"beyond the last radius of scan 1", 6.15f, 6.25f, 21},
        {"the whole scan: every point would go, so the scan keeps them", 6.0f, 6.2f, 21},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadTwo();
        // A mark in the fit of scan 2; it reads 0 afterwards if the arrays were replaced.
        ppfFit[2][3] = 7.f;
        bDataChanged = 0;
        ExcludeRadialRegion(c.rmin, c.rmax);
        // The changed flag is expected even from the regions that drop nothing.
        EXPECT_TRUE(bDataChanged);
        for (int i = 1; i <= 2; ++i) {
            // Fatal, because the loop below indexes up to the expected count.
            ASSERT_EQ(pnScanPoints[i], c.kept) << "scan " << i;
            for (int k = 1; k <= c.kept; ++k) {
                if (c.kept < 21) {
                    EXPECT_TRUE(ppfRadius[i][k] < c.rmin || ppfRadius[i][k] > c.rmax) << k;
                }
                EXPECT_NEAR(ppfSignal[i][k], i * (ppfRadius[i][k] - 6.0), 1e-5) << "signal follows its radius";
            }
        }
        if (c.kept < 21) {
            EXPECT_EQ(ppfFit[2][3], 0.f) << "the fit arrays are new";
            // The gap closes up: point 6 is still 6.05 and point 7, formerly 6.06, is now 6.11.
            EXPECT_NEAR(ppfRadius[1][6], 6.05f, 1e-5);
            EXPECT_NEAR(ppfRadius[1][7], 6.11f, 1e-5);
        }
    }
}

// The sections hold 7 + 8 + 8 = 23 points out of 21, because the points at 6.06 and 6.13 are each
// written twice. The cuts 6.055 and 6.125 lie between points, so the first point beyond each is
// unambiguous.
TEST_F(ScanSetEditsTest, SixChannelSplitWritesThreeSectionsSharingTheirCutPoints) {
    LoadTwo();
    SplitSixChannelScans(6.055f, 6.125f);
    // inner 6.00 .. 6.06, middle 6.06 .. 6.13, outer 6.13 .. 6.20: the first point beyond a cut ends a section
    // and begins the next.
    const struct {
        const char* prefix;
        float first, last;
        size_t points;
    } sections[] = {{"i", 6.00f, 6.06f, 7}, {"m", 6.06f, 6.13f, 8}, {"o", 6.13f, 6.20f, 8}};
    for (const auto& s : sections)
        for (const char* scan : {"00001.RA1", "00002.RA1"}) {
            SCOPED_TRACE(std::string(s.prefix) + scan);
            const TReadScan read = ReadBack(std::string(s.prefix) + scan);
            ASSERT_TRUE(read.ok);
            ASSERT_EQ(read.r.size(), s.points);
            EXPECT_NEAR(read.r.front(), s.first, 1e-5);
            EXPECT_NEAR(read.r.back(), s.last, 1e-5);
            EXPECT_NE(read.description.find("inner section of " + std::string(scan)), std::string::npos);
        }
    // A cut outside the scans writes nothing.
    fs::remove("i00001.RA1");
    // The second cut lies past the last radius, 6.20. The file from the split above was removed
    // first, so its presence could only come from this call.
    SplitSixChannelScans(6.05f, 6.5f);
    EXPECT_FALSE(fs::exists("i00001.RA1"));
}

TEST_F(ScanSetEditsTest, RotorStretchShiftIsModuleTimesSpeedSquaredAndKeepsTheField) {
    constexpr float m = 9.59e-6f;
    // The shift is -9.59e-6 x 2500 = -0.023975 cm, towards smaller radii.
    const double shift = -double(m) * 50.0 * 50.0; // cm at 50000 rpm
    const double r0 = 6.1;                         // middle of scan 1
    for (const bool maintain : {false, true}) {
        SCOPED_TRACE(maintain ? "field kept" : "speed kept");
        LoadTwo();
        fs::create_directories("out");
        EXPECT_NEAR(RotorStretchReferenceRadius(), r0, 1e-6);
        // Only the folder of the given path shows in the output names; the files are called after
        // the recorded times, 1000 and 2000 s.
        const TScanEditResult result = WriteStretchShiftedScans(m, "out/newscandata", maintain, false);
        EXPECT_TRUE(result.bChanged);
        EXPECT_EQ(szTmpParsPath, "out/~tmppars.RA1");
        for (const auto& [name, factor] : {std::pair{"out/1000.RA1", 1.0}, std::pair{"out/2000.RA1", 2.0}}) {
            const TReadScan read = ReadBack(name);
            ASSERT_TRUE(read.ok) << name;
            ASSERT_EQ(read.r.size(), 21u);
            for (size_t k = 0; k < 21; ++k) {
                // radii are written with four decimals
                EXPECT_NEAR(read.r[k], 6.0 + 0.01 * double(k) + shift, 6e-5) << name << " point " << k;
                // Signals stay with their point number while the radii move, so point k still has
                // the signal of its old radius.
                EXPECT_NEAR(read.y[k], factor * 0.01 * double(k), 2e-5) << name << " point " << k;
            }
            // Keeping the field means speed squared times radius stays constant at the reference
            // radius. With 6.1 moved to 6.076025 the speed rises to 50098.5, cut to 50098 rpm.
            const double rpm = maintain ? std::floor(50000.0 * std::sqrt(r0 / (r0 + shift))) : 50000.0;
            EXPECT_NEAR(read.header.fRotorSpeed, rpm, 1.0) << name;
        }
        EXPECT_EQ(std::string(ppszScanFileNames[1]), "00001.RA1") << "names stay without renaming";
        EXPECT_EQ(pScanHeaders[1].fRotorSpeed, 50000.f) << "the loaded header keeps its speed";
    }
    // With the last argument true the loaded scans take the names of the written files.
    WriteStretchShiftedScans(m, "out/newscandata", false, true);
    EXPECT_EQ(std::string(ppszScanFileNames[2]), "2000.RA1");
    bDlsData = 1;
    const TScanEditResult refused = WriteStretchShiftedScans(m, "out/newscandata", false, false);
    EXPECT_FALSE(refused.bChanged);
    EXPECT_EQ(refused.sRefusal, "not implemented for DLS data");
}

// Emptying "out" before each pass matters: a file left by the first pass would make the first scan
// ask as well, and two paths would be recorded instead of one.
TEST_F(ScanSetEditsTest, RenamedRawDataAsksBeforeASecondScanTakesTheSameName) {
    // "00001" and "01001" both give 50k280_0001: the second scan asks.
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "keep the first");
        LoadTwo("00001.RA1", "01001.RA1");
        fs::remove_all("out");
        fs::create_directories("out");
        std::vector<std::string> asked;
        const TScanEditResult result = WriteRawDataRenamed("out/20k280_001.ra1", [&](const std::string& path) {
            asked.push_back(path);
            return overwrite;
        });
        // True even when the second scan is declined, since the first has been written.
        EXPECT_TRUE(result.bChanged);
        EXPECT_EQ(asked, std::vector<std::string>{"out/50k280_0001.RA1"});
        const TReadScan read = ReadBack("out/50k280_0001.RA1");
        ASSERT_TRUE(read.ok);
        EXPECT_NEAR(read.y.back(), overwrite ? 0.4 : 0.2, 1e-5); // the second scan's signal is twice the first's
    }
    LoadTwo();
    fs::remove_all("out");
    fs::create_directories("out");
    // The stem "x" is put before each scan's own name, and the given extension does not appear in
    // the result.
    EXPECT_TRUE(WriteRawDataPrefixed("out/x.rxx").bChanged);
    EXPECT_TRUE(ReadBack("out/x00001.RA1").ok);
    EXPECT_TRUE(ReadBack("out/x00002.RA1").ok);
}

TEST_F(ScanSetEditsTest, ModifiedScanLosesOnePointUnderItsOwnOrANewName) {
    LoadTwo();
    // Scan 3 of two and point 22 of 21 are out of range; both calls must return false.
    EXPECT_FALSE(SaveModifiedScan(3, 1, true));
    EXPECT_FALSE(SaveModifiedScan(1, 22, true));

    // Point 5 is 6.04 cm. In the zero-based copy its neighbours 6.03 and 6.05 therefore stand at 3
    // and 4. Passing false writes a "_mod" file and gives that name to the loaded scan, while the
    // scan's points in memory stay.
    ASSERT_TRUE(SaveModifiedScan(1, 5, false));
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "00001_mod.RA1");
    TReadScan read = ReadBack("00001_mod.RA1");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.r.size(), 20u);
    EXPECT_NEAR(read.r[3], 6.03f, 1e-5);
    EXPECT_NEAR(read.r[4], 6.05f, 1e-5);
    EXPECT_NE(read.description.find("_modified from 00001.RA1"), std::string::npos);
    EXPECT_EQ(pnScanPoints[1], 21) << "the loaded scan is unchanged";

    // Passing true replaces the scan's own file. Dropping the last point, 6.20, leaves 6.19 at the
    // end, and no temporary file may stay beside it.
    ASSERT_TRUE(SaveModifiedScan(2, 21, true));
    read = ReadBack("00002.RA1");
    ASSERT_TRUE(read.ok);
    ASSERT_EQ(read.r.size(), 20u);
    EXPECT_NEAR(read.r.back(), 6.19f, 1e-5);
    EXPECT_FALSE(fs::exists("00002.RA1.tmp~"));
}

} // namespace
