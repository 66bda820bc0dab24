// Scan-file reader and writer: hand-made texts for each file shape, the real instrument files of the test
// data, write/read round trips, file times, and random inputs.
#include "data/scan_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/file_times.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "tests/data/scratch_folder.h"

// Header fields are compared as values (+h.nCell): the packed fields cannot be bound to gtest's references.

namespace {

// Messages caught by RecordError, in the order they were shown. The handler has no access to the
// fixture, so the list lives at namespace scope; SetUp empties it, or one test would see the
// messages of the test before it.
std::vector<std::string> gErrors;
// Stands in for the program's error box during a test. The text is copied into a std::string, so
// it outlives the caller's buffer; the second argument is not recorded.
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

// One scan as read, with the arrays copied to 0-based vectors.
struct ReadResult {
    // Result code of the reader. While it is 0 the vectors stay empty and hasThird stays false, so
    // a test has to check ok before it indexes into the arrays.
    int ok = 0;
    ScanHeader header{};
    // Starts at -1, which is neither of the two answers the tests expect (0 or 1), so a reader
    // that leaves the tag unwritten is noticed.
    char tagged = -1;
    std::vector<float> r, y, t;
    // Kept apart from t because an empty t has two possible causes: no third column was handed
    // out, or there was one and the scan has no points.
    bool hasThird = false;
};

// Takes over the three arrays of a successful read: copies them, then frees them, so the caller
// must not use or free the pointers afterwards. With ok == 0 the pointers are not touched at all,
// and n may still hold its start value of -1.
ReadResult Collect(int ok, const ScanHeader& h, char tagged, int n, float* r, float* y, float* t) {
    ReadResult out;
    out.ok = ok;
    out.header = h;
    out.tagged = tagged;
    if (ok) {
        // The reader's arrays run from 1 to n, so the copy starts at r + 1. With n = 3 it takes
        // r[1] to r[3], which become places 0 to 2 of the vector; with n = 0 the range is empty.
        out.r.assign(r + 1, r + 1 + n);
        out.y.assign(y + 1, y + 1 + n);
        out.hasThird = t != nullptr;
        if (t) out.t.assign(t + 1, t + 1 + n);
        // The bounds must be the ones the arrays were allocated with, 1 to n. The t pointer is
        // passed on even when it is null, so the helper relies on free_vector accepting a null
        // pointer.
        free_vector(r, 1, n);
        free_vector(y, 1, n);
        free_vector(t, 1, n);
    }
    return out;
}

// Reads a scan from memory with all outputs requested and returns it through Collect, which frees
// the arrays. A mergeStep of 0, the default, merges no points.
ReadResult ReadText(const std::string& text, float mergeStep = 0.f) {
    ScanHeader h{};
    // A start value that cannot pass for a point count; the damaged-header test relies on the same
    // -1 to show that a refused read hands nothing out.
    int n = -1;
    float *r = nullptr, *y = nullptr, *t = nullptr;
    char tagged = -1;
    int ok = ReadScanText(text.data(), text.size(), &h, &n, &r, &y, &t, &tagged, mergeStep);
    if (ok) {
        // The point count comes back twice, through n and in the header. Checking the two here
        // covers each test that goes through ReadText, the random inputs included.
        EXPECT_EQ(n, static_cast<int>(h.nPoints));
    }
    return Collect(ok, h, tagged, n, r, y, t);
}

// The counterpart of ReadText for a file on disk. Only this way does the header also carry the
// file's times, which the tests of real files look at.
ReadResult ReadPath(const std::string& path, float mergeStep = 0.f) {
    ScanHeader h{};
    int n = -1;
    float *r = nullptr, *y = nullptr, *t = nullptr;
    char tagged = -1;
    int ok = ReadScanFile(path.c_str(), &h, &n, &r, &y, &t, &tagged, mergeStep);
    return Collect(ok, h, tagged, n, r, y, t);
}

// Binary mode keeps the bytes as they are, so CR LF pairs are not altered on the way in. A file
// that cannot be opened gives an empty string and no error, which is why tests on fixture files
// call FixturePresent first.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The real instrument scans of the test data (tests/data/testdata, with their license).
const std::string kRealScans = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";

// A fixture file that is missing or empty fails the test with its name (instead of a crash on empty text).
::testing::AssertionResult FixturePresent(const std::string& path) {
    // The overloads that take an error code report a failure in ec instead of throwing, so a
    // missing folder ends as a readable test failure.
    std::error_code ec;
    // The order matters: on failure file_size returns the largest unsigned value, which is greater
    // than 0, so the size test alone would pass. Looking at ec last, after both calls, catches
    // that.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > 0 && !ec)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "test data file missing or empty: " << path;
}

// Splits at line feeds and drops them. A text that ends in a line break gives no extra empty line,
// so two heading lines and three rows count as 5; a carriage return would stay at the end of its
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Resets the program-wide reader options to their initial values around each test.
class ScanFileTest : public ::testing::Test {
  protected:
    CScratchFolder scratch; // this test's own working folder, entered before SetUp
    void SetUp() override {
        // The reader takes these options from globals, so a value changed by one test would reach
        // the next. The expected results in this file rest on this state: spike removal on, two
        // columns, and spike levels of 0.4 for absorbance and 100 for fluorescence.
        bDontLoadSpikes = 1;
        bSetNColumns = 0;
        nColumnsToRead = 2;
        bElectrophoresisData = 0;
        fAbsorbanceSpikeThreshold = 0.4f;
        fFluorescenceSpikeThreshold = 100.0f;
        gErrors.clear();
        // The old handler is kept so that TearDown can put it back; without that, code running
        // after the test would go on writing into gErrors.
        previous = SetErrorBoxHandler(RecordError);
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        bDontLoadSpikes = 1;
        bSetNColumns = 0;
        bElectrophoresisData = 0;
    }
    ErrorBoxHandler previous = nullptr;
};

// A simulated time-point scan: 15000 rpm at 1800 s after an acceleration from rest at 280 rpm/s.
ScanHeader TimePointRecord() {
    ScanHeader h{};
    h.cType = 'R';
    h.nCell = 1;
    h.fTemperature = 20.0f;
    h.fRotorSpeed = 15000.0f;
    h.dTime = h.dRecordedTime = 1800.0;
    // Seconds the ramp takes: 15000 / 280 = 53.57.
    double ta = 15000.0 / 280.0;
    double W = 15000.0 * 2.0 * M_PI / 60.0;
    // Integral of the squared angular speed over time. The steady part gives W^2 (1800 - ta);
    // during the ramp the speed grows linearly, so its square integrates to W^2 ta / 3. With W =
    // 1570.8 rad/s the sum is about 4.3532e9, the number expected in the written header.
    h.dOmega2t = (1800.0 - ta) * W * W + ta * W * W / 3.0;
    h.nPoints = 3;
    return h;
}

} // namespace

