// Plot menu: the plot tools of the folder "bin" and WEXAL (878-883, 899-901).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "display/commands/external_plots.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_options.h"
#include "numerics/error_box.h"
#include "numerics/number_text.h"
#include "numerics/services/paths.h"
#include "numerics/services/services.h"
#include "platform/dialogs.h"
#include "platform/services.h"
#include "plot/winplot.h"

namespace {

// The ranges the common prompts settle.
struct TPlotRanges {
    // Radii between which data are shown; they can be narrower than the axis range below.
    float fDataFrom = 0, fDataTo = 0;
    // Signal range; both 0 is the pair sent when the user asks for automatic limits.
    float fYMin = 0, fYMax = 0;
    float fAxisFrom = 0, fAxisTo = 0;
    // Number of scans to plot, held as a float because it is asked for and passed on like the
    // ranges.
    float fScans = 0;
};

// Selects the questions: Fit adds the automatic y range, and Movie skips the number of scans.
enum class TPromptKind { Data3D, Movie, Fit };

// Only an explicit Yes counts; any other result of the box is taken as No.
bool YesTo(TXLAWindow* w, const char* text, const char* caption) {
    return MessageBox(w, text, caption, TBoxButtons::YesNo, TBoxIcon::Question) == kIdYes;
}

// Prompts 1-5, and 6 (scans to plot) unless kind is Movie.
TPlotRanges AskPlotRanges(TXLAWindow* w, TPromptKind kind) {
    // Reads pDataPlot without a check, so callers must have passed ScanPlotPossible first. The
    // answers build on each other: each prompt starts from what the earlier ones settled.
    TPlotRanges r;
    r.fDataFrom = r.fAxisFrom = pDataPlot->fXMin;
    r.fDataTo = r.fAxisTo = pDataPlot->fXMax;
    const bool bFitLimits = YesTo(w, "show data within fitting limits?", "PLOT 3D");
    if (bFitLimits) {
        r.fDataFrom = r.fAxisFrom = fFitLeftLim;
        r.fDataTo = r.fAxisTo = fFitRightLim;
    }
    // This answer replaces only the axis range and comes after the fit limits, so both can hold.
    // With fit limits 6.1 to 7.1 and a cell from 6.0 to 7.2, two Yes answers show data from 6.1 to
    // 7.1 on an axis from 6.0 to 7.2.
    const bool bCell = YesTo(w, "radial axis range from meniscus to bottom?", "PLOT 3D");
    if (bCell) {
        r.fAxisFrom = fMeniscus;
        r.fAxisTo = fBottom;
    }
    if (!bFitLimits && !bCell) MessageBox(w, "using current display limits in the TOLVEX data plot", "PLOT 3D");

    r.fYMin = pDataPlot->fYMin;
    r.fYMax = pDataPlot->fYMax;
    const char* pszCaption = kind == TPromptKind::Fit ? "PLOT FIT" : "PLOT 3D";
    bool bAuto = false;
    if (kind == TPromptKind::Fit && YesTo(w, "auto y-axis limits?", "PLOT FIT")) {
        r.fYMin = r.fYMax = 0.0f;
        bAuto = true;
    }
    // Automatic limits skip this question, since a y-min or y-max typed here would overwrite the
    // 0, 0 pair.
    if (!bAuto && !YesTo(w, "use current y-axis limits?", pszCaption)) {
        AskFloatInWindow(w, r.fYMin, r.fYMin, true, "y-min", "PLOT 3D");
        AskFloatInWindow(w, r.fYMax, r.fYMax, true, "y-max", "PLOT 3D");
    }
    // A movie takes every scan, so it returns before the prompt for their number.
    if (kind == TPromptKind::Movie) {
        r.fScans = float(nScans);
        return r;
    }
    // The proposal is capped at 20: 12 scans propose 12, 150 scans propose 20. The user may enter
    // more, and an entry above nScans is cut back to nScans.
    r.fScans = nScans < 20 ? float(nScans) : 20.0f;
    AskFloatInWindow(w, r.fScans, r.fScans, true,
                     kind == TPromptKind::Fit ? "#of scans to plot (constant time interval)" : "#of scans to plot",
                     pszCaption);
    if (r.fScans > float(nScans)) r.fScans = float(nScans);
    return r;
}

// The order is part of the tools' interface: data range, y range, axis range, each as lower then
// upper value.
std::vector<std::string> RangeArguments(const TPlotRanges& r) {
    return {FormatExponent(r.fDataFrom), FormatExponent(r.fDataTo),  FormatExponent(r.fYMin),
            FormatExponent(r.fYMax),     FormatExponent(r.fAxisFrom), FormatExponent(r.fAxisTo)};
}

// Tests all that the scan plots share, including the data plot that AskPlotRanges reads. Light
// scattering and equilibrium data are turned away here.
bool ScanPlotPossible(int k) {
    return nScans > 0 && !bDlsData && !bEquilibriumData && bPlotToolPresent[k] && pDataPlot;
}

// Starts tool k with the code, the temp folder, the count, the data type, the ranges, then the extras.
void StartScanPlotTool(int k, int nCount, const TPlotRanges& r, std::vector<std::string> extras,
                       const std::string& movie = "") {
    // The arguments are positional. A movie name goes in right after the temp folder and shifts
    // all later ones by one place; without it, nothing is put in its place. Tool 1 thus gets ten
    // arguments: folder, count, type, six range values and the number of scans.
    std::vector<std::string> args{szTempFolder};
    if (!movie.empty()) args.push_back(movie);
    args.push_back(std::to_string(nCount));
    args.push_back(std::to_string(PlotDataTypeCode()));
    for (std::string& a : RangeArguments(r))
        args.push_back(std::move(a));
    for (std::string& a : extras)
        args.push_back(std::move(a));
    StartPlotTool(k, args);
}

// The folder of the loaded data (the folder of the saved-parameter path).
std::string DataFolder() {
    // Callers append a file name directly to this, so the folder has to end with its separator.
    return SplitPath(szTmpParsPath).sFolder;
}

// The arrays count from 1: v[0] is not looked at, and n must be at least 1 because v[1] is read
// unconditionally.
float Smallest(const float* v, int n) {
    float m = v[1];
    for (int p = 2; p <= n; ++p)
        m = std::min(m, v[p]);
    return m;
}
float Largest(const float* v, int n) {
    float m = v[1];
    for (int p = 2; p <= n; ++p)
        m = std::max(m, v[p]);
    return m;
}

// The current values serve as proposals and are replaced in place by the entries.
void AskRange(TXLAWindow* w, const char* pszAxis, float& fMin, float& fMax) {
    const std::string lo = std::string("minimum value for ") + pszAxis + " in distribution plot";
    const std::string hi = std::string("maximum value for ") + pszAxis + " in distribution plot";
    AskFloatInWindow(w, fMin, fMin, true, lo.c_str(), "PLOT FIT");
    AskFloatInWindow(w, fMax, fMax, true, hi.c_str(), "PLOT FIT");
}

} // namespace

