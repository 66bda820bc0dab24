// The transfer block of the planning tool's parameter dialog without the dialog: the settings as texts and
// states, the check of every text, reading the block back, and the numbered result paths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "numerics/services/paths.h"
#include "planning/kiva_parameters.h"
#include "planning/kiva_settings.h"
#include "planning/kiva_transfer.h"
#include "tests/data/scratch_folder.h"

namespace {

std::string& Text(TKivaTransfer& t, int slot) {
    return t.aszText[KivaEntryIndex(*KivaSettingOfSlot(slot))];
}
std::string& TextOf(TKivaTransfer& t, const char* member) {
    for (const KivaSettingEntry& e : kKivaSettings)
        if (std::string(e.pszName) == member) return t.aszText[KivaEntryIndex(e)];
    ADD_FAILURE() << member;
    return t.aszText[0];
}

class KivaTransferTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetKivaSettings(); }
    void TearDown() override { ResetKivaSettings(); }
};

// Each edit shows its value in its format and unit (the overspeed time in hours, the viscosity tenfold);
// reading the untouched block gives every value back.
TEST_F(KivaTransferTest, SettingsSurviveTheBlock) {
    KivaParam* p = fSimAppEqParams;
    p[kKivaBottom].f = 7.1f;
    p[kKivaMeniscus].f = 6.85f;
    p[kKivaFinalRpm].f = 20000.f;
    p[kKivaInitialRpm].f = 8000.f;
    p[kKivaOverspeedTime].f = 5400.f;
    p[kKivaStepParamCount].n = 4;
    fKivaViscosity = 0.0102f;
    bSaveBestScans = false;
    bContinueHistory = false;
    TKivaTransfer t;
    WriteKivaTransfer(t, true);
    EXPECT_EQ(Text(t, kKivaBottom), "7.100");
    EXPECT_EQ(Text(t, kKivaFinalRpm), "20000");
    EXPECT_EQ(Text(t, kKivaOverspeedTime), "1.50");
    EXPECT_EQ(Text(t, kKivaStepParamCount), "4");
    EXPECT_EQ(TextOf(t, "fKivaViscosity"), "10.200000"); // cP
    EXPECT_TRUE(t.bInitialEq);
    EXPECT_FALSE(t.bUseS1); // species given by f/f0
    ASSERT_TRUE(KivaTransferIsValid(t));

    ResetKivaSettings();
    ReadKivaTransfer(t, true);
    EXPECT_FLOAT_EQ(p[kKivaBottom].f, 7.1f);
    EXPECT_FLOAT_EQ(p[kKivaMeniscus].f, 6.85f);
    EXPECT_FLOAT_EQ(p[kKivaFinalRpm].f, 20000.f);
    EXPECT_FLOAT_EQ(p[kKivaInitialRpm].f, 8000.f);
    EXPECT_FLOAT_EQ(p[kKivaOverspeedTime].f, 5400.f);
    EXPECT_EQ(p[kKivaStepParamCount].n, 4);
    EXPECT_FLOAT_EQ(fKivaViscosity, 0.0102f);
    EXPECT_FALSE(bSaveBestScans);
    EXPECT_TRUE(bKivaUseFf01);
}

// One text changed from a valid block: which texts the close check passes. A meniscus entry above the bottom
// is a filling volume of the 12 mm sector (0.04164258 rad), which must fit in the column.
TEST_F(KivaTransferTest, CloseCheckOfEachText) {
    struct Case {
        const char* name;
        int slot;
        const char* text;
        bool valid;
    } cases[] = {
        {"a number", kKivaFinalRpm, "25000", true},
        {"not a number", kKivaFinalRpm, "fast", false},
        {"empty", kKivaTemperature, "", false},
        {"above the rotor's limit", kKivaFinalRpm, "80000", false},
        {"epsilon above 1", kKivaEpsilon, "2", false},
        {"no step parameter", kKivaStepParamCount, "0", false},
        {"filling volume", kKivaMeniscus, "130", true},
        {"volume beyond the column", kKivaMeniscus, "2000", false},
    };
    for (const Case& k : cases) {
        TKivaTransfer t;
        WriteKivaTransfer(t, true);
        Text(t, k.slot) = k.text;
        EXPECT_EQ(KivaTransferIsValid(t), k.valid) << k.name;
    }

    TKivaTransfer t;
    WriteKivaTransfer(t, true);
    Text(t, kKivaMeniscus) = "130";
    ReadKivaTransfer(t, true);
    const double b = fSimAppEqParams[kKivaBottom].f; // 7.2 cm
    const double m = std::sqrt(b * b - 2.0 * 0.130 / (0.04164258 * 1.2));
    EXPECT_NEAR(fSimAppEqParams[kKivaMeniscus].f, m, 1e-4); // about 6.83 cm
}

