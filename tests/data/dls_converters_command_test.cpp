// The conversion commands of "Convert DLS Data To TOLVEX format" through their headless dialogue, on small
// exports written from the formats the converters read.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/dls_converters.h"
#include "data/dls_file.h"
#include "app/ui_mode.h"
#include "tests/data/loaded_scans_fixture.h"

namespace fs = std::filesystem;

namespace {

// The scripted boxes and the converters have to agree on this caption; the CD data command shows a
// different one.
constexpr const char* kCaption = "MAKE DLS DATA";

// The lag is the channel argument times the sample time, so ARG 2 becomes 2 * 2e-07 = 4e-07 s. The
// ACF values are taken over as they are, without subtracting 1.
const char* const kPhotoCor = "PhotoCor Runtime Report\n"
                              "Temperature, C: 25\n"
                              "Viscosity, cP: 0.89\n"
                              "Refractive index: 1.33\n"
                              "Laser wavelength, nm: 632.8\n"
                              "Scatteting angle, deg: 90\n"
                              "Mean signal intensity, Hz: 12000\n"
                              "Sample time, s: 2e-07\n"
                              "Number of channels: 2\n"
                              "ARG[1] = 1\nACF[1] = 0.8\nARG[2] = 2\nACF[2] = 0.7\n";

// The units differ from the written file: 298.15 K becomes 25 C, 120.5 kHz becomes 120500 Hz and a
// lag of 1.0e-003 ms becomes 1e-06 s. The time of day turns into seconds, 14:05:30 giving 50730.
// The count rate table at the end also has two columns but is no part of the correlation.
const char* const kAlv = "ALV-5000/E-WIN Data\n"
                         "Date :\t\"01.02.2003\"\n"
                         "Time :\t\"14:05:30\"\n"
                         "Temperature [K] :\t     298.15000\n"
                         "Viscosity [cp]  :\t       0.89000\n"
                         "Refractive Index:\t       1.33000\n"
                         "Wavelength [nm] :\t     632.80000\n"
                         "Angle [deg]     :\t      90.00000\n"
                         "MeanCR0 [kHz]   :\t     120.50000\n"
                         "\"Correlation\"\n"
                         "  1.0e-003\t 0.9\n"
                         "  2.0e-003\t 0.8\n"
                         "\n"
                         "\"Count Rate\"\n  1.0\t 5.0\n";

// A Protein Solutions 99 (5.26.38) export with five measurements of three channels: the results table
// (time, temperature and count rate in the 2nd, 8th and 9th column) and the coefficients, each channel with
// the lag time, the five g(2) and their average.
std::string ProteinSolutions526() {
    std::string text = "Laser Wavelength (A)   = 8247\nScattering Angle (deg) = 90\nMeas Time Polyd SOS\n";
    // Temperatures run from 20 to 24 C and count rates from 1000 to 5000, so that the means, 22
    // and 3000, are easy to check and no two measurements look alike.
    for (int k = 1; k <= 5; ++k)
        text += " " + std::to_string(k) + " " + std::to_string(10 * k) + " 0 0 0 0 0 " + std::to_string(19 + k) +
                " " + std::to_string(1000 * k) + " 0 0\n";
    text += "\n-----\nCoefficients (Ave)\n";
    for (int j = 1; j <= 3; ++j) {
        text += std::to_string(j) + "e-6";
        for (int k = 1; k <= 5; ++k)
            text += " " + std::to_string(1.9 - 0.1 * j - 0.01 * k);
        // The last column is the mean of the five before it, as k averages 3: channel 1 has 1.79
        // to 1.75 and the average 1.77.
        text += " " + std::to_string(1.9 - 0.1 * j - 0.03) + "\n";
    }
    return text;
}

// A Protein Solutions version 4 export with three measurements of two channels (values 1 + k/10, 1 + k/20).
std::string ProteinSolutions4() {
    std::string text = "Results\n";
    // At the first lag the values are 1.1, 1.2 and 1.3 and at the second 1.05, 1.10 and 1.15, so
    // the mean file must show 0.2 and 0.1 once 1 is subtracted.
    for (int k = 1; k <= 3; ++k)
        text += "Measurement number " + std::to_string(k) + "\n" + std::string(24, '=') + "\n1e-6 " +
                std::to_string(1 + 0.1 * k) + "\n2e-6 " + std::to_string(1 + 0.05 * k) + "\n";
    return text;
}

// A BIC 9kdlsw32 3.19 export: 37 header numbers (count rate 5000, 2 + 1 channels, 90 degrees, 632.8 nm,
// 298.15 K, 0.89 cP, n 1.33, baseline 1000), three pairs and the four lines of the title.
std::string Bic(const std::string& sample) {
    // One extra element lets the index equal the position of a number in the header, counted from
    // 1.
    std::vector<double> n(38, 0.0);
    n[2] = 5000, n[7] = 2, n[9] = 90, n[10] = 632.8, n[11] = 298.15, n[12] = 0.89, n[14] = 1.33, n[21] = 1;
    // The counts are divided by this baseline and 1 is subtracted, so 1500 becomes 0.5.
    n[23] = 1000;
    std::string text;
    // Five numbers go on a line, so the header is spread over several lines as the reader takes it
    // number by number.
    for (int k = 1; k <= 37; ++k)
        text += std::to_string(n[size_t(k)]) + (k % 5 ? " " : "\n");
    return text + "\n10 1500\n20 1400\n30 1200\n" + sample + "\nme\nnote one\nnote two\n";
}

// The members are public because the answers of a case are functions that get the fixture by
// reference, and a test, which gtest derives from this class, could not reach protected members
// through such a reference.
class DlsConvertersTest : public TLoadedScansTest {
  public:
    void SetUp() override {
        TLoadedScansTest::SetUp();
        if (iUserInterfaceMode) GTEST_SKIP() << "the converters are commands of the analysis menus";
    }
    // A missing file is reported together with the transcript, which shows how far the dialogue
    // came. EXPECT is used since ASSERT needs a function that returns void.
    std::vector<std::string> Output(const std::string& name) {
        EXPECT_TRUE(fs::exists(PathOf(name))) << name << "\n" << TScript::TranscriptText();
        return Lines(name);
    }
    static void Inputs(const std::vector<std::string>& answers) {
        for (const std::string& a : answers)
            TScript::AnswerInput(a);
    }
    // A converter first asks for the export and then for the file to write, so both answers are
    // queued together.
    void Files(const std::string& input, const std::string& output) {
        TScript::AnswerOpenFiles({PathOf(input)});
        TScript::AnswerSaveFile(PathOf(output));
    }
};

TEST_F(DlsConvertersTest, SingleFileExports) {
    // A case holds the command, the text of the export, a function that queues its answers and the
    // first lines expected. The header line gives temperature in C, time in s, count rate,
    // refractive index, viscosity in poise, angle and wavelength in m, so 0.89 cP is written as
    // 0.0089.
    struct Case {
        const char* name;
        int command;
        std::string exportText;
        std::function<void(DlsConvertersTest&)> answers;
        std::vector<std::string> lines; // the first lines of the written file
    };
    const std::vector<Case> cases = {
        {"PhotoCor", CM_CONVERT_DLS_PHOTOCOR, kPhotoCor,
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "PhotoCor", kIdYes);
             t.Files("export.txt", "out.dlsdat");
         },
         {"", "A 25.000000 1 12000.00 1.330000 0.008900 90.000000 6.328000e-07", "   2.00000e-07  8.00000e-01 ",
          "   4.00000e-07  7.00000e-01 "}},
        {"ALV", CM_CONVERT_DLS_ALV, kAlv,
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "ALV-5000", kIdYes);
             t.Files("export.txt", "out.dlsdat");
         },
         {"", "A 25.000000 50730 120500.00 1.330000 0.008900 90.000000 6.328000e-07", "   1.00000e-06  9.00000e-01 ",
          "   2.00000e-06  8.00000e-01 "}},
        {"Wyatt", CM_CONVERT_DLS_DYNAMICS, "Time (us),Coefficient\n1.5,1.82\n3.0,1.50\n",
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "Wyatt", kIdYes);
             t.Files("export.txt", "out.dlsdat");
             // The export holds nothing but lags and coefficients, so viscosity, refractive index,
             // wavelength, angle and temperature are all asked for.
             Inputs({"0.01002", "1.333", "660"});
             TScript::AnswerBox(kCaption, "are you sure about the wavelengt?", kIdOk);
             // The wavelength was questioned, so it is asked for again; the same 660 is accepted
             // the second time and the angle and temperature follow.
             Inputs({"660", "90", "20"});
         },
         {"", "A 20.000000 0 1.00 1.333000 0.010020 90.000000 6.600000e-07", "   1.50000e-06  8.20000e-01 ",
          "   3.00000e-06  5.00000e-01 "}},
        {"two columns, unsorted", CM_CONVERT_DLS_TWO_COLUMN, "3 240000\n1 280000\n2 260000\n",
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "two-column", kIdYes);
             t.Files("export.txt", "out.dlsdat");
             // The first answers are the time unit and the baseline: a lag of 1 becomes 1e-06 s
             // and 280000 / 200000 - 1 gives 0.4. The rows must come out sorted by lag, although
             // the export starts with lag 3.
             Inputs({"1e-6", "200000", "20", "1", "1", "1.333", "0.01002", "90", "808.3"});
         },
         {"", "A 20.000000 1 1.00 1.333000 0.010020 90.000000 8.083000e-07", "   1.00000e-06  4.00000e-01 ",
          "   2.00000e-06  3.00000e-01 ", "   3.00000e-06  2.00000e-01 "}},
        {"two columns of g(2)-1", CM_CONVERT_DLS_TWO_COLUMN_G2, "0.5 0.9\n1.0 0.8\n",
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "Zetasizer", kIdYes);
             t.Files("export.txt", "out.dlsdat");
             // The values are already g(2)-1 and are written unchanged; only the lags are scaled,
             // from microseconds to seconds.
             Inputs({"25", "1", "1.333", "0.0089", "173", "632.8"});
         },
         {"", "A 25.000000 1 1.00 1.333000 0.008900 173.000000 6.328000e-07", "   5.00000e-07  9.00000e-01 ",
          "   1.00000e-06  8.00000e-01 "}},
        {"Protein Solutions 99 version 6.2.05", CM_CONVERT_DLS_PS99_V6, "Time (us)  Coefficient\n2 1.6\n4 1.4\n\n8 1.1\n",
         [](DlsConvertersTest& t) {
             TScript::AnswerBox(kCaption, "6.2.05", kIdYes);
             t.Files("export.txt", "out.dlsdat");
             // The wavelength is typed in nm, 824.7 giving 8.247e-07 m, and 1 is subtracted from
             // the coefficients, so 1.6 becomes 0.6.
             Inputs({"0.01002", "1.333", "824.7", "90", "20"});
         },
         {"", "A 20.000000 0 1.00 1.333000 0.010020 90.000000 8.247000e-07", "   2.00000e-06  6.00000e-01 ",
          "   4.00000e-06  4.00000e-01 "}},
        {"old DOS BIC", CM_CONVERT_DLS_BIC_DOS, "0 5000 0 0 0 0 2 0 90 632.8 298.15 0.89 0 1.33 0 0 0 0 0 0 0 0 1000\n"
                                                "10 1500\n20 1400\n",
         [](DlsConvertersTest& t) { t.Files("export.txt", "out.dlsdat"); },
         {"", "A 25.000000 0 5000.00 1.330000 0.008900 90.000000 6.328000e-07", "   1.00000e-05  5.00000e-01 ",
          "   2.00000e-05  4.00000e-01 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the same name, so the old file has to go first; otherwise a converter
        // that wrote nothing would be compared with the output of the case before.
        fs::remove(PathOf("out.dlsdat"));
        WriteText("export.txt", c.exportText);
        TScript::ClearTranscript();
        c.answers(*this);
        pWindow->Find(c.command);
        // An answer left over means that the converter asked fewer questions than it should, even
        // if its file looks right.
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::PendingAnswersText();
        const std::vector<std::string> lines = Output("out.dlsdat");
        // A file may have more lines than the case lists, but not fewer, as the loop below indexes
        // both.
        ASSERT_GE(lines.size(), c.lines.size());
        for (size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_EQ(lines[k], c.lines[k]) << "line " << k + 1;
    }
}

TEST_F(DlsConvertersTest, ProteinSolutionsTimeCourses) {
    WriteText("ps526.txt", ProteinSolutions526());
    // The same export is converted twice: No writes the average alone, and Yes also a file for
    // each of the five measurements.
    for (int yes = 0; yes < 2; ++yes) {
        SCOPED_TRACE(yes ? "entire time-course" : "average only");
        fs::remove_all(PathOf("out"));
        fs::create_directories(PathOf("out"));
        TScript::AnswerBox(kCaption, "5.26.38", kIdYes);
        Files("ps526.txt", "out/00001.dlsdat");
        // The last answer is the number of channels; three channels and two heading lines make the
        // five lines checked below.
        Inputs({"0.01002", "1.333", "3"});
        TScript::AnswerBox(kCaption, "load entire time-course?", yes ? kIdYes : kIdNo);
        pWindow->Find(CM_CONVERT_DLS_PS99_V526);
        const std::vector<std::string> average = Output("out/average.dlsdat");
        ASSERT_EQ(average.size(), 5u);
        EXPECT_EQ(average[0], PathOf("ps526.txt"));
        // means of time (30 s), temperature (22 C) and count rate (3000); 8247 A; average column - 1
        EXPECT_EQ(average[1], "A 22.000000 30 3000.00 1.333000 0.010020 90.000000 8.247000e-07");
        EXPECT_EQ(average[2], "   1.00000e-06  7.70000e-01 ");
        for (int k = 1; k <= 5; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "out/%05d.dlsdat", k);
            // The measurements are numbered from the chosen name 00001 upwards.
            EXPECT_EQ(fs::exists(PathOf(name)), yes == 1) << name;
        }
        if (yes) {
            const std::vector<std::string> second = Output("out/00002.dlsdat");
            // The second measurement carries its own values from the results table: 21 C, 20 s and
            // 2000.
            EXPECT_EQ(second[1], "A 21.000000 20 2000.00 1.333000 0.010020 90.000000 8.247000e-07");
            EXPECT_EQ(second[2], "   1.00000e-06  7.80000e-01 ");
        }
    }

    // version 5.20.05: a results table of 17 numbers per row up to the first 'M', then the measurements
    std::string v5 = "Meas Time SOS\n";
    for (int k = 1; k <= 2; ++k) {
        v5 += std::to_string(k) + " " + std::to_string(100 * k);
        // These eleven zeros bring temperature and count rate to columns 14 and 15 of the 17.
        for (int c = 3; c <= 13; ++c)
            v5 += " 0";
        v5 += " " + std::to_string(20 + k) + " " + std::to_string(500 * k) + " 0 0\n";
    }
    v5 += "\n";
    for (int k = 1; k <= 2; ++k)
        v5 += "Measurement number " + std::to_string(k) + "\n" + std::string(24, '=') + "\n1e-6 1." +
              std::to_string(k) + "\n2e-6 1.05\n";
    WriteText("ps5.txt", v5);
    fs::remove_all(PathOf("v5"));
    fs::create_directories(PathOf("v5"));
    TScript::AnswerBox(kCaption, "5.20.05", kIdYes);
    Files("ps5.txt", "v5/00001.dlsdat");
    // Wavelength and angle are not asked for by this version, yet the header must show 808.3 nm
    // and 90 degrees.
    Inputs({"0.01002", "1.333", "2"});
    pWindow->Find(CM_CONVERT_DLS_PS99_V5);
    for (int k = 1; k <= 2; ++k) {
        char name[32], header[100];
        std::snprintf(name, sizeof name, "v5/%05d.dlsdat", k);
        std::snprintf(header, sizeof header, "A %d.000000 %d %d.00 1.333000 0.010020 90.000000 8.083000e-07", 20 + k,
                      100 * k, 500 * k);
        const std::vector<std::string> lines = Output(name);
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], PathOf("ps5.txt"));
        EXPECT_EQ(lines[1], header);
        EXPECT_EQ(lines[2], k == 1 ? "   1.00000e-06  1.00000e-01 " : "   1.00000e-06  2.00000e-01 ");
    }
    EXPECT_FALSE(fs::exists(PathOf("v5/00003.dlsdat")));

    // version 4: three measurements with the times 1, 2 and 3 s, and their mean
    WriteText("ps4.txt", ProteinSolutions4());
    fs::remove_all(PathOf("v4"));
    fs::create_directories(PathOf("v4"));
    TScript::AnswerBox(kCaption, "Version 4", kIdYes);
    Files("ps4.txt", "v4/00001.dlsdat");
    // This export has no results table, so wavelength, angle and temperature are asked for as
    // well; the last answer is again the number of channels.
    Inputs({"0.01002", "1.333", "824.7", "90", "20", "2"});
    pWindow->Find(CM_CONVERT_DLS_PS_V4);
    for (int k = 1; k <= 3; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "v4/%05d.dlsdat", k);
        const std::vector<std::string> lines = Output(name);
        ASSERT_EQ(lines.size(), 4u);
        char header[100];
        std::snprintf(header, sizeof header, "A 20.000000 %d 1.00 1.333000 0.010020 90.000000 8.247000e-07", k);
        EXPECT_EQ(lines[1], header);
    }
    const std::vector<std::string> mean = Output("v4/average.dlsdat");
    ASSERT_EQ(mean.size(), 4u);
    // The mean has no time of its own and gets 0, while the single measurements are numbered 1 to
    // 3 s.
    EXPECT_EQ(mean[1], "A 20.000000 0 1.00 1.333000 0.010020 90.000000 8.247000e-07");
    EXPECT_EQ(mean[2], "   1.00000e-06  2.00000e-01 ");
    EXPECT_EQ(mean[3], "   2.00000e-06  1.00000e-01 ");
}

