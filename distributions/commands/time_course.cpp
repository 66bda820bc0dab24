// The light-scattering I(Rh,t) time course and the direct boundary model from a g(s*) curve.
#include "distributions/commands/time_course.h"

#include <algorithm>
#include <string>
#include <vector>

#include "display/commands/paint.h"
#include "fitting/run_state.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/services.h"
#include "platform/dc.h"
#include "platform/dialogs.h"
#include "plot/winplot.h"

char bTimeCourseSingleStep = 0;
int nTimeCourseKey = 0;

namespace {

constexpr int kKeySpace = 32, kKeyResume = 'r', kKeyStop = 's';

// The distribution of the window over the whole client area.
void ShowWindowDistribution(TXLAWindow* window) {
    if (!pDistributionPlot) return;
    pDistributionPlot->Autoscale();
    pDistributionPlot->Render();
    if (!window || !pDistributionPlot->hMetaFile) return;
    TClientDC dc(*window);
    pDistributionPlot->hMetaFile->PlayInto(dc, window->GetClientRect());
}

// What the course waits for, or what a key does while it runs on, on the status line of the run (which said
// what the run of the window did).
void ShowKeys(TXLAWindow* window, int w, int windows) {
    if (!DistributionDisplay.pfnDrawStatusText) return;
    char text[160];
    if (bFitAbort) // the course was stopped: the windows after it are not solved
        std::snprintf(text, sizeof text,
                      "time window %d of %d: the course was stopped, this window not solved", w, windows);
    else if (!bTimeCourseSingleStep)
        std::snprintf(text, sizeof text,
                      "time window %d of %d: running on, a key goes back to one window at a time", w,
                      windows);
    else if (w < windows)
        std::snprintf(text, sizeof text,
                      "time window %d of %d: press space for the next window, r to run on, s to stop here", w,
                      windows);
    else
        std::snprintf(text, sizeof text, "time window %d of %d, the last: press space to end", w, windows);
    // blanks over the rest of what the line said before
    const std::string line = std::string(text) + std::string(24, ' ');
    DistributionDisplay.pfnDrawStatusText(window, 10, 70, line.c_str());
}

// Single-step mode: wait (sleeping until the key comes) for space (next window), "r" (run on) or "s" (stop
// after this window); no key at all stops too. Otherwise a key returns to single-step mode.
void HandleKeys(TXLAWindow* window) {
    if (!bTimeCourseSingleStep) {
        if (ReadKeyAndEcho(window) >= 0) bTimeCourseSingleStep = 1;
        return;
    }
    for (;;) {
        nTimeCourseKey = ReadKeyAndEcho(window, true);
        if (nTimeCourseKey == kKeySpace) return;
        if (nTimeCourseKey == kKeyResume) {
            bTimeCourseSingleStep = 0;
            return;
        }
        if (nTimeCourseKey == kKeyStop || nTimeCourseKey < 0) {
            bTimeCourseSingleStep = 0;
            bAbort = true;
            return;
        }
    }
}

// The result left after the course is that of the last window solved: its distribution, with the fit of
// every measurement of that window on its own points. A window is solved as measurement 1, with its
// kernels, so they are the members' kernels too; solving the window's mean is the joint least squares of
// its members. The other measurements keep no fit.
void FitSolvedWindow(const TTimeWindow& tw) {
    const int own = pnScanOrder ? pnScanOrder[1] : 1;
    for (int s = 1; s <= nScans; ++s)
        for (int p = 1; p <= pnScanPoints[s]; ++p)
            ppfFit[s][p] = 0;
    iTimeWindowFirst = tw.nFirst;
    iTimeWindowLast = tw.nLast;
    if (!pppfKernel || !pdSolution || !pnScanOrder) return;
    for (int d = tw.nFirst; d <= tw.nLast; ++d) {
        const int s = pnScanOrder[d];
        if (s == own) continue;
        for (int i = 1; i <= nDistributionPoints; ++i)
            std::copy(pppfKernel[i][own] + 1, pppfKernel[i][own] + 1 + nGridPoints, pppfKernel[i][s] + 1);
    }
    CalculateTimeWindowFit();
}

} // namespace

