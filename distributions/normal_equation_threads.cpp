#include "distributions/normal_equation_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/parameter_store.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Rows and columns of a tile of A'A. The kernels of a tile's rows and columns for one scan are converted to
// double once and then read from the cache by every element of the tile.
constexpr int kTile = 32; // a multiple of 4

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
int nTileRows = 0;                                       // tiles along one side of A'A
int nTiles = 0;                                          // tiles of the lower triangle
int nScansPerTask = 1;                                   // scans of one task
int nTasks = 0;                                          // nTiles x scan groups
std::atomic<int> nNextTask{0};                           // the next task to claim
std::unique_ptr<std::atomic<int>[]> pTileGroupsDone;     // [tile]: the scan groups of the tile done so far
double dRowOneSquares = 0;                               // the sum of squares, by the tasks of tile 0
std::unique_ptr<std::atomic<float>[]> pWorkerProgress; // [0..N], fraction of the tasks handed out
// The workers still building; the last one to finish wakes the waiting user-interface thread.
std::mutex gWorkersMutex;
std::condition_variable gWorkersDone;
int nWorkersBuilding = 0;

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

// out[0..len-1] = in[0..len-1] in double; out is 32-byte aligned.
void ConvertRowScalar(const float* in, int len, double* out) {
    for (int t = 0; t < len; ++t)
        out[t] = double(in[t]);
}

#if defined(__GNUC__) && defined(__x86_64__)
typedef double Quad __attribute__((vector_size(32), aligned(32)));
typedef float FloatQuad __attribute__((vector_size(16), aligned(4)));

__attribute__((target("avx2"))) void ConvertRowQuads(const float* in, int len, double* out) {
    int t = 0;
    for (; t + 4 <= len; t += 4)
        *reinterpret_cast<Quad*>(out + t) = __builtin_convertvector(*reinterpret_cast<const FloatQuad*>(in + t), Quad);
    for (; t < len; ++t)
        out[t] = double(in[t]);
}

// AVX2 is there: the four lanes of the partial sums in one register.
const bool bQuadLanes = __builtin_cpu_supports("avx2");
#endif

inline void ConvertRow(const float* in, int len, double* out) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (bQuadLanes) {
        ConvertRowQuads(in, len, out);
        return;
    }
#endif
    ConvertRowScalar(in, len, out);
}

// The kernels of one scan over the fit range in double, a row per unknown of a block, the values in order
// (rows start on 32-byte boundaries). The summation of a dot product keeps four partial sums, one per k mod 4.
struct ScanRows {
    int len = 0;    // k2 - k1 + 1
    int quads = 0;  // len / 4
    int stride = 0; // doubles per row: len rounded up to a multiple of 4
    std::unique_ptr<double[]> buffer;
    double* store = nullptr;
    const double* Row(int r) const { return store + std::size_t(r) * std::size_t(stride); }
    // The last len mod 4 values of row r.
    const double* Tail(int r) const { return Row(r) + 4 * quads; }

    explicit ScanRows(int length)
        : len(std::max(0, length)), quads(std::max(0, length) / 4), stride(4 * ((std::max(0, length) + 3) / 4)) {
        buffer = std::make_unique<double[]>(std::size_t(kTile) * std::size_t(stride) + 4);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer.get());
        store = buffer.get() + (32 - address % 32) % 32 / sizeof(double);
    }
    int filledFirst = 0, filledScan = 0; // what the rows hold (the kernels do not change during a build)
    // Rows first..first + kTile - 1 of scan j; unknowns past n read as zero.
    void Fill(int first, int n, int j, int k1) {
        if (first == filledFirst && j == filledScan) return;
        filledFirst = first;
        filledScan = j;
        for (int r = 0; r < kTile; ++r) {
            double* row = store + std::size_t(r) * std::size_t(stride);
            const int i = first + r;
            if (i > n) {
                std::fill(row, row + stride, 0.0);
                continue;
            }
            ConvertRow(pppfKernel[i][j] + k1, len, row);
        }
    }
};

