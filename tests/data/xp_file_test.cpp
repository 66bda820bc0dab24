// Experiment files without a window: the whole text of the equilibrium-sort layout for a small record, the
// places of the export layout's lines, the values read back from a written file, and the reader's refusals.
#include "data/xp_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

// Splits at line feeds and drops them. A final line feed adds no empty last element, so the size
// equals the number of written lines; an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stream is a temporary that closes at the end of the statement, so the text is complete
// before a reader opens the file. Binary mode keeps a line feed a single byte on Windows too. An
// existing file is replaced, but its folder must already exist, since a stream creates none.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Two interference scans of one key as the equilibrium sort writes them.
TXpFile EquilibriumPair() {
    // Fields not set here keep their defaults and still appear in the expected text, such as
    // viscosity 0.001002, hydration 0.3 and path length 1.2, so a changed default breaks the
    // layout test too.
    TXpFile xp;
    xp.layout = TXpLayout::kEquilibriumSort;
    xp.nExperimentType = 4;
    xp.sFolder = "/data/run";
    xp.vNames = {"eq20k_660.IP1", "eq30k_660.IP1"};
    TXpValues& v = xp.values;
    v.dDensity = 1.01;
    v.dVbar = 0.72;
    v.dMeniscus = 6.95;
    v.dBottom = 7.2;
    v.dFitLeftLim = 6.96;
    v.dFitRightLim = 7.18;
    v.dNoise = 0.005;
    v.bFitTINoise = v.bFitRINoise = 1;
    v.bFitBaseline = 1;
    v.dExtinctionA = 2.5;
    v.dExtinctionB = 1.5;
    v.dExtinctionC = 0.5;
    v.nFiles = 2;
    v.dVbar20 = 0.72;
    v.nRotor = 8;
    // Two extra sets give six ppMultiLocalExtraConcs lines, [1][1] to [2][3]. The count written
    // ahead of them is 3, because the pLocalExtraConcs set is counted as well.
    v.nExtraConcentrationSets = 2;
    return xp;
}

TEST(XpFileText, EquilibriumSortLayoutLineByLine) {
    const char* expected = R"("4 (ExperimentType: MULTISEDEQ)
(exported xp file from TOLVEX)
"/data/run" " eq20k_660.IP1 eq30k_660.IP1"
1.010000 (fBufferDensity)
0.001002 (fBufferViscosity)
0.720000 (VBAR)
6.950000 (Meniscus)
7.200000 (Bottom)
0.000000 (MAXMENISCUS)
0.000000 (MINMENISCUS)
0.000000 (MAXBOTTOM)
0.000000 (MINBOTTOM)
6.960000 (FitLeftLim)
7.180000 (FitRightLim)
1.000000 (WeightExperiment)
0.005000 (ExperimentalNoise)
1 (blocalFitTimeIndepNoise)
1 (blocalFitRINoise)
1 (blocalAutoVaryBaseline)
0 (blocalVaryBottom)
0 (blocalVaryMeniscus)
0 (blocalVaryMeniscusWarned)
0.000000 (xBaseline)
1.00000 (xConcentrationFactor)
2.500000 (xExtinctionCoeffA)
0 (bVaryExtinctionCoeffA)
1.500000 (xExtinctionCoeffB)
0 (bVaryExtinctionCoeffB)
2 (Centerpiece)
1.000000e-6 (pLocalConcentrations[1])
1.000000e-6 (pLocalConcentrations[2])
1.000000e-6 (pLocalConcentrations[3])
1.000000e-6 (pLocalConcentrations[4])
2 (NFILES)
0 (ppMultiLocalConcentrations)
0.720000 (global VBAR20)
0.300000 (global HYDRATION)
1.200000 (pathlength)
8 (rotor type:  EIGHTHOLE)
0 (correct for rotor stretch in TI noise)
0 (correct for rotor stretch in mass balance)
3 (sets of extra parameters follow)
0.000000e+00 (pLocalExtraConcs[1])
0.000000e+00 (pLocalExtraConcs[2])
0.000000e+00 (pLocalExtraConcs[3])
0.000000e+00 (ppMultiLocalExtraConcs[1][1])
0.000000e+00 (ppMultiLocalExtraConcs[1][2])
0.000000e+00 (ppMultiLocalExtraConcs[1][3])
0.000000e+00 (ppMultiLocalExtraConcs[2][1])
0.000000e+00 (ppMultiLocalExtraConcs[2][2])
0.000000e+00 (ppMultiLocalExtraConcs[2][3])
0 (bContainsNoBackdiffusion)
0 (bSwIsothermAInvisible)
0.500000 (xExtinctionCoeffC)
0 (bVaryExtinctionCoeffC)
0 (bPartialBoundaryFit)
0 (PBFsmin)
0 (PBFsmax)
0 (bITCLocalIncompA)
0 (bITCLocalIncompB)
0 (bITCLocalIncompC)
0 (FitITCLocalIncompA)
0 (FitITCLocalIncompB)
0 (FitITCLocalIncompC)
0 (ITCLocalIncompA)
0 (ITCLocalIncompB)
0 (ITCLocalIncompC)
0 (FitITCBaselineSlope)
0 (ITCBaselineSlope)
0 (ITCLocalMaxIncomp)
-1 (Temperature)
)";
    // The raw string ends with a line feed after the Temperature line, so the writer must end its
    // last line too. The comparison is by characters, so a single changed space or digit fails.
    EXPECT_EQ(XpFileText(EquilibriumPair()), expected + 1); // the raw string begins after its opening quote
}

