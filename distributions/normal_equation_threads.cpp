#include "distributions/normal_equation_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/scan_set.h"
#include "distributions/distribution_plot.h"
#include "distributions/distribution_state.h"
#include "distributions/normal_equations.h"
#include "fitting/parameter_store.h"
#include "numerics/polling.h"
#include "numerics/services/preference_values.h"
#include "numerics/simd.h"

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(2);

// Rows and columns of a tile of A'A. The kernels of a tile's rows and columns for one scan are converted to
// double once and then read from the cache by every element of the tile.
constexpr int kTile = 32; // a multiple of 4
// At most this many scan blocks, their sums together within kBlockBytes.
constexpr int kMaxBlocks = 32;
constexpr double kBlockBytes = 64.0 * 1024 * 1024;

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
int nBlocks = 0;                   // the scan blocks
int nNoiseRows = 0;                // rows of the noise sums (0 without a noise term)
std::atomic<int> nNextBlock{0};    // the next block to claim, in vBlockOrder
std::vector<int> vBlockOrder;      // the blocks of more scans first, so that the last ones claimed are short
std::atomic<int> nNextNoiseRow{1}; // the next row of the noise sums to claim
// The data the rows read (NormalEquationData), the kernels' noise sums cleared and A'A zeroed: prepared by
// the user-interface thread while the workers start on the kernels' products, which need none of it.
std::atomic<bool> bDataReady{false};
void AwaitData() {
    while (!bDataReady.load(std::memory_order_acquire))
        std::this_thread::yield();
}
// Once every block and every noise row is done, the workers complete the rows: the blocks added into rows
// i1..i2 of A'A and A'b in block order and the noise folded into each, as the user-interface thread would,
// which completes the rest (after an interruption) and mirrors the matrix. The rows go in runs of about
// kCompleteElements elements of the triangle (a run of every block is read in one pass), the last first.
constexpr int kCompleteElements = 256;
std::atomic<int> nBlocksFinished{0}, nNoiseRowsFinished{0}, nNextRowRun{0};
std::vector<int> vRowRunStart;     // [r]: the first row of run r; the last element is n + 1
std::vector<uint8_t> vMeansMade;   // [1..n]: kernel i's noise means made
std::vector<uint8_t> vRowComplete; // [1..n]: the blocks added into row i and its noise folded
// The baseline variant's kernels are centred as the blocks read them: their means come first, summed by the
// workers a few kernels at a time (the next kernel to claim, the kernels done).
bool bCentreKernels = false;
constexpr int kMeansPerClaim = 8;
std::atomic<int> nNextMean{1}, nMeansDone{0};
// Kept from one build to the next (a fit builds the equations at every evaluation, and fresh memory costs a
// page fault per page at its first touch).
std::vector<std::vector<double>> vBlockSums; // [block]: its lower triangle of A'A, then its A'b
struct ScanRows;
std::vector<std::unique_ptr<ScanRows>> vWorkerRows;    // [worker]: the kernels of its scan in double
std::unique_ptr<std::atomic<bool>[]> pBlockDone;       // [block]: its sums are complete
std::unique_ptr<std::atomic<float>[]> pWorkerProgress; // [0..N], fraction of the blocks handed out
// The workers still building; the last one to finish wakes the waiting user-interface thread.
std::mutex gWorkersMutex;
std::condition_variable gWorkersDone;
int nWorkersBuilding = 0;

void Log(TXLAWindow* window, const char* text) {
    if (DistributionDisplay.pfnWriteDebugInfo) DistributionDisplay.pfnWriteDebugInfo(window, text);
}

// The first scan of block b (0-based; b = nBlocks gives nScans + 1): runs of scans that differ by at most
// one.
int BlockFirstScan(int b) {
    return int((long long)b * nScans / nBlocks) + 1;
}

// Element (i, m), m <= i, of a block's lower triangle (1-based), and where the block's A'b starts.
inline std::size_t Packed(int i, int m) {
    return std::size_t(i) * std::size_t(i - 1) / 2 + std::size_t(m - 1);
}
inline std::size_t VectorOffset() {
    return std::size_t(nUnknowns) * std::size_t(nUnknowns + 1) / 2;
}

