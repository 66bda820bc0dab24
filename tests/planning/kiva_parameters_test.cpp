// The planning settings: the 41-line parameter file and its companions, the filling volume, the derived
// species and the numbered result folders.
#include "planning/kiva_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/error_box.h"
#include "numerics/hydro/physical_constants.h"
#include "numerics/services/paths.h"
#include "planning/kiva_settings.h"
#include "planning/rotor_speed_profile.h"

namespace {

std::vector<std::string> gErrors;
void RecordError(const char* text, int) { gErrors.push_back(text); }

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class KivaParametersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gErrors.clear();
        previous = SetErrorBoxHandler(RecordError);
        ResetKivaSettings();
        std::filesystem::create_directories("kiva");
    }
    void TearDown() override {
        SetErrorBoxHandler(previous);
        ResetKivaSettings();
        std::filesystem::remove_all("kiva");
    }
    ErrorBoxHandler previous = nullptr;
};

}  // namespace

TEST_F(KivaParametersTest, FileHasFortyOneLinesAndReadsBackEqual) {
    fSimAppEqParams[kKivaStepParamCount].n = 7;
    fSimAppEqParams[kKivaInitialStepRadius].f = 6.9f;
    fKivaD1 = 6.1234e-7f;
    bKivaSecondSpecies = true;
    nOptimizationRepeats = 3;
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, "kiva/p.ini"));
    std::vector<std::string> lines = Lines("kiva/p.ini");
    ASSERT_EQ(lines.size(), 41u);
    EXPECT_EQ(lines[0], "15000.000000");
    EXPECT_EQ(lines[14], "7.000000");   // number of step parameters
    EXPECT_EQ(lines[27], "1.000000");   // second species switch
    EXPECT_EQ(lines[34], "6.123400");   // D x 1e7
    EXPECT_EQ(lines[40], "6.900000");   // initial-step radius last
    EXPECT_FALSE(std::filesystem::exists("kiva/p_iniduration.ini"));  // no companions without a history

    ResetKivaSettings();
    ASSERT_TRUE(ReadKivaParameterFile(nullptr, "kiva/p.ini"));
    EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 7);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaInitialStepRadius].f, 6.9f);
    EXPECT_NEAR(fKivaD1, 6.1234e-7f, 1e-12f);
    EXPECT_TRUE(bKivaSecondSpecies);
    EXPECT_EQ(nOptimizationRepeats, 3);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(KivaParametersTest, ShortOrMissingFileChangesNothing) {
    {
        std::ofstream out("kiva/short.ini");
        for (int i = 0; i < 40; ++i) out << "2.000000\n";
    }
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/short.ini"));
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/none.ini"));
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 15000.f);
    EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(KivaParametersTest, HistoryCompanions) {
    bContinueHistory = true;
    fSimAppEqParams[kKivaHistoryDuration].f = 7200.f;
    auto* history = new CRotorSpeedProfile();
    float t[3] = {0, 0, 3600}, w[3] = {0, 20000, 15000}, a[3] = {0, 280, 280};
    history->SetSpeedSteps(2, t, w, a);
    fSimAppEqParams[kKivaHistoryProfile].p = history;
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, "kiva/h.ini"));
    EXPECT_EQ(Lines("kiva/h_iniduration.ini"), std::vector<std::string>{"7200.000000"});
    ASSERT_TRUE(std::filesystem::exists("kiva/h_speedsteps.ini"));

    ResetKivaSettings();
    ASSERT_TRUE(ReadKivaParameterFile(nullptr, "kiva/h.ini"));
    EXPECT_TRUE(bContinueHistory);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaHistoryDuration].f, 7200.f);
    ASSERT_NE(KivaHistoryProfile(), nullptr);
    EXPECT_EQ(KivaHistoryProfile()->nSteps, 2);

    // Without the duration companion the main values stay in force and the message names the companion.
    std::filesystem::remove("kiva/h_iniduration.ini");
    ResetKivaSettings();
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/h.ini"));
    EXPECT_TRUE(bContinueHistory);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "error - auxillary duration parameter file kiva/h_iniduration.ini is missing - please "
                          "enter new in parameter box ");
}

