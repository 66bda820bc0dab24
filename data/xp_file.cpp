// Experiment files: their text from a record, and the reading of a velocity file.
#include "data/xp_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/cell_limits.h"
#include "data/file_list.h"
#include "data/text_lines.h"
#include "numerics/number_text.h"

namespace {

// Each word carries the closing parenthesis and the line break, which the format of the rotor line
// therefore leaves out. A count other than 4 or 8 gets NOROTOR, though the number itself is still
// written as it is.
const char* RotorWord(int nRotor) {
    switch (nRotor) {
    case 4: return " FOURHOLE)\n";
    case 8: return " EIGHTHOLE)\n";
    default: return " NOROTOR)\n";
    }
}

// Lines 4 to ITCLocalMaxIncomp; the key of line 35 is the layout's own.
void AppendValueLines(std::string& text, const TXpValues& v, TXpLayout layout) {
    AppendFormatted(text, "%f (fBufferDensity)\n", v.dDensity);
    AppendFormatted(text, "%f (fBufferViscosity)\n", v.dViscosity);
    AppendFormatted(text, "%f (VBAR)\n", v.dVbar);
    AppendFormatted(text, "%f (Meniscus)\n", v.dMeniscus);
    AppendFormatted(text, "%f (Bottom)\n", v.dBottom);
    AppendFormatted(text, "%f (MAXMENISCUS)\n", v.dMaxMeniscus);
    AppendFormatted(text, "%f (MINMENISCUS)\n", v.dMinMeniscus);
    AppendFormatted(text, "%f (MAXBOTTOM)\n", v.dMaxBottom);
    AppendFormatted(text, "%f (MINBOTTOM)\n", v.dMinBottom);
    AppendFormatted(text, "%f (FitLeftLim)\n", v.dFitLeftLim);
    AppendFormatted(text, "%f (FitRightLim)\n", v.dFitRightLim);
    AppendFormatted(text, "%f (WeightExperiment)\n", 1.0);
    AppendFormatted(text, "%f (ExperimentalNoise)\n", v.dNoise);
    AppendFormatted(text, "%d (blocalFitTimeIndepNoise)\n", v.bFitTINoise);
    AppendFormatted(text, "%d (blocalFitRINoise)\n", v.bFitRINoise);
    AppendFormatted(text, "%d (blocalAutoVaryBaseline)\n", v.bFitBaseline);
    AppendFormatted(text, "%d (blocalVaryBottom)\n", v.bFitBottom);
    AppendFormatted(text, "%d (blocalVaryMeniscus)\n", v.bFitMeniscus);
    AppendFormatted(text, "%d (blocalVaryMeniscusWarned)\n", v.bMeniscusFitWarned);
    AppendFormatted(text, "%f (xBaseline)\n", v.dBaseline);
    text += "1.00000 (xConcentrationFactor)\n";
    AppendFormatted(text, "%f (xExtinctionCoeffA)\n", v.dExtinctionA);
    AppendFormatted(text, "%d (bVaryExtinctionCoeffA)\n", 0);
    AppendFormatted(text, "%f (xExtinctionCoeffB)\n", v.dExtinctionB);
    AppendFormatted(text, "%d (bVaryExtinctionCoeffB)\n", 0);
    AppendFormatted(text, "%d (Centerpiece)\n", v.nCenterpiece);
    for (int k = 1; k <= 4; ++k)
        AppendFormatted(text, "1.000000e-6 (pLocalConcentrations[%d])\n", k);
    AppendFormatted(text, "%d (NFILES)\n", v.nFiles);
    text += layout == TXpLayout::kExport ? "0 (no ppMultiLocalConcentrations)\n" : "0 (ppMultiLocalConcentrations)\n";
    AppendFormatted(text, "%f (global VBAR20)\n", v.dVbar20);
    AppendFormatted(text, "%f (global HYDRATION)\n", 0.3);
    AppendFormatted(text, "%f (pathlength)\n", v.dPathLength);
    AppendFormatted(text, "%d (rotor type: %s", v.nRotor, RotorWord(v.nRotor));
    AppendFormatted(text, "%d (correct for rotor stretch in TI noise)\n", 0);
    AppendFormatted(text, "%d (correct for rotor stretch in mass balance)\n", 0);
    // This count must agree with the three lines written by each of the loops over k below.
    AppendFormatted(text, "%d (sets of extra parameters follow)\n", 3);
    for (int k = 1; k <= 3; ++k)
        AppendFormatted(text, "0.000000e+00 (pLocalExtraConcs[%d])\n", k);
    for (int n = 1; n <= v.nExtraConcentrationSets; ++n)
        for (int k = 1; k <= 3; ++k)
            AppendFormatted(text, "0.000000e+00 (ppMultiLocalExtraConcs[%d][%d])\n", n, k);
    AppendFormatted(text, "%d (bContainsNoBackdiffusion)\n", 0);
    AppendFormatted(text, "%d (bSwIsothermAInvisible)\n", 0);
    AppendFormatted(text, "%f (xExtinctionCoeffC)\n", v.dExtinctionC);
    for (const char* key : {"bVaryExtinctionCoeffC", "bPartialBoundaryFit", "PBFsmin", "PBFsmax"})
        AppendFormatted(text, "%d (%s)\n", 0, key);
    // The key is the outer loop, so the A, B and C lines of one key stay together before the next
    // key starts: nine lines in all.
    for (const char* key : {"bITCLocalIncomp", "FitITCLocalIncomp", "ITCLocalIncomp"})
        for (char c : {'A', 'B', 'C'})
            AppendFormatted(text, "%d (%s%c)\n", 0, key, c);
    for (const char* key : {"FitITCBaselineSlope", "ITCBaselineSlope", "ITCLocalMaxIncomp"})
        AppendFormatted(text, "%d (%s)\n", 0, key);
}

// The fixed settings after the ITC lines of the export layout.
void AppendExportTail(std::string& text) {
    // The other layout also has a temperature line here, with a different key, and ends after it.
    // Nothing in this tail comes from the record, including the values that are not zero.
    text += "-1 (Temperature C)\n";
    AppendFormatted(text, "%f (ITCcellvolume)\n", 0.0);
    text += "0 (# spectral changes)\n";
    AppendFormatted(text, "%d (bDataIsOriginal)\n", 1);
    AppendFormatted(text, "%d (SpecDataModel)\n", 0);
    AppendFormatted(text, "%d (bNormalizeSpectroscopyData)\n", 0);
    AppendFormatted(text, "%d (bUseMonteCarloNoise)\n", 0);
    AppendFormatted(text, "%d (bUseMonteCarloResiduals)\n", 1);
    AppendFormatted(text, "%f (MonteCarloNoise)\n", 0.0);
    AppendFormatted(text, "%d (bMultiplyWeightSqrtNxN1)\n", 0);
    AppendFormatted(text, "%d (normal conditions warned)\n", 0);
    AppendFormatted(text, "%d (bWithHDExchange)\n", 0);
    AppendFormatted(text, "%f (HDExchangeDmolfract)\n", 0.0);
    AppendFormatted(text, "%d (bConcCorrectionLocalAllowed)\n", 0);
    AppendFormatted(text, "%d (nNumberExcludedIsothermDataPoints)\n", 0);
    AppendFormatted(text, "%f (fBufferIonizationEnthalpy)\n", 1.2);
    AppendFormatted(text, "%f (fBufferIonizationHeatCapacity)\n", 0.0);
    AppendFormatted(text, "%f (fpH)\n", 7.5);
    AppendFormatted(text, "%f (fCosolventConc)\n", 0.0);
    text += "0.000000 (deltaHapplocal)\n";
    AppendFormatted(text, "%d (VarydeltaHapplocal)\n", 0);
    AppendFormatted(text, "%d (bITCUnmixedNeck)\n", 1);
}

// Reads one number and skips the rest of its line; false at the end of the file or when no number is there.
bool ReadValueLine(std::FILE* file, double& value) {
    // The conversion skips white space, line breaks included, so an empty line is passed over
    // instead of ending the values. It also accepts "inf" and "nan", which is why XpValuesProblem
    // tests for finite numbers.
    if (std::fscanf(file, "%lf", &value) != 1) return false;
    // Without this skip the next conversion would meet the key's opening parenthesis and fail.
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file)) {
    }
    return true;
}

