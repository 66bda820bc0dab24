// The Lamm-solution settings file as start-up reads it.
#include "app/lamm_settings_file.h"

#include <algorithm>
#include <cmath>

#include "app_fixture.h"

class LammSettingsFileTest : public TProgramFolderTest {
  protected:
    // n lines: entry i holds 100 + i, except that flags hold 0, entry 21 holds log10(1e-5) and entry 4 a grid
    // size, so that every value differs from its built-in one.
    void WriteLines(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) {
            const LammSettingEntry& e = kLammSettings[i];
            double dValue = 100 + i;
            if (e.type == kLammSettingByte) dValue = 0;
            if (e.scale == kLammScaleLog10) dValue = -5;
            text += std::to_string(dValue) + "\n";
        }
        WriteText("tolvexlammparams.ini", text);
    }
};

TEST_F(LammSettingsFileTest, MissingFileKeepsTheBuiltInValuesSilently) {
    EXPECT_FALSE(ReadLammEqParameterPreferences(nullptr));
    EXPECT_EQ(nGridSize, 1000);
    EXPECT_FALSE(std::filesystem::exists(PathOf("tolvexlammparams.ini")));
}

TEST_F(LammSettingsFileTest, FileOfTwentyFiveValuesIsRefusedWithItsBox) {
    WriteLines(25);
    TScript::AnswerBox("LAMM EQUATION PARAMETERS", "", kIdOk);
    EXPECT_FALSE(ReadLammEqParameterPreferences(nullptr));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "cannot find " + PathOf("tolvexlammparams.ini") +
                                  " to initialize Lamm eq. preferences\n -> using defaults now");
    EXPECT_EQ(nGridSize, 1000);
    EXPECT_FLOAT_EQ(fSNormAutoChange, 5.0f);
}

TEST_F(LammSettingsFileTest, ShortFileIsCompletedAndRewrittenFullFileIsKept) {
    for (int nLines : {26, 27, 28}) {
        ResetLammSolverSettings();
        WriteLines(nLines);
        const std::string before = ReadText("tolvexlammparams.ini");
        EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr)) << nLines;
        EXPECT_FLOAT_EQ(fSNormAutoChange, 100.0f) << nLines;
        EXPECT_EQ(nGridSize, 104) << nLines;
        EXPECT_EQ(bShutOffBackDiffusion, 0) << nLines;
        EXPECT_NEAR(dTruncationLevel, 1e-5, 1e-12) << nLines;
        EXPECT_DOUBLE_EQ(dVariableSpeedDShutOff, nLines == 28 ? 127.0 : 10.0)
            << nLines; // built-in when missing
        EXPECT_EQ(bCheckRotorAcceleration, nLines >= 27 ? 0 : 1) << nLines;

        const std::string after = ReadText("tolvexlammparams.ini");
        if (nLines == 28) {
            EXPECT_EQ(after, before);
        } else {
            EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 28) << nLines;
            EXPECT_NE(after.find("-5.000000\n"), std::string::npos); // the log10 of the truncation level
        }
    }
}

TEST_F(LammSettingsFileTest, GridSizesOutsideTheirRangeKeepTheBuiltInValues) {
    struct {
        const char* pszSize; // entries 4, 6 (upper), 7 (lower)
        const char* pszUpper;
        const char* pszLower;
        int nSize, nUpper, nLower;
    } const kCases[] = {
        {"500", "3000", "20", 500, 3000, 20},
        {"5", "200000", "75", 1000, 2000, 75}, // below 10, above 100000
        {"1e12", "100", "10", 1000, 100, 10},  // beyond int
        {"500", "100", "200", 500, 2000, 75},  // lower above upper: both limits built in
        {"-7", "100000", "100000", 1000, 100000, 100000},
    };
    for (const auto& c : kCases) {
        ResetLammSolverSettings();
        std::string text;
        for (const LammSettingEntry& e : kLammSettings) {
            std::string value = std::to_string(GetLammSetting(e));
            if (e.pValue == &nGridSize) value = c.pszSize;
            if (e.pValue == &nGridUpperLimit) value = c.pszUpper;
            if (e.pValue == &nGridLowerLimit) value = c.pszLower;
            if (e.scale == kLammScaleLog10) value = "-6";
            text += value + "\n";
        }
        WriteText("tolvexlammparams.ini", text);
        EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr)) << c.pszSize;
        EXPECT_EQ(nGridSize, c.nSize) << c.pszSize;
        EXPECT_EQ(nGridUpperLimit, c.nUpper) << c.pszUpper;
        EXPECT_EQ(nGridLowerLimit, c.nLower) << c.pszLower;
    }
}
