// The steps the serial fits share (see serial_fit.h).
#include "fitting/commands/serial_fit.h"

#include <cmath>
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
#include "numerics/hydro/solvent.h"
#include "numerics/serial_fit_state.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"

char bSerialFitRestoreParams = 0;
// A second name for the same variable: setting or clearing either one changes both.
char& bSerialRestoreParams = bSerialFitRestoreParams;
char bSerialMonteCarlo = 0;
char bSerialFitInterrupted = 0;

// Without bSizeShape only c, sw and ctot are filled; the frictional ratio, mass and radius members
// keep the values TRangeIntegrals starts with.
TRangeIntegrals IntegrateRange(const TIntegrationRange& range, bool bSizeShape) {
    TRangeIntegrals r;
    if (!bSizeShape) {
        IntegrateDistribution(range.sMin, range.sMax, &r.c, &r.sw, &r.ctot, nullptr, nullptr, nullptr);
    } else {
        // the rectangle of the s and f/f0 limits typed for this range
        const TSizeShapeIntegrals s =
            IntegrateSizeShape(pfSizeShapeS, range.sMin, range.sMax, pfSizeShapeFf0, range.fMin, range.fMax);
        r.c = s.fSignal;
        r.sw = s.fMeanS;
        r.ctot = s.fTotal;
        r.fw = s.fMeanFf0;
        r.Mw = s.fMeanM;
        r.Mz = s.fZAverageM;
        r.MzSpread = s.fMSpread;
        r.R = s.fMeanRh;
        r.RSpread = s.fRhSpread;
    }
    return r;
}

