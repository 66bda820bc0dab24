// The results of a serial fit (see serial_results.h).
#include "fitting/serial_results.h"

#include <cstdio>
#include <iterator>

#include "data/scan_file.h"
#include "data/scan_set.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "platform/services.h"

const char* SerialFitErrorText(int nCode) {
    // The position in the table is the code, so the order matters: entry 7 has to stay the text of
    // kSerialMonteCarloFolderFailed.
    static const char* const kTexts[] = {
        "",
        "max #iteration exceeded in NNLS",
        "matrix not positive definite in NNLS",
        "problem in regularization, cannot reach chi-square increase",
        "Maximum number of iterations exceeded in zbrent",
        "too many iterations finding root",
        "problem with regularization, caught at P = ?",
        "could not create MC directory",
        "too many iterations finding root",
        "zero differential in mlcof",
        "Nelder-Mead not converged",
    };
    // Zero and negative codes get the invalid-code text too, not the empty entry 0, which is why
    // WriteErrorReport asks for a text only when nState is above 0.
    if (nCode >= 1 && nCode <= 10) return kTexts[nCode];
    return "error occured (invalid error code)";
}

bool SignalMaxedOut() {
    if (nScans < 1 || bInterferenceData) return false;
    // The fluorescence flag outweighs the absorbance flag: with both set, the limit is 3900.
    const float fLimit = bAbsorbanceData && !bFluorescenceData ? 1.8f : 3900.0f;
    for (int i = 1; i <= nScans; ++i)
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            if (ppfRadius[i][j] > 6.9f && ppfRadius[i][j] < 7.0f) {
                // The break ends the search of this scan only, whatever follows in it. With points
                // at 6.89, 6.95 and 6.96 cm just the signal at 6.95 is compared, and a signal
                // equal to the limit does not count as saturated. A scan without a point in the
                // window adds nothing.
                if (ppfSignal[i][j] > fLimit) return true;
                break;
            }
    return false;
}

std::string SummaryRangeLine(const TIntegrationRange& range, const TRangeIntegrals& r, float fRmsd) {
    char line[400];
    // The last value is the rmsd as a percentage of the total concentration: an rmsd of 0.005 with
    // ctot 0.5 prints 1.00%. A ctot of 0 prints 0.00% instead of dividing by zero.
    std::snprintf(
        line, sizeof line,
        "          %.3f - %.3f: c=%f (ctot = %f) sw=%.3f , Mapp=%.0f , rmsd = %f (rmsd/ctot = %.2f%%)      "
        "           \n",
        range.sMin, range.sMax, r.c, r.ctot, r.sw, CalculateM(r.sw), fRmsd,
        r.ctot != 0 ? 100.0 * fRmsd / r.ctot : 0.0);
    return line;
}

std::string IntegratedValuesEntry(const TRangeIntegrals& r) {
    char line[200];
    std::snprintf(line, sizeof line, " %f  %f %f", r.c, r.sw, CalculateM(r.sw));
    return line;
}

// ---- the files of a set ----

TSerialSetFiles::TSerialSetFiles(const std::string& firstPath) {
    const TPathParts parts = SplitPath(firstPath);
    sFolder = parts.sFolder;
    sExt = parts.sExtension;
    sExtUnderscore = sExt;
    // Only a leading dot is turned, so ".RA1" becomes "_RA1". An empty extension stays empty, and
    // UnderscorePath then gives the plain stem with the new extension.
    if (!sExtUnderscore.empty() && sExtUnderscore[0] == '.') sExtUnderscore[0] = '_';
}

std::string TSerialSetFiles::Path(const std::string& stem) const {
    return sFolder + stem + sExt;
}
std::string TSerialSetFiles::UnderscorePath(const std::string& stem, const std::string& extension) const {
    return sFolder + stem + sExtUnderscore + "." + extension;
}

