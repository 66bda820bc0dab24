// The run and parameter files of the export to the sibling fitting program.
#include "data/brimlet_files.h"

#include <cstdio>
#include <string>

#include "data/text_lines.h"

namespace {

// The path without its extension (a dot in a folder name is no extension).
std::string WithoutExtension(const std::string& path) {
    // Both kinds of slash count as separators. In "run.1/data" the last dot lies before the slash,
    // so the path is kept whole, while "run.1/data.xp" gives "run.1/data".
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? path : path.substr(0, dot);
}

} // namespace

// "d/a.xp" becomes "d/a_from_tolvex_c(s).brimlet", in the same folder as the input.
std::string BrimletRunFilePath(const std::string& xpPath) {
    return WithoutExtension(xpPath) + "_from_tolvex_c(s).brimlet";
}

// Takes the path of the run file, not of the xp file, so that the two exported files share folder
// and stem.
std::string BrimletParameterFilePath(const std::string& runPath) {
    return WithoutExtension(runPath) + ".brimlet_PAR";
}

// Each value stands on its own line, followed by its label in parentheses.
std::string BrimletParameterText(const TBrimletParameters& p) {
    std::string t;
    t += "1000 (hybrid discrete - c(s) model) \n";
    // The count covers the lines after this one: 30 single values and five per species slot, which
    // makes 80 with 10 slots. Adding or removing a line below means changing it too.
    AppendFormatted(t, "%d (# of parameter follow)\n", 80);
    // With bPeaks the first distribution gets resolution 0, and its frictional ratio is not fitted
    // either, whatever bFitFrictionalRatio says.
    AppendFormatted(t, "%d (resolution c(s) #1)\n", p.bPeaks ? 0 : p.nResolution);
    AppendFormatted(t, "%f (MCDsmin1)\n", p.dSMin);
    AppendFormatted(t, "%f (MCDsmax1)\n", p.dSMax);
    // The file's flag runs opposite to bLogGrid: 0 stands for a logarithmic grid, 1 for a linear
    // one.
    t += p.bLogGrid ? "0 (MCDlinlog1)\n" : "1 (MCDlinlog1)\n";
    AppendFormatted(t, "%f (ff0 c(s) #1)\n", p.dFrictionalRatio);
    t += !p.bPeaks && p.bFitFrictionalRatio ? "1 (MCDfitff01)\n" : "0 (MCDfitff01)\n";
    AppendFormatted(t, "%d (resolution c(s) #2)\n", 0);
    AppendFormatted(t, "%f (MCDsmin2)\n", p.dSMin);
    AppendFormatted(t, "%f (MCDsmax2)\n", p.dSMax);
    t += "1 (MCDlinlog2)\n";
    AppendFormatted(t, "%f (ff0 c(s) #2)\n", 1.3);
    t += "0 (MCDfitff02)\n1 (MCDWithTikhReg)\n";
    AppendFormatted(t, "%f (MCDWPval)\n", p.dConfidence);
    t += "1 (MCDbNormalize)\n";
    // Slots count from 1, and each property is written for all slots before the next property
    // starts, so a slot's values are spread over five blocks.
    for (int k = 1; k <= kBrimletSpeciesSlots; ++k)
        AppendFormatted(t, "%f (MCDglobM #%d)\n", p.slots[k].dM, k);
    for (int k = 1; k <= kBrimletSpeciesSlots; ++k)
        AppendFormatted(t, "%s (exist #%d)\n", p.slots[k].pszExist, k);
    for (int k = 1; k <= kBrimletSpeciesSlots; ++k)
        AppendFormatted(t, "%f (MCDglobS #%d)\n", p.slots[k].dS, k);
    for (int k = 1; k <= kBrimletSpeciesSlots; ++k)
        AppendFormatted(t, "%s (MCDfitM #%d)\n", p.slots[k].pszFitM, k);
    for (int k = 1; k <= kBrimletSpeciesSlots; ++k)
        AppendFormatted(t, "%s (MCDfitS #%d)\n", p.slots[k].pszFitS, k);
    t += "0 (bMCDlinkM)\n";
    AppendFormatted(t, "%d (nMCDlinkMBase)\n%d (nMCDlinkMfrom)\n%d (nMCDlinkMto)\n", 1, 2, 4);
    t += "0 (bMCDlinkS)\n";
    AppendFormatted(t, "%d (nMCDlinkSBase)\n%d (nMCDlinkSfrom)\n%d (nMCDlinkSto)\n", 1, 2, 4);
    AppendFormatted(t, "%d (resolution c(s) #3)\n", 0);
    AppendFormatted(t, "%f (MCDsmin3)\n%f (MCDsmax3)\n", 10.0, 100.0);
    t += "1 (MCDlinlog3)\n";
    AppendFormatted(t, "%f (ff0 c(s) #3)\n", 1.3);
    t += "0 (MCDfitff03)\n1 (bMarquardLevenbergMin)\n";
    return t;
}

std::string BrimletRunText(const TBrimletRun& run) {
    std::string t;
    t += "experiments:\n";
    t += "1 1 " + run.sXpPath + "\n";
    t += "-1 0 end\n";
    AppendFormatted(t, "%f %f (vbar20, hydration)\n", run.dVbar, 0.3);
    // Like the count in the parameter file, 18 is the number of lines from here up to "model:" and
    // has to follow any change to them.
    AppendFormatted(t, "g %d (#global parameters)\n", 18);
    AppendFormatted(t, "%d %f\n", 1, 0.000459);
    AppendFormatted(t, "%f (CompressLimit)\n", 40000.0);
    AppendFormatted(t, "%f (threshold s for switching algorithms)\n", run.dSNormAutoChange);
    AppendFormatted(t, "%f (nGridSize)\n", run.dGridSize);
    AppendFormatted(t, "%f (adjust dt with max relative increase)\n", run.dAdjustDtMaxIncrease);
    AppendFormatted(t, "%f (SRMAXSED)\n%f (SRMAXREACT)\n", 0.1, 0.1);
    t += "1 (SRLIMITRANGE)\n0 (SRTESTING)\n";
    AppendFormatted(t, "%d (SRCORRLEVEL)\n", 2);
    t += "0 (SRTESTING)\n0 (bSRFixedDt)\n0 (bShutOffBackDiffusion)\n1 (bRampOmega)\n500 (nSAItMax)\n"
         "2 (SAmaxTemp)\n10 (nSANumberOfTemps)\n1 (bSAFinalML)\n";
    t += "model:\n1000 (hybrid discrete - c(s) model) \nparameter file:\n";
    t += run.sParameterPath + "\n";
    t += "links:\n";
    AppendFormatted(t, "%d (iMaxExp)\n%d (#links)\n", 20, 7);
    // Each of the 20 rows has seven columns, matching the two numbers announced above. Row 3 reads
    // "3 3 3 3 3 0 0": the first five columns carry the row's own number and the last two are 0.
    for (int i = 1; i <= 20; ++i)
        AppendFormatted(t, "%d %d %d %d %d %d %d\n", i, i, i, i, i, 0, 0);
    return t;
}