TEST_F(KivaParametersTest, MeniscusFromFillingVolume) {
    // V = 0.04164258 / 2 x 12 mm x (rb^2 - rm^2): 450 ul under a bottom of 72 mm leaves rm = 58.2 mm.
    EXPECT_NEAR(MeniscusFromFillingVolume(450.f, 7.2f), 0.1 * std::sqrt(72.0 * 72.0 - 450.0 / 0.24985548), 1e-5);
    EXPECT_NEAR(MeniscusFromFillingVolume(450.f, 7.2f), 5.82f, 0.005f);
    EXPECT_FLOAT_EQ(MeniscusFromFillingVolume(0.f, 7.2f), 7.2f);
    // More than the sector holds down to the axis: no meniscus.
    EXPECT_LT(MeniscusFromFillingVolume(0.24985548f * 72.f * 72.f * 1.01f, 7.2f), 0.f);
}

TEST_F(KivaParametersTest, DerivedSpeciesFollowSvedberg) {
    // Water at 20 C: with f/f0 = 1 the species is the compact sphere; the derived s and D obey
    // s/D = M (1 - vbar rho) / (R T) (Svedberg), R = 8.314e7 erg/(mol K).
    fKivaDensity = 0.99823f;
    fKivaViscosity = fWaterViscosity20;
    fSimAppEqParams[kKivaVbar].f = 0.73f;
    fKivaVbar2 = 0.73f;
    fKivaFf01 = 1.2f;
    bKivaUseFf02 = false;
    fKivaS2 = 6.5f;
    CompleteKivaSpecies();
    EXPECT_GT(fKivaS1, 3.f);
    EXPECT_LT(fKivaS1, 6.f);
    double ratio1 = fKivaS1 * 1e-13 / fKivaD1, ratio2 = fKivaS2 * 1e-13 / fKivaD2;
    double svedberg1 = fKivaM1 * (1 - 0.73 * 0.99823) / (8.314e7 * 293.15);
    EXPECT_NEAR(ratio1 / svedberg1, 1.0, 0.01);
    EXPECT_NEAR(ratio2 / ratio1, fKivaM2 / fKivaM1, 0.02 * fKivaM2 / fKivaM1);
    EXPECT_FLOAT_EQ(fKivaS2, 6.5f);  // given by s: s stays, f/f0 follows
    EXPECT_GT(fKivaFf02, 1.f);
}