namespace {

bool YesTo(TXLAWindow* w, const char* text) {
    return MessageBox(w, text, "SERIALIZE FIT", TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

} // namespace

void AskIntegrationRanges(TXLAWindow* pWindow, bool bFf0, int nDefaultIterations,
                          std::vector<TIntegrationRange>& ranges, int* pnIterations) {
    // The grid counts from 1, so its ends are the elements 1 and nDistributionPoints.
    const bool bGrid = nDistributionPoints > 0 && pDistribution[0];
    const float sLow = bGrid ? pDistribution[0][1] : 1.0f;
    const float sHigh = bGrid ? pDistribution[0][nDistributionPoints] : 10.0f;
    for (;;) {
        TIntegrationRange range;
        // Cancel at either s limit drops this range but still leads to the question for another
        // one, so the list can end up empty.
        if (AskFloatInWindow(pWindow, range.sMin, sLow, true, "s min for integration", "SERIALIZE FIT") &&
            AskFloatInWindow(pWindow, range.sMax, sHigh, true, "s max for integration", "SERIALIZE FIT")) {
            if (bFf0) {
                // The model's own limits are filled in first and the answers of the two boxes are
                // not tested: the range is kept even when they are cancelled.
                range.fMin = fFf0Min;
                range.fMax = fFf0Max;
                AskFloatInWindow(pWindow, range.fMin, range.fMin, true, "ff0 min for integration", "SERIALIZE FIT");
                AskFloatInWindow(pWindow, range.fMax, range.fMax, true, "ff0 max for integration", "SERIALIZE FIT");
            }
            ranges.push_back(range);
        }
        // The size is tested first, so the question is no longer asked once the list is full.
        if (int(ranges.size()) >= kMaxIntegrationRanges || !YesTo(pWindow, "another integration range?")) break;
    }
    *pnIterations = 0;
    bSerialMonteCarlo = 0;
    // Cancel in the number box does not cancel the analysis, it takes the default count. An entry
    // of 1.9 is floored to 1, which leaves bSerialMonteCarlo at 0; 2 is the smallest count that
    // turns it on.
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

void TSerialSet::WriteDistribution() {
    // Without a curve no file is opened.
    if (!pDistributionCurve || !pDistributionCurve->pX || !pDistributionCurve->pY) return;
    const std::string path = Path("distribution");
    FILE* f = Open(path);
    if (!f) return;
    const CVector& x = *pDistributionCurve->pX;
    const CVector& y = *pDistributionCurve->pY;
    // The shorter vector ends the loop: 200 x values with 199 y values give 199 lines.
    for (unsigned i = 0; i < x.nCount && i < y.nCount; ++i)
        std::fprintf(f, "%e %e\n", x.pfData[i], y.pfData[i]);
    Close(f, path);
}

void TSerialSet::RunMonteCarlo(TXLAWindow* pWindow, int nIterations, const std::vector<TIntegrationRange>& ranges) {
    const std::string folder = sFolder + "MCdata";
    // No box is shown during a series. The code is left in nSerialFitState, which WriteReports
    // passes on to the error report, so this step has to run before WriteReports.
    if (!FolderExists(folder) && !CreateFolder(folder)) {
        nSerialFitState = kSerialMonteCarloFolderFailed;
        return;
    }
    // One run serves all ranges; the loop below only evaluates it between the limits of each
    // range.
    RunMonteCarloDistributions(pWindow, nIterations, kSerialMonteCarloLevel, (folder + "/MC").c_str(), false);
    const std::string path = Path("MCintegrals");
    FILE* f = Open(path);
    if (!f) return;
    std::fprintf(f, "smin\tsmax\tsavg\tsstd\tslow\tsup\tcavg\tcstd\tclow\tcup (P = 0.68)\n");
    for (const TIntegrationRange& g : ranges) {
        ReportMonteCarloSw(pWindow, g.sMin, g.sMax, kSerialMonteCarloLevel);
        // The result array is shared and filled anew for every range, so its line must be written
        // before the next report.
        const float* m = SerialMonteCarloResult;
        std::fprintf(f, "%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\t%e\n", g.sMin, g.sMax, m[0], m[1], m[2], m[3], m[4],
                     m[5], m[6], m[7]);
    }
    Close(f, path);
}

void TSerialSet::WriteReports(TXLAWindow* pWindow) {
    // the experiment and Brimlet files first, so that the error report can name them when they fail
    const std::string xp = UnderscorePath("data", "xp");
    // A failed file is noted and the work goes on. The Brimlet writer is given the xp path, so the
    // xp file is attempted first.
    if (!WriteXpFile(pWindow, xp.c_str())) vFailed.push_back(xp);
    const std::string brimlet = UnderscorePath("from_tolvex_series", "brimlet");
    if (!WriteBrimletParameterFile(pWindow, brimlet, xp)) vFailed.push_back(brimlet);
    WriteErrorReport(nSerialFitState);
}

void WriteContinuousResults(TXLAWindow* pWindow, TSerialSet& set, const std::vector<TIntegrationRange>& ranges,
                            bool bSizeShape, int nIterations) {
    set.WriteDistribution();
    set.WriteFf0();
    if (ranges.empty()) return;
    // Filled in the order of the ranges: results[k] belongs to ranges[k], which the writer needs
    // to pair limits with integrals.
    std::vector<TRangeIntegrals> results;
    for (const TIntegrationRange& g : ranges)
        results.push_back(IntegrateRange(g, bSizeShape));
    set.WriteIntegrals(ranges, results, bSizeShape);
    // Comes last and needs at least one range, because of the return above for an empty list.
    if (!bSizeShape && bSerialMonteCarlo) set.RunMonteCarlo(pWindow, nIterations, ranges);
}

void ReportSerialFileFailures(TXLAWindow* pWindow, int nFailures) {
    if (nFailures < 1) return;
    MessageBox(pWindow, std::to_string(nFailures) + " file(s) of the series could not be written (see error.txt of the sets)",
               "SERIALIZE FIT");
}

void SetSeriesCaption(TXLAWindow* pWindow) {
    // An empty file list leaves the path out, and the caption then ends in "-> ...".
    const std::vector<std::string> paths = FileListPaths();
    pWindow->SetCaption("SEDIMENTATION ANALYSIS -> " + (paths.empty() ? std::string() : paths.front()) + "...");
}

void RunSetAnalysis(TXLAWindow* pWindow, bool bFit) {
    pWindow->CmShowLastFitInfo();
    pWindow->CmRun();
    if (bFit) pWindow->CmFit();
    // The rmsd is taken after Run and Fit, so that it describes the curves they left; it is
    // skipped without scans.
    if (nScans > 0) ScanSetRmsd();
}

bool StopRequested(TXLAWindow* pWindow) {
    if (!bSerialFitInterrupted) return false;
    if (YesTo(pWindow, "stop series?")) return true;
    // Without clearing the flag the question would come back after the next set although no key
    // was pressed.
    bSerialFitInterrupted = 0;
    return false;
}

void ApplySetParameters(TXLAWindow* pWindow, const TSetParameters& p) {
    // The set's own saved parameters have priority; the template is loaded only when nothing was
    // restored.
    const int nRestored = bSerialRestoreParams ? OfferTmpBestParams(pWindow, 0) : 0;
    // the template only when the first set was saved (a missing file would stop every set with a box)
    if (!nRestored && FileExists(p.sTemplate)) ReloadTmpBestParams(pWindow, p.sTemplate);
    // The overrides follow the loading of parameters, because a file loaded after them could
    // replace their values.
    if (p.bOverwriteFds) RestoreFluorescenceDetection(p.fds);
    if (p.bOverwriteRightLimit) {
        // The limit was chosen on the first data set and may lie outside the data of this one,
        // hence the clamp.
        fFitRightLim = p.fRightLimit;
        ClampRightFitLimit();
    }
    // Can only switch floating on; when false, the setting that came with the loaded parameters
    // stays.
    if (p.bFloatBottom) {
        SetModelValue(bFitBottom, 1);
    }
}