// out[0..len-1] = in[0..len-1] in double; out is 32-byte aligned.
void ConvertRowScalar(const float* in, int len, double* out) {
    for (int t = 0; t < len; ++t)
        out[t] = double(in[t]);
}

#if defined(__GNUC__) && defined(__x86_64__)
typedef double Quad __attribute__((vector_size(32), aligned(32)));
typedef double Oct __attribute__((vector_size(64), aligned(8)));
typedef float Float8 __attribute__((vector_size(32), aligned(4)));

// The same a register of lanes at a time: D holds the doubles, F the floats of one register (a template
// argument drops a typedef's alignment, so the values go through memcpy).
template <typename D, typename F>
[[gnu::always_inline]] inline void ConvertRowLanes(const float* in, int len, double* out) {
    constexpr int kLanes = int(sizeof(D) / sizeof(double));
    int t = 0;
    for (; t + kLanes <= len; t += kLanes) {
        F f;
        std::memcpy(&f, in + t, sizeof f);
        const D d = __builtin_convertvector(f, D);
        std::memcpy(out + t, &d, sizeof d);
    }
    ConvertRowScalar(in + t, len - t, out + t);
}

__attribute__((target("avx2"))) void ConvertRowQuads(const float* in, int len, double* out) {
    ConvertRowLanes<Quad, Float4>(in, len, out);
}

__attribute__((target("avx512f"))) void ConvertRowOcts(const float* in, int len, double* out) {
    ConvertRowLanes<Oct, Float8>(in, len, out);
}

// AVX2 is there: the four lanes of the partial sums in one register.
const bool bQuadLanes = __builtin_cpu_supports("avx2");
#endif

inline void ConvertRow(const float* in, int len, double* out) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (HasAvx512()) {
        ConvertRowOcts(in, len, out);
        return;
    }
    if (bQuadLanes) {
        ConvertRowQuads(in, len, out);
        return;
    }
#endif
    ConvertRowScalar(in, len, out);
}

// The baseline centring of a kernel row as it is read: out[t] = the centred value float(in[t] - mean) in
// double, and in[t] = that value with the mean added back in float, as taking the mean off the kernel and
// adding it back afterwards (CentreBaselineKernel) leaves it.
void CentreRowScalar(float* in, int len, double mean, double* out) {
    const double off = mean + 0.0, back = -1.0 * (mean + 0.0);
    for (int t = 0; t < len; ++t) {
        const float c = float(double(in[t]) - off);
        out[t] = double(c);
        in[t] = float(double(c) - back);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same a register of lanes at a time (as ConvertRowLanes).
template <typename D, typename F>
[[gnu::always_inline]] inline void CentreRowLanes(float* in, int len, double mean, double* out) {
    constexpr int kLanes = int(sizeof(D) / sizeof(double));
    const double off = mean + 0.0, back = -1.0 * (mean + 0.0);
    const D offs = D{} + off, backs = D{} + back;
    int t = 0;
    for (; t + kLanes <= len; t += kLanes) {
        F f;
        std::memcpy(&f, in + t, sizeof f);
        const D c = __builtin_convertvector(__builtin_convertvector(__builtin_convertvector(f, D) - offs, F), D);
        std::memcpy(out + t, &c, sizeof c);
        f = __builtin_convertvector(c - backs, F);
        std::memcpy(in + t, &f, sizeof f);
    }
    CentreRowScalar(in + t, len - t, mean, out + t);
}

__attribute__((target("avx2"))) void CentreRowQuads(float* in, int len, double mean, double* out) {
    CentreRowLanes<Quad, Float4>(in, len, mean, out);
}

__attribute__((target("avx512f"))) void CentreRowOcts(float* in, int len, double mean, double* out) {
    CentreRowLanes<Oct, Float8>(in, len, mean, out);
}
#endif

inline void CentreRow(float* in, int len, double mean, double* out) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (HasAvx512()) {
        CentreRowOcts(in, len, mean, out);
        return;
    }
    if (bQuadLanes) {
        CentreRowQuads(in, len, mean, out);
        return;
    }
#endif
    CentreRowScalar(in, len, mean, out);
}

// The kernels of one scan over the fit range in double, a row per unknown (rows start on 32-byte boundaries;
// the rows past n, up to a multiple of kTile, stay zero). The summation of a dot product keeps four partial
// sums, one per k mod 4.
struct ScanRows {
    int len = 0;    // k2 - k1 + 1
    int quads = 0;  // len / 4
    int stride = 0; // doubles per row: len rounded up to a multiple of 4
    int n = 0;
    int rows = 0; // n rounded up to a multiple of kTile
    std::unique_ptr<double[]> buffer;
    double* store = nullptr;
    const double* Row(int r) const { return store + std::size_t(r) * std::size_t(stride); }
    // The last len mod 4 values of row r.
    const double* Tail(int r) const { return Row(r) + 4 * quads; }

    ScanRows(int length, int unknowns)
        : len(std::max(0, length)), quads(std::max(0, length) / 4),
          stride(4 * ((std::max(0, length) + 3) / 4)), n(std::max(0, unknowns)),
          rows(kTile * ((std::max(0, unknowns) + kTile - 1) / kTile)) {
        const std::size_t size = std::size_t(rows) * std::size_t(stride);
        buffer = std::make_unique<double[]>(size + 4);
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer.get());
        store = buffer.get() + (32 - address % 32) % 32 / sizeof(double);
        std::fill(store, store + size, 0.0);
    }
    // The kernels 1..n of scan j, each converted once per scan; with mean[1..n], centred (CentreRow).
    void Fill(int j, int k1, const double* mean) {
        for (int i = 1; i <= n; ++i) {
            double* out = store + std::size_t(i - 1) * std::size_t(stride);
            if (mean) CentreRow(pppfKernel[i][j] + k1, len, mean[i], out);
            else ConvertRow(pppfKernel[i][j] + k1, len, out);
        }
    }
};

