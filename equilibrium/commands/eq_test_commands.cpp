// The approach-to-equilibrium test on the main window (command 645): grouping into series, the per-series
// questions, the test's plots in the data and residual panels, the result files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "equilibrium/commands/eq_test_commands.h"

#include "display/commands/display_plots.h"
#include "equilibrium/commands/equilibrium_modes.h"
#include "display/display_state.h"
#include "app/file_choosers.h"
#include "display/commands/paint.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/equilibrium_groups.h"
#include "data/file_list.h"
#include "data/panel_layout.h"
#include "data/scan_set.h"
#include "data/zoom_history.h"
#include "equilibrium/eq_test.h"
#include "fitting/model_flags.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/services/preference_values.h"
#include "numerics/services/services.h"
#include "numerics/services/sounds.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

namespace {

constexpr const char* kCaption = "EQ TEST";

// Scan lists are 1-based: entry 1 is the first scan and entry pnSeriesSize[s] the last, so a
// series of 3 scans ends at entry 3. The series must hold at least one scan, as an empty one would
// read entry 0.
int LastScan(int s) {
    return ppnSeriesScans[s][pnSeriesSize[s]];
}
int FirstScan(int s) {
    return ppnSeriesScans[s][1];
}
// Rounds down to whole krpm, so 42500 rpm gives 42. It is used for texts and legends only; speeds
// are compared by their unrounded header value.
int SpeedK(int nScan) {
    return int(std::floor(0.001 * double(pScanHeaders[nScan].fRotorSpeed)));
}

// The comparison range of every series: the fit-limit point indices of its last scan.
void SetRangesFromFitLimits() {
    for (int s = 1; s <= nSeries; s++) {
        const int last = LastScan(s);
        // Point indices start at 1, so a missing limit array or an index of 0 counts as no limit,
        // and the range then runs from point 1 to the last point of the scan.
        pnSeriesFirstPoint[size_t(s)] = pnFitLeftIndex && pnFitLeftIndex[last] > 0 ? pnFitLeftIndex[last] : 1;
        pnSeriesLastPoint[size_t(s)] =
            pnFitRightIndex && pnFitRightIndex[last] > 0 ? pnFitRightIndex[last] : pnScanPoints[last];
    }
}

// The last scan of the series against radius in the auxiliary plot over the data and residual panels.
struct AuxProfile {
    // x and y own the numbers, while vx and vy are wrapped around them and curve is built from the
    // addresses of vx and vy. The object is therefore kept on the heap and replaced whole, never
    // copied or moved.
    std::vector<float> x, y;
    CVector vx, vy;
    CCurve curve{&vx, &vy};
};
std::unique_ptr<AuxProfile> pAuxProfile;

void ShowSeriesProfile(TXLAWindow* pWindow, int s) {
    const int last = LastScan(s);
    const int n = pnScanPoints[last];
    // References, so the clamping below also corrects the stored range, which AskRadiusRange later
    // uses as indices for its defaults.
    int& first = pnSeriesFirstPoint[size_t(s)];
    int& end = pnSeriesLastPoint[size_t(s)];
    // std::clamp needs an upper bound not below the lower one; max(n, 1) ensures that even for n =
    // 0.
    first = std::clamp(first, 1, std::max(n, 1));
    end = std::clamp(end, 1, std::max(n, 1));
    // The plot of the previous call was given the address of the curve inside pAuxProfile, so the
    // plot arrays are released before that object is replaced.
    FreePlotArrays(pWindow);
    pAuxProfile = std::make_unique<AuxProfile>();
    // Both ends are inclusive: points 5 to 8 give 4. A reversed range gives 0 instead of a
    // negative size.
    const int count = std::max(end - first + 1, 0);
    // One element more than count, because the data start at index 1 and element 0 stays unused.
    pAuxProfile->x.assign(size_t(count) + 1, 0.0f);
    pAuxProfile->y.assign(size_t(count) + 1, 0.0f);
    // p walks the points of the scan and j the positions in the profile: with first = 5, point 5
    // goes to position 1 and point 8 to position 4.
    for (int p = first, j = 1; p <= end; p++, j++) {
        pAuxProfile->x[size_t(j)] = ppfRadius[last][p];
        pAuxProfile->y[size_t(j)] = EqTestValue(last, p);
    }
    pAuxProfile->vx.Wrap(pAuxProfile->x.data(), count, 1);
    pAuxProfile->vy.Wrap(pAuxProfile->y.data(), count, 1);
    auto* plot = new CWINPlot;
    plot->SetRect(nDataPanelTop, 75, nResidualsPanelBottom, 975);
    plot->AddCurve(&pAuxProfile->curve);
    plot->SetCurveStyle(0, -1);
    plot->SetCurveColor(0, MakeColor(0, 0, 0));
    plot->SetXLabel("radius");
    plot->SetYLabel("signal");
    pAuxPlot = plot;
    Repaint(pWindow);
}

// Cells and wavelengths are parallel lists whose valid length is count. Trimming both to count
// first drops anything beyond it, so the new pair lands at the same index in each: with count = 2
// it goes to index 2 and count becomes 3.
void AddCombination(std::vector<int>& cells, std::vector<float>& wavelengths, int& count, int nScan) {
    cells.resize(size_t(count));
    wavelengths.resize(size_t(count));
    // Copies first: the header fields are packed, a reference to them would be misaligned.
    const int cell = pScanHeaders[nScan].nCell;
    const float wavelength = pScanHeaders[nScan].fWavelength;
    cells.push_back(cell);
    wavelengths.push_back(wavelength);
    count++;
}

// Asks r-min and r-max until the range holds a point; false when either is cancelled.
bool AskRadiusRange(int s) {
    const int last = LastScan(s);
    for (;;) {
        float rmin = 0.0f, rmax = 0.0f;
        // The default is the radius at the present edge of the range. A cancel at either question
        // returns before SetSeriesRadiusRange is called in that round, so an r-min already typed
        // is dropped.
        if (!AskFloat(rmin, ppfRadius[last][pnSeriesFirstPoint[size_t(s)]], true, "r-min:", kCaption)) return false;
        if (!AskFloat(rmax, ppfRadius[last][pnSeriesLastPoint[size_t(s)]], true, "r-max:", kCaption)) return false;
        if (SetSeriesRadiusRange(s, rmin, rmax)) return true;
    }
}

// Plots of the test: the rmsd plot in the data panel, the differences in the residual panel, the profiles.
std::unique_ptr<CWINPlot> pOwnedEqTestPlot;

void AddSeriesCurve(CWINPlot* plot, CCurve* curve, const char* legend, int style, TColor colour) {
    if (!plot || !curve) return;
    plot->AddCurve(curve);
    // The curve just added is the last one. Its number can't be derived from the series number,
    // because skipped series add no curve.
    const int i = plot->nCurves - 1;
    plot->SetCurveStyle(i, style);
    plot->SetCurveColor(i, colour);
    if (legend) plot->SetCurveLegend(i, legend);
}

// Writes approach_to_eq_test_1.txt ... for the included series of two or more scans.
void SaveResults(TXLAWindow* pWindow) {
    if (MessageBox(pWindow, "save approach to equilibrium data?", kCaption, TBoxButtons::YesNo) != kIdYes) return;
    std::string path = szDataDirectory + "approach_to_eq_test.txt";
    if (!ChooseSaveFile(pWindow, path, "input file", "txt")) return;
    WriteApproachToEqResults(path);
}

} // namespace

