// Command 922, "Restore Time and w^2t Entries": the reference question and its answers, the rebuilt times
// and w^2t of copies of the real scans stamped from the instrument's log, and the refusal for variable
// rotor speed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/commands/scan_set_loader.h"
#include "data/file_list.h"
#include "data/scan_set.h"
#include "data/scan_set_loading.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "platform/services.h"
#include "resources/command_ids.h"
#include "tests/app/app_fixture.h"
#include "tests/data/instrument_log.h"
#include "tests/support/store_access.h"

namespace fs = std::filesystem;

namespace {

class RestoreTimeCommandTest : public TProgramFolderTest {
  protected:
    void SetUp() override {
        TProgramFolderTest::SetUp();
        InstallUserInterfaceServices(); // ShowError as the application's "Error" box
        bDisclaimerAccepted = true;     // no disclaimer at construction
        SetupProgramPaths();
        pWindow = std::make_unique<TXLAWindow>(nullptr, "Sedimentation Analysis");
        TScript::ClearTranscript();
    }
    void TearDown() override {
        FreeScanSet();
        bSpeedProfileActive = 0;
        pWindow.reset();
        TProgramFolderTest::TearDown();
    }

    // Copies of the real scans 1..n, each written at the "saved" time of the instrument's log.
    void LoadStampedCopies(int n) {
        const std::string source = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";
        const std::map<int, long long> saved = SavedTimesFromLog(source + "cell4abs.log");
        FreeScanSet();
        AllocateScanSet(n);
        for (int k = 1; k <= n; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.RA4", k);
            fs::copy_file(source + name, PathOf(name), fs::copy_options::overwrite_existing);
            TFileTimes times;
            times.nAccessNs = times.nModifyNs = saved.at(k) * 1000000000LL;
            ASSERT_TRUE(RestoreFileTimes(PathOf(name), times));
            ASSERT_TRUE(ReadScanIntoSet(k, PathOf(name), name, 0.f, false));
        }
        szDataDirectory = sFolder;
        SortScanOrderByTime();
    }