TEST_F(DlsConvertersTest, SeveralBicExportsEachUnderItsOwnName) {
    fs::create_directories(PathOf("in"));
    fs::create_directories(PathOf("out"));
    WriteText("in/lyso.dat", Bic("lysozyme"));
    WriteText("in/bsa.dat", Bic("albumin"));
    TScript::AnswerOpenFiles({PathOf("in/lyso.dat"), PathOf("in/bsa.dat")});
    // With several exports only the folder of this answer is used; each output takes the name of
    // its export, so lyso.dat becomes lyso.dlsdat.
    TScript::AnswerSaveFile(PathOf("out/whatever.dlsdat"));
    pWindow->Find(CM_CONVERT_DLS_BIC);
    EXPECT_FALSE(fs::exists(PathOf("out/whatever.dlsdat")));
    for (const auto& [name, sample] : {std::pair{"lyso", "lysozyme"}, std::pair{"bsa", "albumin"}}) {
        const std::vector<std::string> lines = Output(std::string("out/") + name + ".dlsdat");
        ASSERT_EQ(lines.size(), 5u);
        // The four title lines are joined into the description, the first as the sample and the
        // second as the operator.
        EXPECT_EQ(lines[0], std::string("sample: ") + sample + ", operator: me, note one, note two");
        EXPECT_EQ(lines[1], "A 25.000000 0 5000.00 1.330000 0.008900 90.000000 6.328000e-07");
        EXPECT_EQ(lines[2], "   1.00000e-05  5.00000e-01 ");
        EXPECT_EQ(lines[4], "   3.00000e-05  2.00000e-01 ");
    }
}