TEST_F(KivaParametersTest, NumberedResultFolderAdvancesOnceItsFileExists) {
    std::string savedTemp = szTempFolder;
    szTempFolder = "kiva/temp/";
    EXPECT_EQ(CreateBackupResultsFolder(), 0);
    EXPECT_EQ(szKivaResultsPath, "kiva/temp/backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
    EXPECT_TRUE(std::filesystem::is_directory("kiva/temp/backupoptimizedoverspeedsteps1"));
    CreateBackupResultsFolder();
    EXPECT_EQ(szKivaResultsPath, "kiva/temp/backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
    std::ofstream(szKivaResultsPath) << "0\n";
    CreateBackupResultsFolder();
    EXPECT_EQ(szKivaResultsPath, "kiva/temp/backupoptimizedoverspeedsteps2/optimizedoverspeedsteps2.txt");
    szTempFolder = savedTemp;
}

// ----- the table of the settings -----

namespace {

// The values the program starts with, taken before any test changes them.
std::vector<double> gStartValues;
class RecordStartValues : public ::testing::Environment {
  public:
    void SetUp() override {
        for (const KivaSettingEntry& e : kKivaSettings)
            gStartValues.push_back(GetKivaSetting(e));
    }
};
[[maybe_unused]] ::testing::Environment* const gRecordStartValues =
    ::testing::AddGlobalTestEnvironment(new RecordStartValues);

std::string ParameterFile(const std::string& name) {
    return std::string(TOLVEX_SOURCE_DIR) + "/tests/planning/data/parameter_files/" + name;
}

} // namespace

TEST_F(KivaParametersTest, TheTableCoversEveryLineAndControlOnceWithDefaultsInRange) {
    std::vector<int> lines(kKivaFileValues + 1, 0);
    std::vector<int> controls;
    ASSERT_EQ(gStartValues.size(), static_cast<size_t>(kKivaSettingsCount));
    for (int i = 0; i < kKivaSettingsCount; ++i) {
        const KivaSettingEntry& e = kKivaSettings[i];
        SCOPED_TRACE(e.pszName);
        ASSERT_GE(e.nLine, 0);
        ASSERT_LE(e.nLine, kKivaFileValues);
        if (e.nLine > 0) ++lines[e.nLine];
        if (e.nControl != 0) {
            EXPECT_EQ(KivaSettingOfControl(e.nControl), &e);
            controls.push_back(e.nControl);
        }
        if (e.nSlot >= 0) {
            EXPECT_EQ(KivaSettingOfSlot(e.nSlot), &e);
        }
        EXPECT_TRUE(KivaSettingAccepts(e, e.dDefault));
        EXPECT_EQ(gStartValues[i], GetKivaSetting(e)) << "the program starts with the table's default";
    }
    for (int line = 1; line <= kKivaFileValues; ++line)
        EXPECT_EQ(lines[line], 1) << "line " << line;
    // 24 edits and 11 states, three of them radios that show the opposite of a switch and check 640
    EXPECT_EQ(controls.size(), 24u + 11u - 4u);
}

// A count, the step parameters or the repeats that is not a number or lies outside its range keeps its
// default (the conversion to int never sees it); the other values of the file are read, and the lines are
// named.
TEST_F(KivaParametersTest, ValuesOutsideTheirRangeKeepTheirDefaults) {
    struct {
        const char* pszFile;
        int nLine;
    } const kCases[] = {
        {"component_count_nan.ini", 11},  {"component_count_1e10.ini", 11}, {"step_parameters_nan.ini", 15},
        {"step_parameters_1e10.ini", 15}, {"repeats_nan.ini", 19},  {"repeats_1e10.ini", 19},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszFile);
        ResetKivaSettings();
        gErrors.clear();
        fSimAppEqParams[kKivaSpeciesCount].n = 2;
        fSimAppEqParams[kKivaStepParamCount].n = 9;
        nOptimizationRepeats = 4;
        const std::string path = ParameterFile(c.pszFile);
        if (ReadKivaParameterFile(nullptr, path.c_str())) {
            EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 16000.f);
            ASSERT_EQ(gErrors.size(), 1u);
            EXPECT_EQ(gErrors[0], "error - parameter file " + path + ": invalid values in line " +
                                      std::to_string(c.nLine) +
                                      " - the defaults are used, please check the parameter box ");
            EXPECT_EQ(fSimAppEqParams[kKivaSpeciesCount].n, 1);
            EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 5);
            EXPECT_EQ(nOptimizationRepeats, 1);
        } else {
            // a reader that stops at a word that is not a decimal number finds fewer than 41 values
            EXPECT_NE(std::string(c.pszFile).find("nan"), std::string::npos);
            EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 15000.f);
            EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 9);
        }
    }

    // Each field is judged alone: several bad lines are named in one message, the rest is read.
    std::string text;
    for (int line = 1; line <= kKivaFileValues; ++line)
        text += line == 1    ? "-3\n"
                : line == 13 ? "1e10\n"
                : line == 25 ? "-65000\n"
                : line == 40 ? "0\n"
                : line == 5  ? "900\n"
                             : "1\n";
    std::ofstream("kiva/several.ini") << text;
    ResetKivaSettings();
    gErrors.clear();
    ASSERT_TRUE(ReadKivaParameterFile(nullptr, "kiva/several.ini"));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "error - parameter file kiva/several.ini: invalid values in line 1, 13, 25 - the "
                          "defaults are used, please check the parameter box ");
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 15000.f);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaTemperature].f, 20.f);
    EXPECT_FLOAT_EQ(fKivaM1, 65000.f);
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaBottom].f, 1.f);
    EXPECT_EQ(fSimAppEqParams[kKivaStepParamCount].n, 1);

    // A file the program wrote reads back without a message and writes the same bytes.
    ResetKivaSettings();
    gErrors.clear();
    ASSERT_TRUE(ReadKivaParameterFile(nullptr, ParameterFile("final_16000.ini").c_str()));
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, "kiva/again.ini"));
    std::ifstream a(ParameterFile("final_16000.ini")), b("kiva/again.ini");
    std::stringstream sa, sb;
    sa << a.rdbuf();
    sb << b.rdbuf();
    EXPECT_EQ(sa.str(), sb.str());
    EXPECT_TRUE(gErrors.empty());
}