    std::unique_ptr<TXLAWindow> pWindow;
};

TEST_F(RestoreTimeCommandTest, ScanOneAsReferenceRebuildsTimesAndW2tFromTheStamps) {
    LoadStampedCopies(6);
    EXPECT_EQ(+pScanHeaders[6].dRecordedTime, 63156.0);
    TScript::AnswerBox("FIX TIME AND W2T",
                       "using #1 (" + PathOf("00001.RA4") + ") as reference for t (55354.000000)", kIdYes);
    TScript::AnswerBox("", "save new data?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_EQ(+pScanHeaders[1].dTime, 55354.0);
    EXPECT_EQ(+pScanHeaders[6].dTime, 63143.0);
    EXPECT_EQ(+pScanHeaders[6].dTimeAsRead, 63143.0);
    EXPECT_NEAR(pScanHeaders[6].dOmega2t, 2.4915e10, 0.00005e10);
    // The files themselves are not touched.
    std::ifstream file(PathOf("00006.RA4"));
    std::string line;
    std::getline(file, line);
    std::getline(file, line);
    EXPECT_NE(line.find("63156"), std::string::npos) << line;
}

TEST_F(RestoreTimeCommandTest, AnotherReferenceIsPickedByNumberAndZeroEndsTheCommand) {
    LoadStampedCopies(3);
    const double before = pScanHeaders[1].dTime;
    const double reference = pScanHeaders[3].dTime;
    // No, pick 7 (at most the scan count: 3), then Yes.
    TScript::AnswerBox("FIX TIME AND W2T", "using #1 (", kIdNo);
    TScript::AnswerInput("7");
    TScript::AnswerBox("FIX TIME AND W2T", "using #3 (", kIdYes);
    TScript::AnswerBox("", "save new data?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_EQ(+pScanHeaders[3].dTime, reference); // the reference keeps its own
    // 00003 saved 11:08:58, 00001 saved 10:55:59: 779 s before the reference.
    EXPECT_EQ(+pScanHeaders[1].dTime, reference - 779.0);
    EXPECT_NE(+pScanHeaders[1].dTime, before);

    // No, then 0: nothing changes.
    LoadStampedCopies(3);
    TScript::AnswerBox("FIX TIME AND W2T", "using #1 (", kIdNo);
    TScript::AnswerInput("0");
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_EQ(+pScanHeaders[1].dTime, before);
    const auto inputs = TScript::Records("input");
    ASSERT_FALSE(inputs.empty());
    EXPECT_EQ(inputs.back().sText, "pick file #");
}

// A scan file gone since the load stops the command with one box naming it, before any scan's times change.
TEST_F(RestoreTimeCommandTest, AMissingFileChangesNoScan) {
    LoadStampedCopies(4);
    std::vector<ScanHeader> before(pScanHeaders + 1, pScanHeaders + 5);
    fs::remove(PathOf("00004.RA4"));
    TScript::AnswerBox("FIX TIME AND W2T", "using #1 (", kIdYes);
    TScript::AnswerBox("Error", "could not open " + PathOf("00004.RA4"), kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_EQ(TScript::Records("box").size(), 2u) << TScript::TranscriptText(); // the question and the refusal
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    ASSERT_EQ(nScans, 4);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(+pScanHeaders[i].dTime, +before[size_t(i - 1)].dTime);
        EXPECT_EQ(+pScanHeaders[i].dRecordedTime, +before[size_t(i - 1)].dRecordedTime);
        EXPECT_EQ(+pScanHeaders[i].dTimeAsRead, +before[size_t(i - 1)].dTimeAsRead);
        EXPECT_EQ(+pScanHeaders[i].dOmega2t, +before[size_t(i - 1)].dOmega2t);
    }
}

// A file stamped where no clock of a measurement stands (after 2199, beyond what 64-bit nanoseconds hold, or
// before 1970) stops the command with one box naming the file and its stamp; no scan's times change.
TEST_F(RestoreTimeCommandTest, AStampOutsideAPlausibleDateChangesNoScan) {
    const struct {
        long long seconds;
        const char* date;
    } cases[] = {{10426838400LL, "2300"}, {-2147483648LL, "1901"}, {-18489600LL, "1969"}, {7271164800LL, "2200"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        LoadStampedCopies(3);
        std::vector<ScanHeader> before(pScanHeaders + 1, pScanHeaders + 4);
        struct timespec t[2] = {{time_t(c.seconds), 0}, {time_t(c.seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, PathOf("00002.RA4").c_str(), t, 0), 0);
        TScript::ClearTranscript();
        TScript::AnswerBox("FIX TIME AND W2T", "using #1 (", kIdYes);
        TScript::AnswerBox("Error", "the time stamp of " + PathOf("00002.RA4"), kIdOk);
        ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
        const std::vector<TScriptRecord> boxes = TScript::Records("box");
        ASSERT_EQ(boxes.size(), 2u) << TScript::TranscriptText(); // the question and the refusal
        EXPECT_NE(boxes[1].sText.find(" " + std::string(c.date) + ", " + std::to_string(c.seconds) +
                                      " s from 1970) lies outside the years 1970 to 2199: no scan time is taken "
                                      "from it"),
                  std::string::npos)
            << boxes[1].sText;
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
        for (int i = 1; i <= 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(+pScanHeaders[i].dTime, +before[size_t(i - 1)].dTime);
            EXPECT_EQ(+pScanHeaders[i].dOmega2t, +before[size_t(i - 1)].dOmega2t);
        }
    }
}

TEST_F(RestoreTimeCommandTest, VariableRotorSpeedDataAreRefused) {
    LoadStampedCopies(2);
    bSpeedProfileActive = 1;
    TScript::AnswerBox("Error", "sorry - this function is not for variable rotor speeed data", kIdOk);
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_EQ(TScript::Records("box").size(), 1u);
}

} // namespace

namespace {

// A file stamp that would put a scan before the start of the run (a negative time and w^2t) keeps that scan's
// entries and names it with the value in one box; the other scans are restored.
TEST_F(RestoreTimeCommandTest, AStampBeforeTheRunKeepsItsScanAndIsNamed) {
    LoadStampedCopies(3);
    const ScanHeader kept = pScanHeaders[2];
    const std::string source = std::string(TOLVEX_TESTDATA_DIR) + "/scans/UltraAnalysis2/";
    const long long saved1 = SavedTimesFromLog(source + "cell4abs.log").at(1);
    TFileTimes times;
    times.nAccessNs = times.nModifyNs = (saved1 - 60000) * 1000000000LL; // 60000 s before scan 1 (t 55354 s)
    ASSERT_TRUE(RestoreFileTimes(PathOf("00002.RA4"), times));
    TScript::AnswerBox("FIX TIME AND W2T", "using #1 (", kIdYes);
    const std::string box = "file time stamps that give no possible scan time:\n" + PathOf("00002.RA4") +
                            ": restored time -4646 s is negative, entries kept";
    TScript::AnswerBox("Error", box, kIdOk);
    TScript::AnswerBox("", "save new data?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_RESTORE_TIME_AND_W2T));
    EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    EXPECT_EQ(+pScanHeaders[2].dTime, +kept.dTime);
    EXPECT_EQ(+pScanHeaders[2].dOmega2t, +kept.dOmega2t);
    EXPECT_GT(+pScanHeaders[3].dTime, 55354.0) << "the other scan is restored";
}

class TimeStampLoadTest : public RestoreTimeCommandTest {
  protected:
    void TearDown() override {
        FreeFileList();
        Writable(fMeniscus) = Writable(fBottom) = 0.f;
        fFitLeftLim = fFitRightLim = 0.f;
        RestoreTimeCommandTest::TearDown();
    }
    // Ten untagged scans at 20000 rpm over 10 h of recorded time, written over 10.02 h.
    std::vector<std::string> WriteFastClockSeries() {
        std::vector<std::string> names;
        for (int k = 0; k < 10; ++k) {
            char name[16], line[128];
            std::snprintf(name, sizeof name, "%05d.RA1", k + 1);
            std::ofstream out(PathOf(name));
            const double t = 1000.0 + 4000.0 * k;
            const double w = 20000.0 * 3.14159265358979323846 / 30.0;
            std::snprintf(line, sizeof line, "fixture\nR 1 20.0 20000 %.0f %.4E 280 1\n", t, w * w * t);
            out << line;
            for (int j = 0; j <= 100; ++j) {
                std::snprintf(line, sizeof line, "%.4f %.5E 0.004\n", 6.0 + 0.01 * j, 0.1 + 0.001 * j);
                out << line;
            }
            out.close();
            TFileTimes times;
            times.nAccessNs = times.nModifyNs =
                (1700000000LL + std::llround(1.002 * 4000.0 * k)) * 1000000000LL;
            EXPECT_TRUE(RestoreFileTimes(PathOf(name), times));
            names.push_back(name);
        }
        return names;
    }
};

} // namespace

TEST_F(TimeStampLoadTest, ALoadCorrectsAFastFileClockAndLoadsTheCorrectedFiles) {
    bCheckTimeStamps = true;
    const std::vector<std::string> names = WriteFastClockSeries();
    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    LoadAllData(pWindow.get(), ScanSelection{sFolder, names});
    ASSERT_EQ(nScans, 10) << TScript::TranscriptText();
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(std::string(ppszScanFileNames[i]), "tcorr_" + names[size_t(i - 1)]);
        EXPECT_EQ(+pScanHeaders[i].bTimeStampTagged, 1);
        EXPECT_NEAR(pScanHeaders[i].dRecordedTime, (1000.0 + 4000.0 * (i - 1)) * 1.002, 0.5);
    }
    EXPECT_EQ(TScript::Records("box").size(), 1u) << TScript::TranscriptText(); // the reload asks nothing
    EXPECT_TRUE(fs::exists(PathOf("list_corr.RA1")));
    EXPECT_TRUE(fs::exists(PathOf("timestampanalysis.RA1")));

    // Command 902 on the corrected set skips the check and goes on to its own questions.
    TScript::ClearTranscript();
    TScript::AnswerBox("SET PREFERENCE", "Always Check Timestamps Automatically?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_CHECK_TIMESTAMPS));
    EXPECT_TRUE(TScript::Records("start").empty());
}

TEST_F(TimeStampLoadTest, CommandCheckTimestampsCorrectsTheLoadedSet) {
    bCheckTimeStamps = false;
    const std::vector<std::string> names = WriteFastClockSeries();
    LoadAllData(pWindow.get(), ScanSelection{sFolder, names});
    ASSERT_EQ(nScans, 10);
    TScript::ClearTranscript();
    TScript::AnswerBox("CHECK TIME STAMP", "save corrected files and reload?", kIdYes);
    TScript::AnswerBox("SET PREFERENCE", "Always Check Timestamps Automatically?", kIdNo);
    ASSERT_TRUE(pWindow->Find(CM_CHECK_TIMESTAMPS));
    ASSERT_EQ(nScans, 10);
    EXPECT_EQ(std::string(ppszScanFileNames[1]), "tcorr_00001.RA1");
    EXPECT_EQ(TScript::Records("start").size(), 1u); // the report in the text viewer
}