TEST(XpFileText, ExportLayoutHoldsItsTitleKeysAndTail) {
    TXpFile xp;
    xp.nExperimentType = 0;
    xp.sTitle = "run 7";
    xp.sFolder = "/data/run";
    xp.vNames = {"00001.RA1", "00002.RA1", "00003.RA1"};
    xp.values.nFiles = 3;
    xp.values.nRotor = 4;
    const std::vector<std::string> lines = Lines(XpFileText(xp));
    // Line numbers (1-based) of the fixed places of the layout; the velocity set has one set of extra lines.
    const std::vector<std::pair<int, std::string>> places = {
        {1, "0 (ExperimentType: SEDVELOCITY)"},
        {2, "run 7 (exported xp file from TOLVEX)"},
        {3, "\"/data/run\" \" 00001.RA1 00002.RA1 00003.RA1\""},
        {4, "1.000000 (fBufferDensity)"},
        {24, "1.00000 (xConcentrationFactor)"},
        {34, "3 (NFILES)"},
        {35, "0 (no ppMultiLocalConcentrations)"},
        {39, "4 (rotor type:  FOURHOLE)"},
        {46, "0.000000e+00 (ppMultiLocalExtraConcs[1][1])"},
        {49, "0 (bContainsNoBackdiffusion)"},
        {68, "-1 (Temperature C)"},
        {75, "1 (bUseMonteCarloResiduals)"},
        {89, "1 (bITCUnmixedNeck)"},
    };
    // Ends the test if the count is off, because the loop below reads up to index 88 and would run
    // past a shorter vector.
    ASSERT_EQ(lines.size(), 89u);
    for (const auto& [number, line] : places)
        EXPECT_EQ(lines[size_t(number - 1)], line) << "line " << number;
    for (const auto& [rotor, word] : std::vector<std::pair<int, std::string>>{{0, "0 (rotor type:  NOROTOR)"},
                                                                               {8, "8 (rotor type:  EIGHTHOLE)"}}) {
        xp.values.nRotor = rotor;
        EXPECT_EQ(Lines(XpFileText(xp))[38], word);
    }
}

TEST(XpFileRead, WrittenValuesComeBackInTheirPlaces) {
    CScratchFolder scratch;
    TXpFile xp;
    xp.sTitle = "velocity";
    xp.sFolder = "/data/run";
    xp.vNames = {"00001.RA1", "00002.RA1"};
    TXpValues& v = xp.values;
    v.dDensity = 1.0234;
    v.dViscosity = 0.0011;
    v.dVbar = 0.7312;
    v.dMeniscus = 5.95;
    v.dBottom = 7.21;
    v.dMaxMeniscus = 6.0;
    v.dMinMeniscus = 5.9;
    v.dMaxBottom = 7.25;
    v.dMinBottom = 7.15;
    v.dFitLeftLim = 6.0;
    v.dFitRightLim = 7.1;
    v.dNoise = 0.01;
    // The five flags alternate 1, 0, 1, 0, 1, so two neighbours read in each other's place would
    // show.
    v.bFitTINoise = 1;
    v.bFitRINoise = 0;
    v.bFitBaseline = 1;
    v.bFitBottom = 0;
    v.bFitMeniscus = 1;
    WriteFile("run.xp", XpFileText(xp));

    const TXpContents read = ReadXpContents("run.xp");
    EXPECT_EQ(read.sProblem, "");
    EXPECT_EQ(read.sFolder, "/data/run");
    EXPECT_EQ(read.vNames, xp.vNames);
    ASSERT_EQ(read.nValues, kXpReadValues);
    const double expected[kXpReadValues + 1] = {0,   1.0234, 0.0011, 0.7312, 5.95, 7.21, 6.0, 5.9, 7.25, 7.15,
                                                6.0, 7.1,    1.0,    0.01,   1,    0,    1,   0,   1};
    for (int k = 1; k <= kXpReadValues; ++k)
        EXPECT_NEAR(read.v[k], expected[k], 5e-7) << "value " << k; // six decimals written
}

