// Loading light-scattering measurements (command 298) and saving their mean (command 500), on small dlsdat
// files written by the tests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/commands/dls_commands.h"
#include "data/dls_file.h"
#include "data/radial_grid.h"
#include "fitting/parameter_store.h"
#include "numerics/hydro/solvent.h"
#include "app/ui_mode.h"
#include "tests/data/loaded_scans_fixture.h"

namespace fs = std::filesystem;

namespace {

// One dlsdat file as data, with defaults so that a title and a time are enough. The default values
// are squares, so their g(1) is 0.9, 0.8, 0.6 and 0.2, and the default lag times span 1e-6 to 1e-3
// s; measurements loaded together must share their range.
struct Measurement {
    std::string title;
    double time;             // s
    double temperature = 20; // C
    double viscosity = 0.01002;
    std::vector<double> lags = {1e-6, 1e-5, 1e-4, 1e-3};
    std::vector<double> values = {0.81, 0.64, 0.36, 0.04}; // g(2)-1
};

// Builds on the fixture for loaded scans and clears two light-scattering flags after a test before
// handing over to the base class, since both are global and outlive the test.
class DlsLoadTest : public TLoadedScansTest {
  protected:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "light-scattering data are analysis data";
    }
    void TearDown() override {
        bLoadDlsAsG2 = false;
        bDlsData = 0;
        TLoadedScansTest::TearDown();
    }
    // Writes the title, an A header and one row per lag time. Count rate, refractive index, angle
    // and wavelength are the same in every file it writes, so measurements differ in title, time,
    // temperature, viscosity and rows. The cast to long drops a fraction of a second. The loop
    // counts lags, so values needs at least as many entries.
    void WriteMeasurement(const std::string& name, const Measurement& m) const {
        std::string text = m.title + "\n";
        char line[200];
        std::snprintf(line, sizeof line, "A %f %ld 1000.00 1.333000 %f 90.000000 6.328000e-07\n", m.temperature,
                      long(m.time), m.viscosity);
        text += line;
        for (size_t k = 0; k < m.lags.size(); ++k) {
            std::snprintf(line, sizeof line, "   %1.5e  %1.5e \n", m.lags[k], m.values[k]);
            text += line;
        }
        WriteText(name, text);
    }
    // Command 298 with the files chosen; a "LOAD ERROR" box naming errorPath is answered when given.
    void Load(const std::vector<std::string>& names, const std::string& errorPath = "") {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(PathOf(name));
        // The answers are queued before the command runs, because the command asks for them while
        // Find is carrying it out. errorPath is matched within the text of the box, so a test may
        // pass a reason in its place.
        TScript::AnswerOpenFiles(paths);
        if (!errorPath.empty()) TScript::AnswerBox("LOAD ERROR", errorPath, kIdOk);
        pWindow->Find(CM_LOAD_DLS_DATA);
    }
};