void GroupScansBySeries(TXLAWindow* pWindow) {
    FreeSeries();
    // Set back before the scans are collected, so that a 0 from an earlier grouping does not carry
    // over into this one.
    bAllSeriesOneCell = 1;
    CollectEquilibriumSeries(5.0f);
    DeriveSeriesData();
}

void AskSeriesQuestions(TXLAWindow* pWindow) {
    // In a realtime update with keep-going set, unset ranges are still filled in, but no dialog
    // opens and the inclusion flag stays as it was.
    const bool bQuiet = bRealtimeActive && bEqTestKeepGoing;
    for (int s = 1; s <= nSeries; s++) {
        // A cell and wavelength refused once stay refused: later series of the same combination
        // are dropped without a question, also in later updates, until the command starts anew and
        // clears the lists.
        if (IsExcludedCombination(FirstScan(s))) {
            pnSeriesIncluded[size_t(s)] = 0;
            continue;
        }
        bEqTestAsking = 1;
        // 0 and 0 mark a range that was never set, as for a series that first appears during an
        // update. Ranges already chosen by the user are kept.
        if (pnSeriesFirstPoint[size_t(s)] == 0 && pnSeriesLastPoint[size_t(s)] == 0) {
            const int last = LastScan(s);
            pnSeriesFirstPoint[size_t(s)] = pnFitLeftIndex[last];
            pnSeriesLastPoint[size_t(s)] = pnFitRightIndex[last];
        }
        if (bQuiet) continue;
        bool bExcluded = false;
        for (;;) {
            // Drawn again in each pass, so that newly entered limits are visible before the user
            // is asked to accept them.
            ShowSeriesProfile(pWindow, s);
            const int last = LastScan(s);
            if (!bAllSeriesOneCell && !IsAcceptedCombination(last)) {
                char text[200];
                std::snprintf(text, sizeof text, "cell %d, %.0f nm, %d krpm\nInclude this (cell/wl) series in time-course plot?",
                              int(pScanHeaders[last].nCell), double(pScanHeaders[last].fWavelength), SpeedK(last));
                if (MessageBox(pWindow, text, kCaption, TBoxButtons::YesNo) != kIdYes) {
                    AddCombination(pnExcludedCells, pfExcludedWavelengths, nExcluded, last);
                    pnSeriesIncluded[size_t(s)] = 0;
                    bExcluded = true;
                    break;
                }
            }
            PlayInfoSound();
            char text[200];
            std::snprintf(text, sizeof text,
                          "accept radial limits for comparison of %d kprm series? \n(otherwise set new ones to exclude "
                          "region or artifacts)",
                          SpeedK(last));
            if (MessageBox(pWindow, text, kCaption, TBoxButtons::YesNo) == kIdYes) break;
            // Cancelling the radius questions ends the loop with the present range; the series is
            // still included.
            if (!AskRadiusRange(s)) break;
        }
        // The break above leaves only the inner loop, so this flag keeps a refused series from
        // being marked as included and accepted below.
        if (bExcluded) continue;
        pnSeriesIncluded[size_t(s)] = 1;
        AddCombination(pnAcceptedCells, pfAcceptedWavelengths, nAccepted, LastScan(s));
    }
    bEqTestAsking = 0;
    // The quiet path draws no profile, so it has nothing to release. Otherwise the plot arrays go
    // first and then the data their curve was built on.
    if (!bQuiet) {
        FreePlotArrays(pWindow);
        pAuxProfile.reset();
    }
    bAuxPlotShown = 0;
}