// The radios show the opposite of their switches; the initial speed is read only when the run starts from
// equilibrium at it; check 640 is the new-history switch in the planning tool and the speed-file switch in
// the analysis modes; a new number of step parameters releases the best vector.
TEST_F(KivaTransferTest, RadiosAndTheTwoMeaningsOfCheck640) {
    struct Case {
        const char* name;
        bool planningTool, initialEq, check640;
        float initialRpm;                       // after reading "9000"
        bool continueHistory, loadNew, runFile; // after reading
    } cases[] = {
        {"tool, history", true, false, true, 0.f, true, true, false},
        {"tool, from equilibrium", true, true, false, 9000.f, false, false, false},
        {"analysis, speed file", false, false, true, 0.f, true, false, true},
        {"analysis, no speed file", false, true, false, 9000.f, false, false, false},
    };
    for (const Case& k : cases) {
        ResetKivaSettings();
        bContinueHistory = true;
        bLoadNewHistory = false;
        bRunGivenSpeedFile = true;
        TKivaTransfer t;
        WriteKivaTransfer(t, k.planningTool);
        EXPECT_FALSE(t.bInitialEq) << k.name;
        EXPECT_EQ(t.bCheck640, !k.planningTool) << k.name;
        t.bInitialEq = k.initialEq;
        t.bCheck640 = k.check640;
        t.bUseS2 = true;
        Text(t, kKivaInitialRpm) = "9000";
        ReadKivaTransfer(t, k.planningTool);
        EXPECT_FLOAT_EQ(fSimAppEqParams[kKivaInitialRpm].f, k.initialRpm) << k.name;
        EXPECT_EQ(bContinueHistory, k.continueHistory) << k.name;
        EXPECT_EQ(bLoadNewHistory, k.loadNew) << k.name;
        EXPECT_EQ(bRunGivenSpeedFile, k.runFile) << k.name;
        EXPECT_FALSE(bKivaUseFf02) << k.name;
    }

    ResetKivaSettings();
    AllocateBestStepParams(fSimAppEqParams[kKivaStepParamCount].n);
    TKivaTransfer t;
    WriteKivaTransfer(t, true);
    ReadKivaTransfer(t, true);
    EXPECT_NE(pfBestStepParams, nullptr); // same length: kept
    Text(t, kKivaStepParamCount) = "7";
    ReadKivaTransfer(t, true);
    EXPECT_EQ(pfBestStepParams, nullptr);
}

TEST(KivaResultPaths, FirstFreeNumber) {
    CScratchFolder scratch;
    const std::string before = szTempFolder;
    szTempFolder = (std::filesystem::current_path() / "").string();
    EXPECT_EQ(FreeNumberedPath("opt%d/opt%d.txt"), szTempFolder + "opt1/opt1.txt");
    for (int n : {1, 2}) {
        std::filesystem::create_directories(szTempFolder + "opt" + std::to_string(n));
        std::ofstream(szTempFolder + "opt" + std::to_string(n) + "/opt" + std::to_string(n) + ".txt") << "x";
    }
    std::filesystem::create_directories(szTempFolder + "opt3"); // a folder without its file is free
    EXPECT_EQ(FreeNumberedPath("opt%d/opt%d.txt"), szTempFolder + "opt3/opt3.txt");
    szTempFolder = before;
}

} // namespace