FILE* TSerialSetFiles::Open(const std::string& path) {
    // Mode "w" empties a file left from an earlier run. On failure the path is noted here and the
    // writers return at once, because Close must not get a null file.
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) vFailed.push_back(path);
    return f;
}
void TSerialSetFiles::Close(FILE* f, const std::string& path) {
    // Output is buffered, so a full disk may show up only when fclose flushes the rest; its result
    // is therefore checked and noted like a failed opening.
    if (std::fclose(f) != 0) vFailed.push_back(path);
}

void TSerialSetFiles::WriteFf0() {
    const std::string path = Path("ff0");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "%e \n", fFrictionalRatio);
    Close(f, path);
}

// The ranges drive the loops and results is read at the same index, so results needs at least as
// many entries as ranges. With no ranges the file holds its heading alone.
void TSerialSetFiles::WriteIntegrals(const std::vector<TIntegrationRange>& ranges,
                                     const std::vector<TRangeIntegrals>& results, bool bSizeShape) {
    const std::string path = Path("integrals");
    FILE* f = Open(path);
    if (!f) return;
    if (bSizeShape) {
        std::fprintf(
            f, "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second "
               "central moment R\n");
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const TIntegrationRange& g = ranges[k];
            const TRangeIntegrals& r = results[k];
            std::fprintf(f, "%e %e %e %e %e %e %e %e %e %e %e %e %e\n", g.sMin, g.sMax, g.fMin, g.fMax, r.c,
                         r.sw, r.fw, r.ctot, r.Mw, r.Mz, r.MzSpread, r.R, r.RSpread);
        }
    } else {
        std::fprintf(f, "smin, smax, c, sw, ctot\n");
        for (std::size_t k = 0; k < ranges.size(); ++k)
            std::fprintf(f, "%e %e %e %e %e\n", ranges[k].sMin, ranges[k].sMax, results[k].c, results[k].sw,
                         results[k].ctot);
    }
    Close(f, path);
}

void TSerialSetFiles::WriteListIntegrals(const std::vector<TIntegrationRange>& ranges,
                                         const std::vector<TRangeIntegrals>& results, float fRmsd) {
    // The path is the same as in WriteIntegrals, so for one set the later of the two calls
    // replaces the file of the earlier.
    const std::string path = Path("integrals");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%%)\n");
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const TRangeIntegrals& r = results[k];
        std::fprintf(f, "%.3f %.3f  %f %f %.3f %.0f %f %.2f\n", ranges[k].sMin, ranges[k].sMax, r.c, r.ctot,
                     r.sw, CalculateM(r.sw), fRmsd, r.ctot != 0 ? 100.0 * fRmsd / r.ctot : 0.0);
    }
    Close(f, path);
}

// Belongs after the other writers, since it reports the failures they have collected up to this
// point. Without an error code and without failures it touches nothing, and an error.txt already
// in the folder stays.
void TSerialSetFiles::WriteErrorReport(int nState) {
    if (nState > 0 || !vFailed.empty()) {
        const std::string path = sFolder + "error.txt";
        // With nState 3 and one failed path the report has two lines, the regularization text and
        // then "could not write" with the path. With nState 0 the text starts empty, so the first
        // failure gets no line break before it.
        std::string text = nState > 0 ? SerialFitErrorText(nState) : "";
        for (const std::string& failed : vFailed)
            text += (text.empty() ? "could not write " : "\ncould not write ") + failed;
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) {
            std::fprintf(f, "%s", text.c_str());
            std::fclose(f);
        } else {
            // Added after the text was built, so this failure reaches the caller through
            // Failures() alone.
            vFailed.push_back(path);
        }
    }
}

// ---- fluorescence detection ----