// Selected in the order a, b, c with times 300, 100 and 200, the measurements must end as b, c, a.
// A different second lag time in each file (1e-5, 2e-6, 3e-6) shows that the row arrays moved with
// the headers, and the first values 0.49, 0.64 and 0.25 come back as their roots 0.7, 0.8 and 0.5.
TEST_F(DlsLoadTest, MeasurementsAreSortedByTheirTimeWithAllTheirArrays) {
    // the same lag times, with a second row only in some, so that the rows' times move along too
    WriteMeasurement("a.dlsdat", {"first selected", 300, 20, 0.01002, {1e-6, 1e-5, 1e-4}, {0.25, 0.16, 0.09}});
    WriteMeasurement("b.dlsdat", {"second selected", 100, 20, 0.01002, {1e-6, 2e-6, 1e-5, 1e-4}, {0.49, 0.4, 0.36, 0.01}});
    WriteMeasurement("c.dlsdat", {"third selected", 200, 20, 0.01002, {1e-6, 3e-6, 1e-5, 1e-4}, {0.64, 0.5, 0.04, 0.0}});
    Load({"a.dlsdat", "b.dlsdat", "c.dlsdat"});
    ASSERT_EQ(nScans, 3) << TScript::TranscriptText();
    EXPECT_TRUE(bDlsData);
    struct Expected {
        const char* name;
        double time, secondLag, firstValue;
    };
    const Expected expected[] = {{"b.dlsdat", 100, 2e-6, 0.7}, {"c.dlsdat", 200, 3e-6, 0.8},
                                 {"a.dlsdat", 300, 1e-5, 0.5}};
    for (int i = 1; i <= 3; ++i) {
        const Expected& e = expected[i - 1];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(ppszScanFileNames[i], e.name);
        EXPECT_EQ(pDlsHeaders[i].dTime, e.time);
        EXPECT_EQ(pnScanOrder[i], i);
        ASSERT_GE(pnScanPoints[i], 1);
        EXPECT_EQ(pnScanPoints[i], pDlsHeaders[i].nPoints);
        EXPECT_NEAR(ppfRadius[i][2], std::log10(e.secondLag), 1e-5);
        EXPECT_NEAR(ppfSignal[i][1], e.firstValue, 1e-5) << "g(1) = sqrt(g(2)-1)";
        EXPECT_TRUE(pDlsHeaders[i].bFieldAcf);
        for (int k = 1; k <= pnScanPoints[i]; ++k) {
            // Before a fit the residuals equal the signal and the fit is 0, but the residuals need
            // an array of their own, or writing them would change the data.
            EXPECT_EQ(ppfResiduals[i][k], ppfSignal[i][k]);
            EXPECT_NE(ppfResiduals[i], ppfSignal[i]);
            EXPECT_EQ(ppfFit[i][k], 0.f);
        }
    }
    // The caption names the first file of the selection, a.dlsdat, although sorting put it last.
    EXPECT_EQ(pWindow->GetCaption(), "LIGHT SCATTERING ANALYSIS -> " + PathOf("a.dlsdat") + "...");
    EXPECT_TRUE(fs::exists(PathOf("list.dlsdat")));
}

// y has time 5 and the other two have 10, so y comes first and z stays before x as selected. A
// sort that is not stable could swap those two.
TEST_F(DlsLoadTest, EqualTimesKeepTheOrderOfTheSelection) {
    for (const char* name : {"x.dlsdat", "y.dlsdat", "z.dlsdat"})
        WriteMeasurement(name, {name, name[0] == 'y' ? 5.0 : 10.0});
    Load({"z.dlsdat", "x.dlsdat", "y.dlsdat"});
    ASSERT_EQ(nScans, 3);
    EXPECT_STREQ(ppszScanFileNames[1], "y.dlsdat");
    EXPECT_STREQ(ppszScanFileNames[2], "z.dlsdat");
    EXPECT_STREQ(ppszScanFileNames[3], "x.dlsdat");
}

// For a single file the list holds its full path right after the header line. In the second list a
// folder line comes first and the names follow it; n=2 is the stride, so of one, two and three the
// first and third load.
TEST_F(DlsLoadTest, OneFileWritesAListThatLoadsAgainWithoutWritingOne) {
    fs::create_directories(PathOf("run"));
    WriteMeasurement("run/one.dlsdat", {"single", 50});
    Load({"run/one.dlsdat"});
    ASSERT_EQ(nScans, 1);
    EXPECT_STREQ(ppszScanFileNames[1], "one.dlsdat");
    EXPECT_EQ(pWindow->GetCaption(), "LIGHT SCATTERING ANALYSIS -> " + PathOf("run/one.dlsdat") + "...");
    ASSERT_TRUE(fs::exists(PathOf("run/list.dlsdat")));
    EXPECT_EQ(ReadText("run/list.dlsdat"), "newformat n=1\n" + PathOf("run/one.dlsdat") + "\n");

    // a list of two of three files with the stride 2, in a folder of its own: no list file is written
    WriteMeasurement("run/two.dlsdat", {"second", 60});
    WriteMeasurement("run/three.dlsdat", {"third", 70});
    WriteText("list.txt", "newformat n=2\n" + PathOf("run") + "\none.dlsdat\ntwo.dlsdat\nthree.dlsdat\n");
    // Removes the list that the first load wrote, so that the checks below can tell whether the
    // second load writes one.
    fs::remove(PathOf("run/list.dlsdat"));
    Load({"list.txt"});
    ASSERT_EQ(nScans, 2) << TScript::TranscriptText();
    EXPECT_STREQ(ppszScanFileNames[1], "one.dlsdat");
    EXPECT_STREQ(ppszScanFileNames[2], "three.dlsdat");
    EXPECT_FALSE(fs::exists(PathOf("run/list.dlsdat")));
    EXPECT_FALSE(fs::exists(PathOf("list.dlsdat")));
}