TEST_F(ScanFileTest, SimulatedTimePointRoundTrip) {
    ScanHeader h = TimePointRecord();
    // Allocated with bounds 1 to 3, the indexing the writer and reader use, and freed with the
    // same bounds at the end.
    float* r = vector(1, 3);
    float* y = vector(1, 3);
    for (int i = 1; i <= 3; ++i) {
        // Radii 6.750, 6.752, 6.754 and signals 1.00, 1.25, 1.50 lose nothing in the file's four
        // decimals and six significant digits, so the values read back can be held to 1e-6.
        r[i] = 6.75f + 0.002f * (i - 1);
        y[i] = 1.0f + 0.25f * (i - 1);
    }
    ASSERT_TRUE(
        WriteScanFile("timepoint.R00", 3, r, y, nullptr, " simulated approach to equilibrium", false, h));
    std::vector<std::string> lines = Lines(Slurp("timepoint.R00"));
    // Description, header and three rows. ASSERT stops the test here, since the lines below index
    // up to lines[4].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[T OK] simulated approach to equilibrium");
    EXPECT_EQ(lines[1], "R 1 20.0 15000 1800 4.3532e+09 0 0");
    // A null third array was passed, yet an R row still gets a third number, written as 0.
    EXPECT_EQ(lines[2], "   6.7500  1.00000e+00   0.00000e+00 ");
    EXPECT_EQ(lines[4], "   6.7540  1.50000e+00   0.00000e+00 ");

    ReadResult back = ReadPath("timepoint.R00");
    ASSERT_EQ(back.ok, 1);
    ASSERT_EQ(back.r.size(), 3u); // every row comes back, the last one included
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back.r[i], r[i + 1], 1e-6);
        EXPECT_NEAR(back.y[i], y[i + 1], 1e-6);
    }
    EXPECT_EQ(+back.header.bTimeStampTagged, 1);
    EXPECT_EQ(back.tagged, 1);
    EXPECT_STREQ(back.header.szDescription, "[T OK] simulated approach to equilibrium");
    EXPECT_EQ(+back.header.nCell, 1);
    EXPECT_FLOAT_EQ(back.header.fRotorSpeed, 15000.0f);
    EXPECT_DOUBLE_EQ(back.header.dRecordedTime, 1800.0);
    // The file holds w^2t with four decimals only. The full value is about 4353200513 and reads
    // back as 4353200000, so it is compared with the rounded number and not with h.dOmega2t.
    EXPECT_NEAR(back.header.dOmega2t, 4.3532e9, 1.0);
    EXPECT_FALSE(back.hasThird); // replicates 0: the third number is not kept
    free_vector(r, 1, 3);
    free_vector(y, 1, 3);
}

// Header variants and file shapes, each given as the text of a small file.
struct ShapeCase {
    const char* name;
    std::string text;
    int ok;
    char type;
    int cell;
    float temperature, rpm, wavelength;
    double time, omega2t;
    int replicates;
    int points;
    bool third;
    // Expected values of the reader's four global data-kind flags after the read. Fluorescence
    // sets two of them, its own and absorbance.
    char absorbance, intensity, interference, fluorescence;
    // Radius and signal of the last point. They show that the final row was kept and that trailing
    // blank or zero-radius rows were not; for a case without points they are ignored.
    float lastRadius, lastSignal;
};

TEST_F(ScanFileTest, FileShapes) {
    const std::vector<ShapeCase> cases = {
        {"absorbance, LF",
         "abs scan\nR 2 20.0 15000 3600 8.1000E10 280 1\n   6.0000  0.1 0.01\n   6.0100  0.2 0.02\n", 1, 'R',
         2, 20.0f, 15000.f, 280.f, 3600.0, 8.1e10, 1, 2, false, 1, 0, 0, 0, 6.01f, 0.2f},
        {"CRLF line ends",
         "abs scan\r\nR 2 20.0 15000 3600 8.1000E10 280 5\r\n   6.0000  0.1 0.01\r\n   6.0100  0.2 0.02\r\n",
         1, 'R', 2, 20.0f, 15000.f, 280.f, 3600.0, 8.1e10, 5, 2, true, 1, 0, 0, 0, 6.01f, 0.2f},
        {"last row without line break",
         "abs\nR 2 20.0 15000 3600 8.1000E10 280 1\n   6.0000  0.1 0.01\n   6.0100  0.2 0.02", 1, 'R', 2,
         20.0f, 15000.f, 280.f, 3600.0, 8.1e10, 1, 2, false, 1, 0, 0, 0, 6.01f, 0.2f},
        {"absorbance without deviation column",
         "abs\nR 3 4.0 3000 600 5.0E7 230 1\n   6.0000  0.1\n   6.0100  0.2\n   6.0200  0.3\n", 1, 'R', 3,
         4.0f, 3000.f, 230.f, 600.0, 5.0e7, 1, 3, false, 1, 0, 0, 0, 6.02f, 0.3f},
        {"wavelength scan W: the wavelength field is a radius",
         "spectrum\nW 1 20.0 3000 100 1.0E6 6.500 3\n   250.000  0.9 0.01\n   251.000  0.8 0.01\n", 1, 'W', 1,
         20.0f, 3000.f, 6.5f, 100.0, 1.0e6, 3, 2, true, 1, 0, 0, 0, 251.f, 0.8f},
        {"intensity I: second intensity kept",
         "intensity\nI 1 20.0 40000 1200 2.1E10 280 1\n   6.0000  1500.0 1400.0\n   6.0030  1510.0 1390.0\n",
         1, 'I', 1, 20.0f, 40000.f, 280.f, 1200.0, 2.1e10, 1, 2, true, 0, 1, 0, 0, 6.003f, 1510.f},
        {"intensity V wavelength scan",
         "intensity spectrum\nV 1 20.0 3000 100 1.0E6 6.800 1\n   240.000  1500.0 1400.0\n", 1, 'V', 1, 20.0f,
         3000.f, 6.8f, 100.0, 1.0e6, 1, 1, true, 0, 1, 0, 0, 240.f, 1500.f},
        {"interference P with cm/pixel in the description",
         "fringes cm/pixel: 0.00070\nP 1 20.0 50000 900 2.4E10 655 0\n 5.9000 0.05\n 5.9007 0.06\n 5.9014 "
         "0.07\n",
         1, 'P', 1, 20.0f, 50000.f, 655.f, 900.0, 2.4e10, 0, 3, false, 0, 0, 1, 0, 5.9014f, 0.07f},
        {"fluorescence F", "fl Voltage: 12.5 Gain: 3 Range: 2\nF 1 20.0 50000 900 2.4E10 488 1\n 6.0 350 1\n",
         1, 'F', 1, 20.0f, 50000.f, 488.f, 900.0, 2.4e10, 1, 1, true, 1, 0, 0, 1, 6.0f, 350.f},
        {"zero-padded fields, three-digit exponents, trailing blank",
         "ECD\nR 4 20.0 06000 0055354 2.1840E10 491 5 \n   5.8050   7.10000E-003    4.10000E-003\n", 1, 'R',
         4, 20.0f, 6000.f, 491.f, 55354.0, 2.184e10, 5, 1, true, 1, 0, 0, 0, 5.805f, 0.0071f},
        {"a line beginning with 0 ends the data",
         "abs\nR 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n   6.1  0.2 0\n0 end\n   6.2  0.3 0\n", 1, 'R', 1,
         20.0f, 3000.f, 280.f, 60.0, 5.0e6, 1, 2, false, 1, 0, 0, 0, 6.1f, 0.2f},
        {"a later header line resumes the data",
         "abs\nR 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n0 end\nR 1 20.0 3000 60 5.0E6 280 1\n   6.2  0.3 "
         "0\n",
         1, 'R', 1, 20.0f, 3000.f, 280.f, 60.0, 5.0e6, 1, 2, false, 1, 0, 0, 0, 6.2f, 0.3f},
        {"blank and whitespace-only lines at the end",
         "abs\nR 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n   6.1  0.2 0\n \n\n", 1, 'R', 1, 20.0f, 3000.f,
         280.f, 60.0, 5.0e6, 1, 2, false, 1, 0, 0, 0, 6.1f, 0.2f},
        {"trailing rows of zero radius dropped",
         "abs\nR 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n   6.1  0.2 0\n   0.0  0.0 0\n   0.0  0.0 0\n", 1,
         'R', 1, 20.0f, 3000.f, 280.f, 60.0, 5.0e6, 1, 2, false, 1, 0, 0, 0, 6.1f, 0.2f},
        {"an underflow reads 0",
         "abs\nR 1 20.0 3000 60 5.0E6 280 1\n   6.0  1.0E-50 0\n   6.1  0.2 0\n", 1, 'R', 1, 20.0f, 3000.f,
         280.f, 60.0, 5.0e6, 1, 2, false, 1, 0, 0, 0, 6.1f, 0.2f},
        {"header fields that are no numbers read 0",
         "abs\nR one 20.0 3000 60 5.0E6 nan 1\n   6.0  0.1 0\n", 1, 'R', 0, 20.0f, 3000.f, 0.f, 60.0, 5.0e6,
         1, 1, false, 1, 0, 0, 0, 6.0f, 0.1f},
        {"header line only: read, no points", "abs\nR 1 20.0 3000 60 5.0E6 280 1\n", 1, 'R', 1, 20.0f, 3000.f,
         280.f, 60.0, 5.0e6, 1, 0, false, 1, 0, 0, 0, 0.f, 0.f},
        {"unknown type letter", "abs\nX 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n", 0, 0, 0, 0, 0, 0, 0, 0,
         0, 0, false, 0, 0, 0, 0, 0, 0},
        {"lower-case type letter", "abs\nr 1 20.0 3000 60 5.0E6 280 1\n   6.0  0.1 0\n", 0, 0, 0, 0, 0, 0, 0,
         0, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"no line break at all", "abs R 1 20.0 3000", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"empty text", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0},
        {"description only", "abs\n", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, false, 0, 0, 0, 0, 0, 0},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult res = ReadText(c.text);
        ASSERT_EQ(res.ok, c.ok);
        // For a refused file the outputs carry no promise that is tested here, so nothing else is
        // compared.
        if (!c.ok) continue;
        const ScanHeader& h = res.header;
        EXPECT_EQ(+h.cType, c.type);
        EXPECT_EQ(+h.nCell, c.cell);
        EXPECT_FLOAT_EQ(h.fTemperature, c.temperature);
        EXPECT_FLOAT_EQ(h.fRotorSpeed, c.rpm);
        EXPECT_FLOAT_EQ(h.fWavelength, c.wavelength);
        EXPECT_DOUBLE_EQ(h.dTime, c.time);
        // The one time field of the header line fills all three members when a file is read.
        EXPECT_DOUBLE_EQ(h.dRecordedTime, c.time);
        EXPECT_DOUBLE_EQ(h.dTimeAsRead, c.time);
        // The tolerance scales with the value, since w^2t runs from 1e6 to 8.1e10 in the table;
        // for 8.1e10 it allows 0.081.
        EXPECT_NEAR(h.dOmega2t, c.omega2t, c.omega2t * 1e-12);
        EXPECT_EQ(+h.nReplicates, c.replicates);
        ASSERT_EQ(static_cast<int>(res.r.size()), c.points);
        EXPECT_EQ(res.hasThird, c.third);
        // These globals describe the most recent read, so they must be checked before the loop
        // reads the next text.
        EXPECT_EQ(bAbsorbanceData, c.absorbance);
        EXPECT_EQ(bIntensityData, c.intensity);
        EXPECT_EQ(bInterferenceData, c.interference);
        EXPECT_EQ(bFluorescenceData, c.fluorescence);
        // back() on an empty vector is undefined, and the header-only case is accepted with 0
        // points.
        if (c.points > 0) {
            EXPECT_FLOAT_EQ(res.r.back(), c.lastRadius);
            EXPECT_FLOAT_EQ(res.y.back(), c.lastSignal);
        }
    }
}

