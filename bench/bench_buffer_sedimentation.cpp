// bench-libs: tolvex_lamm_variants
// Speed of one side of the buffer mismatch simulation: a salt of 0.21 S and 8.5e-6 cm^2/s on the 200-point
// uniform grid, 6.0-7.2 cm at 50000 rpm, recorded into the fit of 30 scans (every 600 s up to 18000 s, 240
// radii each). Counters per run: steps and factorisations of the implicit matrix.
#include <benchmark/benchmark.h>

#include <vector>

#include "lamm_variants/buffer_sedimentation.h"
#include "tests/distributions/scan_set_fixture.h"

namespace {

void BM_BufferSide(benchmark::State& state) {
    std::vector<double> times;
    for (double t = 600; t <= 18000; t += 600)
        times.push_back(t);
    ScanSetFixture set(times, 240, 6.0, 7.2, 50000);
    TBufferSimulation& b = BufferSimulation;
    b.dLoading = 1.0;
    b.dS = 0.21;
    b.dD = 8.5e-6;
    b.dStart = 6.0;
    b.dEnd = 7.2;
    b.dSign = 1;
    b.bReplace = true;
    for (auto _ : state) {
        SimulateBufferSide(nullptr);
        benchmark::DoNotOptimize(ppfFit[30][120]);
    }
    state.counters["steps"] = double(b.nSteps);
    state.counters["factorisations"] = double(b.kernel.nFactorisations);
    b.kernel.Free();
}
BENCHMARK(BM_BufferSide)->Unit(benchmark::kMillisecond);

} // namespace
