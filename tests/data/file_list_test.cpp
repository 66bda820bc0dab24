// List files and the file list: the two forms of the list file with stride, underscores and comments, the
// limit of 1000 names, the rebuild in time order, the path edits and the "list_corr" writer.
#include "data/file_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/scan_set.h"
#include "numerics/error_box.h"
#include "numerics/nrutil.h"
#include "platform/script_gtest.h"
#include "scratch_folder.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A loaded set of the given file names (scan times as given) in the data folder szDataDirectory.
void BuildLoadedSet(const std::vector<std::string>& names, const std::vector<double>& times) {
    int n = int(names.size());
    nScans = n;
    ppszScanFileNames = new char*[n + 1]();
    pScanHeaders = new ScanHeader[n + 1]();
    pnScanPoints = ivector(1, n);
    pnScanOrder = ivector(1, n);
    for (int i = 1; i <= n; ++i) {
        ppszScanFileNames[i] = new char[names[i - 1].size() + 1];
        std::strcpy(ppszScanFileNames[i], names[i - 1].c_str());
        pScanHeaders[i].dTime = times[i - 1];
        pnScanPoints[i] = 0;
        pnScanOrder[i] = i;
    }
    for (bool swapped = true; swapped;) { // time order
        swapped = false;
        for (int k = 1; k < n; ++k)
            if (pScanHeaders[pnScanOrder[k]].dTime > pScanHeaders[pnScanOrder[k + 1]].dTime) {
                std::swap(pnScanOrder[k], pnScanOrder[k + 1]);
                swapped = true;
            }
    }
}

std::vector<std::string> gErrors;
void RecordError(const char* text, int) {
    gErrors.push_back(text);
}

class FileListTest : public TScriptedTest {
  protected:
    void SetUp() override {
        TScriptedTest::SetUp();
        previous = SetErrorBoxHandler(RecordError);
        gErrors.clear();
    }
    void TearDown() override {
        FreeScanSet();
        FreeFileList();
        szDataDirectory.clear();
        SetErrorBoxHandler(previous);
        TScriptedTest::TearDown();
    }
    ErrorBoxHandler previous = nullptr;
    CScratchFolder scratch;
};

} // namespace

TEST_F(FileListTest, ListTextsGiveTheirFolderNamesAndStride) {
    struct Case {
        const char* text;
        const char* folder;
        std::vector<std::string> kept; // after the stride
    } const kCases[] = {
        {"newformat n=2\n/data/run1\na.RA1\nb.RA1\nc.RA1\nd.RA1\ne.RA1\n", "/data/run1", {"a.RA1", "c.RA1", "e.RA1"}},
        {"NEWFORMAT N=2\n/data/run1\na.RA1\nb.RA1\nc.RA1\nd.RA1\ne.RA1\n", "/data/run1", {"a.RA1", "c.RA1", "e.RA1"}},
        {"newformat n=1\r\n/data\r\na.RA1\r\nb.RA1\r\n", "/data", {"a.RA1", "b.RA1"}},
        // old form: every underscore is a dot, also in the folder line
        {"/data/my_run\n00001_RA1\n00002_RA1\n", "/data/my.run", {"00001.RA1", "00002.RA1"}},
        // a comment line between two names keeps both
        {"newformat n=1\n/data\na.RA1\n% a comment\nb.RA1\n", "/data", {"a.RA1", "b.RA1"}},
        // a comment on the last line without a line break goes to the end of the text
        {"newformat n=1\n/data\na.RA1\nb.RA1 % last", "/data", {"a.RA1", "b.RA1 "}},
        // a comment after a name joins the name with the next line
        {"newformat n=1\n/data\na.RA1% x\nb.RA1\n", "/data", {"a.RA1b.RA1"}},
        // an empty line ends the names
        {"newformat n=1\n/data\na.RA1\n\nb.RA1\n", "/data", {"a.RA1"}},
    };
    for (const Case& c : kCases) {
        ScanSelection selection;
        int stride = 0;
        ParseListText(c.text, selection, stride);
        EXPECT_EQ(selection.sFolder, c.folder) << c.text;
        EXPECT_EQ(NamesByStride(selection.vNames, stride), c.kept) << c.text;
    }
}

TEST_F(FileListTest, ReadListFileMakesTheFileListAndKeepsTheScanCountAtZero) {
    std::ofstream("list.RA1") << "newformat n=2\n/data/run1\na.RA1\nb.RA1\nc.RA1\nd.RA1\ne.RA1\n";
    ASSERT_TRUE(ReadListFile(nullptr, "list.RA1"));
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/run1/a.RA1", "/data/run1/c.RA1", "/data/run1/e.RA1"}));
    EXPECT_EQ(szDataDirectory, "/data/run1/");
    EXPECT_EQ(nScans, 0);

    // one name: that file is the list
    std::ofstream("one.RA1") << "newformat n=1\n/data/run2\nx.RA1\n";
    ASSERT_TRUE(ReadListFile(nullptr, "one.RA1"));
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/run2/x.RA1"}));

    // an unreadable list file changes nothing, silently
    EXPECT_FALSE(ReadListFile(nullptr, "missing.RA1"));
    EXPECT_EQ(nFileListCount, 1);
    EXPECT_TRUE(TScript::Records("box").empty());
}