// The set takes the mean of its headers: (20 + 25) / 2 = 22.5 C, which is 295.65 K, and a
// viscosity of 0.00946 P divided by 0.01002 P, which is 0.94411. fRT follows from that temperature
// with R = 8.31451e7 erg/(mol K).
TEST_F(DlsLoadTest, SolventOfTheSetAndFitLimits) {
    WriteMeasurement("t20.dlsdat", {"20 C", 1, 20.0, 0.01002});
    WriteMeasurement("t25.dlsdat", {"25 C", 2, 25.0, 0.00890});
    // Both limits at 0 count as not set, so the load fills them in. Values left over from before
    // would be kept if they lay inside the range, as the second load shows.
    fFitLeftLim = fFitRightLim = 0;
    Load({"t20.dlsdat", "t25.dlsdat"});
    ASSERT_EQ(nScans, 2);
    EXPECT_NEAR(fTemperatureK, 295.65, 1e-3);
    EXPECT_NEAR(fBufferViscosity, 0.94411, 1e-5); // (0.01002 + 0.0089) / 2 / 0.01002
    EXPECT_NEAR(fRT, 295.65 * 8.31451e7, 295.65 * 8.31451e7 * 1e-6);
    // limits of 0 become the first and last log10 lag time of measurement 1
    EXPECT_NEAR(fFitLeftLim, -6.0, 1e-5);
    EXPECT_NEAR(fFitRightLim, -3.0, 1e-5);
    EXPECT_EQ(fMeniscus, ppfRadius[1][1]);
    EXPECT_EQ(fBottom, ppfRadius[1][pnScanPoints[1]]);
    EXPECT_TRUE(bFloatBaseline);
    EXPECT_FALSE(bFitTINoise || bFitRINoise || bFitMeniscus || bFitBottom);

    // limits inside the range stay
    fFitLeftLim = -5.5f;
    fFitRightLim = -3.5f;
    Load({"t20.dlsdat", "t25.dlsdat"});
    EXPECT_FLOAT_EQ(fFitLeftLim, -5.5f);
    EXPECT_FLOAT_EQ(fFitRightLim, -3.5f);
}

// Without the flag the first value would be the root 0.9; with it 0.81 stays as written and
// bFieldAcf is 0. TearDown clears the flag.
TEST_F(DlsLoadTest, IntensityAutocorrelationIsKeptOnRequest) {
    WriteMeasurement("g2.dlsdat", {"g2", 1});
    bLoadDlsAsG2 = true;
    Load({"g2.dlsdat"});
    ASSERT_EQ(nScans, 1);
    EXPECT_FALSE(pDlsHeaders[1].bFieldAcf);
    EXPECT_NEAR(ppfSignal[1][1], 0.81, 1e-6);
}