bool SetUpEqTestPlots(TXLAWindow* pWindow) {
    AllocEqTestCurves();
    // Loops over the addresses of the panel pointers, so the globals themselves receive the new
    // plots. Deleting a null pointer does nothing.
    for (CWINPlot** plot : {&pDataPlot, &pResidualsPlot}) {
        delete *plot;
        *plot = new CWINPlot;
    }
    pDataPlot->SetRect(nDataPanelTop, 75, nDataPanelBottom, 975);
    pDataPlot->SetYLabel("rmsd difference");
    pDataPlot->SetXLabel("time difference to last scan in series (hours)");
    pDataPlot->ToggleConnectPoints();
    pResidualsPlot->SetRect(nResidualsPanelTop, 75, nResidualsPanelBottom, 975);
    pResidualsPlot->SetYLabel("difference last 2 scans");
    pResidualsPlot->SetXLabel("radius (cm)");
    // The assignment destroys the previous plot, so pEqTestPlot must be set again right after it.
    pOwnedEqTestPlot = std::make_unique<CWINPlot>();
    pEqTestPlot = pOwnedEqTestPlot.get();
    pEqTestPlot->SetRect(60, 650, 300, 965);
    pEqTestPlot->SetYLabel("relative signal of last scan");
    pEqTestPlot->SetXLabel("radius");
    pEqTestPlot->ToggleConnectPoints();
    pEqTestPlot->HideTickLabels();
    pEqTestPlot->SetBackgroundFill(false);
    bEqTestPlotsReady = 1;
    Repaint(pWindow);
    return true;
}