// The rest of the current line, without its line break (and a carriage return before it).
std::string ReadLine(std::FILE* file) {
    // At the end of the file this gives whatever was collected, possibly an empty string, so a
    // caller cannot tell an empty line from a missing one.
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
        line.push_back(char(c));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// What the values taken over from line 4 on are.
constexpr const char* kXpValueNames[kXpReadValues + 1] = {
    "",         "buffer density", "buffer viscosity", "partial-specific volume", "meniscus",
    "bottom",   "maximum meniscus", "minimum meniscus", "maximum bottom", "minimum bottom", "left fit limit",
    "right fit limit", "weight", "noise", "time-invariant noise switch", "radial-invariant noise switch",
    "baseline switch", "bottom fit switch", "meniscus fit switch"};

// Why the values read from the file (v[1..n]) cannot be taken over; empty when they can. Every value must be
// a finite number; meniscus, bottom and their limits must be radii of a cell, the fit limits too unless 0 (not
// set), and the meniscus must lie below the bottom.
std::string XpValuesProblem(const char* path, const double* v, int n) {
    // Only the message goes into this buffer; the path is joined on as a string, so its length
    // does not matter.
    char text[200];
    for (int k = 1; k <= n; ++k) {
        const bool radius = k >= 4 && k <= 11;
        const bool unset = (k == 10 || k == 11) && v[k] == 0.0;
        // Tested before the radius, so that IsCellRadius is asked only about finite numbers. The
        // first bad value in file order is the one reported.
        if (!std::isfinite(v[k]))
            std::snprintf(text, sizeof text, ": the %s (line %d) is not a finite number", kXpValueNames[k], k + 3);
        else if (radius && !unset && !IsCellRadius(v[k]))
            std::snprintf(text, sizeof text, ": the %s (line %d) of %g cm lies in no centrifuge cell",
                          kXpValueNames[k], k + 3, v[k]);
        else
            continue;
        return path + std::string(text);
    }
    // Compared only when both were read, as a file may stop short of value 5. Equal radii are
    // refused too.
    if (n >= 5 && !(v[4] < v[5])) {
        std::snprintf(text, sizeof text, ": the meniscus (%g cm) is not below the bottom (%g cm)", v[4], v[5]);
        return path + std::string(text);
    }
    return std::string();
}

} // namespace

