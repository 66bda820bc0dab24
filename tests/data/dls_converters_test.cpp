// The converters of light-scattering exports called directly: each export's units turned into the dlsdat
// header (C, s, cps, P, degrees, m) and rows (lag time in s, g(2)-1 sorted by lag time), and exports that
// lack what a converter needs, which write nothing.
#include "data/dls_converters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "data/dls_file.h"
#include "numerics/error_box.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the line breaks as the case spells them. The stream is a temporary and closes
// with the statement, so the file is complete before a converter opens it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The break after the last row adds no empty entry, and a file that cannot be opened gives an
// empty vector, which then fails the comparison with the expected lines.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Swallows error boxes for the length of a test and sets the global bDlsTimesLinear to 0 on both
// sides of it, so that neither a changed flag nor the silent handler reaches the next test.
class DlsConvertersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = SetErrorBoxHandler([](const char*, int) {});
        bDlsTimesLinear = 0;
    }
    void TearDown() override {
        SetErrorBoxHandler(previous_);
        bDlsTimesLinear = 0;
    }
    CScratchFolder scratch_;
    ErrorBoxHandler previous_ = nullptr;
};

// One conversion as data: the lambda in convert fixes the extra arguments that some converters
// take, so the loops can call them alike. The refusal cases leave lines empty and do not compare
// it.
struct TConversion {
    const char* name;
    std::string exportText;
    std::function<int()> convert;   // export "export.txt", output "out.dlsdat"
    std::vector<std::string> lines; // title, header, rows
};

// The numbers can be followed by hand: 0.89 cP becomes 0.0089 P, 632.8 nm becomes 6.328e-07 m,
// 298.15 K becomes 25 C and 120.5 kHz becomes 120500 cps. PhotoCor's channel 2 with a sample time
// of 2e-07 s gives a lag of 4e-07 s. ALV's 14:05:30 gives 14*3600 + 5*60 + 30 = 50730 s, and its
// rows end before the count rate block.
TEST_F(DlsConvertersTest, ExportsBecomeDlsdatWithTheirUnitsConverted) {
    const std::vector<TConversion> cases = {
        {"PhotoCor: lag times in sample times, viscosity in cP, wavelength in nm",
         "PhotoCor Runtime Report\nTemperature, C: 25\nViscosity, cP: 0.89\nRefractive index: 1.33\n"
         "Laser wavelength, nm: 632.8\nScatteting angle, deg: 90\nMean signal intensity, Hz: 12000\n"
         "Sample time, s: 2e-07\nNumber of channels: 2\nARG[1] = 1\nACF[1] = 0.8\nARG[2] = 2\nACF[2] = 0.7\n",
         [] { return ConvertDlsPhotoCorExport("export.txt", "out.dlsdat"); },
         {"", "A 25.000000 1 12000.00 1.330000 0.008900 90.000000 6.328000e-07",
          "   2.00000e-07  8.00000e-01 ", "   4.00000e-07  7.00000e-01 "}},
        {"ALV: kelvin, kHz, lag times in ms, the time of day in s",
         "ALV-5000/E-WIN Data\nDate :\t\"01.02.2003\"\nTime :\t\"14:05:30\"\nTemperature [K] :\t     "
         "298.15000\n"
         "Viscosity [cp]  :\t       0.89000\nRefractive Index:\t       1.33000\nWavelength [nm] :\t     "
         "632.80000\n"
         "Angle [deg]     :\t      90.00000\nMeanCR0 [kHz]   :\t     120.50000\n\"Correlation\"\n"
         "  1.0e-003\t 0.9\n  2.0e-003\t 0.8\n\n\"Count Rate\"\n  1.0\t 5.0\n",
         [] { return ConvertDlsAlvExport("export.txt", "out.dlsdat"); },
         {"", "A 25.000000 50730 120500.00 1.330000 0.008900 90.000000 6.328000e-07",
          "   1.00000e-06  9.00000e-01 ", "   2.00000e-06  8.00000e-01 "}},
        {"two columns: raw correlation over the baseline, rows sorted by lag time",
         "3 240000\n1 280000\n2 260000\n",
         [] {
             // The factor 1e-6 turns the first column into seconds and 200000 is the baseline: the
             // row 3 240000 becomes 3e-6 s and 240000/200000 - 1 = 0.2, and moves from first to
             // last.
             return ConvertDlsTwoColumnExport("export.txt", "out.dlsdat", 1e-6f, 200000.f, 20.f, 1.f, 1.f,
                                              1.333f, 0.01002f, 90.f, 808.3e-9f);
         },
         {"", "A 20.000000 1 1.00 1.333000 0.010020 90.000000 8.083000e-07", "   1.00000e-06  4.00000e-01 ",
          "   2.00000e-06  3.00000e-01 ", "   3.00000e-06  2.00000e-01 "}},
        {"two columns of g(2)-1 in microseconds",
         "0.5 0.9\n1.0 0.8\n",
         [] {
             return ConvertDlsTwoColumnG2Export("export.txt", "out.dlsdat", 25.f, 1.f, 1.333f, 0.0089f, 173.f,
                                                632.8e-9f);
         },
         {"", "A 25.000000 1 1.00 1.333000 0.008900 173.000000 6.328000e-07", "   5.00000e-07  9.00000e-01 ",
          "   1.00000e-06  8.00000e-01 "}},
        {"Wyatt: commas as blanks, g(2) less 1, microseconds",
         "Time (us),Coefficient\n1.5,1.82\n3.0,1.50\n",
         [] {
             // The text line above the numbers yields no row, and 1.82 less 1 gives 0.82. No time
             // is passed in, and the header shows 0 for it.
             return ConvertDlsWyattExport("export.txt", "out.dlsdat", 20.f, 1.333f, 0.01002f, 90.f, 660e-9f);
         },
         {"", "A 20.000000 0 1.00 1.333000 0.010020 90.000000 6.600000e-07", "   1.50000e-06  8.20000e-01 ",
          "   3.00000e-06  5.00000e-01 "}},
        {"old DOS BIC: the numbers by position, baseline 1000",
         "0 5000 0 0 0 0 2 0 90 632.8 298.15 0.89 0 1.33 0 0 0 0 0 0 0 0 1000\n10 1500\n20 1400\n",
         [] { return ConvertDlsBicDosExport("export.txt", "out.dlsdat"); },
         {"", "A 25.000000 0 5000.00 1.330000 0.008900 90.000000 6.328000e-07",
          "   1.00000e-05  5.00000e-01 ", "   2.00000e-05  4.00000e-01 "}},
    };
    for (const TConversion& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one output name, so the file of the case before must go, or a converter
        // that wrote nothing could be judged by old rows.
        fs::remove("out.dlsdat");
        WriteFile("export.txt", c.exportText);
        EXPECT_EQ(c.convert(), 1);
        EXPECT_EQ(Lines("out.dlsdat"), c.lines);
    }
}