inline Pair LoadPair(const double* p) {
    Pair x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The sums s[u][v][0..3] into out: the remainder into the first, then (s0 + s1) + (s2 + s3).
inline void FinishDots(const ScanRows& A, int r, const ScanRows& B, int c, double s[4][2][4], double out[4][2]) {
    for (int t = 4 * A.quads; t < A.len; ++t)
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 2; ++v)
                s[u][v][0] += A.Tail(r + u)[t - 4 * A.quads] * B.Tail(c + v)[t - 4 * A.quads];
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 2; ++v)
            out[u][v] = (s[u][v][0] + s[u][v][1]) + (s[u][v][2] + s[u][v][3]);
}

// The 4 x 2 dot products of the rows r..r + 3 of A with the rows c, c + 1 of B, each summed as the
// single-threaded builder sums a dot product: four partial sums over k = 0, 1, 2, 3 mod 4, the remainder
// into the first, then (s0 + s1) + (s2 + s3). The products are exact in double and no product is fused with
// its sum, so the order alone fixes the result. Two lanes at a time.
void Dot4x2Pairs(const ScanRows& A, int r, const ScanRows& B, int c, double out[4][2]) {
    const int quads = A.quads;
    double s[4][2][4];
    for (int half = 0; half < 2; ++half) {
        const double* a0 = A.Row(r) + 2 * half;
        const double* a1 = A.Row(r + 1) + 2 * half;
        const double* a2 = A.Row(r + 2) + 2 * half;
        const double* a3 = A.Row(r + 3) + 2 * half;
        const double* b0 = B.Row(c) + 2 * half;
        const double* b1 = B.Row(c + 1) + 2 * half;
        Pair p00{0, 0}, p01{0, 0}, p10{0, 0}, p11{0, 0}, p20{0, 0}, p21{0, 0}, p30{0, 0}, p31{0, 0};
        for (int q = 0; q < 4 * quads; q += 4) {
            const Pair y0 = LoadPair(b0 + q), y1 = LoadPair(b1 + q);
            Pair x = LoadPair(a0 + q);
            p00 += x * y0;
            p01 += x * y1;
            x = LoadPair(a1 + q);
            p10 += x * y0;
            p11 += x * y1;
            x = LoadPair(a2 + q);
            p20 += x * y0;
            p21 += x * y1;
            x = LoadPair(a3 + q);
            p30 += x * y0;
            p31 += x * y1;
        }
        const Pair sums[4][2] = {{p00, p01}, {p10, p11}, {p20, p21}, {p30, p31}};
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 2; ++v) {
                s[u][v][2 * half] = sums[u][v][0];
                s[u][v][2 * half + 1] = sums[u][v][1];
            }
    }
    FinishDots(A, r, B, c, s, out);
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same four lanes at a time (AVX2 without fused multiply-add: the same sums to the bit).

__attribute__((target("avx2"))) void Dot4x2Quads(const ScanRows& A, int r, const ScanRows& B, int c,
                                                  double out[4][2]) {
    const int n4 = 4 * A.quads;
    const double* a0 = A.Row(r);
    const double* a1 = A.Row(r + 1);
    const double* a2 = A.Row(r + 2);
    const double* a3 = A.Row(r + 3);
    const double* b0 = B.Row(c);
    const double* b1 = B.Row(c + 1);
    Quad p00{}, p01{}, p10{}, p11{}, p20{}, p21{}, p30{}, p31{};
    for (int q = 0; q < n4; q += 4) {
        const Quad y0 = *reinterpret_cast<const Quad*>(b0 + q), y1 = *reinterpret_cast<const Quad*>(b1 + q);
        Quad x = *reinterpret_cast<const Quad*>(a0 + q);
        p00 += x * y0;
        p01 += x * y1;
        x = *reinterpret_cast<const Quad*>(a1 + q);
        p10 += x * y0;
        p11 += x * y1;
        x = *reinterpret_cast<const Quad*>(a2 + q);
        p20 += x * y0;
        p21 += x * y1;
        x = *reinterpret_cast<const Quad*>(a3 + q);
        p30 += x * y0;
        p31 += x * y1;
    }
    double s[4][2][4];
    const Quad* sums[4][2] = {{&p00, &p01}, {&p10, &p11}, {&p20, &p21}, {&p30, &p31}};
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 2; ++v)
            for (int l = 0; l < 4; ++l)
                s[u][v][l] = (*sums[u][v])[l];
    FinishDots(A, r, B, c, s, out);
}
#endif