// A file that cannot be taken refuses the load with one box naming it and why; the set loaded before stays whole,
// with its caption and its list.
TEST_F(DlsLoadTest, UnreadableOrEmptyMeasurementKeepsTheSetBefore) {
    WriteMeasurement("good.dlsdat", {"good", 1});
    WriteMeasurement("second.dlsdat", {"second", 5});
    WriteText("bad.dlsdat", "no header here\nX 1 2 3\n");
    WriteMeasurement("empty.dlsdat", {"empty", 2, 20, 0.01002, {}, {}});
    WriteText("blank.dlsdat", "\n\n");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"bad.dlsdat", "unknown format: the title line is not followed by a measurement header (A or C)"},
        {"empty.dlsdat", "no data points"},
        {"missing.dlsdat", "the file cannot be opened"},
        {"blank.dlsdat", "empty file"},
    };
    for (const auto& c : cases) {
        const char* bad = c.name;
        SCOPED_TRACE(bad);
        // Loads the sound pair anew for each case, so that every refusal has a set to leave alone;
        // list, caption and the last signal value are then noted for comparison.
        Load({"good.dlsdat", "second.dlsdat"});
        ASSERT_EQ(nScans, 2);
        const std::string list = ReadText("list.dlsdat"), caption = pWindow->GetCaption();
        const float lastSignal = ppfSignal[2][pnScanPoints[2]];
        // Clears what the sound load recorded, so the count of boxes below belongs to the refused
        // load alone.
        TScript::ClearTranscript();
        Load({"good.dlsdat", bad}, PathOf(bad));
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, PathOf(bad) + "\n" + c.reason);
        EXPECT_EQ(ReadText("list.dlsdat"), list) << "the list names the selection that loaded";
        ASSERT_EQ(nScans, 2);
        ASSERT_NE(pDlsHeaders, nullptr);
        EXPECT_EQ(bDlsData, 1);
        EXPECT_EQ(std::string(ppszScanFileNames[2]), "second.dlsdat");
        EXPECT_EQ(ppfSignal[2][pnScanPoints[2]], lastSignal);
        EXPECT_GT(nGridPoints, 0);
        EXPECT_EQ(pWindow->GetCaption(), caption);
    }
}

// The list the load writes beside the measurements, chosen with them, is left out with a word; the rest load.
TEST_F(DlsLoadTest, TheListBesideTheMeasurementsIsLeftOutOfASelection) {
    WriteMeasurement("a.dlsdat", {"a", 1});
    WriteMeasurement("b.dlsdat", {"b", 2});
    Load({"a.dlsdat", "b.dlsdat"});
    ASSERT_EQ(nScans, 2);
    TScript::ClearTranscript();
    // Does not go through Load, because the box expected here has the caption LOAD FILES and not
    // LOAD ERROR. list.dlsdat was written by the load above, so the test does not have to make it.
    TScript::AnswerOpenFiles({PathOf("a.dlsdat"), PathOf("b.dlsdat"), PathOf("list.dlsdat")});
    TScript::AnswerBox("LOAD FILES", "list.dlsdat", kIdOk);
    pWindow->Find(CM_LOAD_DLS_DATA);
    EXPECT_EQ(nScans, 2);
    EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText();
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_NE(pWindow->GetCaption().find("a.dlsdat"), std::string::npos) << pWindow->GetCaption();
}

// Header numbers that are no numbers or no measurement, and rows that are no numbers, refuse the file with the
// field or line named; the set loaded before stays.
TEST_F(DlsLoadTest, ImpossibleHeaderNumbersAndRowsAreRefusedByName) {
    // Three sound rows, used where a case gives nullptr, so that the header alone is at fault
    // there.
    const std::string rows = "   1.00000e-06  8.10000e-01 \n   1.00000e-05  6.40000e-01 \n   1.00000e-04  3.60000e-01 \n";
    const struct {
        const char* header;
        const char* rows;
        const char* reason;
    } cases[] = {
        {"A nan 10 1000 1.333 0.01002 90 6.328e-07", nullptr, "the temperature (nan C) is not a finite number"},
        {"A 20 inf 1000 1.333 0.01002 90 6.328e-07", nullptr, "the time (inf s) is not a finite number"},
        {"A 1e300 1e300 1e300 1e300 1e300 1e300 1e300", nullptr, "the temperature (1e+300 C) is out of range"},
        {"A 20 10 1e300 1.333 0.01002 90 6.328e-07", nullptr, "the count rate (1e+300 cps) is out of range"},
        {"A 20 10 1000 0 0.01002 90 6.328e-07", nullptr, "the refractive index (0) is out of range"},
        {"A 20 10 1000 1.333 1e300 90 6.328e-07", nullptr, "the viscosity (1e+300 P) is out of range"},
        {"A 20 10 1000 1.333 0.01002 1e300 6.328e-07", nullptr, "the scattering angle (1e+300 degrees) is out of range"},
        {"A 20 10 1000 1.333 0.01002 90 1e300", nullptr, "the wavelength (1e+300 m) is out of range"},
        {"A 20 10 1000 1.333 0.01002 90 6.328e-07", "   1e-06  nan \n   1e-05  0.5 \n", "line 3 is not a pair of finite numbers"},
        {"A 20 10 1000 1.333 0.01002 90 6.328e-07", "   1e-06  0.8 \n   inf  0.5 \n", "line 4 is not a pair of finite numbers"},
        {"A 20 10 1000 1.333 0.01002 90 6.328e-07", "   1e-06  0.8 \n   -1e-05  0.5 \n", "line 4 has a lag time that is not positive"},
    };
    WriteMeasurement("good.dlsdat", {"good", 1});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteText("bad.dlsdat", std::string("bad\n") + c.header + "\n" + (c.rows ? c.rows : rows.c_str()));
        Load({"good.dlsdat"});
        ASSERT_EQ(nScans, 1);
        TScript::ClearTranscript();
        // The reason is passed as the text to look for in the box. The bad file also ends at an
        // earlier lag time than good.dlsdat, yet the header or row fault is the one reported.
        Load({"good.dlsdat", "bad.dlsdat"}, c.reason);
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, PathOf("bad.dlsdat") + "\n" + c.reason);
        EXPECT_EQ(nScans, 1) << "the set before stays";
    }
    // the same header with sound numbers loads
    WriteText("bad.dlsdat", "fine\nA 20 10 1000 1.333 0.01002 90 6.328e-07\n" + rows + "   1.00000e-03  4.00000e-02 \n");
    Load({"good.dlsdat", "bad.dlsdat"});
    EXPECT_EQ(nScans, 2);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// The mean is taken over g(2)-1 and not over g(1), the form the set holds: averaging the second
