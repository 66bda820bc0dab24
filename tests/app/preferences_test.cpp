// The preferences file: what a first acceptance writes, how short and odd files are read.
#include "app/preferences.h"

#include "app_fixture.h"
#include "lamm/lamm_threads.h"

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