void TXLAWindow::CmPlotData3D() {
    if (!ScanPlotPossible(1)) return;
    // The files are written before any question is asked, so a failed export ends the command
    // without troubling the user with prompts.
    const int nCount = WriteDataFiles();
    if (nCount == 0) return;
    const TPlotRanges r = AskPlotRanges(this, TPromptKind::Data3D);
    StartScanPlotTool(1, nCount, r, {FormatExponent(r.fScans)});
}

void TXLAWindow::CmMakeSedimentationMovie() {
    if (!ScanPlotPossible(2)) return;
    const int nCount = WriteDataFiles();
    if (nCount == 0) return;
    const TPlotRanges r = AskPlotRanges(this, TPromptKind::Movie);
    TFileDialogRequest request;
    request.sTitle = "select filename for movie file";
    request.nFilterIndex = 1;
    request.sInitialFolder = DataFolder();
    request.sProposedName = DataFolder() + "sedmovie.avi";
    request.sDefaultExtension = "avi";
    std::string movie;
    // Cancelling the file dialog starts nothing, though the data files are already in the temp
    // folder by then.
    if (!RunSaveFileDialog(this, request, movie)) return;
    StartScanPlotTool(2, nCount, r, {FormatExponent(r.fScans)}, movie);
}

void TXLAWindow::CmMatlabPlotDataFitRes() {
    if (!ScanPlotPossible(3)) return;
    const int nCount = WriteDataFiles();
    // The fit files are tried only after the data files have succeeded; the tool needs both sets.
    if (nCount == 0 || WriteFitFiles() == 0) return;
    const TPlotRanges r = AskPlotRanges(this, TPromptKind::Fit);
    StartScanPlotTool(3, nCount, r, {FormatExponent(r.fScans)});
}

void TXLAWindow::CmMatlabPlotDataFitResDistribution() {
    if (!ScanPlotPossible(4)) return;
    if (!bModelCofS && !bModelBimodalFf0 && !bModelBimodalFf0Discrete) return;
    // Written without the closing line, so it goes to "dist.dat". Its success also proves that the
    // distribution grid exists and has at least one point, which the s range below relies on.
    if (!WriteDistributionFile(false, nullptr)) return;
    const int nCount = WriteDataFiles();
    if (nCount == 0 || WriteFitFiles() == 0) return;
    const TPlotRanges r = AskPlotRanges(this, TPromptKind::Fit);
    // The proposed s range is the first and last grid value, at indices 1 and nDistributionPoints.
    float sMin = pDistribution[0][1], sMax = pDistribution[0][nDistributionPoints];
    AskRange(this, "s-axis", sMin, sMax);
    StartScanPlotTool(4, nCount, r, {FormatExponent(r.fScans), FormatExponent(sMin), FormatExponent(sMax)});
}