inline void Dot4x2(const ScanRows& A, int r, const ScanRows& B, int c, double out[4][2]) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (bQuadLanes) {
        Dot4x2Quads(A, r, B, c, out);
        return;
    }
#endif
    Dot4x2Pairs(A, r, B, c, out);
}

// The scratch of one worker: the two blocks of scan rows.
struct WorkerScratch {
    ScanRows rows, cols;
    explicit WorkerScratch(int len) : rows(len), cols(len) {}
};

// Scan j's share of one tile of the lower triangle of A'A: the elements (i, m), m <= i, of row block I and
// column block M each add their dot product over the fit range; on the diagonal also A'b of the block's rows,
// their kernels' noise sums and, for row 1, the sum of squares of the data (dRowOneSquares). The tasks of one
// tile run group after group (TakeTask), so every sum is made in the order of the single-threaded builder.
void BuildTileScan(int I, int M, int j, WorkerScratch& w) {
    const int n = nUnknowns, k1 = iGridFitFirst, len = iGridFitLast - iGridFitFirst + 1;
    if (len < 1) return;
    const int i0 = I * kTile + 1, m0 = M * kTile + 1;
    const int nr = std::min(kTile, n - i0 + 1), nc = std::min(kTile, n - m0 + 1);
    const bool diagonal = I == M;
    w.rows.Fill(i0, n, j, k1);
    if (!diagonal) w.cols.Fill(m0, n, j, k1);
    const ScanRows& cols = diagonal ? w.rows : w.cols;
    // The dot products of the scan first, then added to A'A at once: the rows of neighbouring tiles share
    // cache lines, and another worker may be adding to the tile next to this one.
    double dots[kTile][kTile];
    for (int r = 0; r < nr; r += 4) {
        const int cEnd = diagonal ? r + 4 : nc; // the lower triangle of a diagonal tile
        for (int c = 0; c < cEnd; c += 2) {
            double d[4][2];
            Dot4x2(w.rows, r, cols, c, d);
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 2; ++v)
                    dots[r + u][c + v] = d[u][v];
        }
    }
    for (int r = 0; r < nr; ++r) {
        double* row = ppdNormalMatrix[i0 + r] + m0;
        const int cEnd = diagonal ? r + 1 : nc;
        for (int c = 0; c < cEnd; ++c)
            row[c] += dots[r][c];
    }
    if (!diagonal) return;
    for (int r = 0; r < nr; ++r)
        AddKernelNoiseSums(eVariant, i0 + r, j);
    // A'b of the block's rows: each row's sum runs over t in order (as the single-threaded builder sums it),
    // four rows side by side.
    const double* b = NormalEquationData(j);
    for (int r = 0; r < nr; r += 4) {
        const double* a0 = w.rows.Row(r);
        const double* a1 = w.rows.Row(r + 1);
        const double* a2 = w.rows.Row(r + 2);
        const double* a3 = w.rows.Row(r + 3);
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int t = 0; t < len; ++t) {
            s0 += a0[t] * b[t];
            s1 += a1[t] * b[t];
            s2 += a2[t] * b[t];
            s3 += a3[t] * b[t];
        }
        const double sums[4] = {s0, s1, s2, s3};
        for (int u = 0; u < 4 && r + u < nr; ++u)
            pdNormalVector[i0 + r + u] += sums[u];
    }
    double rowOneSquares = 0;
    if (i0 == 1)
        for (int t = 0; t < len; ++t)
            rowOneSquares += b[t] * b[t];
    // Only the tasks of tile 0, one scan after the other, touch the shared sum.
    if (i0 == 1) dRowOneSquares += rowOneSquares;
}

