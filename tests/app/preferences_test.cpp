// The preferences file: what a first acceptance writes, how short and odd files are read.
#include "app/preferences.h"

#include "app_fixture.h"
#include "lamm/lamm_threads.h"
#include "numerics/number_text.h"

#include <algorithm>
#include <cstdio>

class PreferencesTest : public TProgramFolderTest {};

// The twenty lines of the initial values with the disclaimer accepted.
constexpr const char* kAcceptedDefaults =
    "1\n0.0010\n0\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n";

TEST_F(PreferencesTest, MissingFileKeepsTheInitialValuesAndWritesNothing) {
    EXPECT_FALSE(ReadPreferences(nullptr));
    EXPECT_FALSE(bDisclaimerAccepted);
    EXPECT_TRUE(bMaxEntRegularization);
    EXPECT_EQ(nNormalEquationThreads, 2);
    EXPECT_FALSE(std::filesystem::exists(PathOf("tolvexparams.ini")));
}

TEST_F(PreferencesTest, AcceptedInitialValuesAreWrittenAsTwentyLines) {
    bDisclaimerAccepted = true;
    nLammThreads = 2;
    ASSERT_TRUE(WritePreferences(nullptr));
    EXPECT_EQ(ReadText("tolvexparams.ini"), kAcceptedDefaults);
}