inline Pair LoadPair(const double* p) {
    Pair x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The sums s[u][v][0..3] of C columns into out: the remainder into the first, then (s0 + s1) + (s2 + s3).
template <int C>
inline void FinishDots(const ScanRows& A, int r, const ScanRows& B, int c, double s[4][C][4], double out[4][C]) {
    for (int t = 4 * A.quads; t < A.len; ++t)
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < C; ++v)
                s[u][v][0] += A.Tail(r + u)[t - 4 * A.quads] * B.Tail(c + v)[t - 4 * A.quads];
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < C; ++v)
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
    FinishDots<2>(A, r, B, c, s, out);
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
    FinishDots<2>(A, r, B, c, s, out);
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
// The 4 x 4 dot products of the rows r..r + 3 of A with the rows c..c + 3 of B, eight lanes at a time: a
// register holds rows r + u and r + u + 1 side by side (four lanes each) against one column, broadcast to both
// halves, so that every lane sums what its lane of Dot4x2Quads sums; eight independent sums hide the latency
// of the additions. The compiler may fuse a product with its sum: the product of two floats is exact in
// double, so the fused sum is the same.
// (GCC 12 takes the undefined upper lanes of its own broadcast and insert for uninitialized values.)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void Dot4x4Octs(const ScanRows& A, int r, const ScanRows& B, int c,
                                                   double out[4][4]) {
    const int n4 = 4 * A.quads;
    const double* a0 = A.Row(r);
    const double* a1 = A.Row(r + 1);
    const double* a2 = A.Row(r + 2);
    const double* a3 = A.Row(r + 3);
    const double* b0 = B.Row(c);
    const double* b1 = B.Row(c + 1);
    const double* b2 = B.Row(c + 2);
    const double* b3 = B.Row(c + 3);
    __m512d p00 = _mm512_setzero_pd(), p01 = p00, p02 = p00, p03 = p00; // rows r, r + 1 by columns c..c + 3
    __m512d p10 = p00, p11 = p00, p12 = p00, p13 = p00;                  // rows r + 2, r + 3
    for (int q = 0; q < n4; q += 4) {
        const __m512d x01 = _mm512_insertf64x4(_mm512_broadcast_f64x4(_mm256_load_pd(a0 + q)),
                                               _mm256_load_pd(a1 + q), 1);
        const __m512d x23 = _mm512_insertf64x4(_mm512_broadcast_f64x4(_mm256_load_pd(a2 + q)),
                                               _mm256_load_pd(a3 + q), 1);
        __m512d y = _mm512_broadcast_f64x4(_mm256_load_pd(b0 + q));
        p00 = _mm512_add_pd(p00, _mm512_mul_pd(x01, y));
        p10 = _mm512_add_pd(p10, _mm512_mul_pd(x23, y));
        y = _mm512_broadcast_f64x4(_mm256_load_pd(b1 + q));
        p01 = _mm512_add_pd(p01, _mm512_mul_pd(x01, y));
        p11 = _mm512_add_pd(p11, _mm512_mul_pd(x23, y));
        y = _mm512_broadcast_f64x4(_mm256_load_pd(b2 + q));
        p02 = _mm512_add_pd(p02, _mm512_mul_pd(x01, y));
        p12 = _mm512_add_pd(p12, _mm512_mul_pd(x23, y));
        y = _mm512_broadcast_f64x4(_mm256_load_pd(b3 + q));
        p03 = _mm512_add_pd(p03, _mm512_mul_pd(x01, y));
        p13 = _mm512_add_pd(p13, _mm512_mul_pd(x23, y));
    }
    alignas(64) double lanes[2][4][8]; // [row pair][column][lane]
    const __m512d* sums[2][4] = {{&p00, &p01, &p02, &p03}, {&p10, &p11, &p12, &p13}};
    for (int h = 0; h < 2; ++h)
        for (int v = 0; v < 4; ++v)
            _mm512_store_pd(lanes[h][v], *sums[h][v]);
    double s[4][4][4];
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 4; ++v)
            for (int l = 0; l < 4; ++l)
                s[u][v][l] = lanes[u / 2][v][4 * (u % 2) + l];
    FinishDots<4>(A, r, B, c, s, out);
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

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