void TXLAWindow::CmMatlabPlotSizeShapeDistribution() {
    if (!bModelCofSff0 && !bModelCofSff0Discrete) return;
    if (!bPlotToolPresent[5]) return;
    // the ranges are proposed from the two-dimensional grid: nothing to plot before it exists
    const int n = nSizeShapePoints;
    if (n < 1 || !pfSizeShapeM || !pfSizeShapeD || !pfSizeShapeRh || nDistributionPoints < 1 ||
        !pDistribution[0] || nFf0Values < 1 || !pfFrictionalRatioValues)
        return;
    WriteSizeShapeDistributionFile();
    // The plot the parameter dialog chose for the distribution panel: M against f/f0, s against Stokes radius,
    // D or M, or the map of s against f/f0.
    const int nKind = bFirstRangeIsM ? 2
                      : bSecondRangeIsRh ? 3
                      : bSecondRangeIsD ? 4
                      : bSecondRangeIsM ? 5
                                         : 1;
    // Each pair starts at 0, 0 and is filled only if the chosen plot has that axis. All five pairs
    // are passed regardless, so every value keeps its position in the argument list.
    float s[2] = {0, 0}, f[2] = {0, 0}, m[2] = {0, 0}, rh[2] = {0, 0}, d[2] = {0, 0};
    // Kind 2 plots M against f/f0 and is the only one without an s axis.
    if (nKind != 2) {
        s[0] = pDistribution[0][1];
        s[1] = pDistribution[0][nDistributionPoints];
        AskRange(this, "s-axis", s[0], s[1]);
    }
    if (nKind == 1 || nKind == 2) {
        f[0] = pfFrictionalRatioValues[1];
        f[1] = pfFrictionalRatioValues[nFf0Values];
        AskRange(this, "ff0-axis", f[0], f[1]);
    }
    if (nKind == 2 || nKind == 5) {
        // Converted from Da to the kDa named in the prompt: 66000 is proposed as 66.
        m[0] = Smallest(pfSizeShapeM, n) / 1000.0f;
        m[1] = Largest(pfSizeShapeM, n) / 1000.0f;
        AskRange(this, "M-axis (kDa)", m[0], m[1]);
    }
    if (nKind == 3) {
        rh[0] = Smallest(pfSizeShapeRh, n);
        rh[1] = Largest(pfSizeShapeRh, n);
        AskRange(this, "Rh-axis (nm)", rh[0], rh[1]);
    }
    if (nKind == 4) {
        // Scaled so that the proposal has a handy size: 6e-7 is shown as 6. The scaled value is
        // also what the tool receives.
        d[0] = Smallest(pfSizeShapeD, n) * 1e7f;
        d[1] = Largest(pfSizeShapeD, n) * 1e7f;
        AskRange(this, "D-axis (F)", d[0], d[1]);
    }
    std::vector<std::string> args{szTempFolder, std::to_string(nKind), bModelCofSff0Discrete ? "1" : "0"};
    // The order s, f/f0, M, Rh, D must stay fixed. With the folder, the kind and the discrete flag
    // in front, this makes 13 arguments for each kind.
    for (const float* range : {s, f, m, rh, d}) {
        args.push_back(FormatExponent(range[0]));
        args.push_back(FormatExponent(range[1]));
    }
    StartPlotTool(5, args);
}

void TXLAWindow::CmPlotTriangulatedStructure() {
    if (!bPlotToolPresent[6]) return;
    TFileDialogRequest request;
    request.sTitle = "select the triangulated structure file";
    request.nFilterIndex = 1;
    request.sInitialFolder = DataFolder();
    request.sProposedName = "*.*";
    std::vector<std::string> paths;
    // Only the first chosen file is used; cancelling or an empty choice ends the command.
    if (!RunOpenFileDialog(this, request, paths) || paths.empty()) return;
    StartPlotTool(6, {paths.front()});
}

// Chooses the export by the type of data: light scattering and equilibrium data have their own
// writers and options, and all other scans go through the svdfr file.
void TXLAWindow::CmWexalDataFitResidualsPlot() {
    if (nScans < 1) return;
    if (bDlsData) {
        LaunchWexalDls(this);
        return;
    }
    if (bEquilibriumData) {
        LaunchWexalSE(this);
        return;
    }
    if (!pDataPlot || WriteWexalSvdfrData(nullptr) == 0) return;
    StartWexal(this, "--svdfr", szTempFolder + "svdfrdata.dat");
}

void TXLAWindow::CmWexalDistributionPlot() {
    if (nScans < 1 || !pDataPlot) return;
    // The closing line sends the output to "dist.txt", the same name that is handed to WEXAL
    // below; the two must agree.
    if (!WriteDistributionFile(true, nullptr)) return;
    if (bDlsData) MessageBox(this, "WEXAL distribution will be in log10(R/nM)", "Attention");
    StartWexal(this, "--cofs", szTempFolder + "dist.txt", "executable", true);
}

void TXLAWindow::CmWexalPlots() {
    if (nScans < 1) return;
    // The two questions are independent: a No here still leads to the one about c(s), provided the
    // model is a continuous one.
    if (YesTo(this, "WEXAL for data, fit, and residuals?", "WEXAL")) {
        if (bDlsData)
            LaunchWexalDls(this);
        else if (bEquilibriumData)
            LaunchWexalSE(this);
        else
            CmWexalDataFitResidualsPlot();
    }
    if (bModelContinuous && YesTo(this, "WEXAL for c(s)?", "WEXAL")) CmWexalDistributionPlot();
}