TEST_F(DlsConvertersTest, CancelOrAnExportThatCannotBeConvertedWritesNothing) {
    WriteText("export.txt", kPhotoCor);
    // No to the question, Cancel in the file dialogs or in a prompt
    TScript::AnswerBox(kCaption, "PhotoCor", kIdNo);
    // After a No neither file dialog may open, so no answer for one is queued.
    pWindow->Find(CM_CONVERT_DLS_PHOTOCOR);
    TScript::AnswerBox(kCaption, "PhotoCor", kIdYes);
    TScript::CancelFileDialog();
    pWindow->Find(CM_CONVERT_DLS_PHOTOCOR);
    TScript::AnswerBox(kCaption, "PhotoCor", kIdYes);
    TScript::AnswerOpenFiles({PathOf("export.txt")});
    TScript::CancelFileDialog();
    pWindow->Find(CM_CONVERT_DLS_PHOTOCOR);
    TScript::AnswerBox(kCaption, "two-column", kIdYes);
    Files("export.txt", "out.dlsdat");
    Inputs({"1e-6", "200000", "20"});
    // The cancel comes at the fourth prompt, when the output name is already chosen; even then no
    // file may be left behind.
    TScript::CancelInput();
    pWindow->Find(CM_CONVERT_DLS_TWO_COLUMN);
    EXPECT_FALSE(fs::exists(PathOf("out.dlsdat")));

    // a missing keyword, a missing channel, too many channels
    for (const std::string& bad :
         {std::string(kPhotoCor).replace(std::string(kPhotoCor).find("Sample time"), 6, "Sampel"),
          std::string(kPhotoCor).replace(std::string(kPhotoCor).find("ACF[2]"), 6, "ACF[3]"),
          std::string(kPhotoCor).replace(std::string(kPhotoCor).find("channels: 2"), 11, "channels: 1001")}) {
        // The three texts differ from the good export in one place each, so a refusal can only
        // come from that place.
        WriteText("bad.txt", bad);
        TScript::ClearTranscript();
        TScript::AnswerBox(kCaption, "PhotoCor", kIdYes);
        Files("bad.txt", "out.dlsdat");
        TScript::AnswerBox(kCaption, "could not convert " + PathOf("bad.txt"), kIdOk);
        pWindow->Find(CM_CONVERT_DLS_PHOTOCOR);
        // Nothing left pending proves that the box naming the file was really shown; the missing
        // output alone would not tell a refusal from silence.
        EXPECT_EQ(TScript::PendingAnswers(), 0) << TScript::TranscriptText();
        EXPECT_FALSE(fs::exists(PathOf("out.dlsdat")));
    }

    // This command shows one box under its own caption and asks for no file.
    TScript::AnswerBox("Format CD DATA", "not implemented yet", kIdYes);
    pWindow->Find(CM_CONVERT_DLS_CD_DATA);
    EXPECT_EQ(TScript::PendingAnswers(), 0);
}

} // namespace
