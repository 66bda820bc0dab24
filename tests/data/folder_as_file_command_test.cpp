// A folder given where a file is read: every reader that takes a path refuses it, through the one reader of
// whole files (ReadWholeFile), and says so where it speaks; the loads through the commands name the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/number_list_file.h"
#include "data/dls_file.h"
#include "data/file_list.h"
#include "data/scan_file.h"
#include "data/xp_file.h"
#include "distributions/distribution_integration.h"
#include "fitting/best_params.h"
#include "lamm/coefficient_file.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/matrix_files.h"
#include "numerics/nrutil.h"
#include "numerics/number_text.h"
#include "planning/rotor_speed_profile.h"
#include "resources/command_ids.h"
#include "tests/data/loaded_scans_fixture.h"

namespace fs = std::filesystem;

namespace {

class FolderAsFileTest : public TLoadedScansTest {
  protected:
    std::vector<std::string> shown; // the error boxes' texts
    static FolderAsFileTest* current;
    void SetUp() override {
        TLoadedScansTest::SetUp();
        current = this;
        SetErrorBoxHandler([](const char* text, int) { current->shown.push_back(text); });
    }
};
FolderAsFileTest* FolderAsFileTest::current = nullptr;

} // namespace

// Each reader, given a folder, refuses it; the words it has for the user say that the path is a folder.
TEST_F(FolderAsFileTest, EveryReaderThatTakesAPathRefusesAFolder) {
    const std::string folder = PathOf("a folder.dat");
    fs::create_directories(folder);
    const char* f = folder.c_str();
    const std::string kWhy = kPathIsAFolder;
    const struct {
        const char* reader;
        std::function<std::string()> read; // the reader's words for the refusal, or "taken" when it took the path
    } cases[] = {
        {"ReadWholeFile", [&] { std::string t, why; return ReadWholeFile(f, t, &why) ? "taken" : why; }},
        {"ReadScanFile", [&] {
             ScanHeader h{};
             int n = 0;
             float *r = nullptr, *y = nullptr;
             std::string why;
             return ReadScanFile(f, &h, &n, &r, &y, nullptr, nullptr, 0.f, &why) ? "taken" : why;
         }},
        {"ScanFileProblem", [&] { return ScanFileProblem(f); }},
        {"ReadDlsFile", [&] {
             DlsHeader h{};
             int n = 0;
             float *t = nullptr, *y = nullptr;
             std::string why;
             return ReadDlsFile(f, &h, &n, &t, &y, false, &why) ? "taken" : why;
         }},
        {"ReadListSelection", [&] {
             ScanSelection s;
             int stride = 1;
             std::string why;
             return ReadListSelection(folder, s, stride, &why) ? "taken" : why;
         }},
        {"ReadXpContents", [&] { return ReadXpContents(f).sProblem; }},
        {"ReadBestParams", [&] { return ReadBestParams(folder).bUsable ? "taken" : shown.back(); }},
        {"CVector::ReadFile", [&] {
             CVector v;
             v.ReadFile(f);
             return v.nCount ? "taken" : shown.back();
         }},
        {"CCurve::ReadFile", [&] {
             CCurve c;
             return c.ReadFile(f, 1, 2) ? "taken" : shown.back();
         }},
        {"ReadMatrixFileColumns", [&] {
             int lines = 0;
             float** m = ReadMatrixFileColumns(f, 2, lines);
             if (m) free_matrix(m, 1, 2, 1, lines);
             return m ? "taken" : shown.back();
         }},
        {"ReadCoefficientFileChecked", [&] {
             int count = 0;
             std::string fault;
             double* a = ReadCoefficientFileChecked(kViscosityCoefficients, folder, 0.0, &count, fault);
             delete[] a;
             return a ? "taken" : fault;
         }},
        {"ReadSpeedStepsFile", [&] {
             CRotorSpeedProfile profile;
             profile.ReadSpeedStepsFile(f);
             return profile.nSteps ? "taken" : profile.szMessage;
         }},
        {"ReadNumberListFile", [&] {
             CVector v;
             return ReadNumberListFile(folder, v) ? "taken" : "it is a folder, not a file (refused)";
         }},
        {"ReadIntegrationRangeFile", [&] {
             return ReadIntegrationRangeFile(folder) ? "taken" : "it is a folder, not a file (refused)";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader);
        shown.push_back("");
        const std::string words = c.read();
        EXPECT_NE(words, "taken");
        EXPECT_NE(words.find(kWhy), std::string::npos) << words;
    }
}

// Load New Files with a folder among the scans, or a list that names one: the load is refused with the folder
// named, and the set loaded before stays.
TEST_F(FolderAsFileTest, LoadNewFilesNamesAFolderGivenAsAScan) {
    LoadRealScans(1, 2, "run/");
    ASSERT_EQ(nScans, 2);
    fs::create_directories(PathOf("run/00003.RA4"));
    WriteText("run/list.RA4", "newformat n=1\n" + PathOf("run") + "\n00001.RA4\n00003.RA4\n");
    const std::vector<std::vector<std::string>> selections = {
        {PathOf("run/00001.RA4"), PathOf("run/00003.RA4")},
        {PathOf("run/list.RA4")},
    };
    for (const std::vector<std::string>& chosen : selections) {
        SCOPED_TRACE(chosen.back());
        TScript::ClearTranscript();
        TScript::AnswerOpenFiles(chosen);
        if (chosen.size() > 1) TScript::AnswerInput("1");
        TScript::AnswerBox("LOAD ERROR", PathOf("run/00003.RA4") + "\nit is a folder, not a file", kIdOk);
        pWindow->Find(CM_LOAD_NEW_FILES);
        EXPECT_EQ(nScans, 2) << "the set before stays";
        EXPECT_FALSE(TScript::Records("box").empty());
        EXPECT_TRUE(TScript::Failures().empty()) << TScript::TranscriptText();
    }
}