namespace {

using TCorrections = TFluorescenceCorrections;
// The 18 members of the fitted detection, by type.
constexpr char TCorrections::*kDetectionSwitches[] = {
    &TCorrections::bRadialConvolution,   &TCorrections::bFitConvolutionWidth,
    &TCorrections::bExcitationShadow,    &TCorrections::bFitConeRadius,
    &TCorrections::bSignalTimeDrift,     &TCorrections::bPhotophysicsModel,
    &TCorrections::bFitPhotophysicsRate, &TCorrections::bFitLimitingSignalLevel,
    &TCorrections::bLinearTimeDrift,     &TCorrections::bFitLinearTimeDrift,
    &TCorrections::bRadialGradient,      &TCorrections::bFitRadialGradient,
};
// The float members need a table of their own, because a pointer to member carries the type of the
// member. RestoreFluorescenceDetection writes back just what the two tables list, so a new fitted
// value has to be entered here to be restored.
constexpr float TCorrections::*kDetectionValues[] = {
    &TCorrections::fConvolutionWidth,    &TCorrections::fConeRadius,      &TCorrections::fPhotophysicsRate,
    &TCorrections::fLimitingSignalLevel, &TCorrections::fLinearTimeDrift, &TCorrections::fRadialGradient,
};
// 12 switches and 6 values. The check catches a changed count, not a member listed twice in place
// of another.
static_assert(std::size(kDetectionSwitches) + std::size(kDetectionValues) == 18);

} // namespace

TFluorescenceDetectionState CopyFluorescenceDetection() {
    return {FluorescenceCorrections};
}

void RestoreFluorescenceDetection(const TFluorescenceDetectionState& state) {
    // Members outside the two tables keep their current values, even where the copy holds
    // different ones.
    for (char TCorrections::*m : kDetectionSwitches)
        FluorescenceCorrections.*m = state.copy.*m;
    for (float TCorrections::*m : kDetectionValues)
        FluorescenceCorrections.*m = state.copy.*m;
}

std::string FluorescenceSummaryBlock() {
    const TFluorescenceCorrections& c = FluorescenceCorrections;
    // A correction is reported only when it is both switched on and fitted; a fit flag left set
    // under a disabled correction is ignored. Rate and limit depend on two switches, the time
    // drift and the photophysics model.
    const bool bConvolution = c.bRadialConvolution && c.bFitConvolutionWidth;
    const bool bShadow = c.bExcitationShadow && c.bFitConeRadius;
    const bool bRate = c.bSignalTimeDrift && c.bPhotophysicsModel && c.bFitPhotophysicsRate;
    const bool bLimit = c.bSignalTimeDrift && c.bPhotophysicsModel && c.bFitLimitingSignalLevel;
    const bool bDrift = c.bSignalTimeDrift && c.bLinearTimeDrift && c.bFitLinearTimeDrift;
    const bool bGradient = c.bRadialGradient && c.bFitRadialGradient;
    if (!(bConvolution || bShadow || bLimit || bRate || bGradient)) return "";
    std::string text = "\t\t\t";
    char item[120];
    if (bConvolution) {
        std::snprintf(item, sizeof item, "convol = %.3f |", c.fConvolutionWidth);
        text += item;
    }
    if (bShadow) {
        std::snprintf(item, sizeof item, "shadow = %.3f |", c.fConeRadius);
        text += item;
    }
    if (bRate) {
        std::snprintf(item, sizeof item, " - kbleach = %.4f 1/h (floating)", c.fPhotophysicsRate);
        text += item;
    }
    if (bLimit) {
        // The level is stored as a fraction and shown in percent: 0.05 prints as 5.0000 %.
        std::snprintf(item, sizeof item, " - Alim = %.4f %% (floating)", 100.0 * c.fLimitingSignalLevel);
        text += item;
    }
    if (bDrift) {
        std::snprintf(item, sizeof item, " - drift = %.3f %%/h (floating)", 100.0 * c.fLinearTimeDrift);
        text += item;
    }
    if (bGradient) {
        std::snprintf(item, sizeof item, "gradient = %.3f", c.fRadialGradient);
        text += item;
    }
    return text + "\t\t\t\n";
}