std::string XpFileText(const TXpFile& xp) {
    static const char* const kTypeLines[] = {
        "0 (ExperimentType: SEDVELOCITY)\n", "1 (ExperimentType: DLS)\n", "2 (ExperimentType: ELECTROPHORESIS)\n",
        "3 (ExperimentType: SEDEQUILIBRIUM)\n", "4 (ExperimentType: MULTISEDEQ)\n"};
    // A code outside 0 to 4 is written as 0, velocity, which also keeps the index inside the
    // table.
    const int code = xp.nExperimentType >= 0 && xp.nExperimentType <= 4 ? xp.nExperimentType : 0;
    std::string text = kTypeLines[code];
    if (xp.layout == TXpLayout::kExport) text += xp.sTitle + " ";
    text += "(exported xp file from TOLVEX)\n";
    text += "\"" + xp.sFolder + "\" \"";
    // A blank goes before each name, so the names a and b become " a b" between the quotes.
    // ReadXpContents splits at blanks, so a name must not contain one.
    for (const std::string& name : xp.vNames)
        text += " " + name;
    text += "\"\n";
    AppendValueLines(text, xp.values, xp.layout);
    if (xp.layout == TXpLayout::kExport) AppendExportTail(text);
    else text += "-1 (Temperature)\n";
    return text;
}

