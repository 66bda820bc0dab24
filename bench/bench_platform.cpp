// bench-libs: tolvex_platform
// Cost of the polling point that long computations call once per step (grid point, iteration), of
// drawing progress text straight onto the window, and of starting and waiting for worker threads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/dc.h"
#include "platform/polling.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace {

// One polling step as a solver makes it, with the window and event loop of a running program.
void BM_PollKeyPress(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TFrameWindow window(nullptr, "bench");
    for (auto _ : state)
        benchmark::DoNotOptimize(PollKeyPress());
}
BENCHMARK(BM_PollKeyPress);

// A progress line of text drawn onto the window's backing image.
void BM_ProgressTextOnWindow(benchmark::State& state)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TFrameWindow window(nullptr, "bench");
    long n = 0;
    for (auto _ : state) {
        TClientDC dc(window);
        dc.TextOut(5, 5, "iteration " + std::to_string(++n));
    }
}
BENCHMARK(BM_ProgressTextOnWindow);

// A worker with nothing to do.
class TIdleWorker : public TThread {
  protected:
    int Run() override { return 0; }
};

// Workers started and waited for, as a threaded build of the normal equations does at every evaluation of
// a fit, with nothing to do: the cost of their threads. Argument: workers.
void BM_WorkersStartAndWait(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<std::unique_ptr<TIdleWorker>> workers;
        for (int k = 0; k < n; ++k) {
            workers.push_back(std::make_unique<TIdleWorker>());
            workers.back()->Start();
        }
        for (auto& w : workers)
            w->WaitForExit();
    }
}
BENCHMARK(BM_WorkersStartAndWait)->Arg(1)->Arg(2)->Arg(4)->ArgNames({"workers"})->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

// Playing a picture of 1000 polylines of 1000 points each into an image, as the residuals are shown.
void BM_PlayDensePolylines(benchmark::State& state) {
    TPicture picture;
    {
        TPictureDC dc;
        dc.SetWindowExt(1400, 1000);
        for (int c = 0; c < 1000; ++c) {
            dc.SelectPen(TPen(MakeColor(c % 256, 255 - c % 256, 128)));
            dc.MoveTo(100, 600 + c % 200);
            for (int k = 1; k < 1000; ++k)
                dc.LineTo(100 + k * 1200 / 1000, 600 + c % 200 + (k * 37 + c) % 13 - 6);
        }
        picture = dc.Close();
    }
    TBitmap image(1400, 1000);
    for (auto _ : state) {
        TPicture fresh = picture; // a new picture each time, as during a fit
        fresh.Append(TDrawOp{});
        TBitmapDC dc(image);
        fresh.PlayInto(dc, TRect{0, 0, 1400, 1000});
    }
}
BENCHMARK(BM_PlayDensePolylines)->Unit(benchmark::kMillisecond);

namespace {

// A data panel of n symbols on a filled frame, with its labels, in a 1400 x 1000 extent.
TPicture SymbolPanel(int n) {
    TPictureDC dc;
    dc.SetWindowExt(1400, 1000);
    dc.SelectPen(TPen(MakeColor(0, 0, 0)));
    dc.SelectBrush(TBrush(MakeColor(255, 255, 255)));
    dc.Rectangle(100, 75, 1350, 560);
    dc.SetBkMode(TBkMode::Transparent);
    dc.TextOut(20, 300, "absorbance");
    dc.TextOut(700, 580, "radius (cm)");
    const int scans = 50, points = n / scans;
    for (int s = 0; s < scans; ++s) {
        const TColor color = MakeColor(5 * s, 255 - 5 * s, 128);
        dc.SelectPen(TPen(color));
        dc.SelectBrush(TBrush(color));
        for (int k = 0; k < points; ++k) {
            const int x = 110 + k * 1230 / points, y = 540 - (k * 400 / points + s * 7) % 450;
            dc.Ellipse(x - 2, y - 2, x + 3, y + 3);
        }
    }
    return dc.Close();
}

} // namespace

// A large picture played onto a window-sized image erased before each play: arguments the symbols and how
// often the same picture was played before (0: a new picture each time; 1: its second play, which keeps
// what it drew when the picture has points enough for the image; 2: a later play).
void BM_PlayLargePicture(benchmark::State& state) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const TPicture picture = SymbolPanel(int(state.range(0)));
    const int before = int(state.range(1));
    TBitmap image(1400, 1000);
    const auto Play = [&](const TPicture& p) {
        std::fill(image.Data(), image.Data() + 1400 * 1000, 0xFFFFFFFFu);
        TBitmapDC dc(image);
        p.PlayInto(dc, TRect{0, 0, 1400, 1000});
    };
    for (auto _ : state) {
        state.PauseTiming();
        TPicture fresh = picture; // a picture never played
        fresh.Append(TDrawOp{});
        for (int k = 0; k < std::min(before, 2); ++k)
            Play(fresh);
        state.ResumeTiming();
        Play(fresh);
    }
}
BENCHMARK(BM_PlayLargePicture)
    ->ArgsProduct({{60000, 1000000}, {0, 1, 2}})
    ->ArgNames({"symbols", "played"})
    ->Unit(benchmark::kMillisecond);