void RunEquilibriumTest(TXLAWindow* pWindow) {
    if (nScans < 1) return;
    // The plots are built on first use and again on each pass of a realtime update.
    if ((!bEqTestPlotsReady || bRealtimeActive) && !SetUpEqTestPlots(pWindow)) {
        bEqTestMode = 0;
        return;
    }
    // A changed number of series is the signal for new questions and new curves. When the command
    // has just grouped the same scans, the count stays equal here and the user is not asked twice.
    const int before = nSeries;
    GroupScansBySeries(pWindow);
    if (nSeries != before) {
        AskSeriesQuestions(pWindow);
        SetUpEqTestPlots(pWindow);
    }
    // The curves are allocated per series, so nothing is drawn unless their number matches the
    // present grouping.
    if (nSeries != nEqTestCurveSeries) {
        ShowError("error in equilibrium test function", 0);
    } else {
        ComputeEqTestCurves();
        for (CWINPlot* plot : {pDataPlot, pResidualsPlot, pEqTestPlot}) plot->ClearCurves();
        // Switched off while the curve colours are picked, and restored once the last curve has
        // been added.
        const bool bColourByTime = bScanColourByTime;
        bScanColourByTime = false;
        // The total is needed before the first curve is drawn, because the rainbow colour depends
        // on both the position and the count.
        int count = 0;
        for (int s = 1; s <= nSeries; s++)
            if (pnSeriesIncluded[size_t(s)] && pnSeriesSize[s] >= 2) count++;
        auto colour = [&](int s, int number) {
            const bool interference = ScanFileKind(ppszScanFileNames[FirstScan(s)]) == TScanFileKind::Interference;
            return !bAllSeriesOneCell && interference ? ScanColor(pScanHeaders[FirstScan(s)].nCell)
                                                      : RainbowColor(number, count);
        };
        int number = 0;
        for (int s = 1; s <= nSeries; s++) {
            if (!pnSeriesIncluded[size_t(s)] || pnSeriesSize[s] < 2) continue;
            number++;
            const int first = FirstScan(s);
            char legend[200];
            std::snprintf(legend, sizeof legend, "cell %d, %.0f nm, %d krpm (>= %s)", int(pScanHeaders[first].nCell),
                          double(pScanHeaders[first].fWavelength), SpeedK(first), ppszScanFileNames[first]);
            AddSeriesCurve(pDataPlot, SeriesRmsdCurve(s), legend, pnSeriesAtCurrentSpeed[size_t(s)] ? 6 : -1,
                           colour(s, number));
        }
        number = 0;
        for (int s = 1; s <= nSeries; s++) {
            if (!pnSeriesIncluded[size_t(s)] || pnSeriesSize[s] < 2) continue;
            const int first = FirstScan(s);
            // An exact comparison, so dHighestSeriesSpeed must hold an unrounded header speed; a
            // rounded one would leave both plots empty.
            if (double(pScanHeaders[first].fRotorSpeed) != dHighestSeriesSpeed) continue;
            number++;
            char legend[200];
            std::snprintf(legend, sizeof legend, "c%d-%.0fnm-%.0dk: rmsd=%.4f", int(pScanHeaders[first].nCell),
                          double(pScanHeaders[first].fWavelength), SpeedK(first), double(pfSeriesLastRmsd[size_t(s)]));
            const int style = pnSeriesAtCurrentSpeed[size_t(s)] ? 12 : -1;
            AddSeriesCurve(pResidualsPlot, SeriesDiffCurve(s), legend, style, colour(s, number));
            // No legend here: the curve has the same style and colour as its partner in the
            // residual panel, whose legend names it.
            AddSeriesCurve(pEqTestPlot, SeriesProfileCurve(s), nullptr, style, colour(s, number));
        }
        bScanColourByTime = bColourByTime;
        pResidualsPlot->ShowLegend();
        pDataPlot->ShowLegend();
        // A zoom chosen by the user survives recomputation; only level 0 scales to the data.
        if (nZoomLevel > 0)
            pDataPlot->SetRange(afZoomHistory[0][nZoomLevel], afZoomHistory[1][nZoomLevel],
                                afZoomHistory[2][nZoomLevel], afZoomHistory[3][nZoomLevel]);
        else if (pDataPlot->nCurves > 0)
            pDataPlot->Autoscale();
        if (pResidualsPlot->nCurves > 0) pResidualsPlot->Autoscale();
        if (pEqTestPlot->nCurves > 0) pEqTestPlot->Autoscale();
        pDataPlot->Render();
        pResidualsPlot->Render();
    }
    SaveResults(pWindow);
}

