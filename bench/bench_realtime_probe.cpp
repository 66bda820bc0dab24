// bench-libs: tolvex_equilibrium tolvex_platform
// Speed of the realtime update's look for new files: the test-mode probe over the series' file family and
// the seven other cells of a running experiment (".RA1" ... ".RA8", 125 numbered files each, every name
// tested by opening it), and the probe of a single family of 1000 files. Each timer message repeats it.
#include "equilibrium/eq_test.h"
#include "fitting/model_flags.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path MakeFolder(int families, int filesPerFamily) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tolvex_bench_probe_" + std::to_string(families) + "_" +
                                          std::to_string(filesPerFamily));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (int cell = 1; cell <= families; cell++)
        for (int n = 1; n <= filesPerFamily; n++) {
            char name[32];
            std::snprintf(name, sizeof name, "%05d.RA%d", n, cell);
            std::ofstream(folder / name) << "scan\n";
        }
    return folder;
}

void BM_TestModeProbeOfEightCells(benchmark::State& state) {
    const std::filesystem::path folder = MakeFolder(8, 125);
    sRealtimeFolder = folder.string() + "/";
    bEqTestMode = 1;
    bRealtimeAllCells = 1;
    ppszSeriesExtensions = {".RA1"};
    nSeriesExtensions = 1;
    pnExtensionFirstNumber = {1};
    for (auto _ : state) {
        nRealtimeKnown = 0;
        benchmark::DoNotOptimize(ProbeNewFiles());
    }
    state.counters["found"] = nRealtimeFound;
    bEqTestMode = 0;
    bRealtimeAllCells = 0;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_TestModeProbeOfEightCells)->Unit(benchmark::kMillisecond);

void BM_ProbeAndListOfOneFamily(benchmark::State& state) {
    const std::filesystem::path folder = MakeFolder(1, 1000);
    sRealtimeFolder = folder.string() + "/";
    sRealtimeExtension = ".RA1";
    nRealtimeFirstNumber = 1;
    for (auto _ : state) {
        nRealtimeKnown = 1;
        benchmark::DoNotOptimize(ProbeNewFiles());
        benchmark::DoNotOptimize(BuildRealtimeFileList());
    }
    state.counters["found"] = nRealtimeFound;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ProbeAndListOfOneFamily)->Unit(benchmark::kMillisecond);

} // namespace