// points as g(1) would give 0.2 and its square 0.04, not 0.12. The first row is (0.64 + 0.36) / 2
// = 0.5. In the header the temperature is the mean of 20 and 30, while the time 10 is that of
// measurement 1.
TEST_F(DlsLoadTest, MeanOfTheIntensityAutocorrelation) {
    // g(1) of 0.5 and -0.1 at the second lag time: (0.25 - 0.01) / 2 = 0.12
    WriteMeasurement("m1.dlsdat", {"first", 10, 20.0, 0.01002, {1e-6, 1e-5, 1e-4}, {0.64, 0.25, 0.04}});
    WriteMeasurement("m2.dlsdat", {"second", 20, 30.0, 0.01002, {1e-6, 1e-5, 1e-4}, {0.36, -0.01, 0.0}});
    bIntensityData = 1; // intensity scans were the set before: the measurements are not resampled as scans
    Load({"m1.dlsdat", "m2.dlsdat"});
    ASSERT_EQ(nScans, 2);
    ASSERT_EQ(nGridPoints, 3);
    EXPECT_EQ(bIntensityData, 0);
    TScript::AnswerSaveFile(PathOf("mean.dlsdat"));
    pWindow->Find(CM_SAVE_MEAN_DLS_DATA);
    ASSERT_TRUE(fs::exists(PathOf("mean.dlsdat"))) << TScript::TranscriptText();
    const std::vector<std::string> lines = Lines("mean.dlsdat");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "averaged");
    EXPECT_EQ(lines[1], "A 25.000000 10 1000.00 1.333000 0.010020 90.000000 6.328000e-07");
    EXPECT_EQ(lines[2], "   1.00000e-06  5.00000e-01 ");
    EXPECT_EQ(lines[3], "   1.00000e-05  1.20000e-01 ");
    EXPECT_EQ(lines[4], "   1.00000e-04  2.00000e-02 ");
    EXPECT_FLOAT_EQ(pDlsHeaders[1].fTemperature, 20.0f) << "measurement 1 keeps its temperature";

    // without light-scattering data nothing is asked or written
    FreeScanSet();
    bDlsData = 0;
    fs::remove(PathOf("mean.dlsdat"));
    TScript::ClearTranscript();
    TScript::AnswerBox("ERROR", "no light-scattering data loaded", kIdOk);
    pWindow->Find(CM_SAVE_MEAN_DLS_DATA);
    EXPECT_EQ(TScript::Records("box").size(), 1u);
    EXPECT_FALSE(fs::exists(PathOf("mean.dlsdat")));
    EXPECT_FALSE(SaveMeanDlsData(PathOf("mean.dlsdat")));
}

} // namespace

