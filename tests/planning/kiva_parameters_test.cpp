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