TEST(XpFileRead, FolderBeginningWithUnderscoreFollowsTheFile) {
    CScratchFolder scratch;
    TXpFile xp;
    xp.sFolder = "_scans";
    xp.vNames = {"a.RA1"};
    // The reader checks that radii lie in a centrifuge cell and that the meniscus is below the
    // bottom, so plausible radii are needed to get past it to the folder.
    for (double* radius : {&xp.values.dMeniscus, &xp.values.dMaxMeniscus, &xp.values.dMinMeniscus})
        *radius = 6.0;
    for (double* radius : {&xp.values.dBottom, &xp.values.dMaxBottom, &xp.values.dMinBottom})
        *radius = 7.2;
    WriteFile("run.xp", XpFileText(xp));
    const TXpContents read = ReadXpContents("run.xp");
    EXPECT_EQ(read.sProblem, "");
    EXPECT_EQ(read.sFolder, "_scans"); // a bare file name has no folder of its own
    // The same text is read from a subfolder: the file's own folder is put in front, so "_scans"
    // becomes "sub/_scans". The subfolder has to be created before the file is written.
    const TXpContents nested = [&] {
        std::filesystem::create_directories("sub");
        WriteFile("sub/run.xp", XpFileText(xp));
        return ReadXpContents("sub/run.xp");
    }();
    EXPECT_EQ(nested.sFolder, "sub/_scans");
}

TEST(XpFileRead, RefusalsNameTheFileTheValueAndItsLine) {
    CScratchFolder scratch;
    const std::string head = "0 (ExperimentType: SEDVELOCITY)\ntitle\n\"/data\" \" a.RA1\"\n";
    struct TCase {
        const char* name;
        std::string text; // empty: no file
        // The complete message expected, or "" where the file must be accepted.
        std::string problem;
    };
    // The cases go deeper into the file one after another: opening, first line, header, single
    // values, then the pair of radii. In the pair case 7.2 and 6 each lie in a cell and only their
    // order is refused. The last case shows that fit limits of 0 count as unset and that a file
    // may end after eleven values.
    const std::vector<TCase> cases = {
        {"missing file", "", "could not open bad.xp"},
        {"empty file", " \n", "bad.xp is empty"},
        {"no experiment type", "velocity\n", "bad.xp does not begin with an experiment type"},
        {"equilibrium file", "3 (ExperimentType: SEDEQUILIBRIUM)\n", "can only load xp files from sedimentation velocity"},
        {"old format", "0\ntitle\n/data a.RA1\n", "old XP-file format (use newer version of brimlet)"},
        {"density not finite", head + "nan (fBufferDensity)\n", "bad.xp: the buffer density (line 4) is not a finite number"},
        {"meniscus outside every cell", head + "1\n0.001\n0.73\n0.5 (Meniscus)\n",
         "bad.xp: the meniscus (line 7) of 0.5 cm lies in no centrifuge cell"},
        {"meniscus below the bottom", head + "1\n0.001\n0.73\n7.2\n6.0\n",
         "bad.xp: the meniscus (7.2 cm) is not below the bottom (6 cm)"},
        {"right fit limit outside", head + "1\n0.001\n0.73\n6\n7.2\n6\n6\n7.2\n7.2\n0\n30\n",
         "bad.xp: the right fit limit (line 14) of 30 cm lies in no centrifuge cell"},
        {"unset fit limits and a short file", head + "1\n0.001\n0.73\n6\n7.2\n6\n6\n7.2\n7.2\n0\n0\n", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote, so that a case without text really meets no file;
        // removing an absent file is no error.
        std::filesystem::remove("bad.xp");
        if (!c.text.empty()) WriteFile("bad.xp", c.text);
        EXPECT_EQ(ReadXpContents("bad.xp").sProblem, c.problem);
    }
}

} // namespace