TEST_F(PreferencesTest, OneLineFileAsksTheTwoUpdateQuestionsAndIsRewrittenInFull) {
    nLammThreads = 2;
    WriteText("tolvexparams.ini", "1\n");
    TScript::AnswerBox("SET PREFERENCE", "update residuals bitmap during fit?", kIdYes);
    TScript::AnswerBox("SET PREFERENCE", "update residuals plot during fit?", kIdNo);
    EXPECT_TRUE(ReadPreferences(nullptr));
    EXPECT_TRUE(bDisclaimerAccepted);
    EXPECT_TRUE(bUpdateResidualsBitmap);
    EXPECT_FALSE(bUpdateResidualsPlot);
    EXPECT_EQ(ReadText("tolvexparams.ini"),
              "1\n0.0010\n1\n0\n0\n0\n0\n1\n1\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
    EXPECT_EQ(TScript::Records("box").size(), 2u);
}

TEST_F(PreferencesTest, FullFileIsReadWithoutQuestionsAndRewrittenOnlyForAnAlgorithmChange) {
    struct {
        const char* pszAlgorithm; // entry 12
        bool bRewritten;
    } const kCases[] = {{"1", false}, {"2", true}, {"7", false}};
    for (const auto& c : kCases) {
        ResetPreferenceValues();
        // Entries as CVector writes them, with entry 9 = 0 (ignored) and entry 11 = 4 threads.
        const std::string text = std::string("1.000000\n0.002000\n0\n1\n0\n0\n1\n0\n1\n0\n0\n4\n") +
                                 c.pszAlgorithm + "\n1\n3\n2.5\n1\n50\n50\n1\n";
        WriteText("tolvexparams.ini", text);
        EXPECT_TRUE(ReadPreferences(nullptr));
        EXPECT_EQ(ReadText("tolvexparams.ini") != text, c.bRewritten) << "algorithm " << c.pszAlgorithm;
        EXPECT_TRUE(bDisclaimerAccepted);
        EXPECT_FLOAT_EQ(fRadialResolution, 0.002f);
        EXPECT_TRUE(bUpdateResidualsPlot);
        EXPECT_TRUE(bSoundOn);
        EXPECT_FALSE(bScanColourByTime);
        EXPECT_TRUE(bMaxEntRegularization); // 0 is no regularization choice
        EXPECT_TRUE(bMultiThreading);
        EXPECT_EQ(nNormalEquationThreads, 4);
        EXPECT_EQ(bAlgorithmAnnealing, std::string(c.pszAlgorithm) == "2");
        EXPECT_EQ(bAlgorithmSimplex, std::string(c.pszAlgorithm) != "2");
        EXPECT_EQ(nLammThreads, 3);
        EXPECT_FLOAT_EQ(fPreference15, 2.5f);
        EXPECT_TRUE(bLoadDlsAsG2);
        EXPECT_TRUE(bCheckTimeStamps);
        EXPECT_DOUBLE_EQ(dTimeStampTolerance, 1.0005);
        EXPECT_TRUE(bErrorPropagationToSw);
    }
}

TEST_F(PreferencesTest, ThresholdAndThreadEntriesFollowTheirRules) {
    // The default threshold 1.001 is written as 99 and read back as 1.00099; multithreading 0 means off
    // with one thread.
    WriteText("tolvexparams.ini", "1\n0.001\n0\n0\n0\n0\n0\n1\n1\n1\n0\n0\n1\n1\n0\n0\n0\n99\n99\n0\n");
    EXPECT_TRUE(ReadPreferences(nullptr));
    EXPECT_DOUBLE_EQ(dTimeStampTolerance, 1.00099);
    EXPECT_FALSE(bMultiThreading);
    EXPECT_EQ(nNormalEquationThreads, 1);
    EXPECT_EQ(nLammThreads, 1);           // 0 is not a thread count
    EXPECT_FLOAT_EQ(fPreference15, 1.0f); // nor an interval
}

TEST_F(PreferencesTest, UnwritableFileGivesTheWriteFailureBox) {
    std::filesystem::create_directories(PathOf("tolvexparams.ini")); // a folder in the file's place
    TScript::AnswerBox("ERROR", "could not write to disk", kIdOk);
    EXPECT_FALSE(WritePreferences(nullptr));
    const auto boxes = TScript::Records("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].sText, "could not write to disk into directory " + PathOf("tolvexparams.ini") +
                                  " \nPlease generate directory or make write-accessible");
    EXPECT_EQ(boxes[0].sDetail, "error ok");
}

TEST_F(PreferencesTest, LastDirectoryIsTheFolderOfTheStoredLine) {
    SetupProgramPaths(); // creates "tolvex.ini" holding the program folder
    std::string folder = "unchanged";
    LoadLastDirectory(nullptr, folder);
    EXPECT_EQ(folder, sFolder);

    const std::string deep = sFolder + std::string(300, 'd') + "/run7/"; // longer than any fixed buffer
    WriteText("tolvex.ini", deep + "list");
    LoadLastDirectory(nullptr, folder);
    EXPECT_EQ(folder, deep);

    std::filesystem::remove(PathOf("tolvex.ini"));
    LoadLastDirectory(nullptr, folder);
    EXPECT_EQ(folder, deep); // nothing happens without the file
}

TEST_F(PreferencesTest, ThreadCountsFromTheFileAreKeptWithinOneToSixtyFour) {
    struct {
        const char* pszNormal; // entry 11
        const char* pszLamm;   // entry 14
        bool bMulti;
        int nNormal, nLamm;
    } const kCases[] = {
        {"4", "3", true, 4, 3},
        {"500", "1e6", true, 64, 64},
        {"0.5", "0.5", true, 1, 1},
        {"-3", "-3", false, 1, 1},
    };
    for (const auto& c : kCases) {
        ResetPreferenceValues();
        WriteText("tolvexparams.ini", std::string("1\n0.001\n0\n0\n0\n0\n0\n1\n1\n1\n0\n") + c.pszNormal +
                                          "\n1\n1\n" + c.pszLamm + "\n1.0\n0\n99\n99\n0\n");
        EXPECT_TRUE(ReadPreferences(nullptr));
        EXPECT_EQ(bMultiThreading, c.bMulti) << c.pszNormal;
        EXPECT_EQ(nNormalEquationThreads, c.nNormal) << c.pszNormal;
        EXPECT_EQ(nLammThreads, c.nLamm) << c.pszLamm;
    }
}

TEST_F(PreferencesTest, TimestampCheckThatIsOnSurvivesARestartWhateverTheThreshold) {
    struct {
        double dThreshold;
        bool bCheck;
        const char* pszEntries; // lines 17 and 18
    } const kCases[] = {
        {1.001, true, "99\n99\n"}, // (f - 1) x 100000 falls just below 100
        {1.001, false, "-100\n99\n"},
        {1.0, true, "1\n0\n"}, // would be 0, which reads back as off
        {1.0, false, "0\n0\n"},
    };
    for (const auto& c : kCases) {
        ResetPreferenceValues();
        nLammThreads = 2;
        dTimeStampTolerance = c.dThreshold;
        bCheckTimeStamps = c.bCheck;
        ASSERT_TRUE(WritePreferences(nullptr));
        const std::string text = ReadText("tolvexparams.ini");
        EXPECT_EQ(text.substr(text.size() - 2 - std::string(c.pszEntries).size()),
                  std::string(c.pszEntries) + "0\n")
            << c.dThreshold << " " << c.bCheck;
        ResetPreferenceValues();
        bCheckTimeStamps = !c.bCheck;
        EXPECT_TRUE(ReadPreferences(nullptr));
        EXPECT_EQ(bCheckTimeStamps, c.bCheck) << c.dThreshold;
    }
}

namespace {

// The preference values in one line, to compare whole states.
std::string PreferenceState()
{
    char sz[400];
    std::snprintf(sz, sizeof sz, "%d %g %d%d%d%d%d%d%d %d%d%d %d %d %d %d%d%d %d %d %g %d %d %g %d",
                  bDisclaimerAccepted, double(fRadialResolution), bUpdateResidualsBitmap,
                  bUpdateResidualsPlot, bPreference4, bPreference5, bSoundOn, bScanColourByTime,
                  bWizardMessages,
                  bMaxEntRegularization, bTikhonovRegularization, bShowBothRegularizations,
                  bUseIntegrationRangeFile, bMultiThreading, nNormalEquationThreads, bAlgorithmSimplex,
                  bAlgorithmAnnealing, bAlgorithmMarquardt, bSuppressBaselineCorrelation, nLammThreads,
                  double(fPreference15), bLoadDlsAsG2, bCheckTimeStamps, dTimeStampTolerance,
                  bErrorPropagationToSw);
    return sz;
}

// The twenty lines of the initial values (threshold 1.001 written as 100).
const char* const kInitialLines[kPreferenceCount] = {"0", "0.0010", "0", "0", "0", "0", "0", "1", "1", "1",
                                                     "0", "2", "1", "1", "2", "1.0", "0", "100", "100", "0"};

} // namespace

// The switch an entry holds; null for the entries that are not a plain switch.
bool* SwitchOfEntry(int i)
{
    switch (i) {
    case 2: return &bUpdateResidualsBitmap;
    case 3: return &bUpdateResidualsPlot;
    case 4: return &bPreference4;
    case 5: return &bPreference5;
    case 6: return &bSoundOn;
    case 7: return &bScanColourByTime;
    case 8: return &bWizardMessages;
    case 10: return &bUseIntegrationRangeFile;
    case 13: return &bSuppressBaselineCorrelation;
    case 16: return &bLoadDlsAsG2;
    case 17: return &bCheckTimeStamps;
    case 19: return &bErrorPropagationToSw;
    default: return nullptr;
    }
}

// Every entry with a value that is not a decimal number or lies outside its range: the entry keeps its
// initial value (switches take any finite number by its sign, thread counts are kept within 1..64), the
// other entries are read in their places, nothing is asked and the file is not rewritten (unless the bad
// line is the last).
TEST_F(PreferencesTest, BadValuesLeaveTheirEntryAtItsInitialValue)
{
    for (int i = 0; i < kPreferenceCount; ++i) {
        for (const char* pszBad : {"nan", "inf", "1e30", "-1e9", "0x10", "1e39", "-nan", "0X10"}) {
            const std::string bad = pszBad;
            SCOPED_TRACE("entry " + std::to_string(i) + " = " + bad);
            // The state expected: the initial values, and what a finite value does to a switch or a count.
            ResetPreferenceValues();
            nLammThreads = 2;
            if (bool* pSwitch = SwitchOfEntry(i); pSwitch && bad == "1e30") *pSwitch = true;
            if (bool* pSwitch = SwitchOfEntry(i); pSwitch && bad == "-1e9") *pSwitch = false;
            if (i == 11 && bad == "1e30") nNormalEquationThreads = 64;
            if (i == 11 && bad == "-1e9") bMultiThreading = false, nNormalEquationThreads = 1;
            if (i == 14 && bad == "1e30") nLammThreads = 64;
            if (i == 14 && bad == "-1e9") nLammThreads = 1;
            const std::string expected = PreferenceState();

            ResetPreferenceValues();
            nLammThreads = 2;
            std::string text;
            for (int k = 0; k < kPreferenceCount; ++k)
                text += (k == i ? bad : std::string(kInitialLines[k])) + "\n";
            WriteText("tolvexparams.ini", text);
            EXPECT_TRUE(ReadPreferences(nullptr));
            EXPECT_EQ(PreferenceState(), expected);
            // A last line without a number counts as missing: the file is rewritten in full.
            const std::string after = ReadText("tolvexparams.ini");
            if (i == kPreferenceCount - 1 && ReadSettingLines(bad).empty()) {
                EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), kPreferenceCount);
                EXPECT_EQ(after.substr(after.size() - 3), "\n0\n");
            } else {
                EXPECT_EQ(after, text);
            }
            EXPECT_TRUE(TScript::Records("box").empty());
        }
    }
}

