// The light-scattering I(Rh,t) time course and the direct boundary model from a g(s*) curve.
#include "distributions/commands/time_course.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/commands/paint.h"
#include "fitting/commands/serial_fit.h"
#include "app/txla_window.h"
#include "data/radial_grid.h"
#include "data/dls_file.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "distributions/discrete_evaluation.h"
#include "distributions/distribution_grid.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_results.h"
#include "distributions/distribution_run.h"
#include "distributions/distribution_state.h"
#include "distributions/linear_amplitudes.h"
#include "distributions/simulation_arrays.h"
#include "fitting/fit_state.h"
#include "fitting/model_flags.h"
#include "fitting/model_settings.h"
#include "fitting/parameter_store.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/error_box.h"
#include "numerics/matrix_files.h"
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

double MeasurementTime(int position) {
    return pDlsHeaders ? pDlsHeaders[pnScanOrder ? pnScanOrder[position] : position].dTime : 0.0;
}

// The distribution of the window over the whole client area.
void ShowWindowDistribution(TXLAWindow* window) {
    if (!pDistributionPlot) return;
    pDistributionPlot->Autoscale();
    pDistributionPlot->Render();
    if (!window || !pDistributionPlot->hMetaFile) return;
    TClientDC dc(*window);
    pDistributionPlot->hMetaFile->PlayInto(dc, window->GetClientRect());
}

// Single-step mode: wait for space (next window), "r" (run on) or "s" (stop after this window). Otherwise a
// key returns to single-step mode.
void HandleKeys(TXLAWindow* window) {
    if (!bTimeCourseSingleStep) {
        if (ReadKeyAndEcho(window) >= 0) bTimeCourseSingleStep = 1;
        return;
    }
    for (;;) {
        nTimeCourseKey = ReadKeyAndEcho(window);
        if (nTimeCourseKey == kKeySpace) return;
        if (nTimeCourseKey == kKeyResume) {
            bTimeCourseSingleStep = 0;
            return;
        }
        if (nTimeCourseKey == kKeyStop) {
            bTimeCourseSingleStep = 0;
            bAbort = true;
            return;
        }
    }
}

} // namespace

std::vector<TTimeWindow> TimeCourseWindows(double windowSeconds) {
    std::vector<TTimeWindow> windows;
    if (nScans < 2) return windows;
    const double T = windowSeconds;
    int count = 1;
    double limit = 1.5 * T;
    for (int p = 1; p <= nScans; ++p)
        if (MeasurementTime(p) > limit) {
            ++count;
            limit += T;
        }
    int first = 2, last = 2;
    while (last < nScans && MeasurementTime(last) < 1.5 * T)
        ++last;
    windows.push_back({first, last, 0.5 * (MeasurementTime(first) + MeasurementTime(last))});
    for (int w = 2; w <= count; ++w) {
        first = last + 1;
        if (first > nScans) {
            first = last = nScans;
        } else {
            last = first;
            while (last < nScans && MeasurementTime(last) < (w + 0.5) * T)
                ++last;
        }
        windows.push_back({first, last, 0.5 * (MeasurementTime(first) + MeasurementTime(last))});
    }
    return windows;
}

bool RunTimeCourseDistributions(TXLAWindow* window) {
    if (nScans == 1) {
        RunContiSed(window);
        return true;
    }
    const char savedProgress = bShowSimulationProgress;
    bShowSimulationProgress = 1;
    bTimeCourseSingleStep = 1;
    if (!window || nScans < 1 || !ppfGridSignal || !SetupDistributionGrid()) {
        bShowSimulationProgress = savedProgress;
        return false;
    }
    bFitAbort = 0;
    const std::vector<TTimeWindow> windows = TimeCourseWindows(double(fTimeCourseInterval) * 60.0);
    const int nWindows = int(windows.size());
    const int N = nDistributionPoints;
    float** sizes = matrix(1, nWindows, 1, N);
    float* times = vector(1, nWindows);
    iTimeWindowFirst = iTimeWindowLast = 1;
    const int points = nGridPoints;
    std::vector<float> own(ppfGridSignal[1] + 1, ppfGridSignal[1] + 1 + points);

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
        RunContiSedQuiet(window);
        for (int j = 1; j <= N; ++j)
            sizes[w][j] = pDistribution[1] ? pDistribution[1][j] : 0.0f;
        ShowWindowDistribution(window);
        if (bAbort) {
            bRealtimeStopRequest = 1;
            bAbort = false;
            bSerialFitInterrupted = 1;
            bFitAbort = 1;
        }
        HandleKeys(window);
        if (bAbort) {
            bAbort = false;
            bFitAbort = 1;
            bRealtimeStopRequest = 1;
            bSerialFitInterrupted = 1;
        }
    }
    if (bFitAbort) {
        bRealtimeStopRequest = 1;
        bFitAbort = 0;
        bSerialFitInterrupted = 1;
        SetupDistributionGrid();
    }

    // radii.dat: the grid values the distribution plot shows.
    const std::string radiiPath = DataFolderFile("radii.dat");
    if (std::FILE* f = std::fopen(radiiPath.c_str(), "w")) {
        for (int j = 1; j <= N; ++j)
            std::fprintf(f, "%f\n", double(pDistribution[0] ? pDistribution[0][j] : 0.0f));
        std::fclose(f);
    } else {
        ShowError(("\n\aAttention: could not open " + radiiPath).c_str(), 0);
    }
    const std::string timesPath = DataFolderFile("times.dat");
    if (std::FILE* f = std::fopen(timesPath.c_str(), "w")) {
        for (int w = 1; w <= nWindows; ++w)
            std::fprintf(f, "%f\n", double(times[w]));
        std::fclose(f);
    } else {
        ShowError(("\n\aAttention: could not open " + timesPath).c_str(), 0);
    }
    WriteMatrixFileRows(sizes, 1, nWindows, 1, N, DataFolderFile("sizes.dat").c_str());

    for (int k = 1; k <= points; ++k)
        ppfGridSignal[1][k] = own[std::size_t(k - 1)];
    free_matrix(sizes, 1, nWindows, 1, N);
    free_vector(times, 1, nWindows);
    StoreDistributionResult(window);
    bShowSimulationProgress = savedProgress;
    Repaint(window);
    return true;
}

