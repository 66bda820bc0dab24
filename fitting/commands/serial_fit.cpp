// The steps the serial fits share (see serial_fit.h).
#include "fitting/commands/serial_fit.h"

#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "fitting/commands/best_params_file.h"
#include "distributions/monte_carlo.h"
#include "app/txla_window.h"
#include "data/commands/brimlet_export.h"
#include "data/commands/xp_file.h"
#include "data/file_list.h"
#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/fluorescence_corrections.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/hydro/hydro.h"
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

char bSerialFitRestoreParams = 0;
char& bSerialRestoreParams = bSerialFitRestoreParams;
char bSerialMonteCarlo = 0;
char bSerialFitInterrupted = 0;

const char* SerialFitErrorText(int nCode) {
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
    if (nCode >= 1 && nCode <= 10) return kTexts[nCode];
    return "error occured (invalid error code)";
}

bool SignalMaxedOut() {
    if (nScans < 1 || bInterferenceData) return false;
    const float fLimit = bAbsorbanceData && !bFluorescenceData ? 1.8f : 3900.0f;
    for (int i = 1; i <= nScans; ++i)
        for (int j = 1; j <= pnScanPoints[i]; ++j)
            if (ppfRadius[i][j] > 6.9f && ppfRadius[i][j] < 7.0f) {
                if (ppfSignal[i][j] > fLimit) return true;
                break;
            }
    return false;
}

TRangeIntegrals IntegrateRange(const TIntegrationRange& range, bool bSizeShape) {
    TRangeIntegrals r;
    IntegrateDistribution(range.sMin, range.sMax, &r.c, &r.sw, &r.ctot, nullptr, nullptr, nullptr);
    if (bSizeShape) {
        const TSizeShapeIntegrals& s = SizeShapeIntegrals;
        r.fw = s.fMeanFf0;
        r.Mw = s.fMeanM;
        r.Mz = s.fZAverageM;
        r.MzSpread = s.fMSpread;
        r.R = s.fMeanRh;
        r.RSpread = s.fRhSpread;
    }
    return r;
}

