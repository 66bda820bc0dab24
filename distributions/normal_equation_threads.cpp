#include "distributions/normal_equation_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/parameter_store.h"
#include "numerics/nrutil.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Rows and columns of a tile of A'A. The kernels of a tile's rows and columns for one scan are converted to
// double once and then read from the cache by every element of the tile.
constexpr int kTile = 16;

#if defined(__GNUC__)
typedef double Pair __attribute__((vector_size(16)));
#else
struct Pair {
    double v[2];
    double& operator[](int w) { return v[w]; }
    double operator[](int w) const { return v[w]; }
    Pair& operator+=(const Pair& o) {
        v[0] += o.v[0];
        v[1] += o.v[1];
        return *this;
    }
    friend Pair operator*(const Pair& a, const Pair& b) { return Pair{{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
};
#endif

// The state of one build, written by the driver before the workers start and read by them.
NoiseVariant eVariant = NoiseVariant::kPlain;
int nUnknowns = 0;
int nWorkers = 0;
int nTileRows = 0;                                     // tiles along one side of A'A
int nTasks = 0;                                        // tiles of the lower triangle, or rows (radially invariant)
std::atomic<int> nNextTask{0};                         // the next task to claim
double* pdWorkerSumSquares = nullptr;                  // [1..N]
std::unique_ptr<std::atomic<float>[]> pWorkerProgress; // [0..N], fraction of the tasks handed out

void Log(TXLAWindow* window, const char* text) {
    if (DistributionDisplay.pfnWriteDebugInfo) DistributionDisplay.pfnWriteDebugInfo(window, text);
}

// Tile t = 0, 1, ... of the lower triangle, row block by row block: (row block I, column block M), M <= I.
void TileOfTask(int t, int& I, int& M) {
    I = 0;
    while ((I + 1) * (I + 2) / 2 <= t)
        ++I;
    M = t - I * (I + 1) / 2;
}

// The kernels of one scan over the fit range in double, a row per unknown of a block, each row padded to a
// multiple of four (a Pair array keeps the rows aligned for the vector loads).
struct ScanRows {
    int len = 0;    // k2 - k1 + 1
    int stride = 0; // doubles per row
    std::unique_ptr<Pair[]> store;
    double* Row(int r) { return reinterpret_cast<double*>(store.get()) + std::size_t(r) * std::size_t(stride); }

    explicit ScanRows(int length) : len(std::max(0, length)), stride((std::max(0, length) / 4 + 1) * 4) {
        store = std::make_unique<Pair[]>(std::size_t(kTile) * std::size_t(stride) / 2);
    }
    // Rows first..first + kTile - 1 of scan j; unknowns past n read as zero.
    void Fill(int first, int n, int j, int k1) {
        for (int r = 0; r < kTile; ++r) {
            double* row = Row(r);
            const int i = first + r;
            if (i > n) {
                std::fill(row, row + stride, 0.0);
                continue;
            }
            const float* K = pppfKernel[i][j] + k1;
            for (int t = 0; t < len; ++t)
                row[t] = double(K[t]);
        }
    }
};

// The 2 x 2 dot products of the rows a0, a1 with b0, b1 (length len), each summed as the single-threaded
// builder sums a dot product: four partial sums over k = 0, 1, 2, 3 mod 4, the remainder into the first,
// then (s0 + s1) + (s2 + s3). The products are exact in double, so the order alone fixes the result.
inline void Dot2x2(const double* a0, const double* a1, const double* b0, const double* b1, int len, double out[2][2]) {
    const int lq = len / 4 * 4;
    Pair lo00{0, 0}, hi00{0, 0}, lo01{0, 0}, hi01{0, 0}, lo10{0, 0}, hi10{0, 0}, lo11{0, 0}, hi11{0, 0};
    const Pair* A0 = reinterpret_cast<const Pair*>(a0);
    const Pair* A1 = reinterpret_cast<const Pair*>(a1);
    const Pair* B0 = reinterpret_cast<const Pair*>(b0);
    const Pair* B1 = reinterpret_cast<const Pair*>(b1);
    for (int q = 0; q < lq / 2; q += 2) {
        const Pair x0 = A0[q], x1 = A1[q], y0 = B0[q], y1 = B1[q];
        lo00 += x0 * y0;
        lo01 += x0 * y1;
        lo10 += x1 * y0;
        lo11 += x1 * y1;
        const Pair u0 = A0[q + 1], u1 = A1[q + 1], v0 = B0[q + 1], v1 = B1[q + 1];
        hi00 += u0 * v0;
        hi01 += u0 * v1;
        hi10 += u1 * v0;
        hi11 += u1 * v1;
    }
    double s[2][2][4] = {{{lo00[0], lo00[1], hi00[0], hi00[1]}, {lo01[0], lo01[1], hi01[0], hi01[1]}},
                         {{lo10[0], lo10[1], hi10[0], hi10[1]}, {lo11[0], lo11[1], hi11[0], hi11[1]}}};
    for (int t = lq; t < len; ++t) {
        s[0][0][0] += a0[t] * b0[t];
        s[0][1][0] += a0[t] * b1[t];
        s[1][0][0] += a1[t] * b0[t];
        s[1][1][0] += a1[t] * b1[t];
    }
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            out[r][c] = (s[r][c][0] + s[r][c][1]) + (s[r][c][2] + s[r][c][3]);
}

// The scratch of one worker: the two blocks of scan rows and the radially invariant row scratch.
struct WorkerScratch {
    ScanRows rows, cols;
    long riSize = 0;
    double* ri = nullptr;
    explicit WorkerScratch(int len) : rows(len), cols(len) {
        riSize = NormalEquationScratchSize(eVariant);
        if (riSize > 0) ri = dvector(1, riSize);
    }
    ~WorkerScratch() {
        if (ri) free_dvector(ri, 1, riSize);
    }
    WorkerScratch(const WorkerScratch&) = delete;
    WorkerScratch& operator=(const WorkerScratch&) = delete;
};

// One tile of the lower triangle of A'A: the elements (i, m), m <= i, of row block I and column block M,
// each the sum over the scans of its dot product in the order of the single-threaded builder; on the
// diagonal also A'b of the block's rows and, for row 1, the sum of squares of the data (into *ss). Scans are
// left at the first one that finds bAbort set; the tile is written all the same.
void BuildTile(int I, int M, WorkerScratch& w, double* ss) {
    const int n = nUnknowns, k1 = iGridFitFirst, len = iGridFitLast - iGridFitFirst + 1;
    const int i0 = I * kTile + 1, m0 = M * kTile + 1;
    const int nr = std::min(kTile, n - i0 + 1), nc = std::min(kTile, n - m0 + 1);
    const bool diagonal = I == M;
    const double baseline = eVariant == NoiseVariant::kPlain ? double(fDistributionBaseline) : 0.0;
    double acc[kTile][kTile] = {};
    double ab[kTile] = {};
    double sumSquares = 0;
    for (int j = 1; j <= nScans && len > 0; ++j) {
        if (bAbort) break;
        w.rows.Fill(i0, n, j, k1);
        if (!diagonal) w.cols.Fill(m0, n, j, k1);
        ScanRows& cols = diagonal ? w.rows : w.cols;
        for (int r = 0; r < nr; r += 2) {
            const int cEnd = diagonal ? r + 2 : nc; // the lower triangle of a diagonal tile
            for (int c = 0; c < cEnd; c += 2) {
                double d[2][2];
                Dot2x2(w.rows.Row(r), w.rows.Row(r + 1), cols.Row(c), cols.Row(c + 1), len, d);
                acc[r][c] += d[0][0];
                acc[r][c + 1] += d[0][1];
                acc[r + 1][c] += d[1][0];
                acc[r + 1][c + 1] += d[1][1];
            }
        }
        if (!diagonal) continue;
        const float* y = ppfGridSignal[j] + k1;
        for (int r = 0; r < nr; ++r) {
            const double* a = w.rows.Row(r);
            double s = 0, sq = 0;
            for (int t = 0; t < len; ++t) {
                const double b = double(y[t]) - baseline;
                s += a[t] * b;
                sq += b * b;
            }
            ab[r] += s;
            if (i0 + r == 1) sumSquares += sq;
        }
    }
    for (int r = 0; r < nr; ++r) {
        double* row = ppdNormalMatrix[i0 + r];
        const int cEnd = diagonal ? r + 1 : nc;
        for (int c = 0; c < cEnd; ++c)
            row[m0 + c] = acc[r][c];
    }
    if (diagonal) {
        for (int r = 0; r < nr; ++r)
            pdNormalVector[i0 + r] = ab[r];
        if (i0 == 1) *ss += sumSquares;
    }
}

// Claims and builds tasks until none is left: tiles, or for the radially invariant variant rows from the
// longest down. Worker k publishes the fraction of the tasks handed out.
void DoTasks(int k, double* ss) {
    WorkerScratch w(iGridFitLast - iGridFitFirst + 1);
    for (;;) {
        const int t = nNextTask.fetch_add(1, std::memory_order_relaxed);
        if (t >= nTasks) break;
        pWorkerProgress[std::size_t(k)].store(float(t + 1) / float(nTasks), std::memory_order_relaxed);
        if (eVariant == NoiseVariant::kRI) {
            NormalEquationRow(eVariant, nUnknowns - t, ss, w.ri, false);
        } else {
            int I = 0, M = 0;
            TileOfTask(t, I, M);
            BuildTile(I, M, w, ss);
        }
    }
}

} // namespace

MultiContiNEQThread::~MultiContiNEQThread() = default;

int MultiContiNEQThread::Run() {
    SetPriority(TThreadPriority::Highest);
    DoTasks(nWorker, &pdWorkerSumSquares[nWorker]);
    return 0;
}

void RunNormalEquationsThreadsWith(TXLAWindow* window, int nThreads) {
    const int N = std::max(1, nThreads);
    Log(window, "\n\tnormal equations prep");
    eVariant = CurrentNoiseVariant();
    nUnknowns = DistributionUnknowns();
    nWorkers = N;
    nTileRows = (nUnknowns + kTile - 1) / kTile;
    nTasks = eVariant == NoiseVariant::kRI ? nUnknowns : nTileRows * (nTileRows + 1) / 2;
    nNextTask.store(0);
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
    int started = 0;
    for (int k = 1; k <= N; ++k)
        started += workers[std::size_t(k)]->Start() ? 1 : 0;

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
    // No worker could be started: the user-interface thread builds the equations itself.
    if (started == 0) DoTasks(1, &pdWorkerSumSquares[1]);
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