// A file cut inside its last row, or a measurement whose lag times end sooner or start later than those of the
// first, is refused with the file and the line or the two ranges named; the set before stays. Measurements
// with the same range and other rows between load (they are resampled onto one grid).
TEST_F(DlsLoadTest, ACutRowOrALagRangeOfItsOwnIsRefusedByName) {
    const std::string header = "cut\nA 20 10 1000 1.333 0.01002 90 6.328e-07\n";
    const std::string full = "   1.00000e-06  8.10000e-01 \n   1.00000e-05  6.40000e-01 \n   1.00000e-04  3.60000e-01 \n";
    // A row counts as cut when the file ends without a line break after it: 2.55 and 4.00000e-0
    // would both read as numbers, so the number alone cannot show the loss. An entry must be a
    // number to its last character, which is why 5.0x000e-01 is refused and not read as 5.0. The
    // last two cases hold whole rows and are refused for a range other than 1e-6 to 1e-3 s.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"cut in its value", header + full + "   1.00000e-03", "line 6 ends inside its row (cut off)"},
        {"cut in its lag time", header + full + "   1.000", "line 6 ends inside its row (cut off)"},
        {"cut inside its value", header + full + "   1.00000e-03  2.55", "line 6 ends inside its row (cut off)"},
        {"cut inside its value's exponent", header + full + "   1.00000e-03  4.00000e-0",
         "line 6 ends inside its row (cut off)"},
        {"a letter inside a value", header + full + "   1.00000e-03  5.0x000e-01 \n",
         "line 6: value \"5.0x000e-01\" is not a number"},
        {"two rows run together", header + "   1.00000e-06  8.10000e-01    1.00000e-05  6.40000e-01 \n" +
                                      "   1.00000e-04  3.60000e-01 \n   1.00000e-03  4.00000e-02 \n",
         "line 3 holds 4 entries where a row holds 2 (a lag time and its value)"},
        {"shorter", header + full,
         "its lag times run from 1e-06 to 0.0001 s, those of good.dlsdat from 1e-06 to 0.001 s: the measurements "
         "of a set are analysed on common lag times and must span the same range"},
        {"starts later", header + "   1.00000e-05  6.40000e-01 \n   1.00000e-04  3.60000e-01 \n   1.00000e-03  4.00000e-02 \n",
         "its lag times run from 1e-05 to 0.001 s, those of good.dlsdat from 1e-06 to 0.001 s: the measurements "
         "of a set are analysed on common lag times and must span the same range"},
    };
    WriteMeasurement("good.dlsdat", {"good", 1});
    WriteMeasurement("second.dlsdat", {"second", 2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText("bad.dlsdat", c.text);
        Load({"good.dlsdat", "second.dlsdat"});
        ASSERT_EQ(nScans, 2);
        TScript::ClearTranscript();
        Load({"good.dlsdat", "second.dlsdat", "bad.dlsdat"}, "bad.dlsdat");
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sText, PathOf("bad.dlsdat") + "\n" + c.reason);
        EXPECT_EQ(nScans, 2) << "the set before stays";
        EXPECT_STREQ(ppszScanFileNames[2], "second.dlsdat");
    }
    // the same range with a row more: both load on one grid over that range
    WriteMeasurement("denser.dlsdat", {"denser", 3, 20, 0.01002, {1e-6, 1e-5, 3e-5, 1e-4, 1e-3}, {0.81, 0.64, 0.5, 0.36, 0.04}});
    Load({"good.dlsdat", "denser.dlsdat"});
    ASSERT_EQ(nScans, 2);
    EXPECT_EQ(pnScanPoints[2], 5);
    EXPECT_TRUE(bGridInterpolated);
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A load refused for several files names each of them, with its reason, in one box; the set before stays.
TEST_F(DlsLoadTest, EveryRefusedFileOfALoadIsNamed) {
    const std::string header = "bad\nA 20 10 1000 1.333 0.01002 90 6.328e-07\n";
    const std::string rows = "   1.00000e-06  8.10000e-01 \n   1.00000e-05  6.40000e-01 \n   1.00000e-04  3.60000e-01 \n";
    WriteMeasurement("good.dlsdat", {"good", 1});
    WriteText("cut.dlsdat", header + rows + "   1.00000e-03  2.55");
    WriteText("empty.dlsdat", "");
    // This file is whole but starts at 1e-5 s, so its refusal rests on the comparison with
    // good.dlsdat and not on reading it.
    WriteText("shifted.dlsdat", header + "   1.00000e-05  6.40000e-01 \n   1.00000e-04  3.60000e-01 \n   1.00000e-03  4.00000e-02 \n");
    Load({"good.dlsdat"});
    ASSERT_EQ(nScans, 1);
    TScript::ClearTranscript();
    Load({"good.dlsdat", "cut.dlsdat", "empty.dlsdat", "shifted.dlsdat"}, "cut.dlsdat");
    const std::vector<TScriptRecord> boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
    // The entries follow the order of the selection with a blank line between them, and
    // good.dlsdat has none of its own. Files that fail on reading do not keep the range check from
    // running for the rest.
    EXPECT_EQ(boxes[0].sText, PathOf("cut.dlsdat") + "\nline 6 ends inside its row (cut off)\n\n" + PathOf("empty.dlsdat") +
                                  "\nempty file\n\n" + PathOf("shifted.dlsdat") +
                                  "\nits lag times run from 1e-05 to 0.001 s, those of good.dlsdat from 1e-06 to 0.001 s: "
                                  "the measurements of a set are analysed on common lag times and must span the same range");
    EXPECT_EQ(nScans, 1) << "the set before stays";
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}