// The 4 x 4 dot products of the rows r..r + 3 of A with the rows c..c + 3 of B.
inline void Dot4x4(const ScanRows& A, int r, const ScanRows& B, int c, double out[4][4]) {
#if defined(__GNUC__) && defined(__x86_64__)
    if (HasAvx512()) {
        Dot4x4Octs(A, r, B, c, out);
        return;
    }
#endif
    for (int h = 0; h < 2; ++h) {
        double d[4][2];
        Dot4x2(A, r, B, c + 2 * h, d);
        for (int u = 0; u < 4; ++u)
            for (int v = 0; v < 2; ++v)
                out[u][2 * h + v] = d[u][v];
    }
}

// Scan j's share of a block's sums: every element (i, m), m <= i, adds its dot product over the fit range,
// tile by tile (four rows by four columns at a time), and every row its share of A'b (its sum over t in
// order, four rows side by side). The kernels of the scan are in `rows`.
void AddScan(int j, const ScanRows& rows, double* sums) {
    const int n = nUnknowns, len = rows.len;
    const int tiles = (n + kTile - 1) / kTile;
    for (int I = 0; I < tiles; ++I) {
        const int i0 = I * kTile, nr = std::min(kTile, n - i0);
        for (int M = 0; M <= I; ++M) {
            const int m0 = M * kTile, nc = std::min(kTile, n - m0);
            const bool diagonal = I == M;
            for (int r = 0; r < nr; r += 4) {
                const int cEnd = diagonal ? std::min(r + 4, nc) : nc; // the lower triangle of a diagonal tile
                for (int c = 0; c < cEnd; c += 4) { // columns past nc lie in the zero rows past n
                    double d[4][4];
                    Dot4x4(rows, i0 + r, rows, m0 + c, d);
                    for (int u = 0; u < 4 && r + u < nr; ++u) {
                        const int i = i0 + r + u + 1;
                        for (int v = 0; v < 4 && c + v < nc; ++v) {
                            const int m = m0 + c + v + 1;
                            if (m <= i) sums[Packed(i, m)] += d[u][v];
                        }
                    }
                }
            }
        }
    }
    AwaitData();
    const double* b = NormalEquationData(j);
    double* ab = sums + VectorOffset();
    for (int r = 0; r < n; r += 4) {
        const double* a0 = rows.Row(r);
        const double* a1 = rows.Row(r + 1);
        const double* a2 = rows.Row(r + 2);
        const double* a3 = rows.Row(r + 3);
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int t = 0; t < len; ++t) {
            s0 += a0[t] * b[t];
            s1 += a1[t] * b[t];
            s2 += a2[t] * b[t];
            s3 += a3[t] * b[t];
        }
        const double part[4] = {s0, s1, s2, s3};
        for (int u = 0; u < 4 && r + u < n; ++u)
            ab[r + u] += part[u];
    }
}

