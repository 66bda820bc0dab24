// The results of a serial fit without a window: the per-set files and their error report, the saturation
// test and the fluorescence detection a series copies and writes back.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fitting/serial_results.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "tests/fitting/solvent_values.h"
#include "tests/support/store_access.h"

namespace {

// Gives each test an empty-to-start folder of its own, named from the process id and the test
// name, so that test processes running side by side do not write over each other's files. The
// detection settings are one global object, so the fixture resets them after each test; otherwise
// values set by one test would still hold in the next one of the same process.
class SerialResultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tolvex_serial_results_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        solvent.Restore();
        FluorescenceCorrections = TFluorescenceCorrections{};
    }
    std::string In(const std::string& name) const { return (folder / name).string(); }
    // A missing file gives an empty string, because the stream fails to open and nothing is
    // copied. The comparison in the test then fails with a readable difference instead of an
    // exception.
    std::string Read(const std::string& name) const {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    TSolventValues solvent;
};

} // namespace

// Each writer's text beside the set's first file, with the extension of that file.
TEST_F(SerialResultsTest, WritersPutTheirTablesBesideTheFirstFile) {
    Writable(fFrictionalRatio) = 1.25f;
    const std::vector<TIntegrationRange> ranges{{1, 2, 1.1f, 1.9f}, {2, 5, 1.0f, 2.0f}};
    // The second entry stays all zero on purpose: it gives the zero row of the five-column table
    // and the zero total of the list series, where the percentage must print as 0.00 instead of
    // dividing by zero.
    std::vector<TRangeIntegrals> results(2);
    // The values stand in the order c, sw, ctot, fw, Mw, Mz and so on, while the size-and-shape
    // table prints fw before ctot. The distinct numbers make swapped columns show up.
    results[0] = {0.5f, 1.5f, 1.0f, 1.4f, 30000, 31000, 500, 2.5f, 0.25f};
    char listRow[200];
    // The last column is 100 * rmsd / ctot = 100 * 0.01 / 1.0 = 1.00. The mass is computed from sw
    // = 1.5 by CalculateM, not taken from the 30000 stored in the result.
    std::snprintf(listRow, sizeof listRow, "1.000 2.000  0.500000 1.000000 1.500 %.0f 0.010000 1.00\n",
                  CalculateM(1.5f));
    // Three cases write the same integrals.RA2 and compare its whole text, so a writer has to
    // replace the file, not append to it. The size-and-shape case passes one range with two
    // results and expects one row: the ranges set the number of rows.
    const struct {
        const char* name;
        std::function<void(TSerialSetFiles&)> write;
        const char* file;
        std::string text;
    } cases[] = {
        {"f/f0", [](TSerialSetFiles& s) { s.WriteFf0(); }, "ff0.RA2", "1.250000e+00 \n"},
        {"five columns", [&](TSerialSetFiles& s) { s.WriteIntegrals(ranges, results, false); },
         "integrals.RA2",
         "smin, smax, c, sw, ctot\n"
         "1.000000e+00 2.000000e+00 5.000000e-01 1.500000e+00 1.000000e+00\n"
         "2.000000e+00 5.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n"},
        {"size and shape", [&](TSerialSetFiles& s) { s.WriteIntegrals({ranges[0]}, results, true); },
         "integrals.RA2",
         "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second central "
         "moment "
         "R\n"
         "1.000000e+00 2.000000e+00 1.100000e+00 1.900000e+00 5.000000e-01 1.500000e+00 1.400000e+00 "
         "1.000000e+00 3.000000e+04 3.100000e+04 5.000000e+02 2.500000e+00 2.500000e-01\n"},
        {"list series, no total gives 0 %",
         [&](TSerialSetFiles& s) { s.WriteListIntegrals(ranges, results, 0.01f); }, "integrals.RA2",
         std::string("smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%)\n") +
             listRow + "2.000 5.000  0.000000 0.000000 0.000 0 0.010000 0.00\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case starts with an empty failure list. The test never creates
        // 00001.RA2; its path only supplies the folder and the extension.
        TSerialSetFiles set(In("00001.RA2"));
        c.write(set);
        EXPECT_EQ(Read(c.file), c.text);
        EXPECT_TRUE(set.Failures().empty());
    }
    TSerialSetFiles set(In("00001.RA2"));
    EXPECT_EQ(set.Folder(), folder.string() + "/");
    // The extension of the first file moves into the stem behind an underscore, so "data" and "xp"
    // give data_RA2.xp.
    EXPECT_EQ(set.UnderscorePath("data", "xp"), In("data_RA2.xp"));
}

// The report is written only for a code or a failed file; a file that cannot be written is noted, and so is
// the report itself when its folder is gone.
TEST_F(SerialResultsTest, ErrorReportNamesTheCodeAndTheFilesThatFailed) {
    TSerialSetFiles clean(In("00001.RA1"));
    clean.WriteErrorReport(0);
    EXPECT_FALSE(std::filesystem::exists(In("error.txt")));

    clean.WriteErrorReport(9);
    EXPECT_EQ(Read("error.txt"), "zero differential in mlcof");
    std::filesystem::remove(In("error.txt"));

    // A directory at the file's path makes opening it for writing fail whatever rights the user
    // has, which removing write permission would not do for root.
    std::filesystem::create_directories(In("ff0.RA1")); // a folder where the file should go
    TSerialSetFiles blocked(In("00001.RA1"));
    blocked.WriteFf0();
    ASSERT_EQ(blocked.Failures(), std::vector<std::string>{In("ff0.RA1")});
    blocked.WriteErrorReport(0);
    EXPECT_EQ(Read("error.txt"), "could not write " + In("ff0.RA1"));
    // The failure list outlives a report, so the same file is named again here. The text of the
    // code comes first, and each report replaces the one before.
    blocked.WriteErrorReport(7);
    EXPECT_EQ(Read("error.txt"), "could not create MC directory\ncould not write " + In("ff0.RA1"));
    blocked.WriteErrorReport(42);
    EXPECT_EQ(Read("error.txt"), "error occured (invalid error code)\ncould not write " + In("ff0.RA1"));

    // This folder is never created, so both writes fail. With code 0 the report is attempted only
    // because the integrals already failed, and its own path is then added last.
    TSerialSetFiles gone(In("missing/00001.RA1"));
    gone.WriteIntegrals({}, {}, false);
    gone.WriteErrorReport(0);
    EXPECT_EQ(gone.Failures(),
              (std::vector<std::string>{In("missing/integrals.RA1"), In("missing/error.txt")}));
}

// Of the copy only the 18 members of the fitted detection go back; the rest keeps its current value.
TEST_F(SerialResultsTest, DetectionCopyWritesBackItsEighteenValues) {
    // A reference to the global object, so the assignment of a default value further down resets
    // the live settings and not a local copy.
    TFluorescenceCorrections& c = FluorescenceCorrections;
    c.bRadialConvolution = c.bFitConvolutionWidth = c.bExcitationShadow = c.bFitConeRadius = 1;
    c.bSignalTimeDrift = c.bPhotophysicsModel = c.bFitPhotophysicsRate = c.bFitLimitingSignalLevel = 1;
    c.bLinearTimeDrift = c.bFitLinearTimeDrift = c.bRadialGradient = c.bFitRadialGradient = 1;
    c.fConvolutionWidth = 0.01f, c.fConeRadius = 0.2f, c.fPhotophysicsRate = 0.3f;
    c.fLimitingSignalLevel = 0.9f, c.fLinearTimeDrift = 0.02f, c.fRadialGradient = 1.05f;
    const TFluorescenceDetectionState saved = CopyFluorescenceDetection();
    c = TFluorescenceCorrections{};
    // These four members are not among the eighteen. They are changed after the copy was taken, so
    // a restore of the whole struct would overwrite them and fail the last four checks.
    c.bSignalDepletion = 1;
    c.fDepletionS = 7.0f;
    c.fConvolutionCutoff = 3.0f;
    c.bNonlinearDetection = 1;
    RestoreFluorescenceDetection(saved);
    // Twelve flags were set to 1 before the copy, so the sum is 12 when all of them return; with
    // the six floats below that makes the eighteen values.
    EXPECT_EQ(c.bRadialConvolution + c.bFitConvolutionWidth + c.bExcitationShadow + c.bFitConeRadius +
                  c.bSignalTimeDrift + c.bPhotophysicsModel + c.bFitPhotophysicsRate +
                  c.bFitLimitingSignalLevel + c.bLinearTimeDrift + c.bFitLinearTimeDrift + c.bRadialGradient +
                  c.bFitRadialGradient,
              12);
    EXPECT_EQ(c.fConvolutionWidth, 0.01f);
    EXPECT_EQ(c.fConeRadius, 0.2f);
    EXPECT_EQ(c.fPhotophysicsRate, 0.3f);
    EXPECT_EQ(c.fLimitingSignalLevel, 0.9f);
    EXPECT_EQ(c.fLinearTimeDrift, 0.02f);
    EXPECT_EQ(c.fRadialGradient, 1.05f);
    EXPECT_EQ(c.bSignalDepletion, 1);
    EXPECT_EQ(c.fDepletionS, 7.0f);
    EXPECT_EQ(c.fConvolutionCutoff, 3.0f);
    EXPECT_EQ(c.bNonlinearDetection, 1);
}