TEST_F(KivaParametersTest, AHistoryDurationOutsideItsRangeIsACorruptCompanion) {
    bContinueHistory = true;
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, "kiva/h.ini"));
    std::ofstream("kiva/h_iniduration.ini") << "1e20\n";
    ResetKivaSettings();
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/h.ini"));
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaHistoryDuration].f, 0.f);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0],
              "error - auxillary duration parameter file kiva/h_iniduration.ini is corrupt - please "
              "enter new in parameter box ");
}

// A folder that cannot be made is reported to the caller and leaves no result path; a long temp folder path
// is used whole.
TEST_F(KivaParametersTest, ResultFolderBlockedOrOnALongPath) {
    std::string savedTemp = szTempFolder;
    std::ofstream("kiva/blocked") << "a file where the temp folder belongs";
    szTempFolder = "kiva/blocked/";
    szKivaResultsPath = "an earlier path";
    EXPECT_EQ(CreateBackupResultsFolder(), -1);
    EXPECT_TRUE(szKivaResultsPath.empty());

    std::string folder = "kiva/";
    while (folder.size() < 300)
        folder += "a_temp_folder_of_forty_characters_______/";
    szTempFolder = folder;
    EXPECT_EQ(CreateBackupResultsFolder(), 0);
    EXPECT_EQ(szKivaResultsPath, folder + "backupoptimizedoverspeedsteps1/optimizedoverspeedsteps1.txt");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "backupoptimizedoverspeedsteps1"));
    szTempFolder = savedTemp;
}

// Lines that hold no number are invalid values like numbers out of range: a file of nothing but "nan" is
// not read and says so, and in a whole file such lines keep their defaults while the rest is read.
TEST_F(KivaParametersTest, LinesWithoutANumberAreNamedAsInvalidValues) {
    std::ofstream("kiva/nan.ini") << "nan\n";
    fSimAppEqParams[kKivaFinalRpm].f = 16000.f;
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/nan.ini"));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "error - parameter file kiva/nan.ini: invalid values in line 1 - the defaults are used, "
                          "please check the parameter box ");
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 16000.f) << "a file too short to read changes nothing";

    // a short file of numbers only is not read, silently
    gErrors.clear();
    std::ofstream("kiva/short.ini") << "1\n2\n3\n";
    EXPECT_FALSE(ReadKivaParameterFile(nullptr, "kiva/short.ini"));
    EXPECT_TRUE(gErrors.empty());

    ResetKivaSettings();
    fSimAppEqParams[kKivaFinalRpm].f = 16000.f;
    fSimAppEqParams[kKivaBottom].f = 7.1f;
    ASSERT_TRUE(SaveKivaParameterFile(nullptr, "kiva/whole.ini"));
    std::ifstream in("kiva/whole.ini");
    std::string text;
    int line = 0;
    for (std::string l; std::getline(in, l);) {
        ++line;
        text += (line == 1 ? "abc" : line == 25 ? "nan" : l) + "\n";
    }
    ASSERT_EQ(line, kKivaFileValues);
    std::ofstream("kiva/whole.ini") << text;
    ResetKivaSettings();
    gErrors.clear();
    ASSERT_TRUE(ReadKivaParameterFile(nullptr, "kiva/whole.ini"));
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "error - parameter file kiva/whole.ini: invalid values in line 1, 25 - the defaults are "
                          "used, please check the parameter box ");
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaFinalRpm].f, 15000.f) << "line 1 keeps its default";
    EXPECT_FLOAT_EQ(fKivaM1, 65000.f) << "line 25 keeps its default";
    EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaBottom].f, 7.1f) << "the other lines are read";
}
