// bench-libs: tolvex_plot tolvex_platform tolvex_numerics
// Speed of the plot engine where the program repaints: recording a data panel of many scans (50 scans of
// 800 points as symbols, apart or joined by lines, the rendering a load or a fit repeats), recording one live
// overlay of a running solve, and playing a recorded panel into a window-sized bitmap (every repaint). Each
// recording checks that it drew every point.
#include "numerics/ccurve.h"
#include "numerics/cvector.h"
#include "platform/dc.h"
#include "plot/winplot.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Scans of a sedimentation boundary moving out from 6.0 cm, as the data panel shows them.
struct ScanSet {
    std::vector<std::vector<float>> x, y;
    std::vector<std::unique_ptr<CVector>> vx, vy;
    std::vector<std::unique_ptr<CCurve>> curves;
    ScanSet(int nScans, int nPoints) {
        x.resize(nScans);
        y.resize(nScans);
        for (int s = 0; s < nScans; ++s) {
            for (int i = 0; i < nPoints; ++i) {
                const float r = 6.0f + 1.2f * i / nPoints;
                x[s].push_back(r);
                y[s].push_back(1.0f / (1.0f + std::exp(-(r - 6.1f - 0.02f * s) * 40.0f)));
            }
            vx.push_back(std::make_unique<CVector>());
            vy.push_back(std::make_unique<CVector>());
            vx.back()->Attach(x[s].data(), unsigned(nPoints));
            vy.back()->Attach(y[s].data(), unsigned(nPoints));
            curves.push_back(std::make_unique<CCurve>(vx.back().get(), vy.back().get()));
        }
    }
};

void BM_RenderDataPanel(benchmark::State& state) {
    const int nScans = int(state.range(0)), nPoints = 800;
    ScanSet scans(nScans, nPoints);
    CWINPlot plot;
    plot.SetRect(50, 75, 950, 975);
    for (auto& c : scans.curves)
        plot.AddCurve(c.get());
    for (int c = 0; c < nScans; ++c)
        plot.SetCurveStyle(c, 6);
    plot.nSymbolHalfSize = 2;
    plot.bConnectPoints = int(state.range(1));
    for (auto _ : state) {
        if (!plot.Render() || plot.hMetaFile->Count(TDrawOpKind::Ellipse) != nScans * nPoints) {
            state.SkipWithError("not every point was drawn");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * nScans * nPoints);
}
BENCHMARK(BM_RenderDataPanel)->ArgsProduct({{10, 50}, {0, 1}})->ArgNames({"scans", "joined"})
    ->Unit(benchmark::kMillisecond);

// Line segments of a picture: single lines and the segments of recorded polylines.
int DrawnSegments(const TPicture& picture) {
    int segments = 0;
    for (const TDrawOp& op : picture.Ops()) {
        if (op.kind == TDrawOpKind::LineTo) ++segments;
        if (op.kind == TDrawOpKind::Polyline && !op.points.empty()) segments += int(op.points.size()) - 1;
    }
    return segments;
}

void BM_LiveOverlay(benchmark::State& state) {
    const int n = 800;
    ScanSet scans(1, n);
    CWINPlot plot;
    plot.SetRect(50, 75, 950, 975);
    plot.AddCurve(scans.curves[0].get());
    std::vector<float> x(n + 1), y(n + 1);
    for (int i = 1; i <= n; ++i) {
        x[i] = scans.x[0][i - 1];
        y[i] = scans.y[0][i - 1] * 0.5f;
    }
    for (auto _ : state) {
        auto overlay = plot.RenderOverlay(x.data(), y.data(), n, 0x960096, -1, 0);
        if (!overlay || DrawnSegments(*overlay) != n - 1) {
            state.SkipWithError("the overlay lost points");
            break;
        }
        benchmark::DoNotOptimize(overlay);
    }
}
BENCHMARK(BM_LiveOverlay)->Unit(benchmark::kMicrosecond);

void BM_PlayPanel(benchmark::State& state) {
    ScanSet scans(20, 800);
    CWINPlot plot;
    plot.SetRect(50, 75, 950, 975);
    for (auto& c : scans.curves)
        plot.AddCurve(c.get());
    plot.SetXLabel("radius (cm)");
    plot.SetYLabel("absorbance");
    plot.Render();
    for (auto _ : state) {
        TBitmap image = plot.hMetaFile->ToBitmap(1200, 800);
        benchmark::DoNotOptimize(image.Data());
    }
}
BENCHMARK(BM_PlayPanel)->Unit(benchmark::kMillisecond);

} // namespace
