// bench-libs: tolvex_platform
// Cost of the polling point that long computations call once per step (grid point, iteration), of
// drawing progress text straight onto the window, and of starting and waiting for worker threads.
#include <benchmark/benchmark.h>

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