// A tile's counter reads this once a task of the tile was given up after an interruption: no later group of
// the tile is built, and its waiting tasks end.
constexpr int kTileGivenUp = std::numeric_limits<int>::max();

// Claims the next task, or -1 when none is left or the build was interrupted. A tile's task of scan group g
// waits, blocked, until the same tile's task of group g - 1 is done (it was handed out a whole group of tiles
// earlier, so the wait is short and rare). The task before is always claimed already and either finishes
// (its counter reaches g) or is given up (kTileGivenUp); both wake the waiter, and so does the waiting
// user-interface thread when it sees bAbort (WakeWaitingWorkers). A counter below kTileGivenUp is written
// only by the task that finished that group, so a task that goes ahead finds every group before it done.
int TakeTask() {
    if (bAbort) return -1;
    const int task = nNextTask.fetch_add(1, std::memory_order_relaxed);
    if (task >= nTasks) return -1;
    const int g = task / nTiles, tile = task % nTiles;
    std::atomic<int>& done = pTileGroupsDone[std::size_t(tile)];
    int v = done.load(std::memory_order_acquire);
    while (v < g && !bAbort) {
        done.wait(v, std::memory_order_acquire);
        v = done.load(std::memory_order_acquire);
    }
    if (v < g || v == kTileGivenUp) {
        done.store(kTileGivenUp, std::memory_order_release);
        done.notify_all();
        return -1;
    }
    return task;
}

// After an interruption: marks every tile given up and wakes its waiting tasks, which then end (a task under
// way still finishes and sets its counter).
void WakeWaitingWorkers() {
    for (int t = 0; t < nTiles; ++t) {
        pTileGroupsDone[std::size_t(t)].store(kTileGivenUp, std::memory_order_release);
        pTileGroupsDone[std::size_t(t)].notify_all();
    }
}

// Claims and builds tasks until none is left, the tiles group by group. Worker k publishes the fraction of
// the tasks handed out.
void DoTasks(int k) {
    WorkerScratch w(iGridFitLast - iGridFitFirst + 1);
    for (int task; (task = TakeTask()) >= 0;) {
        pWorkerProgress[std::size_t(k)].store(float(task + 1) / float(nTasks), std::memory_order_relaxed);
        const int g = task / nTiles, tile = task % nTiles;
        int I = 0, M = 0;
        TileOfTask(tile, I, M);
        for (int j = g * nScansPerTask + 1; j <= std::min(nScans, (g + 1) * nScansPerTask); ++j)
            BuildTileScan(I, M, j, w);
        pTileGroupsDone[std::size_t(tile)].store(g + 1, std::memory_order_release);
        pTileGroupsDone[std::size_t(tile)].notify_all();
    }
}

} // namespace

MultiContiNEQThread::~MultiContiNEQThread() = default;

int MultiContiNEQThread::Run() {
    SetPriority(TThreadPriority::Highest);
    DoTasks(nWorker);
    std::lock_guard<std::mutex> lock(gWorkersMutex);
    if (--nWorkersBuilding == 0) gWorkersDone.notify_all();
    return 0;
}

