// The sets of the time-dependent apparent s and M and its result files.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/scan_set.h"
#include "fitting/time_dependent_fit.h"

namespace {

// Scan k at 1000 k seconds.
double Elapsed(int position) {
    return 1000.0 * position;
}

// Writes each set as first-last:element@time followed by a space, so a whole result compares as
// one string. A nonzero profile scan goes in as p and its number, and the time is cut to whole
// seconds: 1-5:4p1@3000.
std::string Describe(const std::vector<TTimeDependentSet>& sets) {
    std::string text;
    for (const TTimeDependentSet& s : sets)
        text += std::to_string(s.nFirst) + "-" + std::to_string(s.nLast) + ":" + std::to_string(s.nElement) +
                (s.nProfileScan ? "p" + std::to_string(s.nProfileScan) : "") + "@" +
                std::to_string(int(s.dTime)) + " ";
    return text;
}

} // namespace

// A growing set starts at scan 1 and carries the time of its last scan, so scans 1 to 3 give 3000.
// A moving set carries the middle of its span: scans 2 to 6 give (2000 + 6000) / 2 = 4000. With 4
// per set the span grows until last minus first is 4, at 1-5, then slides; profile scans are
// numbered from that first full set.
TEST(TimeDependentSetsTest, GrowingAndMovingSets) {
    const struct {
        bool bMoving;
        int nScans, nPerSet;
        const char* sets;
    } cases[] = {
        {false, 4, 4, "1-2:1@2000 1-3:2@3000 1-4:3@4000 "},
        {false, 1, 4, ""},
        {true, 6, 4, "1-2:1@1500 1-3:2@2000 1-4:3@2500 1-5:4p1@3000 2-6:5p2@4000 "},
        {true, 3, 4, "1-2:1@1500 1-3:2@2000 "}, // fewer scans than a set: only growing ones
        {true, 4, 1, "1-2:1p1@1500 2-3:2p2@2500 3-4:3p3@3500 "},
        {true, 4, 0, "1-2:1p1@1500 2-3:2p2@2500 3-4:3p3@3500 "}, // at least one scan per set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bMoving) + " " + std::to_string(c.nScans) + " " +
                     std::to_string(c.nPerSet));
        EXPECT_EQ(Describe(TimeDependentSets(c.bMoving, c.nScans, c.nPerSet, Elapsed)), c.sets);
    }
    // Every variant gives one point per scan but the first, in order, each set inside the scans.
    for (const bool bMoving : {false, true})
        for (int nScans = 2; nScans <= 9; ++nScans)
            for (int nPerSet = -1; nPerSet <= 10; ++nPerSet) {
                // The range of set sizes takes in negative, zero and more than there are scans.
                const auto sets = TimeDependentSets(bMoving, nScans, nPerSet, Elapsed);
                ASSERT_EQ(int(sets.size()), nScans - 1) << bMoving << " " << nScans << " " << nPerSet;
                for (std::size_t i = 0; i < sets.size(); ++i) {
                    EXPECT_EQ(sets[i].nElement, int(i) + 1);
                    EXPECT_GE(sets[i].nFirst, 1);
                    EXPECT_LE(sets[i].nLast, nScans);
                    EXPECT_LT(sets[i].nFirst, sets[i].nLast);
                }
            }
}

TEST(TimeDependentFilesTest, TwoCurvesInTheDataFolderByVariant) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvex_time_dependent_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string savedTmpPars = szTmpParsPath;
    // The result files land in the folder of this path, so only its directory part matters here.
    szTmpParsPath = (folder / "~tmppars.RA1").string();
    // Entry 0 is a placeholder: the writer starts at element 1, and a count of 2 covers entries 1
    // and 2.
    const float times[] = {0, 1000, 2500};
    const float m[] = {0, 65000, 66500};
    const float s[] = {0, 4.25f, 4.5f};
    // A file that can't be opened reads as empty text and fails the comparison.
    const auto read = [&](const char* name) {
        std::ifstream in(folder / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    WriteTimeDependentFiles(true, times, m, s, 2);
    EXPECT_EQ(read("MW(t).dat"), "1.000000e+03 6.500000e+04\n2.500000e+03 6.650000e+04\n");
    EXPECT_EQ(read("S(t).dat"), "1.000000e+03 4.250000e+00\n2.500000e+03 4.500000e+00\n");
    WriteTimeDependentFiles(false, times, m, s, 1);
    EXPECT_EQ(read("MWdcdt.dat"), "1.000000e+03 6.500000e+04\n");
    EXPECT_EQ(read("Sdcdt.dat"), "1.000000e+03 4.250000e+00\n");
    // The path is global to the program. The checks above are EXPECTs, which carry on after a
    // failure, so this restore is still reached.
    szTmpParsPath = savedTmpPars;
    std::filesystem::remove_all(folder);
}