void DirectBoundaryFromDistribution(CCurve* curve, int n) {
    if (nScans < 1 || !curve || !curve->pX || !curve->pY || n < 1) return;
    if (fMeniscus == 0 || fBottom == 0) {
        MessageBox(nullptr, "set Meniscus and Bottom first", "");
        return;
    }
    if (fFitLeftLim == 0) {
        fFitLeftLim = fMeniscus;
        ClampLeftFitLimit();
    }
    if (fFitRightLim == 0) {
        fFitRightLim = fBottom;
        ClampRightFitLimit();
    }
    UnpackParameterVector();
    float** species = pppfSpeciesSignal[1];
    for (int j = 1; j <= nScans; ++j) {
        for (int p = 1; p <= pnScanPoints[j]; ++p)
            ppfFit[j][p] = 0;
        if (species && j <= nSpeciesSignalScans && species[j])
            for (int k = 1; k <= nSpeciesSignalGridPoints; ++k)
                species[j][k] = 0;
    }
    const double ds = n >= 2 ? double(curve->pX->Element(1)) - double(curve->pX->Element(0)) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double a = ds * double(curve->pY->Element(i));
        if (!(a > 0)) continue;
        const double s = curve->pX->Element(i);
        for (int j = 1; j <= nScans; ++j) {
            const double q = pScanHeaders[j].dOmega2t * s * 1e-13;
            const double height = a * std::exp(-2 * q);
            const double rb = double(fMeniscus) * std::exp(q);
            if (species && j <= nSpeciesSignalScans && species[j])
                for (int k = iGridFitFirst; k <= iGridFitLast && k <= nSpeciesSignalGridPoints; ++k)
                    if (pfGridRadius[k] >= rb) species[j][k] += float(height);
            int first = 1, last = pnScanPoints[j];
            ScanFitRange(j, first, last);
            for (int p = first; p <= last; ++p)
                if (ppfRadius[j][p] >= rb) ppfFit[j][p] += float(height);
        }
    }
    const char continuous = bModelContinuous, discrete = bModelDiscreteSpecies;
    bModelContinuous = 0;
    bModelDiscreteSpecies = 1;
    int included[5];
    float concentration = pfConcentration[1], amplitude = afSpeciesAmplitude[1];
    for (int k = 1; k <= 4; ++k) {
        included[k] = pnSpeciesIncluded[k];
        pnSpeciesIncluded[k] = k == 1;
    }
    pfConcentration[1] = 1.0f;
    afSpeciesAmplitude[1] = 1.0f;
    if (bFitTINoise && bFitRINoise) SolveTIRI();
    else if (bFitTINoise) SolveTI();
    else if (bFitBaseline) SolveBaseline();
    else AddBaselineToFit();
    for (int k = 1; k <= 4; ++k)
        pnSpeciesIncluded[k] = included[k];
    pfConcentration[1] = concentration;
    afSpeciesAmplitude[1] = amplitude;
    bModelContinuous = continuous;
    bModelDiscreteSpecies = discrete;
    if (bModelLsgStar && pDistributionPlot && pDistribution[0] && pDistribution[1] && pfMolarMassGrid &&
        n <= nDistributionPoints) {
        for (int i = 1; i <= n; ++i) {
            pDistribution[0][i] = curve->pX->Element(i - 1);
            pDistribution[1][i] = curve->pY->Element(i - 1);
            pfMolarMassGrid[i] = 1.0f;
        }
        pDistributionPlot->Autoscale();
        pDistributionPlot->Render();
    }
    ScanSetRmsd();
}