// Rows i1..i2 of the lower triangle of A'A and of A'b: the sums of the complete blocks added block after
// block.
void AddBlocksToRows(int i1, int i2) {
    for (int b = 0; b < nBlocks; ++b) {
        if (!pBlockDone[std::size_t(b)].load(std::memory_order_acquire)) continue;
        const double* sums = vBlockSums[std::size_t(b)].data();
        for (int i = i1; i <= i2; ++i) {
            double* row = ppdNormalMatrix[i];
            const double* part = sums + Packed(i, 1);
            for (int m = 1; m <= i; ++m)
                row[m] += part[m - 1];
        }
        const double* ab = sums + VectorOffset();
        for (int i = i1; i <= i2; ++i)
            pdNormalVector[i] += ab[i - 1];
    }
}

// Claims and builds blocks until none is left, then rows of the noise sums, then (all of both done) rows to
// complete. Worker k publishes the fraction of the blocks handed out. A block's sums depend only on its
// scans, never on the worker that made them. between, when given, runs after each block and while waiting
// for the other workers (the user-interface thread's turn to draw, serve and poll).
void DoTasks(int k, void (*between)() = nullptr) {
    const int len = iGridFitLast - iGridFitFirst + 1;
    // every kernel's mean before any block reads one
    if (bCentreKernels) {
        AwaitData(); // the means divide by the data's count
        for (int i; (i = nNextMean.fetch_add(kMeansPerClaim, std::memory_order_relaxed)) <= nUnknowns;) {
            const int last = std::min(nUnknowns, i + kMeansPerClaim - 1);
            BaselineKernelMeans(i, last);
            nMeansDone.fetch_add(last - i + 1, std::memory_order_release);
        }
        while (nMeansDone.load(std::memory_order_acquire) < nUnknowns) {
            if (between) between();
            std::this_thread::yield();
        }
    }
    if (len >= 1) {
        std::unique_ptr<ScanRows>& rows = vWorkerRows[std::size_t(k)];
        if (rows && (rows->len != len || rows->n != nUnknowns)) rows.reset();
        for (int claim; !bAbort && (claim = nNextBlock.fetch_add(1, std::memory_order_relaxed)) < nBlocks;) {
            const int b = vBlockOrder[std::size_t(claim)];
            pWorkerProgress[std::size_t(k)].store(float(claim + 1) / float(nBlocks),
                                                  std::memory_order_relaxed);
            if (!rows) rows = std::make_unique<ScanRows>(len, nUnknowns);
            std::vector<double>& sums = vBlockSums[std::size_t(b)];
            sums.assign(VectorOffset() + std::size_t(nUnknowns), 0.0);
            bool complete = true;
            for (int j = BlockFirstScan(b); j < BlockFirstScan(b + 1); ++j) {
                if (bAbort) {
                    complete = false;
                    break;
                }
                rows->Fill(j, iGridFitFirst, bCentreKernels ? pdKernelMean : nullptr);
                AddScan(j, *rows, sums.data());
            }
            pBlockDone[std::size_t(b)].store(complete, std::memory_order_release);
            nBlocksFinished.fetch_add(1, std::memory_order_acq_rel);
            if (between) between();
        }
    }
    // The noise sums of a row run over the scans in order, as the single-threaded builder sums them.
    if (nNoiseRows > 0) AwaitData();
    for (int i; !bAbort && (i = nNextNoiseRow.fetch_add(1, std::memory_order_relaxed)) <= nNoiseRows;) {
        AddKernelNoiseSums(eVariant, i, 1, nScans);
        NoiseMeansOfKernel(eVariant, i);
        vMeansMade[std::size_t(i)] = 1;
        nNoiseRowsFinished.fetch_add(1, std::memory_order_acq_rel);
    }
    // (without a fit range no block is built)
    while ((len >= 1 && nBlocksFinished.load(std::memory_order_acquire) < nBlocks) ||
           nNoiseRowsFinished.load(std::memory_order_acquire) < nNoiseRows) {
        if (bAbort) return;
        if (between) between();
        std::this_thread::yield();
    }
    AwaitData(); // A'A zeroed
    const int runs = int(vRowRunStart.size()) - 1;
    for (int c; !bAbort && (c = nNextRowRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
        const int r = runs - 1 - c;
        const int i1 = vRowRunStart[std::size_t(r)], i2 = vRowRunStart[std::size_t(r) + 1] - 1;
        AddBlocksToRows(i1, i2);
        for (int i = i1; i <= i2; ++i) {
            if (nNoiseRows > 0) FoldNoiseIntoRow(eVariant, i);
            vRowComplete[std::size_t(i)] = 1;
        }
    }
}

// The sum of squares of the data the rows read, scan after scan as the single-threaded builder sums it.
double SumOfSquares() {
    const int len = iGridFitLast - iGridFitFirst + 1;
    double ss = 0;
    for (int j = 1; j <= nScans && len >= 1; ++j) {
        const double* b = NormalEquationData(j);
        double sq = 0;
        for (int t = 0; t < len; ++t)
            sq += b[t] * b[t];
        ss += sq;
    }
    return ss;
}

// The user-interface thread's turn while the equations are built: the workers' progress drawn where it
// moved, their requests served, and the keyboard polled (a key sets bAbort) when the poll interval has passed
// since the last poll, or always (bPoll).
int nShownWorkers = 0;
std::vector<float> vShownProgress; // [1..nShownWorkers]
std::chrono::steady_clock::time_point tLastPoll;
void ServeWhileBuilding(bool bPoll) {
    ServeWorkerRequests();
    for (int k = 1; k <= nShownWorkers; ++k) {
        const float f = pWorkerProgress[std::size_t(k)].load(std::memory_order_relaxed);
        if (f != vShownProgress[std::size_t(k)]) {
            vShownProgress[std::size_t(k)] = f;
            ShowThreadProgress(k, f);
        }
    }
    const auto now = std::chrono::steady_clock::now();
    if (!bPoll && now - tLastPoll < kPollInterval) return;
    tLastPoll = now;
    if (!bAbort && KeyPressed()) bAbort = true;
}
void ServeBetweenBlocks() {
    ServeWhileBuilding(false);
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
    // Blocks of scans, as many as the scans up to kMaxBlocks while their sums take at most kBlockBytes: the
    // cut depends on the problem alone, so the sums do not depend on the number of workers.
    const double blockBytes = (double(nUnknowns) * (nUnknowns + 1) / 2 + nUnknowns) * sizeof(double);
    nBlocks = std::clamp(int(std::min<double>(std::min(nScans, kMaxBlocks), kBlockBytes / blockBytes)), 1,
                         std::max(1, nScans));
    nNextBlock.store(0);
    vBlockOrder.resize(std::size_t(nBlocks));
    for (int b = 0; b < nBlocks; ++b)
        vBlockOrder[std::size_t(b)] = b;
    std::stable_sort(vBlockOrder.begin(), vBlockOrder.end(), [](int a, int b) {
        return BlockFirstScan(a + 1) - BlockFirstScan(a) > BlockFirstScan(b + 1) - BlockFirstScan(b);
    });
    vBlockSums.resize(std::size_t(nBlocks));
    vWorkerRows.resize(std::max(vWorkerRows.size(), std::size_t(N) + 1));
    pBlockDone = std::make_unique<std::atomic<bool>[]>(std::size_t(nBlocks));
    for (int b = 0; b < nBlocks; ++b)
        pBlockDone[std::size_t(b)].store(false);
    pWorkerProgress = std::make_unique<std::atomic<float>[]>(std::size_t(N) + 1);
    for (int k = 0; k <= N; ++k)
        pWorkerProgress[std::size_t(k)].store(0.0f);
    bDataReady.store(false);
    bCentreKernels = eVariant == NoiseVariant::kBaseline;
    nNextMean.store(1);
    nMeansDone.store(0);
    nNoiseRows = FoldsNoise(eVariant) ? nUnknowns : 0;
    nNextNoiseRow.store(1);
    nBlocksFinished.store(0);
    nNoiseRowsFinished.store(0);
    nNextRowRun.store(0);
    vRowRunStart.clear();
    for (int i = 1, elements = 0; i <= nUnknowns; ++i) {
        if (vRowRunStart.empty() || elements >= kCompleteElements) {
            vRowRunStart.push_back(i);
            elements = 0;
        }
        elements += i;
    }
    vRowRunStart.push_back(nUnknowns + 1);
    vMeansMade.assign(std::size_t(nUnknowns) + 1, 0);
    vRowComplete.assign(std::size_t(nUnknowns) + 1, 0);

    // Workers 1..N - 1 on threads; this thread is worker N once it has prepared the data, so that the threads
    // that run are never more than the workers (a woken worker is not put behind a running one).
    std::vector<std::unique_ptr<MultiContiNEQThread>> workers;
    for (int k = 0; k < N; ++k)
        workers.push_back(std::make_unique<MultiContiNEQThread>());
    Log(window, ", allocated threads");
    for (int k = 1; k < N; ++k)
        workers[std::size_t(k)]->nWorker = k;
    {
        std::lock_guard<std::mutex> lock(gWorkersMutex);
        nWorkersBuilding = N - 1;
    }
    for (int k = 1; k < N; ++k) {
        if (!workers[std::size_t(k)]->Start()) {
            std::lock_guard<std::mutex> lock(gWorkersMutex);
            --nWorkersBuilding;
        }
    }
    PrepareNormalEquationData(eVariant);
    for (int i = 1; i <= nUnknowns; ++i) {
        std::fill(ppdNormalMatrix[i] + 1, ppdNormalMatrix[i] + nUnknowns + 1, 0.0);
        pdNormalVector[i] = 0;
    }
    dSumSquaresData = SumOfSquares();
    bDataReady.store(true, std::memory_order_release);

    // Build beside the workers, then wait for them, drawing the progress they publish and polling the
    // keyboard on their behalf.
    nShownWorkers = N;
    vShownProgress.assign(std::size_t(N) + 1, -1.0f);
    tLastPoll = std::chrono::steady_clock::now();
    DoTasks(N, &ServeBetweenBlocks);
    for (;;) {
        bool running = false;
        for (int k = 1; k < N; ++k)
            running = running || workers[std::size_t(k)]->IsRunning();
        bool building = false;
        {
            std::lock_guard<std::mutex> lock(gWorkersMutex);
            building = nWorkersBuilding > 0;
        }
        // At least one poll per build, however fast the workers were.
        ServeWhileBuilding(true);
        if (!running || !building) break;
        // Woken at once when the last worker finishes, else after the poll interval.
        std::unique_lock<std::mutex> lock(gWorkersMutex);
        gWorkersDone.wait_for(lock, kPollInterval, [] { return nWorkersBuilding <= 0; });
    }
    for (int k = 1; k < N; ++k)
        workers[std::size_t(k)]->WaitForExit();
    Log(window, ", all done");
    workers.clear();
    Log(window, ", deleted");

    // An interruption leaves the sums of the blocks done: the rows no worker completed take them here.
    for (int i = 1; i <= nUnknowns; ++i)
        if (!vRowComplete[std::size_t(i)]) AddBlocksToRows(i, i);
    pBlockDone.reset();
    pWorkerProgress.reset();
    CompleteNormalEquationData(eVariant, vMeansMade.data(), vRowComplete.data());
    if (eVariant == NoiseVariant::kTIRI) ShowNormalEquationsProgress(1.0f);
    Log(window, ", finished");
}

void RunNormalEquationsThreads(TXLAWindow* window) {
    RunNormalEquationsThreadsWith(window, nNormalEquationThreads);
}