std::string XpFileTitle(const char* pszDescription) {
    std::string title;
    if (!pszDescription) return title;
    for (int i = 0; i < 100; ++i) {
        // isalnum needs a value in the range of unsigned char; a plain char may be negative for
        // characters beyond ASCII.
        const unsigned char c = static_cast<unsigned char>(pszDescription[i]);
        // The zero test must come before strchr, which would find the terminator of its own list
        // and accept it. It also ends the loop before reading past a short description.
        if (c == 0 || c == '\n' || c == '\r') break;
        if (!std::isalnum(c) && !std::strchr(" \\#_/:,.", c)) break;
        title.push_back(char(c));
    }
    if (title.size() < 2) title.clear();
    return title;
}

// Works down the file with one stream, so the order of the reads is the order of the lines. Each
// refusal closes the stream and returns with sProblem set; a file that merely ends early is not
// refused, and nValues tells how far the values go.
TXpContents ReadXpContents(const char* path) {
    TXpContents xp;
    std::string text, why;
    // A null path or a failed ReadWholeFile skips the fopen, so all the ways to fail end in the
    // one branch below.
    std::FILE* file = path && ReadWholeFile(path, text, &why) ? std::fopen(path, "r") : nullptr;
    if (!file) {
        xp.sProblem = CouldNotOpenText(path, why);
        return xp;
    }
    int nCode = 0;
    if (std::fscanf(file, "%d", &nCode) != 1) {
        // The end-of-file state has to be taken before fclose. A file of nothing but white space
        // counts as empty as well.
        const bool empty = std::feof(file) != 0;
        std::fclose(file);
        xp.sProblem = std::string(path) + (empty ? " is empty" : " does not begin with an experiment type");
        return xp;
    }
    if (nCode != 0) {
        std::fclose(file);
        xp.sProblem = "can only load xp files from sedimentation velocity";
        return xp;
    }
    ReadLine(file); // rest of line 1
    ReadLine(file); // line 2, the title
    const std::string line = ReadLine(file);
    if (line.empty() || line[0] != '"') {
        std::fclose(file);
        xp.sProblem = "old XP-file format (use newer version of brimlet)";
        return xp;
    }

    // "folder" " name name ... "
    const size_t q2 = line.find('"', 1);
    // A quote that is not found passes npos on to the later searches. For the line "_d" " a b" the
    // quotes lie at 0, 3, 5 and 10, which gives the folder _d and the names text " a b". Without a
    // closing quote the rest of the line is taken.
    const size_t q3 = q2 == std::string::npos ? q2 : line.find('"', q2 + 1);
    const size_t q4 = q3 == std::string::npos ? q3 : line.find('"', q3 + 1);
    xp.sFolder = line.substr(1, q2 == std::string::npos ? std::string::npos : q2 - 1);
    if (!xp.sFolder.empty() && xp.sFolder[0] == '_') xp.sFolder = FolderOfPath(path) + xp.sFolder;
    if (q3 != std::string::npos) {
        const std::string names = line.substr(q3 + 1, q4 == std::string::npos ? std::string::npos : q4 - q3 - 1);
        size_t start = 0;
        while (start < names.size()) {
            size_t end = names.find(' ', start);
            if (end == std::string::npos) end = names.size();
            // Leading or doubled blanks give empty pieces, which are dropped: in " a b" the first
            // blank yields nothing, then a and b follow.
            if (end > start) xp.vNames.push_back(names.substr(start, end - start));
            start = end + 1;
        }
    }
    // The count is tested first, so no read goes beyond v[18]. Element 0 stays unused, and a
    // failed read leaves nValues at the last good value.
    while (xp.nValues < kXpReadValues && ReadValueLine(file, xp.v[xp.nValues + 1]))
        ++xp.nValues;
    std::fclose(file);
    // The values stay in the result even when they are refused, so callers must look at sProblem
    // first.
    xp.sProblem = XpValuesProblem(path, xp.v, xp.nValues);
    return xp;
}