TEST_F(FileListTest, ListTextsWrittenForASelectionReadBackWithTheirStride) {
    const ScanSelection written{"/data/run 3", {"00001.RA4", "00002.RA4", "00003.RA4", "00004.RA4"}};
    EXPECT_EQ(ListFileText(written, 3), "newformat n=3\n/data/run 3\n00001.RA4\n00002.RA4\n00003.RA4\n00004.RA4\n");
    std::ofstream("list.RA4", std::ios::binary) << ListFileText(written, 3);
    ScanSelection read;
    int stride = 0;
    ASSERT_TRUE(ReadListSelection("list.RA4", read, stride));
    EXPECT_EQ(read.sFolder, written.sFolder);
    EXPECT_EQ(read.vNames, written.vNames);
    EXPECT_EQ(stride, 3);

    // The text ends at a zero byte; an unreadable file leaves selection and stride as they were.
    std::ofstream("zero.RA4", std::ios::binary) << std::string("newformat n=1\n/data\na.RA4\n\0b.RA4\n", 33);
    ASSERT_TRUE(ReadListSelection("zero.RA4", read, stride));
    EXPECT_EQ(read.vNames, std::vector<std::string>{"a.RA4"});
    EXPECT_FALSE(ReadListSelection("missing.RA4", read, stride));
    EXPECT_EQ(read.sFolder, "/data");
    EXPECT_EQ(stride, 1);
}

TEST_F(FileListTest, MoreThanAThousandNamesAreRefused) {
    SetFileList({"/old/a.RA1"});
    {
        std::ofstream list("big.RA1");
        list << "newformat n=2\n/data\n";
        for (int k = 0; k < 2002; ++k)
            list << "s" << k << ".RA1\n";
    }
    TScript::AnswerBox("LOAD ERROR", "too many scans selected", kIdOk);
    EXPECT_FALSE(ReadListFile(nullptr, "big.RA1"));
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/old/a.RA1"}));
    EXPECT_EQ(TScript::Records("box").size(), 1u);

    // 2000 names with the stride 2 are exactly 1000
    {
        std::ofstream list("full.RA1");
        list << "newformat n=2\n/data\n";
        for (int k = 0; k < 2000; ++k)
            list << "s" << k << ".RA1\n";
    }
    EXPECT_TRUE(ReadListFile(nullptr, "full.RA1"));
    EXPECT_EQ(nFileListCount, 1000);
}

TEST_F(FileListTest, BuildFileListFollowsTimeOrderAndLeavesOutOneScan) {
    szDataDirectory = "/data/run3/";
    // load order 1..4 with times so that the time order is 2, 3, 1, 4
    BuildLoadedSet({"s1.RA1", "s2.RA1", "s3.RA1", "s4.RA1"}, {300.0, 100.0, 200.0, 400.0});
    BuildFileList(3);
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/run3/s2.RA1", "/data/run3/s1.RA1", "/data/run3/s4.RA1"}));
    BuildFileList(0);
    EXPECT_EQ(nFileListCount, 4);
}

TEST_F(FileListTest, PathEditsChangeCellFolderAndRunNumber) {
    SetFileList({"/data/run3/00001.RA1", "/data/run3/00002.RA1"});
    SetFileListCell(4);
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/run3/00001.RA4", "/data/run3/00002.RA4"}));
    SetFileListCell(9);
    SetFileListCell(-1);
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/run3/00001.RA4", "/data/run3/00002.RA4"}));
    SetFileListDirectoryNumber(7);
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/data/7/00001.RA4", "/data/7/00002.RA4"}));
    SetFileListFolder("/other");
    EXPECT_EQ(FileListPaths(), (std::vector<std::string>{"/other/00001.RA4", "/other/00002.RA4"}));
    EXPECT_FALSE(FileListFilesExist());
    std::ofstream("x.RA4") << "x";
    SetFileList({"x.RA4"});
    EXPECT_TRUE(FileListFilesExist());
}

TEST_F(FileListTest, ListCorrFileNamesTheFolderAndEveryScan) {
    std::string folder = std::filesystem::current_path().string() + "/";
    szDataDirectory = folder;
    BuildLoadedSet({"s1.RA1", "s2.RA1"}, {100.0, 200.0});
    BuildFileList(0);
    ASSERT_TRUE(WriteListCorrFile());
    EXPECT_EQ(ReadAll("list_corr.RA1"), "newformat n=1\n" + folder.substr(0, folder.size() - 1) + "\ns1.RA1\ns2.RA1\n");

    // a list that differs from the set in size writes nothing
    std::remove("list_corr.RA1");
    BuildFileList(1);
    EXPECT_FALSE(WriteListCorrFile());
    EXPECT_FALSE(std::ifstream("list_corr.RA1").good());

    // a folder that cannot be written to: the error box
    SetFileList({"/nonexistent-folder/s1.RA1", "/nonexistent-folder/s2.RA1"});
    EXPECT_FALSE(WriteListCorrFile());
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], "\n\aAttention: could not open /nonexistent-folder/list_corr.RA1");
}

// The files the program writes beside the data are told from scans by their name alone, whatever the
// extension and its case; scans whose names only begin like them are scans.
TEST(ProgramFileNames, AreToldFromScansByTheirNames) {
    const struct {
        const char* name;
        bool own;
    } cases[] = {
        {"list.RA1", true},
        {"/data/run/LIST_CORR.ra4", true},
        {"timestampanalysis.IP2", true},
        {"~tmppars.RA1", true},
        {"sdist.RA1", true},
        {"Notes.RA1", true},
        {"fitparams.RA1", true},
        {"00001.not", true},
        {"00027.~p", true},
        {"00001.RA1", false},
        {"listing.RA1", false},
        {"notes2.RA1", false},
        {"/data/list/00001.RA1", false},
        {"sdist", true},
        {"~tmppars.RA1.bak", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgramFileName(c.name), c.own) << c.name;
}