// A list chosen alone whose folder line is a folder, whose names include a folder, which is itself a folder or
// which names nothing is refused in one box naming the path and why; the set loaded before stays.
TEST_F(DlsLoadTest, AListNamingAFolderOrNothingIsRefusedByName) {
    WriteMeasurement("good.dlsdat", {"good", 1});
    WriteMeasurement("second.dlsdat", {"second", 2});
    // A folder with the extension of a measurement, so that its name gives no hint and the refusal
    // has to come from what the path is.
    fs::create_directories(PathOf("sub.dlsdat"));
    fs::create_directories(PathOf("lists/list.dlsdat"));
    // With no names after it the folder line is itself taken as the measurement, as in the list
    // written for a single file; that is how the first case reaches the folder. The second case
    // gives a real folder and lists sub.dlsdat after a sound file. A list with a blank line or
    // just its header names nothing, and the box then names the list itself.
    const struct {
        const char* name;
        std::string list;    // the text of lists/list.txt, or empty for the folder lists/list.dlsdat
        std::string refused; // the path the box names
        const char* reason;
    } cases[] = {
        {"its folder line is a folder", "newformat n=1\n" + PathOf("sub.dlsdat") + "\n", PathOf("sub.dlsdat"),
         "it is a folder, not a file"},
        {"a name in it is a folder", "newformat n=1\n" + PathOf("") + "\ngood.dlsdat\nsub.dlsdat\n",
         PathOf("sub.dlsdat"), "it is a folder, not a file"},
        {"the list is a folder", "", PathOf("lists/list.dlsdat"), "it is a folder, not a file"},
        {"an empty list", "\n", PathOf("lists/list.txt"), "no measurement listed"},
        {"a list of a header only", "newformat n=1\n", PathOf("lists/list.txt"), "no measurement listed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load({"good.dlsdat", "second.dlsdat"});
        ASSERT_EQ(nScans, 2);
        const std::string caption = pWindow->GetCaption();
        TScript::ClearTranscript();
        if (!c.list.empty()) WriteText("lists/list.txt", c.list);
        Load({c.list.empty() ? "lists/list.dlsdat" : "lists/list.txt"}, c.refused);
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 1u) << TScript::TranscriptText();
        EXPECT_EQ(boxes[0].sCaption, "LOAD ERROR");
        EXPECT_EQ(boxes[0].sText, c.refused + "\n" + c.reason);
        EXPECT_EQ(nScans, 2) << "the set before stays";
        EXPECT_EQ(pWindow->GetCaption(), caption);
    }
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
}