void LeaveEquilibriumTestMode(TXLAWindow* pWindow) {
    if (bEqTestPlotsReady) {
        // The plots let go of their curves before the curves and the series are freed.
        for (CWINPlot* plot : {pDataPlot, pResidualsPlot, pEqTestPlot})
            if (plot) plot->ClearCurves();
        FreeEqTestCurves();
        FreeSeries();
        // The plain pointer is cleared before its owner destroys the plot, so it never dangles.
        pEqTestPlot = nullptr;
        pOwnedEqTestPlot.reset();
        BuildDataAndResidualPlots();
        if (nScans > 0) {
            UpdateResidualsPlot(1);
            UpdateHistogramPlot(1);
            RenderDataPlot(1);
        }
        bEqTestPlotsReady = 0;
    }
    bEqTestMode = 0;
    Repaint(pWindow);
}

void TXLAWindow::CmTestEquilibriumApproach() {
    if (nScans < 1) {
        MessageBox(this, "please load data first", kCaption);
        return;
    }
    // One extra element, because series are numbered from 1.
    const size_t size = size_t(nMaxSeries) + 1;
    pnSeriesFirstPoint.assign(size, 0);
    pnSeriesLastPoint.assign(size, 0);
    // Series count as included by default, so those that arrive in quiet updates appear without a
    // question.
    pnSeriesIncluded.assign(size, 1);
    pnSeriesAtCurrentSpeed.assign(size, 0);
    pnExcludedCells.clear();
    pfExcludedWavelengths.clear();
    pnAcceptedCells.clear();
    pfAcceptedWavelengths.clear();
    nExcluded = nAccepted = 0;
    const int before = nSeries;
    GroupScansBySeries(this);
    // Needs the grouping above for the last scan of each series, and must precede the questions,
    // which show these ranges.
    SetRangesFromFitLimits();
    if (nSeries != before) {
        AskSeriesQuestions(this);
        SetUpEqTestPlots(this);
    }
    // Set before the run, because RunEquilibriumTest clears it again if the plots can't be set up.
    bEqTestMode = 1;
    nZoomLevel = 0;
    RunEquilibriumTest(this);
    Repaint(this);
    if (MessageBox(this, "realtime update?", kCaption, TBoxButtons::YesNo) == kIdYes) CmRealtimeUpdate();
}