void RunNormalEquationsThreadsWith(TXLAWindow* window, int nThreads) {
    const int N = std::max(1, nThreads);
    Log(window, "\n\tnormal equations prep");
    eVariant = CurrentNoiseVariant();
    nUnknowns = DistributionUnknowns();
    nTileRows = (nUnknowns + kTile - 1) / kTile;
    nTiles = nTileRows * (nTileRows + 1) / 2;
    // A few scans per task when their kernels fit in a few megabytes, with at least eight groups: a worker
    // then runs further ahead of a descheduled one before it has to wait for it.
    const double scanBytes = double(nUnknowns) * std::max(1, iGridFitLast - iGridFitFirst + 1) * sizeof(float);
    nScansPerTask = std::clamp(int(std::min(4.0e6 / scanBytes, nScans / 8.0)), 1, 8);
    const int groups = (nScans + nScansPerTask - 1) / nScansPerTask;
    nTasks = nTiles * groups;
    nNextTask.store(0);
    pTileGroupsDone = std::make_unique<std::atomic<int>[]>(std::size_t(std::max(1, nTiles)));
    for (int t = 0; t < nTiles; ++t)
        pTileGroupsDone[std::size_t(t)].store(0);
    dRowOneSquares = 0;
    pWorkerProgress = std::make_unique<std::atomic<float>[]>(std::size_t(N) + 1);
    for (int k = 0; k <= N; ++k)
        pWorkerProgress[std::size_t(k)].store(0.0f);
    PrepareNormalEquations(eVariant);
    // The tiles add to A'A and A'b scan by scan (an interruption leaves the sums of the scans done).
    for (int i = 1; i <= nUnknowns; ++i) {
        std::fill(ppdNormalMatrix[i] + 1, ppdNormalMatrix[i] + nUnknowns + 1, 0.0);
        pdNormalVector[i] = 0;
    }

    std::vector<std::unique_ptr<MultiContiNEQThread>> workers;
    for (int k = 0; k <= N; ++k)
        workers.push_back(std::make_unique<MultiContiNEQThread>());
    Log(window, ", allocated threads");
    for (int k = 1; k <= N; ++k)
        workers[std::size_t(k)]->nWorker = k;
    int started = 0;
    {
        std::lock_guard<std::mutex> lock(gWorkersMutex);
        nWorkersBuilding = N;
    }
    for (int k = 1; k <= N; ++k) {
        const bool ok = workers[std::size_t(k)]->Start();
        started += ok ? 1 : 0;
        if (!ok) {
            std::lock_guard<std::mutex> lock(gWorkersMutex);
            --nWorkersBuilding;
        }
    }

    // Wait while drawing the progress the workers publish and polling the keyboard on their behalf.
    std::vector<float> shown(std::size_t(N) + 1, -1.0f);
    bool woken = false; // the waiting workers were woken after an interruption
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
        bool building = false;
        {
            std::lock_guard<std::mutex> lock(gWorkersMutex);
            building = nWorkersBuilding > 0;
        }
        // At least one poll per build, however fast the workers were.
        if (!bAbort && KeyPressed()) bAbort = true;
        if (bAbort && !woken) {
            WakeWaitingWorkers();
            woken = true;
        }
        if (!running || !building) break;
        // Woken at once when the last worker finishes, else after the poll interval.
        std::unique_lock<std::mutex> lock(gWorkersMutex);
        gWorkersDone.wait_for(lock, kPollInterval, [] { return nWorkersBuilding <= 0; });
    }
    for (int k = 1; k <= N; ++k)
        workers[std::size_t(k)]->WaitForExit();
    // No worker could be started: the user-interface thread builds the equations itself.
    if (started == 0) DoTasks(1);
    Log(window, ", all done");
    workers.clear();
    Log(window, ", deleted");

    dSumSquaresData = dRowOneSquares;
    pTileGroupsDone.reset();
    pWorkerProgress.reset();
    CompleteNormalEquations(eVariant);
    if (eVariant == NoiseVariant::kTIRI) ShowNormalEquationsProgress(1.0f);
    Log(window, ", finished");
}

void RunNormalEquationsThreads(TXLAWindow* window) {
    RunNormalEquationsThreadsWith(window, nNormalEquationThreads);
}
