// bench-libs: tolvex_platform
// Cost of the polling point that long computations call once per step (grid point, iteration), and
// of drawing progress text straight onto the window.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/dc.h"
#include "platform/polling.h"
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

}  // namespace