std::string SummaryRangeLine(const TIntegrationRange& range, const TRangeIntegrals& r, float fRmsd) {
    char line[400];
    std::snprintf(line, sizeof line,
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

namespace {

bool YesTo(TXLAWindow* w, const char* text) {
    return MessageBox(w, text, "SERIALIZE FIT", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

} // namespace

void AskIntegrationRanges(TXLAWindow* pWindow, bool bFf0, int nDefaultIterations,
                          std::vector<TIntegrationRange>& ranges, int* pnIterations) {
    const bool bGrid = nDistributionPoints > 0 && pDistribution[0];
    const float sLow = bGrid ? pDistribution[0][1] : 1.0f;
    const float sHigh = bGrid ? pDistribution[0][nDistributionPoints] : 10.0f;
    for (;;) {
        TIntegrationRange range;
        if (AskFloatInWindow(pWindow, range.sMin, sLow, true, "s min for integration", "SERIALIZE FIT") &&
            AskFloatInWindow(pWindow, range.sMax, sHigh, true, "s max for integration", "SERIALIZE FIT")) {
            if (bFf0) {
                range.fMin = fFf0Min;
                range.fMax = fFf0Max;
                AskFloatInWindow(pWindow, range.fMin, range.fMin, true, "ff0 min for integration", "SERIALIZE FIT");
                AskFloatInWindow(pWindow, range.fMax, range.fMax, true, "ff0 max for integration", "SERIALIZE FIT");
            }
            ranges.push_back(range);
        }
        if (int(ranges.size()) >= kMaxIntegrationRanges || !YesTo(pWindow, "another integration range?")) break;
    }
    *pnIterations = 0;
    bSerialMonteCarlo = 0;
    if (YesTo(pWindow, "with Monte-Carlo error analysis?")) {
        float fCount = float(nDefaultIterations);
        if (AskFloatInWindow(pWindow, fCount, fCount, true, "# of MC iterations", "SERIALIZE FIT"))
            *pnIterations = int(std::floor(fCount));
        else
            *pnIterations = nDefaultIterations;
        bSerialMonteCarlo = *pnIterations > 1 ? 1 : 0;
    }
}

// ---- the files of a set ----

TSerialSet::TSerialSet(const std::string& firstPath) {
    const TPathParts parts = SplitPath(firstPath);
    sFolder = parts.sFolder;
    sExt = parts.sExtension;
    sExtUnderscore = sExt;
    if (!sExtUnderscore.empty() && sExtUnderscore[0] == '.') sExtUnderscore[0] = '_';
}

std::string TSerialSet::Path(const std::string& stem) const {
    return sFolder + stem + sExt;
}
std::string TSerialSet::UnderscorePath(const std::string& stem, const std::string& extension) const {
    return sFolder + stem + sExtUnderscore + "." + extension;
}

FILE* TSerialSet::Open(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) vFailed.push_back(path);
    return f;
}
void TSerialSet::Close(FILE* f, const std::string& path) {
    if (std::fclose(f) != 0) vFailed.push_back(path);
}

void TSerialSet::WriteDistribution() {
    if (!pDistributionCurve || !pDistributionCurve->pX || !pDistributionCurve->pY) return;
    const std::string path = Path("distribution");
    FILE* f = Open(path);
    if (!f) return;
    const CVector& x = *pDistributionCurve->pX;
    const CVector& y = *pDistributionCurve->pY;
    for (unsigned i = 0; i < x.nCount && i < y.nCount; ++i)
        std::fprintf(f, "%e %e\n", x.pfData[i], y.pfData[i]);
    Close(f, path);
}

void TSerialSet::WriteFf0() {
    const std::string path = Path("ff0");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "%e \n", fFrictionalRatio);
    Close(f, path);
}

void TSerialSet::WriteIntegrals(const std::vector<TIntegrationRange>& ranges,
                                const std::vector<TRangeIntegrals>& results, bool bSizeShape) {
    const std::string path = Path("integrals");
    FILE* f = Open(path);
    if (!f) return;
    if (bSizeShape) {
        std::fprintf(f, "smin, smax, fmin, fmax, c, sw, fw, ctot, Mw, Mz, second central moment of Mz, R, second "
                        "central moment R\n");
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const TIntegrationRange& g = ranges[k];
            const TRangeIntegrals& r = results[k];
            std::fprintf(f, "%e %e %e %e %e %e %e %e %e %e %e %e %e\n", g.sMin, g.sMax, g.fMin, g.fMax, r.c, r.sw,
                         r.fw, r.ctot, r.Mw, r.Mz, r.MzSpread, r.R, r.RSpread);
        }
    } else {
        std::fprintf(f, "smin, smax, c, sw, ctot\n");
        for (std::size_t k = 0; k < ranges.size(); ++k)
            std::fprintf(f, "%e %e %e %e %e\n", ranges[k].sMin, ranges[k].sMax, results[k].c, results[k].sw,
                         results[k].ctot);
    }
    Close(f, path);
}

void TSerialSet::WriteListIntegrals(const std::vector<TIntegrationRange>& ranges,
                                    const std::vector<TRangeIntegrals>& results, float fRmsd) {
    const std::string path = Path("integrals");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "smin, smax, c(in range), c(tot), sw(in range), Mwavg(in range), rmsd, rmsd/ctot(%%)\n");
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const TRangeIntegrals& r = results[k];
        std::fprintf(f, "%.3f %.3f  %f %f %.3f %.0f %f %.2f\n", ranges[k].sMin, ranges[k].sMax, r.c, r.ctot, r.sw,
                     CalculateM(r.sw), fRmsd, r.ctot != 0 ? 100.0 * fRmsd / r.ctot : 0.0);
    }
    Close(f, path);
}

void TSerialSet::RunMonteCarlo(TXLAWindow* pWindow, int nIterations, const std::vector<TIntegrationRange>& ranges) {
    const std::string folder = sFolder + "MCdata";
    if (!FolderExists(folder) && !CreateFolder(folder)) {
        nSerialFitState = kSerialMonteCarloFolderFailed;
        return;
    }
    RunMonteCarloDistributions(pWindow, nIterations, kSerialMonteCarloLevel, (folder + "/MC").c_str(), false);
    const std::string path = Path("MCintegrals");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "smin\tsmax\tsavg\tsstd\tslow\tsup\tcavg\tcstd\tclow\tcup (P = 0.68)\n");
    for (const TIntegrationRange& g : ranges) {
        ReportMonteCarloSw(pWindow, g.sMin, g.sMax, kSerialMonteCarloLevel);
        const float* m = SerialMonteCarloResult;
        std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\n", g.sMin, g.sMax, m[0], m[1], m[2], m[3], m[4],
                     m[5], m[6], m[7]);
    }
    Close(f, path);
}

void TSerialSet::WriteReports(TXLAWindow* pWindow) {
    // the experiment and Brimlet files first, so that the error report can name them when they fail
    const std::string xp = UnderscorePath("data", "xp");
    if (!WriteXpFile(pWindow, xp.c_str())) vFailed.push_back(xp);
    const std::string brimlet = UnderscorePath("from_tolvex_series", "brimlet");
    if (!WriteBrimletParameterFile(pWindow, brimlet, xp)) vFailed.push_back(brimlet);
    if (nSerialFitState > 0 || !vFailed.empty()) {
        const std::string path = sFolder + "error.txt";
        std::string text = nSerialFitState > 0 ? SerialFitErrorText(nSerialFitState) : "";
        for (const std::string& failed : vFailed)
            text += (text.empty() ? "could not write " : "\ncould not write ") + failed;
        FILE* f = std::fopen(path.c_str(), "w");
        if (f) {
            std::fprintf(f, "%s", text.c_str());
            std::fclose(f);
        } else {
            vFailed.push_back(path);
        }
    }
}

