// Light-scattering data files: the header and row formats, reading back what was written, the markers and
// the end of the data, the two conversions, and the writer's reports.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "data/scan_file.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "tests/data/scratch_folder.h"

namespace {

// Texts of the error boxes raised during a test, in order. The list stands at file scope because
// RecordError is a plain function with no object to write to; SetUp empties it.
std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

class DlsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous_ = SetErrorBoxHandler(RecordError);
        bDlsTimesLinear = 0;
    }
    void TearDown() override { SetErrorBoxHandler(previous_); }
    static std::string Read(const std::string& path) {
        std::ifstream file(path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The time 125.9 shows a rule of the format: the file holds whole seconds, so it has to come
    // out as 125. The braces zero the other fields, so bFieldAcf starts at 0.
    static DlsHeader Measurement() {
        DlsHeader h{};
        std::snprintf(h.szTitle, sizeof h.szTitle, "lysozyme");
        h.fTemperature = 21.5f;
        h.dTime = 125.9;
        h.fCountRate = 1000.f;
        h.fRefractiveIndex = 1.333f;
        h.fViscosity = 0.01002f;
        h.fScatteringAngle = 90.f;
        h.fWavelength = 632.8e-9f;
        return h;
    }

    CScratchFolder scratch_;
    ErrorBoxHandler previous_ = nullptr;
};

} // namespace

// The arrays count from 1, with element 0 unused, and with bDlsTimesLinear at 0 the lag times go
// in and come back as log10 of seconds. Without a title argument the writer takes szTitle of the
// header.
TEST_F(DlsFileTest, AWrittenMeasurementReadsBackWithAllItsRows) {
    float times[] = {0.f, std::log10(2e-7f), std::log10(1e-6f), std::log10(1e-4f)};
    float values[] = {0.f, 0.8f, 0.5f, 0.01f};
    const DlsHeader h = Measurement();
    ASSERT_TRUE(WriteDlsMeasurement("m.dlsdat", 3, times, values, nullptr, h));
    const std::string text = Read("m.dlsdat");
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "lysozyme\nA 21.500000 125 1000.00 1.333000 0.010020 90.000000 6.328000e-07\n");
    EXPECT_NE(text.find("\n   2.00000e-07  8.00000e-01 \n"), std::string::npos);
    EXPECT_TRUE(gErrors.empty());

    DlsHeader r{};
    int n = 0;
    float *t = nullptr, *y = nullptr;
    bDlsData = 0;
    ASSERT_EQ(ReadDlsFile("m.dlsdat", &r, &n, &t, &y, true), 1);
    EXPECT_EQ(+bDlsData, 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(r.nPoints, 3);
    EXPECT_STREQ(r.szTitle, "lysozyme");
    EXPECT_FLOAT_EQ(r.fTemperature, 21.5f);
    EXPECT_DOUBLE_EQ(r.dTime, 125.0);
    EXPECT_FLOAT_EQ(r.fWavelength, 632.8e-9f);
    EXPECT_EQ(r.bFieldAcf, 0);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(t[k], times[k], 1e-5);
        EXPECT_NEAR(y[k], values[k], 1e-6);
    }
    // The reader allocates both arrays for 1 to n and leaves them to the caller, who must free
    // them with the same bounds.
    free_vector(t, 1, n);
    free_vector(y, 1, n);
    bDlsData = 0;
}

