/*
 * Takes fitted noise or a fitted baseline out of the loaded scans by shifting signal and fit by
 * the same amount, so their difference stays as it was apart from rounding. TI curves live on the
 * grid and are resampled to each scan's own radii, while RI noise and the baseline are one
 * constant per scan. Each operation first passes its guard, then changes the data, clears or moves
 * the amount it applied so that a repeated call cannot apply it twice, and lastly calls Finish,
 * which recomputes the grid means before redrawing.
 */
#include "fitting/systematic_noise.h"

#include <algorithm>
#include <vector>

#include "data/radial_grid.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/parameter_store.h"
#include "numerics/interpolation.h"
#include "plot/winplot.h"

void (*pfnUpdateResidualsPlot)(int) = nullptr;
void (*pfnUpdateHistogramPlot)(int) = nullptr;

namespace {

bool NothingToDo() {
    // The two TI arrays are required even for the RI and baseline operations. pfRINoise is not
    // covered here, so the RI callers test it themselves.
    return bDlsData || nScans < 1 || nGridPoints < 1 || !pfTINoise || !pfTINoiseSubtracted;
}

// The grid rows are the scans' own arrays unless the grid is interpolated; interference data keep them.
bool ChangeGridRows() {
    // Where a grid row is the scan's own array, the loop over the scan points has already changed
    // it, and a second addition would apply the shift twice.
    return !bInterferenceData && bGridInterpolated;
}

// Adds sign x the grid curve noise[1..nGridPoints] to signal, fit and (where they are separate) grid rows.
void AddGridNoise(const float* noise, float sign) {
    for (int i = 1; i <= nScans; ++i) {
        const int n = pnScanPoints[i];
        // Arrays here are 1-based, so element 0 is unused.
        std::vector<float> onScan(size_t(n) + 1, 0.f);
        ResampleCurve(n, ppfRadius[i], onScan.data(), nGridPoints, pfGridRadius, noise);
        for (int k = 1; k <= n; ++k) {
            ppfSignal[i][k] += sign * onScan[size_t(k)];
            if (ppfFit && ppfFit[i]) ppfFit[i][k] += sign * onScan[size_t(k)];
        }
        if (ChangeGridRows())
            for (int j = 1; j <= nGridPoints; ++j)
                ppfGridSignal[i][j] += sign * noise[j];
    }
}

void AddConstant(int i, float value) {
    for (int k = 1; k <= pnScanPoints[i]; ++k) {
        ppfSignal[i][k] += value;
        if (ppfFit && ppfFit[i]) ppfFit[i][k] += value;
    }
    if (ChangeGridRows())
        for (int j = 1; j <= nGridPoints; ++j)
            ppfGridSignal[i][j] += value;
}

void SubtractTIStep() {
    // The data must change first, because the loop below zeroes the curve being subtracted. The
    // removed amounts add up: 0.02 taken out earlier and 0.005 now leave 0.025 to restore.
    AddGridNoise(pfTINoise, -1.f);
    for (int j = 1; j <= nGridPoints; ++j) {
        pfTINoiseSubtracted[j] += pfTINoise[j];
        pfTINoise[j] = 0.f;
    }
}

void SubtractRIStep() {
    for (int k = 1; k <= nScans; ++k) {
        const int i = pnScanOrder[k];
        AddConstant(i, -pfRINoise[i]);
        pfRINoise[i] = 0.f;
    }
}

// The divisions rely on NothingToDo having ruled out zero scans and zero grid points. The overall
// sum is rebuilt from the point means: with 2 scans and point means 1, 2 and 3, total is 6 and the
// sum 12 over 6 values.
void RefreshGridMeans() {
    if (pfGridMeanPerPoint && pfGridMeanPerScan) {
        double total = 0.0;
        for (int j = 1; j <= nGridPoints; ++j) {
            double sum = 0.0;
            for (int i = 1; i <= nScans; ++i)
                sum += ppfGridSignal[i][j];
            pfGridMeanPerPoint[j] = float(sum / nScans);
            total += pfGridMeanPerPoint[j];
        }
        for (int i = 1; i <= nScans; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= nGridPoints; ++j)
                sum += ppfGridSignal[i][j];
            pfGridMeanPerScan[i] = float(sum / nGridPoints);
        }
        fGridSignalSum = float(total * nScans);
        fGridSignalCount = float(nGridPoints) * float(nScans);
    }
    if (pfnComputeMeanScanProfile) pfnComputeMeanScanProfile();
}

// An empty fit range leaves all four limits 0, which fails the test below, so the general redraw
// runs instead. Otherwise the margins keep the range open even for flat data: a constant 0.5 is
// shown from 0.4 to 0.6.
void RefreshDisplay() {
    const int first = std::max(iGridFitFirst, 1), last = std::min(iGridFitLast, nGridPoints);
    float xmin = 0.f, xmax = 0.f, ymin = 0.f, ymax = 0.f;
    if (first <= last) {
        xmin = pfGridRadius[first] - 0.01f;
        xmax = pfGridRadius[last] + 0.01f;
        ymin = ymax = ppfGridSignal[1][first];
        for (int i = 1; i <= nScans; ++i)
            for (int j = first; j <= last; ++j) {
                ymin = std::min(ymin, ppfGridSignal[i][j]);
                ymax = std::max(ymax, ppfGridSignal[i][j]);
            }
        ymin -= 0.1f;
        ymax += 0.1f;
    }
    PushZoomRange(xmin, xmax, ymin, ymax);
    if (ymax > ymin && xmax > xmin && pDataPlot) {
        pDataPlot->SetRange(xmin, xmax, ymin, ymax);
        pDataPlot->Render();
    } else if (pfnRenderDataPlot) {
        pfnRenderDataPlot(1);
    }
    if (pfnUpdateResidualsPlot) pfnUpdateResidualsPlot(1);
    if (pfnUpdateHistogramPlot) pfnUpdateHistogramPlot(1);
}

void Finish() {
    RefreshGridMeans();
    RefreshDisplay();
}

} // namespace

void SubtractTINoiseFromRawData() {
    if (NothingToDo() || !bFitTINoise) return;
    ReleaseDetectionCopies();
    SubtractTIStep();
    Finish();
}

void SubtractRINoiseFromRawData() {
    if (NothingToDo() || !bFitRINoise || !pfRINoise) return;
    ReleaseDetectionCopies();
    SubtractRIStep();
    Finish();
}

void SubtractAllNoiseFromRawData() {
    if (NothingToDo() || !bFitRINoise || !pfRINoise) return;
    ReleaseDetectionCopies();
    SubtractRIStep();
    RefreshGridMeans();
    SubtractTIStep();
    Finish();
}

void RestoreOriginalTINoise() {
    if (NothingToDo()) return;
    bool held = false;
    for (int j = 1; j <= nGridPoints; ++j)
        if (pfTINoiseSubtracted[j] != 0.f) held = true;
    if (!held) return;
    ReleaseDetectionCopies();
    AddGridNoise(pfTINoiseSubtracted, 1.f);
    for (int j = 1; j <= nGridPoints; ++j) {
        // Added rather than assigned, so that TI noise fitted since the subtraction is kept.
        pfTINoise[j] += pfTINoiseSubtracted[j];
        pfTINoiseSubtracted[j] = 0.f;
    }
    Finish();
}

void SubtractFittedBaseline() {
    if (NothingToDo() || !bFitBaseline) return;
    for (int i = 1; i <= nScans; ++i)
        AddConstant(i, -fBaseline);
    // Only after the loop, which reads fBaseline for every scan.
    SetModelValue(fBaseline, 0.f);
    Finish();
}
