// The run and parameter files of the export to the sibling fitting program: their names, the run file's
// whole text, and the parameter file's grid, switches and species slots with and without exported peaks.
#include "data/brimlet_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// getline drops the line breaks, and a final line break adds no empty entry, so the size is the
// number of lines written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The folder contains a dot as well, so only an extension of the last path part may be cut. A name
// without an extension gives the same result.
TEST(BrimletFiles, NamesFollowTheExperimentFile) {
    EXPECT_EQ(BrimletRunFilePath("/data/run.5/cell2.xp"), "/data/run.5/cell2_from_tolvex_c(s).brimlet");
    EXPECT_EQ(BrimletRunFilePath("/data/run.5/cell2"), "/data/run.5/cell2_from_tolvex_c(s).brimlet");
    EXPECT_EQ(BrimletParameterFilePath("/data/run.5/cell2_from_tolvex_c(s).brimlet"),
              "/data/run.5/cell2_from_tolvex_c(s).brimlet_PAR");
}

// Compares the entire text, so a changed order, label or number format fails. The count in "g 18"
// matches the 18 lines from "1 0.000459" to bSAFinalML.
TEST(BrimletFiles, RunFileNamesTheExperimentAndTheParameterFile) {
    TBrimletRun run;
    run.sXpPath = "/data/cell2.xp";
    run.sParameterPath = "/data/cell2_from_tolvex_c(s).brimlet_PAR";
    run.dVbar = 0.73;
    run.dSNormAutoChange = 0.5;
    run.dGridSize = 500;
    run.dAdjustDtMaxIncrease = 0.1;
    std::string expected = "experiments:\n"
                           "1 1 /data/cell2.xp\n"
                           "-1 0 end\n"
                           "0.730000 0.300000 (vbar20, hydration)\n"
                           "g 18 (#global parameters)\n"
                           "1 0.000459\n"
                           "40000.000000 (CompressLimit)\n"
                           "0.500000 (threshold s for switching algorithms)\n"
                           "500.000000 (nGridSize)\n"
                           "0.100000 (adjust dt with max relative increase)\n"
                           "0.100000 (SRMAXSED)\n"
                           "0.100000 (SRMAXREACT)\n"
                           "1 (SRLIMITRANGE)\n"
                           "0 (SRTESTING)\n"
                           "2 (SRCORRLEVEL)\n"
                           "0 (SRTESTING)\n"
                           "0 (bSRFixedDt)\n"
                           "0 (bShutOffBackDiffusion)\n"
                           "1 (bRampOmega)\n"
                           "500 (nSAItMax)\n"
                           "2 (SAmaxTemp)\n"
                           "10 (nSANumberOfTemps)\n"
                           "1 (bSAFinalML)\n"
                           "model:\n"
                           "1000 (hybrid discrete - c(s) model) \n"
                           "parameter file:\n"
                           "/data/cell2_from_tolvex_c(s).brimlet_PAR\n"
                           "links:\n"
                           "20 (iMaxExp)\n"
                           "7 (#links)\n";
    // One line for each of the 20 announced by iMaxExp, with seven columns as #links says: the
    // line's own number five times, then two zeros.
    for (int i = 1; i <= 20; ++i)
        expected += std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(i) +
                    " " + std::to_string(i) + " 0 0\n";
    EXPECT_EQ(BrimletRunText(run), expected);
}

// Only some fields are set; the others keep their defaults, which is how slot 2 comes to read 0 at
// first.
TEST(BrimletFiles, ParameterFileHoldsTheGridAndTheSpeciesSlots) {
    TBrimletParameters p;
    p.nResolution = 100;
    p.dSMin = 0.5;
    p.dSMax = 15.0;
    // The written switch is the reverse of this flag: a logarithmic grid gives 0 for MCDlinlog1.
    p.bLogGrid = true;
    p.dFrictionalRatio = 1.25;
    p.bFitFrictionalRatio = true;
    p.dConfidence = 0.68;
    // The slots count from 1. The fields are M, s, and then the texts for exist, fit M and fit s;
    // the three texts 1, 0, 1 reappear as entries 28, 48 and 58 below.
    p.slots[1] = {66000.0, 4.4, "1", "0", "1"};
    const std::vector<std::string> lines = Lines(BrimletParameterText(p));
    ASSERT_EQ(lines.size(), 82u) << "the model, the count and the 80 parameters it announces";
    // Numbers count from 1, as in the file, and are reduced by one for the vector. M fills 18 to
    // 27 and exist starts at 28, so the last M slot and the first exist slot also check the block
    // length of ten.
    const std::vector<std::pair<int, std::string>> places = {
        {1, "1000 (hybrid discrete - c(s) model) "},
        {2, "80 (# of parameter follow)"},
        {3, "100 (resolution c(s) #1)"},
        {4, "0.500000 (MCDsmin1)"},
        {5, "15.000000 (MCDsmax1)"},
        {6, "0 (MCDlinlog1)"},
        {7, "1.250000 (ff0 c(s) #1)"},
        {8, "1 (MCDfitff01)"},
        {16, "0.680000 (MCDWPval)"},
        {18, "66000.000000 (MCDglobM #1)"},
        {27, "0.000000 (MCDglobM #10)"},
        {28, "1 (exist #1)"},
        {29, "0 (exist #2)"},
        {38, "4.400000 (MCDglobS #1)"},
        {48, "0 (MCDfitM #1)"},
        {58, "1 (MCDfitS #1)"},
        {82, "1 (bMarquardLevenbergMin)"},
    };
    for (const auto& [number, line] : places)
        EXPECT_EQ(lines[size_t(number - 1)], line) << "line " << number;

    // Peaks as species: no c(s) resolution and no f/f0 fit; the slots are written as given.
    p.bPeaks = true;
    p.slots[2] = {0.0, 0.0, "0.000000", "0.000000", "0.000000"};
    // The resolution of 100 and the f/f0 switch are still set in p, so both zeros come from bPeaks
    // alone.
    const std::vector<std::string> peaks = Lines(BrimletParameterText(p));
    EXPECT_EQ(peaks[2], "0 (resolution c(s) #1)");
    EXPECT_EQ(peaks[7], "0 (MCDfitff01)");
    // The switch texts are copied without conversion, hence 0.000000 here where the default slot
    // gave 0.
    EXPECT_EQ(peaks[28], "0.000000 (exist #2)");
}

} // namespace
