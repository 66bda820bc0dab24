// Integration by the range file: the report in the data folder, the viewer started on it, the clipboard
// table, and the refusal when the report cannot be written.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "distributions/commands/distribution_integration_commands.h"
#include "data/scan_set.h"
#include "distributions/distribution_integration.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "numerics/services/paths.h"
#include "numerics/services/preference_values.h"
#include "platform/script_gtest.h"

namespace {

// Drives IntegrateByRangeFile over a small synthetic distribution and checks the file, clipboard
// and viewer start it leaves behind. SetUp points the global distribution at the fixture's own
// arrays and redirects the program and data folders to a temporary directory. The first test
// follows a complete run, the second the two ways it returns false. TearDown undoes the globals,
// which would otherwise outlive the arrays they point to.
class IntegrateByRangeFileTest : public TScriptedTest {
  protected:
    // Points are numbered from 1, so 20 points need 21 elements and element 0 stays unused.
    float grid[21] = {}, c[21] = {};
    std::filesystem::path folder;
    std::string oldProgramFolder, oldDataDirectory;
    void SetUp() override {
        TScriptedTest::SetUp();
        for (int i = 1; i <= 20; ++i)
            grid[i] = 0.5f * i;
        // Two triangular peaks, centred at 3 S and 7 S, with zeros between them. With a step of
        // 0.5 the trapezoid areas are (0.5 + 1 + 0.5) * 0.5 = 1 and 0.5.
        c[5] = 0.5f, c[6] = 1, c[7] = 0.5f;
        c[13] = 0.25f, c[14] = 0.5f, c[15] = 0.25f;
        nDistributionPoints = 20;
        pDistribution[0] = grid;
        pDistribution[1] = c;
        bModelCofS = 1;
        // The process id keeps test processes running at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("tolvex_range_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "data");
        oldProgramFolder = szProgramFolder;
        oldDataDirectory = szDataDirectory;
        szProgramFolder = folder.string() + "/";
        szDataDirectory = (folder / "data").string() + "/";
        std::ofstream(folder / "ranges.dat") << "2 4\n6 8\n4 6\n";
        // This file holds only the path of the range list, and the report is expected to name that
        // path.
        std::ofstream(folder / "integratrangefile.txt") << (folder / "ranges.dat").string();
        bUseIntegrationRangeFile = true;
    }
    void TearDown() override {
        pDistribution[0] = pDistribution[1] = nullptr;
        nDistributionPoints = 0;
        bModelCofS = 0;
        bUseIntegrationRangeFile = false;
        FreeIntegrationRanges();
        szProgramFolder = oldProgramFolder;
        szDataDirectory = oldDataDirectory;
        std::filesystem::remove_all(folder);
        TScriptedTest::TearDown();
    }
};

} // namespace

TEST_F(IntegrateByRangeFileTest, ReportViewerAndClipboard) {
    ASSERT_TRUE(IntegrateByRangeFile(nullptr));
    std::ifstream in(folder / "data" / "integrals.dat");
    std::stringstream text;
    text << in.rdbuf();
    // rfind with position 0 matches only at the start, so this tests a prefix.
    EXPECT_EQ(text.str().rfind("automatic integration limits are switched on, using file " +
                                   (folder / "ranges.dat").string() + ":\n1: from 2.00S to 4.00S\n",
                               0),
              0u);
    EXPECT_EQ(text.str().back(), ' ');
    // The rows keep the order of the range file. The range 4 to 6 lies between the peaks and gives
    // zeros, its mean included.
    EXPECT_EQ(TScript::ClipboardText(), "2\t4\t1\t100\t3\n6\t8\t0.5\t50\t7\n4\t6\t0\t0\t0\n");
    const auto starts = TScript::Records("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].sText, "xdg-open\n" + (folder / "data" / "integrals.dat").string());
}

TEST_F(IntegrateByRangeFileTest, OptionOffOrReportNotCreatable) {
    bUseIntegrationRangeFile = false;
    EXPECT_FALSE(IntegrateByRangeFile(nullptr));
    bUseIntegrationRangeFile = true;
    // This folder is never created, so opening the report in it fails.
    szDataDirectory = (folder / "no such folder").string() + "/";
    TScript::AnswerBox("ERROR", "could not open file", kIdOk);
    EXPECT_FALSE(IntegrateByRangeFile(nullptr));
    EXPECT_EQ(TScript::ClipboardText(), "");
    EXPECT_TRUE(TScript::Records("start").empty());
}
