#include "distributions/normal_equation_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

// The state of one build, written by the driver before the workers start and read by them.
NoiseVariant eVariant = NoiseVariant::kPlain;
int nUnknowns = 0;
int nWorkers = 0;
double* pdWorkerSumSquares = nullptr;                // [1..N]
std::unique_ptr<std::atomic<float>[]> pWorkerProgress; // [0..N], fraction of the rows done

void Log(TXLAWindow* window, const char* text) {
    if (DistributionDisplay.pfnWriteDebugInfo) DistributionDisplay.pfnWriteDebugInfo(window, text);
}

} // namespace

MultiContiNEQThread::~MultiContiNEQThread() = default;

int MultiContiNEQThread::Run() {
    SetPriority(TThreadPriority::Highest);
    const int k = nWorker, N = nWorkers, n = nUnknowns;
    const long scratchSize = NormalEquationScratchSize(eVariant);
    double* scratch = scratchSize > 0 ? dvector(1, scratchSize) : nullptr;
    const double nn = double(n) * double(n);
    // The rows of this worker, in blocks that share the reading of the kernels.
    int rows[kNormalEquationRowBlock];
    int nb = 0;
    for (int i = 1; i <= n; ++i) {
        if (i % N + 1 != k) continue;
        rows[nb++] = i;
        if (nb == kNormalEquationRowBlock || i + N > n) {
            pWorkerProgress[std::size_t(k)].store(float(double(i) * double(i) / nn), std::memory_order_relaxed);
            NormalEquationRowBlock(eVariant, rows, nb, &pdWorkerSumSquares[k], scratch);
            nb = 0;
        }
    }
    if (nb > 0) NormalEquationRowBlock(eVariant, rows, nb, &pdWorkerSumSquares[k], scratch);
    if (scratch) free_dvector(scratch, 1, scratchSize);
    return 0;
}

void RunNormalEquationsThreadsWith(TXLAWindow* window, int nThreads) {
    const int N = std::max(1, nThreads);
    Log(window, "\n\tnormal equations prep");
    eVariant = CurrentNoiseVariant();
    nUnknowns = DistributionUnknowns();
    nWorkers = N;
    pdWorkerSumSquares = dvector(1, N);
    for (int k = 1; k <= N; ++k)
        pdWorkerSumSquares[k] = 0;
    pWorkerProgress = std::make_unique<std::atomic<float>[]>(std::size_t(N) + 1);
    for (int k = 0; k <= N; ++k)
        pWorkerProgress[std::size_t(k)].store(0.0f);
    PrepareNormalEquations(eVariant);

    std::vector<std::unique_ptr<MultiContiNEQThread>> workers;
    for (int k = 0; k <= N; ++k)
        workers.push_back(std::make_unique<MultiContiNEQThread>());
    Log(window, ", allocated threads");
    for (int k = 1; k <= N; ++k)
        workers[std::size_t(k)]->nWorker = k;
    for (int k = 1; k <= N; ++k)
        workers[std::size_t(k)]->Start();

    // Wait while drawing the progress the workers publish and polling the keyboard on their behalf.
    std::vector<float> shown(std::size_t(N) + 1, -1.0f);
    for (;;) {
        bool running = false;
        for (int k = 1; k <= N; ++k)
            running = running || workers[std::size_t(k)]->IsRunning();
        ServeWorkerRequests();
        for (int k = 1; k <= N; ++k) {
            const float f = pWorkerProgress[std::size_t(k)].load(std::memory_order_relaxed);
            if (f != shown[std::size_t(k)]) {
                shown[std::size_t(k)] = f;
                ShowThreadProgress(k, f);
            }
        }
        if (!running) break;
        if (!bAbort && KeyPressed()) bAbort = true;
        std::this_thread::sleep_for(kPollInterval);
    }
    for (int k = 1; k <= N; ++k)
        workers[std::size_t(k)]->WaitForExit();
    Log(window, ", all done");
    workers.clear();
    Log(window, ", deleted");

    // Only the worker of row 1 has a sum of squares; the others add zeros.
    if (eVariant != NoiseVariant::kRI) {
        double ss = 0;
        for (int k = 1; k <= N; ++k)
            ss += pdWorkerSumSquares[k];
        dSumSquaresData = ss;
    }
    free_dvector(pdWorkerSumSquares, 1, N);
    pdWorkerSumSquares = nullptr;
    pWorkerProgress.reset();
    CompleteNormalEquations(eVariant);
    if (eVariant == NoiseVariant::kTIRI) ShowNormalEquationsProgress(1.0f);
    Log(window, ", finished");
}

void RunNormalEquationsThreads(TXLAWindow* window) {
    RunNormalEquationsThreadsWith(window, nNormalEquationThreads);
}