// No row is repaired in silence: a line among the rows that is no row, and a last line cut off while the file
// was written, refuse the file with the line and the reason. Blank lines and a complete last row without its
// line break are read.
TEST_F(ScanFileTest, LinesThatAreNoRowsRefuseTheFileWithTheirLine) {
    const std::string head = "abs\nR 1 20.0 3000 60 5.0E6 280 5\n   6.0000  0.1 0.01\n   6.0100  0.2 0.02\n";
    const struct {
        const char* name;
        std::string text;
        const char* problem; // empty: read, with the points
        int points;
    } cases[] = {
        {"a nan value", head + "   6.0200  nan 0.01\n   6.0300  0.3 0.01\n", "line 5: value \"nan\" is not a number",
         0},
        {"a nan radius", head + "nan 0.3 0.01\n", "line 5: radius \"nan\" is not a number", 0},
        {"a text line among the rows", head + "   6.0200  n/a\n   6.0300  0.3 0.01\n",
         "line 5: value \"n/a\" is not a number", 0},
        {"a radius alone", head + "   6.0200\n   6.0300  0.3 0.01\n", "line 5: value missing", 0},
        {"a value beyond a float", head + "   6.0200  1.0E+50 0.01\n",
         "line 5: value \"1.0E+50\" lies beyond the range of a float", 0},
        {"a third number a double cannot hold", head + "   6.0200  0.3 -2.0E+400\n",
         "line 5: third number \"-2.0E+400\" is not a number", 0},
        {"cut inside the radius", head + "   6.02", "line 5: the file ends inside this row (cut off)", 0},
        {"cut inside the value", head + "   6.0200  0.", "line 5: the file ends inside this row (cut off)", 0},
        {"cut before the third number", head + "   6.0200  0.3", "line 5: the file ends inside this row (cut off)", 0},
        {"cut inside the third number", head + "   6.0200  0.3 0.0", "line 5: the file ends inside this row (cut off)",
         0},
        {"a letter inside a number", head + "   6.0200  5.0x000e-01 0.01\n",
         "line 5: value \"5.0x000e-01\" is not a number", 0},
        {"two rows on one line", head + "   6.0200  0.3 0.01   6.0300  0.3 0.01\n",
         "line 5: 6 numbers where a row holds at most 3 (two rows on one line?)", 0},
        {"a complete last row of another sign", head + "   6.0200  0.3 -0.01", "", 3},
        {"a complete last row without its line break", head + "   6.0200  0.3 0.01", "", 3},
        {"blank and whitespace-only lines", head + "\n \t \r\n   6.0200  0.3 0.01\n  \n", "", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScanHeader h{};
        int n = -1;
        float *r = nullptr, *y = nullptr, *t = nullptr;
        // Starts with a text no case expects, so a refusal that fails to write its reason would
        // show up in the comparison.
        std::string problem = "untouched";
        const int ok = ReadScanText(c.text.data(), c.text.size(), &h, &n, &r, &y, &t, nullptr, 0.f, &problem);
        // No tag was requested from the reader, hence the plain 0. On success this call also frees
        // the arrays; on a refusal it leaves the pointers alone.
        const ReadResult res = Collect(ok, h, 0, n, r, y, t);
        // The first character of the expected message decides: an empty string starts with the
        // terminator, which is 0, and means the text must be read.
        EXPECT_EQ(ok, *c.problem ? 0 : 1);
        if (*c.problem) {
            EXPECT_EQ(problem, c.problem);
        } else {
            EXPECT_EQ(static_cast<int>(res.r.size()), c.points);
            EXPECT_FLOAT_EQ(res.y.back(), 0.3f);
        }
    }
}

// The header numbers the analyses compute from: a rotor speed no rotor reaches, a negative or missing time, a
// w^2t that is no number refuse the file with the header's line and the value; a resting rotor is refused
// only for a velocity run. Blank lines before the header move its line.
TEST_F(ScanFileTest, DamagedHeaderNumbersRefuseTheFileWithLineAndValue) {
    // Two sound rows under each header, so the header line is the only possible reason for a
    // refusal.
    const std::string rows = "   6.0000  0.1 0.01\n   6.0100  0.2 0.02\n";
    const struct {
        const char* header; // line 2
        // Tells the reader what the scan is meant for. A speed of 0 rpm passes with Any and is
        // refused with Velocity; the other limits are tested mostly with Any, as they hold for
        // either.
        TScanRun run;
        const char* problem; // empty: read
    } cases[] = {
        {"R 1 20.0 40000 3000 5.26E10 280 1", TScanRun::Velocity, ""},
        {"R 1 20.0 1e9 3000 5.26E10 280 1", TScanRun::Any,
         "line 2: rotor speed 1e+09 rpm lies beyond any rotor (at most 200000 rpm)"},
        {"R 1 20.0 200000 3000 5.26E10 280 1", TScanRun::Velocity, ""},
        {"R 1 20.0 -40000 3000 5.26E10 280 1", TScanRun::Any, "line 2: rotor speed -40000 rpm is negative"},
        {"R 1 20.0 0 3000 0 280 1", TScanRun::Any, ""},
        {"R 1 20.0 0 1e9 0 280 1", TScanRun::Velocity,
         "line 2: rotor speed 0 rpm: a velocity scan needs a turning rotor"},
        {"R 1 20.0 fast 3000 5.26E10 280 1", TScanRun::Any, "line 2: rotor speed \"fast\" is not a number"},
        {"R 1 20.0 40000 -5 5.26E10 280 1", TScanRun::Any, "line 2: time -5 s is negative"},
        {"R 1 20.0 40000 0 0 280 1", TScanRun::Velocity, ""},
        {"R 1 20.0 40000 3000 nan 280 1", TScanRun::Any, "line 2: w^2t \"nan\" is not a number"},
        {"R 1 20.0 40000 3000 -5.26e10 280 1", TScanRun::Any, "line 2: w^2t -5.26e+10 is negative"},
        {"R 1 20.0 40000 3000 5.26E10x 280 1", TScanRun::Any, "line 2: w^2t \"5.26E10x\" is not a number"},
        {"R 1 20.0 40000 1e400 5.26E10 280 1", TScanRun::Any, "line 2: time \"1e400\" is not a number"},
        {"R 1 20.0 40000", TScanRun::Any, "line 2: time missing"},
        {"\n\nR 1 20.0 40000 3000 -1 280 1", TScanRun::Any, "line 4: w^2t -1 is negative"},
        {"R 1 20.0 40000 3000 1e39 280 1", TScanRun::Any, "line 2: w^2t 1e+39 lies beyond the range of a float"},
        {"R 1 20.0 40000 3.4e38 3.4e38 280 1", TScanRun::Any, ""},
        {"R 1 20.0 40000 1e39 5.26E10 280 1", TScanRun::Any, "line 2: time 1e+39 s lies beyond the range of a float"},
        {"R 1e20 20.0 40000 3000 5.26E10 280 1", TScanRun::Any, "line 2: cell 1e+20 lies beyond the range of an integer"},
        {"R 1 1e50 40000 3000 5.26E10 280 1", TScanRun::Any,
         "line 2: temperature 1e+50 lies beyond the range of a float"},
        {"R 1 20.0 40000 3000 5.26E10 -1e39 1", TScanRun::Any,
         "line 2: wavelength -1e+39 lies beyond the range of a float"},
        {"R 1 20.0 40000 3000 5.26E10 280 3e9", TScanRun::Any,
         "line 2: replicates 3e+09 lies beyond the range of an integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string text = std::string("abs\n") + c.header + "\n" + rows;
        ScanHeader h{};
        int n = -1;
        float *r = nullptr, *y = nullptr, *t = nullptr;
        std::string problem;
        const int ok =
            ReadScanText(text.data(), text.size(), &h, &n, &r, &y, &t, nullptr, 0.f, &problem, c.run);
        if (!ok) {
            EXPECT_EQ(n, -1) << "nothing is handed out";
        }
        // Called only to free the arrays of an accepted read; the returned copy is not needed.
        Collect(ok, h, 0, n, r, y, t);
        EXPECT_EQ(ok, *c.problem ? 0 : 1);
        // Compared for accepted headers as well: problem starts empty and must still be empty
        // after a successful read.
        EXPECT_EQ(problem, c.problem);
    }
}

TEST_F(ScanFileTest, ThirdColumnValuesAndMissingThirdNumber) {
    // intensity: the second intensity is the third column; a row without it reads 0 there
    ReadResult res = ReadText("i\nI 1 20.0 3000 60 5.0E6 280 1\n 6.0 1500 1400\n 6.1 1510\n");
    ASSERT_EQ(res.ok, 1);
    ASSERT_TRUE(res.hasThird);
    ASSERT_EQ(res.t.size(), 2u);
    EXPECT_FLOAT_EQ(res.t[0], 1400.f);
    EXPECT_FLOAT_EQ(res.t[1], 0.f);
}

TEST_F(ScanFileTest, NColumnsLayoutKeepsTwoOfMany) {
    // With this switch on, rows may hold nColumnsToRead numbers, here 4, and only the first two
    // are used. The 5 replicates would otherwise make the reader keep a third column, so hasThird
    // being false shows that the switch takes precedence.
    bSetNColumns = 1;
    nColumnsToRead = 4;
    ReadResult res = ReadText("abs\nR 1 20.0 3000 60 5.0E6 280 5\n 6.0 0.1 9 9\n 6.1 0.2 9 9\n");
    ASSERT_EQ(res.ok, 1);
    EXPECT_FALSE(res.hasThird);
    ASSERT_EQ(res.r.size(), 2u);
    EXPECT_FLOAT_EQ(res.r[1], 6.1f);
    EXPECT_FLOAT_EQ(res.y[1], 0.2f);
}

TEST_F(ScanFileTest, DescriptionFilterAndTags) {
    // The kept text ends just before the first character the filter does not take, a tab or a
    // parenthesis in these cases. "run (second)" gives "run " with its trailing blank, while
    // brackets, slashes and the other marks of the third case pass.
    struct {
        const char* line1;
        const char* kept;
        char tagged;
    } cases[] = {
        {"cell 4\tblue", "cell 4", 0},
        {"run (second)", "run ", 0},
        {"a-b_c#1/2\\3:4,5.6 [x]", "a-b_c#1/2\\3:4,5.6 [x]", 0},
        {"[T OK] fine", "[T OK] fine", 1},
        {"[TIMESTAMP CORRECTED 12] fine", "[TIMESTAMP CORRECTED 12] fine", 1},
        {"HA:Mon : MW(A)=6.000E+4", "HA:Mon : MW", 0},
        {"x (then [T OK])", "x ", 0}, // the tag must lie inside the kept part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        ReadResult res = ReadText(std::string(c.line1) + "\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0 0.1 0\n");
        ASSERT_EQ(res.ok, 1);
        EXPECT_STREQ(res.header.szDescription, c.kept);
        EXPECT_EQ(+res.header.bTimeStampTagged, c.tagged);
        // The tag comes back in the header and through its own output argument; for an R scan the
        // two must agree.
        EXPECT_EQ(res.tagged, c.tagged);
    }
    std::string longLine(150, 'a');
    ReadResult res = ReadText(longLine + "\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0 0.1 0\n");
    ASSERT_EQ(res.ok, 1);
    // The kept description is limited to 99 characters, which leaves room for the terminator in
    // 100 bytes. The random-input test holds the reader to the same limit.
    EXPECT_EQ(std::strlen(res.header.szDescription), 99u);
}

TEST_F(ScanFileTest, MeniscusMarker) {
    // The number is expected right before the marker. In both lines that give 6.95 the marker
    // starts at offset 12 and the six characters before it hold the number, padded with blanks; in
    // "6.9 - meniscus" it starts at offset 3. A result of 0 means that no meniscus was read.
    struct {
        const char* line1;
        float meniscus;
    } cases[] = {
        {"sample 6.950 - meniscus", 6.95f},
        {"sample  6.95 - meniscus", 6.95f},
        {"no marker here", 0.f},
        {"6.9 - meniscus", 0.f}, // marker within the first six characters
        {"abcdefgh - meniscus", 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line1);
        ReadResult res = ReadText(std::string(c.line1) + "\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0 0.1 0\n");
        ASSERT_EQ(res.ok, 1);
        EXPECT_FLOAT_EQ(res.header.fMeniscus, c.meniscus);
    }
}

TEST_F(ScanFileTest, FluorescenceFields) {
    ReadResult res =
        ReadText("fl Voltage: 12.5 Gain: 3 Range: 2\nF 1 20.0 50000 900 2.4E10 488 1\n 6.0 350 1\n");
    ASSERT_EQ(res.ok, 1);
    EXPECT_EQ(+res.header.bFluorescence, 1);
    EXPECT_EQ(+res.header.bTimeStampTagged, 1); // F scans count as tagged whatever the description says
    EXPECT_EQ(res.tagged, 0);                   // ... while the description itself carries no tag
    EXPECT_FLOAT_EQ(res.header.fVoltage, 12.5f);
    EXPECT_EQ(+res.header.nGain, 3);
    EXPECT_EQ(+res.header.nRange, 2);
    EXPECT_EQ(bFluorescenceData, 1);
    EXPECT_EQ(bAbsorbanceData, 1);

    // Without the labels in the description the scan is still read, and the three instrument
    // settings are 0.
    ReadResult bare = ReadText("fl\nF 1 20.0 50000 900 2.4E10 488 1\n 6.0 350 1\n");
    ASSERT_EQ(bare.ok, 1);
    EXPECT_FLOAT_EQ(bare.header.fVoltage, 0.f);
    EXPECT_EQ(+bare.header.nGain, 0);
    EXPECT_EQ(+bare.header.nRange, 0);

    // The same label in an R scan has no effect: the settings are taken from the description only
    // for type F.
    ReadResult absorbance = ReadText("abs Voltage: 12.5\nR 1 20.0 50000 900 2.4E10 488 1\n 6.0 0.3 1\n");
    EXPECT_EQ(+absorbance.header.bFluorescence, 0);
    EXPECT_FLOAT_EQ(absorbance.header.fVoltage, 0.f);
}

TEST_F(ScanFileTest, MergesPointsCloserThanTheStep) {
    std::string text = "abs\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0000 1.0 0\n 6.0005 2.0 0\n 6.0012 5.0 0\n";
    // The jump from 2.0 to 5.0 is well above the absorbance spike level, so spike removal is
    // switched off to make the row count depend on merging alone.
    bDontLoadSpikes = 0;
    ReadResult res = ReadText(text, 0.001f);
    ASSERT_EQ(res.ok, 1);
    ASSERT_EQ(res.r.size(), 2u);
    // 6.0005 lies 0.0005 from the first row and joins it, giving the mean radius 6.00025 and the
    // mean signal 1.5. The row at 6.0012 is 0.0012 from that first row, more than the step of
    // 0.001, and stays on its own.
    EXPECT_NEAR(res.r[0], 6.00025f, 1e-6);
    EXPECT_FLOAT_EQ(res.y[0], 1.5f);
    EXPECT_FLOAT_EQ(res.r[1], 6.0012f);

    // the group radius stays that of its first row: 6.0009 still joins although the mean moved to 6.0003
    ReadResult group =
        ReadText("abs\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0000 1.0 0\n 6.0003 1.0 0\n 6.0006 1.0 0\n"
                 " 6.0009 1.0 0\n 6.0011 1.0 0\n",
                 0.001f);
    ASSERT_EQ(group.r.size(), 2u);
    // Mean of the four joined rows: 6 + (0 + 0.0003 + 0.0006 + 0.0009) / 4 = 6.00045. The row at
    // 6.0011 is beyond the step from 6.0000 and opens the second group.
    EXPECT_NEAR(group.r[0], 6.00045f, 1e-6);

    // The same text with a step of 0 keeps its three rows, so merging happens only on request.
    ReadResult none = ReadText(text, 0.f);
    EXPECT_EQ(none.r.size(), 3u);
}

TEST_F(ScanFileTest, RemovesIsolatedSpikes) {
    // Builds a scan text of the given type from signals alone. Radii run 6.00, 6.01, 6.02 and so
    // on, so a radius in the result tells which original row it came from; the third number is 0
    // throughout.
    auto scan = [](char type, const std::vector<float>& y) {
        std::string text = std::string("s\n") + type + " 1 20.0 3000 60 5.0E6 280 1\n";
        for (size_t i = 0; i < y.size(); ++i)
            text += " " + std::to_string(6.0 + 0.01 * i) + " " + std::to_string(y[i]) + " 0\n";
        return text;
    };
    // The fourth signal stands 0.7 above both neighbours, more than the absorbance level of 0.4,
    // so one of the five points goes.
    ReadResult spike = ReadText(scan('R', {0.5f, 0.5f, 0.5f, 1.2f, 0.5f}));
    ASSERT_EQ(spike.y.size(), 4u);
    EXPECT_FLOAT_EQ(spike.y[3], 0.5f);
    EXPECT_FLOAT_EQ(spike.r[3], 6.04f); // the point after the spike took its place

    EXPECT_EQ(ReadText(scan('R', {0.5f, 0.5f, 0.5f, 1.2f, 1.2f})).y.size(), 5u); // a step, not a spike
    EXPECT_EQ(ReadText(scan('R', {0.5f, 1.2f, 0.5f, 0.5f})).y.size(), 4u);       // place 2 is never tested
    EXPECT_EQ(ReadText(scan('P', {0.5f, 0.5f, 0.5f, 1.2f, 0.5f})).y.size(), 5u); // interference keeps spikes
    // The fluorescence level applies to type F: 150 stands 149 above its neighbours and is
    // removed, while 50 in the next case is only 49 above them and stays.
    EXPECT_EQ(ReadText(scan('F', {1.f, 1.f, 1.f, 150.f, 1.f})).y.size(), 4u);    // fluorescence level 100
    EXPECT_EQ(ReadText(scan('F', {1.f, 1.f, 1.f, 50.f, 1.f})).y.size(), 5u);
    // The same data as the first case, now with removal switched off: all five points come back.
    bDontLoadSpikes = 0;
    EXPECT_EQ(ReadText(scan('R', {0.5f, 0.5f, 0.5f, 1.2f, 0.5f})).y.size(), 5u);
}

TEST_F(ScanFileTest, InitialRampFromTimeAndOmega2t) {
    // a linear ramp of length ta from rest leaves w^2t = omega^2 (t - ta) + omega^2 ta / 3, so
    // t - w^2t / omega^2 = 2 ta / 3 and the derived duration 1.5 (t - w^2t / omega^2) gives back ta: at 15000
    // rpm and 280 rpm/s, ta = 53.57 s and the rate 280 rpm/s
    ScanHeader h = TimePointRecord();
    char line[200];
    // Ten decimals are needed for the tolerance of 1e-6 s. With the writer's four decimals w^2t
    // would be off by about 513, which moves the derived duration by 1.5 * 513 / 2467401 = 0.0003
    // s.
    std::snprintf(line, sizeof line, "ramp\nR 1 20.0 15000 1800 %.10e 280 1\n 6.0 0.1 0\n", h.dOmega2t);
    ReadResult res = ReadText(line);
    ASSERT_EQ(res.ok, 1);
    double ta = 15000.0 / 280.0;
    EXPECT_NEAR(res.header.dAccelerationDuration, ta, 1e-6);
    EXPECT_NEAR(res.header.dAccelerationRate, 280.0, 1e-5);

    // w^2t at or above omega^2 t: no ramp can be derived
    ReadResult none = ReadText("ramp\nR 1 20.0 15000 1800 5.0E9 280 1\n 6.0 0.1 0\n");
    EXPECT_LE(+none.header.dAccelerationDuration, 0.0);
    EXPECT_DOUBLE_EQ(none.header.dAccelerationRate, 1e6);

    // a rotor at rest: no ramp, and no division by zero
    ReadResult rest = ReadText("ramp\nR 1 20.0 0 1800 0 280 1\n 6.0 0.1 0\n");
    EXPECT_DOUBLE_EQ(rest.header.dAccelerationDuration, 0.0);
    EXPECT_DOUBLE_EQ(rest.header.dAccelerationRate, 1e6);
}

TEST_F(ScanFileTest, ElectrophoresisMode) {
    bElectrophoresisData = 1;
    // Globals keep what an earlier read left in them, so they are put into a known state before
    // the read.
    bIntensityData = 0;
    bFluorescenceData = 0;
    ReadResult res = ReadText("ep\nI skip 125.5 530 2 ignored\n 6.0 100 1\n0.5 10 1\n 6.2 -1 1\n");
    ASSERT_EQ(res.ok, 1);
    EXPECT_EQ(+res.header.cType, 'R');
    EXPECT_EQ(+res.header.nCell, 0);
    EXPECT_FLOAT_EQ(res.header.fTemperature, 20.0f);
    // The rotor values are filled with constants: 20 degrees, cell 0 and a speed of 1. The member
    // for w^2t takes the time itself, so both read 125.5.
    EXPECT_FLOAT_EQ(res.header.fRotorSpeed, 1.0f);
    EXPECT_DOUBLE_EQ(res.header.dTime, 125.5);
    EXPECT_DOUBLE_EQ(res.header.dOmega2t, 125.5);
    EXPECT_DOUBLE_EQ(res.header.dRecordedTime, 125.5);
    EXPECT_FLOAT_EQ(res.header.fWavelength, 530.f);
    EXPECT_EQ(+res.header.nReplicates, 2);
    EXPECT_DOUBLE_EQ(res.header.dAccelerationRate, 1e6);
    ASSERT_EQ(res.y.size(), 3u);      // a line beginning with 0 does not end the data here
    EXPECT_FLOAT_EQ(res.y[0], 1.0f);  // log10(1000 / 100)
    EXPECT_FLOAT_EQ(res.y[1], 2.0f);  // log10(1000 / 10)
    EXPECT_FLOAT_EQ(res.y[2], -1.0f); // not above 0: unchanged
    // Kept because the header gives 2 replicates.
    EXPECT_TRUE(res.hasThird);
    EXPECT_EQ(bAbsorbanceData, 1);
}

TEST_F(ScanFileTest, MissingArgumentsReturnZero) {
    std::string text = "abs\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0 0.1 0\n";
    // One set of sound outputs for all calls. Each of the first six calls leaves out a different
    // required pointer, so a zero result points to that argument.
    ScanHeader h{};
    int n = 0;
    float *r = nullptr, *y = nullptr;
    EXPECT_EQ(ReadScanText(nullptr, 10, &h, &n, &r, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanText(text.data(), text.size(), nullptr, &n, &r, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanText(text.data(), text.size(), &h, nullptr, &r, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanText(text.data(), text.size(), &h, &n, nullptr, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanText(text.data(), text.size(), &h, &n, &r, nullptr, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanFile(nullptr, &h, &n, &r, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_EQ(ReadScanFile("no_such_file.RA1", &h, &n, &r, &y, nullptr, nullptr, 0.f), 0);
    // Creates a file of zero length in the scratch folder; like a missing file, it is refused
    // without a message.
    std::ofstream("empty.RA1").close();
    EXPECT_EQ(ReadScanFile("empty.RA1", &h, &n, &r, &y, nullptr, nullptr, 0.f), 0);
    EXPECT_TRUE(gErrors.empty()); // the reader shows no message
}

TEST_F(ScanFileTest, WriterFormats) {
    // Place 0 is filler: the writer counts from 1, so two points need arrays of three.
    float r[3] = {0.f, 6.5f, 6.6f};
    float y[3] = {0.f, 0.25f, -0.5f};
    float t[3] = {0.f, 0.01f, 0.02f};
    ScanHeader h{};
    h.nCell = 2;
    // These values are chosen to show how each field is shortened: temperature 4.04 is rounded to
    // 4.0, while speed 3000.9 and time 59.99 lose their fraction and become 3000 and 59.
    h.fTemperature = 4.04f;
    h.fRotorSpeed = 3000.9f;
    h.dRecordedTime = 59.99;
    h.dOmega2t = 5.0e6;
    h.fWavelength = 6.8125f;
    h.nReplicates = 3;
    // The percent sign, here and in "50% done", checks that a description is copied as text and
    // not taken as a printf format.
    std::strcpy(h.szDescription, "100% [T OK] from header");

    h.cType = 'W';
    // A null description makes the writer use the one from the header.
    std::vector<std::string> w = Lines(FormatScanText(2, r, y, t, nullptr, false, h));
    EXPECT_EQ(w[0], "100% [T OK] from header"); // a tagged description is written as it is
    // For a W scan the wavelength field holds a radius and keeps three decimals, 6.812; the R
    // header below writes the same value as the whole number 6.
    EXPECT_EQ(w[1], "W 2 4.0 3000 59 5.0000e+06 6.812 3");
    EXPECT_EQ(w[2], "   6.5000  2.50000e-01   1.00000e-02 ");

    h.cType = 'R';
    std::vector<std::string> rr = Lines(FormatScanText(2, r, y, nullptr, "50% done", true, h));
    // A description passed in replaces the one in the header. With the flag set to true the tag is
    // put in front, directly and without a blank.
    EXPECT_EQ(rr[0], "[T OK]50% done");
    EXPECT_EQ(rr[1], "R 2 4.0 3000 59 5.0000e+06 6 3");
    EXPECT_EQ(rr[3], "   6.6000  -5.00000e-01   0.00000e+00 ");

    h.cType = 'P';
    std::vector<std::string> p = Lines(FormatScanText(2, r, y, nullptr, "fringes", false, h));
    // Interference rows have two columns only, whereas the R rows above fill in a zero when no
    // third array is given.
    EXPECT_EQ(p[2], "   6.5000  2.50000e-01 ");

    std::string longDescription(1200, 'd');
    // With no points only the two heading lines are written. The description of 1200 characters is
    // cut to 999, far above the 99 the reader keeps.
    std::vector<std::string> l = Lines(FormatScanText(0, r, y, nullptr, longDescription.c_str(), false, h));
    EXPECT_EQ(l[0].size(), 999u);
    EXPECT_EQ(l.size(), 2u);

    // every time and w^2t the reader takes is written so that it reads back: whole seconds beyond a long, a
    // w^2t at the edge of a float
    h.cType = 'R';
    h.dRecordedTime = 1e30;
    h.dOmega2t = 3.4e38;
    const std::string edge = FormatScanText(2, r, y, t, nullptr, false, h);
    // The long number is the exact value of the double nearest to 1e30, so reading the digits
    // gives the same double again.
    EXPECT_EQ(Lines(edge)[1], "R 2 4.0 3000 1000000000000000019884624838656 3.4000e+38 6 3");
    ReadResult back = ReadText(edge);
    ASSERT_EQ(back.ok, 1);
    EXPECT_DOUBLE_EQ(back.header.dRecordedTime, 1e30);
    EXPECT_DOUBLE_EQ(back.header.dOmega2t, 3.4e38);
}

TEST_F(ScanFileTest, WriteFailureIsReported) {
    float r[2] = {0.f, 6.5f}, y[2] = {0.f, 0.1f};
    ScanHeader h = TimePointRecord();
    // The folder does not exist in the scratch folder, so opening the file fails. The writer must
    // return false and also show a message, unlike the reader, which stays silent.
    EXPECT_FALSE(WriteScanFile("no_such_folder/x.R00", 1, r, y, nullptr, "x", false, h));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open no_such_folder/x.R00");
}

TEST_F(ScanFileTest, RewriteRestoresFileTimes) {
    const char* path = "timed.RA1";
    // The temporary stream closes at the end of the statement. The file is thus complete before
    // its times are set; a later write or close could change them again.
    std::ofstream(path) << "timed\nR 1 20.0 3000 60 5.0E6 280 1\n 6.0 0.1 0\n 6.1 0.2 0\n";
    ScanFileTimes old{};
    // Access and write time differ, so a mix-up of the two would be noticed. The product of the
    // two LL factors, 1.2e18, fits into 64 bits.
    old.lastAccess = FileTimeFromUnixNanoseconds(1000000000LL * 1200000000LL); // 2008
    old.lastWrite = FileTimeFromUnixNanoseconds(1000000000LL * 1100000000LL + 500);
    ASSERT_TRUE(RestoreScanFileTimes(path, old));

    ScanHeader h{};
    int n = 0;
    float *r = nullptr, *y = nullptr, *t = nullptr;
    // This read picks up the file's times into h, so it has to come after they were set and before
    // the file is rewritten.
    ASSERT_EQ(ReadScanFile(path, &h, &n, &r, &y, &t, nullptr, 0.f), 1);
    EXPECT_EQ(+h.bFileTimesValid, 1);
    // Changes the first point, so that the final read can prove the file was really rewritten and
    // not just left alone with its old times.
    y[1] = 0.15f;
    ASSERT_TRUE(WriteScanFile(path, n, r, y, t, nullptr, false, h));
    // Collect is not used here, because the arrays are needed for the rewrite, so the test frees
    // them itself.
    free_vector(r, 1, n);
    free_vector(y, 1, n);
    free_vector(t, 1, n);

    // The word struct is required, as the function of the same name hides the type.
    struct stat st;
    // Checked before the file is read again, since reading may move the access time.
    ASSERT_EQ(stat(path, &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);
    EXPECT_EQ(st.st_atim.tv_sec, 1200000000);
    ReadResult back = ReadPath(path);
    EXPECT_FLOAT_EQ(back.y[0], 0.15f);

    // a scan built in memory carries no valid times: the new file keeps the time of its writing
    h.bFileTimesValid = 0;
    // A count of 0 with null arrays is a valid call: only the two heading lines are written.
    ASSERT_TRUE(WriteScanFile(path, 0, nullptr, nullptr, nullptr, nullptr, false, h));
    ASSERT_EQ(stat(path, &st), 0);
    // Later than both restored times, so neither of them was put back.
    EXPECT_GT(st.st_mtim.tv_sec, 1200000000);
}

// The real instrument files of the test data, read as they are, with spike removal off so every row counts.
TEST_F(ScanFileTest, RealInstrumentFiles) {
    // Expected header values, number of rows and first and last radius of one file. The replicates
    // also serve as a marker below: 21 identifies the one simulated file, 5 the instrument files.
    struct RealFile {
        const char* name;
        float rpm;
        double time, omega2t;
        float wavelength;
        int replicates, rows;
        float firstRadius, lastRadius;
    };
    const RealFile files[] = {
        {"00001.RA4", 6000, 55354, 2.1840e10, 491, 5, 574, 5.805f, 7.300f},
        {"00002.RA4", 6000, 55873, 2.2040e10, 480, 5, 405, 5.803f, 7.300f},
        {"00003.RA4", 6000, 56247, 2.2190e10, 450, 5, 615, 5.807f, 7.300f},
        {"00004.RA4", 6000, 62397, 2.4620e10, 490, 5, 519, 5.805f, 7.300f},
        {"00005.RA4", 6000, 62794, 2.4770e10, 480, 5, 554, 5.805f, 7.300f},
        {"00006.RA4", 6000, 63156, 2.4910e10, 449, 5, 545, 5.804f, 7.303f},
        {"00007.RA4", 9000, 116570, 7.1520e10, 490, 5, 572, 5.805f, 7.301f},
        {"00008.RA4", 9000, 117082, 7.1970e10, 479, 5, 389, 5.804f, 7.303f},
        {"00009.RA4", 9000, 117454, 7.2300e10, 449, 5, 595, 5.805f, 7.301f},
        {"00010.RA4", 9000, 123625, 7.7790e10, 488, 5, 607, 5.805f, 7.300f},
        {"00011.RA4", 9000, 124137, 7.8240e10, 480, 5, 604, 5.805f, 7.300f},
        {"00012.RA4", 9000, 124754, 7.8790e10, 450, 5, 606, 5.805f, 7.300f},
        {"00013.RA4", 12000, 177435, 1.6080e11, 490, 5, 405, 5.803f, 7.300f},
        {"00014.RA4", 12000, 177758, 1.6130e11, 480, 5, 547, 5.805f, 7.302f},
        {"00015.RA4", 12000, 178168, 1.6190e11, 449, 5, 577, 5.807f, 7.300f},
        {"00016.RA4", 12000, 184402, 1.7180e11, 490, 5, 531, 5.803f, 7.300f},
        {"00017.RA4", 12000, 184734, 1.7230e11, 480, 5, 635, 5.805f, 7.300f},
        {"00018.RA4", 12000, 185182, 1.7300e11, 450, 5, 560, 5.803f, 7.301f},
        {"00019.RA4", 15000, 238516, 3.0310e11, 491, 5, 570, 5.806f, 7.301f},
        {"00020.RA4", 15000, 238818, 3.0390e11, 480, 5, 566, 5.804f, 7.300f},
        {"00021.RA4", 15000, 239179, 3.0480e11, 449, 5, 586, 5.807f, 7.300f},
        {"00022.RA4", 15000, 245502, 3.2030e11, 490, 5, 635, 5.805f, 7.298f},
        {"00023.RA4", 15000, 245899, 3.2130e11, 480, 5, 594, 5.803f, 7.301f},
        {"00024.RA4", 15000, 246234, 3.2210e11, 450, 5, 653, 5.805f, 7.300f},
        {"00025.RA4", 20000, 299295, 5.5170e11, 491, 5, 539, 5.805f, 7.300f},
        {"00026.RA4", 20000, 299657, 5.5330e11, 479, 5, 642, 5.805f, 7.300f},
        {"00027.RA4", 20000, 300032, 5.5490e11, 450, 5, 638, 5.804f, 7.301f},
        {"00002_sub.RA4", 6000, 55873, 2.2040e10, 480, 5, 49, 5.901f, 6.097f},
        {"00001_simMonNmerMmer.RA8", 16000, 99999, 1.0e12, 280, 21, 301, 6.350f, 6.650f},
    };
    const std::string& folder = kRealScans;
    // All fixtures are checked before the first one is read, so an incomplete test data folder is
    // reported by file name.
    for (const RealFile& f : files)
        ASSERT_TRUE(FixturePresent(folder + f.name));
    bDontLoadSpikes = 0;
    for (const RealFile& f : files) {
        SCOPED_TRACE(f.name);
        ReadResult res = ReadPath(folder + f.name);
        ASSERT_EQ(res.ok, 1);
        const ScanHeader& h = res.header;
        EXPECT_EQ(+h.cType, 'R');
        EXPECT_EQ(+h.nCell, f.replicates == 21 ? 8 : 4);
        EXPECT_FLOAT_EQ(h.fTemperature, 20.0f);
        EXPECT_FLOAT_EQ(h.fRotorSpeed, f.rpm);
        EXPECT_DOUBLE_EQ(h.dRecordedTime, f.time);
        EXPECT_NEAR(h.dOmega2t, f.omega2t, f.omega2t * 1e-12);
        EXPECT_FLOAT_EQ(h.fWavelength, f.wavelength);
        EXPECT_EQ(+h.nReplicates, f.replicates);
        EXPECT_EQ(+h.bFileTimesValid, 1);
        ASSERT_EQ(static_cast<int>(res.r.size()), f.rows);
        EXPECT_TRUE(res.hasThird);
        EXPECT_NEAR(res.r.front(), f.firstRadius, 1e-5);
        EXPECT_NEAR(res.r.back(), f.lastRadius, 1e-5);
        // Starts at 1 because each radius is compared with the one before it; it must be strictly
        // greater. The ASSERT ends the test at the first bad row, which keeps the output short.
        for (size_t i = 1; i < res.r.size(); ++i)
            ASSERT_GT(res.r[i], res.r[i - 1]) << "row " << i;
        // w^2t below omega^2 t in the instrument files (the speed rose in steps): a positive ramp is derived;
        // the simulated file's w^2t lies above omega^2 t, so no ramp
        if (f.replicates == 5)
            EXPECT_GT(+h.dAccelerationDuration, 0.0);
        else
            EXPECT_DOUBLE_EQ(h.dAccelerationRate, 1e6);
    }
    ReadResult first = ReadPath(folder + "00001.RA4");
    EXPECT_STREQ(first.header.szDescription, "ECD_wtihDye");
    EXPECT_FLOAT_EQ(first.y[0], 7.1e-3f);
    EXPECT_FLOAT_EQ(first.t[0], 4.1e-3f);
    ReadResult sim = ReadPath(folder + "00001_simMonNmerMmer.RA8");
    // The description in this file goes on after "MW", but the filter stops there, as in the
    // similar case of DescriptionFilterAndTags.
    EXPECT_STREQ(sim.header.szDescription, "HA:Mon-Nmer-Mmer : MW");
    EXPECT_FLOAT_EQ(sim.t[100], 1.0e-2f);

    // with the default options the wall and meniscus spikes of the whole-cell scans are thinned out, never
    // added
    bDontLoadSpikes = 1;
    for (const RealFile& f : files) {
        ReadResult res = ReadPath(folder + f.name);
        ASSERT_EQ(res.ok, 1) << f.name;
        EXPECT_LE(static_cast<int>(res.r.size()), f.rows) << f.name;
        // At least nine tenths of the rows must remain, in whole numbers: of 574 rows more than
        // 516. This catches a removal that takes real data along with the spikes.
        EXPECT_GT(static_cast<int>(res.r.size()), f.rows * 9 / 10) << f.name;
    }
}

TEST_F(ScanFileTest, RealFileWithCrLfAndForeignExtension) {
    // the same real scan with CR LF line ends, under an interference extension: the header letter decides
    ASSERT_TRUE(FixturePresent(kRealScans + "00002_sub.RA4"));
    std::string text = Slurp(kRealScans + "00002_sub.RA4");
    std::string crlf;
    // Puts a carriage return in front of each line feed and copies everything else unchanged. Both
    // streams are binary, so no further conversion takes place.
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::ofstream("00002_sub.IP4", std::ios::binary) << crlf;
    bDontLoadSpikes = 0;
    ReadResult res = ReadPath("00002_sub.IP4");
    ASSERT_EQ(res.ok, 1);
    EXPECT_EQ(+res.header.cType, 'R');
    EXPECT_EQ(bAbsorbanceData, 1);
    EXPECT_EQ(bInterferenceData, 0);
    // The same 49 rows as in the table for the file with its original line ends.
    EXPECT_EQ(res.r.size(), 49u);
    EXPECT_STREQ(res.header.szDescription, "ECD_wtihDye");
}

// Random and damaged inputs are read or refused, never crash, and what is read is consistent.
TEST_F(ScanFileTest, RandomAndTruncatedInputsAreHandled) {
    // A fixed seed gives the same sequence on each run, so a failing input can be produced again.
    // Adding a draw anywhere in this test changes all the inputs after it.
    std::mt19937 rng(12345);
    ASSERT_TRUE(FixturePresent(kRealScans + "00002_sub.RA4"));
    std::string real = Slurp(kRealScans + "00002_sub.RA4");
    // Type letters, digits, separators and the words the reader looks for, so random texts get
    // further into the parsing than arbitrary bytes would.
    const std::string alphabet = "RWIPFV0123456789.eE+- \t\n\r-meniscus[T OK]Voltage: Gain: Range: \0xyz";
    // No particular result is expected, since either answer is valid. Only an accepted text is
    // checked: arrays of equal length, a matching count in the header, finite signals and a
    // terminated description within its limit.
    auto check = [](const std::string& text, float merge) {
        ReadResult res = ReadText(text, merge);
        if (res.ok) {
            EXPECT_EQ(res.r.size(), res.y.size());
            EXPECT_EQ(static_cast<int>(res.r.size()), +res.header.nPoints);
            for (float v : res.y)
                EXPECT_TRUE(std::isfinite(v));
            EXPECT_LT(std::strlen(res.header.szDescription), 100u);
        }
    };
    // Cuts the real file at every seventh byte, starting with the empty text, so the end falls at
    // changing places within the lines.
    for (size_t cut = 0; cut <= real.size(); cut += 7)
        check(real.substr(0, cut), 0.f);
    for (int k = 0; k < 300; ++k) {
        // Each round starts from the intact file and replaces up to five characters, so most of
        // the structure survives. Odd rounds also merge points, which runs that step on damaged
        // rows.
        std::string damaged = real;
        for (int m = 0; m < 5; ++m)
            damaged[rng() % damaged.size()] = alphabet[rng() % alphabet.size()];
        check(damaged, (k % 2) ? 0.002f : 0.f);
    }
    for (int k = 0; k < 500; ++k) {
        // Between 0 and 199 characters long, so an empty text can occur too.
        std::string random(rng() % 200, ' ');
        for (char& c : random)
            c = (k % 3) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256);
        // The bare text mostly tests the search for the lines; the call below puts a description
        // and the letter R in front, so the same characters land in the header fields and the
        // rows.
        check(random, 0.001f);
        check("d\nR " + random, 0.f);
    }
    // Repeats the random headers for the other header layout, whose fields and logarithm are
    // handled differently. TearDown switches the mode off again.
    bElectrophoresisData = 1;
    for (int k = 0; k < 100; ++k) {
        std::string random(rng() % 100, ' ');
        for (char& c : random)
            c = alphabet[rng() % alphabet.size()];
        check("d\nR " + random, 0.f);
    }
}