bool SolveTimeCourseWindows(TXLAWindow* window, const std::function<void(int, int)>& afterEachWindow) {
    if (nScans < 1 || !ppfGridSignal || !SetupDistributionGrid()) return false;
    bFitAbort = 0;
    const std::vector<TTimeWindow> windows = TimeCourseWindows(double(fTimeCourseInterval) * 60.0);
    const int nWindows = int(windows.size());
    const int N = nDistributionPoints;
    float** sizes = matrix(1, nWindows, 1, N);
    float* times = vector(1, nWindows);
    iTimeWindowFirst = iTimeWindowLast = 1;
    const int points = nGridPoints;
    std::vector<float> own(ppfGridSignal[1] + 1, ppfGridSignal[1] + 1 + points);
    int solved = 0; // the last window solved to the end

    for (int w = 1; w <= nWindows; ++w) {
        const TTimeWindow& tw = windows[std::size_t(w - 1)];
        times[w] = float(tw.dMidTime);
        for (int k = 1; k <= points; ++k) {
            double sum = 0;
            for (int p = tw.nFirst; p <= tw.nLast; ++p)
                sum += ppfGridSignal[pnScanOrder ? pnScanOrder[p] : p][k];
            // the members read their own grid rows; measurement 1 is none of them
            ppfGridSignal[1][k] = float(sum / double(tw.nLast - tw.nFirst + 1));
        }
        if (RunContiSedQuiet(window) && !bAbort) solved = w;
        for (int j = 1; j <= N; ++j)
            sizes[w][j] = pDistribution[1] ? pDistribution[1][j] : 0.0f;
        if (afterEachWindow) afterEachWindow(w, nWindows);
    }
    for (int k = 1; k <= points; ++k)
        ppfGridSignal[1][k] = own[std::size_t(k - 1)];
    if (solved > 0) FitSolvedWindow(windows[std::size_t(solved - 1)]);
    if (bFitAbort) {
        bRealtimeStopRequest = 1;
        bFitAbort = 0;
        bSerialFitInterrupted = 1;
        // the grid set up again starts from empty kernels and equations: the solution goes back, the fits
        // stay as computed above
        const std::vector<double> solution = pdSolution ? std::vector<double>(pdSolution + 1, pdSolution + 1 + N)
                                                        : std::vector<double>();
        SetupDistributionGrid();
        if (pdSolution && !solution.empty() && nDistributionPoints == N)
            std::copy(solution.begin(), solution.end(), pdSolution + 1);
        FreeKernelMatrix(N);
    }

    // the radii are the grid values the distribution plot shows
    if (solved > 0) WriteTimeCourseFiles(pDistribution[0], N, times, sizes, nWindows);

    free_matrix(sizes, 1, nWindows, 1, N);
    free_vector(times, 1, nWindows);
    // A course stopped before any window was solved to the end has no distribution to show or write.
    if (solved > 0)
        StoreDistributionResult(window);
    else
        FailRun("the time course was stopped before its first window was solved");
    return true;
}

bool RunTimeCourseDistributions(TXLAWindow* window) {
    if (nScans == 1) {
        iTimeWindowFirst = iTimeWindowLast = 1;
        RunContiSed(window);
        return true;
    }
    const char savedProgress = bShowSimulationProgress;
    bShowSimulationProgress = 1;
    bTimeCourseSingleStep = 1;
    // each window's distribution is shown, then the keys of single-step mode are read
    // a stop asked by a key seen by the run, or by "s": the remaining windows compute nothing
    auto takeStop = [] {
        if (!bAbort) return;
        bAbort = false;
        bFitAbort = 1;
        bRealtimeStopRequest = 1;
        bSerialFitInterrupted = 1;
    };
    const bool solved = window && SolveTimeCourseWindows(window, [window, &takeStop](int w, int windows) {
                            ShowWindowDistribution(window);
                            takeStop();
                            ShowKeys(window, w, windows);
                            if (!bFitAbort) HandleKeys(window); // a stopped course waits for nothing
                            takeStop();
                        });
    bShowSimulationProgress = savedProgress;
    if (solved) Repaint(window);
    return solved;
}

void DirectBoundaryFromDistribution(CCurve* curve, int n) {
    if (nScans < 1 || !curve || !curve->pX || !curve->pY || n < 1) return;
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(nullptr, "set Meniscus and Bottom first", "");
        return;
    }
    ModelDirectBoundaries(curve, n);
}