// Under C the rows hold g(2), so 1.5 is read as 0.5; under A they hold g(2)-1. With keepG2 false
// the root is taken and the sign kept: 0.04 gives 0.2 and -0.04 gives -0.2. A title stops at a
// semicolon or an opening bracket. A 0 at the very start of a line ends the data, while a blank
// before it makes it a row with lag time 0, which is refused.
TEST_F(DlsFileTest, MarkersTitlesAndTheEndOfTheDataAreRead) {
    const struct {
        std::string text;
        bool keepG2;
        int ok, points;
        std::string title;
        float first;
    } cases[] = {
        {"t\nC 20 1 1 1 1 90 6e-7\n 1e-6 1.5\n", true, 1, 1, "t", 0.5f},
        {"t\nC 20 1 1 1 1 90 6e-7\n 1e-6 1.5\n", false, 1, 1, "t", 0.70710678f},
        {"cut; here\nA 20 1 1 1 1 90 6e-7\n 1e-6 0.04\n", false, 1, 1, "cut", 0.2f},
        {"run (2)\nA 20 1 1 1 1 90 6e-7\n 1e-6 -0.04\n", false, 1, 1, "run ", -0.2f},
        {"five\nA 20 1 1 1 1 90 6e-7\n 1e-6 0.5\n 2e-6 0.4\n 3e-6 0.3\n 4e-6 0.2\n 5e-6 0.1\n0\n 6e-6 0.1\n", true,
         1, 5, "five", 0.5f},
        {"bad\nB 20 1 1 1 1 90 6e-7\n 1e-6 0.5\n", true, 0, 0, "", 0.f},
        {"zero lag\nA 20 1 1 1 1 90 6e-7\n0 0.5\n", true, 1, 0, "", 0.f}, // a line beginning with 0 ends
        {"zero lag\nA 20 1 1 1 1 90 6e-7\n 0 0.5\n", true, 0, 0, "", 0.f},
        {"negative lag\nA 20 1 1 1 1 90 6e-7\n -1e-6 0.5\n", true, 0, 0, "", 0.f},
        {"no line break", true, 0, 0, "", 0.f},
    };
    for (const auto& c : cases) {
        std::ofstream("c.dlsdat", std::ios::binary) << c.text;
        DlsHeader h{};
        // Starts at -1 so that a reader leaving n untouched would not pass as one that found no
        // rows.
        int n = -1;
        float *t = nullptr, *y = nullptr;
        const int ok = ReadDlsFile("c.dlsdat", &h, &n, &t, &y, c.keepG2);
        EXPECT_EQ(ok, c.ok) << c.text;
        if (ok) {
            EXPECT_EQ(n, c.points) << c.text;
        }
        if (ok && n > 0) {
            EXPECT_STREQ(h.szTitle, c.title.c_str());
            EXPECT_NEAR(y[1], c.first, 1e-6) << c.text;
            EXPECT_EQ(h.bFieldAcf, c.keepG2 ? 0 : 1);
        }
        if (ok) {
            free_vector(t, 1, n);
            free_vector(y, 1, n);
        }
    }
    DlsHeader h{};
    int n = 0;
    float *t = nullptr, *y = nullptr;
    EXPECT_EQ(ReadDlsFile("missing.dlsdat", &h, &n, &t, &y, true), 0);
    EXPECT_EQ(ReadDlsFile("c.dlsdat", nullptr, &n, &t, &y, true), 0);
    bDlsData = 0;
}

// The conversion takes the root of the size and keeps the sign, so -0.04 becomes -0.2 and the way
// back gives -0.04 again; a NaN becomes 0. bFieldAcf in the header records which form the values
// have. Without that guard a second call would turn -0.2 into about -0.447.
TEST_F(DlsFileTest, ConversionsAreSignedAndRefuseASecondConversionInTheSameDirection) {
    DlsHeader h{};
    float v[] = {0.f, -0.04f, 0.f, 0.25f, std::nanf("")};
    ASSERT_TRUE(ConvertIntensityToFieldAcf(4, v, h));
    EXPECT_FLOAT_EQ(v[1], -0.2f);
    EXPECT_EQ(v[2], 0.f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    EXPECT_EQ(v[4], 0.f);
    EXPECT_EQ(h.bFieldAcf, 1);
    EXPECT_FALSE(ConvertIntensityToFieldAcf(4, v, h));
    EXPECT_FLOAT_EQ(v[1], -0.2f);
    ASSERT_TRUE(ConvertFieldToIntensityAcf(4, v, h));
    EXPECT_FLOAT_EQ(v[1], -0.04f);
    EXPECT_FLOAT_EQ(v[3], 0.25f);
    EXPECT_EQ(h.bFieldAcf, 0);
    EXPECT_FALSE(ConvertFieldToIntensityAcf(4, v, h));
    EXPECT_FLOAT_EQ(v[1], -0.04f);
}

// A value above 1 is reported but does not stop the writer: the file still holds 1.2. With
// bDlsTimesLinear at 1 the times are taken as seconds, so 1e-6 goes into the row as it is. A
// folder that does not exist is not created, and the call returns false with one report.
TEST_F(DlsFileTest, TheWriterReportsValuesAboveOneAndFilesItCannotCreate) {
    float times[] = {0.f, 1e-6f, 2e-6f};
    float values[] = {0.f, 1.2f, 0.9f};
    const DlsHeader h = Measurement();
    bDlsTimesLinear = 1;
    ASSERT_TRUE(WriteDlsMeasurement("high.dlsdat", 2, times, values, "high", h));
    bDlsTimesLinear = 0;
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "please check DLSDAT format - should be g(2)-1");
    EXPECT_NE(Read("high.dlsdat").find("\n   1.00000e-06  1.20000e+00 \n"), std::string::npos);

    gErrors.clear();
    EXPECT_FALSE(WriteDlsMeasurement("no/such/folder/x.dlsdat", 2, times, values, "x", h));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open no/such/folder/x.dlsdat");
}
