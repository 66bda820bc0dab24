// bench-libs: tolvex_app
// The analysis screen: one full paint of 1000 scans x 1000 points with the fits over them, the residuals with
// their bitmap and histogram, and one redraw of the panels during a fit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/commands/display_plots.h"
#include "display/display_state.h"
#include "display/commands/residual_views.h"
#include "app/txla_window.h"
#include "data/cell_limits.h"
#include "data/scan_file.h"
#include "data/scan_set.h"
#include "fitting/run_state.h"
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "numerics/nrutil.h"
#include "numerics/services/preference_values.h"
#include "platform/dc.h"
#include "platform/script.h"
#include "tests/support/store_access.h"

namespace {

constexpr int kScans = 1000, kPoints = 1000;

CVector* View(float* row) {
    CVector* v = new CVector;
    v->Wrap(row, kPoints, 1);
    return v;
}

// A boundary moving outward over 1000 scans with a small systematic misfit, and the three plots over it.
void MakeScanSet() {
    FreeScanSet();
    nScans = kScans;
    pScanHeaders = new ScanHeader[kScans + 1]();
    pnScanOrder = ivector(1, kScans);
    pnScanPoints = ivector(1, kScans);
    pnFitLeftIndex = ivector(1, kScans);
    pnFitRightIndex = ivector(1, kScans);
    for (float*** rows : {&ppfRadius, &ppfSignal, &ppfFit, &ppfResiduals})
        *rows = new float*[kScans + 1]();
    for (CVector*** v : {&pRadiusVector, &pSignalVector, &pFitValuesVector, &pResidualsVector})
        *v = new CVector*[kScans + 1]();
    for (CCurve*** c : {&pSignalCurve, &pFitCurve, &pResidualsCurve})
        *c = new CCurve*[kScans + 1]();
    for (int s = 1; s <= kScans; ++s) {
        pnScanOrder[s] = s;
        pnScanPoints[s] = kPoints;
        for (float** rows : {ppfRadius, ppfSignal, ppfFit, ppfResiduals})
            rows[s] = vector(1, kPoints);
        for (int j = 1; j <= kPoints; ++j) {
            const float r = 6.f + float(j - 1) / (kPoints - 1);
            ppfRadius[s][j] = r;
            ppfFit[s][j] = 0.5f * (1.f + std::erf((r - 6.1f - 0.0008f * s) / 0.02f));
            ppfSignal[s][j] = ppfFit[s][j] + 0.005f * std::sin(0.37f * float(j) + float(s));
        }
        pRadiusVector[s] = View(ppfRadius[s]);
        pSignalVector[s] = View(ppfSignal[s]);
        pFitValuesVector[s] = View(ppfFit[s]);
        pResidualsVector[s] = View(ppfResiduals[s]);
        pSignalCurve[s] = new CCurve(pRadiusVector[s], pSignalVector[s]);
        pFitCurve[s] = new CCurve(pRadiusVector[s], pFitValuesVector[s]);
        pResidualsCurve[s] = new CCurve(pRadiusVector[s], pResidualsVector[s]);
    }
    pfGridRadius = ppfRadius[1];
    nGridPoints = kPoints;
    iGridFitFirst = 1;
    iGridFitLast = kPoints;
    Writable(fMeniscus) = 5.95f;
    Writable(fBottom) = 7.05f;
    fFitLeftLim = 6.f;
    fFitRightLim = 7.f;
    bAbsorbanceData = 1;
    bWriteScanRmsFile = 0;
    bShowResidualsHistogram = 1;
    bFitAvailable = 1;
    BuildDataAndResidualPlots();
    RenderDataPlot(1);
}

struct TScreen {
    std::unique_ptr<TXLAWindow> pWindow;
    TScreen() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        TScript::Begin();
        bDisclaimerAccepted = true;
        pWindow = std::make_unique<TXLAWindow>(nullptr, "bench");
        pWindow->Resize(1400, 1000);
        bShowDisclaimerText = 0;
        MakeScanSet();
    }
    ~TScreen() {
        FreeScanSet();
        pWindow.reset();
        TScript::End();
    }
    // As the window paints: the image erased, then the whole client area.
    void Paint() {
        std::fill(image.Data(), image.Data() + 1400 * 1000, 0xFFFFFFFFu);
        TBitmapDC dc(image);
        pWindow->Paint(dc, true, TRect{0, 0, 1400, 1000});
    }
    // New data and fit pictures, as after loading or a new fit.
    void NewPictures() {
        RenderDataPlot(0);
        ppfFit[1][1] += 1e-6f;
    }
    TBitmap image{1400, 1000};
};

void BM_FullAnalysisPaint(benchmark::State& state) {
    TScreen screen;
    for (auto _ : state)
        screen.Paint();
}
BENCHMARK(BM_FullAnalysisPaint)->Unit(benchmark::kMillisecond);

// The first paint of plots recorded anew (after loading, rescaling or a fit): nothing drawn before applies.
void BM_FirstPaintOfNewPlots(benchmark::State& state) {
    TScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.NewPictures();
        state.ResumeTiming();
        screen.Paint();
    }
}
BENCHMARK(BM_FirstPaintOfNewPlots)->Unit(benchmark::kMillisecond);

// The second paint of new plots, which keeps what their large pictures drew for the paints after it.
void BM_SecondPaintOfNewPlots(benchmark::State& state) {
    TScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.NewPictures();
        screen.Paint();
        state.ResumeTiming();
        screen.Paint();
    }
}
BENCHMARK(BM_SecondPaintOfNewPlots)->Unit(benchmark::kMillisecond);

// Recording the data plot's million symbols, as after loading or rescaling.
void BM_RecordDataPlot(benchmark::State& state) {
    TScreen screen;
    for (auto _ : state)
        RenderDataPlot(0);
}
BENCHMARK(BM_RecordDataPlot)->Unit(benchmark::kMillisecond);

void BM_RedrawDuringFit(benchmark::State& state) {
    TScreen screen;
    bPreference4 = bUpdateResidualsPlot = bUpdateResidualsBitmap = bPreference5 = true;
    for (auto _ : state) {
        bUpdateStarted = 0; // every call redraws
        RedrawDuringFit(screen.pWindow.get());
    }
}
BENCHMARK(BM_RedrawDuringFit)->Unit(benchmark::kMillisecond);

// As during a fit: the fit curves and residuals change between redraws, the data stay.
void BM_RedrawWithNewFit(benchmark::State& state) {
    TScreen screen;
    bPreference4 = bUpdateResidualsPlot = bUpdateResidualsBitmap = bPreference5 = true;
    float shift = 0.f;
    for (auto _ : state) {
        state.PauseTiming();
        shift += 1e-4f;
        for (int s = 1; s <= kScans; ++s)
            for (int j = 1; j <= kPoints; ++j)
                ppfFit[s][j] = 0.5f * (1.f + std::erf((ppfRadius[s][j] - 6.1f - 0.0008f * float(s) - shift) / 0.02f));
        state.ResumeTiming();
        bUpdateStarted = 0;
        RedrawDuringFit(screen.pWindow.get());
    }
}
BENCHMARK(BM_RedrawWithNewFit)->Unit(benchmark::kMillisecond);

} // namespace