void WriteContinuousResults(TXLAWindow* pWindow, TSerialSet& set, const std::vector<TIntegrationRange>& ranges,
                            bool bSizeShape, int nIterations) {
    set.WriteDistribution();
    set.WriteFf0();
    if (ranges.empty()) return;
    std::vector<TRangeIntegrals> results;
    for (const TIntegrationRange& g : ranges)
        results.push_back(IntegrateRange(g, bSizeShape));
    set.WriteIntegrals(ranges, results, bSizeShape);
    if (!bSizeShape && bSerialMonteCarlo) set.RunMonteCarlo(pWindow, nIterations, ranges);
}

// ---- fluorescence detection ----

namespace {

using TCorrections = TFluorescenceCorrections;
// The 18 members of the fitted detection, by type.
constexpr char TCorrections::*kDetectionSwitches[] = {
    &TCorrections::bRadialConvolution,    &TCorrections::bFitConvolutionWidth, &TCorrections::bExcitationShadow,
    &TCorrections::bFitConeRadius,        &TCorrections::bSignalTimeDrift,     &TCorrections::bPhotophysicsModel,
    &TCorrections::bFitPhotophysicsRate,  &TCorrections::bFitLimitingSignalLevel, &TCorrections::bLinearTimeDrift,
    &TCorrections::bFitLinearTimeDrift,   &TCorrections::bRadialGradient,      &TCorrections::bFitRadialGradient,
};
constexpr float TCorrections::*kDetectionValues[] = {
    &TCorrections::fConvolutionWidth, &TCorrections::fConeRadius,      &TCorrections::fPhotophysicsRate,
    &TCorrections::fLimitingSignalLevel, &TCorrections::fLinearTimeDrift, &TCorrections::fRadialGradient,
};
static_assert(std::size(kDetectionSwitches) + std::size(kDetectionValues) == 18);

} // namespace

TFluorescenceDetectionState CopyFluorescenceDetection() {
    return {FluorescenceCorrections};
}

void RestoreFluorescenceDetection(const TFluorescenceDetectionState& state) {
    for (char TCorrections::*m : kDetectionSwitches)
        FluorescenceCorrections.*m = state.copy.*m;
    for (float TCorrections::*m : kDetectionValues)
        FluorescenceCorrections.*m = state.copy.*m;
}

std::string FluorescenceSummaryBlock() {
    const TFluorescenceCorrections& c = FluorescenceCorrections;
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

void ReportSerialFileFailures(TXLAWindow* pWindow, int nFailures) {
    if (nFailures < 1) return;
    MessageBox(pWindow, std::to_string(nFailures) + " file(s) of the series could not be written (see error.txt of the sets)",
               "SERIALIZE FIT");
}

void SetSeriesCaption(TXLAWindow* pWindow) {
    const std::vector<std::string> paths = FileListPaths();
    pWindow->SetCaption("SEDIMENTATION ANALYSIS -> " + (paths.empty() ? std::string() : paths.front()) + "...");
}

void RunSetAnalysis(TXLAWindow* pWindow, bool bFit) {
    pWindow->CmShowLastFitInfo();
    pWindow->CmRun();
    if (bFit) pWindow->CmFit();
    if (nScans > 0) ScanSetRmsd();
}

bool StopRequested(TXLAWindow* pWindow) {
    if (!bSerialFitInterrupted) return false;
    if (YesTo(pWindow, "stop series?")) return true;
    bSerialFitInterrupted = 0;
    return false;
}

void ApplySetParameters(TXLAWindow* pWindow, const TSetParameters& p) {
    const int nRestored = bSerialRestoreParams ? OfferTmpBestParams(pWindow, 0) : 0;
    // the template only when the first set was saved (a missing file would stop every set with a box)
    if (!nRestored && FileExists(p.sTemplate)) ReloadTmpBestParams(pWindow, p.sTemplate);
    if (p.bOverwriteFds) RestoreFluorescenceDetection(p.fds);
    if (p.bOverwriteRightLimit) {
        fFitRightLim = p.fRightLimit;
        ClampRightFitLimit();
    }
    if (p.bFloatBottom) {
        bFitBottom = 1;
        pnFitVectorFlags[14] = 1;
    }
}