// A refusal has two signs, the return value 0 and no output file. The case of the missing export
// reads nowhere.txt, not the export.txt that the loop writes, so it meets a file that does not
// exist.
TEST_F(DlsConvertersTest, ExportsLackingWhatTheConverterNeedsWriteNothing) {
    const std::vector<TConversion> cases = {
        {"PhotoCor without its channel count",
         "Temperature, C: 25\nViscosity, cP: 0.89\nRefractive index: 1.33\nLaser wavelength, nm: 632.8\n"
         "Scatteting angle, deg: 90\nMean signal intensity, Hz: 12000\nSample time, s: 2e-07\n",
         [] { return ConvertDlsPhotoCorExport("export.txt", "out.dlsdat"); },
         {}},
        {"ALV without rows",
         "Temperature [K] :\t 298.15\n",
         [] { return ConvertDlsAlvExport("export.txt", "out.dlsdat"); },
         {}},
        {"missing export", "", [] { return ConvertDlsBicExport("nowhere.txt", "out.dlsdat"); }, {}},
        {"one column only",
         "1.5\n3.0\n",
         [] {
             return ConvertDlsTwoColumnG2Export("export.txt", "out.dlsdat", 25.f, 1.f, 1.333f, 0.0089f, 173.f,
                                                632.8e-9f);
         },
         {}},
    };
    for (const TConversion& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("out.dlsdat");
        WriteFile("export.txt", c.exportText);
        EXPECT_EQ(c.convert(), 0);
        EXPECT_FALSE(fs::exists("out.dlsdat"));
    }
}

} // namespace