// Quantities keep their initial values outside their ranges and take any value inside.
TEST_F(PreferencesTest, QuantitiesOutsideTheirRangesTakeTheirInitialValues)
{
    struct {
        int nEntry;
        const char* pszValue;
        float fRadial;
        float fInterval;
        double dThreshold;
    } const kCases[] = {
        {1, "0.002", 0.002f, 1.0f, 1.001}, {1, "0", 0.001f, 1.0f, 1.001},
        {1, "1.5", 0.001f, 1.0f, 1.001},   {15, "30", 0.001f, 30.0f, 1.001},
        {15, "7200", 0.001f, 1.0f, 1.001}, {18, "0", 0.001f, 1.0f, 1.0},
        {18, "2000", 0.001f, 1.0f, 1.02},  {18, "-5", 0.001f, 1.0f, 1.001},
        {18, "1e8", 0.001f, 1.0f, 1.001},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.nEntry) + " = " + c.pszValue);
        ResetPreferenceValues();
        std::string text;
        for (int k = 0; k < kPreferenceCount; ++k)
            text += (k == c.nEntry ? std::string(c.pszValue) : std::string(kInitialLines[k])) + "\n";
        WriteText("tolvexparams.ini", text);
        EXPECT_TRUE(ReadPreferences(nullptr));
        EXPECT_FLOAT_EQ(fRadialResolution, c.fRadial);
        EXPECT_FLOAT_EQ(fPreference15, c.fInterval);
        EXPECT_NEAR(dTimeStampTolerance, c.dThreshold, 1e-12);
    }
}

// A damaged line is never copied by a single-entry save: the whole file is written from memory instead.
TEST_F(PreferencesTest, SetPreferenceEntryLeavesADamagedFileToWritePreferences)
{
    nLammThreads = 2;
    std::string text;
    for (int k = 0; k < kPreferenceCount; ++k)
        text += (k == 5 ? std::string("nan") : kInitialLines[k]) + "\n";
    WriteText("tolvexparams.ini", text);
    EXPECT_FALSE(SetPreferenceEntry(nullptr, 8, 0));
    EXPECT_EQ(ReadText("tolvexparams.ini"), text);

    TScript::AnswerBox("SET PREFERENCE", "save as default setting?", kIdYes);
    bWizardMessages = false;
    EXPECT_TRUE(OfferSavePreference(nullptr, 8, 0));
    EXPECT_EQ(ReadText("tolvexparams.ini"),
              "0\n0.0010\n0\n0\n0\n0\n0\n1\n0\n1\n0\n2\n1\n1\n2\n1.0\n0\n99\n99\n0\n");
}
