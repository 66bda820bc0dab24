// The Lamm-solution settings file as start-up reads it.
#include "app/lamm_settings_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app_fixture.h"
#include "numerics/number_text.h"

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

    // Every entry's current value (the truncation level as log10 -6), except the given entries' texts.
    struct LineText {
        const void* pValue;
        const char* pszText;
    };
    void WriteCurrentValuesWith(std::initializer_list<LineText> changed) {
        std::string text;
        for (const LammSettingEntry& e : kLammSettings) {
            std::string value = std::to_string(GetLammSetting(e));
            if (e.scale == kLammScaleLog10) value = "-6";
            for (const LineText& c : changed)
                if (e.pValue == c.pValue) value = c.pszText;
            text += value + "\n";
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
        WriteCurrentValuesWith(
            {{&nGridSize, c.pszSize}, {&nGridUpperLimit, c.pszUpper}, {&nGridLowerLimit, c.pszLower}});
        EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr)) << c.pszSize;
        EXPECT_EQ(nGridSize, c.nSize) << c.pszSize;
        EXPECT_EQ(nGridUpperLimit, c.nUpper) << c.pszUpper;
        EXPECT_EQ(nGridLowerLimit, c.nLower) << c.pszLower;
    }
}

// Every entry of the file with a value that is not a decimal number or lies outside its range: the entry
// keeps its built-in value, the lines after it keep their places, nothing is asked and the file is not
// rewritten (unless the bad line is the last). Switches take any finite number (set when > 0).
TEST_F(LammSettingsFileTest, BadValuesKeepTheBuiltInValueOfTheirEntryAlone) {
    const char* const kBad[] = {"nan", "inf", "-inf", "1e30", "-1e9", "0x10", "1e39", "0X10", "1e", "nonsense"};
    for (const LammSettingEntry& e : kLammSettings) {
        for (const char* pszBad : kBad) {
            SCOPED_TRACE(std::string(e.pszName) + " = " + pszBad);
            ResetLammSolverSettings();
            // Every line as written, but the entry's line bad and the last line (27, or 26 for entry 27)
            // changed, to see that it is still read in its place.
            const LammSettingEntry& last = kLammSettings[e.nEntry == 27 ? 26 : 27];
            std::string text;
            for (const LammSettingEntry& f : kLammSettings) {
                double dValue = GetLammSetting(f);
                if (f.scale == kLammScaleLog10) dValue = std::log10(dValue);
                if (&f == &last) dValue = f.type == kLammSettingByte ? 0.0 : 20.0;
                text += &f == &e ? std::string(pszBad) : std::to_string(dValue);
                text += "\n";
            }
            WriteText("tolvexlammparams.ini", text);
            EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr));
            double dExpected = e.dDefault;
            if (e.type == kLammSettingByte && std::string(pszBad) == "1e30") dExpected = 1.0;
            if (e.type == kLammSettingByte && std::string(pszBad) == "-1e9") dExpected = 0.0;
            EXPECT_FLOAT_EQ(float(GetLammSetting(e)), float(dExpected));
            EXPECT_EQ(GetLammSetting(last), last.type == kLammSettingByte ? 0.0 : 20.0);
            // A last line without a number counts as missing: the file is completed with the built-in value.
            const std::string after = ReadText("tolvexlammparams.ini");
            if (e.nEntry == kLammSettingsCount - 1 && ReadSettingLines(pszBad).empty())
                EXPECT_EQ(after.substr(after.size() - 11), "\n10.000000\n");
            else
                EXPECT_EQ(after, text);
            EXPECT_TRUE(TScript::Records("box").empty());
        }
    }
}

// "max dc/c" (line 17) sets the solver's step: only a positive finite value is taken.
TEST_F(LammSettingsFileTest, MaxDcOverCMustBePositive) {
    const struct {
        const char* pszValue;
        double dExpected;
    } kCases[] = {{"0.5", 0.5}, {"2", 2.0}, {"0", 1.0}, {"-0.5", 1.0}, {"0.000000", 1.0}, {"nan", 1.0}};
    for (const auto& c : kCases) {
        ResetLammSolverSettings();
        WriteCurrentValuesWith({{&dMaxDcOverC, c.pszValue}});
        EXPECT_TRUE(ReadLammEqParameterPreferences(nullptr)) << c.pszValue;
        EXPECT_DOUBLE_EQ(dMaxDcOverC, c.dExpected) << c.pszValue;
    }
}
